/*
 * Offers the checks on imported trades in two styles. The daily task list and the reconciliation
 * screens read their boxes, run a query off the window's thread and put the resulting CheckRows
 * into a grid through showCheckRows. The null client and missing brokerage windows hold criteria
 * and turn them into a report layout in prepare, leaving the rest to ReportForm. The
 * reconciliation screens are one class at four levels: a clicked row extends the key with a date,
 * symbol or trade number, and a new modal window opens on it. In all of them the kit is built
 * before boxes are filled by name.
 */
#include "tradeimport/forms/CommodityCheckForms.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "ui/FormRegistry.h"
#include "tradeimport/FileLayout.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLocale>

namespace kovra::tradeimport {

using ui::Button;
using ui::Field;

// The grid gets one column more than there are headings, and heading c goes to column c + 1: three
// headings make four columns, with the texts in 1 to 3. TrdRecon::drillDown counts on this shift
// when it reads cells back.
void showCheckRows(ui::Grid &grid, const CheckRows &rows)
{
    // Going back to the heading row drops what an earlier showing left, since the rows below are
    // appended.
    grid.setRows(1);
    grid.setCols(int(rows.headings.size()) + 1);
    static const QStringList figures = {QStringLiteral("Value"), QStringLiteral("Qty"), QStringLiteral("Mkt. Rate"), QStringLiteral("Symbols")};
    for (int c = 0; c < rows.headings.size(); ++c) {
        grid.setCellText(0, c + 1, rows.headings[c]);
        // Figures are recognised by the exact heading text, so a heading reworded in the query
        // loses its right alignment here.
        if (figures.contains(rows.headings[c]))
            grid.setColumnAlignment(c + 1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // A row travels as one tab-separated string, so the cell values themselves must be free of
    // tabs.
    for (const QStringList &r : rows.rows)
        grid.AddItem(r.join(QLatin1Char('\t')), false);
    grid.redraw();
}

namespace {

ui::Grid *checkGrid(ui::FormKit &kit)
{
    auto *grid = new ui::Grid;
    grid->setObjectName(QStringLiteral("Grid1"));
    grid->setMinimumHeight(260);
    kit.widget(grid);
    return grid;
}

// Call this after build(), since the box is looked up by its name. setEditText shows the session's
// exchange even if it is not among the box's items.
void chooseExchange(ui::FormKit &kit, const Session &session)
{
    if (auto *c = kit.as<QComboBox>(QStringLiteral("Combo1")))
        c->setEditText(session.exchange);
}

// Leaving "Date From" makes the period that one day, to be widened.
void fromSetsTo(ui::FormKit &kit)
{
    // With a period of the 3rd to the 10th, changing the start to the 5th and leaving the box
    // makes it the 5th to the 5th. The handler holds the kit by reference, so the kit must live as
    // long as the window. TrdRecon does not use this, because its period starts as a whole
    // financial year.
    kit.onLeave(QStringLiteral("DTP1"), [&kit] { kit.setDate(QStringLiteral("DTP2"), kit.date(QStringLiteral("DTP1"))); },
                ui::FormKit::Leave::Always);
}

} // namespace

dlytask::dlytask(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Daily Task Check List"))
{
    setObjectName(QStringLiteral("dlytask"));
    m_kit.section(QString(), 3);
    m_kit.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges).upper());
    m_kit.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Date From")).onNewRow());
    m_kit.field(Field::date(QStringLiteral("DTP2"), QStringLiteral("To")));
    m_kit.section(QString(), 1);
    m_grid = checkGrid(m_kit);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Show"), QKeySequence(Qt::ALT | Qt::Key_S), [this] { showTasks(); }});
    m_kit.button(Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    fromSetsTo(m_kit);
    // Both ends start on the same proposed day, so the first Show covers one day unless the user
    // widens it.
    m_kit.setDate(QStringLiteral("DTP1"), proposedDate(session));
    m_kit.setDate(QStringLiteral("DTP2"), proposedDate(session));
    chooseExchange(m_kit, session);
    resize(760, 460);
}

void dlytask::showTasks()
{
    // The boxes are read into the closure while still on the window's thread; the worker sees
    // copies. The run is an argument of showCheckRows, so if it throws, the grid has not been
    // touched and keeps its earlier rows.
    showCheckRows(*m_grid, m_kit.runOffThread<CheckRows>(
                               m_session.db(), QStringLiteral("The check was stopped: nothing was shown."),
                               [exchange = m_kit.text(QStringLiteral("Combo1")), from = m_kit.date(QStringLiteral("DTP1")),
                                to = m_kit.date(QStringLiteral("DTP2"))](db::Database &db, const ui::RunSteps &steps) {
                                   steps.say(QStringLiteral("checking the days' tasks"));
                                   return dayTasks(db, exchange, from, to);
                               }));
    m_grid->setColumnWidth(0, 110);
}

nullclient::nullclient(Session &session, QWidget *parent)
    : ui::ReportForm(session, QStringLiteral("Null Client Code Trades Report"), parent)
{
    setObjectName(QStringLiteral("nullclient"));
    kit().field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges).upper());
    kit().field(Field::date(QStringLiteral("DTPicker1"), QStringLiteral("Trade Date")));
    kit().build();
    kit().setDate(QStringLiteral("DTPicker1"), proposedDate(session));
    chooseExchange(kit(), session);
}

std::optional<report::ReportLayout> nullclient::prepare()
{
    // The boxes are read anew at each call, so the report follows what they hold then. Nothing is
    // checked here: an empty exchange goes on as it is.
    return nullClientReport(kit().text(QStringLiteral("Combo1")), kit().date(QStringLiteral("DTPicker1")));
}

WithoutBrok::WithoutBrok(Session &session, QWidget *parent)
    : ui::ReportForm(session, QStringLiteral("Trades Without Brokerage"), parent)
{
    setObjectName(QStringLiteral("WithoutBrok"));
    kit().field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges).upper());
    kit().field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Date From")).onNewRow());
    kit().field(Field::date(QStringLiteral("DTP2"), QStringLiteral("To")));
    kit().build();
    fromSetsTo(kit());
    kit().setDate(QStringLiteral("DTP1"), proposedDate(session));
    kit().setDate(QStringLiteral("DTP2"), proposedDate(session));
    chooseExchange(kit(), session);
}

