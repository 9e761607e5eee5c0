/*
 * Builds three net position query forms and turns what is typed in them into reports, text files,
 * mails or a grid. Each constructor lays out the boxes through a FormKit, sets defaults and
 * connects the handlers; args() later reads the boxes by name into one plain argument struct, and
 * the report and row functions work from that struct alone. The first two forms build a fresh
 * report per action and share the file name report.txt for export and printing. The third keeps
 * the rows of its last Show in m_rows, and its export works from those, so Show has to come first.
 * Refusals are thrown out of the actions, not shown by them. The registrations at the end let the
 * forms be created by name.
 */
#include "positions/forms/PositionForms.h"
#include "common/ProposedDate.h"

#include "accounts/forms/Pickers.h"
#include "common/InputRules.h"
#include "common/Lookups.h"
#include "common/Mail.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "masters/forms/conthelp.h"
#include "masters/forms/frmscriphelp.h"
#include "masters/forms/symbolhelp.h"
#include "positions/forms/FormParts.h"
#include "report/TextReport.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"
#include "ui/ReportPrinting.h"
#include "masters/forms/clienthelp.h"
#include "common/ExchangeParams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace kovra::positions {

using ui::Field;

// --- conetpos ---------------------------------------------------------------------------------

conetpos::conetpos(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Net Position"))
{
    setObjectName(QStringLiteral("conetpos"));
    // Closing the form destroys it, so it must be created with new, as the registrations at the
    // end do, and no plain pointer to it may be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 4);
    QGroupBox *dates = optionFrame("Frame3", "Date Selection");
    // dateMode() and args() go by position in this list: 0 is the single date, 1 the range, and
    // whatever is neither counts as the new range. A reordering here would silently change the
    // mode that is sent to the report.
    m_options = {optionButton(dates, "Option6", "As on Date"), optionButton(dates, "Option7", "Date Range"),
                 optionButton(dates, "Option1", "Date Range(New)")};
    k.widget(dates, 2);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Clos. Price Date")));
    // The word "All" is compared letter for letter in the F4 and F5 handlers, which turn it into
    // an empty exchange for the pickers. args() passes it on as it stands.
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("All")}));
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Branch")).upper());
    k.field(Field::combo(QStringLiteral("Combo3"), QStringLiteral("Group")).upper());
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Client"), 10).upper());
    // A pick fills both ends of the client range, giving a range of one client; the To box can
    // then be widened by hand. Leaving the picker without a choice changes neither box.
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("F3"), [this] {
        if (const auto c = masters::pickClient(m_session, this)) {
            m_kit.setText(QStringLiteral("Text6"), c->code);
            m_kit.setText(QStringLiteral("Text4"), c->code);
        }
    }, QKeySequence(Qt::Key_F3)));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("To"), 10).upper());
    k.field(Field::date(QStringLiteral("Text5"), QStringLiteral("Expiry Date")));
    k.field(Field::text(QStringLiteral("Text7"), QStringLiteral("Contract"), 80).upper());
    k.field(Field::action(QStringLiteral("Command6"), QStringLiteral("F4"), [this] {
        masters::ContractFilter f;
        const QString x = m_kit.text(QStringLiteral("Combo1"));
        f.exchange = x == QLatin1String("All") ? QString() : x;
        // The contract list is narrowed by the From date, so the date should be set before F4 is
        // pressed.
        f.expiringFrom = m_kit.date(QStringLiteral("Text1"));
        if (const auto c = masters::conthelp::pick(m_session.db(), f, this))
            m_kit.setText(QStringLiteral("Text7"), c->v_cont);
    }, QKeySequence(Qt::Key_F4)));
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("User Id"), 20).upper());
    k.field(Field::text(QStringLiteral("Text9"), QStringLiteral("Symbol"), 50).upper());
    k.field(Field::action(QStringLiteral("Command8"), QStringLiteral("F5"), [this] {
        const QString x = m_kit.text(QStringLiteral("Combo1"));
        if (const auto s = masters::symbolhelp::pick(m_session.db(), x == QLatin1String("All") ? QString() : x, this))
            m_kit.setText(QStringLiteral("Text9"), *s);
    }, QKeySequence(Qt::Key_F5)));
    k.section(QStringLiteral("Report Options"), 3, QStringLiteral("Frame1"));
    for (const auto &[name, caption] : {std::pair("Check1", "Include BF/CF"), std::pair("Check2", "Include CL Trxn."),
                                        std::pair("Check3", "Open Position Only"), std::pair("Check4", "Zero Position Only"),
                                        std::pair("Check5", "1st BF"), std::pair("Check6", "Last CF"),
                                        std::pair("Check7", "Show Exchange"), std::pair("Check8", "Mkt Rate Basis"),
                                        std::pair("Check9", "Show Client Totals")})
        k.field(Field::check(QString::fromLatin1(name), QString::fromLatin1(caption)));
    k.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { view(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12), [this] { dosPrint(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] { exportText(); }});
    k.button({QStringLiteral("Command7"), QStringLiteral("E-&Mail"), {}, [this] { email(); }, false});
    k.button(ui::Button::exit(QStringLiteral("Command4")));
    k.build();
    // The boxes hold only criteria for a query and nothing typed here is stored, so leaving the
    // form needs no question.
    k.exitsWithoutAsking(ui::Holds::Criteria);
    db::Database &db = session.db();
    ui::FillBranchCombo(k.as<QComboBox>(QStringLiteral("Combo2")), db);
    // The text is blanked after the list has been filled, so the form opens without a branch, and
    // likewise without a group, already chosen as a filter.
    k.setText(QStringLiteral("Combo2"), QString());
    ui::FillGroupCombo(k.as<QComboBox>(QStringLiteral("Combo3")), db);
    k.setText(QStringLiteral("Combo3"), QString());
    k.setText(QStringLiteral("Combo1"), session.exchange);
    // One proposed date goes to both From and the closing price date. To stays empty because the
    // form starts in the single date mode, which has no end date.
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("Text1"), today);
    k.setDate(QStringLiteral("Text3"), today);
    k.setChecked(QStringLiteral("Check9"), true);
    m_options[0]->setChecked(true);
    // setChecked() does not emit clicked, so the state that belongs to the first option has to be
    // applied by hand once.
    dateMode();
    for (QRadioButton *o : m_options)
        connect(o, &QRadioButton::clicked, this, [this] { dateMode(); });
    auto box = [this](const char *name) { return m_kit.as<QCheckBox>(QString::fromLatin1(name)); };
    // Open only and zero only exclude each other, but both may be off. The handlers hang on
    // clicked, which setChecked() does not emit, so clearing the other box does not set off its
    // handler in turn. Capturing k by reference is sound after the constructor has returned,
    // because k is a name for the member m_kit.
    connect(box("Check3"), &QCheckBox::clicked, this, [&k](bool on) {
        if (on)
            k.setChecked(QStringLiteral("Check4"), false);
    });
    connect(box("Check4"), &QCheckBox::clicked, this, [&k](bool on) {
        if (on)
            k.setChecked(QStringLiteral("Check3"), false);
    });
    // Ticking 1st BF takes away the general BF/CF tick; unticking it takes away Last CF. With both
    // boxes on, one click that clears Check5 therefore clears Check6 too, while Check6 can still
    // be ticked afterwards by itself.
    connect(box("Check5"), &QCheckBox::clicked, this, [&k](bool on) {
        on ? k.setChecked(QStringLiteral("Check1"), false) : k.setChecked(QStringLiteral("Check6"), false);
    });
    connect(box("Check6"), &QCheckBox::clicked, this, [&k](bool on) {
        if (on)
            k.setChecked(QStringLiteral("Check1"), false);
    });
    // The box has already changed when clicked arrives, so a tick is taken back here while 1st BF
    // or Last CF is on. Together with the two handlers above, this keeps the general option from
    // being combined with either of them.
    connect(box("Check1"), &QCheckBox::clicked, this, [&k] {
        if (k.checked(QStringLiteral("Check5")) || k.checked(QStringLiteral("Check6")))
            k.setChecked(QStringLiteral("Check1"), false);
    });
    // Leaving From carries its date into the later boxes: into To only in the plain Date Range
    // mode, and into the closing price date in any mode. A To or closing date typed earlier is
    // overwritten, so the boxes are best filled from left to right. An empty or invalid text
    // changes nothing.
    k.onLeave(QStringLiteral("Text1"), [this] {
        QString d = m_kit.text(QStringLiteral("Text1"));
        if (d.isEmpty() || !IsValidDate(d))
            return;
        // d is a changeable copy and is written back after the check, so any change IsValidDate
        // makes to it reaches the box.
        m_kit.setText(QStringLiteral("Text1"), d);
        if (m_options[1]->isChecked())
            m_kit.setText(QStringLiteral("Text2"), d);
        m_kit.setText(QStringLiteral("Text3"), d);
    });
    // The closing price date follows the end of the range. With From on the 1st and To on the 5th,
    // prices are proposed for the 5th; running the From handler again in Date Range mode puts both
    // back to the 1st.
    k.onLeave(QStringLiteral("Text2"), [this] {
        QString d = m_kit.text(QStringLiteral("Text2"));
        if (d.isEmpty() || !IsValidDate(d))
            return;
        m_kit.setText(QStringLiteral("Text2"), d);
        m_kit.setText(QStringLiteral("Text3"), d);
    });
    // To is overwritten before the code is checked, so leaving From always narrows the range to
    // one client, and a blank From blanks To as well. An upper end has to be typed after this box
    // has been left.
    k.onLeave(QStringLiteral("Text6"), [this] {
        m_kit.setText(QStringLiteral("Text4"), m_kit.text(QStringLiteral("Text6")));
        clientLeft(QStringLiteral("Text6"));
    });
    k.onLeave(QStringLiteral("Text4"), [this] { clientLeft(QStringLiteral("Text4")); });
    resize(900, 520);
}

