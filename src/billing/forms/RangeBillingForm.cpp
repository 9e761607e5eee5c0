/*
 * Checks the days of a date range and then bills them. Show has each day examined, keeps the
 * result in m_days and draws it in the grid; Start passes that same list to RunRange, so the days
 * billed are the ones displayed. During the run, callbacks put questions to the operator and
 * status texts update the labels, and at the end the collected lines are made into one report.
 * Start is off until a Show has succeeded, and goes off again when one of the choices behind the
 * grid is left.
 */
#include "billing/forms/RangeBillingForm.h"
#include "common/ProposedDate.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "masters/ClientPickers.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/PickerDialog.h"
#include "masters/forms/clienthelp.h"
#include "ui/WorkArea.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>

namespace kovra::billing {

namespace {
const QColor kExpiryColour(0x80, 0x80, 0xFF);
}

Posting_Range::Posting_Range(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Bill Posting - Date Range"))
{
    setObjectName(QStringLiteral("Posting_Range"));
    setWindowTitle(QStringLiteral("Bill Posting - Date Range"));
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges).spanning(3));
    m_kit.field(ui::Field::date(QStringLiteral("DTP1"), QStringLiteral("Trade Date")).onNewRow());
    m_kit.field(ui::Field::date(QStringLiteral("DTP2"), QStringLiteral("Date To")));
    m_kit.field(ui::Field::text(QStringLiteral("Text1"), QStringLiteral("Selective Client"), 10).upper().onNewRow());
    m_kit.field(ui::Field::action(QStringLiteral("Command3"), QStringLiteral("..."), [this] { pickClient(); }));
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("Name")).readonly().onNewRow().spanning(3));
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Only")).onNewRow());
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Check Blank Codes")));
    m_kit.field(ui::Field::check(QStringLiteral("Check3"), QStringLiteral("Check Closing Rates")).onNewRow());
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setCols(7);
    m_grid->setRows(10);
    const QStringList headings{QStringLiteral("Date"), QStringLiteral("SunDay"), QStringLiteral("HoliDay"),
                               QStringLiteral("Blank Codes"), QStringLiteral("Closing Rates"), QStringLiteral("Billing")};
    // Headings count from 0 and columns from 1. The columns from 2 on are check boxes, which
    // fillGrid sets with "1" or "0"; all are locked because they show findings and are no input.
    for (int c = 1; c <= 6; ++c) {
        m_grid->setCellText(0, c, headings[c - 1]);
        if (c >= 2)
            m_grid->setColumnCellType(c, ui::Grid::CellType::CheckBox);
        m_grid->setColumnLocked(c, true);
    }
    m_grid->setEditable(false);
    m_grid->setMinimumHeight(260);
    m_kit.widget(m_grid, 4);
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Current Date:")).readonly().onNewRow());
    m_kit.field(ui::Field::label(QStringLiteral("Label3"), QStringLiteral("Status")));
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Show"), {}, [this] { checkDays(); }});
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("Start"), {}, [this] { billDays(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    // May be null if the kit has no such label, so each later use tests it first.
    m_status = m_kit.as<QLabel>(QStringLiteral("Label3"));
    if (m_status)
        m_status->setStyleSheet(QStringLiteral("color: blue"));

    if (QMenuBar *bar = m_kit.menuBar()) {
        QAction *holidays = bar->addAction(QStringLiteral("Holiday Master"));
        holidays->setObjectName(QStringLiteral("m_holiday"));
        connect(holidays, &QAction::triggered, this, [this] {
            // The holiday form is found by its registered name, so this file needs no header of
            // it. If no form is registered under that name, the menu entry does nothing.
            if (const ui::FormFactory make = ui::formFor(QStringLiteral("m_holiday"))) {
                QWidget *w = make(m_session, nullptr);
                ui::showModalWindow(w);
            }
        });
    }

    m_kit.setText(QStringLiteral("Combo1"), session.exchange);
    const QDate today = proposedDate(session);
    m_kit.setDate(QStringLiteral("DTP1"), today);
    m_kit.setDate(QStringLiteral("DTP2"), today);
    m_kit.setChecked(QStringLiteral("Check2"), true);
    m_kit.setChecked(QStringLiteral("Check3"), true);
    // There are no checked days to bill yet; checkDays turns the button on.
    m_kit.setEnabled(QStringLiteral("Command5"), false);
    m_kit.onLeave(QStringLiteral("DTP1"), [this] {
        if (m_kit.date(QStringLiteral("DTP1")).isValid())
            m_kit.setDate(QStringLiteral("DTP2"), m_kit.date(QStringLiteral("DTP1")));
    });
    m_kit.onLeave(QStringLiteral("Text1"), [this] { clientLeft(); });
    // A grid shown for other choices is not the one to bill.
    for (const char *name : {"Combo1", "DTP1", "DTP2", "Check2", "Check3"})
        m_kit.onLeave(QString::fromLatin1(name), [this] {
            // Leaving the box is enough, whether or not its value changed, and a new Show is then
            // needed. With no days shown there is nothing to withdraw. The client and "Delete
            // Only" are not in the list above, because request() reads them only at Start.
            if (!m_days.isEmpty())
                m_kit.setEnabled(QStringLiteral("Command5"), false);
        });
    resize(640, 600);
}

// Gathers the boxes as they are at the moment of the call, with the user and machine from the
// session. It carries no dates, as the days come from m_days, and billDays replaces the exchange.
BillRunRequest Posting_Range::request() const
{
    BillRunRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.client = m_kit.text(QStringLiteral("Text1"));
    r.deleteOnly = m_kit.checked(QStringLiteral("Check1"));
    r.user = m_session.LoginUser;
    r.loginId = m_session.LoginId;
    r.machine = m_session.MachineIp;
    r.appVersion = m_session.AppVersion;
    r.company = m_session.CompPrefix;
    return r;
}

void Posting_Range::pickClient()
{
    // A cancelled picker gives nothing back, and code and name then stay as they were.
    if (const auto picked = masters::pickClient(m_session, this)) {
        m_kit.setText(QStringLiteral("Text1"), picked->code);
        m_kit.setText(QStringLiteral("Text3"), picked->name);
    }
}

void Posting_Range::clientLeft()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    // An empty code is allowed and means no single client is selected, so the name shown for an
    // earlier code is cleared with it.
    if (code.isEmpty()) {
        m_kit.setText(QStringLiteral("Text3"), QString());
        return;
    }
    if (!ClientExists(m_session.db(), code))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
    m_kit.setText(QStringLiteral("Text3"), GetPartyName(m_session.db(), code));
}

