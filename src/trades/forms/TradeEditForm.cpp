/*
 * Edits a day's trades in a grid, in one of two modes chosen by m_after: before or after transfer.
 * Show turns the boxes into a filter, reads the lines and remembers them with the scope they came
 * from; Save sends the grid's lines, the remembered ones and the pending deletions to be planned,
 * asks, applies and empties the grid. m_filling is on while code writes cells, so that cellChanged
 * does not take them for typing. m_edited records unsaved grid work apart from what is typed in
 * the boxes. The grid's own calls count rows and columns from 1, the inherited Qt ones from 0.
 */
#include "trades/forms/TradeEditForm.h"
#include "db/Database.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "common/ShowError.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "masters/ContractName.h"
#include "schema/Schema.h"
#include "trades/CodeChange.h"
#include "trades/TradeSave.h"
#include "trades/forms/Dealupd.h"
#include "trades/forms/TradePickers.h"
#include "ui/FormRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

namespace kovra::trades {

namespace {

using ui::Button;
using ui::Field;

const QString kTradeDate = QStringLiteral("Text10");

// FX is a future in both modes, FF only after transfer: isFuture("FF", false) is false, so such a
// line's option type is not locked by fillGrid.
bool isFuture(const QString &optionType, bool after)
{
    return optionType == QLatin1String("FX") || (after && optionType == QLatin1String("FF"));
}

} // namespace

// build() makes the controls and open() looks them up by name to fill them, so the two calls
// cannot change places.
TradeEditForm::TradeEditForm(Session &session, bool afterTransfer, QWidget *parent)
    : QWidget(parent), m_session(session), m_after(afterTransfer),
      m_kit(this, afterTransfer ? QStringLiteral("Trade Edit After Transfer(New)") : QStringLiteral("Trade Edit Before Transfer"))
{
    setObjectName(afterTransfer ? QStringLiteral("TradeEditNew") : QStringLiteral("TradeEditBFNew"));
    build();
    open();
}

void TradeEditForm::build()
{
    auto &k = m_kit;
    k.section(QString(), 4, QStringLiteral("Frame1"));
    k.field(Field::list(QStringLiteral("Combo5"), QStringLiteral("Exchange")));
    k.field(Field::date(kTradeDate, QStringLiteral("Trade Date")));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Contract"))
                .column(schema::column(QStringLiteral("CUCONTRACTS"), QStringLiteral("CONTNAME")))
                .upper());
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] {
        if (const auto c = pickContract(m_session.db(), this, m_kit.text(QStringLiteral("Combo5")), m_kit.date(kTradeDate)))
            m_kit.setText(QStringLiteral("Text2"), c->name);
    }).tip(QStringLiteral("Contract Help")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client")).column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"))).upper());
    k.field(Field::action(QStringLiteral("Command2"), QStringLiteral("..."), [this] {
        if (const auto c = pickClient(m_session, this)) {
            m_kit.setText(QStringLiteral("Text3"), c->first);
            m_kit.setText(QStringLiteral("Text4"), c->second);
        }
    }).tip(QStringLiteral("CLient Help")));
    k.field(Field::text(QStringLiteral("Text4"), QString()).readonly());
    k.field(Field::combo(QStringLiteral("Combo3"), QStringLiteral("Index")).upper());
    k.field(Field::text(QStringLiteral("Text13"), QStringLiteral("User ID")).column(schema::column(QStringLiteral("CUTRNMAST"), QStringLiteral("USERID"))).upper());
    k.field(Field::text(QStringLiteral("Text12"), QStringLiteral("Trade Price"), 15));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("at least")));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Search"), searchItems(m_after)));
    k.field(Field::text(QStringLiteral("Text9"), QStringLiteral("Value"), 25).upper());
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Order By"), orderByItems()));
    // Text14 is a different box in each mode: an editable Ctcl ID that filters after transfer, a
    // read-only broker code before it. Code that uses it must test m_after first. The other boxes
    // in this branch do not exist before transfer.
    if (m_after) {
        k.field(Field::text(QStringLiteral("Text14"), QStringLiteral("Ctcl ID"), 15).upper());
        k.field(Field::list(QStringLiteral("Combo6"), QStringLiteral("Option Type"), {QString(), QStringLiteral("CE"), QStringLiteral("PE")}));
        k.field(Field::date(QStringLiteral("Text16"), QStringLiteral("Exp Date")));
        k.field(Field::text(QStringLiteral("Text17"), QStringLiteral("Exp Month"), 3).upper());
        k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Custodian")));
    } else {
        k.field(Field::text(QStringLiteral("Text14"), QStringLiteral("Broker Code")).readonly());
    }
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Show Null Client Codes")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Show CM A/c Transactions")));
    auto *sides = new QWidget;
    sides->setObjectName(QStringLiteral("Frame2"));
    auto *sidesLayout = new QHBoxLayout(sides);
    sidesLayout->setContentsMargins(0, 0, 0, 0);
    // Buttons with one parent exclude each other in Qt, so the shared widget is what makes these
    // three a single choice. filter() and open() find them again by object name.
    for (const auto &o : {qMakePair(QStringLiteral("Option1"), QStringLiteral("Buy Trxn")),
                          qMakePair(QStringLiteral("Option2"), QStringLiteral("Sale Trxn")),
                          qMakePair(QStringLiteral("Option3"), QStringLiteral("All"))}) {
        auto *b = new QRadioButton(o.second, sides);
        b->setObjectName(o.first);
        sidesLayout->addWidget(b);
    }
    sidesLayout->addStretch();
    k.widget(sides, 2);

    k.section(QString(), 1, QStringLiteral("FrameGrid"));
    m_grid = new ui::EditGrid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setMinimumHeight(300);
    k.widget(m_grid, 1);

    k.section(QString(), 4, QStringLiteral("Frame3"));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("USer Id")).readonly());
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Original Client ID")).readonly());
    // This box exists only after transfer, which is why ref() and linePicked() test the mode
    // before writing to it.
    if (m_after)
        k.field(Field::text(QStringLiteral("Text15"), QStringLiteral("Ctcl ID")).readonly());
    k.field(Field::text(QStringLiteral("Text7"), QStringLiteral("Buy Qty")).readonly());
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("Sale Qty")).readonly());
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Replace Code With"))
                .column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE")))
                .upper()
                .onNewRow());
    k.field(Field::action(QStringLiteral("Command10"), QStringLiteral("..."), [this] {
        if (const auto c = pickClient(m_session, this)) {
            m_kit.setText(QStringLiteral("Text1"), c->first);
            m_kit.setText(QStringLiteral("Text11"), c->second);
        }
    }).tip(QStringLiteral("CLient Help")));
    k.field(Field::text(QStringLiteral("Text11"), QString()).readonly().spanning(2));
    k.field(Field::list(QStringLiteral("Combo4"), QString()));

    k.button({QStringLiteral("Command3"), QStringLiteral("Show/Add(F8)"), QKeySequence(Qt::Key_F8), [this] { showTrades(); }});
    k.button(Button::save(QStringLiteral("Command6"), [this] { saveTrades(); }));
    k.button({QStringLiteral("Command7"), QStringLiteral("&Delete"), {}, [this] { deleteRow(); }});
    k.button({QStringLiteral("Command8"), QStringLiteral("&Update"), {}, [this] { changeClientCode(); }});
    k.button({QStringLiteral("Command5"), QStringLiteral("&Refresh"), {}, [this] { clearEntry(); }});
    k.button(Button::exit(QStringLiteral("Command4"), QStringLiteral("Exit")));
    k.build();
    // The list only mirrors the keys waiting to be deleted, so it is kept out of sight with its
    // label. The label is looked up by name and may be absent, hence the test.
    k.control(QStringLiteral("Combo4"))->hide();
    if (auto *l = findChild<QWidget *>(QStringLiteral("lblCombo4")))
        l->hide();
    // These two show names that are looked up from a code, so neither Tab nor a click should stop
    // in them.
    for (auto *w : {k.control(QStringLiteral("Text4")), k.control(QStringLiteral("Text11"))})
        w->setFocusPolicy(Qt::NoFocus);

    // Further items of the Options menu.
    QMenu *menu = k.optionsMenu();
    // The connected lambda copies fn, because the action fires long after this helper and its
    // arguments are gone. guarded() stands around it as it does for the grid's keys.
    auto item = [&](const char *name, const QString &caption, std::function<void()> fn) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, fn] { m_kit.guarded(fn); });
    };
    item("m_clntmst", QStringLiteral("Client Master"), [this] { openClientMaster(&m_session, this, m_after); });
    if (m_after)
        item("m_dealupd", QStringLiteral("Deal Update"), [this] {
            // The dialog lives on the stack and ends with this lambda, so it must be run modally,
            // not merely shown.
            Dealupd deals(m_session, this);
            ui::runModal(deals);
        });
    menu->setTitle(QStringLiteral("&Options"));
    menu->setObjectName(m_after ? QStringLiteral("m_option") : QStringLiteral("m_options"));

    m_grid->setHeadings(gridHeadings(m_after));
    m_grid->setLockNewRows(false);
    // The hidden column holds the stored row's key. A blank key marks a line that was typed here
    // and not read from the database; deleting, code changes and the details below the grid depend
    // on that difference.
    m_grid->setColumnHidden(ColRowId - 1, true);
    m_grid->setColumnList(ColOptionType, {QStringLiteral("CE"), QStringLiteral("PE")}, false);
    const QList<QPair<int, int>> widths = {{ColClient, 80},    {ColName, 170},      {ColContract, 190}, {ColOptionType, 60},
                                           {ColStrike, 70},    {ColQty, 55},        {ColTradeType, 60}, {ColFlag, 40},
                                           {ColPrice, 95},     {ColBrok, 70},       {ColNetPrice, 95},  {ColTradeNo, 100},
                                           {ColTradeTime, 70}, {ColOrderNo, 140},   {ColOrderTime, 70}, {ColMultiplier, 70},
                                           {ColBranch, 60},    {ColRm, 60},         {ColState, 70},     {ColDealingState, 110}};
    // A column beyond the grid's count is passed over, so one width list serves both modes. The
    // Col constants start at 1 and Qt's columns at 0, hence the minus one.
    for (const auto &w : widths)
        if (w.first <= m_grid->columnCount())
            m_grid->setColumnWidth(w.first - 1, w.second);
    // The rule's return value is the cell the cursor goes to, so leaveCell can let a move pass,
    // hold it or redirect it.
    m_grid->setLeaveRule([this](int col, int row, int newCol, int newRow) { return leaveCell(col, row, newCol, newRow); });
    m_grid->setKeyHandler(Qt::Key_F3, [this] {
        if (m_grid->activeCol() == ColClient)
            m_kit.guarded([this] { pickClientCell(); });
    });
    m_grid->setKeyHandler(Qt::Key_F4, [this] {
        if (m_grid->activeCol() == ColContract)
            m_kit.guarded([this] { pickContractCell(); });
    });
    connect(m_grid, &ui::EditGrid::cellChanged, this, &TradeEditForm::cellChanged);
    // Qt's model rows start at 0, linePicked's at 1: a click on the top line passes 1.
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { linePicked(i.row() + 1); });

    auto *exchange = k.as<QComboBox>(QStringLiteral("Combo5"));
    // activated comes from the user's choice and not from setText, so filling this box in open()
    // does not run exchangeChosen.
    connect(exchange, &QComboBox::activated, this, [this] { m_kit.guarded([this] { exchangeChosen(); }); });
    auto *index = k.as<QComboBox>(QStringLiteral("Combo3"));
    // A newly picked index also drops the contract, since filter() sends both and a contract left
    // from another index would still narrow the search.
    connect(index, &QComboBox::activated, this, [this] {
        lockStrikeColumn();
        m_kit.setText(QStringLiteral("Text2"), QString());
    });
    // Text typed into this combo need not raise activated, so the strike lock is set again when
    // the box is left.
    k.onLeave(QStringLiteral("Combo3"), [this] { lockStrikeColumn(); }, ui::FormKit::Leave::Always);
    k.onLeave(kTradeDate, [this] { dateLeft(); }, ui::FormKit::Leave::Always);
    k.onLeave(QStringLiteral("Text3"), [this] { clientBoxLeft(); }, ui::FormKit::Leave::Always);
    k.onLeave(QStringLiteral("Text1"), [this] { replaceCodeLeft(); });
    auto *nulls = k.as<QCheckBox>(QStringLiteral("Check1"));
    auto *cm = k.as<QCheckBox>(QStringLiteral("Check2"));
    // Ticking one box clears the other. The clearing raises toggled(false), which both handlers
    // ignore, so they do not call each other in a circle; both boxes may be off.
    connect(nulls, &QCheckBox::toggled, this, [cm](bool on) {
        if (on)
            cm->setChecked(false);
    });
    connect(cm, &QCheckBox::toggled, this, [nulls](bool on) {
        if (on)
            nulls->setChecked(false);
    });
    // The boxes above and below the grid choose what is shown; only the
    // grid's lines are edits that Esc asks about.
    for (const QString &name : k.fieldNames()) {
        QWidget *w = k.control(name);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            connect(e, &QLineEdit::textEdited, this, [this] { gridEdited(); });
        else if (auto *c = qobject_cast<QComboBox *>(w)) {
            connect(c, &QComboBox::activated, this, [this] { gridEdited(); });
            if (c->lineEdit())
                connect(c->lineEdit(), &QLineEdit::textEdited, this, [this] { gridEdited(); });
        } else if (auto *b = qobject_cast<QCheckBox *>(w))
            connect(b, &QCheckBox::clicked, this, [this] { gridEdited(); });
    }
    resize(1320, 720);
}

