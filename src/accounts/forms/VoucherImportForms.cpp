/*
 * Imports vouchers from a spreadsheet or a text file in two steps: the file's rows are staged
 * under a run id, and a second button releases them. Both windows keep that id in m_runId, where 0
 * means no staged rows of their own. A new import first discards the run before it, a completed
 * release sets the id back to 0, and closing the window discards whatever is still staged.
 * Reading, planning and applying go off the window's thread, with the question asked in between on
 * the window's thread. The helpers at the top are shared by both windows.
 */
#include "accounts/forms/VoucherImportForms.h"
#include "db/Database.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "schema/Schema.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>

namespace kovra::accounts {

using ui::Field;

// Gathers plain values from the session and reads nothing from the database, so the result can be
// captured by a run. The schema's owner is taken from the session here.
ImportContext importContext(const Session &s)
{
    ImportContext c;
    c.voucher.loginUser = s.LoginUser.toUpper();
    c.voucher.machineIp = s.MachineIp;
    c.voucher.companyName = s.CompanyName;
    c.voucher.compPrefix = s.CompPrefix;
    c.voucher.schemaUser = s.SchemaUser;
    c.voucher.finYrFrom = s.FinYrFrom;
    c.voucher.finYrTo = s.FinYrTo;
    c.branch = s.BRANCHNAME;
    return c;
}

namespace voucherimportforms {

// Column 0 gets no heading, so heading c stands in column c + 1: three headings make four columns.
// Row 0 is the heading row.
ui::Grid *headedGrid(const QString &name, const QStringList &headings, int height)
{
    auto *g = new ui::Grid;
    g->setObjectName(name);
    g->setCols(int(headings.size()) + 1);
    for (int c = 0; c < headings.size(); ++c)
        g->setCellText(0, c + 1, headings[c]);
    g->setMinimumHeight(height);
    return g;
}

void fillGrid(ui::Grid *g, const QList<QVariantList> &rows)
{
    // One row is the heading, so this empties the list but keeps its titles. The rows passed in
    // hold no value for column 0, and the fitting starts at column 1 for the same reason.
    g->setRows(1);
    g->cells()->appendRows(rows);
    for (int c = 1; c < g->cols(); ++c)
        g->autoFit(c);
}

// Proceed's and Update's question, answered No by default when the books
// hold the vouchers already.
const QString kImportStopped = QStringLiteral("The voucher import was stopped: nothing of the file was staged.");
// Used for both runs of a release, the planning and the applying.
const QString kReleaseStopped = QStringLiteral("The voucher release was stopped: nothing was released.");

// After a No the callers return at once, with the staged rows and the run id as they were, so the
// button can be pressed again.
bool releaseAsked(const ReleasePlan &plan)
{
    return Messages::current().ask(releaseQuestion(plan), QStringLiteral("Confirm"),
                                   releaseAsksNo(plan) ? Messages::Answers::YesNoDefaultNo : Messages::Answers::YesNo);
}

// Rows never proceeded are thrown away with their window, whichever way it
// closes (a window left open overnight left its rows to a later sweep).
void discardWithWindow(ui::FormKit &kit, Session &session, ImportSource source, qint64 &runId)
{
    // Works on the session's connection on the window's thread, unlike discardEarlier(). runId is
    // the window's own member, passed by reference, and goes to 0 only once discardRun() has
    // returned.
    kit.guarded([&] {
        discardRun(session.db(), source, runId);
        runId = 0;
    });
}

// The rows a window staged before go as it imports again, off the window's
// thread; stopped, the window keeps them.
void discardEarlier(ui::FormKit &kit, Session &session, ImportSource source, qint64 &runId)
{
    // Nothing was staged, or it was released already, so no run is started.
    if (runId == 0)
        return;
    // The id goes in by value, so the run does not reach back into the window's member from its
    // own thread.
    kit.runOffThread(session.db(), kImportStopped, [source, earlier = runId](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("discarding the rows imported before"));
        discardRun(db, source, earlier);
    });
    // Reached only when the run has come back, so an id whose rows were not discarded is not
    // forgotten.
    runId = 0;
}

} // namespace voucherimportforms
using namespace voucherimportforms;

// --- the spreadsheet -----------------------------------------------------------

