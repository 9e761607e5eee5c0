/*
 * Edits a list of one-line texts in a one-column grid and writes the whole list back on request.
 * The constructor reads the stored narrations into the grid and only then connects the handler
 * that keeps a blank row at the bottom, so loading does not trigger it. Typing and deleting change
 * the grid alone; the database is touched when save() runs.
 */
#include "accounts/forms/NarrMst.h"

#include "accounts/VoucherPrint.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/EditGrid.h"

namespace kovra::accounts {

NarrMst::NarrMst(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Narration Master"))
{
    setObjectName(QStringLiteral("NarrMst"));
    m_grid = new ui::EditGrid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setLockNewRows(false);
    m_grid->setHeadings({QStringLiteral("Narration")});
    m_grid->setColumnWidth(0, 250);
    m_grid->setMinimumSize(300, 260);
    m_kit.section(QString(), 1);
    m_kit.widget(m_grid, 1);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Save(F9)"), Qt::Key_F9, [this] { save(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Delete"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { deleteRow(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command3")));
    m_kit.build();

    const QStringList stored = storedNarrations(session.db());
    m_grid->setRowCount(7);
    int row = 1;
    for (const QString &n : stored) {
        if (row == m_grid->rowCount())
            m_grid->appendRow();
        m_grid->setText(row++, 1, n);
    }
    if (row == m_grid->rowCount() + 1)
        m_grid->appendRow();
    m_grid->setActiveCell(row, 1);
    // a row more whenever the last one is typed into
    connect(m_grid, &ui::EditGrid::cellChanged, this, [this](int r, int) {
        // Grid rows count from 1, so r equal to the row count is the last row. Clearing that row
        // adds nothing.
        if (r == m_grid->rowCount() && !m_grid->text(r, 1).isEmpty())
            m_grid->appendRow();
    });
    resize(380, 360);
}

// Sends the grid's rows in order, blank ones included. The confirmation comes after the write, so
// a write that throws shows no message.
void NarrMst::save()
{
    QStringList list;
    for (int r = 1; r <= m_grid->rowCount(); ++r)
        list << m_grid->text(r, 1);
    saveNarrations(m_session.db(), list);
    Messages::current().information(QStringLiteral("Narration Saved Successfully"));
}

// Takes the row out of the grid; the stored list keeps it until save().
void NarrMst::deleteRow()
{
    if (m_grid->activeRow() > 0)
        m_grid->removeRow(m_grid->activeRow());
}

} // namespace kovra::accounts