// Sets the starting values and ends in ref(). The index must be in place before that, because
// ref() locks the strike cells by it: FUTCUR leaves them locked.
void TradeEditForm::open()
{
    db::Database &db = m_session.db();
    m_filling = true;
    m_kit.setItems(QStringLiteral("Combo5"), m_session.exchanges);
    m_kit.setText(QStringLiteral("Combo5"), m_session.exchange);
    m_kit.setDate(kTradeDate, proposedDate(m_session));
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("None"));
    m_kit.setText(QStringLiteral("Combo2"), QStringLiteral("Symbol-Time"));
    findChild<QRadioButton *>(QStringLiteral("Option3"))->setChecked(true);
    if (!m_after) {
        // The exchange was set above because both reads take it from its box. After transfer the
        // index list starts empty and is filled when the user chooses an exchange.
        m_kit.setItems(QStringLiteral("Combo3"), instrumentTypes(db, m_kit.text(QStringLiteral("Combo5"))));
        m_kit.setText(QStringLiteral("Combo3"), QStringLiteral("FUTCUR"));
        m_kit.setText(QStringLiteral("Text14"), clearingMember(db, m_kit.text(QStringLiteral("Combo5"))));
    } else {
        m_kit.setItems(QStringLiteral("Combo3"), {});
        m_kit.setText(QStringLiteral("Combo3"), QString());
    }
    m_filling = false;
    ref();
    m_kit.focus(kTradeDate);
}

