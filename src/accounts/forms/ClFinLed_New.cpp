/*
 * Shows one account's ledger for a set of filters, with its balances, a narration search,
 * drill-down and exports, plus a dialog for the bill behind a line. load() sets the default
 * filters and empties the ledger; showLedger() reads the database into m_ledger, keeps the filters
 * in m_shown and has fill() draw the lines and figures. Grid row i stands for m_ledger.lines[i],
 * and filterRows(), hover() and drill() all rely on that match. The text or PDF statement is built
 * again from the database, while the workbook is written from m_ledger as it stands.
 */
#include "accounts/forms/ClFinLed_New.h"
#include "masters/forms/clienthelp.h"

#include "accounts/forms/Pickers.h"
#include "accounts/forms/Vou_Entry.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "common/ShowError.h"
#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "report/TextReport.h"
#include "schema/Schema.h"
#include "ui/ExportFile.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/WorkArea.h"

#include <QDir>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace kovra::accounts {

using ui::Field;

namespace {
// The window destroys itself on close, and QPointer then turns null by itself. A plain pointer
// would be left dangling for the next instance() call.
QPointer<ClFinLed_New> g_ledger;
}

// Creates the boxes, grid and buttons first and calls load() last, because load() sets the boxes
// by name and shapes the grid, so both must exist by then. The names given here are the keys used
// by args(), fill() and load(); renaming one means changing it in all of them.
ClFinLed_New::ClFinLed_New(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Client Financial Ledger"))
{
    setObjectName(QStringLiteral("ClFinLed_New"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 4, QStringLiteral("FrameFilter"));
    k.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange")).upper());
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client Code"))
                .column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE")))
                .upper());
    // the account's name: a client's or a ledger head's
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Name")).readonly().spanning(2));
    k.field(Field::date(QStringLiteral("Text11"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("Text12"), QStringLiteral("Date To")));
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Selection"), ledgerSelections()));
    k.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("Order By"),
                        {QStringLiteral("Date"), QStringLiteral("Narration"), QStringLiteral("Value Date"), QStringLiteral("Bill No")}));
    k.field(Field::text(QStringLiteral("Text14"), QStringLiteral("Search Narr")));
    k.field(Field::text(QStringLiteral("Text13"), QStringLiteral("Export File")).spanning(2));
    k.section(QString(), 4, QStringLiteral("FrameChecks"));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("On Real Date Basis")));
    k.field(Field::check(QStringLiteral("Check7"), QStringLiteral("Ingnore Opening Balance")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Include NSE Cash")));
    k.field(Field::check(QStringLiteral("Check6"), QStringLiteral("Include Security Val")));
    k.field(Field::check(QStringLiteral("Check5"), QStringLiteral("Exclude OPTMTM Bal")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Show Margin")));
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Export In PDF")));
    k.field(Field::check(QStringLiteral("Check8"), QStringLiteral("Include Unreleased Voucher")));
    k.section(QString(), 1, QStringLiteral("FrameGrid"));
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setMinimumHeight(240);
    m_grid->setMouseTracking(true);
    // Mouse events of an item view arrive at its viewport, so the filter is installed there and
    // eventFilter() compares against it. Mouse tracking, set above, delivers moves with no button
    // held; without it hover() would react just while dragging.
    m_grid->viewport()->installEventFilter(this);
    k.widget(m_grid, 1);
    k.section(QString(), 4, QStringLiteral("FrameFigures"));
    for (const auto &[name, caption] : {std::pair("Text6", "Opening Bal."), std::pair("Text15", "Closing Bal."),
                                        std::pair("Text3", "Daily Margin A/c Bal."), std::pair("Text4", "MTM A/c Bal."),
                                        std::pair("Text5", "Cash Margin A/c Bal."), std::pair("Text7", "Closing Bal.+ Other A/c Bal"),
                                        std::pair("Text18", "Security Bal"), std::pair("Text16", "UnReleased Voucher Balance"),
                                        std::pair("Text17", "Last Modified By"), std::pair("Text8", "Total Debit"),
                                        std::pair("Text9", "Total Credit"), std::pair("Text10", "Net Balance")}) {
        // The figures are money: two places, right-aligned; the user's name is text.
        if (QLatin1String(name) == QLatin1String("Text17"))
            k.field(Field::text(QString::fromLatin1(name), QString::fromLatin1(caption)).readonly());
        else
            k.field(Field::number(QString::fromLatin1(name), QString::fromLatin1(caption)).readonly());
    }
    m_label21 = new QLabel;
    m_label21->setObjectName(QStringLiteral("Label21"));
    k.widget(m_label21, 1);
    k.button({QStringLiteral("Command2"), QStringLiteral("&Show(F8)"), Qt::Key_F8, [this] { showLedger(); }});
    // Refresh goes back to the starting state: load() resets the dates and lists and clears the
    // account and its ledger. It does not read the current account again; Show does that.
    k.button({QStringLiteral("Command3"), QStringLiteral("&Refresh(F2)"), Qt::Key_F2, [this] { load(); }});
    k.button({QStringLiteral("Command6"), QStringLiteral("Export(F7)"), Qt::Key_F7, [this] { exportFile(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("&Print(F12)"), Qt::Key_F12, [this] { print(); }});
    k.button({QStringLiteral("Command5"), QStringLiteral("&Exit(Esc)"), {}, [this] { close(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    QMenu *menu = k.optionsMenu();
    auto *help = menu->addAction(QStringLiteral("Client Help"));
    help->setObjectName(QStringLiteral("m_chelp"));
    help->setShortcut(Qt::Key_F3);
    // With this context F3 works while the focus is in this window or one of its children. The
    // addAction() below ties the action to the window itself, as the context is judged from the
    // widget that holds the action.
    help->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(help);
    connect(help, &QAction::triggered, this, [this] { m_kit.guarded([this] { clientHelp(); }); });
    auto *excel = menu->addAction(QStringLiteral("Export To Excel"));
    excel->setObjectName(QStringLiteral("m_exptoexcel"));
    connect(excel, &QAction::triggered, this, [this] { m_kit.guarded([this] { exportToExcel(); }); });

    // A model index counts columns from 0 and drill() counts them from 1, hence the + 1: a click
    // on Billno, index 2, arrives as 3. The row is passed unchanged, from 0.
    connect(m_grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &i) { m_kit.guarded([this, i] { drill(i.row(), i.column() + 1); }); });
    connect(k.as<QLineEdit>(QStringLiteral("Text14")), &QLineEdit::textChanged, this, [this] { filterRows(); });
    // Leaving the box empty raises no message, so the user can pass through it. Otherwise the code
    // is written back in upper case before the lookup, the same form args() uses. An unknown code
    // gives a message and stays in the box to be corrected, whereas clientHelp() clears it.
    k.onLeave(QStringLiteral("Text1"), [this] {
        const QString code = m_kit.text(QStringLiteral("Text1")).toUpper();
        if (code.isEmpty())
            return;
        m_kit.setText(QStringLiteral("Text1"), code);
        if (ClientExists(m_session.db(), code))
            m_kit.setText(QStringLiteral("Text2"), GetPartyName(m_session.db(), code));
        else
            Messages::current().information(QStringLiteral("Invalid Client!"));
    });
    resize(1200, 620);
    load();
}

// Keeps one ledger window at a time: the first call creates it, later calls return the same one
// until it is closed. The session and parent are used just when a window is created, so a later
// call with another parent does not move the window.
ClFinLed_New *ClFinLed_New::instance(Session &session, QWidget *parent)
{
    if (!g_ledger)
        g_ledger = new ClFinLed_New(session, parent);
    return g_ledger;
}

// Puts the form in its starting state, from the constructor and from Refresh. Clearing m_ledger
// makes the row checks in hover() and drill() turn down the blank rows, and clearing m_shown makes
// the next export take the filters on screen instead of those of an earlier Show.
void ClFinLed_New::load()
{
    db::Database &db = m_session.db();
    m_kit.setItems(QStringLiteral("Combo1"), m_session.exchanges + QStringList{QStringLiteral("All")});
    m_kit.setText(QStringLiteral("Combo3"), QStringLiteral("Date"));
    // Index -1 leaves the selection list with nothing chosen, so no selection is assumed for the
    // user.
    m_kit.as<QComboBox>(QStringLiteral("Combo2"))->setCurrentIndex(-1);
    if (Settings::flag(QStringLiteral("LedgerIncludeEquity"), m_session.CompPrefix))
        m_kit.setChecked(QStringLiteral("Check2"), true);
    // The setting is worded the other way round from the box: flag on leaves Show Margin unticked,
    // flag off ticks it.
    m_kit.setChecked(QStringLiteral("Check3"), !Settings::flag(QStringLiteral("LedgerMarginUnticked"), m_session.CompPrefix));
    const QString yearExchange = Settings::flag(QStringLiteral("LedgerYearOfNse"), m_session.CompPrefix) ? QStringLiteral("NSE")
                                                                                                        : m_session.exchange;
    // The date range comes from the year of NSE or of the session's exchange, depending on the
    // setting above, although the exchange box itself starts at "All". Each end is checked on its
    // own, so a year with a valid start and no valid end changes Date From and leaves Date To
    // alone.
    const LedgerYear year = ledgerYear(db, yearExchange);
    if (year.from.isValid())
        m_kit.setDate(QStringLiteral("Text11"), year.from);
    if (year.to.isValid())
        m_kit.setDate(QStringLiteral("Text12"), year.to);
    const bool hideValueDate = year.hideValueDate;
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("All"));
    auto *cells = m_grid->cells();
    const QStringList heads{QStringLiteral("Date"),  QStringLiteral("Narration"), QStringLiteral("Billno"),
                            QStringLiteral("Cheque No"), QStringLiteral("Value Date"), QStringLiteral("Debit"),
                            QStringLiteral("Credit"), QStringLiteral("Net Bal."), QString()};
    // Fifteen blank rows stand in the grid until the first Show. The ninth column has no heading;
    // fill() puts the line's key there and it is hidden below.
    cells->setShape(15, int(heads.size()));
    for (int c = 0; c < heads.size(); ++c) {
        cells->column(c).heading = heads[c];
        cells->columnChanged(c);
    }
    // Formats and alignment count columns from 1, unlike the heads list: 6, 7 and 8 are Debit,
    // Credit and Net Bal., while 1 and 5 below are Date and Value Date.
    for (int c : {6, 7, 8}) {
        m_grid->setColumnFormat(c, QStringLiteral("0.00"));
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_grid->setColumnFormat(1, QStringLiteral("dd-MM-yyyy"));
    m_grid->setColumnFormat(5, QStringLiteral("dd-MM-yyyy"));
    // Hiding and widths count columns from 0: 8 is the key, 4 is Value Date, 1 is Narration and 2
    // is Billno. A column added in the middle shifts both sets of numbers, and the column test in
    // drill() too.
    m_grid->setColumnHidden(8, true);
    m_grid->setColumnHidden(4, hideValueDate);
    m_grid->setColumnWidth(1, 300);
    m_grid->setColumnWidth(2, 170);
    for (const char *box : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text15", "Text8", "Text9", "Text10"})
        m_kit.setText(QString::fromLatin1(box), QString());
    m_kit.setText(QStringLiteral("Text13"), QDir(m_session.exportFolder()).filePath(QStringLiteral("report.txt")));
    m_ledger = ClientLedger{};
    m_shown.reset();
}

// Collects the filters from the boxes as they are now. Check6 and Check4 are left out on purpose
// of the structure: showLedger() reads the first for the security value and FinExport() the second
// for the PDF, so a change to Check4 after a Show still counts for the next export.
ClientLedgerArgs ClFinLed_New::args() const
{
    ClientLedgerArgs a;
    a.code = m_kit.text(QStringLiteral("Text1")).toUpper();
    a.from = m_kit.date(QStringLiteral("Text11"));
    a.to = m_kit.date(QStringLiteral("Text12"));
    a.exchange = m_kit.text(QStringLiteral("Combo1"));
    a.selection = m_kit.text(QStringLiteral("Combo2"));
    a.orderBy = m_kit.text(QStringLiteral("Combo3"));
    a.realDate = m_kit.checked(QStringLiteral("Check1"));
    a.ignoreOpening = m_kit.checked(QStringLiteral("Check7"));
    a.includeEquity = m_kit.checked(QStringLiteral("Check2"));
    a.excludeOptMtm = m_kit.checked(QStringLiteral("Check5"));
    a.showMargin = m_kit.checked(QStringLiteral("Check3"));
    a.includeUnreleased = m_kit.checked(QStringLiteral("Check8"));
    return a;
}

void ClFinLed_New::showLedger()
{
    const ClientLedgerArgs a = args();
    // The filters are checked before anything is read. m_shown is set after clientLedger() has
    // returned, so if either call throws, m_ledger and m_shown both keep the state of the previous
    // Show and still belong together.
    checkLedgerArgs(a);
    m_ledger = clientLedger(m_session.db(), a);
    m_shown = a;
    fill();
    // The security value is worked out apart from the ledger, for the same account and as of the
    // end date, so its cost is paid just when the box is ticked.
    if (m_kit.checked(QStringLiteral("Check6")))
        m_kit.setNumber(QStringLiteral("Text18"), securityValue(m_session.db(), a.code, a.to));
}

// Redraws the grid and the figures from m_ledger without touching the database. The values in each
// row follow the order of the headings set in load(), with the key last, in the hidden column.
void ClFinLed_New::fill()
{
    auto *cells = m_grid->cells();
    cells->setShape(0, cells->columnCount());
    QList<QVariantList> rows;
    for (const auto &l : m_ledger.lines)
        rows << QVariantList{l.date, l.narr, l.billNo, l.chqNo, l.valueDate, QVariant::fromValue(l.debit),
                             QVariant::fromValue(l.credit), QVariant::fromValue(l.balance), l.key};
    // Short ledgers are padded to ten rows: 3 lines get 7 blank ones, 12 lines get none. The
    // padding has no entry in m_ledger.lines, so code that starts from a grid row must compare it
    // with lines.size() first, as hover() and drill() do.
    while (rows.size() < 10)
        rows << QVariantList{};
    cells->appendRows(rows);
    for (int i = 0; i < m_ledger.lines.size(); ++i)
        if (m_ledger.lines[i].openable)
            cells->setRowColour(i, QColor(236, 244, 255)); // a line that opens its voucher or bill
    // The new rows know nothing of the text in the search box, so the filter is applied again
    // after each fill.
    filterRows();
    // One sign for the window, the grid's: credit above zero, debit below. The
    // closing balance was shown without its sign beside a signed net balance.
    m_kit.setNumber(QStringLiteral("Text6"), m_ledger.opening);
    m_kit.setNumber(QStringLiteral("Text3"), m_ledger.dailyMargin);
    m_kit.setNumber(QStringLiteral("Text4"), m_ledger.mtm);
    m_kit.setNumber(QStringLiteral("Text5"), m_ledger.cashMargin);
    m_kit.setNumber(QStringLiteral("Text7"), m_ledger.closingPlusOther);
    m_kit.setNumber(QStringLiteral("Text15"), m_ledger.closing);
    m_kit.setNumber(QStringLiteral("Text9"), m_ledger.totalCredit);
    m_kit.setNumber(QStringLiteral("Text8"), m_ledger.totalDebit);
    m_kit.setNumber(QStringLiteral("Text10"), m_ledger.closing);
    m_kit.setNumber(QStringLiteral("Text16"), m_ledger.unreleased);
    // The word and colour repeat the sign of the closing balance: -250.00 shows " Debit" in red,
    // 250.00 " Credit" in green, and zero shows no word at all.
    const int sign = m_ledger.closing.sign();
    m_label21->setText(sign > 0 ? QStringLiteral(" Credit") : sign < 0 ? QStringLiteral(" Debit") : QString());
    m_label21->setStyleSheet(sign < 0 ? QStringLiteral("color: rgb(255,0,0)") : QStringLiteral("color: rgb(0,128,0)"));
}

// The search box narrows the rows already shown; nothing is read again.
void ClFinLed_New::filterRows()
{
    // Matches the start of the narration, not any part of it, and ignores case: "by c" keeps "By
    // Cash" and hides "Paid by cash". An empty box shows every line again. Hiding leaves the row
    // numbers as they are, so row i still means line i.
    const QString prefix = m_kit.text(QStringLiteral("Text14")).toUpper();
    for (int i = 0; i < m_ledger.lines.size(); ++i)
        m_grid->setRowHidden(i, !prefix.isEmpty() && !m_ledger.lines[i].narr.toUpper().startsWith(prefix));
}

// Runs for each mouse move over a valid cell, so it uses what is already in m_ledger and makes no
// query. Blank padding rows and lines whose source is not 'L' are passed over.
void ClFinLed_New::hover(int row)
{
    if (row < 0 || row >= m_ledger.lines.size() || m_ledger.lines[row].source != QLatin1Char('L'))
        return;
    const auto &l = m_ledger.lines[row];
    m_grid->setToolTip(l.exchange);
    m_kit.setText(QStringLiteral("Text17"), l.user);
}

bool ClFinLed_New::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseMove) {
        const QModelIndex i = m_grid->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (i.isValid())
            hover(i.row());
    }
    // The move is watched, not consumed: handing it to the base class lets the grid go on handling
    // it as usual.
    return QWidget::eventFilter(watched, event);
}

// Opens what lies behind a line when its Billno cell, column 3 counted from 1, is clicked. Other
// columns, padding rows and lines whose source is not 'L' do nothing. The line's key is resolved
// by drillTarget() into a voucher or a bill; any other kind is ignored.
void ClFinLed_New::drill(int row, int col)
{
    if (col != 3 || row < 0 || row >= m_ledger.lines.size())
        return;
    const ClientLedgerLine &l = m_ledger.lines[row];
    if (l.source != QLatin1Char('L'))
        return;
    const DrillTarget t = drillTarget(m_session.db(), l.key);
    if (t.kind == DrillTarget::Voucher) {
        Vou_Entry *v = Vou_Entry::instance(m_session, nullptr);
        // A voucher that vouedit() declines is not shown, and the ledger is left as it is.
        if (!v->vouedit(t.vouType, t.controlNo, DateText::format(l.date), t.billNo, true, t.exchange))
            return;
        v->DrillFromFin = true;
        ui::showWindow(v);
        v->raise();
        // Reads the ledger again with the filters now on screen. This replaces m_ledger, and l
        // refers into its lines, so l must not be used after this call.
        showLedger();
    } else if (t.kind == DrillTarget::Bill) {
        // The dialog lives on the stack and runs modally, so it is gone when this branch ends. The
        // bill date travels as text and is parsed back in the dialog's constructor.
        clfinled_MTMEXP bill(m_session, l.exchange, m_kit.text(QStringLiteral("Text1")), t.billNo, DateText::format(l.valueDate), this);
        // The title is changed after construction because the constructor sets its own from the
        // bill's caption.
        if (t.expiryDay)
            bill.setWindowTitle(QStringLiteral("Client Expiry Bill"));
        ui::runModal(bill);
    }
}

// Picks a client from a list. An empty box goes straight to the picker; a code that does not exist
// is cleared and refused, and the throw means the picker does not open that time. Closing the
// picker without a choice leaves code and name as they were.
void ClFinLed_New::clientHelp()
{
    const QString code = m_kit.text(QStringLiteral("Text1")).toUpper();
    if (!code.isEmpty() && !ClientExists(m_session.db(), code)) {
        m_kit.setText(QStringLiteral("Text1"), QString()); // the wrong code does not stay
        throw Refusal(QStringLiteral("Invalid Client!"), QStringLiteral("Text1"), QStringLiteral("Message"));
    }
    if (const auto chosen = masters::pickClient(m_session, this)) {
        m_kit.setText(QStringLiteral("Text1"), chosen->code);
        m_kit.setText(QStringLiteral("Text2"), chosen->name);
    }
}

bool ClFinLed_New::FinExport(const QString &file)
{
    // The filters of the last Show, or those on screen before any Show.
    const ClientLedgerArgs a = m_shown.value_or(args());
    auto report = ledgerStatement(m_session.db(), a, m_session.CompanyName);
    if (m_kit.checked(QStringLiteral("Check4")))
        report->exportPdf(workFile(QStringLiteral("report.pdf")));
    else
        report->writeText(file);
    return true;
}

void ClFinLed_New::print()
{
    if (FinExport(workFile(QStringLiteral("report.txt"))))
        report::runPrintBatch(QStringLiteral("print"));
}

void ClFinLed_New::exportFile()
{
    if (FinExport(m_kit.text(QStringLiteral("Text13"))))
        Messages::current().information(QStringLiteral("Financial Ledger Exported Successfully!"));
}

void ClFinLed_New::exportToExcel()
{
    const ClientLedgerArgs a = m_shown.value_or(args());
    // The client code becomes part of a file name, so it goes through checkedPathPart() first;
    // code AB12 gives AB12_FinLedger.xlsx in the export folder.
    const QString file = QDir(m_session.exportFolder()).filePath(checkedPathPart(a.code, QStringLiteral("client code")) + QStringLiteral("_FinLedger.xlsx"));
    // Unlike FinExport(), this writes the lines already held in m_ledger, so the workbook carries
    // what the last Show read and not later postings. The search box hides rows in the grid alone;
    // hidden lines are still in m_ledger and are written too.
    writeLedgerWorkbook(file, m_ledger, a, m_session.CompanyName, m_kit.text(QStringLiteral("Text2")));
    Messages::current().information(QStringLiteral("File Export to ") + file);
    ui::OpenAndExporeFile(file);
}

// --- the bill view --------------------------------------------------------------------------

clfinled_MTMEXP::clfinled_MTMEXP(Session &session, const QString &v_exch, const QString &v_client, const QString &V_billno,
                                 const QString &v_BillDate, QWidget *parent)
    : QDialog(parent), m_kit(this, QStringLiteral("Client MTM/Difference Bill"))
{
    setObjectName(QStringLiteral("clfinled_MTMEXP"));
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client")).readonly());
    k.field(Field::text(QStringLiteral("Text2"), QString()).readonly());
    k.field(Field::text(QStringLiteral("Text12"), QStringLiteral("Exchange")).readonly());
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Bill No")).readonly());
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Bill Date")).readonly());
    k.section(QString(), 1);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setMinimumHeight(220);
    k.widget(m_grid, 1);
    // The bill is read before the amount boxes are made because several of their captions come
    // from it. A date text that cannot be parsed is passed on as a null date.
    const ClientBill b = clientBill(session.db(), v_exch, DateText::parse(v_BillDate).value_or(QDate()), V_billno, v_client);
    k.section(QString(), 3);
    // Adds one read-only amount box and fills it in the same step, so the order of the calls below
    // is the order of the boxes on the form.
    auto amount = [&](const char *name, const QString &caption, const Decimal &v) {
        k.field(Field::number(QString::fromLatin1(name), caption).readonly());
        k.setNumber(QString::fromLatin1(name), v);
    };
    amount("Text5", QStringLiteral("Total Sale Value"), b.totalSale);
    amount("Text21", QStringLiteral("Sale Turnover"), b.saleTurnover);
    amount("Text27", QStringLiteral("CGST"), b.cgst);
    amount("Text6", QStringLiteral("Total Buy Value"), b.totalPurchase);
    amount("Text20", QStringLiteral("Buy Turnover"), b.buyTurnover);
    amount("Text28", QStringLiteral("SGST"), b.sgst);
    amount("Text9", QStringLiteral("Net Value"), b.netValue());
    amount("Text7", QStringLiteral("Brokerage"), b.brokerage);
    amount("Text29", QStringLiteral("IGST"), b.igst);
    amount("Text11", QStringLiteral("Transaction Tax"), b.nsetax);
    amount("Text8", QStringLiteral("Service Tax"), b.stax);
    amount("Text30", QStringLiteral("UTT"), b.utt);
    // The names of the stamp charge and of tax1 to tax4 belong to the bill. With a stampName of
    // "Stamp Duty" this box gets that caption and Text15 becomes "STAX on Stamp Duty".
    amount("Text13", b.stampName, b.stamp);
    amount("Text14", QStringLiteral("Stax On Trxn. Tax"), b.staxTurn);
    amount("Text10", QStringLiteral("Net Amount"), b.netAmt);
    amount("Text16", b.tax1Name, b.tax1);
    amount("Text15", QStringLiteral("STAX on ") + b.stampName, b.staxStamp);
    amount("Text25", QStringLiteral("Swachh Bharat Cess"), b.sbc);
    amount("Text17", QStringLiteral("STAX on ") + b.tax1Name, b.staxTax1);
    amount("Text24", b.tax4Name, b.tax4);
    amount("Text26", QStringLiteral("Krishi Kalyan Cess"), b.kkc);
    amount("Text18", b.tax2Name, b.tax2);
    amount("Text19", QStringLiteral("STAX on ") + b.tax2Name, b.staxTax2);
    amount("Text22", b.tax3Name, b.tax3);
    amount("Text23", QStringLiteral("STAX on ") + b.tax3Name, b.staxTax3);
    k.button({QStringLiteral("Command1"), QStringLiteral("Close"), {}, [this] { accept(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    setWindowTitle(b.caption);
    k.setText(QStringLiteral("Text1"), v_client);
    k.setText(QStringLiteral("Text2"), GetPartyName(session.db(), v_client));
    k.setText(QStringLiteral("Text12"), v_exch);
    k.setText(QStringLiteral("Text3"), V_billno);
    k.setText(QStringLiteral("Text4"), v_BillDate);
    auto *cells = m_grid->cells();
    const QStringList heads{QStringLiteral("Contract"),   QStringLiteral("MULTIPLIER"),     QStringLiteral("Qty"),
                            QStringLiteral("Mkt.Rate"),   QStringLiteral("Brok"),           QStringLiteral("Purchase Value"),
                            QStringLiteral("Sale Value"), QStringLiteral("tradestatus"),    QStringLiteral("Buy_Turn"),
                            QStringLiteral("Sale_Turn")};
    cells->setShape(0, int(heads.size()));
    for (int c = 0; c < heads.size(); ++c) {
        cells->column(c).heading = heads[c];
        cells->columnChanged(c);
    }
    QList<QVariantList> rows;
    // The values must keep the order of the headings above, ten of each, as they are matched by
    // position alone.
    for (const auto &l : b.lines)
        rows << QVariantList{l.contract, QVariant::fromValue(l.multiplier), QVariant::fromValue(l.qty), QVariant::fromValue(l.rate),
                             QVariant::fromValue(l.brok), QVariant::fromValue(l.purchase), QVariant::fromValue(l.sale), l.status,
                             QVariant::fromValue(l.buyTurn), QVariant::fromValue(l.saleTurn)};
    cells->appendRows(rows);
    // Counted from 1 again: Purchase Value, Sale Value, Buy_Turn and Sale_Turn get two decimals.
    // The width below counts from 0 and widens Contract.
    for (int c : {6, 7, 9, 10})
        m_grid->setColumnFormat(c, QStringLiteral("0.00"));
    m_grid->setColumnWidth(0, 180);
    resize(1000, 600);
}

} // namespace kovra::accounts

// Going through instance() means that opening the form again while it is open returns the same
// window with its ledger still in it.
KOVRA_REGISTER_FORM("m_clfinled", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return kovra::accounts::ClFinLed_New::instance(s, parent);
});
