/*
 * Runs the bank reconciliation windows: a main window that lists a bank's debit and credit entries
 * and stores their realisation dates, a read-only statement dialog, a comparison of the books with
 * the bank's statement, a voucher match and a statement import. The main window opens the other
 * four from its menu bar. Each window gathers its criteria from named boxes in its form kit and
 * hands them to functions that do the database work, then shows what they return. Several keep the
 * last result beside the grid, so saving, printing or exporting works on the rows on screen.
 * Windows that write generally plan first, ask, then apply.
 */
#include "accounts/forms/BankReconFrm.h"
#include "db/Database.h"

#include "accounts/BankStatementImport.h"
#include "common/BranchScope.h"
#include "accounts/VoucherBasics.h"
#include "common/ProposedDate.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "schema/Schema.h"
#include "report/Report.h"
#include "report/TextReport.h"
#include "ui/ExportFile.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/WorkArea.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>

namespace kovra::accounts {

using ui::Button;
using ui::Field;

namespace bankreconform {

// Cell calls such as setText and locked count columns from 1, so the first value is 1. Column
// width and hiding calls count from 0, which is why the constructor passes ColDate - 1 and the
// like. The order must match the headings given in the constructor.
enum Col { ColDate = 1, ColNarr, ColSett, ColChq, ColAmount, ColReal, ColRowId };
// Rows an empty list starts with. fillList adds more as needed and keeps one blank row below the
// last entry.
constexpr int kEmptyRows = 10;

// An invalid date stands for no date and becomes an empty string, so an entry not yet realised
// shows a blank cell.
QString dateText(const QDate &d) { return d.isValid() ? DateText::format(d) : QString(); }

// An item of the window's own on its menu bar, before the bar's item at
// `place` (after the last when there is none), its handler guarded.
void menuItem(ui::FormKit &k, QWidget *form, const QString &name, const QString &caption, int place,
              const std::function<void()> &handler)
{
    auto *item = new QAction(caption, form);
    item->setObjectName(name);
    // The handler is copied into the connection, while the kit is held by reference. Using the
    // form as context drops the connection when the form goes, so the kit must live as long as the
    // form, as it does when it is the form's member.
    QObject::connect(item, &QAction::triggered, form, [&k, handler] { k.guarded(handler); });
    // QList::value gives a null action when place is past the end, and insertAction then appends.
    // Callers adding several items must go in rising order of place, because each insertion shifts
    // the ones after it.
    if (QMenuBar *bar = k.menuBar())
        bar->insertAction(bar->actions().value(place), item);
}

// The banks' names, in the list's order.
QStringList bankNames(const QList<BankAccount> &banks)
{
    QStringList names;
    for (const BankAccount &b : banks)
        names << b.name;
    return names;
}

} // namespace bankreconform

using bankreconform::bankNames;
using bankreconform::menuItem;

// Declares every box and button first, then calls build, and only afterwards fills in defaults by
// box name. The box names are the keys by which the other methods read and write values, so
// renaming one here means changing it there too.
BankReconFrm::BankReconFrm(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Bank Reconciliation"))
{
    setObjectName(QStringLiteral("BankReconFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 6);
    // A copy, so that adding "All" does not change the session's own list of exchanges.
    QStringList exchanges = session.exchanges;
    exchanges << QStringLiteral("All");
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), exchanges));
    QStringList names;
    for (const auto &b : bankAccounts(session.db()))
        names << b.name;
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Bank"), names).spanning(2));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Code")).readonly());
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("From")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To")));
    auto *basis = new QGroupBox;
    basis->setObjectName(QStringLiteral("Frame1"));
    auto *basisLayout = new QHBoxLayout(basis);
    m_posting = new QRadioButton(QStringLiteral("Posting Basis"));
    m_posting->setObjectName(QStringLiteral("Option1"));
    m_realisation = new QRadioButton(QStringLiteral("Realisation Basis"));
    m_realisation->setObjectName(QStringLiteral("Option2"));
    basisLayout->addWidget(m_posting);
    basisLayout->addWidget(m_realisation);
    // The two buttons share a parent, so Qt keeps them exclusive. With one checked from the start,
    // showEntries can read only the realisation button and statementArgs only the posting one, and
    // both see the same choice.
    m_posting->setChecked(true);
    k.widget(basis, 2);
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Unrealized Entries Only")).onNewRow());
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Chq No.")).column(
        schema::column(QStringLiteral("PARTYTRN"), QStringLiteral("CHQNO"))));
    k.field(Field::number(QStringLiteral("Text7"), QStringLiteral("Amouint")));

    k.section(QString(), 1);
    auto *lists = new QWidget;
    auto *side = new QHBoxLayout(lists);
    side->setContentsMargins(0, 0, 0, 0);
    // Builds one side's group box and grid. Both sides get the same seven columns and differ only
    // in the title and the amount heading, so fillList, leaveCell and changes can serve either.
    auto makeList = [&](const char *name, const QString &title, const QString &amount) {
        auto *box = new QGroupBox(title);
        auto *lay = new QHBoxLayout(box);
        auto *g = new ui::EditGrid;
        g->setObjectName(QString::fromLatin1(name));
        g->setMinimumHeight(330);
        lay->addWidget(g);
        g->setHeadings({QStringLiteral("Date"), QStringLiteral("Description"), QStringLiteral("Sett No"), QStringLiteral("Bill/Chq No"),
                        amount, QStringLiteral("Real Date"), QStringLiteral("Row ID")});
        side->addWidget(box);
        return g;
    };
    m_debits = makeList("MSFlexGrid1", QStringLiteral("<------   Debit Entries"), QStringLiteral("Debit"));
    m_credits = makeList("MSFlexGrid2", QStringLiteral("Credit Entries --------->"), QStringLiteral("Credit"));
    k.widget(lists, 1);

    k.section(QString(), 4);
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Opening Balance")).readonly());
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Current Balance")).readonly());
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("Total Debit")).readonly());
    k.field(Field::text(QStringLiteral("Text9"), QStringLiteral("Total Credit")).readonly());

    k.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { showEntries(); }});
    k.button(Button::save(QStringLiteral("Command2"), [this] { saveDates(); }));
    k.button({QStringLiteral("Command3"), QStringLiteral("Refresh(F2)"), Qt::Key_F2, [this] { refresh(); }});
    k.button({QStringLiteral("Command5"), QStringLiteral("DOS Print(F12)"), Qt::Key_F12, [this] { dosPrint(); }});
    k.button({QStringLiteral("Command6"), QStringLiteral("Export(F7)"), Qt::Key_F7, [this] { exportWorkbook(); }});
    k.button(Button::exit(QStringLiteral("Command4")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);

    menuItem(k, this, QStringLiteral("mnuStatement"), QStringLiteral("Bank Reconciliation"), 0, [this] { openStatement(); });
    // The window gets no parent, so it stands on its own and is not tied to this one. It sets
    // WA_DeleteOnClose in its constructor, which is what frees it.
    menuItem(k, this, QStringLiteral("mnuBankRec"), QStringLiteral("Bank Statement Reconciliation"), 1,
             [this] { ui::showWindow(new bankrec1(m_session, nullptr)); });
    menuItem(k, this, QStringLiteral("mnuVouBank"), QStringLiteral("Voucher Vs Bank File"), 2,
             [this] { ui::showWindow(new VouEdit_Bank(m_session, nullptr)); });
    menuItem(k, this, QStringLiteral("mnuBankImport"), QStringLiteral("Bank Import"), 3,
             [this] { ui::showWindow(new FrmBankImport(m_session, nullptr)); });

    // Each grid is captured in its own leave rule, so the single leaveCell knows which list the
    // cursor is leaving.
    for (ui::EditGrid *g : {m_debits, m_credits}) {
        g->setColumnHidden(bankreconform::ColRowId - 1, true);
        g->setColumnWidth(bankreconform::ColDate - 1, 90);
        g->setColumnWidth(bankreconform::ColNarr - 1, 170);
        g->setColumnWidth(bankreconform::ColSett - 1, 60);
        g->setColumnWidth(bankreconform::ColChq - 1, 80);
        g->setColumnWidth(bankreconform::ColAmount - 1, 100);
        g->setColumnWidth(bankreconform::ColReal - 1, 90);
        g->setLeaveRule([this, g](int col, int row, int newCol, int newRow) { return leaveCell(g, col, row, newCol, newRow); });
        emptyList(g);
    }
    k.setText(QStringLiteral("Combo2"), QStringLiteral("All"));
    // The signal reports only later changes of bank. The direct call that follows fills in the
    // code for the bank already selected, which would otherwise stay blank until the user picked
    // another.
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this, [this] { bankChosen(); });
    bankChosen();
    k.setDate(QStringLiteral("Text1"), session.FinYrFrom);
    k.setDate(QStringLiteral("Text2"), proposedDate(session));
    // Comes after the defaults are written, so that they belong to the clean state and are not
    // taken for the user's edits.
    k.markClean();
    resize(1340, 720);
}

