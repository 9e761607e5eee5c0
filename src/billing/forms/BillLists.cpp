/*
 * Builds the small modal windows that show billing checks as grids, and the routine that fills
 * those grids. Each constructor lays out its controls through the form kit, builds them, and then
 * puts in dates, captions and rows. Two of the windows are handed finished rows; the other two
 * keep a reference to the database and query it again when a tick or a button asks for it. Where a
 * run waits for an answer, the flag starts false and the Continue handler alone turns it true, so
 * the caller can read it once the window has closed.
 */
#include "billing/forms/BillLists.h"

#include "billing/BillChecks.h"
#include "ui/FormKit.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace kovra::billing {

// Headings go into row 0 from column 1 on; column 0 gets no text here. The number of headings, not
// the width of the entries, decides how many cells are taken from a row. The same grid may be
// filled again and again, as the Show buttons do.
void FillList(ui::Grid &grid, const QStringList &headings, const QList<QStringList> &rows, int leastRows)
{
    // Cut down to the heading row first, so that a refill does not start from the previous list.
    // With 20 old entries, 3 new ones and 25 rows, rows 4 to 20 could otherwise keep their old
    // text.
    grid.setRows(1);
    grid.setCols(int(headings.size()) + 1);
    for (int c = 0; c < headings.size(); ++c)
        grid.setCellText(0, c + 1, headings.at(c));
    const int listed = int(rows.size());
    // The heading takes one row: 3 entries with leastRows 25 give max(25, 4) = 25 rows, 30 entries
    // give 31, and an empty list with the default 0 gives the heading row alone.
    grid.setRows(qMax(leastRows, listed + 1));
    // value(c) yields an empty string past the end of a short entry, so entries of uneven length
    // are accepted; cells beyond the last heading are left out.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < headings.size(); ++c)
            grid.setCellText(r + 1, c + 1, rows.at(r).value(c));
    // Fitted last, when both the headings and the entries are in the cells.
    for (int c = 1; c <= headings.size(); ++c)
        grid.autoFit(c);
}

namespace billlists_detail {

// The grid is a child of the window, which deletes it.
ui::Grid *listGrid(QWidget *parent, const char *name)
{
    auto *g = new ui::Grid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setMinimumSize(420, 220);
    return g;
}

// The missing-posting lists show this many rows at least, their heading
// counted, as the operator knows them.
constexpr int kListRows = 25;

} // namespace billlists_detail

using namespace billlists_detail;

brokcheck::brokcheck(const QList<QStringList> &rows, QWidget *parent)
    : QDialog(parent), m_kit(this, QStringLiteral("Brokerage Check "))
{
    setObjectName(QStringLiteral("brokcheck"));
    auto *kit = &m_kit;
    Grid1 = listGrid(this, "Grid1");
    kit->widget(Grid1);
    kit->button({QStringLiteral("Command4"), QStringLiteral("Continue"), {}, [this] {
                     // Set before accept() closes the window. The posting run tests this flag and
                     // not the dialog's result, so any other way out leaves it false and stops the
                     // run.
                     ContFlag = true;
                     accept();
                 }});
    kit->button({QStringLiteral("Command1"), QStringLiteral("Exit(Esc)"), {}, [this] { reject(); }});
    kit->exitsWithoutAsking(ui::Holds::Display);
    kit->build();
    setWindowTitle(QStringLiteral("Brokerage Check "));
    FillList(*Grid1, {QStringLiteral("Code"), QStringLiteral("Reason")}, rows);
}

GSTStatecode::GSTStatecode(const QString &message, const QList<QStringList> &rows, QWidget *parent)
    : QDialog(parent), m_kit(this, QStringLiteral("GST State"))
{
    setObjectName(QStringLiteral("GSTStatecode"));
    auto *kit = &m_kit;
    auto *label = new QLabel(message, this);
    label->setObjectName(QStringLiteral("Label1"));
    kit->widget(label);
    Grid1 = listGrid(this, "Grid1");
    kit->widget(Grid1);
    kit->button({QStringLiteral("Command1"), QStringLiteral("Exit"), {}, [this] { accept(); }});
    kit->exitsWithoutAsking(ui::Holds::Display);
    kit->build();
    setWindowTitle(QStringLiteral("GST State"));
    // The first row decides for the whole list: {"A1", "27"} has two cells and adds the State
    // heading, {"A1"} has one and leaves Code alone. An empty list counts as one column, as
    // first() must not be called on it.
    const int columns = rows.isEmpty() ? 1 : int(rows.first().size());
    QStringList headings{QStringLiteral("Code")};
    if (columns > 1)
        headings << QStringLiteral("State");
    FillList(*Grid1, headings, rows);
}

