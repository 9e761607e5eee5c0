/*
 * Works out SPAN and exposure margin for positions held in an editable grid. The rows can be
 * typed, with leaveCell completing and checking each cell as it is left, or loaded by
 * showPositions from a client's net positions. calculateMargin sends whatever the grid then holds
 * to a worker thread, so loaded positions can be altered and calculated again. Reading and
 * calculating both run off the window's thread on copies of the form's values.
 */
#include "span/forms/SpanCal.h"
#include "common/ProposedDate.h"

#include "masters/forms/clienthelp.h"
#include "masters/forms/symbolhelp.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "ui/FormRegistry.h"

#include <QComboBox>

namespace kovra::span {

namespace spancal {

// This order fixes the grid's columns 1 to 6. leaveCell, showPositions and gridRows address them
// by number, so a change here must be carried into all three.
const QStringList Headings = {QStringLiteral("Instrument Type"), QStringLiteral("Instrument"),
                              QStringLiteral("Expiry Date"),     QStringLiteral("Strike Price"),
                              QStringLiteral("Option Type"),     QStringLiteral("Net Pos")};

// "ddmmyy" and "ddmmyyyy" typed in a cell become "dd-mm-yyyy".
QString normalisedDate(const QString &typed)
{
    QString digits;
    for (QChar c : typed)
        if (c.isDigit())
            digits += c;
    // A two-digit year is put in the 2000s: "310124" becomes "31012024" and leaves as
    // "31-01-2024", while a year typed as 99 becomes 2099.
    if (digits.size() == 6)
        digits.insert(4, QStringLiteral("20"));
    // Text with another number of digits goes back as typed, apart from outer spaces, and is left
    // for the caller's date check to judge.
    if (digits.size() != 8)
        return typed.trimmed();
    return digits.left(2) + QLatin1Char('-') + digits.mid(2, 2) + QLatin1Char('-') + digits.mid(4);
}

} // namespace spancal

SpanCal::SpanCal(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Margin Calculator"))
{
    using namespace spancal;
    setObjectName(QStringLiteral("SpanCal"));
    m_kit.section(QString(), 4);
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::text(QStringLiteral("Text1"), QStringLiteral("Client Code"), 10).upper());
    m_kit.field(ui::Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] { pickClient(); }));
    m_kit.field(ui::Field::label(QStringLiteral("Text2")));
    m_kit.field(ui::Field::date(QStringLiteral("Text3"), QStringLiteral("Position Upto")).onNewRow());
    m_kit.field(ui::Field::date(QStringLiteral("Text4"), QStringLiteral("Non-Spread Expiry")));
    // The source takes its symbols from the database when it is called, and puts "All" in front of
    // them.
    m_kit.field(ui::Field::combo(QStringLiteral("Combo1"), QStringLiteral("Symbol")).upper().source([this] {
        return QStringList{QStringLiteral("All")} + contractSymbols(m_session.db(), m_session.exchange);
    }));
    m_kit.field(ui::Field::label(QStringLiteral("Label7"), QStringLiteral("Press F3 for Instrument Help")));
    m_grid = new ui::EditGrid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setLockNewRows(false);
    m_grid->setHeadings(Headings);
    m_grid->setRowCount(10);
    for (int c = 1; c <= Headings.size(); ++c)
        m_grid->autoFit(c); // the headings are wider than what is typed under them
    m_grid->setColumnList(1, {QStringLiteral("FUTURE"), QStringLiteral("OPTION")}, false);
    m_grid->setColumnList(5, {QStringLiteral("CAL"), QStringLiteral("PUT"), QStringLiteral("FUT")}, false);
    m_grid->setKeyHandler(Qt::Key_F3, [this] {
        // With no active row the symbol goes into the first one. It is written to column 2
        // whichever column the cursor is in.
        const int row = std::max(1, m_grid->activeRow());
        if (const auto symbol = masters::symbolhelp::pick(m_session.db(), QString(), this))
            m_grid->setText(row, 2, *symbol);
    });
    // The grid asks this rule where the cursor may go; the Move it gets back is either the wanted
    // cell or the one being left.
    m_grid->setLeaveRule([this](int col, int row, int newCol, int newRow) { return leaveCell(col, row, newCol, newRow); });
    m_kit.widget(m_grid, 4);
    m_kit.field(ui::Field::text(QStringLiteral("Text5"), QStringLiteral("SPAN Margin")).readonly().onNewRow());
    m_kit.field(ui::Field::text(QStringLiteral("Text6"), QStringLiteral("Exposure Margin")).readonly());
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { showPositions(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Calculate(F9)"), Qt::Key_F9, [this] { calculateMargin(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command3")));
    m_kit.build();
    m_kit.fillLists();
    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo2"));
    // An exchange missing from the list gives -1, and the combo is then left without a selection.
    exchange->setCurrentIndex(exchange->findText(session.exchange));
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("All"));
    m_kit.setDate(QStringLiteral("Text3"), proposedDate(session));
    connect(m_grid, &ui::EditGrid::cellChanged, this, [this] { m_kit.markDirty(); });
    resize(900, 600);
}

