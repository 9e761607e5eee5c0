/*
 * Two windows over voucher data, both shown in grids whose editing is switched off. The list
 * dialog works in two steps: show_() turns the fields into a filter, runs the query and keeps both
 * rows and filter, and pick() later works from those kept copies, not from the fields on screen. A
 * pick hands the voucher to an entry window, either the one given at construction or one fetched
 * on demand, and the dialog closes only if that window accepts it. The table window reads its rows
 * once, in its constructor, and its button changes nothing but the grids. The two registrations at
 * the end make both reachable by form name.
 */
#include "accounts/forms/VoucherListForms.h"
#include "common/ProposedDate.h"

#include "accounts/forms/Vou_Entry.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/WorkArea.h"

namespace kovra::accounts {

using ui::Field;

namespace voucherlistforms {

// The list's columns: the pick column, the account, narration, number,
// cheque, debit, credit and the hidden control number.
constexpr int kListColumns = 8, kControlColumn = 7;

} // namespace voucherlistforms

// --- vouedit ------------------------------------------------------------------------------

vouedit::vouedit(Session &session, Vou_Entry *entry, QWidget *parent)
    : QDialog(parent), m_session(session), m_entry(entry), m_kit(this, QStringLiteral("Voucher List"))
{
    using namespace voucherlistforms;
    setObjectName(QStringLiteral("vouedit"));
    m_kit.section(QString(), 2);
    m_kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Voucher Date")));
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Voucher Type"),
                            editListTypeChoices())
                    .onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Voucher No")).upper());
    m_kit.field(Field::check(QStringLiteral("Check1"), QStringLiteral("UnPosted Only")));
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("FGrid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setMinimumHeight(300);
    m_kit.section(QString(), 1);
    m_kit.widget(m_grid, 1);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Show"), {}, [this] { show_(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("&Exit"), {}, [this] { reject(); }});
    m_kit.build();
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.setText(QStringLiteral("Combo2"), session.exchange);
    m_kit.setDate(QStringLiteral("Text1"), proposedDate(session));
    // fourteen empty lines until the first Show
    m_grid->cells()->setShape(14, kListColumns);
    // Same headings as for a released list, so column 3 reads "Bill No" until a Show with the box
    // ticked turns it into "VOUNO".
    setHeadings(false);
    // the grid's formats count its fixed column: 6 and 7 are debit and credit
    for (int c : {6, 7}) {
        // Format and alignment numbers run one ahead of the cell columns, so 6 and 7 reach cells 5
        // and 6. The hiding and width calls below use the plain numbers, where 7 is the control
        // number.
        m_grid->setColumnFormat(c, QStringLiteral("0.00"));
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_grid->setColumnHidden(kControlColumn, true);
    m_grid->setColumnWidth(0, 14);
    m_grid->setColumnWidth(1, 150);
    m_grid->setColumnWidth(2, 190);
    m_grid->setColumnWidth(3, 110);
    // Only column 0 picks; clicks elsewhere just move the selection. The row is copied into the
    // inner lambda as a plain number, so it does not depend on the index staying valid.
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        if (i.column() == 0)
            m_kit.guarded([this, row = i.row()] { pick(row); });
    });
    resize(900, 520);
}

// The headings are the list's field names: quoted names as given, the others
// in capitals; the number column says which list it is.
void vouedit::setHeadings(bool unposted)
{
    auto *cells = m_grid->cells();
    const QStringList headings{QStringLiteral(" "), QStringLiteral("Account Description"), QStringLiteral("NARR"),
                               unposted ? QStringLiteral("VOUNO") : QStringLiteral("Bill No"), QStringLiteral("Cheque No"),
                               QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("CONTROLNO")};
    for (int c = 0; c < headings.size(); ++c) {
        cells->column(c).heading = headings[c];
        cells->columnChanged(c);
    }
}

void vouedit::show_()
{
    using namespace voucherlistforms;
    // The filter is built in a local and reaches m_shown only after the query has returned. A
    // refused date or a failing query therefore leaves the earlier list, its rows and its filter
    // matching each other.
    EditListFilter f;
    f.exchange = m_kit.text(QStringLiteral("Combo2"));
    const auto day = DateText::parse(m_kit.text(QStringLiteral("Text1")));
    // The refusal carries the name of the date field, "Text1", along with its message.
    if (!day)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    f.date = *day;
    f.typeText = m_kit.text(QStringLiteral("Combo1"));
    f.voucherNo = m_kit.text(QStringLiteral("Text3"));
    f.unpostedOnly = m_kit.checked(QStringLiteral("Check1"));
    const VoucherContext ctx{m_session.LoginUser, m_session.MachineIp, {}, {}, m_session.SchemaUser, {}, {}};
    m_rows = voucherEditList(m_session.db(), ctx, f);
    m_shown = f;
    // Dropping to zero rows clears the blank starting lines or the previous result, since
    // appendRows below only adds.
    m_grid->cells()->setShape(0, kListColumns);
    setHeadings(f.unpostedOnly);
    QList<QVariantList> rows;
    // Each line must have its eight values in heading order. Lines go in as they stand in m_rows,
    // which is what lets pick() use a grid row number as an index into m_rows.
    for (const EditListRow &r : std::as_const(m_rows))
        rows << QVariantList{QString(), r.name, r.narr, r.voucherNo, r.cheque, QVariant::fromValue(r.debit),
                             QVariant::fromValue(r.credit), r.controlNo};
    m_grid->cells()->appendRows(rows);
}