// Brings the boxes in line with the chosen date option. In the single date mode To is emptied and
// the two range ticks are removed, not just disabled, because args() reads the ticks without
// asking whether their boxes are enabled.
void conetpos::dateMode()
{
    const bool asOn = m_options[0]->isChecked(), range = m_options[1]->isChecked();
    if (asOn) {
        m_kit.setText(QStringLiteral("Text2"), QString());
        m_kit.setChecked(QStringLiteral("Check5"), false);
        m_kit.setChecked(QStringLiteral("Check6"), false);
    }
    // To is open in both range modes. For the new range the two BF and CF boxes keep their state:
    // coming from the single date they are clear and disabled, coming from Date Range they stay
    // enabled with their ticks.
    m_kit.setEnabled(QStringLiteral("Text2"), !asOn);
    // "Date Range(New)" leaves the two boxes as they are
    if (asOn || range) {
        m_kit.setEnabled(QStringLiteral("Check5"), range);
        m_kit.setEnabled(QStringLiteral("Check6"), range);
    }
}

// Checks one end of the client range. A blank box passes without a lookup; an unknown code is
// refused with the name of the box it came from, so both ends can share this check.
bool conetpos::clientLeft(const QString &box)
{
    const QString code = m_kit.text(box);
    if (code.isEmpty() || ClientExists(m_session.db(), code))
        return true;
    m_kit.refuse(Refusal(QStringLiteral("Invalid Client Code!"), box));
    return false;
}