// Looks the code up by the name shown, reading the accounts afresh each time. A name that matches
// no account blanks the code box, and that box is what showEntries and statementArgs take as the
// account.
void BankReconFrm::bankChosen()
{
    const QString name = m_kit.text(QStringLiteral("Combo1"));
    QString code;
    for (const auto &b : bankAccounts(m_session.db()))
        if (b.name == name)
            code = b.code;
    m_kit.setText(QStringLiteral("Text5"), code);
}

// An empty box is allowed and gives an invalid QDate, so the entries can be listed without a date
// at either end. Text that does not parse is refused, and the refusal carries the name of the box
// at fault. statementArgs is stricter and has no such exception for an empty box.
QDate BankReconFrm::boxDate(const QString &name)
{
    const QString text = m_kit.text(name);
    if (text.isEmpty())
        return {};
    const auto d = DateText::parse(text);
    if (!d)
        throw Refusal(QStringLiteral("Invalid Date!"), name);
    return *d;
}

// Going through zero rows discards the old cells with their texts, and the new rows are then
// locked. The filling flag keeps leaveCell from treating this as the user leaving a cell. It is
// false on return, so a caller that goes on filling must set it again.
void BankReconFrm::emptyList(ui::EditGrid *grid)
{
    m_filling = true;
    grid->setRowCount(0);
    grid->setRowCount(bankreconform::kEmptyRows);
    grid->lockAll(true);
    m_filling = false;
}

// Puts entry i of the list in row i + 1. changes relies on that match when it compares cells with
// entries, so no entry may be skipped or reordered here.
void BankReconFrm::fillList(ui::EditGrid *grid, const QList<ReconEntry> &rows)
{
    emptyList(grid);
    // Has to be set after emptyList, which clears the flag before it returns.
    m_filling = true;
    int n = 0;
    for (const auto &e : rows) {
        ++n;
        // Adding a row as soon as the last one is reached keeps a blank row below the entries.
        // With 12 entries and 10 starting rows, rows are added at n = 10, 11 and 12, giving 13
        // rows with the last blank. With 9 entries nothing is added and row 10 stays blank.
        if (n == grid->rowCount())
            grid->appendRow();
        grid->setText(n, bankreconform::ColDate, bankreconform::dateText(e.wdate));
        grid->setText(n, bankreconform::ColNarr, e.narr);
        grid->setText(n, bankreconform::ColSett, e.settNo);
        grid->setText(n, bankreconform::ColChq, e.chqNo);
        grid->setText(n, bankreconform::ColAmount, plainAmount(e.amount));
        grid->setText(n, bankreconform::ColReal, bankreconform::dateText(e.realDate));
        grid->setText(n, bankreconform::ColRowId, QString::number(e.id));
        grid->lockRow(n, true);
        // The realisation date is the one cell a user may change, and leaveCell acts only on an
        // unlocked cell of that column.
        grid->setLocked(n, bankreconform::ColReal, false);
    }
    // The trailing row may have been appended after emptyList did its locking, so it is locked
    // here. A date typed there would belong to no entry.
    grid->lockRow(grid->rowCount(), true);
    m_filling = false;
}