void Posting_Range::checkDays()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo1"));
    RangeChecks checks;
    checks.blankCodes = m_kit.checked(QStringLiteral("Check2"));
    checks.closingRates = m_kit.checked(QStringLiteral("Check3"));
    // If the check throws, nothing below runs: m_days, the remembered exchange and the grid all
    // stay with the previous Show.
    m_days = BillingStat(m_session.db(), exchange, m_kit.date(QStringLiteral("DTP1")), m_kit.date(QStringLiteral("DTP2")),
                         checks, CompanySettings::load(m_session.CompPrefix));
    // Kept beside m_days because the combo may be changed before Start, while the days were
    // checked for this exchange.
    m_shownExchange = exchange;
    fillGrid();
    m_kit.setEnabled(QStringLiteral("Command5"), true);
}

void Posting_Range::fillGrid()
{
    // Cutting back to the heading row first makes the day rows new ones. The loop below gives
    // expiry days a colour but never takes one away, so reused rows could show the colour of an
    // earlier range.
    m_grid->setRows(1);
    // One row more than there are days, for the headings: three days make four rows, with
    // m_days[0] in row 1.
    m_grid->setRows(int(m_days.size()) + 1);
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    for (int i = 0; i < m_days.size(); ++i) {
        const RangeDay &d = m_days[i];
        const int row = i + 1;
        m_grid->setCellText(row, 1, d.date.toString(QStringLiteral("dd-MM-yyyy")));
        m_grid->setCellText(row, 2, flag(d.sunday));
        m_grid->setCellText(row, 3, flag(d.holiday));
        m_grid->setCellText(row, 4, flag(d.blankCodes));
        // A tick here means that rates are missing, not that they were found.
        m_grid->setCellText(row, 5, flag(d.closingRatesMissing));
        m_grid->setCellText(row, 6, flag(d.billing));
        if (d.expiry)
            m_grid->setRowColour(row, kExpiryColour);
    }
    m_grid->autoFit(1);
}