void vouedit::pick(int row)
{
    // Before the first Show m_rows is empty, so clicks on the fourteen blank lines end here. A row
    // with control number 0 has no voucher to open and is passed over too.
    if (row < 0 || row >= m_rows.size() || m_rows[row].controlNo == 0)
        return;
    // m_entry is a QPointer and turns null when its window is destroyed, so a later pick fetches a
    // window again instead of using a dead pointer.
    if (!m_entry) {
        m_entry = Vou_Entry::instance(m_session, nullptr);
        ui::showWindow(m_entry);
        m_entry->raise();
    }
    const EditListRow &r = m_rows[row];
    // Date, exchange and the unposted flag come from m_shown because the user may have changed the
    // fields since the Show. With a list shown for one day and the date field then altered, the
    // pick still passes the listed day. The flag is inverted: a list of unposted vouchers passes
    // false. If the call returns false, the list stays open for another pick.
    if (m_entry->vouedit(r.voucherNo, r.controlNo, DateText::format(m_shown.date), r.voucherNo, !m_shown.unpostedOnly,
                         m_shown.exchange))
        accept();
}

// --- map --------------------------------------------------------------------------------

map::map(Session &session, QWidget *parent) : QWidget(parent), m_kit(this, QStringLiteral("about"))
{
    setObjectName(QStringLiteral("map"));
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setMinimumHeight(320);
    m_data = new ui::Grid;
    m_data->setObjectName(QStringLiteral("DataGrid1"));
    m_data->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_data->setMaximumHeight(90);
    m_kit.section(QString(), 1);
    m_kit.widget(m_grid, 1);
    m_kit.widget(m_data, 1);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Command1"), {}, [this] { addLine(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2")));
    m_kit.build();
    m_kit.exitsWithoutAsking(ui::Holds::Display);

    const VoucherTableRows table = voucherTableRows(session.db());
    auto *cells = m_grid->cells();
    // The column count comes from the query's result, so the grid must be shaped before headings
    // are set by index.
    cells->setShape(0, int(table.columns.size()));
    for (int c = 0; c < table.columns.size(); ++c) {
        cells->column(c).heading = table.columns[c];
        cells->columnChanged(c);
    }
    cells->appendRows(table.rows);
    // money as money, days as days
    for (int c = 0; c < table.columns.size(); ++c)
        for (const QVariantList &row : table.rows) {
            // The first value that is not null decides the format of its whole column, and the
            // break then ends the search. For a column holding null, null, 12.50 the third row
            // sets "0.00"; a column with nothing but nulls keeps the grid's default. Every row
            // needs as many values as there are headings, as it is indexed by column here.
            const QVariant &v = row[c];
            if (v.isNull())
                continue;
            if (v.metaType() == QMetaType::fromType<Decimal>()) {
                // The c + 1 allows for the grid's fixed column, as in the voucher list: cell
                // column 4 is formatted as number 5.
                m_grid->setColumnFormat(c + 1, QStringLiteral("0.00"));
                m_grid->setColumnAlignment(c + 1, Qt::AlignRight | Qt::AlignVCenter);
            } else if (v.typeId() == QMetaType::QDate) {
                m_grid->setColumnFormat(c + 1, QStringLiteral("dd-MM-yyyy"));
            } else if (v.typeId() == QMetaType::QDateTime) {
                m_grid->setColumnFormat(c + 1, QStringLiteral("dd-MM-yyyy hh:mm:ss"));
            }
            break;
        }
    // the unbound grid: one empty cell, the current one
    m_data->cells()->setShape(1, 1);
    m_data->setCurrentIndex(m_data->model()->index(0, 0));
    resize(1000, 560);
}

void map::addLine()
{
    auto *cells = m_grid->cells();
    // The round brackets make a list of that many null values, one for each column; curly ones
    // would make a list holding just the number.
    cells->appendRows({QVariantList(cells->columnCount())});
    // Falls back to the single cell when nothing is current. Repeated presses add a line to the
    // upper grid each time but overwrite the same cell here.
    const QModelIndex current = m_data->currentIndex().isValid() ? m_data->currentIndex() : m_data->model()->index(0, 0);
    m_data->cells()->setValue(current.row(), current.column(), QStringLiteral("ABC"));
}

} // namespace kovra::accounts

// Opened by name the dialog has no entry window yet, so the first valid pick fetches one.
KOVRA_REGISTER_FORM("m_vouedit", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::vouedit(s, nullptr, parent);
});
KOVRA_REGISTER_FORM("m_vougrid", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::map(s, parent);
});