// Reads the scope the boxes name now, which may differ from m_loadedFrom, the scope of the lines
// in the grid.
TradeScope TradeEditForm::boxScope() const
{
    TradeScope s;
    // The mode is tested first because Check4 exists only after transfer.
    s.table = !m_after                                     ? TradeTable::DayLegs
              : m_kit.checked(QStringLiteral("Check4")) ? TradeTable::Custodial
                                                          : TradeTable::Trades;
    s.exchange = m_kit.text(QStringLiteral("Combo5"));
    // Text that is no date becomes an invalid QDate instead of an error, so a caller that needs a
    // date has to test it, as filter() and dateLeft() do.
    s.date = DateText::parse(m_kit.text(kTradeDate)).value_or(QDate());
    return s;
}

TradeFilter TradeEditForm::filter() const
{
    TradeFilter f;
    f.scope = boxScope();
    // Thrown before anything is read or cleared, with the box's name so that the refusal points at
    // the date.
    if (!f.scope.date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), kTradeDate);
    f.contract = m_kit.text(QStringLiteral("Text2"));
    f.instrumentType = m_kit.text(QStringLiteral("Combo3"));
    f.client = m_kit.text(QStringLiteral("Text3"));
    f.nullClients = m_kit.checked(QStringLiteral("Check1"));
    f.cmAccounts = m_kit.checked(QStringLiteral("Check2"));
    // With "All" chosen neither branch runs, and the filter keeps its default side.
    if (findChild<QRadioButton *>(QStringLiteral("Option1"))->isChecked())
        f.side = Side::Buy;
    else if (findChild<QRadioButton *>(QStringLiteral("Option2"))->isChecked())
        f.side = Side::Sale;
    f.userId = m_kit.text(QStringLiteral("Text13"));
    f.tradePrice = m_kit.text(QStringLiteral("Text12"));
    f.priceAtLeast = m_kit.checked(QStringLiteral("Check3"));
    f.search = searchFieldOf(m_kit.text(QStringLiteral("Combo1")));
    f.searchValue = m_kit.text(QStringLiteral("Text9"));
    f.orderBy = m_kit.text(QStringLiteral("Combo2"));
    // These boxes are built only after transfer, so they are read only then.
    if (m_after) {
        f.ctclId = m_kit.text(QStringLiteral("Text14"));
        f.optionType = m_kit.text(QStringLiteral("Combo6"));
        f.expiryDate = m_kit.text(QStringLiteral("Text16"));
        f.expiryMonth = m_kit.text(QStringLiteral("Text17"));
        f.tmExclusion = Settings::flag(QStringLiteral("TradeEditTmExclusion"), m_session.CompPrefix);
    }
    return f;
}

