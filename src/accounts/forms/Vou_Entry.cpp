/*
 * Runs the voucher entry window in its three layouts: a new voucher is typed, or vouedit loads a
 * stored one to be changed or deleted. Boxes and grid are the working copy; head() and lines()
 * read them afresh, and context() adds the user and company data for the database functions.
 * m_mode decides what Save does, SAVE writing a new voucher and UPDATE rewriting the loaded one,
 * with m_removed and m_stamp carrying what an update needs besides the screen. While m_filling is
 * set, the grid and focus handlers ignore changes, so code that fills the screen has to set it
 * first and clear it afterwards.
 */
#include "accounts/forms/Vou_Entry.h"
#include "masters/forms/clienthelp.h"

#include "common/ProposedDate.h"
#include "accounts/forms/NarrMst.h"
#include "accounts/forms/AuditForms.h"
#include "accounts/forms/Pickers.h"
#include "accounts/forms/VouCopy.h"
#include "accounts/forms/VouEditNew.h"
#include "accounts/forms/VoucherListForms.h"
#include "accounts/forms/Vou_Rel.h"
#include "common/ExchangeParams.h"
#include "common/Session.h"
#include "schema/Schema.h"
#include "common/ShowError.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"
#include "ui/WorkArea.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace kovra::accounts {

namespace {

using ui::Button;
using ui::Field;

// One window per layout, indexed by int(layout), so the size must cover the EntryLayout values. A
// QPointer turns null when its window is destroyed, which is how instance() knows that it has to
// build another.
QPointer<Vou_Entry> g_instance[3];

QString captionOf(EntryLayout layout)
{
    switch (layout) {
    case EntryLayout::Older:
        return QStringLiteral("Voucher Entry/Edit");
    case EntryLayout::New:
        return QStringLiteral("Voucher Entry(New)");
    case EntryLayout::Entry:
        break;
    }
    return QStringLiteral("Voucher Entry");
}

QString objectNameOf(EntryLayout layout)
{
    switch (layout) {
    case EntryLayout::Older:
        return QStringLiteral("Vouentry");
    case EntryLayout::New:
        return QStringLiteral("VouEntryNew");
    case EntryLayout::Entry:
        break;
    }
    return QStringLiteral("Vou_Entry");
}

// The order has to match the Col constants. Those count from 1, as the cell calls do, while
// hiding, widths and the header count from 0, hence the "- 1" in such calls.
const QStringList kHeadings{QStringLiteral("Code"),       QStringLiteral("Account Description"), QStringLiteral("Narration"),
                            QStringLiteral("Bank A/c No"), QStringLiteral("Cheque No"),           QStringLiteral("Debit"),
                            QStringLiteral("Credit"),      QStringLiteral("ROWID"),               QStringLiteral("ROWID")};

// The rule's view of the entry grid.
class GridAdapter : public LeaveGrid {
public:
    // Borrows the grid and does not own it; leaveCell builds an adapter on the stack for a single
    // call, so the grid outlives it.
    explicit GridAdapter(ui::EditGrid *g) : m_g(g) {}
    int rowCount() const override { return m_g->rowCount(); }
    QString text(int row, int col) const override { return m_g->text(row, col); }
    void setText(int row, int col, const QString &text) override { m_g->setText(row, col, text); }
    bool locked(int row, int col) const override { return m_g->locked(row, col); }
    void lockRow(int row, bool locked) override { m_g->lockRow(row, locked); }
    void appendRow() override { m_g->appendRow(); }
    void setCellList(int row, int col, const QStringList &items) override { m_g->setCellList(row, col, items); }

private:
    ui::EditGrid *m_g;
};

} // namespace