// Reads the criteria before touching anything on screen, so a refused date or a failed query
// leaves the earlier lists, totals and remembered entries as they were.
void BankReconFrm::showEntries()
{
    ReconCriteria c;
    c.from = boxDate(QStringLiteral("Text1"));
    c.to = boxDate(QStringLiteral("Text2"));
    c.accountCode = m_kit.text(QStringLiteral("Text5"));
    c.exchange = m_kit.text(QStringLiteral("Combo2"));
    c.realisationBasis = m_realisation->isChecked();
    c.unrealisedOnly = m_kit.checked(QStringLiteral("Check1"));
    c.chequeNo = m_kit.text(QStringLiteral("Text6"));
    // An empty amount box counts as zero rather than being refused.
    c.amount = m_kit.numberOr(QStringLiteral("Text7"), Decimal());
    const Reconciliation r = showReconciliation(m_session.db(), c);
    // These copies are what saveDates later compares the cells with. They must be replaced
    // together with the grids, from the same result, or row i + 1 would no longer stand for entry
    // i.
    m_shownDebits = r.debits;
    m_shownCredits = r.credits;
    fillList(m_debits, r.debits);
    fillList(m_credits, r.credits);
    m_kit.setText(QStringLiteral("Text3"), plainAmount(r.opening));
    m_kit.setText(QStringLiteral("Text8"), plainAmount(r.totalDebit));
    m_kit.setText(QStringLiteral("Text9"), plainAmount(r.totalCredit));
    m_kit.setText(QStringLiteral("Text4"), plainAmount(r.current()));
}

// Checks and rewrites a realisation date as the cursor leaves its cell. Note the order: the
// parameters come as column then row, but the returned Move takes row then column. Returning the
// new position lets the cursor go; returning the old one holds it in the cell.
ui::EditGrid::Move BankReconFrm::leaveCell(ui::EditGrid *grid, int col, int row, int newCol, int newRow)
{
    if (m_filling || col != bankreconform::ColReal || grid->locked(row, col))
        return {newRow, newCol};
    try {
        // The date is checked against the session's financial year. A result without a value means
        // the cell holds no date, which is accepted and leaves it blank.
        const auto d = realisationDate(grid->text(row, col), m_session.FinYrFrom, m_session.FinYrTo);
        // The flag is raised around writing the cell, so that the grid's reaction to the new text
        // cannot bring control back into this check.
        m_filling = true;
        grid->setText(row, col, d ? DateText::format(*d) : QString());
        m_filling = false;
        return {newRow, newCol};
    } catch (const Refusal &r) {
        // A refused text is erased instead of being put back to the earlier date, and the cursor
        // stays put. The refusal is caught and shown here, because the grid needs a Move in
        // return.
        m_filling = true;
        grid->setText(row, col, QString());
        m_filling = false;
        r.show();
        return {row, col};
    }
}

// Compares each realisation date cell with the entry it was filled from and returns only those
// that differ. The cells are parsed again instead of trusting leaveCell, since a cell may still be
// in use when Save is pressed.
QList<RealDateChange> BankReconFrm::changes(ui::EditGrid *grid, const QList<ReconEntry> &shown) const
{
    QList<RealDateChange> out;
    for (int i = 0; i < shown.size() && i < grid->rowCount(); ++i) {
        std::optional<QDate> d;
        try {
            d = realisationDate(grid->text(i + 1, bankreconform::ColReal), m_session.FinYrFrom, m_session.FinYrTo);
        } catch (const Refusal &r) {
            // The plain refusal does not say which row is wrong, so the entry's date and
            // description are added on a second line.
            throw Refusal(r.text() + QStringLiteral("\n") + bankreconform::dateText(shown[i].wdate) + QLatin1Char(' ') + shown[i].narr);
        }
        // A blank cell becomes an invalid date, and two invalid dates compare equal. So a blank
        // cell on an unrealised entry is no change, a date typed there is one, and blanking a cell
        // that held a date is a change whose new date is invalid.
        const QDate wanted = d.value_or(QDate());
        if (wanted != shown[i].realDate)
            out << RealDateChange{shown[i], wanted};
    }
    return out;
}

// Collects the changes of both lists before writing, so one bad date on the credit side also stops
// the debit side from being saved.
void BankReconFrm::saveDates()
{
    QList<RealDateChange> all = changes(m_debits, m_shownDebits);
    all += changes(m_credits, m_shownCredits);
    const int written = saveRealisationDates(m_session.db(), m_session.LoginUser, all);
    Messages::current().show(QStringLiteral("Successfully Updated (realisation dates written: %1)").arg(written), QStringLiteral("Message"),
                             Messages::Icon::Information);
    // Reads the entries again under the current criteria, so the next save compares the cells with
    // what is now stored and does not send the same changes twice.
    showEntries();
}

