/*
 * Builds five position windows: a client's net position in a grid, an actual-basis text report, an
 * open position report, an expiry list and order and trade percentages. Each constructor declares
 * its boxes and buttons on a form kit, calls build() and then fills in starting values, with dates
 * taken from proposedDate(). A button press reads the boxes, hands their values to a calculation
 * that knows nothing of the widgets, and puts the result in a grid, a text file or a report.
 * frmclientnetpos differs in that it inherits ui::ReportForm and supplies prepare() and reader()
 * to it. Boxes are reached by name, so a name must match between the constructor, the readers and
 * the callbacks, and the same name stands for different boxes in different windows.
 */
#include "positions/forms/OlderPositionForms.h"

#include "charges/WorkingDays.h"
#include "common/CompanySettings.h"
#include "common/ProposedDate.h"

#include "common/Lookups.h"
#include "common/ShowError.h"
#include "common/Session.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "masters/forms/clienthelp.h"
#include "masters/forms/symbolhelp.h"
#include "positions/forms/FormParts.h"
#include "report/PrinterChoice.h"
#include "report/Report.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/ReportPrinting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>

namespace kovra::positions {

using ui::Field;

namespace {

// The grid is created without a parent; the constructors hand it to the kit through k.widget().
// The name must be plain Latin-1 text.
ui::Grid *makeGrid(const char *name)
{
    auto *g = new ui::Grid;
    g->setObjectName(QString::fromLatin1(name));
    g->setMinimumHeight(260);
    return g;
}

// A missing value becomes an empty QVariant, so the cell stays blank and can't be mistaken for a
// real 0.
QVariant shown(const std::optional<Decimal> &v) { return v ? QVariant::fromValue(*v) : QVariant(); }

// Order matters here: the cells list in showcompcr_net() is matched to these headings by position
// alone, so a column added, moved or removed must change in both places. The column count given to
// setCols() in the constructor depends on the length too.
const QStringList kNetHeadings{QStringLiteral("Symbol"),   QStringLiteral("Expiry Date"), QStringLiteral("Multiplier"),
                               QStringLiteral("Pur. Qty"), QStringLiteral("Pur. Value"),  QStringLiteral("Sale Qty"),
                               QStringLiteral("Sale Value"), QStringLiteral("Net Qty"),   QStringLiteral("Net Value"),
                               QStringLiteral("Avg Rate"), QStringLiteral("Close Rate"),  QStringLiteral("MTM")};

} // namespace

// --- Client Net Position ---------------------------------------------------

compcr_net::compcr_net(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Client Net Position"))
{
    setObjectName(QStringLiteral("compcr_net"));
    // Closing the window destroys it, so it has to be created with new, as the registrations below
    // do, and a pointer kept elsewhere is dangling after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Client"), 10).upper());
    // A pick that returns nothing leaves the client box as it was.
    k.field(Field::action(QStringLiteral("Command2"), QStringLiteral("..."), [this] {
        if (const auto c = masters::pickClient(m_session, this))
            m_kit.setText(QStringLiteral("Text4"), c->code);
    }).tip(QStringLiteral("Client Help(F3)")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Open Position only")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")).onNewRow());
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Rate Date")));
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Previous Date")));
    k.field(Field::label(QStringLiteral("Label2"), QStringLiteral("Client Code")).onNewRow());
    k.field(Field::label(QStringLiteral("Label4"), QStringLiteral("Client Name")));
    k.field(Field::label(QStringLiteral("Label6"), QStringLiteral("Exchange")));
    k.field(Field::label(QStringLiteral("Label7")).spanning(3));
    k.section(QString(), 1);
    m_grid = makeGrid("Grid1");
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command3"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] { showcompcr_net(); }});
    k.button(ui::Button::exit(QStringLiteral("Command1"), QStringLiteral("Close")));
    // F3 clicks the "..." button instead of calling the picker itself, so the key and the button
    // can't drift apart, and a disabled button would disable the key as well.
    k.key(QKeySequence(Qt::Key_F3), [this] { m_kit.as<QAbstractButton>(QStringLiteral("Command2"))->click(); });
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    // Starting values are set after build(), once the boxes declared above have been made.
    k.setText(QStringLiteral("Combo1"), session.exchange);
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("Text1"), today);
    k.setDate(QStringLiteral("Text2"), today);
    // the exchange's working day before, as the other day windows propose it
    // (the day before a Monday was a Sunday)
    k.guarded([&] {
        // The lookup reads the database and may throw. Outside the guard the exception would leave
        // the constructor and the window would not open at all; inside it, the rest of the setup
        // still runs.
        k.setDate(QStringLiteral("Text3"),
                  charges::PrevWorkingDate(session.db(), today, session.exchange, CompanySettings::load(session.CompPrefix)));
    });
    // Twelve headings plus column 0, which this form leaves empty: heading c goes to grid column c
    // + 1, so "Symbol" is in column 1 and "MTM" in column 12.
    m_grid->setCols(13);
    // The heading row and 30 blank rows, there until the first run sets the row count from its
    // result.
    m_grid->setRows(31);
    for (int c = 0; c < kNetHeadings.size(); ++c) {
        m_grid->setCellText(0, c + 1, kNetHeadings[c]);
        // Symbol and expiry date keep the default alignment; from "Multiplier" (c = 2, grid column
        // 3) onwards the columns hold numbers and are set to the right.
        if (c >= 2)
            m_grid->setColumnAlignment(c + 1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Ticking the box either way runs the position again, once one is shown.
    connect(k.as<QCheckBox>(QStringLiteral("Check1")), &QCheckBox::clicked, this, [this] {
        // Before the first run a tick just changes the criterion. The clicked signal comes from
        // the user's action and not from setChecked(), so code that sets the box starts no run.
        // The guard is needed because an exception must not escape from a slot into Qt's event
        // handling.
        if (m_shown)
            m_kit.guarded([this] { showcompcr_net(); });
    });
}

// Takes the boxes as they stand at the moment of the call and checks nothing;
// checkClientNetPosArgs() does that in showcompcr_net().
ClientNetPosArgs compcr_net::args() const
{
    ClientNetPosArgs a;
    a.tradeDate = m_kit.date(QStringLiteral("Text1"));
    a.rateDate = m_kit.date(QStringLiteral("Text2"));
    a.prevRateDate = m_kit.date(QStringLiteral("Text3"));
    a.client = m_kit.text(QStringLiteral("Text4"));
    a.exchange = m_kit.text(QStringLiteral("Combo1"));
    a.openOnly = m_kit.checked(QStringLiteral("Check1"));
    return a;
}

// Runs in two halves: first the check and the calculation, then the labels and the grid. An
// exception from the first half therefore leaves the earlier result on screen untouched. Called by
// Show(F8) and, once a position is shown, by the "Open Position only" box.
void compcr_net::showcompcr_net()
{
    const ClientNetPosArgs a = args();
    checkClientNetPosArgs(m_session.db(), a);
    const ClientNetPosition p = clientNetPosition(m_session.db(), a);
    m_kit.setText(QStringLiteral("Label2"), a.client);
    m_kit.setText(QStringLiteral("Label4"), GetPartyName(m_session.db(), a.client));
    m_kit.setText(QStringLiteral("Label6"), a.exchange);
    // Written on every run, also when nothing is missing, so that a warning from an earlier run is
    // cleared. Two unpriced entries A and B read "Not valued, no closing price: A, B".
    m_kit.setText(QStringLiteral("Label7"), p.missingPrices.isEmpty()
                                                ? QString()
                                                : QStringLiteral("Not valued, no closing price: ") + p.missingPrices.join(QStringLiteral(", ")));
    // Cuts the grid back to its heading row, so that a shorter result leaves no rows of a longer
    // one below it. With no positions the heading row is all that remains.
    m_grid->setRows(1);
    for (int r = 0; r < p.rows.size(); ++r) {
        const ClientNetPosRow &row = p.rows[r];
        // Values that may be absent go through shown(); the others are plain values and are
        // wrapped directly. The order is that of kNetHeadings.
        const QVariantList cells{row.symbol, row.expiry.toString(QStringLiteral("dd-MM-yyyy")), QVariant::fromValue(row.multiplier),
                                 QVariant::fromValue(row.purQty), shown(row.purValue), QVariant::fromValue(row.saleQty),
                                 shown(row.saleValue), QVariant::fromValue(row.netQty), shown(row.netValue), shown(row.avgRate),
                                 QVariant::fromValue(row.closeRate), shown(row.mtm)};
        // Position r sits in grid row r + 1 below the headings, so r + 2 rows are needed before
        // its cells are written: the first position (r = 0) needs 2 rows and goes to row 1.
        m_grid->setRows(r + 2);
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setCellText(r + 1, c + 1, cells[c]);
    }
    // Widths are fitted after the cells are filled, since they depend on the text; column 0 is
    // left out.
    for (int c = 1; c <= kNetHeadings.size(); ++c)
        m_grid->autoFit(c);
    // Set last, so a first run that throws leaves the check box without effect on the grid.
    m_shown = true;
}

// --- Net Position on Actual Basis ---------------------------------------------

conetpos_act::conetpos_act(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Net Position on Actual Basis"))
{
    setObjectName(QStringLiteral("conetpos_act"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    QGroupBox *type = optionFrame("Frame1", "Report Type");
    m_asOn = optionButton(type, "Option1", "As On Date");
    m_range = optionButton(type, "Option2", "Date Range");
    // Checked before the toggled signal is connected below, so this call does not reach
    // modeChanged().
    m_asOn->setChecked(true);
    k.widget(type, 1);
    k.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Date From")).onNewRow());
    k.field(Field::date(QStringLiteral("DTP2"), QStringLiteral("To")));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client"), 10).upper());
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("..."), [this] {
        if (const auto c = masters::pickClient(m_session, this))
            m_kit.setText(QStringLiteral("Text1"), c->code);
    }).tip(QStringLiteral("Client Help")));
    k.field(Field::date(QStringLiteral("DTP3"), QStringLiteral("Closing Rate Date")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("First BF")));
    k.button({QStringLiteral("Command1"), QStringLiteral("&View"), {}, [this] { view(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("&Dos Print"), {}, [this] { dosPrint(); }});
    k.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.setText(QStringLiteral("Combo1"), session.exchange);
    const QDate today = proposedDate(session);
    for (const char *box : {"DTP1", "DTP2", "DTP3"})
        k.setDate(QString::fromLatin1(box), today);
    // Listening to one of the two options is enough: it toggles when it is chosen and again when
    // the other one replaces it, and modeChanged() asks m_range for the state.
    connect(m_asOn, &QRadioButton::toggled, this, [this] { modeChanged(); });
    // Brings "First BF" into line with the starting option, "As On Date", which leaves it unticked
    // and disabled.
    modeChanged();
    // Each date proposes the next: from date to the to date, that to the closing rate date.
    k.onLeave(QStringLiteral("DTP1"), [this] { m_kit.setText(QStringLiteral("DTP2"), m_kit.text(QStringLiteral("DTP1"))); });
    // Leaving the to date replaces whatever the closing rate date held, so a closing rate date
    // that differs has to be entered after it.
    k.onLeave(QStringLiteral("DTP2"), [this] { m_kit.setText(QStringLiteral("DTP3"), m_kit.text(QStringLiteral("DTP2"))); });
    // An empty client passes here, so the user can move through the box without filling it in. For
    // an unknown code the refusal carries the box's name along with the message.
    k.onLeave(QStringLiteral("Text1"), [this] {
        const QString code = m_kit.text(QStringLiteral("Text1"));
        if (!code.isEmpty() && !ClientExists(m_session.db(), code))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
    });
}

// "First BF" goes with a date range only. Choosing "As On Date" unticks it as well as disabling
// it, so a tick set earlier does not come back when the user returns to "Date Range".
void conetpos_act::modeChanged()
{
    const bool range = m_range->isChecked();
    if (!range)
        m_kit.setChecked(QStringLiteral("Check1"), false);
    m_kit.setEnabled(QStringLiteral("Check1"), range);
}

// Both dates are passed on in either mode, and dateRange tells the calculation which mode was
// chosen. Like the other readers, it does no checking.
ActualBasisArgs conetpos_act::args() const
{
    ActualBasisArgs a;
    a.exchange = m_kit.text(QStringLiteral("Combo1"));
    a.client = m_kit.text(QStringLiteral("Text1"));
    a.dateRange = m_range->isChecked();
    a.from = m_kit.date(QStringLiteral("DTP1"));
    a.to = m_kit.date(QStringLiteral("DTP2"));
    a.closeDate = m_kit.date(QStringLiteral("DTP3"));
    // Applies the rule of modeChanged() once more, so the flag can't be true without a date range
    // even if the box is ticked by other means.
    a.firstBf = a.dateRange && m_kit.checked(QStringLiteral("Check1"));
    // Comes from the session and not from a box, so the user can't change it in this window.
    a.scope = UserScope::of(m_session);
    return a;
}

// Shared by view() and dosPrint(), so both produce the file in the same way. The arguments are
// checked before the calculation, and the file is written last; an exception on the way means no
// path is returned and the caller goes no further.
QString conetpos_act::writeReport()
{
    const ActualBasisArgs a = args();
    checkActualBasisArgs(m_session.db(), a);
    const ActualBasisReport r = actualBasis(m_session.db(), a, m_session.CompPrefix);
    // The client code is typed text that becomes part of a file name, which is why it passes
    // through checkedPathPart() first.
    const QString path = ui::runTextPath(m_session.db(), QStringLiteral("ActualBasis-") + checkedPathPart(a.client, QStringLiteral("client code")), m_session.exportFolder());
    writeActualBasisReport(path, r);
    return path;
}

QString conetpos_act::view()
{
    const QString path = writeReport();
    ui::OpenAndExporeFile(path);
    return path;
}

void conetpos_act::dosPrint()
{
    // A refused run prints nothing: never an earlier client's report.
    const QString path = writeReport();
    // Reached after writeReport() has returned, so path is the file of this very run.
    ui::printTextFile(report::programPrinter(), path);
}

// --- Client Net (open position) --------------------------------------------

frmclientnetpos::frmclientnetpos(Session &session, QWidget *parent)
    : ui::ReportForm(session, QStringLiteral("Client Net"), parent, Buttons::Own), m_session(session)
{
    setObjectName(QStringLiteral("frmclientnetpos"));
    setAttribute(Qt::WA_DeleteOnClose);
    setViewerCaption(QStringLiteral("Trade Confirmation"));
    auto &k = kit();
    // "All" is added to a copy of the list; the session's own exchanges stay unchanged.
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("All")}));
    k.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("On Date")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Client Code"), 6).upper());
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."), [this] {
        if (const auto c = masters::pickClient(m_session, this))
            kit().setText(QStringLiteral("Text4"), c->code);
    }).tip(QStringLiteral("Client Help")));
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Symbol"), 12).upper());
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] {
        // The symbol picker is given an empty exchange for "All", while args() passes the word
        // "All" on to the calculation. The two conventions must not be mixed up.
        const QString x = kit().text(QStringLiteral("Combo1"));
        if (const auto s = masters::symbolhelp::pick(m_session.db(), x == QLatin1String("All") ? QString() : x, this))
            kit().setText(QStringLiteral("Text6"), *s);
    }).tip(QStringLiteral("Symbol Help")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Include Exchange/Broker Code")));
    QGroupBox *selection = optionFrame("Frame1", "Report Selection");
    m_clientWise = optionButton(selection, "Option1", "Client Wise");
    m_symbolWise = optionButton(selection, "Option2", "Symbol Wise");
    // args() looks at m_symbolWise alone, so client-wise is simply what applies when that option
    // is not chosen.
    m_clientWise->setChecked(true);
    k.widget(selection, 2);
    k.button({QStringLiteral("Command2"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { view(); }});
    k.button({QStringLiteral("Command6"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] { exportReport(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12), [this] { dosPrint(); }});
    k.button(ui::Button::exit(QStringLiteral("Command4")));
    k.key(QKeySequence(Qt::Key_F3), [this] { kit().as<QAbstractButton>(QStringLiteral("Command5"))->click(); });
    k.build();
    // Starts with every exchange, unlike the other windows with an exchange box, which start with
    // the session's own.
    k.setText(QStringLiteral("Combo1"), QStringLiteral("All"));
    k.setDate(QStringLiteral("DTP1"), proposedDate(session));
}

OpenPositionArgs frmclientnetpos::args() const
{
    // kit() can't be called on a const object, so the const is cast away here; the boxes are only
    // read.
    auto &k = const_cast<frmclientnetpos *>(this)->kit();
    OpenPositionArgs a;
    a.exchange = k.text(QStringLiteral("Combo1"));
    a.onDate = k.date(QStringLiteral("DTP1"));
    a.client = k.text(QStringLiteral("Text4"));
    a.symbol = k.text(QStringLiteral("Text6"));
    a.includeClearingMembers = k.checked(QStringLiteral("Check1"));
    a.symbolWise = m_symbolWise->isChecked();
    return a;
}

// Freezes the criteria in m_args and builds the layout from them. It has to run before reader(),
// which takes its arguments from m_args; reading the boxes anew there could give rows that don't
// belong to this layout.
std::optional<report::ReportLayout> frmclientnetpos::prepare()
{
    m_args = args();
    return openPositionLayout(m_args);
}

ui::ReportRead frmclientnetpos::reader(const report::ReportLayout &layout)
{
    // Layout and arguments are captured by value and the database is handed in by the caller, so
    // the returned function uses neither the form nor its boxes. Later changes on screen don't
    // affect a read already prepared.
    return [layout, args = m_args](db::Database &db, const report::Progress &) {
        return std::make_shared<report::Report>(layout, openPositionTable(openPosition(db, args)));
    };
}

void frmclientnetpos::view() { viewReport(); }

// An empty path from exportText() means there is no file: nothing is announced and false is
// returned, which dosPrint() relies on.
bool frmclientnetpos::exportReport()
{
    const QString path = exportText();
    if (path.isEmpty())
        return false;
    Messages::current().show(QStringLiteral("File Exported Successfully\n") + QDir::toNativeSeparators(path), QStringLiteral("Message"),
                             Messages::Icon::Information);
    return true;
}

void frmclientnetpos::dosPrint()
{
    // Printing depends on a successful export, because printLastText() names no file itself;
    // without the test, a run that exported nothing could go on to print. The export message
    // therefore appears before the printing too.
    if (exportReport())
        printLastText();
}

// --- Expiry List -------------------------------------------------------------

expirylist::expirylist(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Expiry List"))
{
    setObjectName(QStringLiteral("expirylist"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")));
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Days After Date"),
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
    k.section(QString(), 1);
    m_grid = makeGrid("Grid1");
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("&View"), {}, [this] { view(); }});
    k.button(ui::Button::exit(QStringLiteral("Command4"), QStringLiteral("&Exit")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.setText(QStringLiteral("Combo1"), session.exchange);
    k.setDate(QStringLiteral("Text1"), proposedDate(session));
    // The widest choice of the list, 1 to 5 days, is the starting one.
    k.setText(QStringLiteral("Combo2"), QStringLiteral("5"));
    // Two columns are used, 1 and 2; column 0 stays empty, as in the other grids.
    m_grid->setCols(3);
    m_grid->setCellText(0, 1, QStringLiteral("Symbol"));
    m_grid->setCellText(0, 2, QStringLiteral("Expirydate"));
}

ExpiryListArgs expirylist::args() const
{
    ExpiryListArgs a;
    a.exchange = m_kit.text(QStringLiteral("Combo1"));
    a.from = m_kit.date(QStringLiteral("Text1"));
    // toInt() gives 0 for text that isn't a whole number; the entries of the list, "1" to "5", all
    // convert.
    a.days = m_kit.text(QStringLiteral("Combo2")).toInt();
    return a;
}

void expirylist::view()
{
    // Fetched before the grid is touched, so an exception leaves the earlier list standing.
    const QList<ExpiryRow> rows = expiryList(m_session.db(), args());
    // Dropping to the heading row first removes the previous list before room is made for the new
    // one. Three contracts then give 4 rows, and an empty result leaves just the headings.
    m_grid->setRows(1);
    m_grid->setRows(int(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r) {
        m_grid->setCellText(r + 1, 1, rows[r].symbol);
        m_grid->setCellText(r + 1, 2, rows[r].expiry.toString(QStringLiteral("dd-MM-yyyy")));
    }
    m_grid->autoFit(1);
    m_grid->autoFit(2);
}

// --- Order Trade Percentage ----------------------------------------------------

FrmOrdtrdper::FrmOrdtrdper(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Order Trade Percentage(%)"))
{
    setObjectName(QStringLiteral("FrmOrdtrdper"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Date")));
    QGroupBox *views = optionFrame("Frame1", "");
    // The positions in this list carry meaning: selectedView() takes index 1 as Query1 and index 2
    // as Query2, and option() hands the buttons out by the same index.
    m_options = {optionButton(views, "Option1", "Default"), optionButton(views, "Option2", "Query1"),
                 optionButton(views, "Option3", "Query2")};
    m_options[1]->setToolTip(QStringLiteral("Dolveth"));
    m_options[0]->setChecked(true);
    k.widget(views, 2);
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Trade Per(%) >=")).onNewRow());
    k.field(Field::text(QStringLiteral("Text1"), QString(), 10));
    k.section(QString(), 1);
    m_grid = makeGrid("Grid1");
    k.widget(m_grid, 1);
    k.section(QString(), 2);
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Export (xls)")).spanning(2));
    k.button({QStringLiteral("Command1"), QStringLiteral("Show"), {}, [this] { show_(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Export"), {}, [this] { exportGrid(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Print"), {}, [this] { print(); }});
    k.button(ui::Button::exit(QStringLiteral("Command4"), QStringLiteral("Exit")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.setDate(QStringLiteral("DTP1"), proposedDate(session));
    k.setText(QStringLiteral("Text1"), QStringLiteral("0"));
    // A proposal the user may overwrite; exportGrid() uses whatever path the box holds when Export
    // is pressed.
    k.setText(QStringLiteral("Text2"), QDir(session.exportFolder()).filePath(QStringLiteral("TradePer.xlsx")));
    k.onLeave(QStringLiteral("Text1"), [this] { percentLeft(); });
    // Headings for the empty grid; show_() replaces them with those of the view it has read.
    fillHeadings({QStringLiteral("User ID"), QStringLiteral("No Of Orders"), QStringLiteral("No Of Trades"),
                  QStringLiteral("Trade Per %"), QStringLiteral("No Of CTCL")});
}

// Empty text is accepted, and so is "0", since the test asks whether a number could be parsed and
// not whether it differs from zero. Text such as "abc" is cleared and the user is warned, but no
// exception is thrown.
void FrmOrdtrdper::percentLeft()
{
    const QString t = m_kit.text(QStringLiteral("Text1"));
    if (t.isEmpty() || Decimal::parse(t))
        return;
    m_kit.setText(QStringLiteral("Text1"), QString());
    Messages::current().show(QStringLiteral("Not Valid Per (%)"), QStringLiteral("Validate"), Messages::Icon::Warning);
}

OrderTradeView FrmOrdtrdper::selectedView() const
{
    if (m_options[1]->isChecked())
        return OrderTradeView::Query1;
    if (m_options[2]->isChecked())
        return OrderTradeView::Query2;
    // Also the answer when neither query option is checked, so there is no invalid state to
    // handle.
    return OrderTradeView::Default;
}

// Resets the grid for a view: the old rows go, and the column count follows the headings plus the
// empty column 0. Five headings give 6 columns. Rows must be added after this call, since it cuts
// them back to one.
void FrmOrdtrdper::fillHeadings(const QStringList &headings)
{
    m_grid->setRows(1);
    m_grid->setCols(int(headings.size()) + 1);
    for (int c = 0; c < headings.size(); ++c)
        m_grid->setCellText(0, c + 1, headings[c]);
}

void FrmOrdtrdper::show_()
{
    // Empty or not a number lists every row, as 0 does.
    const Decimal minPercent = Decimal::parse(m_kit.text(QStringLiteral("Text1"))).value_or(Decimal());
    // The day's table is named from the date and view on screen when Show is pressed.
    m_shown = orderTradeView(m_session.db(), m_kit.date(QStringLiteral("DTP1")), selectedView(), minPercent);
    // The result brings its own headings because the number and meaning of the columns change with
    // the view.
    fillHeadings(m_shown.headings);
    m_grid->setRows(int(m_shown.rows.size()) + 1);
    for (int r = 0; r < m_shown.rows.size(); ++r)
        for (int c = 0; c < m_shown.rows[r].size(); ++c)
            m_grid->setCellText(r + 1, c + 1, m_shown.rows[r][c]);
    for (int c = 1; c <= m_shown.headings.size(); ++c)
        m_grid->autoFit(c);
}

void FrmOrdtrdper::exportGrid()
{
    const QString path = m_kit.text(QStringLiteral("Text2"));
    // Checked before writing, so an empty box gives a message and no export is tried.
    if (path.isEmpty()) {
        Messages::current().show(QStringLiteral("Please Specify Name For Export File"), QStringLiteral("Valdiate"), Messages::Icon::Warning);
        return;
    }
    // A failed write throws to the kit's handler: it is told, never reported as exported.
    m_grid->exportXlsx(path);
    Messages::current().show(QStringLiteral("File Exported As ") + path, QStringLiteral("Message"), Messages::Icon::Information);
}

// Prints what the grid holds, without reading the database again: row 0 of the grid supplies the
// column captions and the remaining rows the data.
void FrmOrdtrdper::print()
{
    report::ReportLayout l;
    l.name = QStringLiteral("TradePer");
    l.title = QStringLiteral("Order Trade Percentage(%)");
    l.setText(QStringLiteral("Date"), QStringLiteral("Date: ") + m_kit.text(QStringLiteral("DTP1")));
    l.grandTotal = false;
    report::ReportTable t;
    const QList<QStringList> shownRows = m_grid->shownRows();
    // value(0) gives an empty list if the grid returns no rows, where indexing would be out of
    // range.
    const QStringList headings = shownRows.value(0);
    for (int c = 0; c < headings.size(); ++c) {
        // Columns get made-up field names, C1, C2 and so on, since the headings vary by view. The
        // same name goes into the table's fields and the layout's column, which ties the two
        // together.
        const QString field = QStringLiteral("C%1").arg(c + 1);
        t.fields << field;
        report::ReportColumn col;
        col.field = field;
        col.caption = headings[c];
        // At least 12 characters wide, more for a longer heading: "User ID" with 7 gets 12, a
        // heading of 15 gets 15.
        col.width = std::max<int>(12, int(headings[c].size()));
        // The first column is set to the left, in Query2 the second as well; the others go to the
        // right.
        col.align = c == 0 || (selectedView() == OrderTradeView::Query2 && c == 1) ? report::Align::Left : report::Align::Right;
        l.columns << col;
    }
    // Starts at 1 because row 0 has already been used for the captions.
    for (int r = 1; r < shownRows.size(); ++r) {
        QVariantList row;
        for (const QString &cell : shownRows[r])
            row << cell;
        t.rows << row;
    }
    // Has to come before the report is built from l, as the printer is looked up from the report's
    // own layout below.
    ui::selectDotMatrixPrinter(l);
    report::Report rep(l, t);
    // The path is kept for lastPrintFile() and is the one printed next, so both refer to the same
    // file.
    m_printed = ui::writeRunText(m_session.db(), rep, m_session.exportFolder());
    ui::printTextFile(report::printerFor(rep.layout()), m_printed);
}

// Each registration pairs an id with a function that creates the window on the heap. The ids are
// plain text and don't simply repeat the class names: "m_clientnetpos" creates frmclientnetpos and
// "m_ordtrdper" creates FrmOrdtrdper, so renaming a class leaves its id as it is.
KOVRA_REGISTER_FORM("m_compcr_net", [](Session &s, QWidget *parent) -> QWidget * { return new compcr_net(s, parent); });
KOVRA_REGISTER_FORM("m_conetpos_act", [](Session &s, QWidget *parent) -> QWidget * { return new conetpos_act(s, parent); });
KOVRA_REGISTER_FORM("m_clientnetpos", [](Session &s, QWidget *parent) -> QWidget * { return new frmclientnetpos(s, parent); });
KOVRA_REGISTER_FORM("m_expirylist", [](Session &s, QWidget *parent) -> QWidget * { return new expirylist(s, parent); });
KOVRA_REGISTER_FORM("m_ordtrdper", [](Session &s, QWidget *parent) -> QWidget * { return new FrmOrdtrdper(s, parent); });

} // namespace kovra::positions