// Goes by the first three letters: OPTCUR counts as options, FUTCUR and an empty box do not.
bool TradeEditForm::optionsChosen() const
{
    return m_kit.text(QStringLiteral("Combo3")).startsWith(QLatin1String("OPT"));
}

// A line's fixed locks: the trade type, flag and multiplier are never typed.
void TradeEditForm::prepareRow(int row)
{
    for (int c : {ColTradeType, ColFlag, ColMultiplier})
        m_grid->setLocked(row, c, true);
    // Follows the index chosen when the row is made; lockStrikeColumn() brings the column into
    // line when the index changes later.
    m_grid->setLocked(row, ColStrike, !optionsChosen());
}

void TradeEditForm::lockStrikeColumn()
{
    m_grid->lockColumn(ColStrike, !optionsChosen());
}

// Gives a new line its option type, trade type and flag. With OPTCUR the strike opens and CE is
// proposed from CE and PE; with FUTCUR the type is fixed to FX. Callers switch m_filling on first,
// so that these proposals do not count as the user's edits.
void TradeEditForm::newLineDefaults(int row)
{
    if (optionsChosen()) {
        m_grid->setLocked(row, ColStrike, false);
        m_grid->setLocked(row, ColOptionType, false);
        m_grid->setCellList(row, ColOptionType, {QStringLiteral("CE"), QStringLiteral("PE")});
        m_grid->setText(row, ColOptionType, QStringLiteral("CE"));
    } else {
        m_grid->setCellList(row, ColOptionType, {QStringLiteral("FX")});
        m_grid->setText(row, ColOptionType, QStringLiteral("FX"));
        m_grid->setLocked(row, ColOptionType, true);
    }
    m_grid->setText(row, ColTradeType, QStringLiteral("OPEN"));
    m_grid->setText(row, ColFlag, QStringLiteral("11"));
}

