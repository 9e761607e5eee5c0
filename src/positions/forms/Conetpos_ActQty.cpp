/*
 * A form that gathers the choices for a client-wise net position and sends them to the viewer, the
 * printer, files, mail or a grid. The controls hold the state: args() reads them afresh on each
 * call, and output() adds what the exports and mails need. View, print and export first pass
 * through netposfo, which checks the choices and prepares the report; mail and grid run their own
 * checks. GetQuery also changes the form, so callers read args() again after it. The form
 * registers itself at the end under a short key.
 */
#include "positions/forms/Conetpos_ActQty.h"

#include "common/ProposedDate.h"
#include "accounts/forms/Pickers.h"
#include "common/CompanyPatterns.h"
#include "common/InputRules.h"
#include "common/Lookups.h"
#include "common/Mail.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "masters/forms/conthelp.h"
#include "masters/forms/symbolhelp.h"
#include "positions/forms/Comb_Netpos.h"
#include "positions/forms/FormParts.h"
#include "report/TextReport.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/InputHelpers.h"
#include "ui/ReportPrinting.h"
#include "ui/ReportProgress.h"
#include "masters/forms/clienthelp.h"
#include "ui/WorkArea.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>

namespace kovra::positions {

using ui::Field;

namespace {

// Each pair is a control name and its caption. The names are looked up as strings in args(),
// dateMode() and interlocks(), so a name changed here must be changed there too.
const char *const kOptionChecks[][2] = {
    {"Check1", "Include BF/CF"},       {"Check2", "Include CL Trxn."},    {"Check5", "1st BF"},
    {"Check6", "Last CF"},             {"Check3", "Open Position Only"},  {"Check4", "Zero Position Only"},
    {"Check7", "Show Exchange"},       {"Check8", "Mkt Rate Basis"},      {"Check9", "Show Client Totals"},
    {"Check10", "Userid wise Report"}, {"Check12", "Userid/Clientwise"},  {"Check11", "Show Brok"},
    {"Check13", "Include Taxes"},      {"Check14", "1st BF For Option"},  {"Check19", "Format (AvgRate)"},
    {"Check15", "Include Margin Bal"}, {"Check16", "Include Finbal"},     {"Check18", "Custodian Trades"},
    {"Check20", "Include Org.Code"},   {"Check17", "Summary Table"},
};

} // namespace

// The fields are declared first, then built; after that come the menus, the starting values and
// last the signal connections. Controls are fetched by name only after build().
Conetpos_ActQty::Conetpos_ActQty(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Clientwise Net Position(For Actual Qty)"))
{
    setObjectName(QStringLiteral("Conetpos_ActQty"));
    // Closing the form deletes it, along with the actions and dialogs that have it as parent.
    setAttribute(Qt::WA_DeleteOnClose);
    db::Database &db = session.db();
    auto &k = m_kit;
    k.section(QString(), 4);
    // "All" is added to the session's own exchanges and is passed on as that very word; the help
    // pickers turn it into an empty exchange.
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("All")}));
    k.field(Field::list(QStringLiteral("Combo4"), QStringLiteral("Instrument Type"),
                        {QStringLiteral("FUTCUR"), QStringLiteral("OPTCUR"), QStringLiteral("FUTIRF"), QStringLiteral("FUTIRC"),
                         QStringLiteral("FUTIRD"), QStringLiteral("ALL")}));
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Branch")).upper());
    k.field(Field::combo(QStringLiteral("Combo3"), QStringLiteral("Group")).upper());
    QGroupBox *dates = optionFrame("Frame3", "Date Selection");
    m_asOn = optionButton(dates, "Option6", "As on Date");
    m_range = optionButton(dates, "Option7", "Date Range");
    k.widget(dates, 2);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Clos. Price Date")));
    k.field(Field::date(QStringLiteral("Text5"), QStringLiteral("Expiry Date")));
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Client"), 10).upper());
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("F3"), [this] { clientHelp(); }).tip(QStringLiteral("Client Help(F3)")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("To"), 10).upper());
    k.field(Field::text(QStringLiteral("Text7"), QStringLiteral("Contract"), 80).upper());
    k.field(Field::action(QStringLiteral("Command6"), QStringLiteral("F4"), [this] { contractHelp(); }).tip(QStringLiteral("Contract Help(F4)")));
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("Symbol"), 50).upper());
    k.field(Field::action(QStringLiteral("Command8"), QStringLiteral("F5"), [this] { symbolHelp(); }).tip(QStringLiteral("Symbol Help(F5)")));
    k.field(Field::text(QStringLiteral("Text9"), QStringLiteral("User ID"), 20).upper());
    k.field(Field::text(QStringLiteral("Text10"), QStringLiteral("Org Code"), 20).upper());
    k.field(Field::text(QStringLiteral("Text11"), QStringLiteral("CTCL ID"), 16));
    k.field(Field::text(QStringLiteral("Text14"), QStringLiteral("Multi Group"), 200).upper());
    k.field(Field::combo(QStringLiteral("Combo5"), QStringLiteral("Client Group")).upper());
    // The line where status() reports which check is running.
    k.field(Field::label(QStringLiteral("Label12")).spanning(3).onNewRow());
    k.field(Field::text(QStringLiteral("Text12"), QString()).readonly());
    k.section(QStringLiteral("Report Options"), 5, QStringLiteral("Frame1"));
    for (const auto &c : kOptionChecks)
        k.field(Field::check(QString::fromLatin1(c[0]), QString::fromLatin1(c[1])));
    k.section(QString(), 5);
    // These four choose what exportFiles() produces; with none ticked it writes a single file.
    k.field(Field::check(QStringLiteral("Check25"), QStringLiteral("Exp.Client Wise")));
    k.field(Field::check(QStringLiteral("Check24"), QStringLiteral("Exp.Grp Client Wise")));
    k.field(Field::check(QStringLiteral("Check22"), QStringLiteral("Exp.Branch Wise")));
    k.field(Field::check(QStringLiteral("Check21"), QStringLiteral("Export In PDF")));
    QGroupBox *mailType = optionFrame("Frame2", "Mail Type");
    m_outlookExpress = optionButton(mailType, "Option3", "Outlook Express");
    m_outlook = optionButton(mailType, "Option4", "MS Outlook");
    k.widget(mailType, 2);
    k.button({QStringLiteral("Command1"), QStringLiteral("&View(F11)"), QKeySequence(Qt::Key_F11), [this] { view(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("&Dos Print(F12)"), QKeySequence(Qt::Key_F12), [this] { dosPrint(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("E&xport(F7)"), QKeySequence(Qt::Key_F7), [this] { exportFiles(); }});
    k.button({QStringLiteral("Command7"), QStringLiteral("E-&Mail"), {}, [this] { email(); }, false});
    k.button({QStringLiteral("Command9"), QStringLiteral("E-&Mail (PDF)"), {}, [this] { emailPdf(); }, false});
    k.button(ui::Button::exit(QStringLiteral("Command4")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    // Kept as a hidden holder: GetQuery writes the previous closing date into it.
    k.control(QStringLiteral("Text12"))->hide();
    k.as<QLabel>(QStringLiteral("Label12"))->setStyleSheet(QStringLiteral("color: #800000"));

    // The pickers lead the Options menu; the summary check and the grid stand beside it.
    if (QMenu *options = k.optionsMenu()) {
        QList<QAction *> pickers;
        // One list feeds name, caption, key and handler of the three pickers, so the menu entries
        // and the field buttons call the same methods.
        for (const auto &[name, caption, key, handler] :
             {std::tuple<const char *, const char *, int, std::function<void()>>{"mnuClientHelp", "Client Help", Qt::Key_F3, [this] { clientHelp(); }},
              {"mnuContractHelp", "Contract Help", Qt::Key_F4, [this] { contractHelp(); }},
              {"mnuSymbolHelp", "Symbol Help", Qt::Key_F5, [this] { symbolHelp(); }}}) {
            auto *a = new QAction(QString::fromLatin1(caption), this);
            a->setObjectName(QString::fromLatin1(name));
            a->setShortcut(QKeySequence(key));
            // This context makes the key work while the focus is anywhere in the form. It needs
            // the action to be added to the form itself, which addAction below does; being in the
            // menu is not enough.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The handler is copied into the lambda because the list it comes from is gone once
            // the loop ends.
            connect(a, &QAction::triggered, this, [this, h = handler] { m_kit.guarded(h); });
            addAction(a);
            pickers << a;
        }
        // Inserts before the first entry. In an empty menu value(0) gives null, and the actions
        // are simply appended.
        options->insertActions(options->actions().value(0), pickers);
        auto *reco = k.menuBar()->addAction(QStringLiteral("Cutrnmast_Summ_Reco"));
        reco->setObjectName(QStringLiteral("mnuReco"));
        // The other form is reached through the registry by name, so this one needs no header of
        // it; without a registration the entry is greyed out and says so.
        const bool recoThere = ui::hasForm(QStringLiteral("CUTRNMAST_SUMM_RECO"));
        reco->setEnabled(recoThere);
        if (!recoThere)
            reco->setToolTip(QStringLiteral("Not available in this version"));
        connect(reco, &QAction::triggered, this, [this] {
            m_kit.guarded([this] {
                if (auto f = ui::formFor(QStringLiteral("CUTRNMAST_SUMM_RECO"))) {
                    QWidget *w = f(m_session, this);
                    // A dialog runs modally and is deleted here as soon as it returns. Any other
                    // widget is shown as a window and lives on after this handler, so it must not
                    // be deleted here.
                    if (auto *d = qobject_cast<QDialog *>(w)) {
                        ui::runModal(*d);
                        delete d;
                    } else if (w) {
                        ui::showWindow(w);
                    }
                }
            });
        });
        auto *grid = k.menuBar()->addAction(QStringLiteral("Grid Report"));
        grid->setObjectName(QStringLiteral("mnuGridReport"));
        connect(grid, &QAction::triggered, this, [this] { m_kit.guarded([this] { gridReport(); }); });
    }

    // Load: the lists, today's dates, the company variants.
    ui::FillBranchCombo(k.as<QComboBox>(QStringLiteral("Combo2")), db);
    // Blanked after the filling, so that the form opens with no branch chosen whatever the fill
    // selected.
    k.setText(QStringLiteral("Combo2"), QString());
    ui::FillGroupCombo(k.as<QComboBox>(QStringLiteral("Combo3")), db);
    k.setText(QStringLiteral("Combo3"), QString());
    // The empty first entry lets the user go back to no client group.
    k.setItems(QStringLiteral("Combo5"), QStringList{QString()} + clientGroupIds(db));
    k.setText(QStringLiteral("Combo5"), QString());
    k.setText(QStringLiteral("Combo4"), QStringLiteral("ALL"));
    k.setText(QStringLiteral("Combo1"), session.exchange);
    // The from date and the closing price date start out equal, and text1Left() brings them
    // together again whenever the from date changes.
    const QDate today = proposedDate(db, session.FinYrFrom, session.FinYrTo);
    k.setDate(QStringLiteral("Text1"), today);
    k.setDate(QStringLiteral("Text3"), today);
    k.setChecked(QStringLiteral("Check2"), true);
    k.setChecked(QStringLiteral("Check9"), true);
    // Brokerage is shown from the start except for firms matched by the NetPosNoBrokFirms list.
    k.setChecked(QStringLiteral("Check11"),
                 !companyInList(QStringLiteral("NetPosNoBrokFirms"), session.CompanyName, session.CompPrefix, QStringLiteral("MERVAL*")));
    m_outlook->setChecked(true);
    m_asOn->setChecked(true);
    // setChecked does not emit clicked, so the mode has to be applied by hand here and again for
    // the range firms below.
    dateMode(true);
    // These firms start with a date range over all exchanges. The two BF boxes are ticked after
    // dateMode(false), which enables them; a later dateMode(true) would clear them.
    if (companyInList(QStringLiteral("NetPosRangeFirms"), session.CompanyName, session.CompPrefix, QStringLiteral("QARVEN*"))) {
        k.setText(QStringLiteral("Combo1"), QStringLiteral("All"));
        m_range->setChecked(true);
        dateMode(false);
        k.setChecked(QStringLiteral("Check5"), true);
        k.setChecked(QStringLiteral("Check14"), true);
        k.setChecked(QStringLiteral("Check21"), true);
    }
    connect(m_asOn, &QRadioButton::clicked, this, [this] { dateMode(true); });
    connect(m_range, &QRadioButton::clicked, this, [this] { dateMode(false); });
    interlocks();
    k.onLeave(QStringLiteral("Text1"), [this] { text1Left(); });
    k.onLeave(QStringLiteral("Text2"), [this] { text2Left(); });
    // Leaving the first client box makes the range a single client by copying the code to the
    // second box. An empty code also passes and so empties the second box; an unknown code leaves
    // it as it was.
    k.onLeave(QStringLiteral("Text6"), [this] {
        if (clientLeft(QStringLiteral("Text6")))
            m_kit.setText(QStringLiteral("Text4"), m_kit.text(QStringLiteral("Text6")));
    });
    // The second box is only checked, so a wider range is typed by filling it after the first.
    k.onLeave(QStringLiteral("Text4"), [this] { clientLeft(QStringLiteral("Text4")); });
    resize(1160, 640);
}

// Fits the controls to the chosen mode. As on a date there is no end date and no first or last
// carry, so these are cleared as well as disabled; otherwise args() would still read an old tick.
void Conetpos_ActQty::dateMode(bool asOn)
{
    auto &k = m_kit;
    if (asOn) {
        k.setText(QStringLiteral("Text2"), QString());
        for (const char *c : {"Check5", "Check6", "Check14"})
            k.setChecked(QString::fromLatin1(c), false);
        k.setChecked(QStringLiteral("Check13"), false);
    } else {
        // Check13 follows the mode but stays enabled: the user may change it, and the next click
        // on a mode button sets it again.
        k.setChecked(QStringLiteral("Check13"), true);
    }
    k.setEnabled(QStringLiteral("Text2"), !asOn);
    for (const char *c : {"Check5", "Check6", "Check14"})
        k.setEnabled(QString::fromLatin1(c), !asOn);
}

// The rules hang on clicked, which only a user's action emits. A box changed by code sets off no
// further rule, so two boxes that clear each other cannot loop.
void Conetpos_ActQty::interlocks()
{
    auto box = [this](const char *name) { return m_kit.as<QCheckBox>(QString::fromLatin1(name)); };
    // k refers to the member m_kit, so the lambdas that capture it stay valid after this method
    // returns.
    auto &k = m_kit;
    // Include BF/CF cannot be combined with first BF or last CF: ticking it while either is on is
    // undone at once.
    connect(box("Check1"), &QCheckBox::clicked, this, [&k] {
        if (k.checked(QStringLiteral("Check5")) || k.checked(QStringLiteral("Check6")))
            k.setChecked(QStringLiteral("Check1"), false);
    });
    // Ticking 1st BF clears Include BF/CF; unticking it also takes Last CF away.
    connect(box("Check5"), &QCheckBox::clicked, this, [&k](bool on) {
        if (on)
            k.setChecked(QStringLiteral("Check1"), false);
        else
            k.setChecked(QStringLiteral("Check6"), false);
    });
    connect(box("Check6"), &QCheckBox::clicked, this, [&k](bool on) {
        if (on)
            k.setChecked(QStringLiteral("Check1"), false);
    });
    // Open only and zero only exclude each other, but both may be off.
    connect(box("Check3"), &QCheckBox::clicked, this, [&k](bool on) {
        if (on)
            k.setChecked(QStringLiteral("Check4"), false);
    });
    connect(box("Check4"), &QCheckBox::clicked, this, [&k](bool on) {
        if (on)
            k.setChecked(QStringLiteral("Check3"), false);
    });
    // The last of the two boxes clicked chooses the trade table.
    connect(box("Check17"), &QCheckBox::clicked, this,
            [this](bool on) { TrnTable = on ? QStringLiteral("CUTRNMAST_SUMM") : QStringLiteral("CUTRNMAST"); });
    // Both handlers write TrnTable, and args() passes that on without looking at the boxes.
    // Unticking either one goes back to CUTRNMAST.
    connect(box("Check18"), &QCheckBox::clicked, this,
            [this](bool on) { TrnTable = on ? QStringLiteral("CUCTRNMAST") : QStringLiteral("CUTRNMAST"); });
}

// A date typed into a box, rebuilt as dd-mm-yyyy and written back; empty
// when it is no date (the box itself says "Invalid Date").
QString typedDate(ui::FormKit &k, const QString &box)
{
    QString text = k.text(box);
    if (text.isEmpty() || !IsValidDate(text))
        return QString();
    // The check has put the date into its full form in text, so the box and the caller get the
    // same spelling.
    k.setText(box, text);
    return text;
}

// The closing price date follows the from date, and in range mode so does the end date. Changing
// the from date therefore replaces an end date typed earlier; the end date is to be entered
// second.
void Conetpos_ActQty::text1Left()
{
    const QString d = typedDate(m_kit, QStringLiteral("Text1"));
    if (d.isEmpty())
        return;
    m_kit.setText(QStringLiteral("Text3"), d);
    if (m_range->isChecked())
        m_kit.setText(QStringLiteral("Text2"), d);
}

// For a range, prices are taken at its end unless the closing price date is changed afterwards.
void Conetpos_ActQty::text2Left()
{
    const QString d = typedDate(m_kit, QStringLiteral("Text2"));
    if (!d.isEmpty())
        m_kit.setText(QStringLiteral("Text3"), d);
}

// True for a known code and also for an empty one, which means no client filter. An unknown code
// is reported through the kit instead of being thrown, and false tells the caller not to copy it.
bool Conetpos_ActQty::clientLeft(const QString &box)
{
    const QString code = m_kit.text(box);
    if (code.isEmpty() || ClientExists(m_session.db(), code))
        return true;
    m_kit.refuse(Refusal(QStringLiteral("Invalid Client Code!"), box));
    return false;
}

void Conetpos_ActQty::clientHelp()
{
    // A pick fills both ends of the client range, so it selects exactly one client; a cancelled
    // pick changes nothing.
    if (const auto c = masters::pickClient(m_session, this)) {
        m_kit.setText(QStringLiteral("Text4"), c->code);
        m_kit.setText(QStringLiteral("Text6"), c->code);
    }
}

void Conetpos_ActQty::contractHelp()
{
    masters::ContractFilter f;
    const QString x = m_kit.text(QStringLiteral("Combo1"));
    // The picker takes an empty exchange where the form says "All".
    f.exchange = x == QLatin1String("All") ? QString() : x;
    // Limits the list by the from date, so contracts that expired before the period are not
    // offered.
    f.expiringFrom = m_kit.date(QStringLiteral("Text1"));
    if (const auto c = masters::conthelp::pick(m_session.db(), f, this))
        m_kit.setText(QStringLiteral("Text7"), c->v_cont);
}

void Conetpos_ActQty::symbolHelp()
{
    const QString x = m_kit.text(QStringLiteral("Combo1"));
    if (const auto s = masters::symbolhelp::pick(m_session.db(), x == QLatin1String("All") ? QString() : x, this))
        m_kit.setText(QStringLiteral("Text8"), *s);
}

void Conetpos_ActQty::status(const QString &text)
{
    m_kit.setText(QStringLiteral("Label12"), text);
    // Painted at once, because the caller goes straight on to database work and no paint event
    // would be handled until it returns.
    m_kit.as<QLabel>(QStringLiteral("Label12"))->repaint();
}

// A fresh snapshot of the form at each call, with nothing cached. A caller that needs one
// consistent set should call it once, and again only after GetQuery.
NetPosArgs Conetpos_ActQty::args() const
{
    const auto &k = m_kit;
    NetPosArgs a;
    a.asOn = m_asOn->isChecked();
    a.from = k.date(QStringLiteral("Text1"));
    // As on a date the end date is left invalid, whatever the box holds.
    a.to = a.asOn ? QDate() : k.date(QStringLiteral("Text2"));
    a.closeDate = k.date(QStringLiteral("Text3"));
    a.exchange = k.text(QStringLiteral("Combo1"));
    a.branch = k.text(QStringLiteral("Combo2"));
    a.expiry = k.date(QStringLiteral("Text5"));
    a.contract = k.text(QStringLiteral("Text7"));
    a.clientFrom = k.text(QStringLiteral("Text6"));
    a.clientTo = k.text(QStringLiteral("Text4"));
    a.symbol = k.text(QStringLiteral("Text8"));
    a.userId = k.text(QStringLiteral("Text9"));
    a.orgCode = k.text(QStringLiteral("Text10"));
    a.ctclId = k.text(QStringLiteral("Text11"));
    a.group = k.text(QStringLiteral("Combo3"));
    a.instrumentType = k.text(QStringLiteral("Combo4"));
    a.includeBfCf = k.checked(QStringLiteral("Check1"));
    a.includeCl = k.checked(QStringLiteral("Check2"));
    a.openOnly = k.checked(QStringLiteral("Check3"));
    a.zeroOnly = k.checked(QStringLiteral("Check4"));
    a.firstBf = k.checked(QStringLiteral("Check5"));
    a.lastCf = k.checked(QStringLiteral("Check6"));
    a.showExchange = k.checked(QStringLiteral("Check7"));
    a.mktRate = k.checked(QStringLiteral("Check8"));
    a.clientTotals = k.checked(QStringLiteral("Check9"));
    a.userIdWise = k.checked(QStringLiteral("Check10"));
    a.showBrok = k.checked(QStringLiteral("Check11"));
    a.userClient = k.checked(QStringLiteral("Check12"));
    a.includeTaxes = k.checked(QStringLiteral("Check13"));
    a.firstBfOption = k.checked(QStringLiteral("Check14"));
    a.includeMargin = k.checked(QStringLiteral("Check15"));
    a.includeFinbal = k.checked(QStringLiteral("Check16"));
    a.avgRateFormat = k.checked(QStringLiteral("Check19"));
    a.includeOrgCode = k.checked(QStringLiteral("Check20"));
    // Taken from the member the two table boxes write, not from the boxes themselves.
    a.tradeTable = TrnTable;
    a.scope = UserScope::of(m_session);
    return a;
}

NetPosCompanyInfo Conetpos_ActQty::company() const
{
    return {m_session.CompanyName, m_session.CompPrefix, programFolder(), m_session.workFolder()};
}

// Adds to the arguments the two group choices that args() does not carry. The date comes from the
// database clock, so it does not depend on the desktop's.
NetPosOutput Conetpos_ActQty::output() const
{
    NetPosOutput o;
    o.args = args();
    o.company = company();
    o.multiGroup = m_kit.text(QStringLiteral("Text14"));
    o.clientGroup = m_kit.text(QStringLiteral("Combo5"));
    o.dbDate = db::Clock::today(m_session.db());
    return o;
}

// Builds the statement and leaves traces on the form: Check10 is ticked when Check12 is on, Text12
// takes the previous closing date, and ClMemberId is kept. The query itself was built from the
// arguments read before that tick.
NetPosQuery Conetpos_ActQty::GetQuery()
{
    const NetPosArgs a = args();
    const NetPosQuery q = buildNetPosQuery(m_session.db(), a, NetPosCompany::of(m_session.CompanyName, m_session.CompPrefix));
    if (a.userClient)
        m_kit.setChecked(QStringLiteral("Check10"), true);
    // An invalid date empties the box, so no date of an earlier run remains.
    m_kit.setText(QStringLiteral("Text12"), q.prevCloseDate.isValid() ? q.prevCloseDate.toString(QStringLiteral("dd-MM-yyyy")) : QString());
    ClMemberId = q.clMemberId;
    return q;
}

// The common gate of view, print and export. Argument checks come first, then duplicate prices,
// then duplicate contracts; each failure is thrown as a Refusal, so nothing is prepared or written
// after it.
PreparedNetPos Conetpos_ActQty::netposfo()
{
    const NetPosArgs a = args();
    checkNetPosArgs(m_session.db(), a);
    status(QStringLiteral("Checking Double Closing Rates"));
    // A returned value is the message about the duplicate found; an empty result means there is
    // none.
    if (const auto d = duplicatePrice(m_session.db(), a.closeDate, a.exchange))
        throw Refusal(*d, QStringLiteral("Text1"));
    status(QStringLiteral("Checking Double Contracts"));
    if (const auto d = duplicateContract(m_session.db(), a.from))
        throw Refusal(*d, QStringLiteral("Text1"));
    status(QString());
    // Called for its effects on the form, the result being dropped. It has to come before the next
    // line, where args() is read again and sees Check10 as GetQuery left it.
    GetQuery();
    PreparedNetPos p = prepareNetPos(m_session.db(), args(), company());
    // The dot-matrix printer, but for the company variant that keeps its own.
    if (!netPosOtherLayout(company()) && ui::selectDotMatrixPrinter(p.report->layout()))
        p.report->layout().setUserPaper(p.layoutFile.isEmpty() ? 4500 : 3500, 2400);
    return p;
}

// Keeps what showReport returns in m_viewer. A Refusal from netposfo leaves the method before any
// viewer opens.
void Conetpos_ActQty::view()
{
    PreparedNetPos p = netposfo();
    m_viewer = ui::FrmMG13::showReport(p.report, QStringLiteral("ClientWise Net Position(Actual Qty) "));
}

void Conetpos_ActQty::dosPrint()
{
    netposfo(); // the guards and the printer choice
    // The file is written from fresh arguments, after netposfo may have ticked Check10, and has to
    // be finished before the print batch starts.
    CONETPOS_EXPORT(m_session.db(), args(), company(), workFolder(), QString());
    report::runPrintBatch(QStringLiteral("print"));
}

void Conetpos_ActQty::exportFiles()
{
    netposfo();
    // Read after netposfo for the same reason: its GetQuery may have changed a box.
    const NetPosOutput o = output();
    // One run per click, by precedence: client, group, PDF, branch. With both Check21 and Check22
    // ticked, the PDF run is made and the branch run is not.
    std::optional<ExportRun> run;
    if (m_kit.checked(QStringLiteral("Check25")))
        run = ExportRun::Client;
    else if (m_kit.checked(QStringLiteral("Check24")))
        run = ExportRun::Group;
    else if (m_kit.checked(QStringLiteral("Check21")))
        run = ExportRun::Pdf;
    else if (m_kit.checked(QStringLiteral("Check22")))
        run = ExportRun::Branch;
    // Without a chosen run a single file is written. m_lastRun is reset first, so it does not keep
    // files or problems of an earlier run.
    if (!run) {
        m_lastRun = RunResult();
        m_lastRun.files << CONETPOS_EXPORT(m_session.db(), o.args, o.company, workFolder(), QString());
        m_lastRun.empty = false;
        Messages::current().show(QStringLiteral("File Exported"), QString(), Messages::Icon::None);
        return;
    }
    {
        // The inner block ends the progress display before the closing message appears.
        ui::ReportProgress progress(this, QStringLiteral("Exporting..."));
        m_lastRun = runExport(m_session.db(), o, *run, [&](int done, int total) { return progress.callback()(done, total); });
    }
    // An empty run is told apart from a successful one, so the user is not informed of a file that
    // does not exist.
    if (m_lastRun.empty) {
        Messages::current().validation(QStringLiteral("No client, group or branch of the selection has trades: nothing was exported."));
        return;
    }
    // Problems do not hide the result: the message is still shown, with a warning icon.
    Messages::current().show(m_lastRun.message(QStringLiteral("File Exported")), QString(),
                             m_lastRun.problems.isEmpty() ? Messages::Icon::None : Messages::Icon::Warning);
}

// Shared by the three mail routes. It does not go through netposfo, so no printer is chosen and no
// status text appears; it makes its own checks of arguments and data before looking for
// recipients.
void Conetpos_ActQty::mail(MailRoute route)
{
    const NetPosOutput o = output();
    checkNetPosArgs(m_session.db(), o.args);
    checkNetPosData(m_session.db(), o.args);
    // The PDF route has its own list of recipients; the two Outlook routes share one.
    const QList<NetPosRecipient> to =
        route == MailRoute::Pdf ? pdfMailRecipients(m_session.db(), o.args) : mailRecipients(m_session.db(), o.args);
    if (to.isEmpty())
        throw Refusal(QStringLiteral("No Client Found!"));
    // Read once before the run, and the sending lambda uses the same settings for every message.
    const MailSettings settings = ReadMailSettings(m_session.db(), m_session.CompPrefix);
    {
        ui::ReportProgress progress(this, QStringLiteral("Mailing..."));
        m_lastRun = mailNetPositions(
            m_session.db(), o, route, to, [&](const MailMessage &m) { SendMail(settings, m); }, m_session.LoginUser,
            [&](int done, int total) { return progress.callback()(done, total); });
    }
    const QString done = route == MailRoute::Pdf ? QStringLiteral("Net Position Emailed to Clients Successfully")
                                                 : QStringLiteral("Net Position Report Emailed to Clients Successfully");
    // The plain success message needs all three to be clear: no failed message, no client without
    // an address and no other problem. One missing address is enough to get the detailed message
    // with a warning.
    if (m_lastRun.failed == 0 && m_lastRun.noAddress == 0 && m_lastRun.problems.isEmpty())
        Messages::current().information(done);
    else
        Messages::current().show(m_lastRun.message(done), QStringLiteral("Message"), Messages::Icon::Warning);
}

// Outlook is the route whenever Outlook Express is not chosen, which is how the form opens.
void Conetpos_ActQty::email() { mail(m_outlookExpress->isChecked() ? MailRoute::OutlookExpress : MailRoute::Outlook); }

void Conetpos_ActQty::emailPdf() { mail(MailRoute::Pdf); }

// Runs the same statement as the report but shows it in a Comb_Netpos dialog.
void Conetpos_ActQty::gridReport()
{
    const NetPosArgs a = args();
    checkNetPosArgs(m_session.db(), a);
    checkNetPosData(m_session.db(), a);
    // The checks come first, because GetQuery already changes the form.
    const NetPosQuery q = GetQuery();
    auto *grid = new Comb_Netpos(m_session, this);
    m_grid = grid;
    // args() is read again, since GetQuery may have ticked Check10. The query must be set before
    // showNetPositions, which refuses an empty one.
    grid->setQuery(args(), q);
    grid->showNetPositions();
    ui::runModal(*grid);
    // The dialog is a child of the form and would otherwise stay until the form closes, one more
    // for each opening. deleteLater frees it once control is back in the event loop.
    if (m_grid)
        m_grid->deleteLater();
}

} // namespace kovra::positions

// Makes the form available under the key "com_sm2", which is not its class name. The factory only
// creates it; since the form deletes itself on closing, the opener must not keep a plain pointer
// past that.
KOVRA_REGISTER_FORM("com_sm2", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::positions::Conetpos_ActQty(s, parent);
});
