/*
 * Copies vouchers to a new date in two ways. Proceed plans a copy of the voucher named in the
 * upper fields, asks for confirmation and then applies that plan. Show loads the journal lines for
 * a date into the grid, and Copy applies the ticked ones and reloads. m_lines and the grid's rows
 * run in step, so a row number serves as the index into both, and Show must have filled them
 * before a tick or Copy has anything to act on. Voucher reads and writes go through runOffThread
 * with values taken beforehand, while the account lookup for a tick runs directly on the session's
 * database.
 */
#include "accounts/forms/VouCopy.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "ui/Grid.h"

namespace kovra::accounts {

using ui::Field;

namespace {

// The order must match kCopyHeadings and the row lists built in showLines. Calls on the grid
// itself take these numbers as they are, while calls on its cells model take one less: CSelect is
// 11 for the grid and 10 for the model.
enum CopyCol { CDate = 1, CCode, CVouNo, CNarr, CChq, CDebit, CCredit, CControl, CBillDate, CRelDate, CSelect, CCopyCode, CCopyName };

// Grid columns as the grid numbers them (1 on); the cells' model counts from 0.
const QStringList kCopyHeadings{QStringLiteral("Vou Date"), QStringLiteral("Code"),      QStringLiteral("Vou No."),
                            QStringLiteral("Narr."), QStringLiteral("ChqNo."), QStringLiteral("Debit"),   QStringLiteral("Credit"),
                            QStringLiteral("ControlNo"), QStringLiteral("BillDate"), QStringLiteral("RelDate"),
                            QStringLiteral("Select"), QStringLiteral("Copy Code"), QStringLiteral("Copy Name")};

// An absent amount gives an empty cell, so it stays distinct from an amount of zero.
QVariant copyAmountCell(const std::optional<Decimal> &d) { return d ? QVariant::fromValue(*d) : QVariant(); }
QString copyDateCell(const QDate &d) { return d.isValid() ? DateText::format(d) : QString(); }

} // namespace

VouCopy::VouCopy(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Voucher Copy"))
{
    setObjectName(QStringLiteral("VouCopy"));
    auto &k = m_kit;
    k.section(QStringLiteral("Existing Voucher"), 2, QStringLiteral("Frame1"));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date")));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Voucher No"), 25).upper());
    k.section(QStringLiteral("New Voucher"), 2, QStringLiteral("Frame2"));
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("Date")));
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("Proceed"), [this] { proceed(); }));
    k.section(QString(), 3, QStringLiteral("Frame3"));
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Vou Date")));
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("Show"), [this] { showLines(); }));
    k.field(Field::action(QStringLiteral("Command4"), QStringLiteral("Copy"), [this] { copyLines(); }));
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid3"));
    m_grid->setMinimumHeight(300);
    k.widget(m_grid, 3);
    k.button(ui::Button::exit(QStringLiteral("Command2")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);

    auto *cells = m_grid->cells();
    // One more than the 13 headings, because column 0 comes before CDate and the headings start at
    // 1.
    m_grid->setCols(kCopyHeadings.size() + 1);
    for (int c = CDate; c <= CCopyName; ++c) {
        m_grid->setCellText(0, c, kCopyHeadings[c - 1]);
        // Select is the one column left unlocked, so the tick is all the user can change although
        // the grid is editable.
        m_grid->setColumnLocked(c, c != CSelect);
    }
    m_grid->setColumnCellType(CSelect, ui::Grid::CellType::CheckBox);
    m_grid->setColumnFormat(CDebit, QStringLiteral("0.00"));
    m_grid->setColumnFormat(CCredit, QStringLiteral("0.00"));
    m_grid->setColumnAlignment(CDebit, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setColumnAlignment(CCredit, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setEditable(true);
    // A change may cover a block of cells, so the test is whether the block spans model column 10,
    // Select. A change over columns 8 to 12 passes and one over 11 to 12 is ignored. Rows are then
    // handled one by one, and m_filling keeps the form's own writes out.
    connect(cells, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        if (m_filling || from.column() > CSelect - 1 || to.column() < CSelect - 1)
            return;
        for (int r = from.row(); r <= to.row(); ++r)
            m_kit.guarded([this, r] { selectChanged(r); });
    });
    resize(1100, 600);
}

// Collects the session's values into a plain copy that the off-thread work can capture, so those
// lambdas need no access to the form or the session.
VoucherContext VouCopy::context() const
{
    VoucherContext c;
    c.loginUser = m_session.LoginUser.toUpper();
    c.machineIp = m_session.MachineIp;
    c.companyName = m_session.CompanyName;
    c.compPrefix = m_session.CompPrefix;
    c.schemaUser = m_session.SchemaUser;
    c.finYrFrom = m_session.FinYrFrom;
    c.finYrTo = m_session.FinYrTo;
    return c;
}

void VouCopy::proceed()
{
    const VoucherContext ctx = context();
    const QString stopped = QStringLiteral("The copying was stopped: nothing was copied.");
    // The field texts are read in the capture list, before the work starts, so the lambda touches
    // no widget.
    const CopyPlan plan = m_kit.runOffThread<CopyPlan>(
        m_session.db(), stopped,
        [ctx, request = CopyRequest{m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Text2")), m_kit.text(QStringLiteral("Text4"))}](
            db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the vouchers to copy"));
            return planCopy(db, ctx, request);
        });
    // The question comes between planning and applying: a refusal returns before applyCopy is
    // reached.
    if (!Messages::current().ask(copyQuestion(), QStringLiteral("Confirm")))
        return;
    // The plan is captured by value, so what is applied is the plan made before the question, even
    // if the fields have changed since.
    const CopyResult r = m_kit.runOffThread<CopyResult>(m_session.db(), stopped, [ctx, plan](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("copying the vouchers"));
        return applyCopy(db, ctx, plan);
    });
    Messages::current().show(copyDone(r), QStringLiteral("Messsage"), Messages::Icon::Information);
}

void VouCopy::showLines()
{
    m_lines = m_kit.runOffThread<QList<JournalLine>>(m_session.db(), QStringLiteral("The journal lines' read was stopped: nothing was shown."),
                                                     [ctx = context(), dateText = m_kit.text(QStringLiteral("Text3"))](db::Database &db,
                                                                                                                     const ui::RunSteps &steps) {
                                                         steps.say(QStringLiteral("reading the journal lines"));
                                                         return journalLinesToCopy(db, ctx, dateText);
                                                     });
    // The last three blanks stand for Select, Copy Code and Copy Name: each line starts unticked,
    // and selectChanged fills the other two.
    QList<QVariantList> rows;
    for (const JournalLine &l : m_lines)
        rows << QVariantList{copyDateCell(l.date), l.client, l.voucherNo, l.narr, l.cheque, copyAmountCell(l.debit),
                             copyAmountCell(l.credit), l.controlNo, copyDateCell(l.billDate), copyDateCell(l.relDate), QString(),
                             QString(), QString()};
    // Cutting the grid to its heading row before appending makes model row 0 match m_lines[0]
    // again. The flag stops the refill from being taken for ticks.
    m_filling = true;
    m_grid->setRows(1);
    m_grid->cells()->appendRows(rows);
    m_filling = false;
    for (int c = CDate; c <= CCopyName; ++c)
        m_grid->autoFit(c);
}

void VouCopy::selectChanged(int row)
{
    auto *cells = m_grid->cells();
    if (row < 0 || row >= m_lines.size())
        return;
    // A ticked check box holds the text "1"; anything else, including the blank set by showLines,
    // counts as unticked.
    const bool ticked = cells->value(row, CSelect - 1).toString() == QLatin1String("1");
    // The writes below raise dataChanged again, and the flag makes the handler ignore them.
    m_filling = true;
    if (!ticked) {
        cells->setValue(row, CCopyCode - 1, QString());
        cells->setValue(row, CCopyName - 1, QString());
    } else if (!m_lines[row].client.isEmpty()) {
        // A line without a client skips this lookup and keeps its copy cells as they were, yet
        // copyLines still takes it if ticked.
        const CopyAccount a = copyAccountOf(m_session.db(), m_lines[row].client);
        cells->setValue(row, CCopyCode - 1, a.code);
        cells->setValue(row, CCopyName - 1, a.name);
    }
    m_filling = false;
}

void VouCopy::copyLines()
{
    const VoucherContext ctx = context();
    QList<JournalLine> ticked;
    // Ticks are read from the grid but the lines come from m_lines, so the Copy Code and Copy Name
    // cells are for display and are not passed on.
    for (int r = 0; r < m_lines.size(); ++r)
        if (m_grid->cells()->value(r, CSelect - 1).toString() == QLatin1String("1"))
            ticked << m_lines[r];
    const qint64 n = m_kit.runOffThread<qint64>(m_session.db(), QStringLiteral("The copying was stopped: nothing was copied."),
                                                [ctx, dateText = m_kit.text(QStringLiteral("Text3")), ticked](db::Database &db, const ui::RunSteps &steps) {
                                                    steps.say(QStringLiteral("copying the journal lines"));
                                                    return applyJournalCopy(db, ctx, planJournalCopy(db, ctx, dateText, ticked));
                                                });
    Messages::current().show(journalCopyDone(n), QStringLiteral("Messsage"), Messages::Icon::Information);
    // Reloading shows the journal as it stands after the copy and clears the ticks, so a second
    // press of Copy does not repeat the same lines.
    showLines();
}

} // namespace kovra::accounts