void TradeEditForm::fillGrid(const QList<TradeLine> &lines)
{
    m_filling = true;
    // Going through zero rows drops the old lines with their texts before the new ones are made.
    m_grid->setRowCount(0);
    // At least ten rows, and at least one blank one after the lines: 3 lines give 10 rows, 25
    // lines give 26.
    m_grid->setRowCount(qMax(10, int(lines.size()) + 1));
    for (int r = 1; r <= m_grid->rowCount(); ++r)
        prepareRow(r);
    if (lines.isEmpty()) {
        m_grid->setText(1, ColOptionType, optionsChosen() ? QStringLiteral("CE") : QStringLiteral("FX"));
    }
    for (int i = 0; i < lines.size(); ++i) {
        const int row = i + 1;
        const TradeLine &l = lines[i];
        for (int c = 1; c <= m_grid->columnCount(); ++c)
            m_grid->setText(row, c, l.cell(c));
        const QString opt = l.cell(ColOptionType);
        // A future has no call or put to choose, so its own type becomes the sole entry and the
        // cell is locked. Other lines keep the choice of CE and PE.
        if (isFuture(opt, m_after)) {
            m_grid->setCellList(row, ColOptionType, {opt});
            m_grid->setLocked(row, ColOptionType, true);
        }
        // Numbers and times of a stored trade stay as they were read; on the blank rows below,
        // these cells are not locked here.
        for (int c : {ColTradeNo, ColTradeTime, ColOrderNo, ColOrderTime})
            m_grid->setLocked(row, c, true);
    }
    m_filling = false;
    ShowQty();
}

// Blank rows are included, so a line's place in the list is its grid row less one. saveTrades
// relies on such a match when a refusal names a line and the cursor is put there.
QList<TradeLine> TradeEditForm::lines() const
{
    QList<TradeLine> out;
    for (int r = 1; r <= m_grid->rowCount(); ++r) {
        TradeLine l;
        for (int c = 1; c <= m_grid->columnCount(); ++c)
            l.set(c, m_grid->text(r, c));
        out << l;
    }
    return out;
}

// Adds up the whole grid afresh instead of keeping running totals, so an edit, a removal and a
// reload can use the same call. The first total is the buy quantity, the second the sale.
void TradeEditForm::ShowQty()
{
    const auto totals = quantityTotals(lines());
    m_kit.setText(QStringLiteral("Text7"), totals.first);
    m_kit.setText(QStringLiteral("Text8"), totals.second);
}

// A one-way copy from m_deletions to the hidden list; it has to be called after each change to
// m_deletions.
void TradeEditForm::syncDeletionList()
{
    QStringList keys;
    for (qint64 k : m_deletions)
        keys << QString::number(k);
    m_kit.setItems(QStringLiteral("Combo4"), keys);
}

// Returns the grid to nothing loaded: ten blank rows, no remembered lines, no scope and no pending
// deletions. The filter boxes keep their values. It does not ask about unsaved edits, so callers
// must have asked or saved before.
void TradeEditForm::ref()
{
    m_filling = true;
    m_grid->setRowCount(0);
    m_grid->setRowCount(10);
    for (int r = 1; r <= m_grid->rowCount(); ++r)
        prepareRow(r);
    for (const char *box : {"Text1", "Text11", "Text5", "Text6", "Text7", "Text8"})
        m_kit.setText(QString::fromLatin1(box), QString());
    if (m_after)
        m_kit.setText(QStringLiteral("Text15"), QString());
    m_deletions.clear();
    syncDeletionList();
    m_loaded.clear();
    m_loadedFrom.reset();
    m_edited = false;
    m_filling = false;
    m_kit.markClean();
}