// Clears the dates, totals, the unrealised check and both lists. The bank, exchange, basis, cheque
// number and amount boxes keep their values.
void BankReconFrm::refresh()
{
    m_kit.setText(QStringLiteral("Text1"), QString());
    m_kit.setText(QStringLiteral("Text2"), QString());
    for (const char *box : {"Text3", "Text4", "Text8", "Text9"})
        m_kit.setText(QString::fromLatin1(box), QString());
    m_kit.setChecked(QStringLiteral("Check1"), false);
    // The remembered entries must go along with the rows. If they stayed, changes would set them
    // against the blank cells and report every date they held as removed.
    m_shownDebits.clear();
    m_shownCredits.clear();
    emptyList(m_debits);
    emptyList(m_credits);
}

// Both dates must parse here, since a statement is drawn up for a period and as on a date. The To
// box supplies the as-on date. A refusal names the box it concerns, and it is raised before any
// statement is computed.
BankStatementArgs BankReconFrm::statementArgs() const
{
    BankStatementArgs a;
    a.accountCode = m_kit.text(QStringLiteral("Text5"));
    a.bankName = m_kit.text(QStringLiteral("Combo1"));
    a.exchange = m_kit.text(QStringLiteral("Combo2"));
    a.postingBasis = m_posting->isChecked();
    const auto read = [this](const QString &name) {
        const QString text = m_kit.text(name);
        const auto d = DateText::parse(text);
        if (!d)
            throw Refusal(QStringLiteral("Invalid Date!"), name);
        return *d;
    };
    a.from = read(QStringLiteral("Text1"));
    a.asOn = read(QStringLiteral("Text2"));
    return a;
}

void BankReconFrm::openStatement()
{
    // The dialog lives on the stack for the length of the modal run, which is why BankReconFrm1
    // does not set WA_DeleteOnClose as the other windows do.
    BankReconFrm1 statement(m_session, statementArgs(), this);
    ui::runModal(statement);
}

void BankReconFrm::dosPrint()
{
    // The statement is worked out from the boxes as they stand now and not from the lists on
    // screen, so it needs no earlier Show.
    const BankStatementArgs a = statementArgs();
    bankStatementReport(a, bankStatement(m_session.db(), a))->printText();
}

void BankReconFrm::exportWorkbook()
{
    const BankStatementArgs a = statementArgs();
    // The report is made before the file is asked for, so a wrong date is refused without the user
    // first having to choose a file name. Cancelling the file dialog gives an empty path and ends
    // quietly.
    const auto report = bankStatementReport(a, bankStatement(m_session.db(), a));
    const QString path = ui::chooseSaveFile(this, QStringLiteral("Export"), QStringLiteral("BankRecon.xlsx"),
                                            QStringLiteral("Excel Workbook (*.xlsx)"), m_session.exportFolder());
    if (path.isEmpty())
        return;
    report->exportXlsx(path);
    Messages::current().show(QStringLiteral("Export Successfully."), QString(), Messages::Icon::Information);
}