Vou_BankIMP::Vou_BankIMP(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Voucher Imp"))
{
    setObjectName(QStringLiteral("Vou_BankIMP"));
    setWindowTitle(QStringLiteral("Voucher Imp"));
    auto &k = m_kit;
    k.section(QString(), 2, QStringLiteral("Frame1"));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("File Path")));
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("..."), [this] {
        m_kit.setText(QStringLiteral("Text2"), ui::pickFileToOpen(this, QString(), QString()));
    }));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("JV IMP")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Incl Branch")));
    k.field(Field::label(QStringLiteral("Label5")).spanning(2).onNewRow());
    k.field(Field::number(QStringLiteral("Text1"), QStringLiteral("No of Records")).readonly().onNewRow());
    k.field(Field::number(QStringLiteral("Text3"), QStringLiteral("BPV Amount")).readonly());
    k.field(Field::number(QStringLiteral("Text4"), QStringLiteral("BRV Amount")).readonly());
    const QStringList problemHeads{QStringLiteral("Code"), QStringLiteral("Problem"), QStringLiteral("Row")};
    k.section(QStringLiteral("Missing Code/Disabled Code"), 1, QStringLiteral("Frame2"));
    m_codes = headedGrid(QStringLiteral("Grid3"), problemHeads, 120);
    k.widget(m_codes, 1);
    k.section(QStringLiteral("Missing Bank code/Inactive Exch"), 1, QStringLiteral("Frame3"));
    k.beside(); // one under the other, the window stood taller than a 1366x768 screen
    m_banks = headedGrid(QStringLiteral("Grid1"), problemHeads, 120);
    k.widget(m_banks, 1);
    k.section(QString(), 1, QStringLiteral("Frame4"));
    m_staged = headedGrid(QStringLiteral("Grid2"),
                          {QStringLiteral("BANK CODE"), QStringLiteral("Date"), QStringLiteral("Code"), QStringLiteral("Chqno"),
                           QStringLiteral("Narr"), QStringLiteral("Voutype"), QStringLiteral("Debit"), QStringLiteral("Credit"),
                           QString()},
                          220);
    // These numbers are grid columns with the headings starting at 1, so 7 and 8 are Debit and
    // Credit.
    m_staged->setColumnFormat(7, QStringLiteral("0.00"));
    m_staged->setColumnFormat(8, QStringLiteral("0.00"));
    m_staged->setColumnAlignment(7, Qt::AlignRight | Qt::AlignVCenter);
    m_staged->setColumnAlignment(8, Qt::AlignRight | Qt::AlignVCenter);
    k.widget(m_staged, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("Import (F1) "), Qt::Key_F1, [this] { import(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("Proceed"), {}, [this] { proceed(); }});
    k.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("Exit (Esc)")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    // toggled follows each change of the box, also one made in code, so the hint cannot fall
    // behind the tick.
    connect(k.as<QCheckBox>(QStringLiteral("Check1")), &QCheckBox::toggled, this, [this] { layoutChanged(); });
    // No toggled signal has come yet for the box's first state, so the hint and the label are set
    // once by hand.
    layoutChanged();
    resize(1000, 700);
}

// Changes only the texts that explain the sheet. Rows already staged keep the layout they were
// imported with, as import() reads the box for itself.
void Vou_BankIMP::layoutChanged()
{
    const bool journal = m_kit.checked(QStringLiteral("Check1"));
    m_kit.setText(QStringLiteral("Label5"), sheetLayoutHint(journal ? SheetLayout::Journal : SheetLayout::Bank));
    // Text3 serves both layouts and shows the import's first total, so its label is renamed to
    // match. The label is found by its object name and skipped if there is none.
    if (auto *l = findChild<QLabel *>(QStringLiteral("lblText3")))
        l->setText(journal ? QStringLiteral("JV Amount") : QStringLiteral("BPV Amount"));
}

// value() gives an empty text for a missing entry, so a short row leaves blank cells instead of
// reading past its end. An empty list leaves just the headings.
void Vou_BankIMP::fillProblems(ui::Grid *grid, const QList<QStringList> &rows)
{
    QList<QVariantList> cells;
    for (const QStringList &r : rows)
        cells << QVariantList{r.value(0), r.value(1), r.value(2)};
    fillGrid(grid, cells);
}

