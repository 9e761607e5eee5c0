/*
 * Edits exposure percentages in a grid and writes them back as one batch. The constructor lays out
 * the grid, and ShowList fills it from the database, filtered by the symbol field. Each row
 * carries its database id in a hidden column, while ids of removed rows wait in m_deleted. Nothing
 * reaches the database until saveRows hands over the grid's rows together with those ids.
 */
#include "span/forms/ExpoMgnPer.h"

#include "common/Session.h"
#include "core/Counted.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"

#include <QLineEdit>

namespace kovra::span {

ExpoMgnPer::ExpoMgnPer(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Exposure Margin Percentage  Entry/Edit"))
{
    setObjectName(QStringLiteral("ExpoMgnPer"));
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::text(QStringLiteral("Text1"), QStringLiteral("Symbol"), 12).upper());
    m_grid = new ui::EditGrid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setLockNewRows(false);
    m_grid->setHeadings({QStringLiteral("Instrument"), QStringLiteral("Lotsize"), QStringLiteral("MTM(%)"), QString(),
                         QStringLiteral("INST TYPE")});
    // The id sits in the row itself, so it stays with its instrument when rows above are removed
    // or new ones are appended.
    m_grid->setColumnHidden(3, true); // the key
    m_grid->setColumnList(5, {QStringLiteral("FUTCUR"), QStringLiteral("OPTCUR")}, false);
    m_kit.widget(m_grid, 2);
    m_kit.button(ui::Button::save(QStringLiteral("Command1"), [this] { saveRows(); }));
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Add Row"), {}, [this] { addRow(); }, false});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Delete Row"), {}, [this] { deleteRow(); }, false});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2")));
    m_kit.build();
    // The list is read again at every change of the symbol text, so the grid's contents are
    // replaced while the user types.
    connect(m_kit.as<QLineEdit>(QStringLiteral("Text1")), &QLineEdit::textChanged, this, [this] { ShowList(); });
    connect(m_grid, &ui::EditGrid::cellChanged, this, [this] { m_kit.markDirty(); });
    ShowList();
    resize(640, 480);
}

void ExpoMgnPer::ShowList()
{
    const auto rows = exposureRows(m_session.db(), m_kit.text(QStringLiteral("Text1")));
    m_grid->setRowCount(0);
    // At least ten lines are offered for typing: 3 rows found give 10 lines, 25 rows found give
    // 25.
    m_grid->setRowCount(std::max<int>(10, int(rows.size())));
    for (int r = 0; r < rows.size(); ++r) {
        const ExposureRow &e = rows[r];
        m_grid->setText(r + 1, 1, e.instrument);
        m_grid->setText(r + 1, 2, e.lotSize);
        m_grid->setText(r + 1, 3, e.percent);
        m_grid->setText(r + 1, 4, QString::number(e.id));
        m_grid->setText(r + 1, 5, e.type);
    }
}

void ExpoMgnPer::addRow()
{
    m_grid->appendRow();
    m_grid->setActiveCell(m_grid->rowCount(), 1);
}

void ExpoMgnPer::deleteRow()
{
    const int row = m_grid->activeRow();
    if (row < 1 || row > m_grid->rowCount())
        return;
    // Empty text converts to 0, so a row that was added and removed before a save leaves no id
    // behind to delete.
    const qint64 id = m_grid->text(row, 4).toLongLong();
    if (id > 0)
        m_deleted.append(id);
    m_grid->removeRow(row);
    m_kit.markDirty();
}

void ExpoMgnPer::saveRows()
{
    QList<ExposureRow> rows;
    // Lines left blank are passed on as well, with id 0 and empty texts.
    for (int r = 1; r <= m_grid->rowCount(); ++r)
        rows.append({m_grid->text(r, 4).toLongLong(), m_grid->text(r, 1), m_grid->text(r, 2), m_grid->text(r, 3),
                     m_grid->text(r, 5)});
    const ExposureSave saved = saveExposureRows(m_session.db(), rows, m_deleted);
    if (saved.inserted + saved.updated + saved.deleted == 0) {
        Messages::current().information(QStringLiteral("Nothing to save"));
        return;
    }
    // Reached after the save has returned; if it throws, the ids stay in the list for the next
    // attempt.
    m_deleted.clear();
    m_kit.markClean();
    // Reloaded, so that a second save changes the rows this one inserted.
    ShowList();
    Messages::current().information(QStringLiteral("Exposure Margin % Successfully Saved\n%1 inserted, %2 updated, %3 deleted.")
                                        .arg(saved.inserted)
                                        .arg(saved.updated)
                                        .arg(saved.deleted));
}

KOVRA_REGISTER_FORM("m_expomgnper", [](Session &s, QWidget *parent) -> QWidget * { return new ExpoMgnPer(s, parent); });

} // namespace kovra::span