std::optional<report::ReportLayout> WithoutBrok::prepare()
{
    // The two dates are passed in the order typed; a start later than the end is not swapped here.
    return withoutBrokerageReport(kit().text(QStringLiteral("Combo1")), kit().date(QStringLiteral("DTP1")), kit().date(QStringLiteral("DTP2")));
}

namespace {

QString reconTitle(TrdRecon::Level level)
{
    // Without a default case, a compiler that checks enum switches can point out a level added
    // later but not named here. The return after the switch covers values outside the enum.
    switch (level) {
    case TrdRecon::Level::Days: return QStringLiteral("Trade Checking for Reconciliation");
    case TrdRecon::Level::Symbols: return QStringLiteral("Trade Checking On Date");
    case TrdRecon::Level::TradeNumbers: return QStringLiteral("Trade Checking on Symbol");
    case TrdRecon::Level::Trades: return QStringLiteral("Trade Checking (Symbol Detail)");
    }
    return QString();
}

QString reconName(TrdRecon::Level level)
{
    // The four screens share one class, so the object name is what tells them apart from outside;
    // keep it distinct per level.
    switch (level) {
    case TrdRecon::Level::Days: return QStringLiteral("TrdRecon");
    case TrdRecon::Level::Symbols: return QStringLiteral("TrdRecon1");
    case TrdRecon::Level::TradeNumbers: return QStringLiteral("TrdRecon2");
    case TrdRecon::Level::Trades: return QStringLiteral("TrdRecon3");
    }
    return QString();
}

} // namespace

// The entry screen's key carries just the exchange. ShowTrades and drillDown replace it with
// whatever the box holds at that time.
TrdRecon::TrdRecon(Session &session, QWidget *parent) : TrdRecon(session, Level::Days, Key{session.exchange, {}, {}, {}}, parent) {}

TrdRecon::TrdRecon(Session &session, Level level, const Key &key, QWidget *parent)
    : QDialog(parent), m_session(session), m_level(level), m_key(key), m_kit(this, reconTitle(level))
{
    setObjectName(reconName(level));
    build();
}

// Lays out either the entry screen, with boxes to fill in and a Show button, or a screen below,
// where the key is shown read-only and there is nothing to start by hand.
void TrdRecon::build()
{
    const bool entry = m_level == Level::Days;
    m_kit.section(QString(), 2);
    if (entry) {
        m_kit.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange"), m_session.exchanges).upper());
        m_kit.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Date From")).onNewRow());
        m_kit.field(Field::date(QStringLiteral("DTP2"), QStringLiteral("To Date")));
    } else {
        m_kit.field(Field::text(QStringLiteral("Label2"), QStringLiteral("Exchange")).readonly());
        m_kit.field(Field::text(QStringLiteral("Label4"), QStringLiteral("Date")).readonly());
        if (m_level != Level::Symbols)
            m_kit.field(Field::text(QStringLiteral("Label5"), QStringLiteral("Symbol")).readonly());
        if (m_level == Level::Trades)
            m_kit.field(Field::text(QStringLiteral("Label7"), QStringLiteral("Trade No")).readonly());
    }
    m_kit.section(QString(), 1);
    m_grid = checkGrid(m_kit);
    if (entry)
        m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Show"), QKeySequence(Qt::ALT | Qt::Key_S), [this] { ShowTrades(); }});
    // Command1 is Show on the entry screen but Exit on the screens below, so code that finds a
    // button by name has to know the level.
    m_kit.button(Button::exit(entry ? QStringLiteral("Command2") : QStringLiteral("Command1"), entry ? QStringLiteral("&Exit") : QStringLiteral("Exit")));
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    m_kit.build();

    if (entry) {
        const QDate today = proposedDate(m_session);
        // Each end falls back on its own: with a valid FinYrFrom and no valid FinYrTo, the period
        // runs from the start of the year to the proposed date.
        m_kit.setDate(QStringLiteral("DTP1"), m_session.FinYrFrom.isValid() ? m_session.FinYrFrom : today);
        m_kit.setDate(QStringLiteral("DTP2"), m_session.FinYrTo.isValid() ? m_session.FinYrTo : today);
        chooseExchange(m_kit, m_session);
    } else {
        m_kit.setText(QStringLiteral("Label2"), m_key.exchange);
        // The C locale keeps the month name in English, as in 05-Mar-2024, whatever the system's
        // language.
        m_kit.setText(QStringLiteral("Label4"), QLocale::c().toString(m_key.date, QStringLiteral("dd-MMM-yyyy")));
        m_kit.setText(QStringLiteral("Label5"), m_key.symbol);
        m_kit.setText(QStringLiteral("Label7"), m_key.tradeNo);
    }
    // Trades is the deepest level, so its rows lead nowhere. A click counts in the first column
    // alone, while activation counts in any column. Both go through guarded because drillDown can
    // throw while the next screen loads, and Qt does not let exceptions leave a slot.
    if (m_level != Level::Trades) {
        connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
            if (i.column() == 0)
                m_kit.guarded([this, i] { drillDown(i.row()); });
        });
        connect(m_grid, &QAbstractItemView::activated, this, [this](const QModelIndex &i) { m_kit.guarded([this, i] { drillDown(i.row()); }); });
    }
    // A screen below loads while it is being constructed. If that throws, the constructor fails
    // and drillDown never gets to show the window.
    if (!entry)
        ShowTrades();
    resize(720, 460);
}

