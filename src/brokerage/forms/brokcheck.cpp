/*
 * Shows one check list in a read-through dialog: the constructor copies headings and rows into a
 * grid, and either button closes it.
 */
#include "brokerage/forms/brokcheck.h"

#include "ui/FormKit.h"
#include "ui/Grid.h"

#include <QHeaderView>

namespace kovra::brokerage {

brokcheck::brokcheck(const CheckList &list, QWidget *parent) : QDialog(parent), m_kit(this, QStringLiteral("Brokerage Check "))
{
    setObjectName(QStringLiteral("brokcheck"));
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    // One column more than there are headings, as these start at column 1.
    m_grid->setCols(list.headings.size() + 1);
    for (int c = 0; c < list.headings.size(); ++c)
        m_grid->setCellText(0, c + 1, list.headings[c]);
    for (const QStringList &row : list.rows)
        m_grid->AddItem(row.join(QLatin1Char('\t')), false);
    m_grid->redraw();
    // Fitted after the rows are in, so that the widths can follow the contents and not the
    // headings alone.
    for (int c = 1; c < m_grid->cols(); ++c)
        m_grid->autoFit(c);
    m_kit.widget(m_grid);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Continue"), {}, [this] {
                       // Set before accept(), so the caller finds it true as soon as the dialog
                       // returns.
                       ContFlag = true;
                       accept();
                   }, false});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Exit(Esc)"), {}, [this] { reject(); }, false});
    m_kit.build();
    resize(520, 420);
}

} // namespace kovra::brokerage