void SpanCal::pickClient()
{
    if (const auto picked = masters::pickClient(m_session, this)) {
        m_kit.setText(QStringLiteral("Text1"), picked->code);
        m_kit.setText(QStringLiteral("Text2"), picked->name);
    }
}

// Completes the cell being left and decides where the cursor goes. The parameters come as column
// then row, but the returned Move is row then column; swapping them would send the cursor to the
// wrong cell.
ui::EditGrid::Move SpanCal::leaveCell(int col, int row, int newCol, int newRow)
{
    // Leaving a cell of the last row adds another, even when the move stays within that row, so
    // there is a line below to continue on. With 10 rows, leaving row 10 makes 11.
    if (row == m_grid->rowCount())
        m_grid->appendRow();
    const QString text = m_grid->text(row, col).trimmed();
    if (col == 1) {
        // Taken from the text before the default is written, so an empty type counts as a future
        // and gets "FUT" as its option type.
        const bool future = text.isEmpty() || text == QLatin1String("FUTURE");
        if (text.isEmpty())
            m_grid->setText(row, 1, QStringLiteral("FUTURE"));
        m_grid->setText(row, 5, future ? QStringLiteral("FUT") : QStringLiteral("CAL"));
    } else if (col == 3 && !text.isEmpty()) {
        const QString date = spancal::normalisedDate(text);
        if (!DateText::parse(date)) {
            // The bad text is removed and the cursor held in the cell. Leaving it again then
            // succeeds, because an empty date is not checked.
            m_grid->setText(row, col, QString());
            Messages::current().show(QStringLiteral("Invalid Date"), QStringLiteral("Validate"), Messages::Icon::Information);
            return {row, col};
        }
        // The normalised form is written back, so the cell no longer holds the digits as they were
        // typed.
        m_grid->setText(row, col, date);
    } else if (col == 4 && text.isEmpty()) {
        m_grid->setText(row, col, QStringLiteral("0.00"));
    }
    return {newRow, newCol};
}

void SpanCal::showPositions()
{
    const QString client = m_kit.text(QStringLiteral("Text1"));
    // Both refusals come before the read, so the grid keeps its rows when the client or the date
    // is missing.
    if (client.isEmpty())
        throw Refusal(QStringLiteral("Enter Client Code"), QStringLiteral("Text1"));
    const QDate upto = m_kit.date(QStringLiteral("Text3"));
    if (!upto.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text3"));
    const auto rows = m_kit.runOffThread<QList<CalculatorRow>>(
        m_session.db(), QStringLiteral("The positions' read was stopped: nothing was shown."),
        [client, exchange = m_kit.text(QStringLiteral("Combo2")), upto, symbol = m_kit.text(QStringLiteral("Combo1"))](
            db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the client's net positions"));
            return clientNetPositions(db, client, exchange, upto, symbol);
        });
    m_grid->setRowCount(0);
    // One line more than the positions, and never under ten, leaves room to type: 3 positions give
    // 10 lines, 10 give 11 and 25 give 26.
    m_grid->setRowCount(std::max<int>(10, int(rows.size()) + 1));
    for (int r = 0; r < rows.size(); ++r) {
        const CalculatorRow &c = rows[r];
        // These follow the column order of Headings, since each cell's column comes from its place
        // in this list.
        const QStringList cells = {c.instrumentType, c.instrument, c.expiry, c.strike, c.optionType, c.netPosition};
        for (int k = 0; k < cells.size(); ++k)
            m_grid->setText(r + 1, k + 1, cells[k]);
    }
}

// Takes the rows as they stand in the grid, blank ones included, and converts nothing. The texts
// fill CalculatorRow by position, so the order of its fields and that of the columns must agree.
QList<CalculatorRow> SpanCal::gridRows() const
{
    QList<CalculatorRow> rows;
    for (int r = 1; r <= m_grid->rowCount(); ++r)
        rows.append({m_grid->text(r, 1), m_grid->text(r, 2), m_grid->text(r, 3), m_grid->text(r, 4), m_grid->text(r, 5),
                     m_grid->text(r, 6)});
    return rows;
}

void SpanCal::calculateMargin()
{
    // The positions come from the grid and not from the client's record, so no client code is
    // needed here. The non-spread expiry is passed as the field's text, whereas the position date
    // goes as a date.
    CalculatorRequest r{m_kit.text(QStringLiteral("Combo2")), m_kit.date(QStringLiteral("Text3")),
                        m_kit.text(QStringLiteral("Text4")), gridRows()};
    const CalculatorResult result = m_kit.runOffThread<CalculatorResult>(
        m_session.db(), QStringLiteral("The margin calculation was stopped: nothing was shown."), [r](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("working out the margins"));
            return calculateMargins(db, r);
        });
    // If the run throws, these lines are not reached and the figures of the previous calculation
    // remain in the two fields.
    m_kit.setText(QStringLiteral("Text5"), result.span.format(u"0.00"));
    m_kit.setText(QStringLiteral("Text6"), result.exposure.format(u"0.00"));
}

// The form is created with the parent it is given, and by Qt's rules that parent deletes it.
KOVRA_REGISTER_FORM("mrgcalc", [](Session &s, QWidget *parent) -> QWidget * { return new SpanCal(s, parent); });

} // namespace kovra::span