void TrdRecon::ShowTrades()
{
    // Works on a copy, so the boxes of the entry screen do not alter m_key.
    Key key = m_key;
    if (m_level == Level::Days) {
        key.exchange = m_kit.text(QStringLiteral("Combo1"));
        key.date = m_kit.date(QStringLiteral("DTP1"));
    }
    showCheckRows(*m_grid, m_kit.runOffThread<CheckRows>(
                               m_session.db(), QStringLiteral("The check was stopped: nothing was shown."),
                               [level = m_level, key, to = m_level == Level::Days ? m_kit.date(QStringLiteral("DTP2")) : QDate()](
                                   db::Database &db, const ui::RunSteps &steps) {
                                   steps.say(QStringLiteral("looking for the trades that do not balance"));
                                   switch (level) {
                                   case Level::Days: return unbalancedDays(db, key.exchange, key.date, to);
                                   case Level::Symbols: return unbalancedSymbols(db, key.exchange, key.date);
                                   case Level::TradeNumbers: return unbalancedTradeNumbers(db, key.exchange, key.date, key.symbol);
                                   // Trades leaves the switch for the return below, which gives
                                   // the lambda a result on every path.
                                   case Level::Trades: break;
                                   }
                                   return tradesOf(db, key.exchange, key.date, key.symbol, key.tradeNo);
                               }));
    m_grid->setColumnWidth(0, 24);
}

void TrdRecon::drillDown(int row)
{
    // The row counts data rows from 0, while grid row 0 holds the headings. With rows() at 4 there
    // are three data rows: row 2 passes, as 3 is below 4, and row 3 is turned away.
    if (row < 0 || row + 1 >= m_grid->rows())
        return;
    // cell(n) reads the column under heading n, counted from 0: for row 0, cell(1) is grid row 1,
    // column 2. The cases below therefore depend on the column order of the queries, with the date
    // second and the symbol or trade number third.
    auto cell = [this, row](int modelColumn) { return m_grid->cellText(row + 1, modelColumn + 1); };
    // Starting from the present key carries the exchange, date and symbol chosen higher up down to
    // the next screen.
    Key key = m_key;
    Level below = Level::Trades;
    switch (m_level) {
    case Level::Days:
        // The exchange in the box now, and the day of the row.
        key.exchange = m_kit.text(QStringLiteral("Combo1"));
        // Text that does not parse as a date becomes a null date, and the screen below is still
        // opened with it.
        key.date = parseFileDate(cell(1).toLatin1()).value_or(QDate());
        below = Level::Symbols;
        break;
    case Level::Symbols:
        key.symbol = cell(2);
        below = Level::TradeNumbers;
        break;
    case Level::TradeNumbers:
        key.tradeNo = cell(2);
        below = Level::Trades;
        break;
    case Level::Trades: return;
    }
    // The window lives on the stack while runModal runs, so the screens nest: a full descent has
    // three of them open over the entry screen, each destroyed as it closes.
    TrdRecon d(m_session, below, key, this);
    ui::runModal(d);
}

} // namespace kovra::tradeimport

KOVRA_REGISTER_FORM("dlytask", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::tradeimport::dlytask(s, parent); });
KOVRA_REGISTER_FORM("nullclient", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::tradeimport::nullclient(s, parent); });
KOVRA_REGISTER_FORM("WithoutBrok", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::tradeimport::WithoutBrok(s, parent); });
// The registered name has an m_ prefix that the window's object name lacks. This constructor takes
// no level, so the form opens on the days.
KOVRA_REGISTER_FORM("m_TrdRecon", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::tradeimport::TrdRecon(s, parent); });
