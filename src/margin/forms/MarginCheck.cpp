/*
 * Asks openMargins for the open balances of one exchange's control account up to the date entered,
 * and lists them in a grid below a heading row. The control account is held in a member that
 * follows the exchange list, so Show reads the member and makes no lookup of its own.
 */
#include "margin/forms/MarginCheck.h"
#include "common/ProposedDate.h"

#include "margin/MarginControl.h"
#include "margin/PostingCommon.h"
#include "margin/forms/MarginFormParts.h"

#include "common/Session.h"
#include "db/Clock.h"
#include "ui/Grid.h"

#include <QComboBox>

namespace kovra::margin {

MarginCheck::MarginCheck(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Margin Check"))
{
    setObjectName(QStringLiteral("MarginCheck"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Margin Type"), {QStringLiteral("MG13")}));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")));
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange")));
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setCols(4);
    // One row is the heading alone. Column 0 gets no heading and no data, so the list uses columns
    // 1 to 3 of the four.
    m_grid->setRows(1);
    m_grid->setCellText(0, 1, QStringLiteral("Date"));
    m_grid->setCellText(0, 2, QStringLiteral("Margin Code"));
    m_grid->setCellText(0, 3, QStringLiteral("Bal"));
    m_grid->setColumnFormat(1, QStringLiteral("dd-MM-yyyy"));
    m_grid->setColumnCellType(3, ui::Grid::CellType::Numeric);
    // The balance is put in the cell as a value and the format shapes it for display: 12.5 appears
    // as 12.50.
    m_grid->setColumnFormat(3, QStringLiteral("0.00"));
    m_grid->setColumnAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setMinimumHeight(220);
    m_kit.widget(m_grid, 2);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Show"), {}, [this] { showUnbalancedDates(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Exit"), {}, [this] { close(); }});
    m_kit.build();

    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo2"));
    fillExchanges(exchange, session);
    connect(exchange, &QComboBox::currentTextChanged, this, [this] { m_kit.guarded([this] { exchangeChosen(); }); });
    // The list was filled before the signal was connected, so the account of the exchange shown at
    // opening has to be fetched by hand.
    m_kit.guarded([this] { exchangeChosen(); });
    m_kit.setDate(QStringLiteral("Text1"), proposedDate(session));
    resize(480, 400);
}

void MarginCheck::exchangeChosen()
{
    // The result is optional and is tested before it is dereferenced; an exchange for which no
    // account is found leaves the member untouched.
    if (const auto account = controlAccountOf(m_session.db(), m_kit.text(QStringLiteral("Combo2"))))
        m_controlAccount = *account;
}

void MarginCheck::showUnbalancedDates()
{
    m_kit.guarded([this] {
        const QList<OpenMargin> rows =
            openMargins(m_session.db(), m_kit.text(QStringLiteral("Combo2")), m_controlAccount, m_kit.date(QStringLiteral("Text1")));
        // The extra row is the heading: three open margins make four rows. An empty result leaves
        // the heading alone, which removes the list of an earlier Show.
        m_grid->setRows(int(rows.size()) + 1);
        for (int i = 0; i < rows.size(); ++i) {
            m_grid->setCellText(i + 1, 1, rows.at(i).date);
            m_grid->setCellText(i + 1, 2, rows.at(i).account);
            m_grid->setCellText(i + 1, 3, QVariant::fromValue(rows.at(i).balance));
        }
    });
}

} // namespace kovra::margin