// True means go on: without grid edits nothing is asked, and a refusal gives false, on which the
// callers stop.
bool TradeEditForm::discardEdits()
{
    return !m_edited || Messages::current().ask(QStringLiteral("Discard the changes?"), QStringLiteral("Confirm"));
}

// Called from the boxes' signals, not from the grid: it makes sure that typing in a box does not
// hide grid edits still waiting to be saved.
void TradeEditForm::gridEdited()
{
    // A grid edit is work to keep; what is typed in the boxes counts as the kit counts it.
    if (m_edited)
        m_kit.markDirty();
}

void TradeEditForm::showTrades()
{
    if (!discardEdits())
        return;
    // Built before the deletions are cleared, so a refused date leaves them and the grid alone.
    const TradeFilter f = filter();
    m_deletions.clear();
    syncDeletionList();
    if (!m_after)
        m_kit.setText(QStringLiteral("Text14"), clearingMember(m_session.db(), f.scope.exchange));
    // The filter is copied into the job, so the read works from the values as they stood when Show
    // was pressed and touches no widget.
    const QList<TradeLine> found = m_kit.runOffThread<QList<TradeLine>>(
        m_session.db(), QStringLiteral("The trades' read was stopped."),
        [f](db::Database &on, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the trades"));
            return loadTrades(on, f);
        });
    // The lines as read are kept under their keys, apart from the cells the user can change;
    // saveTrades passes both sets on. This and the scope are replaced only after the read has
    // returned, so a failed read keeps the former ones.
    m_loaded.clear();
    for (const TradeLine &l : found)
        m_loaded.insert(l.key(), l);
    m_loadedFrom = f.scope;
    fillGrid(found);
    m_edited = false;
    m_kit.markClean();
}

void TradeEditForm::saveTrades()
{
    SaveRequest r;
    // Both scopes go along: the one in the boxes now and the one the grid was read with, which is
    // empty when nothing has been loaded.
    r.scope = boxScope();
    r.loadedFrom = m_loadedFrom;
    r.loginUser = m_session.LoginUser;
    r.instrumentType = m_kit.text(QStringLiteral("Combo3"));
    r.brokerCode = m_after ? QString() : m_kit.text(QStringLiteral("Text14"));
    r.lines = lines();
    r.loaded = m_loaded;
    r.deletions = m_deletions;
    SavePlan plan;
    // Only a refusal tied to a cell is caught: the cursor goes to that cell and then the message
    // is shown. Other exceptions pass on to the caller.
    try {
        plan = planSave(m_session.db(), r);
    } catch (const LineRefusal &e) {
        m_grid->setActiveCell(e.line(), e.col());
        m_grid->setFocus();
        e.show();
        return;
    }
    if (plan.isEmpty()) {
        Messages::current().information(QStringLiteral("Nothing to save: no line was typed, changed or deleted."));
        return;
    }
    // Asked before anything is written; Cancel leaves the grid as it is.
    if (!Messages::current().ask(saveQuestion(), QStringLiteral("Confirmation")))
        return;
    const SaveResult done = applySave(m_session.db(), plan);
    // Comes after the write, so if applySave throws, the grid, the edits and the deletions are
    // still there for another try.
    ref();
    Messages::current().information(saveSummary(done));
}

void TradeEditForm::deleteRow()
{
    const int row = m_grid->activeRow();
    if (row < 1 || row > m_grid->rowCount())
        return;
    const QString key = m_grid->text(row, ColRowId);
    // Only a line with a key is stored, so only such a line is noted for deletion; a typed line
    // just disappears. The stored trade itself goes with the next save, not here.
    if (!key.isEmpty()) {
        m_deletions << key.toLongLong();
        syncDeletionList();
    }
    m_filling = true;
    m_grid->removeRow(row);
    // Removing the last row would leave nowhere to type, so one blank row is put back with its
    // locks.
    if (m_grid->rowCount() == 0) {
        m_grid->setRowCount(1);
        prepareRow(1);
    }
    m_filling = false;
    // Set by hand, because cellChanged takes no notice of anything while m_filling is on.
    m_edited = true;
    m_kit.markDirty();
    ShowQty();
}

