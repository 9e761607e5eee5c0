/*
 * Keeps a dialog's grid in step with the stored ignore list: each change goes to the database
 * first and the grid is then refilled from there. The dialog holds no pairs of its own, so the
 * grid cells are what a removal reads back to know which pair to delete. The order of the cells
 * filled in refresh and read in removePair must therefore stay the same.
 */
#include "tradeimport/forms/trd_ignore.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "tradeimport/TradeIgnore.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QLineEdit>

namespace kovra::tradeimport {

using ui::Field;

trd_ignore::trd_ignore(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Trade Ignore"))
{
    setObjectName(QStringLiteral("trd_ignore"));
    m_kit.section(QString(), 1);
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Tmid"))
                    .column(schema::column(QStringLiteral("TRADEIGNORE"), QStringLiteral("TMID"))));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Trading Code"))
                    .column(schema::column(QStringLiteral("TRADEIGNORE"), QStringLiteral("CODE"))));
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), {QStringLiteral("BSE"), QStringLiteral("NSE")}));
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setEditable(false);
    m_grid->setMinimumHeight(160);
    m_kit.widget(m_grid);
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Save"), {}, [this] { savePair(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Remove"), {}, [this] { removePair(); }});
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Exit"), {}, [this] { close(); }});
    m_kit.build();
    m_grid->setCols(4);
    m_grid->setCellText(0, 1, QStringLiteral("Tmid"));
    m_grid->setCellText(0, 2, QStringLiteral("Trading Code"));
    m_grid->setCellText(0, 3, QStringLiteral("Exchange"));
    refresh();
    resize(420, 360);
}

void trd_ignore::refresh()
{
    // One row left means the headings alone; without this a second refresh would list the pairs
    // twice.
    m_grid->setRows(1);
    for (const IgnoredPair &p : tradeIgnoreList(m_session.db()))
        m_grid->AddItem(QStringList{p.tmid, p.code, p.exchange}.join(QLatin1Char('\t')), false);
    m_grid->redraw();
}

void trd_ignore::savePair()
{
    // The pair as typed: surrounding blanks are part of it.
    const QString tmid = m_kit.as<QLineEdit>(QStringLiteral("Text1"))->text();
    const QString code = m_kit.as<QLineEdit>(QStringLiteral("Text2"))->text();
    // An exception here skips the message and the clearing below, so the typed pair stays in its
    // boxes.
    saveTradeIgnore(m_session.db(), {tmid, code, m_kit.text(QStringLiteral("Combo1"))});
    Messages::current().show(QStringLiteral("Updated Successfully"), QString(), Messages::Icon::None);
    // The exchange stays chosen for the next pair.
    m_kit.setText(QStringLiteral("Text1"), QString());
    m_kit.setText(QStringLiteral("Text2"), QString());
    m_kit.focus(QStringLiteral("Text1"));
    refresh();
}

void trd_ignore::removePair()
{
    const QModelIndex current = m_grid->currentIndex();
    // With an empty list or no chosen row there is no valid index, and the refusal comes before
    // any question.
    if (!current.isValid())
        throw Refusal(QStringLiteral("Choose the pair to remove in the list."), QStringLiteral("Grid1"));
    // The index counts from the first pair, while cellText counts the heading row as 0: the first
    // pair has index row 0 and its cells are in row 1.
    const int row = current.row() + 1;
    const IgnoredPair p{m_grid->cellText(row, 1), m_grid->cellText(row, 2), m_grid->cellText(row, 3)};
    if (!Messages::current().ask(QStringLiteral("Remove %1 / %2 (%3) from the trade ignore list?").arg(p.tmid, p.code, p.exchange),
                                 QStringLiteral("Confirm")))
        return;
    removeTradeIgnore(m_session.db(), p);
    refresh();
}

} // namespace kovra::tradeimport