void Posting_Range::billDays()
{
    Messages &messages = Messages::current();
    // Both buttons go off for the length of the run, so that neither a second run nor a Show that
    // replaces m_days can begin in the middle of it.
    m_kit.setEnabled(QStringLiteral("Command5"), false);
    m_kit.setEnabled(QStringLiteral("Command4"), false);
    // Runs on every way out, including an exception from the run, so the form cannot be left with
    // its buttons off or an old status showing.
    const auto enableAgain = qScopeGuard([this] {
        m_kit.setEnabled(QStringLiteral("Command4"), true);
        m_kit.setEnabled(QStringLiteral("Command5"), true);
        m_kit.setText(QStringLiteral("Text2"), QString());
        if (m_status)
            m_status->clear();
    });
    BillRunRequest base = request();
    // The exchange the days were checked for wins over whatever the combo holds now.
    base.exchange = m_shownExchange;
    m_lines = RunRange(
        m_session.db(), base, m_days,
        [&messages](const QDate &day) {
            // Asked for a holiday in the range; the operator's answer is returned to RunRange as
            // it is.
            return messages.ask(QStringLiteral("HoliDay on ") + day.toString(QStringLiteral("dd-MM-yyyy")) +
                                QStringLiteral(",Do you Want to continue?"),
                                QCoreApplication::applicationName());
        },
        [&messages](const QDate &day, const DayQuestions &q) {
            const QString date = day.toString(QStringLiteral("dd-MM-yyyy"));
            // Asked only when the rate is missing. A "no" ends the questions for the day at once,
            // so the one about brokerage is not put.
            if (q.refRateMissing && !messages.ask(date + QStringLiteral(": ") + kRefRateQuestion, QStringLiteral("Confirm")))
                return false;
            if (!q.clientsWithoutBrokerage.isEmpty()) {
                QStringList codes;
                // Each pair becomes one entry, so ("A1", "X") and ("B2", "Y") read "A1 (X), B2
                // (Y)" and the day needs only one question for all its clients.
                for (const auto &c : q.clientsWithoutBrokerage)
                    codes << c.first + QStringLiteral(" (") + c.second + QLatin1Char(')');
                if (!messages.ask(date + QStringLiteral(": brokerage is not calculated for ") + codes.join(QStringLiteral(", ")) +
                                      QStringLiteral(". Bill the day?"),
                                  QStringLiteral("Confirm")))
                    return false;
            }
            return true;
        },
        {}, {},
        m_kit.stages(m_session.db(), QStringLiteral("The range's bill run was stopped: nothing of the day at work was posted."),
                     [this](const QString &status) {
                         const QStringList parts = status.split(QLatin1Char(' '));
                         // The current date is picked out of the status text: "03-06-2024 billing"
                         // has a first word of 10 characters with a dash at index 2, so it goes
                         // into the date box. Other texts leave that box alone. The length is
                         // tested first because at(2) must not be used on a shorter word.
                         if (!status.isEmpty() && parts.value(0).size() == 10 && parts.value(0).at(2) == QLatin1Char('-'))
                             m_kit.setText(QStringLiteral("Text2"), parts.value(0));
                         if (m_status)
                             m_status->setText(status);
                     }));
    // Has to come before the report, which is made from m_lines as this call leaves them.
    AddOwnRuns(m_days, m_lines);
    messages.information(RangeReport(m_lines), QStringLiteral("Message"));
}

} // namespace kovra::billing

// The key is the name the form is registered under and differs from the class name. The session is
// kept by reference and must outlive the form.
KOVRA_REGISTER_FORM("m_post_range", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::billing::Posting_Range(s, parent);
});
