#include "masters/forms/Series_Mst.h"

#include "masters/VoucherSeries.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/EditGrid.h"
#include "ui/FormRegistry.h"

#include <QComboBox>

namespace kovra::masters {

using ui::Button;
using ui::Field;

namespace {
constexpr int kSeries = 1, kMonthly = 2, kRows = 19;
}

Series_Mst::Series_Mst(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("Series_Mst"));
    // The window closes on Esc as its cancel button does; a type's series
    // are short lists read again from the table.
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 1);
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Voucher type "), seriesVoucherTypes()));
    m_grid = new ui::EditGrid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHeadings({QStringLiteral("VOU_Series"), QStringLiteral("Monthly(Y/N)")});
    m_grid->setLockNewRows(false);
    m_grid->setColumnList(kMonthly, {QStringLiteral("Y"), QStringLiteral("N")}, false);
    m_kit.widget(m_grid);
    m_kit.button(Button::save(QStringLiteral("Command1"), [this] { saveGrid(); }));
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Delete"), {}, [this] { deleteRow(); }});
    m_kit.button(Button::exit(QStringLiteral("Command3")));
    m_kit.build();
    // A series just typed numbers monthly unless its flag says otherwise: a
    // flag already chosen stays.
    m_grid->setLeaveRule([this](int col, int row, int newCol, int newRow) {
        if (col == kSeries && row >= 1 && !m_grid->text(row, kSeries).isEmpty() && m_grid->text(row, kMonthly).isEmpty())
            m_grid->setText(row, kMonthly, QStringLiteral("Y"));
        return ui::EditGrid::Move{newRow, newCol};
    });
    connect(m_grid, &ui::EditGrid::cellChanged, this, [this](int row, int col) {
        const QString typed = m_grid->text(row, col);
        if (typed != typed.toUpper())
            m_grid->setText(row, col, typed.toUpper());
        if (row == m_grid->rowCount() && !typed.isEmpty())
            m_grid->appendRow(); // an empty row always follows the last series
        m_kit.markDirty();
    });
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this,
            [this] { m_kit.guarded([this] { fillGrid(); }); });
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("JV"));
    m_kit.guarded([this] { fillGrid(); });
}

void Series_Mst::fillGrid()
{
    const auto rows = seriesOf(m_session.db(), m_kit.text(QStringLiteral("Combo1")));
    m_grid->setRowCount(0);
    m_grid->setRowCount(std::max<int>(kRows, int(rows.size()) + 1));
    for (int i = 0; i < rows.size(); ++i) {
        m_grid->setText(i + 1, kSeries, rows.at(i).series);
        m_grid->setText(i + 1, kMonthly, rows.at(i).monthly);
    }
    m_grid->setActiveCell(int(rows.size()) + 1, kSeries);
    m_kit.markClean();
}

void Series_Mst::saveGrid()
{
    QList<SeriesRow> rows;
    for (int r = 1; r <= m_grid->rowCount(); ++r)
        rows.append({m_grid->text(r, kSeries), m_grid->text(r, kMonthly)});
    const int saved = saveSeries(m_session.db(), m_kit.text(QStringLiteral("Combo1")), rows);
    m_kit.markClean();
    Messages::current().information(QStringLiteral("VOU_Series Saved Successfully (%1 series)").arg(saved));
}

void Series_Mst::deleteRow()
{
    const int row = m_grid->activeRow();
    if (row >= 1 && row <= m_grid->rowCount()) {
        m_grid->removeRow(row);
        m_kit.markDirty();
    }
}

KOVRA_REGISTER_FORM("Series_Mst", [](Session &s, QWidget *parent) -> QWidget * { return new Series_Mst(s, parent); });

} // namespace kovra::masters
