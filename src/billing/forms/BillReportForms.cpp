/*
 * Two billing windows turn on-screen choices into bill reports and send them to the viewer, the
 * printer, a text file or the clients' mailboxes. Each window's criteria() reads the controls
 * afresh into a plain struct, bills() or expiryBills() builds a report from it, and the output
 * methods differ mainly in where that report goes. Mailing works on a copy of the criteria
 * narrowed to one client at a time, and hands MailBills callbacks for the report, the file name
 * and the subject. The helpers in billreportforms_detail hold what both windows share: option
 * buttons, client checks, printer paper and mail settings.
 */
#include "billing/forms/BillReportForms.h"
#include "common/ProposedDate.h"

#include "common/Lookups.h"
#include "common/Mail.h"
#include "common/Session.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "masters/ClientPickers.h"
#include "schema/Schema.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/PickerDialog.h"
#include "ui/ReportPrinting.h"
#include "masters/forms/clienthelp.h"
#include "ui/WorkArea.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QRadioButton>

namespace kovra::billing {

namespace billreportforms_detail {

// A frame of option buttons, the first one chosen.
QList<QRadioButton *> optionButtons(ui::FormKit &kit, QWidget *form, const QString &frame, const QStringList &captions)
{
    // Qt makes radio buttons with the same parent exclusive, so a frame of its own keeps this set
    // apart from other buttons on the form.
    auto *w = new QWidget(form);
    w->setObjectName(frame);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    QList<QRadioButton *> out;
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QRadioButton(captions.at(i), w);
        // Object names count from 1 while the returned list counts from 0: captions.at(2) becomes
        // Option3.
        b->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        row->addWidget(b);
        out << b;
    }
    row->addStretch();
    // captions must not be empty, because first() needs an element. Checking one button here means
    // that criteria() finds a choice even if the operator touches nothing.
    out.first()->setChecked(true);
    kit.widget(w);
    return out;
}

// An abandoned pick and an empty code look the same to the caller: both come back as an empty
// string, and callers write that into their boxes as it is.
QString pickedClient(Session &session, QWidget *parent)
{
    const auto picked = masters::pickClient(session, parent);
    return picked ? picked->code : QString();
}

// "Full Screen": a check mark that the operator turns on and off.
void fullScreenItem(ui::FormKit &kit, QWidget *form)
{
    // A kit without an options menu simply gets no such item.
    if (auto *menu = kit.optionsMenu()) {
        auto *full = menu->addAction(QStringLiteral("Full Screen"));
        full->setObjectName(QStringLiteral("m_full"));
        full->setCheckable(true);
        full->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        // The form is the context object of the connection, so Qt drops the connection when the
        // form is destroyed and the captured pointer is not used after that.
        QObject::connect(full, &QAction::toggled, form, [form](bool on) { ui::showFull(form, on); });
    }
}

// The report for the dot-matrix printer when one is installed, on the bill's paper.
void forDotMatrix(report::Report &r, int width, int height)
{
    // The paper is changed only when a dot-matrix printer was selected into the layout; otherwise
    // the report keeps the paper size it was built with.
    if (ui::selectDotMatrixPrinter(r.layout()))
        r.layout().setUserPaper(width, height);
}

MailSettings smtpOf(Session &session) { return ReadMailSettings(session.db(), session.CompPrefix); }

// Meant for leave handlers. An empty box passes, since it means no limit on the client; a code
// that is not found raises a Refusal that carries the name of the box at fault.
void validClient(Session &session, ui::FormKit &kit, const QString &box)
{
    const QString code = kit.text(box);
    if (!code.isEmpty() && !ClientExists(session.db(), code))
        throw Refusal(QStringLiteral("Invalid Client Code!"), box);
}

} // namespace billreportforms_detail

using namespace billreportforms_detail;

