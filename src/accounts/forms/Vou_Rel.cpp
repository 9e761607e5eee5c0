/*
 * Lists voucher lines that are not yet released and turns a click on one into a selection that can
 * be released or cancelled. show_() reads the lines into m_rows and the grid, select() takes the
 * clicked row's key from m_rows and builds m_sel, and release() and cancel() work on a copy of
 * m_sel. releaseAll() passes the selection by and hands over the keys held in m_rows. Box values
 * are read on the window's thread and go by value into a database run off that thread. After a
 * change the selection is dropped and the list is read again.
 */
#include "accounts/forms/Vou_Rel.h"
#include "db/Database.h"

#include "common/Session.h"
#include "schema/Schema.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QPointer>

namespace kovra::accounts {

using ui::Field;

namespace {
QPointer<Vou_Rel> g_release;
}

// The boxes are declared, then built, and only then given their values, since setText() and as()
// look them up by name. The grid gets its shape here too, so the window opens with nine empty rows
// and reads no voucher lines until Show.
Vou_Rel::Vou_Rel(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Voucher Release"))
{
    setObjectName(QStringLiteral("Vou_Rel"));
    // The window deletes itself when it is closed, so a plain pointer kept elsewhere dangles from
    // then on.
    setAttribute(Qt::WA_DeleteOnClose);
    db::Database &db = session.db();
    auto &k = m_kit;
    k.section(QString(), 4, QStringLiteral("FrameFilter"));
    k.field(Field::combo(QStringLiteral("Combo3"), QStringLiteral("Exchange"), session.exchanges).upper());
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Voucher Date")));
    k.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Branch ID"), branchNames(db)).upper());
    // These are descriptions, not codes; show_() has to turn the chosen one into its code. "All"
    // is added here and is never looked up.
    QStringList types = voucherTypeDescriptions(db);
    types << QStringLiteral("All");
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Voucher Type"), types));
    k.field(Field::list(QStringLiteral("Combo6"), QStringLiteral("User ID"), userIds(db)));
    k.field(Field::text(QStringLiteral("Text10"), QStringLiteral("Cheque No")));
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("Selective Client")).upper().column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"))));
    k.field(Field::list(QStringLiteral("Combo4"), QStringLiteral("Order By"),
                        {QStringLiteral("Voucher Date"), QStringLiteral("Client Code"), QStringLiteral("Client Name"),
                         QStringLiteral("Cheque No"), QStringLiteral("Debit"), QStringLiteral("Credit"), QStringLiteral("Voucher No")}));
    k.field(Field::list(QStringLiteral("Combo5"), QString(), {QStringLiteral("Asc"), QStringLiteral("Desc")}));
    k.section(QString(), 1);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setMinimumHeight(300);
    k.widget(m_grid, 1);
    k.section(QString(), 4, QStringLiteral("FrameSelected"));
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Voucher Date")));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Account Code")).readonly());
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Bank/Cash Code")).readonly());
    k.field(Field::text(QStringLiteral("Text14"), QStringLiteral("Vou Series")).readonly());
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Single Entry Release")));
    k.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { show_(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Release(F9)"), Qt::Key_F9, [this] { release(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("Delete(Ctr+D)"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { cancel(); }});
    k.button({QStringLiteral("Command6"), QStringLiteral("Release All"), {}, [this] { releaseAll(); }, false});
    k.button({QStringLiteral("Command2"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    k.build();
    k.setText(QStringLiteral("Combo3"), session.exchange);
    // Index -1 leaves the box empty, and show_() takes an empty type the same as "All".
    k.as<QComboBox>(QStringLiteral("Combo2"))->setCurrentIndex(-1);
    // The voucher types and the orders are read whole in their boxes.
    k.as<QComboBox>(QStringLiteral("Combo2"))->setMinimumContentsLength(20);
    k.as<QComboBox>(QStringLiteral("Combo4"))->setMinimumContentsLength(12);
    k.setText(QStringLiteral("Combo4"), QStringLiteral("Voucher No"));
    k.setText(QStringLiteral("Combo6"), QStringLiteral("All"));
    k.setText(QStringLiteral("Combo1"), QString());

    auto *cells = m_grid->cells();
    // Twelve headings for the twelve values show_() puts in a row, in the same order. The two
    // blank ones stand over the row key (index 9) and the series (index 11).
    const QStringList headings{QStringLiteral("Type"),      QStringLiteral("Vou Date"), QStringLiteral("Code"),
                               QStringLiteral("Account Description"), QStringLiteral("Narration"), QStringLiteral("Cheque No"),
                               QStringLiteral("Debit"),     QStringLiteral("Credit"),   QStringLiteral("UserId"),
                               QString(),                   QStringLiteral("Branch"),   QString()};
    cells->setShape(9, int(headings.size()));
    for (int c = 0; c < headings.size(); ++c) {
        cells->column(c).heading = headings[c];
        cells->columnChanged(c);
    }
    // Formats number the columns from 1, so 2, 7 and 8 are Vou Date, Debit and Credit. Hiding and
    // widths count from 0, so 1 is Vou Date there and 9 is the row key.
    m_grid->setColumnFormat(2, QStringLiteral("dd-MM-yyyy"));
    m_grid->setColumnFormat(7, QStringLiteral("0.00"));
    m_grid->setColumnFormat(8, QStringLiteral("0.00"));
    m_grid->setColumnHidden(9, true);
    m_grid->setColumnWidth(0, 40);
    m_grid->setColumnWidth(1, 87);
    m_grid->setColumnWidth(3, 167);
    m_grid->setColumnWidth(4, 167);
    // Only the row matters, so a click in any column selects the line. It goes through guarded()
    // because select() reads the database and a slot must not let an exception out into Qt.
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        m_kit.guarded([this, row = i.row()] { select(row); });
    });
    resize(1150, 650);
}

// Takes session values only and reads nothing from the database, so a run can be set up with it on
// the window's thread. schemaUser stays unset until withOwner() fills it in.
VoucherContext Vou_Rel::sessionContext() const
{
    VoucherContext c;
    c.loginUser = m_session.LoginUser.toUpper();
    c.machineIp = m_session.MachineIp;
    c.companyName = m_session.CompanyName;
    c.compPrefix = m_session.CompPrefix;
    c.finYrFrom = m_session.FinYrFrom;
    c.finYrTo = m_session.FinYrTo;
    return c;
}

// For work on the window's own connection, as in select(). The runs pair sessionContext() with
// withOwner() instead, so the owner is read on the connection the run was given.
VoucherContext Vou_Rel::context() const
{
    VoucherContext c = sessionContext();
    c.schemaUser = voucherSchemaOwner(m_session.db());
    return c;
}

namespace {

// A run's context with the schema's owner, read on the run's connection.
VoucherContext withOwner(db::Database &db, VoucherContext c)
{
    c.schemaUser = voucherSchemaOwner(db);
    return c;
}

} // namespace

// Most box values go into the filter as they stand. The type and the branch wait for the run,
// because turning them into codes takes a database read.
void Vou_Rel::show_()
{
    ReleaseFilter f;
    f.exchange = m_kit.text(QStringLiteral("Combo3"));
    f.date = m_kit.text(QStringLiteral("Text1"));
    f.user = m_kit.text(QStringLiteral("Combo6"));
    f.cheque = m_kit.text(QStringLiteral("Text10"));
    f.client = m_kit.text(QStringLiteral("Text8"));
    f.orderBy = m_kit.text(QStringLiteral("Combo4"));
    f.descending = m_kit.text(QStringLiteral("Combo5")) == QLatin1String("Desc");
    // The captures are evaluated here, before the run starts, which keeps the box reads on the
    // window's thread; Qt widgets may not be touched from another one. The lambda is mutable
    // because it completes its own copy of the filter.
    m_rows = m_kit.runOffThread<QList<ReleaseRow>>(
        m_session.db(), QStringLiteral("The vouchers' read was stopped: nothing was shown."),
        [ctx = sessionContext(), f, type = m_kit.text(QStringLiteral("Combo2")), branch = m_kit.text(QStringLiteral("Combo1"))](
            db::Database &db, const ui::RunSteps &steps) mutable {
            steps.say(QStringLiteral("reading the vouchers not yet released"));
            f.typeCode = type.isEmpty() || type == QLatin1String("All") ? QString() : voucherTypeCode(db, type);
            f.branchCode = branchCodeByName(db, branch);
            return unpostedVoucherLines(db, withOwner(db, ctx), f);
        });
    auto *cells = m_grid->cells();
    // The old rows go first, as appendRows() adds to what is there. Grid row i has to be
    // m_rows[i], for select() and for the colours below.
    cells->setShape(0, cells->columnCount());
    if (!m_rows.isEmpty()) {
        m_sel = ReleaseSelection{};
        showSelection();
    }
    QList<QVariantList> rows;
    for (const auto &r : m_rows)
        rows << QVariantList{r.type, r.date, r.code, r.name, r.narr, r.cheque, QVariant::fromValue(r.debit),
                             QVariant::fromValue(r.credit), r.user, r.key, r.branch, r.series};
    // Blank lines fill the list up to nine: 4 lines read give 5 blank ones, 9 or more give none.
    // They have no entry in m_rows, which is why select() checks its row.
    while (rows.size() < 9)
        rows << QVariantList{};
    cells->appendRows(rows);
    // lines of one voucher share a colour; neighbouring vouchers alternate
    int band = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        // Only neighbours are compared: control numbers 10, 10, 11, 12 get bands 0, 0, 1, 0. Under
        // an order that parts the lines of a voucher, that voucher can show in both colours.
        if (i > 0 && m_rows[i].controlNo != m_rows[i - 1].controlNo)
            band = 1 - band;
        cells->setRowColour(i, band == 0 ? QColor(220, 234, 241) : QColor(187, 215, 232));
    }
}

// Text14 is written only for a set selection, so a caller that wants the series box empty must
// empty it itself, as select() does.
void Vou_Rel::showSelection()
{
    m_kit.setText(QStringLiteral("Text3"), m_sel.releaseDate);
    m_kit.setText(QStringLiteral("Text5"), m_sel.account);
    m_kit.setText(QStringLiteral("Text2"), m_sel.bankCash);
    if (m_sel.isSet())
        m_kit.setText(QStringLiteral("Text14"), m_sel.series);
}

// The row is a position in m_rows as the last show_() left it, so the grid's rows and m_rows must
// keep the same order.
void Vou_Rel::select(int row)
{
    // A click on a blank filler row clears the selection instead of keeping the one before.
    if (row < 0 || row >= m_rows.size()) {
        m_sel = ReleaseSelection{};
        showSelection();
        m_kit.setText(QStringLiteral("Text14"), QString());
        return;
    }
    m_sel = selectReleaseLine(m_session.db(), context(), m_rows[row].key);
    showSelection();
}

void Vou_Rel::release()
{
    if (!m_sel.isSet())
        return; // nothing selected since the last Show
    // The copy takes its date from the box, so a date changed after the click is the one the
    // voucher is released on. m_sel itself keeps the date it was selected with.
    ReleaseSelection sel = m_sel;
    sel.releaseDate = m_kit.text(QStringLiteral("Text3"));
    const QString number = m_kit.runOffThread<QString>(
        m_session.db(), QStringLiteral("The voucher release was stopped: nothing was released."),
        [ctx = sessionContext(), exchange = m_kit.text(QStringLiteral("Combo3")), sel, single = m_kit.checked(QStringLiteral("Check1"))](
            db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("releasing the voucher"));
            return releaseVoucher(db, withOwner(db, ctx), exchange, sel, single);
        });
    // Dropped whether or not a number came back, so pressing Release again does nothing until a
    // line is clicked. Without a number there is nothing to report, and the list stays as it is.
    m_sel = ReleaseSelection{};
    if (number.isEmpty())
        return;
    const bool single = m_kit.checked(QStringLiteral("Check1"));
    // A single entry release is reported as one line. Otherwise the count is the rows of the
    // selection's stamp, taken from the local copy because m_sel is already cleared.
    Messages::current().information(releasedText({number}, single ? 1 : int(sel.stamp.rows.size())));
    show_();
}

