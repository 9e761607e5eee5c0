/*
 * Two screens show SPAN and exposure figures: one for a client on a day, the other per lot for an
 * exchange and near month expiry, with a printed sheet. The constructors declare fields and
 * buttons on the form kit, and the button callbacks then do the work. Each Show takes its inputs
 * from the fields, reads through runOffThread and fills the grid once the read has returned.
 * Fields are found by their string names, so a name in a constructor and its uses elsewhere must
 * change together.
 */
#include "span/forms/CommoditySpanForms.h"

#include "span/CommodityScenario.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "db/Database.h"
#include "masters/forms/clienthelp.h"
#include "report/Report.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"
#include "ui/ReportPrinting.h"

#include <QComboBox>
#include <QLocale>
#include <QPrinter>

namespace kovra::span {

SPAN::SPAN(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("SPAN Margin"))
{
    setObjectName(QStringLiteral("SPAN"));
    using ui::Field;
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    m_kit.section(QString(), 4);
    m_kit.field(Field::date(QStringLiteral("Text1"), QStringLiteral("As on Date")));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Client"), 10).upper());
    m_kit.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] { pickClient(); }).tip(QStringLiteral("Client Help")));
    m_kit.field(Field::text(QStringLiteral("Text3"), QString(), 10).readonly());
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("FGrid1"));
    const QStringList headings = {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Symbol"), QStringLiteral("SPAN Margin"),
                                  QStringLiteral("Exposure Margin"), QStringLiteral("Total Margin")};
    // Row 0 holds the headings and column 0 gets no text, hence one column more than there are
    // headings; data starts at row 1, column 1.
    m_grid->setCols(int(headings.size()) + 1);
    for (int c = 0; c < headings.size(); ++c)
        m_grid->setCellText(0, c + 1, headings.at(c));
    for (int c = 4; c <= 6; ++c)
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setMinimumHeight(300);
    m_kit.widget(m_grid, 4);
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Show"), {}, [this] { showMargins(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("Close")));
    m_kit.build();
    m_kit.onLeave(QStringLiteral("Text2"), [this] { m_kit.setText(QStringLiteral("Text3"), m_kit.text(QStringLiteral("Text2"))); },
                  ui::FormKit::Leave::Always);
    resize(760, 420);
}

// Sets both boxes itself, because the leave handler copies Text2 into Text3 only when Text2 is
// left. If no client is picked, both stay as they were.
void SPAN::pickClient()
{
    if (const auto c = masters::pickClient(m_session, this)) {
        m_kit.setText(QStringLiteral("Text2"), c->code);
        m_kit.setText(QStringLiteral("Text3"), c->code);
    }
}

// Every Show starts from an empty grid.
void SPAN::showMargins()
{
    // Cleared before the inputs are tested, so a missing client or date leaves the headings alone
    // and not the figures of the last client.
    m_grid->setRows(1);
    const QString client = m_kit.text(QStringLiteral("Text2"));
    const QDate day = m_kit.date(QStringLiteral("Text1"));
    if (client.isEmpty() || !day.isValid())
        return;
    // The client and day are copied into the lambda, which works with these copies and the
    // database handed to it. It must not touch the fields or the grid, since Qt widgets may be
    // used only on the GUI thread.
    const auto lines = m_kit.runOffThread<QList<ScenarioLine>>(
        m_session.db(), QStringLiteral("The SPAN margins' read was stopped: nothing was shown."),
        [client, day](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("working out the client's SPAN margins"));
            return commodityScenarioLines(db, client, QString(), day);
        });
    m_grid->setRows(int(lines.size()) + 1);
    for (int i = 0; i < lines.size(); ++i) {
        const ScenarioLine &l = lines.at(i);
        const QStringList cells = {l.client, l.name, l.symbol, l.worst.toFixed(2), l.exposure.toFixed(2), l.total.toFixed(2)};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setCellText(i + 1, c + 1, cells.at(c));
    }
    // Fitted after the cells are filled, so that the new text counts towards the width.
    for (int c = 1; c <= 6; ++c)
        m_grid->autoFit(c);
}

SPAN_PER_old::SPAN_PER_old(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Symbol Wise Margin (Per Lot)"))
{
    setObjectName(QStringLiteral("SPAN_PER_old"));
    using ui::Field;
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    m_kit.section(QString(), 2);
    m_kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange")));
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Near Month Expiry")));
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    const QStringList headings = {QStringLiteral("Symbol"), QStringLiteral("LotSize"),     QStringLiteral("Price"),
                                  QStringLiteral("Span"),   QStringLiteral("Span %"),      QStringLiteral("Expo. Margin"),
                                  QStringLiteral("Expo. Mgn %")};
    m_grid->setCols(int(headings.size()) + 1);
    for (int c = 0; c < headings.size(); ++c)
        m_grid->setCellText(0, c + 1, headings.at(c));
    for (int c = 2; c <= 7; ++c)
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setMinimumHeight(320);
    m_kit.widget(m_grid, 2);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { showMargins(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Print(F12)"), Qt::Key_F12, [this] { printSheet(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2")));
    m_kit.build();
    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo2"));
    ui::FillExchangeCombo(exchange, session.exchanges);
    m_kit.setText(QStringLiteral("Combo2"), session.exchange);
    // Connected only after the list is filled and the session's exchange is set, so those changes
    // do not run fillExpiries as well; the direct call below fills the expiries once.
    connect(exchange, &QComboBox::currentTextChanged, this, [this] { fillExpiries(); });
    fillExpiries();
    // The sheet takes its rows from the grid, so printing waits until a Show has filled it.
    m_kit.setEnabled(QStringLiteral("Command3"), false);
    resize(820, 480);
}