// The order matters: the kit has to build its controls before they can be looked up by name, and
// load() comes last because it fills boxes, grid and locks that must exist by then.
Vou_Entry::Vou_Entry(Session &session, QWidget *parent, EntryLayout layout)
    : QWidget(parent), m_session(session), m_layout(layout), m_kit(this, captionOf(layout))
{
    setObjectName(objectNameOf(layout));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 4, QStringLiteral("FrameHead"));
    k.field(Field::list(QStringLiteral("Combo6"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text6"), QStringLiteral("Voucher date")));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Voucher type ")).spanning(2));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Voucher no")).readonly());
    k.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("Bank/Cash code")).spanning(2));
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Branch Code")).upper());
    k.field(Field::combo(QStringLiteral("Combo4"), QStringLiteral("Sett No.")).column(schema::column(QStringLiteral("VOUFILE"), QStringLiteral("SETTNO"))));
    k.field(Field::date(QStringLiteral("Text10"), QStringLiteral("Bill Date")));
    k.field(Field::combo(QStringLiteral("Combo10"), QStringLiteral("Inst Type")));
    k.field(Field::combo(QStringLiteral("Combo11"), QStringLiteral("Reason")));
    k.field(Field::list(QStringLiteral("Combo7"), QStringLiteral("Vou Series")));
    // The reason and instrument texts are read whole, not cut at the box's edge.
    k.control(QStringLiteral("Combo11"))->setMinimumWidth(220);
    k.control(QStringLiteral("Combo10"))->setMinimumWidth(140);
    // the type reads whole on every layout
    k.control(QStringLiteral("Combo1"))->setMinimumWidth(200);
    k.control(QStringLiteral("Combo2"))->setMinimumWidth(100);
    k.section(QString(), 6, QStringLiteral("FrameChecks"));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Bank A/c No. Mandatory")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Cheque No. Mandatory")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("UnPosted Only")));
    k.field(Field::check(QStringLiteral("Check15"), QStringLiteral("Brok")));
    k.field(Field::check(QStringLiteral("Check16"), QStringLiteral("Stax")));
    k.field(Field::text(QStringLiteral("Text5"), QString()).readonly());
    k.section(QString(), 1, QStringLiteral("FrameGrid"));
    auto *hint = new QLabel(QStringLiteral("Press F3 for Client Help"));
    hint->setObjectName(QStringLiteral("Label13"));
    k.widget(hint, 1);
    m_grid = new ui::EditGrid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setMinimumHeight(260);
    k.widget(m_grid, 1);
    k.section(QString(), 4, QStringLiteral("FrameFoot"));
    k.field(Field::number(QStringLiteral("Text1"), QStringLiteral("Balance")).readonly());
    k.field(Field::number(QStringLiteral("Text3"), QStringLiteral("Total Debit")).readonly());
    k.field(Field::number(QStringLiteral("Text4"), QStringLiteral("Total Credit")).readonly());
    k.field(Field::text(QStringLiteral("Text9"), QStringLiteral("Vou No")).readonly());
    k.field(Field::text(QStringLiteral("Text7"), QStringLiteral("Bank A/c No")).readonly());
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("Bank Name")).readonly());
    auto *pick = new QPushButton(QStringLiteral("..."));
    pick->setObjectName(QStringLiteral("Command6"));
    pick->setToolTip(QStringLiteral("Bank accounts of the line's account"));
    pick->setMaximumWidth(40);
    k.widget(pick, 1);
    connect(pick, &QPushButton::clicked, this, [this] { m_kit.guarded([this] { bankAccounts(); }); });

    const bool older = layout == EntryLayout::Older;
    // Command2 means "Add Row" in the older layout and "Delete Row" in the other two. Code that
    // addresses it by name, such as the read-only lock in load(), therefore hits whichever one the
    // layout has.
    if (older)
        k.button({QStringLiteral("Command2"), QStringLiteral("&Add Row"), {}, [this] { addRow(); }, false});
    k.button({QStringLiteral("Command1"), older ? QStringLiteral("&Save") : QStringLiteral("&Save(F9)"),
              older ? QKeySequence() : QKeySequence(Qt::Key_F9), [this] { save(); }});
    ui::Button refreshButton{QStringLiteral("Command5"), QStringLiteral("&Refresh"), {}, [this] { refresh(); }, false};
    refreshButton.discardsTyping = true;
    k.button(refreshButton);
    if (older)
        k.button({QStringLiteral("Command3"), QStringLiteral("&Delete Voucher"), {}, [this] { deleteVoucher(); }, false});
    else
        k.button({QStringLiteral("Command3"),
                  layout == EntryLayout::New ? QStringLiteral("Delete Voucher(Ctrl+D) ") : QStringLiteral("Delete Voucher (Ctrl+D) "),
                  QKeySequence(Qt::CTRL | Qt::Key_D), [this] { deleteVoucher(); }});
    if (!older)
        k.button({QStringLiteral("Command2"), QStringLiteral("Delete Row"), {}, [this] { deleteRow(); }, false});
    k.button({QStringLiteral("Command4"), older ? QStringLiteral("&Exit") : QStringLiteral("&Exit(Esc)"), {}, [this] { close(); }});
    k.build();
    // Text5 holds the control number of the voucher on the screen. It is out of sight but still in
    // use: head() reads it back to tell an update or a deletion which voucher is meant.
    m_kit.control(QStringLiteral("Text5"))->hide();
    buildMenu();

    // The grid asks this rule before the cursor leaves a cell, and the returned position is where
    // the cursor goes. The rule can thus hold the operator in a cell or send the cursor elsewhere.
    m_grid->setLeaveRule([this](int col, int row, int newCol, int newRow) { return leaveCell(col, row, newCol, newRow); });
    m_grid->setKeyHandler(Qt::Key_F3, [this] { m_kit.guarded([this] { clientHelp(); }); });
    connect(m_grid, &ui::EditGrid::cellChanged, this, &Vou_Entry::cellChanged);
    // Rows are locked by default, so the active one is unlocked before editing starts. Row 0 means
    // that no line is active yet, and the first line is taken then.
    connect(m_grid, &ui::EditGrid::focusEntered, this, [this] {
        if (m_grid->activeRow() == 0)
            m_grid->setActiveCell(1, ColCode);
        m_grid->lockRow(m_grid->activeRow(), false);
        m_grid->editActive();
    });
    auto *type = k.as<QComboBox>(QStringLiteral("Combo1"));
    // activated fires for a choice by the operator and not for one made by code. That is why
    // fillTypes and vouedit call typeChosen themselves, and vouedit calls bankChosen too.
    connect(type, &QComboBox::activated, this, [this] { m_kit.guarded([this] { typeChosen(); }); });
    auto *bank = k.as<QComboBox>(QStringLiteral("Combo3"));
    connect(bank, &QComboBox::activated, this, [this] { bankChosen(); });
    // Feeds the focus events of the bank/cash box to eventFilter, which complains when it is left
    // empty.
    bank->installEventFilter(this);
    auto *brok = k.as<QCheckBox>(QStringLiteral("Check15"));
    auto *stax = k.as<QCheckBox>(QStringLiteral("Check16"));
    // Check15 and Check16 exclude each other. Unticking the partner sends it toggled(false), which
    // its handler ignores, so the two do not chase each other.
    connect(brok, &QCheckBox::toggled, this, [stax](bool on) {
        if (on)
            stax->setChecked(false);
    });
    connect(stax, &QCheckBox::toggled, this, [brok](bool on) {
        if (on)
            brok->setChecked(false);
    });
    // The operator cannot change this box: vouedit sets it from the posting state of the loaded
    // voucher, and save() uses it to choose between the two update functions.
    k.as<QCheckBox>(QStringLiteral("Check1"))->setEnabled(false);
    k.as<QCheckBox>(QStringLiteral("Check2"))->setChecked(true);
    resize(1200, 620);
    load();
}