// The upper section and the "Bill Invoice" section have their own exchange, date and client boxes,
// and no method mixes the two sets. The object names given here are the keys by which the methods
// below read and write the boxes, so a renamed box must be renamed there too.
cmtmbills::cmtmbills(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Daily MTM Bills"))
{
    setObjectName(QStringLiteral("cmtmbills"));
    setWindowTitle(QStringLiteral("Daily MTM Bills"));
    // The empty first entry lets the operator leave the branch open; the same holds for the group.
    const QStringList branches = QStringList{QString()} + BranchCodes(session.db());
    const QStringList groups = QStringList{QString()} + ClientGroups(session.db());
    m_kit.section(QStringLiteral("Bills"), 2, QStringLiteral("Frame2"));
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("Branch"), branches));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")));
    m_kit.field(ui::Field::date(QStringLiteral("Text4"), QStringLiteral("To")));
    // The three client boxes take their limits from the one schema column that holds the client
    // code, so they follow it if the column changes.
    const db::Column code = schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"));
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Client")).column(code).upper());
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("To Client")).column(code).upper());
    // One pick fills both ends of the client range, which selects that client alone. The picker of
    // the invoice section fills Text12 only.
    m_kit.field(ui::Field::action(QStringLiteral("Command6"), QStringLiteral("..."),
                                   [this] { pickClient({QStringLiteral("Text2"), QStringLiteral("Text3")}); }, Qt::Key_F3)
                     .tip(QStringLiteral("Client Help (F3)")));
    m_kit.field(ui::Field::list(QStringLiteral("Combo3"), QStringLiteral("Group"), groups));
    const auto kinds = optionButtons(m_kit, this, QStringLiteral("Frame1"),
                                     {QStringLiteral("Future MTM"), QStringLiteral("Option Premium"), QStringLiteral("All Bill")});
    // The positions follow the order of the captions above. Reordering the captions without these
    // three lines would swap the kinds of bill.
    m_future = kinds.at(0);
    m_option = kinds.at(1);
    m_all = kinds.at(2);
    m_kit.section(QStringLiteral("Bill Invoice"), 2, QStringLiteral("Frame3"));
    m_kit.field(ui::Field::list(QStringLiteral("Combo4"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::date(QStringLiteral("Text10"), QStringLiteral("Trade Date")));
    m_kit.field(ui::Field::text(QStringLiteral("Text12"), QStringLiteral("Client Code")).column(code).upper());
    m_kit.field(ui::Field::action(QStringLiteral("Command12"), QStringLiteral("..."), [this] { pickClient({QStringLiteral("Text12")}); })
                     .tip(QStringLiteral("Client Help")));
    m_kit.field(ui::Field::action(QStringLiteral("Command13"), QStringLiteral("View"), [this] { viewInvoices(); }));
    m_kit.field(ui::Field::action(QStringLiteral("Command14"), QStringLiteral("Export"), [this] { exportInvoices(); }));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), Qt::Key_F11, [this] { viewBills(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), Qt::Key_F12, [this] { printBills(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), Qt::Key_F7, [this] { exportBills(); }});
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("E-&Mail"), {}, [this] { mailBills(); }});
    m_kit.button({QStringLiteral("Command7"), QStringLiteral("E-&Mail (PDF)"), {}, [this] { mailBillsAsPdf(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command4")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    fullScreenItem(m_kit, this);

    m_kit.setText(QStringLiteral("Combo1"), session.exchange);
    m_kit.setText(QStringLiteral("Combo4"), session.exchange);
    const QDate today = proposedDate(session);
    // The invoice date starts on the same proposed date as the range above, but it does not follow
    // Text1 afterwards.
    for (const char *box : {"Text1", "Text4", "Text10"})
        m_kit.setDate(QString::fromLatin1(box), today);
    // A first date or client alone makes a range of one.
    m_kit.onLeave(QStringLiteral("Text1"), [this] {
        // An incomplete or invalid first date leaves the end of the range as it was.
        if (m_kit.date(QStringLiteral("Text1")).isValid())
            m_kit.setDate(QStringLiteral("Text4"), m_kit.date(QStringLiteral("Text1")));
    });
    m_kit.onLeave(QStringLiteral("Text2"), [this] {
        // The copy comes before the check, so "To Client" follows the first box even when the code
        // is then refused. Emptying the first box empties the second as well.
        m_kit.setText(QStringLiteral("Text3"), m_kit.text(QStringLiteral("Text2")));
        validClient(m_session, m_kit, QStringLiteral("Text2"));
    });
    m_kit.onLeave(QStringLiteral("Text3"), [this] { validClient(m_session, m_kit, QStringLiteral("Text3")); });
    resize(720, 420);
}

// Nothing is cached: each call reads the controls as they stand. Empty boxes go through as empty
// strings and an unusable date as an invalid QDate, so callers that need a date test it
// themselves.
DailyBillCriteria cmtmbills::criteria() const
{
    DailyBillCriteria c;
    c.exchange = m_kit.text(QStringLiteral("Combo1"));
    c.from = m_kit.date(QStringLiteral("Text1"));
    c.to = m_kit.date(QStringLiteral("Text4"));
    // m_all is not read: when neither of the first two buttons is checked, the kind is AllBill.
    c.kind = m_future->isChecked() ? DailyBillKind::FutureMtm : m_option->isChecked() ? DailyBillKind::OptionPremium : DailyBillKind::AllBill;
    c.branch = m_kit.text(QStringLiteral("Combo2"));
    c.group = m_kit.text(QStringLiteral("Combo3"));
    c.clientFrom = m_kit.text(QStringLiteral("Text2"));
    c.clientTo = m_kit.text(QStringLiteral("Text3"));
    return c;
}

// The one place where a daily bill report is made. Viewing, printing, exporting and mailing all
// pass through it, so a change of query, title or paper reaches all four.
std::shared_ptr<report::Report> cmtmbills::bills(const DailyBillCriteria &c)
{
    auto r = BillReport(m_session.db(), DailyBillQuery(c), QStringLiteral("Daily MTM Bills"));
    forDotMatrix(*r, 2400, 3500);
    return r;
}

// Writes the same code into each named box. After an abandoned pick the code is empty, and the
// boxes are cleared.
void cmtmbills::pickClient(const QStringList &boxes)
{
    const QString code = pickedClient(m_session, this);
    for (const QString &b : boxes)
        m_kit.setText(b, code);
}

// Without a valid first date no report is built; the cursor goes back to that box and no message
// appears. The invoice methods below raise a Refusal instead.
void cmtmbills::viewBills()
{
    if (!m_kit.date(QStringLiteral("Text1")).isValid()) {
        m_kit.focus(QStringLiteral("Text1"));
        return;
    }
    ui::FrmMG13::showReport(bills(criteria()), QStringLiteral("Daily MTM Bills "));
}

void cmtmbills::printBills()
{
    if (m_kit.date(QStringLiteral("Text1")).isValid())
        bills(criteria())->printText(QStringLiteral("print"));
}

// Exports under one fixed file name, which the expiry bills use too, so the file is the latest
// export and not a collection of them.
void cmtmbills::exportBills()
{
    if (!m_kit.date(QStringLiteral("Text1")).isValid())
        return;
    bills(criteria())->writeText(workFile(QStringLiteral("report.txt")));
    Messages::current().show(QStringLiteral("Mtm Bills Successfully Exported"), QString(), Messages::Icon::None);
}

// Shared by both mail buttons; pdf changes the document type, the file name and the subject, while
// the report comes from bills() either way.
void cmtmbills::mail(bool pdf)
{
    // Taken once, before the run. The client boxes are overwritten at the end, and this copy keeps
    // the selection independent of them.
    const DailyBillCriteria base = criteria();
    const QList<BillRecipient> recipients = DailyBillRecipients(m_session.db(), base);
    // The first date of the range stands for the whole mailing: it goes into the file names, the
    // subject of the text bill and m.date.
    const QString dateText = base.from.toString(QStringLiteral("dd-MM-yyyy"));
    const QString folder = m_session.workFolder();
    BillMailing m;
    m.docType = pdf ? QStringLiteral("DAILY_BILL_PDF") : QStringLiteral("DAILY_BILL");
    m.exchange = base.exchange;
    m.date = base.from;
    m.sender = m_session.LoginId;
    m.smtp = smtpOf(m_session);
    // The callbacks capture locals of this method by reference, so m and its callbacks must not be
    // kept beyond this call.
    m.reportFor = [&](const QString &client) {
        DailyBillCriteria one = base;
        // Both ends of the range become the one client, so the report holds that client's bills
        // only. Exchange, dates, kind, branch and group stay as chosen.
        one.clientFrom = one.clientTo = client;
        return bills(one);
    };
    m.fileFor = [&](const QString &client) { return pdf ? DailyBillPdfFile(folder, dateText, client) : DailyBillTextFile(folder, dateText, client); };
    m.subjectFor = [&](const QString &client) {
        // The two-argument arg() fills both places in one pass, so a percent sign inside the first
        // value is not taken for a placeholder. For exchange X and client C1 the PDF subject reads
        // "Daily MTM Bill of X Segment-C1".
        return pdf ? QStringLiteral("Daily MTM Bill of %1 Segment-%2").arg(base.exchange, client)
                   : QStringLiteral("Daily MTM Bill ( %1 ) of Currency Segment -%2").arg(dateText, client);
    };
    const BillMailResult result = MailBills(m_session.db(), recipients, m);
    // The last recipient's code stays in both client boxes. With no recipients the boxes keep what
    // the operator typed, and last() is not called on an empty list.
    if (!recipients.isEmpty()) {
        m_kit.setText(QStringLiteral("Text2"), recipients.last().client);
        m_kit.setText(QStringLiteral("Text3"), recipients.last().client);
    }
    Messages::current().information(result.message(QStringLiteral("MTM Bills Emailed to Clients Successfully")), QStringLiteral("Message"));
}

void cmtmbills::mailBills() { mail(false); }
void cmtmbills::mailBillsAsPdf() { mail(true); }

// Reads the boxes of the lower section only. An invalid date raises a Refusal that names Text10,
// so no report is opened.
void cmtmbills::viewInvoices()
{
    const InvoiceCriteria c{m_kit.text(QStringLiteral("Combo4")), m_kit.date(QStringLiteral("Text10")), m_kit.text(QStringLiteral("Text12"))};
    if (!c.date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text10"));
    ui::FrmMG13::showReport(InvoiceReport(m_session.db(), c), QStringLiteral("Bill Invoice"));
}

void cmtmbills::exportInvoices()
{
    const InvoiceCriteria c{m_kit.text(QStringLiteral("Combo4")), m_kit.date(QStringLiteral("Text10")),
                            m_kit.text(QStringLiteral("Text12"))};
    if (!c.date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text10"));
    // The callback shows in Text12 the client being handled. The criteria were copied into c
    // beforehand, so overwriting the box does not change which invoices are exported.
    const InvoiceExport done = ExportInvoices(m_session.db(), c, m_session.workFolder(), [&](const QString &client) { m_kit.setText(QStringLiteral("Text12"), client); });
    // The success line needs both at least one file and no problems. With 3 written and no problem
    // the text is that line and "3 invoices written"; with 2 written and 1 problem it is "2
    // invoices written" followed by the problem; with nothing at all it is "0 invoices written".
    QString text = done.problems.isEmpty() && !done.written.isEmpty() ? QStringLiteral("Bills Invoice Exported Successfully\n") : QString();
    text += QStringLiteral("%1 invoices written").arg(done.written.size());
    if (!done.problems.isEmpty())
        text += QStringLiteral("\nNot written: ") + done.problems.join(QLatin1Char('\n'));
    Messages::current().information(text, QStringLiteral("Bills"));
}

// Differs from the daily window in its date: the trade date is picked from the known expiry dates,
// and a single date takes the place of a range.
cmtmexp::cmtmexp(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Future Expiry Bills"))
{
    setObjectName(QStringLiteral("cmtmexp"));
    setWindowTitle(QStringLiteral("Future Expiry Bills"));
    m_kit.section(QString(), 2);
    const auto kinds = optionButtons(m_kit, this, QStringLiteral("Frame1"), {QStringLiteral("Future Expiry"), QStringLiteral("Option Expiry")});
    m_future = kinds.at(0);
    m_option = kinds.at(1);
    QStringList expiries;
    // The combo holds dates as text. criteria() parses them back with this same pattern, so the
    // two must change together.
    for (const QDate &d : ExpiryDates(session.db()))
        expiries << d.toString(QStringLiteral("dd-MM-yyyy"));
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges).onNewRow());
    m_kit.field(ui::Field::combo(QStringLiteral("Combo2"), QStringLiteral("Trade Date"), expiries));
    m_kit.field(ui::Field::list(QStringLiteral("Combo4"), QStringLiteral("Branch"), QStringList{QString()} + BranchCodes(session.db())));
    m_kit.field(ui::Field::list(QStringLiteral("Combo3"), QStringLiteral("Group"), QStringList{QString()} + ClientGroups(session.db())));
    const db::Column code = schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"));
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Client")).column(code).upper());
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("To Client")).column(code).upper());
    m_kit.field(ui::Field::action(QStringLiteral("Command6"), QStringLiteral("..."), [this] {
                     // An abandoned pick gives an empty code, which clears both ends of the client
                     // range.
                     const QString picked = pickedClient(m_session, this);
                     m_kit.setText(QStringLiteral("Text2"), picked);
                     m_kit.setText(QStringLiteral("Text3"), picked);
                 }, Qt::Key_F3).tip(QStringLiteral("Client Help (F3)")));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), Qt::Key_F11, [this] { viewBills(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), Qt::Key_F12, [this] { printBills(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), Qt::Key_F7, [this] { exportBills(); }});
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("E-&Mail"), {}, [this] { mailBills(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command4")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    fullScreenItem(m_kit, this);
    m_kit.setText(QStringLiteral("Combo1"), session.exchange);
    // The proposed expiry is looked up from the proposed date. When none is found the box is left
    // blank, and criteria() then yields an invalid date.
    const QDate first = FirstExpiryOfMonth(ExpiryDates(session.db()), proposedDate(session));
    m_kit.setText(QStringLiteral("Combo2"), first.isValid() ? first.toString(QStringLiteral("dd-MM-yyyy")) : QString());
    m_kit.onLeave(QStringLiteral("Text2"), [this] {
        m_kit.setText(QStringLiteral("Text3"), m_kit.text(QStringLiteral("Text2")));
        validClient(m_session, m_kit, QStringLiteral("Text2"));
    });
    m_kit.onLeave(QStringLiteral("Text3"), [this] { validClient(m_session, m_kit, QStringLiteral("Text3")); });
    resize(640, 320);
}

ExpiryBillCriteria cmtmexp::criteria() const
{
    ExpiryBillCriteria c;
    c.exchange = m_kit.text(QStringLiteral("Combo1"));
    // Text that does not match the pattern, including an empty box, gives an invalid date. View,
    // print and export test for that before they build a report.
    c.expiry = QDate::fromString(m_kit.text(QStringLiteral("Combo2")), QStringLiteral("dd-MM-yyyy"));
    // There are only two buttons, so one flag is enough: not options means futures.
    c.options = m_option->isChecked();
    c.branch = m_kit.text(QStringLiteral("Combo4"));
    c.group = m_kit.text(QStringLiteral("Combo3"));
    c.clientFrom = m_kit.text(QStringLiteral("Text2"));
    c.clientTo = m_kit.text(QStringLiteral("Text3"));
    return c;
}

namespace billreportforms_detail {
// The expiry counterpart of cmtmbills::bills(), used for the screen, the printer, the file and the
// mail. It needs only the session and the criteria, so it is a free function; its paper size
// differs from that of the daily bills.
std::shared_ptr<report::Report> expiryBills(Session &session, const ExpiryBillCriteria &c)
{
    // Both kinds of expiry bill carry the one title.
    auto r = BillReport(session.db(), ExpiryBillQuery(c), QStringLiteral("Future Expiry Bills"));
    forDotMatrix(*r, 3500, 3300);
    return r;
}
} // namespace billreportforms_detail

// The criteria are read once, so the date that was tested is the date the report is built with.
void cmtmexp::viewBills()
{
    const ExpiryBillCriteria c = criteria();
    if (!c.expiry.isValid()) {
        m_kit.focus(QStringLiteral("Combo2"));
        return;
    }
    ui::FrmMG13::showReport(expiryBills(m_session, c), QStringLiteral("Expiry Bills"));
}

void cmtmexp::printBills()
{
    const ExpiryBillCriteria c = criteria();
    if (c.expiry.isValid())
        expiryBills(m_session, c)->printText(QStringLiteral("print"));
}

void cmtmexp::exportBills()
{
    const ExpiryBillCriteria c = criteria();
    if (!c.expiry.isValid())
        return;
    expiryBills(m_session, c)->writeText(workFile(QStringLiteral("report.txt")));
    Messages::current().show(QStringLiteral("Mtm Bills Successfully Exported"), QString(), Messages::Icon::None);
}

// Same course as cmtmbills::mail(), with text bills only: list the recipients, give MailBills a
// report, file and subject per client, then leave the last client's code in the boxes.
void cmtmexp::mailBills()
{
    const ExpiryBillCriteria base = criteria();
    const QList<BillRecipient> recipients = ExpiryBillRecipients(m_session.db(), base);
    // The start of both the file name and the subject. Its trailing space is part of both: for
    // client C1 the file ends in "Segment _C1.txt" and the subject in "Segment -C1".
    const QString stem = QStringLiteral("Expiry Bill (") + m_kit.text(QStringLiteral("Combo2")) + QStringLiteral(" ) of Currency Segment ");
    BillMailing m;
    m.docType = QStringLiteral("EXPIRY_BILL");
    m.exchange = base.exchange;
    m.date = base.expiry;
    m.sender = m_session.LoginId;
    m.smtp = smtpOf(m_session);
    m.reportFor = [&](const QString &client) {
        // A fresh copy for each client, so narrowing the range for one does not carry over to the
        // next.
        ExpiryBillCriteria one = base;
        one.clientFrom = one.clientTo = client;
        return expiryBills(m_session, one);
    };
    m.fileFor = [&](const QString &client) {
        // The client code becomes part of a file name here, so it goes through checkedPathPart
        // first; the subject below takes the code as it is.
        return documentPath(m_session.workFolder(), {}, stem + QLatin1Char('_') + checkedPathPart(client, QStringLiteral("client code"))
                                                     + QStringLiteral(".txt"));
    };
    m.subjectFor = [&](const QString &client) { return stem + QLatin1Char('-') + client; };
    const BillMailResult result = MailBills(m_session.db(), recipients, m);
    if (!recipients.isEmpty()) {
        m_kit.setText(QStringLiteral("Text2"), recipients.last().client);
        m_kit.setText(QStringLiteral("Text3"), recipients.last().client);
    }
    Messages::current().information(result.message(QStringLiteral("Future Expiry Bills Emailed to Clients Successfully")),
                                    QStringLiteral("Message"));
}

} // namespace kovra::billing

// The quoted key is the name under which the form is looked up, and it is not the class name. The
// parent passed in owns the new window, by the usual Qt rule.
KOVRA_REGISTER_FORM("com_sm6", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::billing::cmtmbills(s, parent); });
KOVRA_REGISTER_FORM("com_sm7", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::billing::cmtmexp(s, parent); });
