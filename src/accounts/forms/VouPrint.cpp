/*
 * Lists the vouchers of one type and date range, shows the lines of a clicked one and prints or
 * views the picked ones. show_ fills m_rows and the upper grid row for row; a click on the first
 * column goes through pickRow to detail and records the voucher. With Check1 off the pick replaces
 * m_held, with it on the pick is added to m_collected. prepared turns that choice and the current
 * boxes into a report, which print sends out as text and view shows in a window.
 */
#include "accounts/forms/VouPrint.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "report/TextReport.h"
#include "ui/ReportPrinting.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>

namespace kovra::accounts {

using ui::Field;

namespace {

// Empties the grid and gives it one column per heading. The shape has to be set first, because
// column(c) addresses columns that must already exist.
void headings(ui::Grid *g, const QStringList &h)
{
    auto *cells = g->cells();
    cells->setShape(0, int(h.size()));
    for (int c = 0; c < h.size(); ++c) {
        cells->column(c).heading = h[c];
        cells->columnChanged(c);
    }
}

} // namespace

VouPrint::VouPrint(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Voucher Printing"))
{
    setObjectName(QStringLiteral("VouPrint"));
    // The window frees itself when closed, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    db::Database &db = session.db();
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), session.exchanges));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Voucher Type"), voucherTypeDescriptions(db)));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Voucher Date From")));
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("Voucher Date to")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Multiple Selection of Voucher")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("PYJE")));
    k.section(QStringLiteral("Voucher List"), 1);
    m_list = new ui::Grid;
    m_list->setObjectName(QStringLiteral("Grid1"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    k.widget(m_list, 1);
    k.section(QStringLiteral("Voucher Details"), 1);
    m_detail = new ui::Grid;
    m_detail->setObjectName(QStringLiteral("Grid2"));
    m_detail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    k.widget(m_detail, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { show_(); }});
    k.button({QStringLiteral("Command5"), QStringLiteral("View"), {}, [this] { view(); }, false});
    k.button({QStringLiteral("Command3"), QStringLiteral("Print(F12)"), Qt::Key_F12, [this] { print(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("NEFT-I"), {}, [this] { advice(); }, false});
    k.button({QStringLiteral("Command2"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    // No type is preselected, so show_ refuses until the operator has chosen one.
    k.as<QComboBox>(QStringLiteral("Combo1"))->setCurrentIndex(-1);
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("Text1"), today);
    k.setDate(QStringLiteral("Text4"), today);
    k.setText(QStringLiteral("Combo2"), session.exchange);
    k.setChecked(QStringLiteral("Check2"), voucherSecondLayoutByDefault(session.CompPrefix));
    k.control(QStringLiteral("Command4"))->hide();
    headings(m_list, {QStringLiteral(" "), QStringLiteral("Voucher Type"), QStringLiteral("Voucher No"), QStringLiteral("Debit"),
                      QStringLiteral("Credit"), QString()});
    // Format columns count from 1, here and for the detail grid below: 4 and 5 are Debit and
    // Credit of the list, although their headings stand at index 3 and 4.
    m_list->setColumnFormat(4, QStringLiteral("0.00"));
    m_list->setColumnFormat(5, QStringLiteral("0.00"));
    headings(m_detail, {QStringLiteral(" "), QStringLiteral("Bank/Cash"), QStringLiteral("Details"), QStringLiteral("Cheque No"),
                        QStringLiteral("Debit"), QStringLiteral("Credit")});
    m_detail->setColumnFormat(5, QStringLiteral("0.00"));
    m_detail->setColumnFormat(6, QStringLiteral("0.00"));
    // NEFT-I was hidden above and follows the type from here on: it appears while the type text
    // starts with "Bank Payment" and goes away for other types.
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this,
            [this](const QString &t) { m_kit.control(QStringLiteral("Command4"))->setVisible(t.startsWith(QLatin1String("Bank Payment"))); });
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        if (i.column() == 0)
            m_kit.guarded([this, row = i.row()] { pickRow(row); });
    });
    // Switching between single and multiple selection empties the detail grid but keeps its
    // columns, so lines picked in one mode are not mixed with those of the other.
    connect(k.as<QCheckBox>(QStringLiteral("Check1")), &QCheckBox::toggled, this, [this] {
        m_detail->cells()->setShape(0, m_detail->cells()->columnCount());
    });
    resize(900, 640);
}

QDate VouPrint::from() const { return m_kit.date(QStringLiteral("Text1")); }
QDate VouPrint::to() const { return m_kit.date(QStringLiteral("Text4")); }

void VouPrint::show_()
{
    if (m_kit.text(QStringLiteral("Combo1")).isEmpty())
        throw Refusal(QStringLiteral("Voucher Type is Missing!"), QStringLiteral("Combo1"));
    if (m_kit.text(QStringLiteral("Text1")).isEmpty())
        throw Refusal(QStringLiteral("Voucher Date is Missing!"), QStringLiteral("Text1"));
    db::Database &db = m_session.db();
    const QString code = voucherTypeCode(db, m_kit.text(QStringLiteral("Combo1")));
    // A description without a code is refused with the same message as an empty box; the list
    // query works by code.
    if (code.isEmpty())
        throw Refusal(QStringLiteral("Voucher Type is Missing!"), QStringLiteral("Combo1"));
    m_rows = printVoucherList(db, m_kit.text(QStringLiteral("Combo2")), code, from(), to());
    auto *cells = m_list->cells();
    // Zero rows with the same column count drops the previous list. The control number goes into
    // the untitled last column.
    cells->setShape(0, cells->columnCount());
    QList<QVariantList> rows;
    for (const auto &r : m_rows)
        rows << QVariantList{QString(), r.type, r.voucherNo, QVariant::fromValue(r.debit), QVariant::fromValue(r.credit), r.controlNo};
    cells->appendRows(rows);
}

void VouPrint::detail(const PrintListRow &row)
{
    const auto lines = printVoucherDetail(m_session.db(), from(), to(), row.voucherNo, m_kit.text(QStringLiteral("Combo2")),
                                          row.controlNo);
    auto *cells = m_detail->cells();
    // In single mode the lines of the new voucher replace the old ones. In multiple mode they are
    // added below those already shown.
    if (!m_kit.checked(QStringLiteral("Check1")))
        cells->setShape(0, cells->columnCount());
    QList<QVariantList> rows;
    for (const auto &l : lines)
        rows << QVariantList{QString(), l.bankCash, l.narr, l.cheque, QVariant::fromValue(l.debit), QVariant::fromValue(l.credit)};
    // A voucher without lines still gets one blank row.
    if (rows.isEmpty())
        rows << QVariantList{};
    cells->appendRows(rows);
}

void VouPrint::pickRow(int row)
{
    // A click outside the list drops the held voucher in single mode, so a later Print does not
    // take it. Collected vouchers are kept.
    if (row < 0 || row >= m_rows.size()) {
        if (!m_kit.checked(QStringLiteral("Check1")))
            m_held = PickedVoucher{};
        return;
    }
    const PrintListRow &r = m_rows[row];
    // The lines are fetched before the pick is recorded: if the query throws, the voucher is
    // neither held nor collected.
    detail(r);
    if (m_kit.checked(QStringLiteral("Check1")))
        m_collected << PickedVoucher{r.voucherNo, r.controlNo};
    else
        m_held = PickedVoucher{r.voucherNo, r.controlNo};
}

std::shared_ptr<report::Report> VouPrint::prepared(bool)
{
    PrintSelection sel;
    sel.exchange = m_kit.text(QStringLiteral("Combo2"));
    sel.from = from();
    sel.to = to();
    sel.multiple = m_kit.checked(QStringLiteral("Check1"));
    sel.secondLayout = m_kit.checked(QStringLiteral("Check2"));
    // With no voucher held in single mode, picked stays empty.
    if (sel.multiple)
        sel.picked = m_collected;
    else if (!m_held.voucherNo.isEmpty())
        sel.picked = {m_held};
    auto r = voucherReport(m_session.db(), sel, m_session.CompPrefix);
    r->layout().printer = voucherPrinter(ui::installedPrinters());
    return r;
}

void VouPrint::print()
{
    // The batch depends on the company prefix and the Check2 layout. It is looked for first, so a
    // missing one is refused before the report is built from the database.
    const QString batch = voucherPrintBatch(m_session.CompPrefix, m_kit.checked(QStringLiteral("Check2")));
    if (report::printBatchFile(batch).isEmpty())
        throw Refusal(report::missingBatchMessage(batch));
    prepared(false)->printText(batch);
}

void VouPrint::view()
{
    const QString batch = voucherPrintBatch(m_session.CompPrefix, m_kit.checked(QStringLiteral("Check2")));
    // View looks for the batch's .sh file in the program folder, where print asks printBatchFile
    // instead.
    if (!QFileInfo(programFile(batch + QStringLiteral(".sh"))).isFile())
        throw Refusal(report::missingBatchMessage(batch));
    ui::FrmMG13::showReport(prepared(true), QStringLiteral("Voucher Printing"));
}

void VouPrint::advice()
{
    // The advice takes m_held, which picks set while Check1 is off, and the "from" date both as a
    // date and as typed.
    ui::FrmMG13::showReport(bankPaymentAdvice(m_session.db(), m_kit.text(QStringLiteral("Combo2")), from(), m_held,
                                              m_kit.text(QStringLiteral("Text1"))),
                            QStringLiteral("Voucher Printing"));
}

} // namespace kovra::accounts

KOVRA_REGISTER_FORM("financial_ssm1", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::VouPrint(s, parent);
});