// Runs at the start and at each change of exchange, as the expiries belong to the exchange. The
// blank first item stands for no near month expiry.
void SPAN_PER_old::fillExpiries()
{
    QStringList items{QString()};
    for (const QDate &d : nearExpiries(m_session.db(), m_kit.text(QStringLiteral("Combo2"))))
        items << QLocale::c().toString(d, QStringLiteral("dd-MMM-yyyy"));
    m_kit.setItems(QStringLiteral("Combo1"), items);
}

// Every Show starts from an empty grid.
void SPAN_PER_old::showMargins()
{
    // The blank item gives an invalid date, which is passed on to lotMarginRows as it is; this
    // Show has no early return for it.
    const QDate expiry = QLocale::c().toDate(m_kit.text(QStringLiteral("Combo1")), QStringLiteral("dd-MMM-yyyy"));
    m_rows = m_kit.runOffThread<QList<LotMarginRow>>(
        m_session.db(), QStringLiteral("The margins' read was stopped: nothing was shown."),
        [exchange = m_kit.text(QStringLiteral("Combo2")), expiry](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("working out the margins per lot"));
            return lotMarginRows(db, exchange, expiry);
        });
    // Going down to the heading row first drops the rows of the previous Show before the new ones
    // are made.
    m_grid->setRows(1);
    m_grid->setRows(int(m_rows.size()) + 1);
    for (int i = 0; i < m_rows.size(); ++i) {
        const LotMarginRow &r = m_rows.at(i);
        // The cells stand in the order of the headings, and sheet() relies on it when it reads
        // them by position. The Span % cell stays blank when the lot's value is 0.
        const QStringList cells = {r.symbol,
                                   r.lot.toString(),
                                   r.price.toString(),
                                   r.margin.span.toString(),
                                   r.margin.spanPercent ? r.margin.spanPercent->toFixed(2) : QString(),
                                   r.margin.exposure.toFixed(2),
                                   r.percent.toString()};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setCellText(i + 1, c + 1, cells.at(c));
    }
    for (int c = 1; c <= 7; ++c)
        m_grid->autoFit(c);
    m_kit.setEnabled(QStringLiteral("Command3"), true);
}

// Built from the grid's text and not from m_rows, so the paper shows the figures rounded as on the
// screen. Grid columns 1 to 7, layout.columns and table.fields run in the same order; a new column
// has to be added to all three, and to the loop's limit of 7.
std::shared_ptr<report::Report> SPAN_PER_old::sheet() const
{
    using report::Align;
    using report::textColumn;
    report::ReportLayout layout;
    layout.name = QStringLiteral("SPAN_PER_old");
    layout.title = QStringLiteral("Symbol Wise Margin (Per Lot)");
    layout.setText(QStringLiteral("Expiry"), QStringLiteral("%1   Near Month Expiry : %2")
                                                 .arg(m_kit.text(QStringLiteral("Combo2")), m_kit.text(QStringLiteral("Combo1"))));
    layout.grandTotal = false;
    layout.columns = {textColumn("SYMBOL", "Symbol", 15),           textColumn("LOTSIZE", "LotSize", 8, {}, Align::Right),
                      textColumn("PRICE", "Price", 12, {}, Align::Right), textColumn("SPAN", "Span", 14, {}, Align::Right),
                      textColumn("SPANPER", "Span %", 8, {}, Align::Right), textColumn("EXPOMGN", "Expo. Margin", 12, {}, Align::Right),
                      textColumn("EXPOPER", "Expo. Mgn %", 11, {}, Align::Right)};
    report::ReportTable table;
    table.fields = {QStringLiteral("SYMBOL"),  QStringLiteral("LOTSIZE"), QStringLiteral("PRICE"),  QStringLiteral("SPAN"),
                    QStringLiteral("SPANPER"), QStringLiteral("EXPOMGN"), QStringLiteral("EXPOPER")};
    // Starts at 1 because row 0 holds the headings, which the layout brings itself.
    for (int r = 1; r < m_grid->rows(); ++r) {
        QVariantList row;
        for (int c = 1; c <= 7; ++c)
            row << m_grid->cellText(r, c);
        table.rows << row;
    }
    return std::make_shared<report::Report>(layout, table);
}

// The report is built first because its layout is needed to choose the printer.
void SPAN_PER_old::printSheet()
{
    const auto report = sheet();
    QPrinter printer;
    ui::choosePrinter(printer, report->layout());
    ui::printReport(printer, *report);
}

// The string is the key the form is registered under, so it must match what callers ask for. Each
// call makes a new widget, which a given parent owns and deletes under Qt's rules.
KOVRA_REGISTER_FORM("m_span_com", [](Session &s, QWidget *parent) -> QWidget * { return new SPAN(s, parent); });
KOVRA_REGISTER_FORM("m_span_per_com", [](Session &s, QWidget *parent) -> QWidget * { return new SPAN_PER_old(s, parent); });

} // namespace kovra::span
