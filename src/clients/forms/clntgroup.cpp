/*
 * Edits the list of client accounts that belong to one group. A change of the group box runs
 * showgroup(), which fills the grid from the database, while codes typed into the grid are checked
 * by codeLeft() as the cursor leaves them. Adding and deleting rows changes the grid alone;
 * saveMembers() reads the codes back from it and stores them under the group, then empties the
 * window through clearEntry(). Names in column 2 are looked up and are not part of what is saved.
 */
#include "clients/forms/clntgroup.h"

#include "clients/ClientGroups.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/EditGrid.h"
#include "ui/FormRegistry.h"
#include "ui/PickerDialog.h"

#include <QLineEdit>

namespace kovra::clients {

using ui::Button;
using ui::Field;

clntgroup::clntgroup(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("clntgroup"));
    m_kit.section(QString(), 3);
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Group")).column(schema::column(QStringLiteral("ACGROUP"), QStringLiteral("GROUPID"))).upper());
    m_kit.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] { pickGroup(); }));
    m_grid = new ui::EditGrid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHeadings({QStringLiteral("A/c Code"), QStringLiteral("Account Name")});
    // New rows come unlocked so that a code can be typed, which is why the name column is locked
    // again after rows are added.
    m_grid->setLockNewRows(false);
    m_grid->setRowCount(1);
    m_grid->lockColumn(2, true);
    // The rule receives column before row but returns row before column. A refused code in column
    // 1 returns the old cell, so the cursor stays there; other moves go through as asked.
    m_grid->setLeaveRule([this](int col, int row, int newCol, int newRow) -> ui::EditGrid::Move {
        if (col == 1 && !codeLeft(row))
            return {row, col};
        return {newRow, newCol};
    });
    m_kit.widget(m_grid, 2);
    m_kit.field(Field::action(QStringLiteral("Command3"), QStringLiteral("Add"), [this] {
        m_grid->appendRow();
        m_grid->lockColumn(2, true); // names come from the client master
        m_grid->setActiveCell(m_grid->rowCount(), 1);
        m_grid->setFocus();
        m_grid->editActive();
    }));
    m_kit.field(Field::action(QStringLiteral("Command8"), QStringLiteral("Delete"), [this] {
        // Without an active row nothing is removed. One row is kept so that there is still a place
        // to type a code.
        if (m_grid->activeRow() >= 1)
            m_grid->removeRow(m_grid->activeRow());
        if (m_grid->rowCount() == 0)
            m_grid->setRowCount(1);
        m_kit.markDirty();
    }));
    m_kit.button({QStringLiteral("Command6"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] {
                      if (!m_kit.text(QStringLiteral("Text1")).isEmpty())
                          showgroup();
                  }});
    m_kit.button(Button::save(QStringLiteral("Command2"), [this] { saveMembers(); }));
    m_kit.button(Button::refresh(QStringLiteral("Command4"), [this] { clearEntry(); }));
    m_kit.button(Button::exit(QStringLiteral("Command5")));
    m_kit.build();
    // textChanged is also emitted when code sets the box, so pickGroup() only has to fill Text1
    // for the members to be listed.
    connect(m_kit.as<QLineEdit>(QStringLiteral("Text1")), &QLineEdit::textChanged, this, [this] { m_kit.guarded([this] { showgroup(); }); });
    connect(m_grid, &ui::Grid::cellEdited, this, [this] { m_kit.markDirty(); });
}

bool clntgroup::codeLeft(int row)
{
    // A blank code passes, so an unused row does not hold the cursor.
    const QString code = m_grid->text(row, 1).trimmed().toUpper();
    if (code.isEmpty())
        return true;
    m_grid->setText(row, 1, code);
    const QString name = GetPartyName(m_session.db(), code);
    // The second test lets through a client stored without a name. On refusal the cell is blanked,
    // so the next attempt to leave passes as an empty code. The answer is returned, not thrown,
    // because the leave rule has to name a cell.
    if (name.isEmpty() && !ClientExists(m_session.db(), code)) {
        m_grid->setText(row, 1, QString());
        Messages::current().validation(QStringLiteral("Invalid Client Code!"));
        return false;
    }
    m_grid->setText(row, 2, name);
    return true;
}

void clntgroup::showgroup()
{
    const QList<QStringList> members = groupMembers(m_session.db(), m_kit.text(QStringLiteral("Text1")));
    // Three members give three rows; no members still give one, which is blanked below because it
    // may hold the first member of the group shown before.
    m_grid->setRowCount(std::max<int>(int(members.size()), 1));
    for (int r = 0; r < members.size(); ++r) {
        m_grid->setText(r + 1, 1, members[r].value(0));
        m_grid->setText(r + 1, 2, members[r].value(1));
    }
    if (members.isEmpty()) {
        m_grid->setText(1, 1, QString());
        m_grid->setText(1, 2, QString());
    }
    m_grid->lockColumn(2, true);
}

void clntgroup::pickGroup()
{
    db::Database &db = m_session.db();
    const auto row = ui::pick(this, {QStringLiteral("acgrouphelp"), QStringLiteral("Account Group Help"), QStringLiteral("Group"),
                                     {QStringLiteral("Group")}, {1000},
                                     [&db](const QString &prefix) {
                                         QList<QStringList> rows;
                                         for (const QString &name : groupNames(db, prefix.toUpper()))
                                             rows.append({name});
                                         return rows;
                                     }});
    if (!row)
        return; // no choice: the group shown stays
    m_kit.setText(QStringLiteral("Text1"), row->value(0));
}

void clntgroup::saveMembers()
{
    const QString group = m_kit.text(QStringLiteral("Text1"));
    if (group.isEmpty())
        return;
    // One entry per grid row, blank rows included, so entry 0 is row 1.
    QStringList codes;
    for (int r = 1; r <= m_grid->rowCount(); ++r)
        codes << m_grid->text(r, 1).trimmed().toUpper();
    const int stored = saveGroup(m_session.db(), group, codes, QStringLiteral("Grid1"));
    Messages::current().information(stored > 0 ? QStringLiteral("Client Group Successfully Updated")
                                               : QStringLiteral("The group %1 has no members now: it is removed.").arg(group));
    clearEntry();
}

void clntgroup::clearEntry()
{
    m_kit.setText(QStringLiteral("Text1"), QString());
    // The grid is emptied here as well, because textChanged is not emitted when Text1 was already
    // empty and showgroup() would then not run.
    m_grid->setRowCount(1);
    m_grid->setText(1, 1, QString());
    m_grid->setText(1, 2, QString());
    m_grid->lockColumn(2, true);
    m_kit.markClean();
}

KOVRA_REGISTER_FORM("m_clntgroup", [](Session &s, QWidget *parent) -> QWidget * { return new clntgroup(s, parent); });

} // namespace kovra::clients
