/*
 * Runs two windows that list waiting voucher lines and release them, built from one set of helpers
 * for the boxes, the grid and the run. In both, list() reads the boxes into a filter, keeps the
 * lines in m_lines and lays them out so that grid row r is m_lines[r]. They differ in what Release
 * covers: VouRelNew plans from the keys of the ticked lines, while vourel plans from the exchange,
 * day and type in its boxes. The plan is made first, then runRelease() asks, applies it off the
 * window's thread and reports, and the window lists again if it was carried out.
 */
#include "accounts/forms/Vou_RelForms.h"
#include "db/Database.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QComboBox>

namespace kovra::accounts {

using ui::Field;

// A named namespace: the folder is built as one unity source.
namespace vourelforms {

// The list's columns after the tick: the values in the order the listing reads them.
const QStringList kLoadHeadings{QStringLiteral("Voutype"), QStringLiteral("Client"), QStringLiteral("Narration"),
                                QStringLiteral("Cheque No."), QStringLiteral("Debit"), QStringLiteral("Credit"),
                                QStringLiteral("Branch"), QStringLiteral("UserId")};
// Every listing titles them with the listing's column names.
const QStringList kListedHeadings{QStringLiteral("VOUTYPE"), QStringLiteral("CLIENTCODE"), QStringLiteral("NARR"),
                                  QStringLiteral("CHQNO"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"),
                                  QStringLiteral("BRANCHID"), QStringLiteral("USERID")};
constexpr int kShownRows = 15; // the list shows at least this many rows, the heading counted

// Nine values: the eight under the headings, in the headings' order, then the row key for the
// first hidden column. A change of order here needs the same change in both heading lists and in
// shapeList().
QVariantList cells(const WaitingLine &l)
{
    return {l.type, l.client, l.narr, l.cheque, QVariant::fromValue(l.debit), QVariant::fromValue(l.credit), l.branchId, l.user,
            l.key};
}

// Lays the list out: `first` columns before the values (the tick), the
// values, the hidden row key and whatever follows it.
void shapeList(ui::Grid *g, int first, int hiddenAfter, const QStringList &headings)
{
    auto *c = g->cells();
    // The 1 is the row key. VouRelNew passes 1 and 1 with eight headings, so 1 + 8 + 1 + 1 = 11
    // columns; vourel passes 0 and 0 and gets 9.
    const int cols = first + int(headings.size()) + 1 + hiddenAfter;
    // Zero rows, so the lines of the listing before are gone when the caller appends its own.
    c->setShape(0, cols);
    for (int i = 0; i < headings.size(); ++i) {
        c->column(first + i).heading = headings[i];
        // VouRelNew makes its grid editable, and with the value columns locked only the tick is
        // left to change.
        c->column(first + i).locked = true;
        c->columnChanged(first + i);
    }
    // Hides what follows the values: columns 9 and 10 for VouRelNew, column 8 for vourel. Nothing
    // shows them again, so a grid must be shaped with the same `first` each time.
    for (int i = first + int(headings.size()); i < cols; ++i) {
        c->column(i).locked = true;
        g->setColumnHidden(i, true);
    }
    // Formats and alignment number the columns from 1, so 5 and 6 are Debit and Credit when there
    // is no tick column. The widths below count from 0: 0, 1, 6 and 7 are type, client, branch and
    // user, and 2 is the narration.
    for (int i : {5, 6}) {
        g->setColumnFormat(first + i, QStringLiteral("0.00"));
        g->setColumnAlignment(first + i, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int i : {0, 1, 6, 7})
        g->setColumnWidth(first + i, 80);
    g->setColumnWidth(first + 2, 237);
    if (first > 0)
        g->setColumnWidth(0, 30);
}

void padList(ui::Grid *g)
{
    QList<QVariantList> empty;
    // The + 1 is the heading. With 4 lines r runs from 5 to 14 and adds 10 blank rows, which makes
    // 14 rows and the heading; with 14 lines or more nothing is added.
    for (int r = g->cells()->rowCount() + 1; r < kShownRows; ++r)
        empty << QVariantList{};
    g->cells()->appendRows(empty);
}

ui::Grid *makeGrid()
{
    auto *g = new ui::Grid;
    g->setObjectName(QStringLiteral("Grid1"));
    g->setMinimumHeight(520);
    return g;
}

// What the two release windows tell their shared boxes apart by.
struct ReleaseWindow {
    QString dateBox;      // the voucher date's box
    QStringList tabOrder; // the focus walk
    std::function<void()> show, release, exit;
    std::function<void(int)> rowClicked; // a click on a line of the list
};

// The boxes and buttons both release windows share, built: the exchange (the
// session's), the voucher date (the proposed day), "All Vouchers" (which lists
// at once), the voucher type ("All"; Release stays off until a type is
// chosen), the list and Show, Release and Exit.
void buildReleaseWindow(ui::FormKit &k, Session &s, QWidget *form, ui::Grid *grid, const ReleaseWindow &w)
{
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.section(QString(), 4);
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), s.exchanges));
    k.field(Field::date(w.dateBox, QStringLiteral("Voucher Date")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("All Vouchers")));
    // Codes, not descriptions, so list() can put the box's text straight into the filter. "All" is
    // no code and has to be left out of it.
    QStringList types = voucherTypeCodes(s.db());
    types << QStringLiteral("All");
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Voucher Type"), types));
    k.section(QString(), 1);
    k.widget(grid, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("&Show"), {}, w.show});
    k.button({QStringLiteral("Command3"), QStringLiteral("&Release"), {}, w.release});
    k.button({QStringLiteral("Command2"), QStringLiteral("&Exit"), {}, w.exit});
    k.build();
    k.tabOrder(w.tabOrder);
    k.setText(QStringLiteral("Combo2"), s.exchange);
    k.setDate(w.dateBox, proposedDate(s));
    k.setText(QStringLiteral("Combo1"), QStringLiteral("All"));
    k.setEnabled(QStringLiteral("Command3"), false);
    // clicked comes from the operator, not from setChecked(), so setting the box in code does not
    // list. The kit is held by reference; it is a member of `form`, and `form` as the context ends
    // the connection with the window.
    QObject::connect(k.as<QCheckBox>(QStringLiteral("Check1")), &QCheckBox::clicked, form, [&k, show = w.show] { k.guarded(show); });
    QObject::connect(grid, &QAbstractItemView::clicked, form, [&k, clicked = w.rowClicked](const QModelIndex &i) {
        k.guarded([clicked, row = i.row()] { clicked(row); });
    });
}