// Takes a snapshot of the boxes. Report and mail both start from this struct, so a new filter has
// to be read here to reach either of them.
OlderNetPosArgs conetpos::args() const
{
    const auto &k = m_kit;
    OlderNetPosArgs a;
    a.mode = m_options[0]->isChecked()   ? OlderNetPosArgs::Mode::AsOn
             : m_options[1]->isChecked() ? OlderNetPosArgs::Mode::Range
                                         : OlderNetPosArgs::Mode::RangeNew;
    a.from = k.date(QStringLiteral("Text1"));
    // A null end date goes along with the single date mode, whatever the To box holds.
    a.to = a.mode == OlderNetPosArgs::Mode::AsOn ? QDate() : k.date(QStringLiteral("Text2"));
    a.closeDate = k.date(QStringLiteral("Text3"));
    a.expiry = k.date(QStringLiteral("Text5"));
    a.exchange = k.text(QStringLiteral("Combo1"));
    a.branch = k.text(QStringLiteral("Combo2"));
    a.group = k.text(QStringLiteral("Combo3"));
    a.contract = k.text(QStringLiteral("Text7"));
    a.clientFrom = k.text(QStringLiteral("Text6"));
    a.clientTo = k.text(QStringLiteral("Text4"));
    a.userId = k.text(QStringLiteral("Text8"));
    a.symbol = k.text(QStringLiteral("Text9"));
    a.includeBfCf = k.checked(QStringLiteral("Check1"));
    a.includeCl = k.checked(QStringLiteral("Check2"));
    a.openOnly = k.checked(QStringLiteral("Check3"));
    a.zeroOnly = k.checked(QStringLiteral("Check4"));
    a.firstBf = k.checked(QStringLiteral("Check5"));
    a.lastCf = k.checked(QStringLiteral("Check6"));
    a.showExchange = k.checked(QStringLiteral("Check7"));
    a.mktRate = k.checked(QStringLiteral("Check8"));
    a.clientTotals = k.checked(QStringLiteral("Check9"));
    // The user's scope comes from the session and not from a box, so it goes along with report and
    // mail alike and cannot be changed on the form.
    a.scope = UserScope::of(m_session);
    return a;
}

