/*
 * Builds the older report windows for contract notes, trade confirmations, the mail log, client
 * net quantities and symbol positions, out of named boxes and buttons held by a form kit. In the
 * ReportForm classes prepare() reads the boxes, stores the values in m_args or m_query and returns
 * the layout; reader() then returns a function that fetches the rows with a copy of those stored
 * values, so prepare() has to come first. The position windows take another path: show_() queries
 * at once, fills a grid and keeps the pivot that exportGrid() later writes. The registrations at
 * the end tie each window to its menu id.
 */
#include "positions/forms/OlderReportForms.h"
#include "common/ProposedDate.h"

#include "common/ExchangeParams.h"
#include "common/Lookups.h"
#include "common/Mail.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "masters/forms/clienthelp.h"
#include "masters/forms/conthelp.h"
#include "masters/forms/symbolhelp.h"
#include "positions/forms/FormParts.h"
#include "report/PrinterChoice.h"
#include "report/Report.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"
#include "ui/ReportPrinting.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QDir>
#include <QRadioButton>

namespace kovra::positions {

using ui::Field;

namespace {

// The client picker of a form's client box: the code chosen, the box kept as
// it was when the picker is closed without a choice.
void pickClientInto(Session &session, ui::FormKit &kit, const QString &box, QWidget *parent)
{
    if (const auto c = masters::pickClient(session, parent))
        kit.setText(box, c->code);
}

// The exchange "All" is turned into a null string before the picker is called, since it is an
// entry of the exchange list and not the name of an exchange. With any other entry, say "MCX", the
// name is passed on as it stands. A picker closed without a choice leaves the box alone.
void pickSymbolInto(Session &session, ui::FormKit &kit, const QString &box, const QString &exchange, QWidget *parent)
{
    if (const auto s = masters::symbolhelp::pick(session.db(), exchange == QLatin1String("All") ? QString() : exchange, parent))
        kit.setText(box, *s);
}

// Puts the path on a line of its own below the text, with the separators of the platform. Callers
// check for an empty path first, so this is reached only after an export that produced a file
// name.
void exported(const QString &text, const QString &title, const QString &path)
{
    Messages::current().show(text + QLatin1Char('\n') + QDir::toNativeSeparators(path), title, Messages::Icon::Information);
}

} // namespace

// --- Contract Note (older) ---------------------------------------------------

ContNote::ContNote(Session &session, QWidget *parent)
    : ui::ReportForm(session, QStringLiteral("Contract Note"), parent, Buttons::Own), m_session(session)
{
    setObjectName(QStringLiteral("ContNote"));
    // The window frees itself when it is closed, so a pointer to it must not be used after that.
    // The button lambdas capture this and rely on the form living as long as its buttons.
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = kit();
    k.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Trade Date")));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client"), 10).upper());
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("Client Help"),
                          [this] { pickClientInto(m_session, kit(), QStringLiteral("Text1"), this); }, QKeySequence(Qt::Key_F3)));
    viewOnForm();
    k.button({QStringLiteral("Command2"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { viewReport(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12), [this] { dosPrint(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] { exportNote(); }});
    k.button(ui::Button::exit(QStringLiteral("Command5")));
    k.build();
    // Starting values go in after build(), once the boxes declared above exist as controls that
    // can take them.
    k.setText(QStringLiteral("Combo1"), session.exchange);
    k.setDate(QStringLiteral("DTP1"), proposedDate(session));
}

OlderNoteArgs ContNote::args()
{
    OlderNoteArgs a;
    a.date = kit().date(QStringLiteral("DTP1"));
    a.exchange = kit().text(QStringLiteral("Combo1"));
    a.client = kit().text(QStringLiteral("Text1"));
    return a;
}

// Takes a fresh snapshot of the boxes into m_args and checks it before a layout is made. If the
// check throws, no layout is returned, though m_args already holds the refused values; they are
// replaced at the next call.
std::optional<report::ReportLayout> ContNote::prepare()
{
    m_args = args();
    checkOlderNoteArgs(m_session.db(), m_args);
    return olderNoteLayout(m_args);
}

// The layout and the arguments are captured by value. The returned function therefore reads
// nothing from the form, and a box changed after prepare() cannot mix new criteria into rows that
// belong to the old layout. It also uses the database it is handed, not the session's.
ui::ReportRead ContNote::reader(const report::ReportLayout &layout)
{
    return [layout, args = m_args](db::Database &db, const report::Progress &) {
        return std::make_shared<report::Report>(layout, olderNoteRows(db, args));
    };
}

// An empty path from exportText() means there is nothing to announce, so the result is false and
// no message appears.
bool ContNote::exportNote()
{
    const QString path = exportText();
    if (path.isEmpty())
        return false;
    exported(QStringLiteral("File Exported Successfully"), QStringLiteral("Message"), path);
    return true;
}

// Printing works from the exported text: exportText() has to succeed first, because
// printLastText() takes no path and prints what was last written. Unlike exportNote(), no success
// message is shown.
void ContNote::dosPrint()
{
    if (!exportText().isEmpty())
        printLastText();
}

// --- Trade Confirmation (Contract-Date wise) -----------------------------------

COCONF1::COCONF1(Session &session, QWidget *parent)
    : ui::ReportForm(session, QStringLiteral("Trade Confirmation(Contract-Date wise)"), parent, Buttons::Own), m_session(session)
{
    setObjectName(QStringLiteral("COCONF1"));
    setAttribute(Qt::WA_DeleteOnClose);
    db::Database &db = session.db();
    auto &k = kit();
    // This form offers a fixed pair of exchanges and not the session's list, which is why the
    // starting exchange needs the selection further down.
    const QStringList exchanges{QStringLiteral("NCDEX"), QStringLiteral("MCX")};
    k.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Trade Date Range")));
    k.field(Field::date(QStringLiteral("DTP2"), QString()));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), exchanges));
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Branch")).upper());
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client Code"), 10).upper());
    // A picked client is written to both ends of the range, so the choice means that one client
    // without relying on the leave handler of Text1. For a wider range Text2 is changed
    // afterwards.
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("..."), [this] {
        if (const auto c = masters::pickClient(m_session, this)) {
            kit().setText(QStringLiteral("Text1"), c->code);
            kit().setText(QStringLiteral("Text2"), c->code);
        }
    }).tip(QStringLiteral("Client Help(F3)")));
    k.field(Field::text(QStringLiteral("Text2"), QString(), 10).upper());
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Contract"), 80).upper());
    // The filter is built at the moment of the click, so the list follows the exchange and the
    // first trade date as they then stand in the boxes.
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] {
        masters::ContractFilter f;
        f.exchange = kit().text(QStringLiteral("Combo1"));
        f.expiringFrom = kit().date(QStringLiteral("DTP1"));
        if (const auto c = masters::conthelp::pick(m_session.db(), f, this))
            kit().setText(QStringLiteral("Text3"), c->v_cont);
    }).tip(QStringLiteral("Client Help(F3)")));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Group"), 50).upper());
    k.section(QStringLiteral("Options"), 4, QStringLiteral("Frame1"));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Ignore BF/CF")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Include CL Trxn.")));
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Show Exchange")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Page Break")));
    k.section(QString(), 4);
    viewOnForm();
    k.button({QStringLiteral("Command4"), QStringLiteral("&View"), QKeySequence(Qt::Key_F7), [this] { view(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("E-&Mail"), {}, [this] { email(); }});
    k.button({QStringLiteral("Command5"), QStringLiteral("&Dos Print"), QKeySequence(Qt::Key_F6), [this] { dosPrint(); }});
    k.button({QStringLiteral("Command6"), QStringLiteral("E&xport"), QKeySequence(Qt::Key_F5), [this] { exportConfirmation(); }});
    k.button(ui::Button::exit(QStringLiteral("Command8"), QStringLiteral("&Exit")));
    k.build();
    // "Full Screen": the viewer over the whole form; again, back in its place.
    m_full = new QAction(QStringLiteral("Full Screen"), this);
    m_full->setObjectName(QStringLiteral("m_full"));
    m_full->setCheckable(true);
    m_full->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_full->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding the action to the form as well as to the menu lets Ctrl+F work while the focus is on
    // the form or in one of its children.
    addAction(m_full);
    // value(0) gives null for an empty menu, and insertAction() then appends; otherwise the entry
    // goes in front of the first one.
    k.optionsMenu()->insertAction(k.optionsMenu()->actions().value(0), m_full);
    // Connected to toggled and not to triggered, so that setChecked() in view() switches the
    // viewer too. The signal comes only when the state changes, so checking an action that is
    // already checked does nothing.
    connect(m_full, &QAction::toggled, this, [this](bool on) { setViewerFullScreen(on); });
    // F2 in these boxes and buttons, and on the form itself: the scrip list.
    auto bindScripHelp = [this](QWidget *w, Qt::ShortcutContext context) {
        // Each widget gets its own action, owned by that widget. The list is opened through
        // guarded() because a QAction starts it, not a button of the kit.
        auto *a = new QAction(w);
        a->setShortcut(QKeySequence(Qt::Key_F2));
        a->setShortcutContext(context);
        w->addAction(a);
        connect(a, &QAction::triggered, this, [this] { kit().guarded([this] { openScripHelp(m_session.db(), this); }); });
    };
    // These controls use the context that includes children, since an editable combo box gives the
    // focus to the line edit inside it.
    for (const char *name : {"Combo1", "Combo2", "Text5", "Command4", "Command5", "Command6", "Command8"})
        bindScripHelp(k.control(QString::fromLatin1(name)), Qt::WidgetWithChildrenShortcut);
    // The form itself takes the narrow context: F2 counts here only when the form has the focus.
    // With children included, this shortcut would overlap those of the controls above, and Qt runs
    // neither action when a key is ambiguous.
    bindScripHelp(this, Qt::WidgetShortcut);
    ui::FillBranchCombo(k.as<QComboBox>(QStringLiteral("Combo2")), db);
    // Filling the list may leave a branch selected, so the box is blanked to begin without one.
    k.setText(QStringLiteral("Combo2"), QString());
    // The exchange is chosen in three steps: the session's if this form offers it, else the stored
    // default if that is offered, else NCDEX. With a session on "NSE" and a default of "MCX" the
    // box starts at MCX; if the default were "NSE" as well, it would stay at NCDEX. The default is
    // asked for only when exchange parameters exist.
    QString exchange = QStringLiteral("NCDEX");
    if (exchanges.contains(session.exchange)) {
        exchange = session.exchange;
    } else if (HasExchangeParams(db)) {
        if (const QString def = GetDefaultExchange(db); exchanges.contains(def))
            exchange = def;
    }
    k.setText(QStringLiteral("Combo1"), exchange);
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("DTP1"), today);
    k.setDate(QStringLiteral("DTP2"), today);
    // Leaving the first date sets the second to the same day, also when the second had been
    // changed before. A range of several days is therefore entered from first to last.
    k.onLeave(QStringLiteral("DTP1"), [this] { kit().setText(QStringLiteral("DTP2"), kit().text(QStringLiteral("DTP1"))); });
    // A valid first code is the default range: that one client.
    k.onLeave(QStringLiteral("Text1"), [this] {
        const QString code = kit().text(QStringLiteral("Text1"));
        if (code.isEmpty())
            return;
        if (!ClientExists(m_session.db(), code))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
        // This overwrites an end code entered earlier. Leaving Text1 with "A10" gives A10 to A10;
        // entering "A50" in Text2 then widens the range, and leaving Text1 again narrows it back.
        // An empty Text1 returns above and leaves Text2 as it is.
        kit().setText(QStringLiteral("Text2"), code);
    });
    // The end code is checked in the same way but nothing is copied back. Empty is accepted here
    // because args() puts the first code in its place.
    k.onLeave(QStringLiteral("Text2"), [this] {
        const QString code = kit().text(QStringLiteral("Text2"));
        if (!code.isEmpty() && !ClientExists(m_session.db(), code))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text2"));
    });
}