BankReconFrm1::BankReconFrm1(Session &session, BankStatementArgs args, QWidget *parent)
    : QDialog(parent), m_args(std::move(args)), m_kit(this, QStringLiteral("Bank Reconciliation"))
{
    setObjectName(QStringLiteral("BankReconFrm1"));
    // Computed once and kept, so the grids, the printed view and the text export all show the same
    // figures even if the books change while the dialog is open. It uses m_args because the args
    // parameter has already been moved from.
    m_statement = bankStatement(session.db(), m_args);
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Bank Name")).readonly());
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("As On Date")).readonly());
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Exchange")).readonly());
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Balance as per Our Books")).readonly());
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Balance as per Bank Statements")).readonly());
    k.section(QString(), 2);
    // Returns the grid with its total box, since the rows and totals are filled in only after
    // build. Row 0 holds the headings and cell columns start at 1, hence one column more than
    // there are headings.
    auto makeList = [&](const char *name, const QString &title, const QStringList &headings, const char *totalName) {
        auto *box = new QGroupBox(title);
        auto *lay = new QVBoxLayout(box);
        auto *g = new ui::Grid;
        g->setObjectName(QString::fromLatin1(name));
        g->setCols(int(headings.size()) + 1);
        g->setRows(1);
        for (int c = 0; c < headings.size(); ++c)
            g->setCellText(0, c + 1, headings[c]);
        g->verticalHeader()->hide();
        g->setMinimumHeight(260);
        lay->addWidget(g);
        auto *total = new QLineEdit;
        total->setObjectName(QString::fromLatin1(totalName));
        total->setReadOnly(true);
        auto *row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(new QLabel(QStringLiteral("Total")));
        row->addWidget(total);
        lay->addLayout(row);
        k.widget(box, 1);
        return std::pair{g, total};
    };
    auto [deposits, depositTotal] =
        makeList("DataGrid1", QStringLiteral("Less Amount Deposited But Not Credited by Bank"),
                 {QStringLiteral("Date"), QStringLiteral("Details"), QStringLiteral("Deposit Amt")}, "Text6");
    auto [cheques, chequeTotal] =
        makeList("DataGrid2", QStringLiteral("ADD Cheques Issued But Not Presented into BANK"),
                 {QStringLiteral("Date"), QStringLiteral("Details"), QStringLiteral("Chq. No"), QStringLiteral("Issued Amt")}, "Text7");
    // Widths count columns from 0, so 1 is the Details column, whose cells are addressed as column
    // 2.
    deposits->setColumnWidth(1, 330);
    cheques->setColumnWidth(1, 330);
    k.button({QStringLiteral("Command1"), QStringLiteral("&View"), {}, [this] { view(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("&Dos Print"), {}, [this] { dosPrint(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("E&xport"), {}, [this] { exportText(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("&Exit"), {}, [this] { reject(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Display);

    k.setText(QStringLiteral("Text1"), m_args.bankName);
    // The C locale keeps the month names in English whatever the machine's settings.
    k.setText(QStringLiteral("Text2"), QLocale::c().toString(m_args.asOn, QStringLiteral("dd-MMM-yyyy")));
    k.setText(QStringLiteral("Text3"), m_args.exchange);
    k.setText(QStringLiteral("Text4"), plainAmount(m_statement.books));
    k.setText(QStringLiteral("Text5"), plainAmount(m_statement.bank));
    depositTotal->setText(plainAmount(m_statement.depositTotal));
    chequeTotal->setText(plainAmount(m_statement.chequeTotal));
    // Each row goes in as one tab-separated string in heading order, and the grid is redrawn once
    // after the loop. Passing all the texts in a single arg call matters: chained calls would
    // treat a %1 inside a description as a placeholder.
    for (const auto &e : m_statement.deposits)
        deposits->AddItem(QStringLiteral("%1\t%2\t%3").arg(bankreconform::dateText(e.wdate), e.narr, plainAmount(e.amount)), false);
    deposits->redraw();
    for (const auto &e : m_statement.cheques)
        cheques->AddItem(QStringLiteral("%1\t%2\t%3\t%4").arg(bankreconform::dateText(e.wdate), e.narr, e.chqNo, plainAmount(e.amount)), false);
    cheques->redraw();
    k.markClean();
    resize(1100, 600);
}

// Builds a new report on each call from the stored arguments and statement, without going back to
// the database. Viewing, printing and text export all go through it, so their content agrees.
std::shared_ptr<report::Report> BankReconFrm1::showstaxL() const { return bankStatementReport(m_args, m_statement); }

void BankReconFrm1::view()
{
    ui::FrmMG13::showReport(showstaxL(), QStringLiteral("Bank Reconciliation Statements"));
}

void BankReconFrm1::dosPrint()
{
    showstaxL()->printText();
}

void BankReconFrm1::exportText()
{
    // The file name is fixed and the user is not asked for one, so each export goes to the same
    // report.txt.
    showstaxL()->writeText(workFile(QStringLiteral("report.txt")));
    Messages::current().show(QStringLiteral("Export Successfully."), QString(), Messages::Icon::Information);
}

// --- bankrec1 ----------------------------------------------------------------

bankrec1::bankrec1(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Bank Reconciliation"))
{
    setObjectName(QStringLiteral("bankrec1"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Kept in the same order as the names in the list box, because args uses the box's index to
    // pick the account. Sorting or adding to one without the other would select the wrong bank.
    m_banks = bankAccounts(session.db());
    const QStringList names = bankNames(m_banks);
    auto &k = m_kit;
    k.section(QString(), 6);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Bank "), names).spanning(2));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("From Date")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To Date")));
    k.field(Field::text(QStringLiteral("Text9"), QStringLiteral("File")).spanning(3).onNewRow());
    k.field(Field::text(QStringLiteral("Text10"), QStringLiteral("Bank Opening Balance")).readonly());
    k.field(Field::text(QStringLiteral("Text7"), QStringLiteral("Balance as per Our Book")).readonly().onNewRow());
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("Balance as per Bank")).readonly());
    // Ties each list's grid and total box to its title. The order is shared with the sections and
    // totals arrays in showStatement, which fill m_grids by the same index, so all of them must
    // change together.
    const struct {
        const char *grid, *total;
        QString title, amount;
    } sections[4] = {
        {"Grid1", "Text3", QStringLiteral("Chq. Deposited But Not Cleared"), QStringLiteral("Debit       ")},
        {"Grid2", "Text4", QStringLiteral("Debited By Bank Not Credited by us"), QStringLiteral("Debit       ")},
        {"Grid3", "Text5", QStringLiteral("Cheque Issued but not Presented"), QStringLiteral("Credit       ")},
        {"Grid4", "Text6", QStringLiteral("Credited by Bank Not Debited By us"), QStringLiteral("Credit       ")},
    };
    // The four lists as quarters: A and B above, C and D below.
    k.section(QString(), 1);
    auto *quarters = new QWidget;
    auto *grid = new QGridLayout(quarters);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        auto *box = new QGroupBox(sections[i].title);
        box->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #00008b; }"));
        auto *lay = new QVBoxLayout(box);
        auto *g = new ui::Grid;
        g->setObjectName(QString::fromLatin1(sections[i].grid));
        g->setCols(5);
        g->setRows(1);
        const QStringList headings{QStringLiteral("Date"), QStringLiteral("Narration"), sections[i].amount, QStringLiteral("Cheque No.")};
        for (int c = 0; c < headings.size(); ++c)
            g->setCellText(0, c + 1, headings[c]);
        // Alignment counts columns from 1 like the cells, so 3 is the amount. The widths set below
        // count from 0, where the amount is 2.
        g->setColumnAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        g->verticalHeader()->hide();
        // the view's columns: date, narration, amount, cheque
        g->setColumnWidth(0, 90);
        g->setColumnWidth(1, 260);
        g->setColumnWidth(2, 100);
        g->setColumnWidth(3, 90);
        g->setMinimumHeight(150);
        lay->addWidget(g);
        auto *total = new QLineEdit;
        total->setObjectName(QString::fromLatin1(sections[i].total));
        total->setReadOnly(true);
        total->setAlignment(Qt::AlignRight);
        total->setMaximumWidth(160);
        auto *row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(new QLabel(QStringLiteral("Total Amount")));
        row->addWidget(total);
        lay->addLayout(row);
        // Lays four boxes out two to a row: index 1 goes to row 0, column 1, and index 2 to row 1,
        // column 0.
        grid->addWidget(box, i / 2, i % 2);
        m_grids[i] = g;
    }
    k.widget(quarters, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("&Show"), {}, [this] { showStatement(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("&Export"), {}, [this] { exportCsv(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("&Print"), {}, [this] { print(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("&Exit"), {}, [this] { close(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    // No bank is proposed, so the user has to pick one. Until then args leaves the account code
    // and name empty.
    k.as<QComboBox>(QStringLiteral("Combo1"))->setCurrentIndex(-1);
    const QDate to = proposedDate(session);
    // The period starts on the first of the month in which the proposed date falls: a proposed
    // 17th gives the 1st to the 17th.
    k.setDate(QStringLiteral("Text1"), QDate(to.year(), to.month(), 1));
    k.setDate(QStringLiteral("Text2"), to);
    k.markClean();
    resize(1200, 720);
}

// Takes the bank by its position in the list, with the range check covering the -1 of an empty
// selection.
StatementReconArgs bankrec1::args() const
{
    StatementReconArgs a;
    const int i = m_kit.as<QComboBox>(QStringLiteral("Combo1"))->currentIndex();
    if (i >= 0 && i < m_banks.size()) {
        a.accountCode = m_banks[i].code;
        a.bankName = m_banks[i].name;
    }
    a.from = m_kit.date(QStringLiteral("Text1"));
    a.to = m_kit.date(QStringLiteral("Text2"));
    return a;
}

void bankrec1::showStatement()
{
    const StatementReconArgs a = args();
    // The boxes are read before the run starts, and the work gets its own copy of the arguments
    // and the database handed to it. It must not touch widgets or m_session.db(), because it runs
    // off the window's thread.
    const std::optional<StatementRecon> r = m_kit.runOffThread<std::optional<StatementRecon>>(
        m_session.db(), QStringLiteral("The reconciliation was stopped: nothing was matched."),
        [a](db::Database &on, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("matching the bank statement"));
            return statementReconciliation(on, a);
        });
    m_kit.setText(QStringLiteral("Text10"), r->opening.toFixed(2));
    m_kit.setText(QStringLiteral("Text7"), r->books.toFixed(2));
    m_kit.setText(QStringLiteral("Text8"), r->bank.toFixed(2));
    // Same order as the grids and total boxes made in the constructor.
    const StatementReconSection *sections[4] = {&r->deposited, &r->debited, &r->issued, &r->credited};
    const char *totals[4] = {"Text3", "Text4", "Text5", "Text6"};
    for (int i = 0; i < 4; ++i) {
        ui::Grid *g = m_grids[i];
        // Cuts the grid back to its heading row, so a second Show replaces the rows instead of
        // adding to them.
        g->setRows(1);
        for (const StatementReconLine &l : sections[i]->lines)
            g->AddItem(QStringLiteral("%1\t%2\t%3\t%4").arg(bankreconform::dateText(l.date), l.narr, l.amount.toFixed(2), l.chqNo), false);
        g->redraw();
        m_kit.setText(QString::fromLatin1(totals[i]), sections[i]->total.toFixed(2));
    }
    // The arguments are kept with the result and both are set last, so a run that throws leaves
    // the previous pair in place for export and print.
    m_shownArgs = a;
    m_shown = std::move(r);
}

// Writes the kept result without matching again. Before the first Show there is none, and the
// refusal points to the Show button. The file box's text is handed to the writer, which returns
// the path that was written.
QString bankrec1::exportCsv()
{
    if (!m_shown)
        throw Refusal(QStringLiteral("Show the reconciliation first: the export writes what the window shows."),
                      QStringLiteral("Command1"), QStringLiteral("Validate"));
    const QString path = writeBankRecCsv(m_kit.text(QStringLiteral("Text9")), *m_shown);
    Messages::current().information(QStringLiteral("File Exported Successfully!"));
    return path;
}

void bankrec1::print()
{
    if (!m_shown)
        throw Refusal(QStringLiteral("Show the reconciliation first: the print shows what the window shows."),
                      QStringLiteral("Command1"), QStringLiteral("Validate"));
    // Uses the arguments kept by showStatement, so changing the dates after a Show does not put a
    // different period over the old figures. Testing m_shown is enough for both, as they are set
    // together.
    ui::FrmMG13::showReport(statementReconReport(*m_shownArgs, *m_shown), QStringLiteral("Bank Reconciliation"));
}

// --- VouEdit_Bank ------------------------------------------------------------

VouEdit_Bank::VouEdit_Bank(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Voucher Vs Bank File"))
{
    setObjectName(QStringLiteral("VouEdit_Bank"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Holds the banks in list box order. bankChosen, codeLeft and bankCode all use positions in it
    // as positions in the box.
    m_banks = bankAccounts(session.db());
    const QStringList names = bankNames(m_banks);
    auto &k = m_kit;
    k.section(QString(), 4);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Bank "), names));
    k.field(Field::text(QStringLiteral("Text1"), QString()).column(schema::column(QStringLiteral("BANKDATA"), QStringLiteral("BANKCODE"))).upper());
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Bank Date")).onNewRow());
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Changed Date")));
    k.section(QString(), 1);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setCols(4);
    m_grid->setRows(1);
    const QStringList headings{QStringLiteral("Cheque No"), QStringLiteral("Debit"), QStringLiteral("Credit")};
    for (int c = 0; c < headings.size(); ++c)
        m_grid->setCellText(0, c + 1, headings[c]);
    m_grid->setColumnAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setColumnAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->verticalHeader()->hide();
    m_grid->setMinimumHeight(260);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command4"), QStringLiteral("Show"), {}, [this] { showListing(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Save(F9)"), Qt::Key_F9, [this] { saveMatches(); }});
    k.button(Button::exit(QStringLiteral("Command3")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    auto *bank = k.as<QComboBox>(QStringLiteral("Combo1"));
    bank->setCurrentIndex(-1);
    // The activated signal comes only from the user's own choice, so when codeLeft moves the
    // selection it does not call bankChosen back.
    connect(bank, &QComboBox::activated, this, [this] { bankChosen(); });
    k.onLeave(QStringLiteral("Text1"), [this] { codeLeft(); });
    k.onLeave(QStringLiteral("Text2"), [this] { bankDateLeft(); });
    k.setDate(QStringLiteral("Text2"), proposedDate(session));
    // Setting the date from code is not leaving the box, so the call is made by hand to propose
    // the first changed date.
    bankDateLeft();
    k.markClean();
    resize(640, 460);
}

void VouEdit_Bank::bankChosen()
{
    const int i = m_kit.as<QComboBox>(QStringLiteral("Combo1"))->currentIndex();
    if (i >= 0 && i < m_banks.size())
        m_kit.setText(QStringLiteral("Text1"), m_banks[i].code);
}

// Moves the list box to the bank whose code was typed. bankCode reads the list box and not this
// text, so a typed code counts only once it has been matched here. An empty or unknown code leaves
// the selection alone, and an unknown one is refused.
void VouEdit_Bank::codeLeft()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty())
        return;
    for (int i = 0; i < m_banks.size(); ++i)
        if (m_banks[i].code == code) {
            m_kit.as<QComboBox>(QStringLiteral("Combo1"))->setCurrentIndex(i);
            return;
        }
    throw Refusal(QStringLiteral("Invalid Bank Code!"), QStringLiteral("Text1"), QStringLiteral("Validate"));
}

// A new bank date proposes the next day as the changed date, whatever was typed.
void VouEdit_Bank::bankDateLeft()
{
    const QDate d = m_kit.date(QStringLiteral("Text2"));
    // An invalid bank date leaves the changed date as it is. addDays carries over month ends, so a
    // 31st proposes the 1st of the next month.
    if (d.isValid())
        m_kit.setDate(QStringLiteral("Text3"), d.addDays(1));
}

// Gives an empty code when no bank is selected, which both the listing and the match plan then
// receive.
QString VouEdit_Bank::bankCode() const
{
    const int i = m_kit.as<QComboBox>(QStringLiteral("Combo1"))->currentIndex();
    return i >= 0 && i < m_banks.size() ? m_banks[i].code : QString();
}

void VouEdit_Bank::showListing()
{
    const QDate day = m_kit.date(QStringLiteral("Text2"));
    // Checked before the grid is cut back, so a refusal leaves the earlier listing on screen.
    if (!day.isValid())
        throw Refusal(QStringLiteral("Both Dates are Mandatory!"), QStringLiteral("Text2"), QStringLiteral("Validate"));
    // Keeps only the heading row. Each listing row is then joined with tabs, so its texts must
    // come in the order of the headings.
    m_grid->setRows(1);
    for (const QStringList &row : bankMatchListing(m_session.db(), bankCode(), day))
        m_grid->AddItem(row.join(QLatin1Char('\t')), false);
    m_grid->redraw();
}

// Works in two steps: the plan says what would be done, and the question is put from it. Answering
// no returns before applyBankMatch is called. The same plan is then applied, so what is carried
// out is what the user agreed to, and the listing is read again afterwards.
void VouEdit_Bank::saveMatches()
{
    db::Database &db = m_session.db();
    const BankMatchPlan plan =
        planBankMatch(db, m_session.LoginUser, {bankCode(), m_kit.date(QStringLiteral("Text2")), m_kit.date(QStringLiteral("Text3"))});
    if (!Messages::current().ask(bankMatchQuestion(plan), QStringLiteral("Confirm?")))
        return;
    const BankMatchResult r = applyBankMatch(db, m_session.LoginUser, plan);
    Messages::current().information(bankMatchDone(plan, r));
    showListing();
}

// --- FrmBankImport -----------------------------------------------------------

FrmBankImport::FrmBankImport(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Bank Import"))
{
    setObjectName(QStringLiteral("FrmBankImport"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 4);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchnage"), session.exchanges));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Code")).column(schema::column(QStringLiteral("BANKDATA"), QStringLiteral("BANKCODE"))).upper());
    k.field(Field::text(QStringLiteral("Text3"), QString()).readonly());
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Statement File")).onNewRow());
    k.section(QString(), 1);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("fp1"));
    // ColSetAside is the last column, and cell columns start at 1, so the grid needs one more than
    // its number.
    m_grid->setCols(ColSetAside + 1);
    m_grid->setRows(1);
    // The two unnamed headings belong to the row's key, hidden below, and to the tick box that
    // sets a row aside.
    const QStringList headings{QStringLiteral("Code"), QStringLiteral("Date"),   QStringLiteral("Narration"), QStringLiteral("Chqno"),
                               QStringLiteral("Debit"), QStringLiteral("Credit"), QStringLiteral("Client"),    QString(),
                               QString()};
    for (int c = 0; c < headings.size(); ++c)
        m_grid->setCellText(0, c + 1, headings[c]);
    for (int c : {int(ColDebit), int(ColCredit)}) {
        m_grid->setColumnFormat(c, QStringLiteral("0.00"));
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_grid->setColumnCellType(ColSetAside, ui::Grid::CellType::CheckBox);
    // Editing is turned on for the whole grid afterwards, so these locks are what limit the user
    // to the client and the tick. saveRows reads back only those two cells and takes the rest from
    // the remembered rows.
    for (int c = ColCode; c <= ColSetAside; ++c)
        m_grid->setColumnLocked(c, c != ColClient && c != ColSetAside);
    m_grid->setEditable(true);
    m_grid->setColumnHidden(ColKey - 1, true);
    m_grid->setColumnWidth(ColNarr - 1, 260);
    m_grid->setColumnWidth(ColSetAside - 1, 30);
    m_grid->verticalHeader()->hide();
    m_grid->setMinimumHeight(300);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command3"), QStringLiteral("&Browse"), {}, [this] { chooseFile(); }});
    k.button({QStringLiteral("Command1"), QStringLiteral("&Import"), {}, [this] { importStatement(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("&Show"), {}, [this] { showRows(); }});
    k.button({QStringLiteral("Command5"), QStringLiteral("Save"), {}, [this] { saveRows(); }});
    k.button(Button::exit(QStringLiteral("Command2")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.onLeave(QStringLiteral("Text2"), [this] { codeLeft(); });
    k.setText(QStringLiteral("Combo1"), session.exchange);
    k.markClean();
    resize(900, 560);
}

// Shows the name of the bank whose code was typed. An empty code is let through without a lookup.
void FrmBankImport::codeLeft()
{
    const QString code = m_kit.text(QStringLiteral("Text2"));
    if (code.isEmpty())
        return;
    for (const BankAccount &b : bankAccounts(m_session.db()))
        if (b.code == code) {
            m_kit.setText(QStringLiteral("Text3"), b.name);
            return;
        }
    // The name is cleared before the refusal, so the name of an earlier bank does not stand beside
    // an unknown code.
    m_kit.setText(QStringLiteral("Text3"), QString());
    throw Refusal(QStringLiteral("Invalid Bank Code!"), QStringLiteral("Text2"), QStringLiteral("Validate"));
}

// Only fills in the file box, which importStatement reads, so a path can just as well be typed.
// Cancelling keeps the path already there.
void FrmBankImport::chooseFile()
{
    const QString path = ui::pickFileToOpen(this, QStringLiteral("Bank Statement"), QString(),
                                            QStringLiteral("Workbooks (*.xls *.xlsx)"));
    if (!path.isEmpty())
        m_kit.setText(QStringLiteral("Text1"), path);
}

void FrmBankImport::importStatement()
{
    db::Database &db = m_session.db();
    const StatementImportPlan plan = planStatementWorkbook(db, m_kit.text(QStringLiteral("Text2")), m_kit.text(QStringLiteral("Text1")));
    // With no lines in the plan there is nothing to confirm, so the question is skipped and the
    // run goes on to its closing message. When there are lines, answering no returns before
    // anything is applied.
    if (!plan.lines.isEmpty() && !Messages::current().ask(statementImportQuestion(plan), QStringLiteral("Confirm?")))
        return;
    const int stored = applyStatementImport(db, m_session.LoginUser, plan);
    // Lists the waiting rows again before the message, so the new lines are already on screen when
    // the user reads it.
    showRows();
    Messages::current().information(statementImportDone(plan, stored));
}

// Lists the statement rows still waiting and keeps them in m_shown in the same order, so entry i
// stands in grid row i + 1. Any client or tick not yet saved is lost, because every row starts
// again with a blank client and no tick.
void FrmBankImport::showRows()
{
    m_shown = waitingStatementRows(m_session.db());
    m_grid->setRows(1);
    QList<QVariantList> rows;
    // The values follow the grid's column order. Debit and credit go in as values and not as text,
    // leaving their display to the column format set in the constructor. The last three are the
    // blank client, the row's key and the cleared tick.
    for (const WaitingStatementRow &r : std::as_const(m_shown))
        rows << QVariantList{r.bankCode, DateText::format(r.valueDate), r.narr, r.refNo, QVariant::fromValue(r.debit),
                             QVariant::fromValue(r.credit), QString(), r.id, 0};
    m_grid->cells()->appendRows(rows);
}

// Pairs each remembered row with the client and tick found in its grid row. Rows left untouched
// are passed on too, so it is the plan that decides what becomes of them.
void FrmBankImport::saveRows()
{
    QList<StatementRowChoice> choices;
    for (int i = 0; i < m_shown.size(); ++i) {
        const int row = i + 1;
        // The tick is read back as text, where "1" means set aside and anything else means not.
        choices << StatementRowChoice{m_shown[i], m_grid->cellText(row, ColClient),
                                      m_grid->cellText(row, ColSetAside) == QLatin1String("1"), row};
    }
    db::Database &db = m_session.db();
    const BranchScope scope = BranchScope::of(m_session);
    QVariantList branchBinds;
    // This call fills branchBinds along with making the condition, so it stands apart from the
    // planning call. C++ does not fix the order in which arguments are evaluated, and inside that
    // call the binds could be taken while still empty.
    const QString branchCondition = scope.condition(QStringLiteral("c"), branchBinds);
    const StatementVoucherPlan plan = planStatementVouchers(db, m_kit.text(QStringLiteral("Combo1")), m_session.LoginUser,
                                                           scope.branch, branchCondition, branchBinds, choices);
    if (!Messages::current().ask(statementVouchersQuestion(plan), QStringLiteral("Confirm?")))
        return;
    applyStatementVouchers(db, plan);
    // Reads the waiting rows again, so m_shown and the grid match what is stored before another
    // save can start.
    showRows();
    Messages::current().information(statementVouchersDone(plan));
}

} // namespace kovra::accounts

// Only the main window is registered by name; the others are reached through its menu. The window
// deletes itself on close, so whoever opens it must not keep the pointer after that.
KOVRA_REGISTER_FORM("m_bankreconfrm", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::BankReconFrm(s, parent);
});