// Builds the report anew on each call from the boxes as they are now, so an export after a view
// need not match the viewer if boxes or trades have changed. The printer is chosen on the layout
// before the report is handed out, so viewer and text file start from the same layout.
std::shared_ptr<report::Report> conetpos::netposfo()
{
    auto r = olderNetPosReport(m_session.db(), args(), m_session.CompanyName);
    ui::selectDotMatrixPrinter(r->layout());
    return r;
}

QString conetpos::CONETPOS_EXPORT()
{
    const auto r = netposfo();
    const QString file = workFile(QStringLiteral("report.txt"));
    // The lambda has to write to the path it is handed and not to file directly, since
    // writeComplete decides where the text goes while it is being written.
    writeComplete(file, [&](const QString &to) { r->writeText(to); });
    return file;
}

// m_viewer is a QPointer and turns null when the viewer is destroyed, so lastViewer() does not
// hand out a dangling pointer after the window is gone.
void conetpos::view() { m_viewer = ui::FrmMG13::showReport(netposfo(), QStringLiteral("ClientWise Net Position")); }

void conetpos::dosPrint()
{
    // The export runs first so that report.txt matches the current boxes when the batch starts. If
    // the export throws, the batch is not run.
    CONETPOS_EXPORT();
    report::runPrintBatch(QStringLiteral("print"));
}

void conetpos::exportText()
{
    CONETPOS_EXPORT();
    Messages::current().show(QStringLiteral("File Exported"), QString(), Messages::Icon::None);
}

// Mails the positions to the clients. Mail parameters, arguments and recipients are dealt with in
// that order before the first mail is attempted, so a refusal in these steps means that nothing
// has gone out. The boxes are read once into a, which keeps the recipient list and the mailed
// positions on the same criteria.
void conetpos::email()
{
    db::Database &db = m_session.db();
    if (!HasExchangeParams(db))
        throw Refusal(QStringLiteral("SMTP Details are Imcomplete!"));
    const OlderNetPosArgs a = args();
    checkOlderNetPosArgs(db, a);
    const auto to = olderMailRecipients(db, a);
    if (to.isEmpty())
        throw Refusal(QStringLiteral("No Client Found!"));
    const MailSettings settings = ReadMailSettings(db, m_session.CompPrefix);
    // Sending is passed in as a function with the settings already read, so the mailing code needs
    // to know nothing of the mail server.
    const OlderMailResult r = mailOlderNetPositions(db, a, m_session.CompanyName, m_session.workFolder(), to,
                                                    [&](const MailMessage &m) { SendMail(settings, m); }, m_session.LoginUser);
    if (r.failed == 0) {
        Messages::current().information(QStringLiteral("Net Position Report Emailed to Clients Successfully"));
        return;
    }
    QStringList lines{QStringLiteral("Mailed to %1 client(s); %2 not sent.").arg(r.sent).arg(r.failed)};
    // At most 20 problems are listed to keep the message box readable. With 25 problems the
    // message has 21 lines: the line of counts and the first 20; with fewer than 20, mid() simply
    // returns them all.
    lines += r.problems.mid(0, 20);
    Messages::current().show(lines.join(QLatin1Char('\n')), QStringLiteral("Message"), Messages::Icon::Warning);
}