CoConfArgs COCONF1::args()
{
    auto &k = kit();
    CoConfArgs a;
    a.from = k.date(QStringLiteral("DTP1"));
    a.to = k.date(QStringLiteral("DTP2"));
    a.exchange = k.text(QStringLiteral("Combo1"));
    a.branch = k.text(QStringLiteral("Combo2"));
    a.clientFrom = k.text(QStringLiteral("Text1"));
    a.clientTo = k.text(QStringLiteral("Text2"));
    // An open end becomes the first code: "A10" with an empty second box gives A10 to A10. If both
    // are empty, both stay empty, and an end code without a first one is passed on unchanged.
    if (a.clientTo.isEmpty())
        a.clientTo = a.clientFrom;
    a.contract = k.text(QStringLiteral("Text3"));
    a.group = k.text(QStringLiteral("Text5"));
    a.ignoreBfCf = k.checked(QStringLiteral("Check1"));
    a.includeCl = k.checked(QStringLiteral("Check3"));
    a.showExchange = k.checked(QStringLiteral("Check4"));
    a.pageBreak = k.checked(QStringLiteral("Check2"));
    return a;
}

// The arguments are checked before the layout is built, and the dot matrix printer is selected on
// the layout before it is returned, so that what the base class receives already carries that
// choice.
std::optional<report::ReportLayout> COCONF1::prepare()
{
    m_args = args();
    checkCoConfArgs(m_session.db(), m_args);
    report::ReportLayout l = coConfLayout(m_session.db(), m_args);
    ui::selectDotMatrixPrinter(l);
    return l;
}

