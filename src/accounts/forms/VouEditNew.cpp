/*
 * Lists the vouchers that match the chosen exchange, date, type, number and posting state, and
 * hands the clicked one to the entry window. show_ reads the criteria, runs the query and keeps
 * both the rows and the criteria; pick works from those kept values and calls vouedit on the entry
 * window. Grid row i stands for m_rows[i], so the grid and that list have to be filled together.
 * The dialog closes itself once vouedit reports that the voucher was loaded.
 */
#include "accounts/forms/VouEditNew.h"
#include "common/ProposedDate.h"

#include "accounts/forms/Vou_Entry.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "db/Clock.h"
#include "ui/Grid.h"

#include <QHeaderView>

namespace kovra::accounts {

using ui::Field;

VouEditNew::VouEditNew(Session &session, Vou_Entry *entry, QWidget *parent)
    : QDialog(parent), m_session(session), m_entry(entry), m_kit(this, QStringLiteral("Voucher Edit(New)"))
{
    setObjectName(QStringLiteral("VouEditNew"));
    m_kit.section(QString(), 3);
    m_kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Voucher Date")));
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Voucher Type"),
                            editListTypeChoices()));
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
    m_kit.setDate(QStringLiteral("DTP1"), proposedDate(session));
    auto *cells = m_grid->cells();
    cells->setShape(0, 8);
    const QStringList headings{QStringLiteral(" "), QStringLiteral("Account Description"), QStringLiteral("Narration"),
                               QStringLiteral("VOUNO"), QStringLiteral("Cheque No"), QStringLiteral("Debit"),
                               QStringLiteral("Credit"), QStringLiteral("CONTROLNO")};
    for (int c = 0; c < headings.size(); ++c) {
        cells->column(c).heading = headings[c];
        cells->columnChanged(c);
    }
    // Formats count columns from 1 and hiding counts from 0: formats 6 and 7 are Debit and Credit,
    // while hidden column 7 is CONTROLNO.
    m_grid->setColumnFormat(6, QStringLiteral("0.00"));
    m_grid->setColumnFormat(7, QStringLiteral("0.00"));
    m_grid->setColumnHidden(7, true);
    m_grid->setColumnWidth(0, 14);
    m_grid->setColumnWidth(1, 140);
    m_grid->setColumnWidth(2, 133);
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        if (i.column() == 0)
            m_kit.guarded([this, row = i.row()] { pick(row); });
    });
    resize(900, 520);
}

void VouEditNew::show_()
{
    EditListFilter f;
    f.exchange = m_kit.text(QStringLiteral("Combo2"));
    f.date = m_kit.date(QStringLiteral("DTP1"));
    f.typeText = m_kit.text(QStringLiteral("Combo1"));
    f.voucherNo = m_kit.text(QStringLiteral("Text3"));
    f.unpostedOnly = m_kit.checked(QStringLiteral("Check1"));
    // The query comes before m_shown and the grid are touched. If it throws, the old rows stay on
    // the screen together with the criteria they were found by.
    m_rows = voucherEditList(m_session.db(), VoucherContext{m_session.LoginUser, m_session.MachineIp, {}, {}, m_session.SchemaUser, {}, {}}, f);
    m_shown = f;
    auto *cells = m_grid->cells();
    cells->setShape(0, 8);
    cells->column(3).heading = f.unpostedOnly ? QStringLiteral("VOUNO") : QStringLiteral("Bill No");
    cells->columnChanged(3);
    QList<QVariantList> rows;
    for (const auto &r : m_rows)
        rows << QVariantList{QString(), r.name, r.narr, r.voucherNo, r.cheque, QVariant::fromValue(r.debit),
                             QVariant::fromValue(r.credit), r.controlNo};
    cells->appendRows(rows);
}

void VouEditNew::pick(int row)
{
    // A row with control number 0 cannot be opened, and without an entry window there is nowhere
    // to load a voucher; such clicks are ignored.
    if (row < 0 || row >= m_rows.size() || m_rows[row].controlNo == 0 || !m_entry)
        return;
    const EditListRow &r = m_rows[row];
    // Date, exchange and posting state come from m_shown, not from the boxes: a date changed after
    // Show would otherwise be paired with a voucher of another day. On false the list stays open
    // for another pick.
    if (m_entry->vouedit(r.voucherNo, r.controlNo, DateText::format(m_shown.date), r.voucherNo, !m_shown.unpostedOnly,
                         m_shown.exchange))
        accept();
}

} // namespace kovra::accounts