void Vou_BankIMP::import()
{
    // the window's earlier staged rows go with the new import, whatever it finds
    discardEarlier(m_kit, m_session, ImportSource::Sheet, m_runId);
    // The lists are emptied before the run, so that an import that ends in an error does not leave
    // the last file's problems and rows on show as if they were its own.
    fillProblems(m_codes, {});
    fillProblems(m_banks, {});
    m_staged->setRows(1);
    // The options are read from the boxes here, on the window's thread, and travel into the run by
    // value.
    SheetOptions o;
    o.layout = m_kit.checked(QStringLiteral("Check1")) ? SheetLayout::Journal : SheetLayout::Bank;
    o.withBranch = m_kit.checked(QStringLiteral("Check2"));
    // (the rows staged are read back for the grid in the same run)
    using Imported = std::pair<SheetImport, QList<QVariantList>>;
    // One run gives back both the import's result and the staged rows, so the grid is filled
    // without a second read on the window's thread.
    const auto [r, staged] = m_kit.runOffThread<Imported>(
        m_session.db(), kImportStopped,
        [ctx = importContext(m_session), path = m_kit.text(QStringLiteral("Text2")), o](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading ") + path);
            Imported out{importWorkbook(db, ctx, path, o), {}};
            // A refused sheet has no staged rows to show, so they are read only for an accepted
            // one and the second half of the pair stays empty otherwise.
            if (!out.first.refused())
                out.second = stagedSheetRows(db, out.first.runId);
            return out;
        });
    // The count, the totals and the two problem lists are shown for a refused sheet as well, since
    // they are what the operator works from.
    m_kit.setNumber(QStringLiteral("Text1"), Decimal(r.records), 0);
    m_kit.setNumber(QStringLiteral("Text3"), r.firstTotal);
    m_kit.setNumber(QStringLiteral("Text4"), r.receiptTotal);
    fillProblems(m_codes, r.codeProblems);
    fillProblems(m_banks, r.bankProblems);
    if (r.refused())
        return; // the two lists say what to mend in the sheet
    // Set only for an accepted sheet. After a refusal it is still the 0 that discardEarlier()
    // left, so no old run can be released by mistake.
    m_runId = r.runId;
    fillGrid(m_staged, staged);
    Messages::current().show(QStringLiteral("Successfully Imported the File"), QStringLiteral("Import"), Messages::Icon::Information);
}

void Vou_BankIMP::proceed()
{
    // One context serves both runs, so the release is applied under the same user, branch and year
    // as it was planned.
    const ImportContext ctx = importContext(m_session);
    // Planning is a run of its own because the question needs the plan and has to be asked on the
    // window's thread, between the two runs.
    const ReleasePlan plan = m_kit.runOffThread<ReleasePlan>(
        m_session.db(), kReleaseStopped, [ctx, run = m_runId](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the staged vouchers"));
            return planRelease(db, ctx, ImportSource::Sheet, run);
        });
    if (!releaseAsked(plan))
        return;
    // The plan is handed on by value and applied as it was asked about; it is not worked out
    // again.
    const ReleaseResult r = m_kit.runOffThread<ReleaseResult>(m_session.db(), kReleaseStopped, [ctx, plan](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("releasing the vouchers"));
        return applyRelease(db, ctx, plan);
    });
    // The rows are no longer this window's to discard. With the id left standing, closing the
    // window or importing again would call discardRun() on a run that has been released.
    m_runId = 0;
    m_staged->setRows(1);
    Messages::current().show(releaseDone(plan, r), QStringLiteral("Message"), Messages::Icon::Information);
}

// Covers each way of closing, the Exit button as well as the title bar, as long as it sends a
// close event. After a release the id is already 0.
void Vou_BankIMP::closeEvent(QCloseEvent *event)
{
    discardWithWindow(m_kit, m_session, ImportSource::Sheet, m_runId);
    QWidget::closeEvent(event);
}

// --- the comma-separated file --------------------------------------------------------