ui::ReportRead COCONF1::reader(const report::ReportLayout &layout)
{
    return [layout, args = m_args](db::Database &db, const report::Progress &) {
        return std::make_shared<report::Report>(layout, coConfRows(db, args));
    };
}

bool COCONF1::view()
{
    // When the report could not be viewed, the size setting is not looked up and the form keeps
    // its shape.
    if (!viewReport())
        return false;
    ExchangeParams params;
    LoadExchangeParams(m_session.db(), QStringLiteral("All"), params); // the report size is the company's
    // The comparison ignores case, so "MAXIMUM" counts too. Another size does not uncheck the
    // action: a viewer the user has already put on full screen stays there.
    if (params.RptSize.compare(QLatin1String("Maximum"), Qt::CaseInsensitive) == 0)
        m_full->setChecked(true);
    return true;
}

bool COCONF1::exportConfirmation()
{
    const QString path = exportText();
    if (path.isEmpty())
        return false;
    exported(QStringLiteral("Trade Confirmation Successfully Exported"), QString(), path);
    return true;
}

void COCONF1::dosPrint()
{
    if (!exportText().isEmpty())
        printLastText();
}

// Mails the confirmations for what the boxes say now. It reads and checks the arguments itself and
// does not use m_args, so no View is needed beforehand. The mail settings are settled before the
// clients are read and the folder is made, so a refusal over the settings comes before any
// document or mail.
void COCONF1::email()
{
    db::Database &db = m_session.db();
    const CoConfArgs a = args();
    checkCoConfArgs(db, a);
    // A local copy is filled in when no sender was set, and m_send stays empty. The mail settings
    // are thus read again at each call, and a change to them takes effect without reopening the
    // form. A sender given through setSender() skips the settings altogether.
    std::function<void(const MailMessage &)> send = m_send;
    if (!send) {
        MailSettings settings;
        try {
            settings = ReadMailSettings(db, m_session.CompPrefix);
        } catch (const MailError &) {
            // Settings that cannot be read and settings that lack a host or a user end in the same
            // refusal, so the user sees one message for both cases.
            throw Refusal(QStringLiteral("SMTP Details are Incomplete!"), QString(), QStringLiteral("Validate"));
        }
        if (settings.host.isEmpty() || settings.user.isEmpty())
            throw Refusal(QStringLiteral("SMTP Details are Incomplete!"), QString(), QStringLiteral("Validate"));
        // The settings are captured by value because the local variable ends with this block,
        // while the function is called later, during the mailing.
        send = [settings](const MailMessage &m) { SendMail(settings, m); };
    }
    const QList<CoConfClient> clients = coConfMailClients(db, a);
    const QString folder = makeDocumentFolder(m_session.exportFolder(), {QStringLiteral("Confirmations")});
    const CoConfMailResult r = mailCoConfirmations(db, a, folder, clients, send, m_session.LoginUser);
    // One failed mail or one client without an address is enough for the warning icon: with nine
    // sent and one lacking an address the summary is still shown as a warning.
    Messages::current().show(r.message(), QStringLiteral("Message"),
                             r.failed || r.noAddress ? Messages::Icon::Warning : Messages::Icon::Information);
}