void Vou_Rel::releaseAll()
{
    // Under the question: what Yes does to the vouchers listed.
    if (!Messages::current().ask(QStringLiteral("Are You Sure to Release All Vouchers\nYes releases the %1 voucher(s) listed: "
                                                "each gets its number and its ledger lines.")
                                     .arg(m_rows.size()),
                                 QStringLiteral("Confirm")))
        return;
    // One key for each listed line, in list order. They come from the last show_(), so filter
    // boxes changed since then do not alter what is released; only the exchange is read from its
    // box now.
    QList<qint64> keys;
    for (const auto &r : m_rows)
        keys << r.key;
    const ReleaseAllResult res = m_kit.runOffThread<ReleaseAllResult>(
        m_session.db(), QStringLiteral("The voucher release was stopped: the vouchers released before it stand."),
        [ctx = sessionContext(), exchange = m_kit.text(QStringLiteral("Combo3")), keys](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("releasing the vouchers"));
            return releaseAllVouchers(db, withOwner(db, ctx), exchange, keys);
        });
    // The failure is tested first because numbers can still hold vouchers released before the
    // error, and those stand. Its text is filled in last, so a percent sign in it is not taken for
    // a placeholder.
    if (!res.failure.isEmpty())
        Messages::current().error(QStringLiteral("%1 voucher(s) were released before this error stopped the release:\n%2")
                                      .arg(res.numbers.size())
                                      .arg(res.failure));
    else if (res.numbers.isEmpty())
        Messages::current().information(QStringLiteral("The listed vouchers were released or cancelled meanwhile: nothing was released. "
                                                       "Press Show."));
    else
        Messages::current().information(releasedText(res.numbers, res.lines));
    // Reached in all three outcomes, a failure included: part of the list may be released by then,
    // so it is read again.
    m_sel = ReleaseSelection{};
    show_();
}

void Vou_Rel::cancel()
{
    // As in release(), the date box overrides the date the selection was made with.
    ReleaseSelection sel = m_sel;
    sel.releaseDate = m_kit.text(QStringLiteral("Text3"));
    m_kit.runOffThread(m_session.db(), QStringLiteral("The cancelling was stopped: nothing was cancelled."),
                       [ctx = sessionContext(), exchange = m_kit.text(QStringLiteral("Combo3")), sel](db::Database &db, const ui::RunSteps &steps) {
                           steps.say(QStringLiteral("cancelling the voucher"));
                           cancelVoucher(db, withOwner(db, ctx), exchange, sel);
                       });
    // Cleared here and not left to show_(), which resets the selection only when it finds lines.
    m_sel = ReleaseSelection{};
    Messages::current().information(QStringLiteral("Voucher Successfully Cancelled"));
    show_();
}

} // namespace kovra::accounts

// The window is registered under "vou_sm2", which is neither its class name nor its object name.
// Each call makes a new window.
KOVRA_REGISTER_FORM("vou_sm2", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::Vou_Rel(s, parent);
});