DETAIL::DETAIL(db::Database &db, const QDate &tradeDate, const QString &exchange, const QString &client, QWidget *parent)
    : QDialog(parent), m_db(db), m_date(tradeDate), m_exchange(exchange), m_client(client), m_kit(this, QStringLiteral("Client Taxes Detail "))
{
    setObjectName(QStringLiteral("DETAIL"));
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::text(QStringLiteral("Text1"), QStringLiteral("Trade_date")).readonly());
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Client")).readonly());
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Tax1 Include")));
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Tax2 Include")));
    m_grid = listGrid(this, "grid");
    m_kit.widget(m_grid);
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Continue"), {}, [this] {
                       cont = true;
                       accept();
                   }});
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Exit"), {}, [this] {
                       cont = false;
                       reject();
                   }});
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    m_kit.build();
    setWindowTitle(QStringLiteral("Client Taxes Detail "));
    m_kit.setText(QStringLiteral("Text1"), tradeDate.toString(QStringLiteral("dd-MM-yyyy")));
    m_kit.setText(QStringLiteral("Text2"), client);
    // Connected after build(), when the boxes can be found by name. Either tick runs the query
    // again, since both are arguments to it.
    for (const char *box : {"Check1", "Check2"})
        connect(m_kit.as<QCheckBox>(QString::fromLatin1(box)), &QCheckBox::toggled, this, [this] { m_kit.guarded([this] { showdata(); }); });
    // The first fill needs both boxes in place, because showdata() reads their ticks.
    showdata();
}

void DETAIL::showdata()
{
    const bool tax1 = m_kit.checked(QStringLiteral("Check1")), tax2 = m_kit.checked(QStringLiteral("Check2"));
    FillList(*m_grid, {QStringLiteral("Code"), QStringLiteral("Stax"), QStringLiteral("NseTax"), QStringLiteral("Stamp Duty"),
                       QStringLiteral("Tax1"), QStringLiteral("Tax2")},
             TaxesDetailRows(m_db, m_date, m_exchange, m_client, tax1, tax2));
    // Columns count from 1 as in FillList, so Tax1, the fifth heading, is column 5 and Tax2 is
    // column 6. Reordering the headings means changing these numbers too.
    m_grid->setColumnHidden(5, !tax1);
    m_grid->setColumnHidden(6, !tax2);
}

Postingcheck::Postingcheck(db::Database &db, const QDate &finFrom, const QDate &finTo, const QDate &today, QWidget *parent)
    : QDialog(parent), m_db(db), m_kit(this, QStringLiteral("Missing Posting"))
{
    setObjectName(QStringLiteral("Postingcheck"));
    m_kit.section(QStringLiteral("Missing Posting Check"), 2);
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")));
    m_kit.field(ui::Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    m_grid1 = listGrid(this, "Grid1");
    m_kit.widget(m_grid1);
    m_kit.section(QStringLiteral("Position Vs BF Qty / As on Vs Same Day"), 2);
    m_kit.field(ui::Field::date(QStringLiteral("Text3"), QStringLiteral("As on")));
    m_grid2 = listGrid(this, "Grid2");
    m_kit.widget(m_grid2);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { listUnpostedTrades(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Show"), {}, [this] { listPositionDifferences(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Exit(Esc)"), {}, [this] { reject(); }});
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    setWindowTitle(QStringLiteral("Missing Posting"));
    m_kit.setDate(QStringLiteral("Text1"), finFrom);
    m_kit.setDate(QStringLiteral("Text2"), finTo);
    m_kit.setDate(QStringLiteral("Text3"), today);
    // Both grids open with headings and blank rows, max(25, 0 + 1) = 25 in all; no query runs
    // until a Show button is pressed.
    FillList(*m_grid1, {QStringLiteral("Trade Date"), QStringLiteral("Code"), QStringLiteral("Exchange"), QStringLiteral("Bill Type")}, {},
             kListRows);
    FillList(*m_grid2, {QStringLiteral("Exch"), QStringLiteral("Code"), QStringLiteral("Sec."), QStringLiteral("BF Qty"),
                        QStringLiteral("Qty."), QStringLiteral("Diff Qty.")},
             {}, kListRows);
}

void Postingcheck::listUnpostedTrades()
{
    FillList(*m_grid1, {QStringLiteral("Trade Date"), QStringLiteral("Code"), QStringLiteral("Exchange"), QStringLiteral("Bill Type")},
             UnpostedTrades(m_db, m_kit.date(QStringLiteral("Text1")), m_kit.date(QStringLiteral("Text2"))), kListRows);
}

// Reads its own As on date, so changing the From and To dates above has no effect on this list.
void Postingcheck::listPositionDifferences()
{
    FillList(*m_grid2, {QStringLiteral("Exch"), QStringLiteral("Code"), QStringLiteral("Sec."), QStringLiteral("BF Qty"),
                        QStringLiteral("Qty."), QStringLiteral("Diff Qty.")},
             PositionVsBroughtForward(m_db, m_kit.date(QStringLiteral("Text3"))), kListRows);
}

} // namespace kovra::billing