void Vou_Entry::buildMenu()
{
    // Further items of the Options menu.
    QMenu *menu = m_kit.optionsMenu();
    // Adds one menu item. An item with a key is also added to this window, since a widget shortcut
    // works through the widget that holds the action and not through the menu alone. fn is copied
    // into the connection because it has to outlive this call.
    auto item = [&](const char *name, const QString &caption, const QKeySequence &key, std::function<void()> fn) {
        auto *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        connect(a, &QAction::triggered, this, [this, fn] { m_kit.guarded(fn); });
    };
    // The list gets this window twice, as the entry window to load the picked voucher into and as
    // its parent. It lives on the stack and is gone once the modal run ends.
    auto voucherList = [this] {
        VouEditNew list(m_session, this, this);
        ui::runModal(list);
    };
    if (m_layout == EntryLayout::Older) {
        // the older screen's one menu item opens the older voucher list
        item("m_edit", QStringLiteral("Voucher E&dit"), {}, [this] {
            accounts::vouedit list(m_session, this, this); // the class, not the member of that name
            ui::runModal(list);
        });
        return;
    }
    item("m_prevnarr", QStringLiteral("Paste Prev. Narr."), Qt::Key_F2, [this] { pastePrevNarr(); });
    item("m_vouEdit", QStringLiteral("Voucher Edit"), {}, voucherList);
    if (m_layout == EntryLayout::New) {
        item("m_narr", QStringLiteral("Narration"), {}, [this] {
            NarrMst narrations(m_session, this);
            ui::runModal(narrations);
        });
        item("m_findchq", QStringLiteral("Missing Cheques"), {}, [this] {
            misscheque cheques(m_session, this);
            cheques.v_exch = m_kit.text(QStringLiteral("Combo6"));
            ui::runModal(cheques);
        });
        return;
    }
    // The series window belongs to the masters: it is opened through the
    // registry, modeless, as the main menu would.
    item("m_vouseries", QStringLiteral("Vou Series MAster"), {}, [this] {
        // The registry may have no such form; the item then does nothing. The window gets no
        // parent, so it does not close together with this one.
        if (const auto make = ui::formFor(QStringLiteral("Series_Mst"))) {
            QWidget *series = make(m_session, nullptr);
            ui::showWindow(series);
        }
    });
    item("m_narr", QStringLiteral("Narration"), {}, [this] {
        NarrMst narrations(m_session, this);
        ui::runModal(narrations);
    });
    item("m_copyvou", QStringLiteral("Copy Voucher"), {}, [this] {
        VouCopy copy(m_session, this);
        ui::runModal(copy);
    });
    item("m_findchq", QStringLiteral("Find Cheques"), {}, [this] {
        misscheque cheques(m_session, this);
        cheques.v_exch = m_kit.text(QStringLiteral("Combo6"));
        ui::runModal(cheques);
    });
    item("m_voulognew", QStringLiteral("Voucher Log(New)"), {}, [this] {
        Voucher_Log log(m_session, this);
        ui::runModal(log);
    });
    // The voucher log window is found through the registry, modal.
    item("m_voulog", QStringLiteral("VoucherLog"), {}, [this] {
        if (const auto make = ui::formFor(QStringLiteral("Vou_Log"))) {
            // The pointer owns the log window and frees it when the modal run is over. A
            // registered form that is not a QDialog is discarded without being shown.
            std::unique_ptr<QWidget> log(make(m_session, this));
            if (auto *d = qobject_cast<QDialog *>(log.get()))
                ui::runModal(*d);
        }
    });
    item("vou_releas", QStringLiteral("Voucher Release"), {}, [this] {
        auto *r = new Vou_Rel(m_session, nullptr);
        ui::showWindow(r);
    });

}

Vou_Entry::~Vou_Entry() = default;

// Returns the open window of the layout or builds one. parent counts for a newly built window
// alone: while one is open, that one is returned whatever parent is passed.
Vou_Entry *Vou_Entry::instance(Session &session, QWidget *parent, EntryLayout layout)
{
    QPointer<Vou_Entry> &one = g_instance[int(layout)];
    if (!one)
        one = new Vou_Entry(session, parent, layout);
    return one;
}

// Looks up the Entry layout alone and builds nothing; the result is null while no such window is
// open.
Vou_Entry *Vou_Entry::existing() { return g_instance[int(EntryLayout::Entry)]; }

// Hides what the layout does not have, each box together with its "lbl" label. load() calls it
// after setting the defaults, because it has to override two of them: the visibility of Combo7 and
// the tick in Check3, which would otherwise demand a bank account in a column that is hidden here.
void Vou_Entry::applyLayout()
{
    if (m_layout == EntryLayout::Entry)
        return;
    QStringList hidden{QStringLiteral("Combo4"),  QStringLiteral("Text10"),  QStringLiteral("Combo10"), QStringLiteral("Combo11"),
                       QStringLiteral("Combo7"),  QStringLiteral("Check3"),  QStringLiteral("Check15"), QStringLiteral("Check16"),
                       QStringLiteral("Text9")};
    if (m_layout == EntryLayout::Older)
        hidden << QStringLiteral("Combo2") << QStringLiteral("Check2") << QStringLiteral("Text7") << QStringLiteral("Text8");
    for (const QString &name : hidden) {
        m_kit.control(name)->hide();
        if (auto *l = findChild<QLabel *>(QStringLiteral("lbl") + name))
            l->hide();
    }
    if (auto *pick = findChild<QPushButton *>(QStringLiteral("Command6")))
        pick->hide();
    m_kit.setChecked(QStringLiteral("Check3"), false);
    m_grid->setColumnHidden(ColBankAc - 1, true);
    // The voucher date is kept as typed: only typed digits become dd-mm-yyyy.
    if (auto *date = qobject_cast<ui::DateBox *>(m_kit.control(QStringLiteral("Text6"))))
        date->setKeepsSeparatedText(true);
}

void Vou_Entry::addRow()
{
    // New rows normally arrive locked. The lock is lifted for this one append and put back at
    // once, so that rows added later by other code keep the usual rule.
    m_grid->setLockNewRows(false);
    m_grid->appendRow();
    m_grid->setLockNewRows(true);
    m_grid->setFocus();
    m_grid->setActiveCell(m_grid->rowCount(), ColCode);
    m_grid->editActive();
}

