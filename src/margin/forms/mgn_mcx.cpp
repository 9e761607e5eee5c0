/*
 * Shows the margin percentages of a trade date's contracts in a grid and writes them back after
 * editing. Show fills the grid from the database and Update reads it back as text, so between the
 * two the edits live in the grid alone. A changed cell marks the form dirty; a completed Show or
 * Update marks it clean.
 */
#include "margin/forms/mgn_mcx.h"
#include "common/ProposedDate.h"

#include "margin/McxMarginPercent.h"

#include "common/Session.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"

#include <QApplication>

namespace kovra::margin {

namespace {

// A missing percentage gives an empty cell, which keeps it apart from a stored zero, shown as
// 0.00.
QString percentText(const std::optional<Decimal> &v) { return v ? v->toFixed(2) : QString(); }

} // namespace

mgn_mcx::mgn_mcx(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Margin Manual Entry(MCX)"))
{
    setObjectName(QStringLiteral("mgn_mcx"));
    m_kit.section(QString(), 3);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), {QStringLiteral("MCX")}));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")));
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Zero entries only")));
    m_grid = new ui::EditGrid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHeadings({QStringLiteral("Symbol"), QStringLiteral("Expiry Dt"), QStringLiteral("Expo Mgn"),
                         QStringLiteral("Long Mgn"), QStringLiteral("Short Mgn")});
    m_grid->setMinimumHeight(320);
    m_kit.widget(m_grid, 3);
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("&Show"), {}, [this] { showContracts(); }});
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("&Update"), {}, [this] { updatePercentages(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command1"), QStringLiteral("Exit")));
    m_kit.build();
    m_kit.control(QStringLiteral("Text1"))->setMaximumWidth(120);
    connect(m_grid, &ui::EditGrid::cellChanged, this, [this] { m_kit.markDirty(); });
    m_kit.setDate(QStringLiteral("Text1"), proposedDate(session));
    resize(640, 520);
}

void mgn_mcx::showContracts()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<McxMarginRow> rows;
    try {
        rows = showMcxMargins(m_session.db(), m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("Text1")),
                              m_kit.checked(QStringLiteral("Check2")));
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // Reached only when the load succeeded, so a failed Show leaves the earlier rows and their
    // edits in place.
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const McxMarginRow &m = rows[r];
        // The grid counts rows and columns from 1 and the list from 0: rows[0] fills grid row 1.
        m_grid->setText(r + 1, 1, m.symbol);
        m_grid->setText(r + 1, 2, DateText::format(m.expiry));
        m_grid->setText(r + 1, 3, percentText(m.exposure));
        m_grid->setText(r + 1, 4, percentText(m.addLong));
        m_grid->setText(r + 1, 5, percentText(m.addShort));
        // The whole row is unlocked first, then symbol and expiry are locked again. Those two tell
        // Update which contract the row belongs to, so only the three percentages may be edited.
        m_grid->lockRow(r + 1, false);
        m_grid->setLocked(r + 1, 1, true);
        m_grid->setLocked(r + 1, 2, true);
    }
    // Comes after the filling, so that a cell change signalled by it does not count as an edit.
    m_kit.markClean();
}

void mgn_mcx::updatePercentages()
{
    QList<McxMarginEntry> entries;
    // Each row goes along, edited or not, and the update returns how many changed. The cells are
    // passed in grid column order, which must stay in step with the fields of McxMarginEntry.
    for (int r = 1; r <= m_grid->rowCount(); ++r)
        entries.append({m_grid->text(r, 1), m_grid->text(r, 2), m_grid->text(r, 3), m_grid->text(r, 4), m_grid->text(r, 5)});
    const int changed = updateMcxMargins(m_session.db(), entries);
    // Not reached when the update throws, so the edits still count as unsaved.
    m_kit.markClean();
    Messages::current().information(
        changed == 0 ? QStringLiteral("No margin % was changed: nothing to update.")
                     : QStringLiteral("Margin % Successfully Updated\n%1 changed").arg(counted(changed, QStringLiteral("contract"))),
        QStringLiteral("Information"));
}

KOVRA_REGISTER_FORM("m_mgnmcx", [](Session &s, QWidget *parent) -> QWidget * { return new mgn_mcx(s, parent); });

} // namespace kovra::margin