// --- conetposNew ------------------------------------------------------------------------------

conetposNew::conetposNew(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Net Position(conetpos.rpt)"))
{
    setObjectName(QStringLiteral("conetposNew"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 2);
    // Unlike the older form, this list has no entry for all exchanges, so args() passes on one of
    // the session's exchanges.
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    QGroupBox *dates = optionFrame("Frame1", "Date Selection");
    m_asOn = optionButton(dates, "Option6", "As on date");
    m_range = optionButton(dates, "Option7", "Date Range");
    k.widget(dates, 1);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Business Date(Fr)")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date(To)")));
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Clos. Price Date")));
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("Expiry")));
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Client"), 10).upper());
    k.field(Field::action(QStringLiteral("Command6"), QStringLiteral("F3"), [this] {
        const auto c = masters::pickClient(m_session, this);
        // Leaving the picker without a choice empties the client box here, whereas the older form
        // keeps what was in it.
        m_kit.setText(QStringLiteral("Text6"), c ? c->code : QString());
    }, QKeySequence(Qt::Key_F3)));
    QGroupBox *types = optionFrame("Frame2", "Index Type");
    m_both = optionButton(types, "Option1", "Both");
    m_futures = optionButton(types, "Option2", "Future");
    m_optionsOnly = optionButton(types, "Option3", "Option");
    k.widget(types, 1);
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Include BF/CF Transactions")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Open Position only")));
    k.button({QStringLiteral("Command1"), QStringLiteral("&View"), {}, [this] { view(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Dos Print"), {}, [this] { dosPrint(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("E&xport"), {}, [this] { exportText(); }});
    k.button(ui::Button::exit(QStringLiteral("Command4"), QStringLiteral("&Exit")));
    // F2: the scrip list, beside the form
    k.key(QKeySequence(Qt::Key_F2), [this] { openScripHelp(m_session.db(), this); });
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.setText(QStringLiteral("Combo1"), session.exchange);
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("Text1"), today);
    k.setDate(QStringLiteral("Text3"), today);
    k.setEnabled(QStringLiteral("Text2"), false);
    // The expiry filter is not offered: nothing enables the box.
    k.setEnabled(QStringLiteral("Text4"), false);
    m_asOn->setChecked(true);
    m_both->setChecked(true);
    // The end date is cleared as well as disabled, so switching back to Date Range later starts
    // with an empty To box that has to be filled in.
    connect(m_asOn, &QRadioButton::clicked, this, [this] {
        m_kit.setText(QStringLiteral("Text2"), QString());
        m_kit.setEnabled(QStringLiteral("Text2"), false);
    });
    connect(m_range, &QRadioButton::clicked, this, [this] { m_kit.setEnabled(QStringLiteral("Text2"), true); });
    resize(620, 360);
}

NetPosIIArgs conetposNew::args() const
{
    NetPosIIArgs a;
    a.asOn = m_asOn->isChecked();
    a.exchange = m_kit.text(QStringLiteral("Combo1"));
    a.from = m_kit.date(QStringLiteral("Text1"));
    // The end date is null in the single date mode, so the report cannot pick up a leftover range.
    a.to = a.asOn ? QDate() : m_kit.date(QStringLiteral("Text2"));
    a.closeDate = m_kit.date(QStringLiteral("Text3"));
    a.client = m_kit.text(QStringLiteral("Text6"));
    // Both is the fallback when neither of the other two buttons is on, which is why m_both itself
    // is not asked.
    a.instruments = m_futures->isChecked()       ? NetPosIIArgs::Instruments::Futures
                    : m_optionsOnly->isChecked() ? NetPosIIArgs::Instruments::Options
                                                 : NetPosIIArgs::Instruments::Both;
    a.includeBfCf = m_kit.checked(QStringLiteral("Check1"));
    a.openOnly = m_kit.checked(QStringLiteral("Check2"));
    a.scope = UserScope::of(m_session);
    return a;
}

std::shared_ptr<report::Report> conetposNew::netposfo()
{
    auto r = netPosIIReport(m_session.db(), args(), m_session.CompanyName);
    // The report goes to a dot-matrix printer when one is installed; the
    // program's own printer stays as it was.
    if (const auto printer = ui::findDotMatrixPrinter()) {
        // Printer and paper are set on this report's layout only. Without such a printer the
        // layout stays as netPosIIReport made it.
        r->layout().printer = printer->printerName();
        r->layout().setUserPaper(3500, 2400);
    }
    return r;
}

QString conetposNew::CONETPOS_EXPORT()
{
    const auto r = netposfo();
    const QString file = workFile(QStringLiteral("report.txt"));
    writeComplete(file, [&](const QString &to) { r->writeText(to); });
    return file;
}

void conetposNew::view() { m_viewer = ui::FrmMG13::showReport(netposfo(), QStringLiteral("ClientWise Net Position ")); }

void conetposNew::dosPrint()
{
    // As in the older form, the text file must be complete before the batch starts, and both forms
    // use the same file name, so it holds the report of whichever form exported last.
    CONETPOS_EXPORT();
    report::runPrintBatch(QStringLiteral("print"));
}

void conetposNew::exportText()
{
    CONETPOS_EXPORT();
    Messages::current().show(QStringLiteral("File Exported"), QString(), Messages::Icon::None);
}

// --- frmnetpossum -----------------------------------------------------------------------------

frmnetpossum::frmnetpossum(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Net Position Summary"))
{
    setObjectName(QStringLiteral("frmnetpossum"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 4);
    // The word for every exchange is "ALL" here and "All" in the older form. The symbol handler
    // below compares it exactly, so a handler copied between the forms must take on the right
    // spelling.
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), ParameterExchanges(session.db()) + QStringList{QStringLiteral("ALL")}));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To")));
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("Clos. Date")));
    k.field(Field::text(QStringLiteral("Text9"), QStringLiteral("Symbol"), 50).upper());
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."), [this] {
        const QString x = m_kit.text(QStringLiteral("Combo1"));
        // Only the first three characters of the pick are kept, since the box is passed on as a
        // symbol prefix: CRUDEOIL becomes CRU. A longer prefix can still be typed by hand.
        if (const auto s = masters::symbolhelp::pick(m_session.db(), x == QLatin1String("ALL") ? QString() : x, this))
            m_kit.setText(QStringLiteral("Text9"), s->left(3));
    }));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Client"), 10).upper());
    k.field(Field::action(QStringLiteral("Command4"), QStringLiteral("..."), [this] {
        const auto c = masters::pickClient(m_session, this);
        // Code and name are set or cleared together, so the read-only name does not outlast a
        // client removed by leaving the picker.
        m_kit.setText(QStringLiteral("Text5"), c ? c->code : QString());
        m_kit.setText(QStringLiteral("Text7"), c ? c->name : QString());
    }));
    k.field(Field::text(QStringLiteral("Text7"), QString()).readonly());
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("Branch"), 10).upper());
    k.field(Field::date(QStringLiteral("Text10"), QStringLiteral("Expiry Date")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Group"), 50).upper());
    // Unlike the other filter boxes, this one is not put into capitals, so the id goes into the
    // query in the case it was typed.
    k.field(Field::text(QStringLiteral("Text11"), QStringLiteral("Org Clientid"), 20));
    QGroupBox *report = optionFrame("Frame1", "Report Option");
    QGroupBox *summary = optionFrame("Frame2", "Summary Option");
    // One list holds two independent groups: 0 and 1 choose the dates, 2 to 4 the kind of summary.
    // One button of each group is on at a time, and args() and hiddenColumns() rely on these
    // positions.
    m_options = {optionButton(report, "Option1", "As On"), optionButton(report, "Option2", "Date Range"),
                 optionButton(summary, "Option3", "Client Wise"), optionButton(summary, "Option4", "Consolidated"),
                 optionButton(summary, "Option5", "UserID Wise")};
    k.widget(report, 2);
    k.widget(summary, 2);
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Include First BF")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Include BF/CF")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Net Summary")));
    k.section(QString(), 1);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    // The grid is for display only. The export writes m_rows and not the cells, so an edit made in
    // a cell would not reach the workbook.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setMinimumHeight(300);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("Show"), {}, [this] { show_(); }});
    // If exportGrid() refuses, the exception leaves the handler before the success message is
    // shown.
    k.button({QStringLiteral("Command2"), QStringLiteral("Export"), {}, [this] {
                  exportGrid();
                  Messages::current().information(QStringLiteral("File Exported Successfully"));
              }});
    k.button(ui::Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.setText(QStringLiteral("Combo1"), QStringLiteral("ALL"));
    const QDate today = proposedDate(session);
    // To gets a date even though it starts disabled. It is ignored while As On is chosen, and a
    // switch to Date Range only enables the box, so that date is offered at once.
    for (const char *box : {"Text1", "Text2", "Text4"})
        k.setDate(QString::fromLatin1(box), today);
    k.setEnabled(QStringLiteral("Text2"), false);
    k.setChecked(QStringLiteral("Check1"), true);
    m_options[0]->setChecked(true);
    m_options[2]->setChecked(true);
    connect(m_options[0], &QRadioButton::clicked, this, [this] { m_kit.setEnabled(QStringLiteral("Text2"), false); });
    connect(m_options[1], &QRadioButton::clicked, this, [this] { m_kit.setEnabled(QStringLiteral("Text2"), true); });
    k.onLeave(QStringLiteral("Text5"), [this] { clientLeft(); });
    m_grid->setCols(17);
    // Puts the headings up before the first Show. The grid and the Net Summary box must both exist
    // by now, because FixHeader() uses them.
    FixHeader();
    resize(1200, 640);
}

// Checks the typed client and shows its name. An unknown code is removed from the box together
// with the name, so it cannot stay behind as a filter; the older form refuses the box instead.
void frmnetpossum::clientLeft()
{
    const QString code = m_kit.text(QStringLiteral("Text5"));
    if (code.isEmpty())
        return;
    if (!ClientExists(m_session.db(), code)) {
        m_kit.setText(QStringLiteral("Text5"), QString());
        m_kit.setText(QStringLiteral("Text7"), QString());
        Messages::current().show(QStringLiteral("Not A Valid Client Code"), QStringLiteral("Validate"), Messages::Icon::Warning);
        return;
    }
    m_kit.setText(QStringLiteral("Text7"), GetPartyName(m_session.db(), code));
}

NetPosSummaryArgs frmnetpossum::args() const
{
    // The filter boxes are compared as typed, blanks and all.
    auto raw = [this](const char *name) { return m_kit.as<QLineEdit>(QString::fromLatin1(name))->text(); };
    NetPosSummaryArgs a;
    a.asOn = m_options[0]->isChecked();
    a.from = m_kit.date(QStringLiteral("Text1"));
    a.to = a.asOn ? QDate() : m_kit.date(QStringLiteral("Text2"));
    a.closeDate = m_kit.date(QStringLiteral("Text4"));
    a.expiry = m_kit.date(QStringLiteral("Text10"));
    a.exchange = m_kit.text(QStringLiteral("Combo1"));
    a.symbolPrefix = raw("Text9");
    a.client = raw("Text5");
    a.branch = raw("Text8");
    a.group = raw("Text3");
    a.orgClientId = raw("Text11");
    // Client wise is the fallback when neither of the other two kinds is chosen.
    a.grouping = m_options[3]->isChecked()   ? NetPosSummaryArgs::Grouping::Consolidated
                 : m_options[4]->isChecked() ? NetPosSummaryArgs::Grouping::UserIdWise
                                             : NetPosSummaryArgs::Grouping::ClientWise;
    a.includeFirstBf = m_kit.checked(QStringLiteral("Check1"));
    a.includeBfCf = m_kit.checked(QStringLiteral("Check3"));
    a.netSummary = m_kit.checked(QStringLiteral("Check2"));
    a.scope = UserScope::of(m_session);
    return a;
}

void frmnetpossum::FixHeader()
{
    // The layout is remembered at this moment, and hiddenColumns() and exportGrid() use the
    // remembered value. Ticking Net Summary after a Show therefore does not put the other layout's
    // headings over rows already fetched.
    m_netLayout = m_kit.checked(QStringLiteral("Check2"));
    const QStringList heads = summaryHeadings(m_netLayout);
    m_grid->setRows(1);
    // One column more than there are headings: column 0 carries none, and heading c stands in grid
    // column c + 1.
    m_grid->setCols(int(heads.size()) + 1);
    for (int c = 0; c < heads.size(); ++c) {
        m_grid->setCellText(0, c + 1, heads[c]);
        // Text columns are on the left and align left, the rest align right. The net layout has
        // two of them, so c = 2, grid column 3, is the first aligned right; the full layout has
        // six, so there it is c = 6, grid column 7.
        m_grid->setColumnAlignment(c + 1, (m_netLayout ? c >= 2 : c >= 6) ? Qt::AlignRight | Qt::AlignVCenter
                                                                          : Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// Gives the columns without meaning for the chosen summary, numbered from 1, so that 1 stands for
// the first heading. Consolidated drops the first three, UserID Wise only the third, and the net
// layout drops none whatever the summary option is.
QList<int> frmnetpossum::hiddenColumns() const
{
    if (m_netLayout)
        return {};
    if (m_options[3]->isChecked())
        return {1, 2, 3};
    if (m_options[4]->isChecked())
        return {3};
    return {};
}

// Fetches the rows and fills the grid. The arguments are checked before anything is cleared, so a
// refusal there leaves the previous result on screen and ready for export. If the query itself
// fails later, m_rows is already empty and an export is refused.
void frmnetpossum::show_()
{
    const NetPosSummaryArgs a = args();
    checkNetPosSummaryArgs(m_session.db(), a);
    m_rows.clear();
    // Must come before the hiding loop, which depends on the remembered layout and on the new
    // number of columns.
    FixHeader();
    // The loop visits the visible columns too, because one hidden by an earlier Show has to be
    // brought back: after Consolidated, a Client Wise Show reveals columns 1 to 3 again. Column
    // number c goes to setColumnHidden as c - 1.
    for (int c = 1; c < m_grid->cols(); ++c)
        m_grid->setColumnHidden(c - 1, hiddenColumns().contains(c));
    m_rows = netPosSummaryRows(m_session.db(), a);
    // The cells of a row are joined by tabs, so a tab inside a value would shift the cells after
    // it. as_const keeps the loop from detaching the list and copying it.
    for (const QStringList &row : std::as_const(m_rows))
        m_grid->AddItem(row.join(QLatin1Char('\t')), false);
    m_grid->redraw();
}

QString frmnetpossum::exportGrid()
{
    // An empty m_rows means that Show has not been run, has failed in the query or has found
    // nothing; in each case there is no file to write.
    if (m_rows.isEmpty())
        throw Refusal(QStringLiteral("The grid holds no rows: press Show first."), QStringLiteral("Command1"));
    // Headings, rows and hidden columns are passed separately: the rows stay complete in m_rows,
    // and the writer is told which columns to leave hidden.
    return writeNetPosSummary(m_session.workFolder(), summaryHeadings(m_netLayout), m_rows, hiddenColumns(), db::Clock::now(m_session.db()));
}

} // namespace kovra::positions

// These lines stand outside the namespace, hence the full names. The string is the key of the form
// and differs from the class name, so a caller must use it exactly as spelled here.
KOVRA_REGISTER_FORM("M_CONETPOSNEW", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::positions::conetposNew(s, parent);
});
KOVRA_REGISTER_FORM("m_netposssum", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::positions::frmnetpossum(s, parent);
});
// No menu item opens the older form; it is registered under its own name.
KOVRA_REGISTER_FORM("conetpos", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::positions::conetpos(s, parent);
});