bool Vou_Entry::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the bank/cash box empty for a bank or cash voucher.
    if (event->type() == QEvent::FocusOut && watched == m_kit.control(QStringLiteral("Combo3")) && !m_filling) {
        const QString type = m_kit.text(QStringLiteral("Combo1"));
        // The box's own list, opened by the click into it, takes the focus
        // while the operator chooses: that is no leaving.
        const auto *box = m_kit.as<QComboBox>(QStringLiteral("Combo3"));
        const bool choosing = QApplication::activePopupWidget() || (box->view() && box->view()->isVisible());
        // A journal voucher has no bank or cash side, so an empty box is accepted for it, and also
        // while no type is chosen.
        if (ui::IsLeavingTheBox(*static_cast<QFocusEvent *>(event), *box) && !choosing && !type.isEmpty()
            && !type.toUpper().contains(QLatin1String("JOURNAL")) && m_kit.text(QStringLiteral("Combo3")).isEmpty()) {
            // The refusal is shown here and not thrown, since an exception must not escape a Qt
            // event handler. The event itself is passed on, so the focus still moves.
            m_kit.refuse(Refusal(QStringLiteral("Bank Name is Missing!"), QStringLiteral("Combo3")));
        }
    }
    return QWidget::eventFilter(watched, event);
}

// m_schemaUser is read from the database in load(), so a context built before that point would
// carry an empty schema owner. The login name is passed in capitals.
VoucherContext Vou_Entry::context() const
{
    VoucherContext c;
    c.loginUser = m_session.LoginUser.toUpper();
    c.machineIp = m_session.MachineIp;
    c.companyName = m_session.CompanyName;
    c.compPrefix = m_session.CompPrefix;
    c.schemaUser = m_schemaUser;
    c.finYrFrom = m_session.FinYrFrom;
    c.finYrTo = m_session.FinYrTo;
    c.userBranch = m_session.BRANCHNAME;
    return c;
}

void Vou_Entry::resetGrid(int rows)
{
    // Going through 0 rows throws away the old texts; setting the new count directly could keep
    // the rows that both sizes have in common.
    m_grid->setRowCount(0);
    m_grid->setRowCount(rows);
    m_grid->lockAll(true);
}

