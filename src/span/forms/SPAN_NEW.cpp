/*
 * Runs the clients' margin calculation for the session's exchange and displays the margin lines of
 * a date. Calculating and showing are separate steps: calculateMargin ends with a summary message
 * and leaves the grid alone, while showMargins reads the lines from the database. View and Dos
 * Print go through showfosumm, which makes its own read, so they do not depend on the grid. The
 * date and the grouping are taken from the form afresh at each of these actions.
 */
#include "span/forms/SPAN_NEW.h"
#include "db/Database.h"

#include "masters/forms/clienthelp.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "report/Report.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"

#include <QApplication>

namespace kovra::span {

SPAN_NEW::SPAN_NEW(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Clientwise Margin"))
{
    setObjectName(QStringLiteral("SPAN_NEW"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 4);
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("As on Date")));
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Client"), 10).upper());
    m_kit.field(ui::Field::action(QStringLiteral("Command6"), QStringLiteral("..."), [this] {
        // When no client is picked, the code already typed stays.
        if (const auto picked = masters::pickClient(m_session, this))
            m_kit.setText(QStringLiteral("Text2"), picked->code);
    }));
    m_kit.field(ui::Field::date(QStringLiteral("Text4"), QStringLiteral("Near Expiry")));
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Inlude Premium Margin")).onNewRow());
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Calculate for MG13 Posting")));
    m_kit.field(ui::Field::list(QStringLiteral("Option1"), QStringLiteral("Grouping"),
                                {QStringLiteral("Clientwise"), QStringLiteral("Symbolwise")}));
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("FGrid1"));
    const QStringList headings = {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Symbol"),
                                  QStringLiteral("SPAN Margin"), QStringLiteral("Exposure Margin"), QStringLiteral("Total Margin")};
    // Row 0 holds the headings and the data columns count from 1, hence one column more than there
    // are headings: 6 headings need 7 columns, filled from 1 to 6.
    m_grid->setCols(int(headings.size()) + 1);
    for (int c = 0; c < headings.size(); ++c)
        m_grid->setCellText(0, c + 1, headings[c]);
    // Columns 4 to 6 are the three amounts; the code, name and symbol before them keep the default
    // alignment.
    for (int c = 4; c <= 6; ++c) {
        m_grid->setColumnFormat(c, QStringLiteral("0.00"));
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int c = 1; c < m_grid->cols(); ++c)
        m_grid->autoFit(c); // the headings whole before the first Show
    m_kit.widget(m_grid, 4);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Calculate(F9)"), Qt::Key_F9, [this] { calculateMargin(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { showMargins(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("View(F11)"), Qt::Key_F11, [this] { viewReport(); }});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Dos Print(F12)"), Qt::Key_F12, [this] { printReport(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command5")));
    m_kit.build();
    resize(900, 600);
}

// Compares with the text of the list entry, so the literal must stay equal to the one given to
// Option1 in the constructor. Whatever else the field holds counts as clientwise.
bool SPAN_NEW::symbolwise() const { return m_kit.text(QStringLiteral("Option1")) == QLatin1String("Symbolwise"); }

void SPAN_NEW::calculateMargin()
{
    if (m_running)
        return;
    // The flag also stops calls that do not come through the button, since the method is public.
    m_running = true;
    m_kit.setEnabled(QStringLiteral("Command1"), false);
    m_kit.guarded([this] {
        ClientSpanRequest r;
        // The form has no exchange field. The run, the grid and the report take the session's
        // exchange alike, so they speak of the same one.
        r.exchange = m_session.exchange;
        r.asOn = m_kit.date(QStringLiteral("Text1"));
        // The client goes into this request alone; the grid and the report read their lines
        // without it.
        r.client = m_kit.text(QStringLiteral("Text2"));
        r.nearExpiry = m_kit.date(QStringLiteral("Text4"));
        r.premium = m_kit.checked(QStringLiteral("Check2"));
        r.posting = m_kit.checked(QStringLiteral("Check1"));
        r.reverseContra = Settings::flag(QStringLiteral("ReverseContraGroupPositions"), m_session.CompPrefix);
        r.user = m_session.LoginUser;
        // The worker gets a copy of the finished request and the connection handed to it as "on",
        // and so needs neither the widgets nor the session.
        const ClientSpanResult result = m_kit.runOffThread<ClientSpanResult>(
            m_session.db(), QStringLiteral("The SPAN run was stopped: nothing was kept."),
            [r](db::Database &on, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("working out the clients' SPAN margins"));
                return runClientSpan(on, r);
            });
        Messages::current().information(result.summary());
    });
    m_kit.setEnabled(QStringLiteral("Command1"), true);
    m_running = false;
}

void SPAN_NEW::showMargins()
{
    const QDate asOn = m_kit.date(QStringLiteral("Text1"));
    // Thrown before the grid is touched, so a bad date leaves the lines of the last Show in place.
    // The second argument names the date field.
    if (!asOn.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    const auto lines = clientMarginLines(m_session.db(), m_session.exchange, asOn, symbolwise());
    // Cut back to the heading row first, so that lines of an earlier Show do not remain under a
    // shorter or empty result.
    m_grid->setRows(1);
    if (lines.isEmpty()) {
        // One blank line is kept under the headings when there is nothing to show.
        m_grid->setRows(2);
        Messages::current().show(QStringLiteral("Margin Not Calculated For Given Date!, First Calculate Date for given Date!"),
                                 QStringLiteral("Validate"), Messages::Icon::Information);
        return;
    }
    m_grid->setRows(int(lines.size()) + 1);
    for (int i = 0; i < lines.size(); ++i) {
        const MarginLine &l = lines[i];
        // The order must match the headings. The amounts go in as variants and not as text, which
        // leaves the two decimals to the column format.
        const QVariantList cells = {l.code, l.name, l.symbol, l.span.toVariant(), l.exposure.toVariant(), l.total.toVariant()};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setCellText(i + 1, c + 1, cells[c]);
    }
    for (int c = 1; c < m_grid->cols(); ++c)
        m_grid->autoFit(c); // names and headings wider than the figures
}

// Builds the report from a new read, so it can be viewed or printed without a Show before it.
// Layout and lines must be asked for with the same grouping, or the columns would not fit the
// rows.
std::shared_ptr<report::Report> SPAN_NEW::showfosumm()
{
    const QDate asOn = m_kit.date(QStringLiteral("Text1"));
    if (!asOn.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    return std::make_shared<report::Report>(
        marginLinesLayout(m_session.exchange, asOn, symbolwise()),
        marginLinesTable(asOn, clientMarginLines(m_session.db(), m_session.exchange, asOn, symbolwise())));
}

void SPAN_NEW::viewReport()
{
    ui::FrmMG13::showReport(showfosumm(), QStringLiteral("Client Symbolwise Margin"));
}

void SPAN_NEW::printReport()
{
    showfosumm()->printText();
}

KOVRA_REGISTER_FORM("m_span_new", [](Session &s, QWidget *parent) -> QWidget * { return new SPAN_NEW(s, parent); });

} // namespace kovra::span