void TradeEditForm::changeClientCode()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty())
        return;
    // Asked before planning because a finished change ends in ref(), which empties the grid and
    // the list of deletions.
    if (m_edited && !Messages::current().ask(QStringLiteral("The grid's unsaved edits and deletions are dropped by the update. "
                                                            "Update all the same?"),
                                             QStringLiteral("Confirm")))
        return;
    CodeChangeRequest r;
    r.scope = boxScope();
    r.loadedFrom = m_loadedFrom;
    r.loginUser = m_session.LoginUser;
    r.newCode = code;
    // Takes in every grid line that has a key, not just the active one. Typed lines have no key
    // and are left out, as are rows already removed from the grid.
    for (int row = 1; row <= m_grid->rowCount(); ++row)
        if (!m_grid->text(row, ColRowId).isEmpty())
            r.keys << m_grid->text(row, ColRowId).toLongLong();
    const CodeChangePlan plan = planCodeChange(m_session.db(), r);
    // The second question is built from the plan; declining it leaves the grid as it is, because
    // ref() comes only after the change.
    if (!Messages::current().ask(codeChangeQuestion(plan), QStringLiteral("Confirm")))
        return;
    const qint64 changed = applyCodeChange(m_session.db(), plan);
    ref();
    Messages::current().information(codeChangeDone(changed));
}

void TradeEditForm::clearEntry()
{
    if (!discardEdits())
        return;
    // ref() empties the grid and the boxes below it; the lines after it reset date, contract,
    // client, price, search and order. Exchange, index, user ID, the check boxes and the buy or
    // sale choice stay for the next search.
    ref();
    m_kit.setDate(kTradeDate, proposedDate(m_session));
    for (const char *box : {"Text2", "Text3", "Text4", "Text9", "Text12"})
        m_kit.setText(QString::fromLatin1(box), QString());
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("None"));
    m_kit.setText(QStringLiteral("Combo2"), QStringLiteral("Symbol-Time"));
}

void TradeEditForm::cellChanged(int row, int col)
{
    // Cells written by code stop here, so a freshly loaded grid does not count as edited.
    if (m_filling)
        return;
    // Typed letters are capitals.
    const QString t = m_grid->text(row, col);
    // Writing the capitals back raises this signal again, so m_filling is on around it; "ab1"
    // becomes "AB1" with one edit recorded.
    if (t != t.toUpper()) {
        m_filling = true;
        m_grid->setText(row, col, t.toUpper());
        m_filling = false;
    }
    m_edited = true;
    m_kit.markDirty();
    if (col == ColQty)
        ShowQty();
}

// Runs as the cursor leaves a cell and returns where it lands: the cell asked for, the same cell
// to hold it, or another. The client and price columns have rules of their own; the other columns
// just refresh the totals.
ui::EditGrid::Move TradeEditForm::leaveCell(int col, int row, int newCol, int newRow)
{
    ui::EditGrid::Move move{newRow, newCol};
    try {
        if (col == ColClient) {
            // The spare line: leaving the last-but-one line's client with text adds a line.
            if (row == m_grid->rowCount() - 1 && !m_grid->text(row, ColClient).isEmpty()) {
                m_filling = true;
                // With 10 rows, a client typed in row 9 adds row 11, so blank lines keep ahead of
                // the typing. The row count read afterwards is the new row's number.
                m_grid->appendRow();
                prepareRow(m_grid->rowCount());
                m_grid->setText(m_grid->rowCount(), ColFlag, QStringLiteral("11"));
                m_filling = false;
            }
            const QString code = m_grid->text(row, ColClient);
            if (!code.isEmpty()) {
                const auto cells = clientCells(m_session.db(), code);
                // An unknown code holds the cursor in the client cell until it is corrected or
                // emptied; an empty cell can be left freely.
                if (!cells) {
                    Messages::current().validation(QStringLiteral("Invalid Client Code!"));
                    return {row, col};
                }
                m_filling = true;
                m_grid->setText(row, ColName, cells->name);
                // Branch, RM and the two state cells are filled only in the mode after transfer.
                if (m_after) {
                    m_grid->setText(row, ColBranch, cells->branch);
                    m_grid->setText(row, ColRm, cells->rm);
                    m_grid->setText(row, ColState, cells->state);
                    m_grid->setText(row, ColDealingState, cells->dealingState);
                }
                // An empty contract shows that the line is still being started: it gets its
                // defaults, and the cursor goes to the contract whichever cell the user was
                // heading for.
                if (m_grid->text(row, ColContract).isEmpty()) {
                    newLineDefaults(row);
                    move = {row, ColContract};
                }
                m_filling = false;
            }
        } else if (col == ColPrice) {
            // The net price is proposed from the price only while it reads as zero, so one already
            // entered is not overwritten: with price 74.25 and net price 0 the net becomes 74.25,
            // with net price 74.30 it stays.
            if (masters::leadingNumber(m_grid->text(row, ColNetPrice)).isZero() && !m_grid->text(row, ColPrice).isEmpty()) {
                m_filling = true;
                m_grid->setText(row, ColNetPrice, masters::leadingNumber(m_grid->text(row, ColPrice)).toString());
                m_filling = false;
            }
        }
        ShowQty();
    } catch (const std::exception &e) {
        // An error may come between switching m_filling on and off. Left on, it would make
        // cellChanged ignore later typing, so it is reset here. The error is shown and the move
        // goes ahead.
        m_filling = false;
        ShowError(e);
    }
    return move;
}