vou_imp::vou_imp(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Voucher Import"))
{
    setObjectName(QStringLiteral("vou_imp"));
    setWindowTitle(QStringLiteral("Voucher Import"));
    auto &k = m_kit;
    k.section(QString(), 2, QStringLiteral("Frame1"));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date")));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), m_session.exchanges));
    // The bank code and the JV code are both tied to the same column, TEMPVOU.CONTRA.
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Bank Code")).column(schema::column(QStringLiteral("TEMPVOU"), QStringLiteral("CONTRA"))).upper());
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("JV Code")).column(schema::column(QStringLiteral("TEMPVOU"), QStringLiteral("CONTRA"))).upper());
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("File")));
    k.field(Field::action(QStringLiteral("Command4"), QStringLiteral("..."), [this] {
        const QString path = ui::pickFileToOpen(
            this, QString(), QString(), QStringLiteral("Text files (*.TXT *.txt);;Comma Files (*.csv);;All files (*.*)"));
        // Closing the file dialog without a choice gives an empty path; the path already in the
        // box is then kept.
        if (!path.isEmpty())
            m_kit.setText(QStringLiteral("Text4"), path);
    }));
    k.field(Field::number(QStringLiteral("Text5"), QStringLiteral("Record Trf")).readonly());
    k.section(QString(), 1, QStringLiteral("Frame2"));
    m_grid = headedGrid(QStringLiteral("grid1"),
                        {QStringLiteral("Code"), QStringLiteral("Voucher Type"), QStringLiteral("Narration"), QStringLiteral("Amount")},
                        300);
    // The fourth heading stands in column 4, so this is Amount.
    m_grid->setColumnFormat(4, QStringLiteral("0.00"));
    m_grid->setColumnAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("Import"), {}, [this] { import(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Update"), {}, [this] { update(); }});
    k.button(ui::Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.guarded([this] { m_kit.setDate(QStringLiteral("Text1"), proposedDate(m_session)); });
    // Only a starting value: import() reads the box, so another code typed here is the one used.
    m_kit.setText(QStringLiteral("Text3"), QStringLiteral("JV"));
    // Without an exchange in the session the box is left as the list set it up.
    if (!m_session.exchange.isEmpty())
        m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
    resize(800, 560);
}

// Follows the same steps as the sheet's import, with the earlier run discarded first, but has no
// refusal branch: once the run returns, its id is kept and its counts are shown.
void vou_imp::import()
{
    discardEarlier(m_kit, m_session, ImportSource::TextFile, m_runId);
    m_grid->setRows(1);
    // The request is filled by position: file, date, bank code, JV code, exchange. That is not the
    // order of the boxes on the window, so a box added or moved must not be allowed to shift
    // these.
    const TextImport r = m_kit.runOffThread<TextImport>(
        m_session.db(), kImportStopped,
        [ctx = importContext(m_session), what = TextImportRequest{m_kit.text(QStringLiteral("Text4")), m_kit.text(QStringLiteral("Text1")),
                                                                m_kit.text(QStringLiteral("Text2")), m_kit.text(QStringLiteral("Text3")),
                                                                m_kit.text(QStringLiteral("Combo1"))}](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the voucher file"));
            return importVoucherText(db, ctx, what);
        });
    // From here on the staged rows belong to this window, until update() releases them or a new
    // import or the closing discards them.
    m_runId = r.runId;
    m_kit.setNumber(QStringLiteral("Text5"), Decimal(r.staged), 0);
    // The grid lists the entries reported as missing, not the rows that were staged; those appear
    // only as the count in Text5. The amount is turned from text into a Decimal to be shown under
    // the column's 0.00 format.
    QList<QVariantList> rows;
    for (const QStringList &m : r.missing)
        rows << QVariantList{m.value(0), m.value(1), m.value(2), QVariant::fromValue(Decimal::fromString(m.value(3)))};
    fillGrid(m_grid, rows);
    Messages::current().information(QStringLiteral("File Successfully Imported"));
}

// The text file's counterpart of Vou_BankIMP::proceed(): plan, ask, apply, with
// ImportSource::TextFile telling its staged rows from a sheet's.
void vou_imp::update()
{
    const ImportContext ctx = importContext(m_session);
    const ReleasePlan plan = m_kit.runOffThread<ReleasePlan>(
        m_session.db(), kReleaseStopped, [ctx, run = m_runId](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the staged vouchers"));
            return planRelease(db, ctx, ImportSource::TextFile, run);
        });
    if (!releaseAsked(plan))
        return;
    const ReleaseResult r = m_kit.runOffThread<ReleaseResult>(m_session.db(), kReleaseStopped, [ctx, plan](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("releasing the vouchers"));
        return applyRelease(db, ctx, plan);
    });
    // Set back only after applyRelease() has returned, so a release that ends in an error leaves
    // the run known to the window and it can be tried again or discarded.
    m_runId = 0;
    m_grid->setRows(1);
    Messages::current().show(releaseDone(plan, r), QStringLiteral("Kovra"), Messages::Icon::Information);
}

// Passes the same source that import() staged under; the source and the id together name the run
// to discard.
void vou_imp::closeEvent(QCloseEvent *event)
{
    discardWithWindow(m_kit, m_session, ImportSource::TextFile, m_runId);
    QWidget::closeEvent(event);
}

} // namespace kovra::accounts

// The two registered names are easily mixed up: "vou_impo" opens the spreadsheet window and
// "m_vouimp" the text file window, although the latter's class is called vou_imp.
KOVRA_REGISTER_FORM("vou_impo", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::Vou_BankIMP(s, parent);
});
KOVRA_REGISTER_FORM("m_vouimp", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::vou_imp(s, parent);
});