// The run's question, then the run and its done text.
bool runRelease(ui::FormKit &kit, Session &s, const VoucherReleasePlan &plan)
{
    // A No returns false with nothing changed, and the caller then keeps its list and ticks.
    if (!Messages::current().ask(releaseQuestion(plan), QStringLiteral("Confirm")))
        return false;
    // The plan is copied into the run, so what is applied is exactly what the question described,
    // whatever happens to the boxes meanwhile.
    const VoucherSetResult r = kit.runOffThread<VoucherSetResult>(
        s.db(), QStringLiteral("The voucher release was stopped: nothing was released."), [plan](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("releasing the vouchers"));
            return applyVoucherRelease(db, plan);
        });
    kit.markClean();
    Messages::current().information(releaseDone(plan, r));
    return true;
}

} // namespace vourelforms
using namespace vourelforms;

// --- Voucher Release(New) ------------------------------------------------------

VouRelNew::VouRelNew(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Voucher Release(New)"))
{
    setObjectName(QStringLiteral("VouRelNew"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    m_grid = makeGrid();
    m_grid->cells()->setEditable(true);
    // The grid has to exist before this call, which places it and connects its clicks. The two
    // texts in front are the name of the date box and the focus order, which starts at that box.
    buildReleaseWindow(k, session, this, m_grid,
                       {QStringLiteral("DTP1"),
                        {QStringLiteral("DTP1"), QStringLiteral("Command3"), QStringLiteral("Combo1"), QStringLiteral("Check1"),
                         QStringLiteral("Grid1"), QStringLiteral("Command2"), QStringLiteral("Command1"), QStringLiteral("Combo2")},
                        [this] { show_vou(); }, [this] { release(); }, [this] { close(); }, [this](int row) { rowClicked(row); }});
    // activated is sent for the operator's choice only, so the "All" set while building does not
    // start a listing.
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::activated, this,
            [this] { m_kit.guarded([this] { typeChosen(); }); });
    // Needs the boxes built and filled, as it reads its filter from them. This first listing
    // carries the plain headings; the later ones, through show_vou(), carry the column names.
    list(kLoadHeadings);
    resize(900, 560);
}

void VouRelNew::typeChosen()
{
    // Release stays off for "All". Nothing else in this window switches it, so a new way of
    // changing the type has to come through here.
    m_kit.setEnabled(QStringLiteral("Command3"), m_kit.text(QStringLiteral("Combo1")) != QLatin1String("All"));
    show_vou();
}

void VouRelNew::show_vou() { list(kListedHeadings); }

void VouRelNew::list(const QStringList &headings)
{
    const bool allDays = m_kit.checked(QStringLiteral("Check1"));
    // With every day listed, ticking the box has already done the work of Show, so Show is off
    // until the tick is taken away.
    m_kit.setEnabled(QStringLiteral("Command1"), !allDays);
    WaitingFilter f;
    f.exchange = m_kit.text(QStringLiteral("Combo2"));
    if (!allDays)
        f.date = m_kit.date(QStringLiteral("DTP1"));
    const QString type = m_kit.text(QStringLiteral("Combo1"));
    if (type != QLatin1String("All"))
        f.type = type;
    // Refused before the read, so m_lines and the grid still show the listing before. For all days
    // the date is left unset on purpose, hence the first half of the test.
    if (!allDays && !f.date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    // m_lines and the grid are replaced together; tick(), rowClicked() and release() use a grid
    // row as an index into m_lines.
    m_lines = waitingLines(m_session.db(), f);
    shapeList(m_grid, 1, 1, headings);
    auto *c = m_grid->cells();
    c->column(0).type = ui::GridModel::CellType::CheckBox;
    c->columnChanged(0);
    // Each row is the tick, unticked, then the nine values of cells() and the control number: 11
    // in all, as shaped above. Listing again therefore loses the ticks.
    QList<QVariantList> rows;
    for (const WaitingLine &l : m_lines)
        rows << (QVariantList{QStringLiteral("0")} + cells(l) + QVariantList{l.controlNo});
    c->appendRows(rows);
    padList(m_grid);
}

// Rows past m_lines are blank filler without a voucher, so a tick there is ignored.
void VouRelNew::tick(int row, bool on)
{
    if (row >= 0 && row < m_lines.size())
        m_grid->cells()->setValue(row, 0, on ? QStringLiteral("1") : QStringLiteral("0"));
}

void VouRelNew::rowClicked(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    // The date is looked up by the line's key and only put in the date box. The list stays as it
    // is until the next Show, and an invalid date leaves the box alone.
    const QDate d = waitingLineDate(m_session.db(), m_lines[row].key);
    if (d.isValid())
        m_kit.setDate(QStringLiteral("DTP1"), d);
}

void VouRelNew::release()
{
    // The loop stops at m_lines and not at the grid's last row, which may be filler. Two ticked
    // lines of one voucher give two keys.
    QList<qint64> ticked;
    for (int r = 0; r < m_lines.size(); ++r)
        if (m_grid->cells()->value(r, 0).toString() == QLatin1String("1"))
            ticked << m_lines[r].key;
    const VoucherReleasePlan plan = planTickedRelease(m_session.db(), ticked, m_session.LoginUser.toUpper(), m_session.MachineIp,
                                                      m_session.CompPrefix);
    if (runRelease(m_kit, m_session, plan))
        show_vou(); // the released lines leave the list
}

// --- Voucher Release (a day's vouchers of one type) ------------------------------------

vourel::vourel(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Voucher Release"))
{
    setObjectName(QStringLiteral("vourel"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    m_grid = makeGrid();
    // This list has no tick column, so nothing in it is edited.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    buildReleaseWindow(k, session, this, m_grid,
                       {QStringLiteral("Text1"),
                        {QStringLiteral("Combo2"), QStringLiteral("Check1"), QStringLiteral("Combo1"), QStringLiteral("Command1"),
                         QStringLiteral("Command3"), QStringLiteral("Command2"), QStringLiteral("Grid1"), QStringLiteral("Text1")},
                        [this] { show_vou(); }, [this] { release(); }, [this] { close(); }, [this](int row) { rowClicked(row); }});
    // Choosing an exchange lists at once here; in VouRelNew it takes effect with the next listing.
    connect(k.as<QComboBox>(QStringLiteral("Combo2")), &QComboBox::activated, this,
            [this] { m_kit.guarded([this] { show_vou(); }); });
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::activated, this, [this] {
        m_kit.guarded([this] {
            // The same rule as VouRelNew's typeChosen(): Release needs one definite type, since
            // planDayRelease() is given the type box's text.
            m_kit.setEnabled(QStringLiteral("Command3"), m_kit.text(QStringLiteral("Combo1")) != QLatin1String("All"));
            show_vou();
        });
    });
    list(kLoadHeadings);
    resize(900, 560);
}

void vourel::show_vou() { list(kListedHeadings); }

void vourel::list(const QStringList &headings)
{
    const bool allDays = m_kit.checked(QStringLiteral("Check1"));
    m_kit.setEnabled(QStringLiteral("Command1"), !allDays);
    WaitingFilter f;
    f.exchange = m_kit.text(QStringLiteral("Combo2"));
    const QString type = m_kit.text(QStringLiteral("Combo1"));
    if (type != QLatin1String("All"))
        f.type = type;
    if (!allDays) {
        // The date box is read as text here, so it is trimmed and parsed first. A text that is no
        // date is refused before m_lines is touched.
        const std::optional<QDate> d = DateText::parse(m_kit.text(QStringLiteral("Text1")).trimmed());
        if (!d)
            throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
        f.date = *d;
    }
    m_lines = waitingLines(m_session.db(), f);
    // No tick in front and nothing after the key, so a row is just the nine values of cells().
    shapeList(m_grid, 0, 0, headings);
    QList<QVariantList> rows;
    for (const WaitingLine &l : m_lines)
        rows << cells(l);
    m_grid->cells()->appendRows(rows);
    padList(m_grid);
}

// More than a convenience here: Release works on the day in Text1, so clicking a line also picks
// the day that will be released. An invalid date empties the box.
void vourel::rowClicked(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    const QDate d = waitingLineDate(m_session.db(), m_lines[row].key);
    m_kit.setText(QStringLiteral("Text1"), d.isValid() ? DateText::format(d) : QString());
}

// Plans from the boxes, not from m_lines. Even with "All Vouchers" ticked and many days listed,
// only the day in the date box is handed over.
void vourel::release()
{
    const VoucherReleasePlan plan =
        planDayRelease(m_session.db(), m_kit.text(QStringLiteral("Combo2")), m_kit.text(QStringLiteral("Text1")),
                       m_kit.text(QStringLiteral("Combo1")), m_session.LoginUser.toUpper(), m_session.MachineIp, m_session.CompPrefix);
    if (runRelease(m_kit, m_session, plan))
        show_vou(); // the released lines leave the list
}

} // namespace kovra::accounts

// Both windows are registered under their class names, which differ from the captions the operator
// sees; "vourel" is the one titled plain "Voucher Release".
KOVRA_REGISTER_FORM("VouRelNew", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::VouRelNew(s, parent);
});
KOVRA_REGISTER_FORM("vourel", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::vourel(s, parent);
});