// --- Digital Log Report ----------------------------------------------------------

frmcontlog::frmcontlog(Session &session, QWidget *parent)
    : ui::ReportForm(session, QStringLiteral("Digital Log Report"), parent, Buttons::Own), m_session(session)
{
    setObjectName(QStringLiteral("frmcontlog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setViewerCaption(QStringLiteral("Digital Log Report"));
    auto &k = kit();
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    k.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("Doc. Type"),
                        {QStringLiteral("CONTRACT_NOTE"), QStringLiteral("BILL_FILE"), QStringLiteral("FIN_LEDGER"),
                         QStringLiteral("MARGIN_FILE")}));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client Code"), 10).upper());
    k.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), {}, [this] { viewReport(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Print(F12)"), {}, [this] { print(); }});
    k.button(ui::Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit")));
    k.build();
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("Text1"), today);
    k.setDate(QStringLiteral("Text2"), today);
    k.setText(QStringLiteral("Combo3"), QStringLiteral("CONTRACT_NOTE"));
}

// Exchange and kind of date have no box on this form, so they are fixed here: the query covers
// "ALL" exchanges and goes by the date of sending. The dates and the client code are passed on as
// entered, without a check in this class.
contractnotes::DigitalLogQuery frmcontlog::query()
{
    contractnotes::DigitalLogQuery q;
    q.from = kit().date(QStringLiteral("Text1"));
    q.to = kit().date(QStringLiteral("Text2"));
    q.docType = kit().text(QStringLiteral("Combo3"));
    q.client = kit().text(QStringLiteral("Text3"));
    q.exchange = QStringLiteral("ALL");
    q.bySendDate = true;
    return q;
}

std::optional<report::ReportLayout> frmcontlog::prepare()
{
    m_query = query();
    // The log's own layout, with no printer chosen for it.
    report::ReportLayout l = contractnotes::DigitalLogLayout({});
    // The SEGMENT column is taken out of the layout before it is returned, so the viewer and the
    // reader work with the same reduced set of columns.
    l.columns.removeIf([](const report::ReportColumn &c) { return c.field == QLatin1String("SEGMENT"); });
    return l;
}

ui::ReportRead frmcontlog::reader(const report::ReportLayout &layout)
{
    return [layout, query = m_query](db::Database &db, const report::Progress &) {
        return std::make_shared<report::Report>(layout, contractnotes::DigitalLogRows(db, query, QString()));
    };
}

// The text print is handed to viewReport() as a callback, whereas the View button passes none and
// so prints nothing. Inside it exportShown() has to give a path before printLastText() is called;
// an empty one ends the action without printing.
void frmcontlog::print()
{
    viewReport([this] {
        if (!exportShown().isEmpty())
            printLastText();
    });
}

// --- Client Net (quantities by date) ---------------------------------------------

frmclientnet::frmclientnet(Session &session, QWidget *parent)
    : ui::ReportForm(session, QStringLiteral("Client Net"), parent, Buttons::Own), m_session(session)
{
    setObjectName(QStringLiteral("frmclientnet"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = kit();
    // "All" is added behind the session's exchanges as an entry of this form only;
    // pickSymbolInto() knows it and searches without an exchange.
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("All")}));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date From")).onNewRow());
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("To")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Client Code"), 6).upper());
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."),
                          [this] { pickClientInto(m_session, kit(), QStringLiteral("Text4"), this); })
                .tip(QStringLiteral("Client Help")));
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Symbol"), 12).upper());
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] {
        pickSymbolInto(m_session, kit(), QStringLiteral("Text6"), kit().text(QStringLiteral("Combo1")), this);
    }).tip(QStringLiteral("Client Help")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Show Exchange Trades")));
    QGroupBox *selection = optionFrame("Frame1", "Report Selection");
    m_clientWise = optionButton(selection, "Option1", "Client Wise");
    m_symbolWise = optionButton(selection, "Option2", "Symbol Wise");
    // One option is checked from the start, because args() looks only at m_symbolWise and takes
    // unchecked to mean client wise.
    m_clientWise->setChecked(true);
    k.widget(selection, 2);
    viewOnForm();
    k.button({QStringLiteral("Command2"), QStringLiteral("&View"), {}, [this] { viewReport(); }});
    k.button({QStringLiteral("Command6"), QStringLiteral("E&xport"), {}, [this] { exportReport(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("&Dos Print"), {}, [this] { dosPrint(); }});
    k.button(ui::Button::exit(QStringLiteral("Command4"), QStringLiteral("&Exit")));
    k.build();
    // NCDEX is preferred whenever the session has it, even if the session is on another exchange
    // at the moment; the session's own exchange is the fallback.
    k.setText(QStringLiteral("Combo1"), session.exchanges.contains(QStringLiteral("NCDEX")) ? QStringLiteral("NCDEX") : session.exchange);
    // The financial year of the company, as the period to begin with.
    const QDate today = proposedDate(session);
    // Each end falls back on its own: with a valid start of the year and no valid end, the period
    // runs from that start to the proposed date.
    k.setDate(QStringLiteral("Text2"), session.FinYrFrom.isValid() ? session.FinYrFrom : today);
    k.setDate(QStringLiteral("Text3"), session.FinYrTo.isValid() ? session.FinYrTo : today);
    // Leaving the start date replaces the end date with the same day, including the year end set
    // above. A longer period therefore needs the end entered after the start.
    k.onLeave(QStringLiteral("Text2"), [this] { kit().setText(QStringLiteral("Text3"), kit().text(QStringLiteral("Text2"))); });
}

NetQtyArgs frmclientnet::args()
{
    NetQtyArgs a;
    a.exchange = kit().text(QStringLiteral("Combo1"));
    a.from = kit().date(QStringLiteral("Text2"));
    a.to = kit().date(QStringLiteral("Text3"));
    a.client = kit().text(QStringLiteral("Text4"));
    a.symbol = kit().text(QStringLiteral("Text6"));
    a.showExchangeTrades = kit().checked(QStringLiteral("Check1"));
    a.symbolWise = m_symbolWise->isChecked();
    return a;
}

std::optional<report::ReportLayout> frmclientnet::prepare()
{
    m_args = args();
    checkNetQtyArgs(m_session.db(), m_args);
    report::ReportLayout l = netQuantityLayout(m_args);
    ui::selectDotMatrixPrinter(l);
    return l;
}

// Works from the m_args that prepare() checked. As they are copied into the function, switching
// between client wise and symbol wise afterwards does not affect a read already handed out.
ui::ReportRead frmclientnet::reader(const report::ReportLayout &layout)
{
    return [layout, args = m_args](db::Database &db, const report::Progress &) {
        return std::make_shared<report::Report>(layout, netQuantityRows(db, args));
    };
}

bool frmclientnet::exportReport()
{
    const QString path = exportText();
    if (path.isEmpty())
        return false;
    exported(QStringLiteral("File Exported Successfully"), QStringLiteral("Message"), path);
    return true;
}

void frmclientnet::dosPrint()
{
    if (!exportText().isEmpty())
        printLastText();
}

// --- Symbol wise Position, Client Position ------------------------------------

SymbolPositionForm::SymbolPositionForm(Session &session, Twin twin, QWidget *parent)
    : QWidget(parent), m_session(session), m_twin(twin),
      m_kit(this, twin == Twin::SymbolWise ? QStringLiteral("Symbol wise Position") : QStringLiteral("Client Position"))
{
    const bool symbolWise = twin == Twin::SymbolWise;
    setObjectName(symbolWise ? QStringLiteral("SymbolPosNew") : QStringLiteral("SymbolPos"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("As On Date")));
    // Only the symbol wise window gets the choice of period. In the other one m_forTheDay stays
    // null, and args() must test it before use.
    if (symbolWise) {
        QGroupBox *period = optionFrame("Frame1", "");
        auto *asOn = optionButton(period, "Option1", "As On Date");
        m_forTheDay = optionButton(period, "Option2", "For the Day");
        asOn->setChecked(true);
        k.widget(period, 1);
    }
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Client Code"), 10).upper().onNewRow());
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."),
                          [this] { pickClientInto(m_session, m_kit, QStringLiteral("Text2"), this); })
                .tip(QStringLiteral("Symbol Help")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Symbol"), 25).upper());
    k.field(Field::action(QStringLiteral("Command4"), QStringLiteral("..."), [this] {
        pickSymbolInto(m_session, m_kit, QStringLiteral("Text3"), m_kit.text(QStringLiteral("Combo1")), this);
    }).tip(QStringLiteral("Symbol Help")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Export Path")).spanning(3).onNewRow());
    k.section(QString(), 1);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setMinimumHeight(260);
    k.widget(m_grid, 1);
    // "Client Position" has no Options menu; its keys press its buttons all the same.
    QList<ui::Button> buttons{{QStringLiteral("Command1"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] { show_(); }},
                              {QStringLiteral("Command2"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] { exportGrid(); }},
                              ui::Button::exit(QStringLiteral("Command3"))};
    // The menu flag has to be set before the button is handed to the kit, as build() follows. The
    // exit button is in the same list and so follows the same rule.
    for (ui::Button &b : buttons) {
        b.inMenu = symbolWise;
        k.button(b);
    }
    k.build();
    // The boxes hold only criteria for a query and no record that could be lost, so closing needs
    // no question.
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.setText(QStringLiteral("Combo1"), session.exchange);
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("Text1"), today);
    // The proposed name is NET and the date as day, month and year with leading zeros: day 5 of
    // month 3 gives a name beginning NET0503. It is set once and does not follow later changes of
    // the date box; the user may overwrite it.
    k.setText(QStringLiteral("Text4"),
              QDir(session.exportFolder()).filePath(QStringLiteral("NET") + today.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".xlsx")));
    // Export waits for the first Show, since until then m_pivot is empty.
    k.setEnabled(QStringLiteral("Command2"), false);
}

SymbolPivotArgs SymbolPositionForm::args() const
{
    SymbolPivotArgs a;
    a.exchange = m_kit.text(QStringLiteral("Combo1"));
    a.symbol = m_kit.text(QStringLiteral("Text3"));
    a.onDate = m_kit.date(QStringLiteral("Text1"));
    a.client = m_kit.text(QStringLiteral("Text2"));
    // The null test comes first, so "Client Position" gives false here and reads as on the date.
    // The twin also decides whether a symbol is required.
    a.forTheDay = m_forTheDay && m_forTheDay->isChecked();
    a.symbolRequired = m_twin == Twin::SymbolWise;
    return a;
}

void SymbolPositionForm::show_()
{
    // The pivot is replaced only once symbolPivot() has returned. If it throws, the grid and
    // m_pivot keep the earlier result and still match each other.
    m_pivot = symbolPivot(m_session.db(), args());
    const bool totalRow = m_twin == Twin::SymbolWise;
    const QStringList headings = m_pivot.headings();
    // The grid is cut down to the heading row before the columns change, then grown to the new
    // number of rows. Heading c stands in column c + 1, because column 0 is not filled, hence one
    // column more than there are headings.
    m_grid->setRows(1);
    m_grid->setCols(int(headings.size()) + 1);
    for (int c = 0; c < headings.size(); ++c) {
        m_grid->setCellText(0, c + 1, headings[c]);
        // The first two headings are client and symbol, which are text. The columns from the third
        // on hold quantities and are shown as whole numbers, aligned to the right.
        if (c >= 2) {
            m_grid->setColumnFormat(c + 1, QStringLiteral("0"));
            m_grid->setColumnAlignment(c + 1, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    const int n = int(m_pivot.rows.size());
    // One row for the headings, one per pivot row and, in the symbol wise window, one for the
    // totals. Without any pivot rows that window still has two, headings and "Total", and the
    // other has the headings alone.
    m_grid->setRows(n + (totalRow ? 2 : 1));
    for (int r = 0; r < n; ++r) {
        const SymbolPivotRow &row = m_pivot.rows[r];
        m_grid->setCellText(r + 1, 1, row.client);
        m_grid->setCellText(r + 1, 2, row.symbol);
        // Quantities start at column 3, behind client and symbol, and the row total goes into the
        // last column. With five headings, two quantities take columns 3 and 4 and the total takes
        // 5.
        for (int c = 0; c < row.quantities.size(); ++c)
            m_grid->setCellText(r + 1, c + 3, QVariant::fromValue(row.quantities[c]));
        m_grid->setCellText(r + 1, int(headings.size()), QVariant::fromValue(row.total));
    }
    // The total row uses the same column offsets as the rows above, so each sum stands under its
    // own quantities; the symbol column stays blank.
    if (totalRow) {
        m_grid->setCellText(n + 1, 1, QStringLiteral("Total"));
        for (int c = 0; c < m_pivot.columnTotals.size(); ++c)
            m_grid->setCellText(n + 1, c + 3, QVariant::fromValue(m_pivot.columnTotals[c]));
        m_grid->setCellText(n + 1, int(headings.size()), QVariant::fromValue(m_pivot.grandTotal));
    }
    // Widths are fitted last, when the headings, quantities and totals are all in place.
    for (int c = 1; c <= headings.size(); ++c)
        m_grid->autoFit(c);
    m_kit.setEnabled(QStringLiteral("Command2"), true);
}

// Writes the pivot of the last Show, not what the boxes say now: a symbol or date changed since
// then reaches the file only after another Show. Just the path is read afresh. The last argument
// follows the same rule as the total row in show_(), so the two should change together.
void SymbolPositionForm::exportGrid()
{
    const QString path = m_kit.text(QStringLiteral("Text4"));
    if (path.isEmpty())
        throw Refusal(QStringLiteral("Please Specify Name For Export File"), QStringLiteral("Text4"));
    // A file that cannot be written is told through the kit, never passed over.
    writeSymbolPivot(path, m_pivot, m_twin == Twin::SymbolWise);
    Messages::current().show(QStringLiteral("File Exported As ") + QDir::toNativeSeparators(path), QStringLiteral("Message"),
                             Messages::Icon::Information);
}

// Each registration gives a menu id a factory for its window. The two position windows are
// registered through their small subclasses, as the constructor of the shared base is protected
// and its twin has to be chosen there.
KOVRA_REGISTER_FORM("m_contnote_old", [](Session &s, QWidget *parent) -> QWidget * { return new ContNote(s, parent); });
KOVRA_REGISTER_FORM("m_coconf1", [](Session &s, QWidget *parent) -> QWidget * { return new COCONF1(s, parent); });
KOVRA_REGISTER_FORM("m_contlog", [](Session &s, QWidget *parent) -> QWidget * { return new frmcontlog(s, parent); });
KOVRA_REGISTER_FORM("m_clientnet", [](Session &s, QWidget *parent) -> QWidget * { return new frmclientnet(s, parent); });
KOVRA_REGISTER_FORM("m_symbolposnew", [](Session &s, QWidget *parent) -> QWidget * { return new SymbolPosNew(s, parent); });
KOVRA_REGISTER_FORM("m_symbolpos", [](Session &s, QWidget *parent) -> QWidget * { return new SymbolPos(s, parent); });

} // namespace kovra::positions