// Prepares a fresh screen once, at the end of the constructor. Lists and defaults come first, then
// the grid, then applyLayout, which hides parts of both. fillTypes follows because it ends in
// typeChosen, which locks columns of the finished grid.
void Vou_Entry::load()
{
    db::Database &db = m_session.db();
    m_filling = true;
    // Has to come before fillTypes, which reads the voucher types from the database.
    ensureVoucherTypes(db);
    m_kit.setItems(QStringLiteral("Combo11"), payoutReasons(db));
    m_kit.setItems(QStringLiteral("Combo10"), instrumentTypes(db));
    m_kit.setText(QStringLiteral("Combo10"), QString());
    m_kit.setText(QStringLiteral("Combo11"), QString());
    m_kit.setItems(QStringLiteral("Combo6"), m_session.exchanges);
    m_kit.setText(QStringLiteral("Combo6"), m_session.exchange);
    m_mode = QStringLiteral("SAVE");
    m_kit.setDate(QStringLiteral("Text6"), proposedDate(db, m_session.FinYrFrom, m_session.FinYrTo));
    m_kit.setText(QStringLiteral("Text2"), QStringLiteral("UnPosted"));
    m_kit.setItems(QStringLiteral("Combo7"), seriesOfGroup(db, QStringLiteral("BPV")));
    // The series box and its label are shown when GetContVouNo answers "Y" for the exchange. In
    // the older and new layouts applyLayout hides them again whatever the answer.
    const bool series = GetContVouNo(db, m_kit.text(QStringLiteral("Combo6"))) == QLatin1String("Y");
    m_kit.control(QStringLiteral("Combo7"))->setVisible(series);
    if (auto *l = findChild<QLabel *>(QStringLiteral("lblCombo7")))
        l->setVisible(series);
    m_kit.setChecked(QStringLiteral("Check3"), voucherBankAccountDefault(db));
    m_schemaUser = voucherSchemaOwner(db);
    m_kit.setItems(QStringLiteral("Combo2"), branchCodes(db));
    m_kit.setText(QStringLiteral("Combo2"), QString());

    m_grid->setHeadings(kHeadings);
    resetGrid(10);
    m_grid->setColumnList(ColNarr, narrations(db), true);
    m_grid->setColumnList(ColBankAc, {}, false);
    m_grid->setColumnHidden(ColKey - 1, true);
    m_grid->setColumnHidden(ColSpare - 1, true);
    m_grid->setColumnWidth(ColCode - 1, 90);
    m_grid->setColumnWidth(ColName - 1, 200);
    m_grid->setColumnWidth(ColNarr - 1, 260);
    m_grid->setColumnWidth(ColBankAc - 1, 140);
    // The amounts are always whole on the screen: the narration takes the
    // width the window has left, so that "Credit" is never cut at 1366x768.
    for (int col : {int(ColDebit), int(ColCredit)})
        m_grid->setColumnWidth(col - 1, 110);
    m_grid->horizontalHeader()->setSectionResizeMode(ColNarr - 1, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setMinimumSectionSize(60);
    DrillFromFin = false;
    applyLayout();
    fillTypes();
    m_filling = false;

    // For a read-only company the save, delete, row and refresh buttons are disabled, and Exit
    // stays usable.
    if (voucherEntryReadOnly(m_session.CompPrefix))
        for (const char *b : {"Command1", "Command2", "Command3", "Command5"})
            m_kit.setEnabled(QString::fromLatin1(b), false);
    // The defaults set above are not the operator's changes, so the form starts out clean.
    m_kit.markClean();
}

// Preselects "Bank Payment Voucher" if the database has it. Otherwise the type stays blank and the
// bank list is emptied, since that list depends on the type.
void Vou_Entry::fillTypes()
{
    const QStringList types = voucherTypeDescriptions(m_session.db());
    auto *box = m_kit.as<QComboBox>(QStringLiteral("Combo1"));
    box->clear();
    box->addItems(types);
    box->setCurrentIndex(-1);
    if (types.contains(QStringLiteral("Bank Payment Voucher"))) {
        box->setCurrentIndex(int(types.indexOf(QStringLiteral("Bank Payment Voucher"))));
        typeChosen();
    } else {
        m_kit.setItems(QStringLiteral("Combo3"), {});
    }
}

// Fits the screen to the chosen type: bank list, open amount column, series list and cheque rule.
// It empties the bank/cash box, so a caller that wants a certain bank has to set it after this
// call, as vouedit does.
void Vou_Entry::typeChosen()
{
    db::Database &db = m_session.db();
    const QString desc = m_kit.text(QStringLiteral("Combo1"));
    const TypeWording w(desc);
    auto *bank = m_kit.as<QComboBox>(QStringLiteral("Combo3"));
    // Undoes the lock that vouedit puts on this box for a loaded journal voucher.
    bank->setEnabled(true);
    bank->clear();
    bank->addItems(bankCashNames(db, desc));
    bank->setCurrentIndex(-1);
    const QString group = w.seriesGroup();
    // A payment (BPV) takes its lines in Debit and a receipt (BRV) in Credit, so the opposite
    // column is locked; a journal (JV) needs both. A type of another group changes no locks and
    // keeps those of the type before it.
    if (group == QLatin1String("BPV")) {
        m_grid->lockColumn(ColCredit, true);
        m_grid->lockColumn(ColDebit, false);
    } else if (group == QLatin1String("BRV")) {
        m_grid->lockColumn(ColDebit, true);
        m_grid->lockColumn(ColCredit, false);
    } else if (group == QLatin1String("JV")) {
        m_grid->lockColumn(ColDebit, false);
        m_grid->lockColumn(ColCredit, false);
    }
    // A type without a group keeps the last known one, so the series list below still has
    // something to go by.
    if (!group.isEmpty())
        m_seriesGroup = group;
    // m_keepSeries is set by vouedit after it has put the stored series into Combo7; refilling the
    // list here would wipe that out.
    if (!m_keepSeries) {
        m_kit.setItems(QStringLiteral("Combo7"), seriesOfGroup(db, m_seriesGroup));
        m_kit.as<QComboBox>(QStringLiteral("Combo7"))->setCurrentIndex(-1);
    }
    // A voucher opened for a change stays that voucher: its Save writes it
    // again, whatever type it is given.
    if (m_mode != QLatin1String("UPDATE"))
        m_mode = QStringLiteral("SAVE");
    // The cheque number run belongs to the type, so it starts again with the new one.
    m_lastChequeNo = 0;
    // "Cheque No. Mandatory" holds for bank payments alone: for any other
    // type the box is greyed, so that it never claims a cheque is required.
    m_kit.setEnabled(QStringLiteral("Check2"), desc == QLatin1String("Bank Payment Voucher"));
}

void Vou_Entry::bankChosen()
{
    // A name without an account code leaves bankcode as it was. leaveCell passes bankcode on to
    // the leave rule, so it has to be brought up to date after the box is filled by code too.
    const QString code = accountCodeByName(m_session.db(), m_kit.text(QStringLiteral("Combo3")));
    if (!code.isEmpty())
        bankcode = code;
}

// Clears the screen for the next voucher. Exchange, date, type and bank stay, so several vouchers
// of one kind can be typed in a row; refresh() resets type, bank and date as well. m_lastChequeNo
// and Text9 also survive, so the cheque run goes on and the number just posted remains readable.
void Vou_Entry::ref()
{
    m_filling = true;
    resetGrid(1);
    resetGrid(10);
    m_kit.setText(QStringLiteral("Text2"), QStringLiteral("UnPosted"));
    m_kit.setText(QStringLiteral("Text5"), QString());
    // From here on Save creates a new voucher. The removed keys and the stamp below have to go
    // with the old one, or they would be applied to the next voucher loaded.
    m_mode = QStringLiteral("SAVE");
    for (const char *box : {"Text1", "Text3", "Text4", "Text7", "Text8"})
        m_kit.setText(QString::fromLatin1(box), QString());
    m_grid->setActiveCell(1, ColCode);
    m_removed.clear();
    m_stamp = VoucherStamp{};
    m_kit.focus(QStringLiteral("Text6"));
    m_kit.setChecked(QStringLiteral("Check15"), false);
    m_kit.setChecked(QStringLiteral("Check16"), false);
    m_kit.as<QComboBox>(QStringLiteral("Combo7"))->setCurrentIndex(-1);
    m_filling = false;
    m_kit.markClean();
}

void Vou_Entry::refresh()
{
    // ref() comes first because it sets the mode back to SAVE and clears the lines; the type, bank
    // and date that it keeps are then reset here.
    ref();
    m_kit.as<QComboBox>(QStringLiteral("Combo3"))->clear();
    fillTypes();
    m_kit.setDate(QStringLiteral("Text6"), proposedDate(m_session));
    m_kit.focus(QStringLiteral("Text6"));
}

void Vou_Entry::totaldrcr()
{
    // An empty total leaves its box as it was, so the boxes are not blanked when there is nothing
    // to show.
    const auto totals = voucherTotals(lines(), m_layout);
    if (!totals.first.isEmpty())
        m_kit.setText(QStringLiteral("Text3"), totals.first);
    if (!totals.second.isEmpty())
        m_kit.setText(QStringLiteral("Text4"), totals.second);
}

// Takes a snapshot of the boxes above and below the grid. Dates go out as typed and are not parsed
// here.
VoucherHead Vou_Entry::head() const
{
    VoucherHead h;
    h.layout = m_layout;
    h.exchange = m_kit.text(QStringLiteral("Combo6"));
    h.date = m_kit.text(QStringLiteral("Text6"));
    h.typeDesc = m_kit.text(QStringLiteral("Combo1"));
    h.bankCashName = m_kit.text(QStringLiteral("Combo3"));
    h.branch = m_kit.text(QStringLiteral("Combo2"));
    h.settNo = m_kit.text(QStringLiteral("Combo4"));
    h.billDate = m_kit.text(QStringLiteral("Text10"));
    h.series = m_kit.control(QStringLiteral("Combo7"))->isVisible() || !m_kit.text(QStringLiteral("Combo7")).isEmpty()
                   ? m_kit.text(QStringLiteral("Combo7"))
                   : QString();
    h.reason = m_kit.text(QStringLiteral("Combo11"));
    h.instrType = m_kit.text(QStringLiteral("Combo10"));
    h.brok = m_kit.checked(QStringLiteral("Check15"));
    h.stax = m_kit.checked(QStringLiteral("Check16"));
    h.bankAcMandatory = m_kit.checked(QStringLiteral("Check3"));
    h.chequeMandatory = m_kit.checked(QStringLiteral("Check2"));
    h.voucherNo = m_kit.text(QStringLiteral("Text2"));
    // An empty Text5, as on a new voucher, converts to 0.
    h.controlNo = m_kit.text(QStringLiteral("Text5")).toLongLong();
    h.unpostedOnly = m_kit.checked(QStringLiteral("Check1"));
    if (m_layout != EntryLayout::Entry) {
        // boxes the layout does not show hold nothing
        h.settNo.clear();
        h.billDate.clear();
        h.series.clear();
        h.reason.clear();
        h.instrType.clear();
        h.brok = h.stax = h.bankAcMandatory = false;
        h.asksPayout = false;
        if (m_layout == EntryLayout::Older)
            h.branch.clear();
    }
    return h;
}

QList<VoucherLine> Vou_Entry::lines() const
{
    QList<VoucherLine> out;
    // Blank rows go out too, so entry i stands for grid row i + 1. An empty key cell converts to
    // 0, which marks a line that is not stored yet.
    for (int r = 1; r <= m_grid->rowCount(); ++r) {
        VoucherLine l;
        l.code = m_grid->text(r, ColCode);
        l.name = m_grid->text(r, ColName);
        l.narr = m_grid->text(r, ColNarr);
        l.acno = m_grid->text(r, ColBankAc);
        l.chqno = m_grid->text(r, ColCheque);
        l.debit = m_grid->text(r, ColDebit);
        l.credit = m_grid->text(r, ColCredit);
        l.key = m_grid->text(r, ColKey).toLongLong();
        out << l;
    }
    return out;
}

// Passes the cell being left to the leave rule and returns where the cursor should go. Arguments
// come as column and row, but a Move holds the row first, so the order turns round in each return.
ui::EditGrid::Move Vou_Entry::leaveCell(int col, int row, int newCol, int newRow)
{
    // The screen emptied or filled by the program leaves no cell the
    // operator typed in: the cheque just saved is no duplicate of itself.
    if (m_filling)
        return {newRow, newCol};
    // Staying in the cell is the default: if the rule throws, the error is shown and the cursor
    // does not move on.
    ui::EditGrid::Move move{row, col};
    try {
        GridAdapter adapter(m_grid);
        // screen works both ways. The rule reads the boxes through it and may change balance, bank
        // account, bank name, last cheque number and previous narration, which are written back
        // below.
        LeaveScreen screen;
        screen.layout = m_layout;
        screen.typeDesc = m_kit.text(QStringLiteral("Combo1"));
        screen.bankcode = bankcode;
        screen.chequeMandatory = m_kit.checked(QStringLiteral("Check2"));
        screen.balance = m_kit.text(QStringLiteral("Text1"));
        screen.bankAcNo = m_kit.text(QStringLiteral("Text7"));
        screen.bankName = m_kit.text(QStringLiteral("Text8"));
        screen.lastChequeNo = m_lastChequeNo;
        screen.prevNarr = m_prevNarr;
        // The qualifier is needed because the member of the same name hides the free function. The
        // last argument lets the rule ask the operator a question without knowing about windows.
        const LeaveOutcome out = accounts::leaveCell(m_session.db(), context(), adapter, screen, col, row, newCol, newRow,
                                                     [](const QString &question) {
                                                         return Messages::current().ask(question, QStringLiteral("Proceed"));
                                                     });
        m_kit.setText(QStringLiteral("Text1"), screen.balance);
        m_kit.setText(QStringLiteral("Text7"), screen.bankAcNo);
        m_kit.setText(QStringLiteral("Text8"), screen.bankName);
        m_lastChequeNo = screen.lastChequeNo;
        m_prevNarr = screen.prevNarr;
        if (col == ColDebit || col == ColCredit)
            totaldrcr();
        // The target is kept inside the grid: row 11 of 10 becomes 10. If it is the bank account
        // column and that one is hidden, a move from the left lands on the cheque number and one
        // from the right on the narration, so the cursor travels on in its own direction.
        move = {out.row, out.col};
        if (move.row > m_grid->rowCount())
            move.row = m_grid->rowCount();
        // a layout without the bank account column steps over it
        if (move.col == ColBankAc && m_grid->isColumnHidden(ColBankAc - 1))
            move.col = col < ColBankAc ? int(ColCheque) : int(ColNarr);
        for (const auto &m : out.messages)
            Messages::current().show(m.text, m.title, Messages::Icon::Information);
    } catch (const std::exception &e) {
        ShowError(e);
    }
    return move;
}

// Reacts to a changed cell: it marks the form dirty, keeps one side of the line at zero and looks
// up the bank name.
void Vou_Entry::cellChanged(int row, int col)
{
    if (m_filling)
        return;
    m_kit.markDirty();
    if (col == ColDebit || (col == ColCredit && row > 0)) {
        // With 500 typed in Debit, Credit becomes "0.00", or "0" outside the Entry layout. Should
        // that write signal a change of its own, its value is zero and the chain ends there.
        const Decimal v = leadingNumber(m_grid->text(row, col));
        // An amount typed puts 0 in the line's other amount.
        if (!v.isZero())
            m_grid->setText(row, col == ColDebit ? ColCredit : ColDebit,
                            m_layout == EntryLayout::Entry ? QStringLiteral("0.00") : QStringLiteral("0"));
    } else if (col == ColBankAc) {
        // An account that is not found clears the bank name and leaves Text7 alone. Errors are
        // shown here because an exception must not travel back through a Qt signal.
        try {
            const auto name = bankNameOf(m_session.db(), m_grid->text(row, ColCode), m_grid->text(row, ColBankAc));
            if (!name) {
                m_kit.setText(QStringLiteral("Text8"), QString());
            } else {
                m_kit.setText(QStringLiteral("Text7"), m_grid->text(row, ColBankAc));
                m_kit.setText(QStringLiteral("Text8"), *name);
            }
        } catch (const std::exception &e) {
            ShowError(e);
        }
    }
}

void Vou_Entry::clientHelp()
{
    const int row = m_grid->activeRow();
    // Row 0 means that no line is active, so there is nowhere to put a client.
    if (row == 0)
        return;
    const auto chosen = masters::pickClient(m_session, this);
    // A cancelled choice leaves code and name as they were.
    if (!chosen)
        return;
    m_grid->setText(row, ColCode, chosen->code);
    m_grid->setText(row, ColName, chosen->name);
}

void Vou_Entry::bankAccounts()
{
    const int row = m_grid->activeRow();
    BankAcHelp help(m_session.db(), row > 0 ? m_grid->text(row, ColCode) : QString(), this);
    help.v_BkAcno.clear();
    help.ShowDetail();
    ui::runModal(help);
}

void Vou_Entry::pastePrevNarr()
{
    // m_prevNarr is the text that the leave rule last reported. It is pasted into the narration
    // cell alone, so F2 pressed in another column overwrites nothing.
    if (m_grid->activeCol() == ColNarr && m_grid->activeRow() > 0)
        m_grid->setText(m_grid->activeRow(), ColNarr, m_prevNarr);
}

void Vou_Entry::save()
{
    // Head and lines are read once, so what checkSave approves is exactly what is written, even
    // though a question is asked in between.
    const VoucherHead h = head();
    const QList<VoucherLine> l = lines();
    const VoucherContext ctx = context();
    db::Database &db = m_session.db();
    try {
        // A refusal that names a cell is shown and the cursor is put there for correction. Other
        // refusals leave save() as exceptions and stop it before the question.
        checkSave(db, ctx, h, l);
    } catch (const CellRefusal &r) {
        r.show();
        m_grid->setFocus();
        m_grid->setActiveCell(r.row(), r.col());
        m_grid->editActive();
        return;
    }
    // Rows may have gone since the totals were last worked out, as deleteRow does not touch them.
    // They are renewed before the operator is asked to save the voucher as shown.
    totaldrcr();
    if (!Messages::current().ask(QStringLiteral("Do you want to save it\nYes saves the voucher as shown; No returns to it unsaved."), QString()))
        return;
    try {
        if (m_mode == QLatin1String("SAVE")) {
            const SaveResult r = saveNewVoucher(db, ctx, h, l);
            m_kit.setText(QStringLiteral("Text5"), QString::number(r.controlNo));
            // A negative number means that the save has no cheque number to report; the run then
            // keeps its present value.
            if (r.lastChequeNo >= 0)
                m_lastChequeNo = r.lastChequeNo;
            if (!r.postedNo.isEmpty())
                m_kit.setText(QStringLiteral("Text9"), r.postedNo);
            // A voucher not posted at once waits in the release list: the
            // operator is told where it gets its number and its ledger lines.
            Messages::current().show(r.postedNo.isEmpty()
                                         ? QStringLiteral("Save successful.\nThe voucher is UnPosted until it is released: Voucher > "
                                                          "Voucher Release gives it its number and posts it to the ledger.")
                                         : QStringLiteral("Save successful.\nVoucher No ") + r.postedNo,
                                     QString(), Messages::Icon::Information);
        } else if (h.unpostedOnly) {
            updateUnpostedVoucher(db, ctx, h, l, m_removed, m_stamp);
        } else {
            updateReleasedVoucher(db, ctx, h, l, m_removed, m_stamp);
        }
    } catch (const CellRefusal &r) {
        // The screen is left as it is, with m_removed and m_stamp intact, so the operator can
        // correct the cell and save again.
        r.show();
        m_grid->setActiveCell(r.row(), r.col());
        return;
    }
    // Reached after a successful write alone. It also puts the mode back to SAVE, so pressing Save
    // again does not rewrite the voucher just saved.
    ref();
    // A window opened with DrillFromFin set was wanted for this one voucher and closes after the
    // save. load() clears the flag, so it has to be set after the window is built.
    if (DrillFromFin)
        close();
}

void Vou_Entry::deleteRow()
{
    const int row = m_grid->activeRow();
    if (row == 0)
        return;
    // The key is read before the row goes. A stored line is only noted in m_removed here; the
    // database is not touched until Save passes the list on. A line with key 0 was not stored and
    // needs no note.
    const qint64 key = m_grid->text(row, ColKey).toLongLong();
    if (key != 0)
        m_removed << key;
    m_grid->removeRow(row);
}

// In SAVE mode nothing is stored yet, so just the active row is taken off the screen, without a
// question. For a loaded voucher the whole of it is deleted after confirmation.
void Vou_Entry::deleteVoucher()
{
    if (m_mode.isEmpty())
        throw Refusal(QStringLiteral("No Voucher to Delete!"));
    if (m_mode == QLatin1String("SAVE")) {
        const int row = m_grid->activeRow();
        if (row > 0)
            m_grid->removeRow(row);
        return;
    }
    if (!Messages::current().ask(QStringLiteral("The Whole Voucher will be Deleted!,Are You Sure?"), QStringLiteral("Confirm?")))
        return;
    // The stamp from loading goes along with the deletion. If the call throws, neither the message
    // nor the refresh follows and the voucher stays on the screen.
    accounts::deleteVoucher(m_session.db(), context(), head(), m_stamp);
    Messages::current().information(QStringLiteral("Voucher Deleted"));
    refresh();
}

// Loads a stored voucher into the screen and returns true if it is there to be edited; the voucher
// lists close on that answer. The database read is finished before a box is touched, and each
// failure ends in ref(), which leaves an empty screen in SAVE mode.
bool Vou_Entry::vouedit(const QString &VouType, qint64 CONTROLNO, const QString &VouDate, const QString &VouNo, bool Posted,
                        const QString &EXCHANGE)
{
    LoadedVoucher v;
    try {
        const auto date = DateText::parse(VouDate);
        if (!date)
            throw Refusal(QStringLiteral("Invalid Date"));
        v = loadVoucher(m_session.db(), context(), VouType, CONTROLNO, *date, VouNo, Posted, EXCHANGE);
    } catch (const Refusal &r) {
        r.show();
        ref();
        return false;
    } catch (const std::exception &e) {
        ShowError(e);
        ref(); // never a mixture of two vouchers
        return false;
    }
    if (v.lines.isEmpty()) {
        // nothing found: the screen is not turned into an empty copy of it
        Messages::current().validation(QStringLiteral("The voucher was not found: another user may have changed, released "
                                                      "or deleted it. Show the list again."));
        ref();
        return false;
    }
    // Stays set until the totals are done. Otherwise each amount written below would count as
    // typed and put zero in the line's other amount.
    m_filling = true;
    const VoucherHead &h = v.head;
    m_grid->setRowCount(0);
    m_removed.clear();
    if (v.hasVoucherRows) {
        if (h.brok)
            m_kit.setChecked(QStringLiteral("Check15"), true);
        if (h.stax)
            m_kit.setChecked(QStringLiteral("Check16"), true);
        // The series goes in and m_keepSeries is set before typeChosen is called below, which
        // would otherwise rebuild the list and lose the choice.
        m_kit.setText(QStringLiteral("Combo7"), h.series);
        m_keepSeries = true;
        m_kit.setText(QStringLiteral("Combo10"), h.instrType);
        m_kit.setText(QStringLiteral("Combo11"), h.reason);
    }
    m_kit.setText(QStringLiteral("Text5"), QString::number(CONTROLNO));
    m_kit.setText(QStringLiteral("Text6"), VouDate);
    m_kit.setText(QStringLiteral("Text2"), VouNo);
    // This tick later sends save() to the unposted or the released update.
    m_kit.setChecked(QStringLiteral("Check1"), !Posted);
    if (v.typeKnown) {
        m_kit.setText(QStringLiteral("Combo1"), h.typeDesc);
        // Has to come before the bank name is set, because it empties and refills that box. For a
        // journal the box is then emptied again and locked.
        typeChosen();
        if (h.typeDesc == QLatin1String("Journal Voucher")) {
            m_kit.as<QComboBox>(QStringLiteral("Combo3"))->clear();
            m_kit.setEnabled(QStringLiteral("Combo3"), false);
        }
    }
    if (!h.bankCashName.isEmpty()) {
        m_kit.setText(QStringLiteral("Combo3"), h.bankCashName);
        bankChosen();
    }
    m_kit.setText(QStringLiteral("Combo6"), EXCHANGE);
    m_grid->setLockNewRows(false);
    // One row more than the voucher has lines: 3 lines give 4 rows, the last one free for an
    // addition. The lock on new rows is lifted meanwhile so that they arrive open.
    m_grid->setRowCount(int(v.lines.size()) + 1);
    m_grid->setLockNewRows(true);
    for (int i = 0; i < v.lines.size(); ++i) {
        const VoucherLine &l = v.lines[i];
        const int r = i + 1;
        m_grid->setText(r, ColCode, l.code);
        m_grid->setText(r, ColName, l.name);
        m_grid->setText(r, ColNarr, l.narr);
        m_grid->setText(r, ColBankAc, l.acno);
        m_grid->setText(r, ColCheque, l.chqno);
        m_grid->setText(r, ColDebit, l.debit);
        m_grid->setText(r, ColCredit, l.credit);
        // The hidden key ties the row to its stored line. deleteRow and lines() read it back, so
        // an update can tell a changed line from a new one.
        m_grid->setText(r, ColKey, QString::number(l.key));
    }
    if (!v.lines.isEmpty()) {
        m_kit.setText(QStringLiteral("Combo4"), h.settNo);
        m_kit.setText(QStringLiteral("Text10"), h.billDate);
    }
    // The mode and the stamp are set after the screen is filled, so that Save rewrites this
    // voucher.
    m_mode = QStringLiteral("UPDATE");
    m_stamp = v.stamp;
    totaldrcr();
    m_filling = false;
    m_kit.markClean();
    // A user whose menu entry is locked may look at the voucher, but the save and delete buttons
    // are disabled.
    if (menuFullyLocked(m_session.db(), QStringLiteral("Voucher Entry"), m_session.LoginUser)) {
        m_kit.setEnabled(QStringLiteral("Command1"), false);
        m_kit.setEnabled(QStringLiteral("Command3"), false);
    }
    return true;
}

} // namespace kovra::accounts

// The form goes through instance(), so opening it from the menu again returns the window that is
// already open, with its typing, instead of a second one.
KOVRA_REGISTER_FORM("vou_sm1", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return kovra::accounts::Vou_Entry::instance(s, parent);
});
// The older and new layouts have their own windows, which can be open beside the standard one.
KOVRA_REGISTER_FORM("m_vouentry", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return kovra::accounts::Vou_Entry::instance(s, parent, kovra::accounts::EntryLayout::Older);
});
KOVRA_REGISTER_FORM("m_vouentrynew", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return kovra::accounts::Vou_Entry::instance(s, parent, kovra::accounts::EntryLayout::New);
});