void TradeEditForm::linePicked(int row)
{
    const QString key = m_grid->text(row, ColRowId);
    // Typed lines have no stored details to read. The lookup uses the scope the grid was loaded
    // with, because the boxes may name another date or exchange by now.
    if (key.isEmpty() || !m_loadedFrom)
        return;
    m_kit.guarded([&] {
        const TradeDetails d = tradeDetails(m_session.db(), *m_loadedFrom, key.toLongLong());
        if (d.userId)
            m_kit.setText(QStringLiteral("Text5"), *d.userId);
        if (d.orgClientId)
            m_kit.setText(QStringLiteral("Text6"), *d.orgClientId);
        if (m_after && d.ctclId)
            m_kit.setText(QStringLiteral("Text15"), *d.ctclId);
    });
}

void TradeEditForm::pickClientCell()
{
    const int row = m_grid->activeRow();
    if (row < 1)
        return;
    if (const auto c = pickClient(m_session, this)) {
        m_grid->setText(row, ColClient, c->first);
        m_edited = true;
        m_kit.markDirty();
    }
    m_filling = true;
    newLineDefaults(row);
    m_filling = false;
}

void TradeEditForm::pickContractCell()
{
    const int row = m_grid->activeRow();
    if (row < 1)
        return;
    const QDate from = m_kit.date(kTradeDate);
    if (const auto c = pickContract(m_session.db(), this, m_kit.text(QStringLiteral("Combo5")), from)) {
        m_grid->setText(row, ColContract, c->name);
        // The multiplier cell is locked against typing, so it is set here from the chosen
        // contract, to four decimals: 1000 shows as 1000.0000. A contract without a multiplier
        // empties the cell.
        m_grid->setText(row, ColMultiplier, c->multiplier ? c->multiplier->toFixed(4) : QString());
        m_edited = true;
        m_kit.markDirty();
    }
}

void TradeEditForm::dateLeft()
{
    const TradeScope s = boxScope();
    // An unfinished date passes without a message here; filter() refuses it when the trades are to
    // be shown.
    if (!s.date.isValid())
        return;
    if (scopePosted(m_session.db(), s)) {
        Messages::current().validation(postedMessage());
        // A posted day is not left standing in the box: the proposed date replaces it and the
        // cursor returns to the box.
        m_kit.setDate(kTradeDate, proposedDate(m_session));
        m_kit.focus(kTradeDate);
    }
}

void TradeEditForm::exchangeChosen()
{
    db::Database &db = m_session.db();
    const QString exchange = m_kit.text(QStringLiteral("Combo5"));
    // After transfer the index list is read anew for the exchange and the choice goes back to
    // FUTCUR. Before transfer it is the broker code that is looked up again, and the index stays
    // as chosen.
    if (m_after) {
        m_kit.setItems(QStringLiteral("Combo3"), instrumentTypes(db, exchange));
        m_kit.setText(QStringLiteral("Combo3"), QStringLiteral("FUTCUR"));
    } else {
        m_kit.setText(QStringLiteral("Text14"), clearingMember(db, exchange));
    }
}

// Only shows the name for the code; unlike replaceCodeLeft() it has no refusal of its own for an
// unknown client.
void TradeEditForm::clientBoxLeft()
{
    m_kit.setText(QStringLiteral("Text4"), clientName(m_session.db(), m_kit.text(QStringLiteral("Text3"))));
}

void TradeEditForm::replaceCodeLeft()
{
    const QString code = m_kit.text(QStringLiteral("Text1")).toUpper();
    m_kit.setText(QStringLiteral("Text1"), code);
    if (code.isEmpty()) {
        // Without a code the name must go too, or it would stand beside an empty box.
        m_kit.setText(QStringLiteral("Text11"), QString());
        return;
    }
    const auto cells = clientCells(m_session.db(), code);
    // An unknown code is refused here, when the box is left, with the box's name so that the
    // refusal points at it.
    if (!cells)
        throw Refusal(QStringLiteral("Client Code does not Exist!"), QStringLiteral("Text1"));
    m_kit.setText(QStringLiteral("Text11"), cells->name);
}

KOVRA_REGISTER_FORM("tredit", [](Session &s, QWidget *parent) -> QWidget * { return new TradeEditNew(s, parent); });
KOVRA_REGISTER_FORM("m_tradeditbfnew", [](Session &s, QWidget *parent) -> QWidget * { return new TradeEditBFNew(s, parent); });

} // namespace kovra::trades
