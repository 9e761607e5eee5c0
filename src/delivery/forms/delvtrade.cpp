/*
 * Collects hand-typed delivery trades in an editable grid and saves them in one go. A changed cell
 * goes through cellChanged, which capitalises the text, checks the party and the length of the
 * ISIN, and fills expiry and multiplier from the contract. Saving copies the grid's text first,
 * then hands the copy to a runOffThread job that plans the rows and writes them. When that job
 * returns, the grid goes back to one blank row. Cell writes made by cellChanged itself are
 * bracketed by m_filling, so they are not taken for typing.
 */
#include "delivery/forms/delvtrade.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "delivery/TradeDelivery.h"
#include "ui/EditGrid.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QDialog>

namespace kovra::delivery {

std::optional<QString> pickCommodityContract(db::Database &db, QWidget *parent, const QString &exchange, const QDate &expiringFrom);

namespace delvtrade_detail {

// Columns count from 1 here, as text, setText and setColumnList take them; hiding or sizing a
// column takes the view's index, one less. TdContract is 3, so its width is set on 2.
enum { TdParty = 1, TdIsin, TdContract, TdExpiry, TdMultiplier, TdQty, TdHidden, TdAmount, TdValidity, TdType };

QString pickedClientCode(Session &session, QWidget *parent)
{
    const auto factory = ui::formFor(QStringLiteral("clienthelp"));
    // No form under that name, a widget that is not a dialog, and a dialog that leaves v_client
    // unset give the same empty code.
    if (!factory)
        return {};
    QWidget *w = factory(session, parent);
    auto *dialog = qobject_cast<QDialog *>(w);
    if (!dialog) {
        delete w;
        return {};
    }
    ui::runModal(*dialog);
    // The choice lives in a property of the dialog, so it has to be read before the delete.
    const QString code = dialog->property("v_client").toString();
    delete dialog;
    return code;
}

} // namespace delvtrade_detail
using namespace delvtrade_detail;

delvtrade::delvtrade(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Trade Delivery"))
{
    setObjectName(QStringLiteral("delvtrade"));
    auto &k = m_kit;
    k.section(QString(), 1, QStringLiteral("Frame1"));
    m_grid = new ui::EditGrid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setMinimumHeight(260);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command3"), QStringLiteral("&Add"), Qt::Key_F2, [this] { addRow(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("&Delete"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { deleteRow(); }});
    k.button({QStringLiteral("Command1"), QStringLiteral("&Save"), Qt::Key_F9, [this] { saveRows(); }});
    k.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    k.build();
    m_grid->setHeadings({QStringLiteral("Party Code"), QStringLiteral("Isin Code"), QStringLiteral("Contract Name"), QStringLiteral("Expiry Date"),
                         QStringLiteral("Multiplier"), QStringLiteral("Qty"), QString(), QStringLiteral("Amount"), QStringLiteral("Validity"),
                         QStringLiteral("Type")});
    m_grid->setLockNewRows(false);
    m_grid->setColumnHidden(TdHidden - 1, true);
    m_grid->setColumnWidth(TdContract - 1, 200);
    m_grid->setColumnList(TdValidity, {QStringLiteral("Y"), QStringLiteral("N")}, false);
    m_grid->setColumnList(TdType, {QStringLiteral("DMAT"), QStringLiteral("REMAT"), QStringLiteral("PHY")}, false);
    m_grid->setKeyHandler(Qt::Key_F3, [this] { m_kit.guarded([this] { pickInCell(); }); });
    connect(m_grid, &ui::EditGrid::cellChanged, this, [this](int row, int col) { m_kit.guarded([this, row, col] { cellChanged(row, col); }); });
    // The grid opens with one empty row to type into, as a save leaves it.
    m_grid->appendRow();
    k.markClean();
    resize(1000, 420);
}

void delvtrade::addRow()
{
    // deleteRow switches these two off with the last row, so adding a row has to bring them back.
    m_kit.setEnabled(QStringLiteral("Command1"), true);
    m_kit.setEnabled(QStringLiteral("Command4"), true);
    const int last = m_grid->rowCount();
    if (last > 0 && m_grid->text(last, TdParty).trimmed().isEmpty())
        throw Refusal(QStringLiteral("Can't Insert Null Values"), QStringLiteral("Grid1"), QStringLiteral("Validate"));
    m_grid->appendRow();
    m_grid->setActiveCell(m_grid->rowCount(), TdParty);
    m_grid->setFocus();
}

void delvtrade::deleteRow()
{
    if (m_grid->rowCount() > 0)
        m_grid->removeRow(m_grid->rowCount());
    if (m_grid->rowCount() == 0) {
        // The count is read again after the removal, so taking out the single remaining row lands
        // here.
        m_kit.setEnabled(QStringLiteral("Command1"), false);
        m_kit.setEnabled(QStringLiteral("Command4"), false);
    }
}

void delvtrade::cellChanged(int row, int col)
{
    if (m_filling)
        return;
    const QString t = m_grid->text(row, col);
    if (t != t.toUpper()) {
        m_filling = true;
        m_grid->setText(row, col, t.toUpper());
        m_filling = false;
    }
    // t was read before the capitals were written back, so it is raised again here. For " ab12 "
    // the checks see "AB12", while the cell keeps its spaces.
    const QString text = t.trimmed().toUpper();
    if (col == TdParty && !text.isEmpty() && !ClientExists(m_session.db(), text))
        throw Refusal(QStringLiteral("Party doesn't exist"), QString(), QStringLiteral("Validate"));
    // An emptied cell has length 0 and is refused just as an 11-character code is.
    if (col == TdIsin && text.size() != 12)
        throw Refusal(QStringLiteral("IsIn Code must be of 12 characters"), QString(), QStringLiteral("Validate"));
    if (col == TdContract) {
        // An unknown contract leaves expiry and multiplier as they stand; a known one without a
        // multiplier writes the expiry alone.
        if (const auto c = commodityContract(m_session.db(), text)) {
            m_filling = true;
            m_grid->setText(row, TdExpiry, DateText::format(c->expiry));
            if (c->multiplier)
                m_grid->setText(row, TdMultiplier, c->multiplier->toString());
            m_filling = false;
        }
    }
}

void delvtrade::pickInCell()
{
    const int row = m_grid->activeRow(), col = m_grid->activeCol();
    // Rows count from 1, so a lower number means no cell is active.
    if (row < 1)
        return;
    if (col == TdParty) {
        const QString code = pickedClientCode(m_session, this);
        if (!code.isEmpty())
            m_grid->enterText(row, TdParty, code);
    } else if (col == TdContract) {
        if (const auto c = pickCommodityContract(m_session.db(), this, QString(), QDate()))
            m_grid->enterText(row, TdContract, *c);
    }
}

void delvtrade::saveRows()
{
    // The job works on this copy and not on the grid's widgets. The values are matched to the
    // struct by position, so their order must follow its fields; TdHidden is left out.
    QList<TradeDeliveryLine> lines;
    for (int row = 1; row <= m_grid->rowCount(); ++row)
        lines << TradeDeliveryLine{m_grid->text(row, TdParty), m_grid->text(row, TdIsin),   m_grid->text(row, TdContract),
                                   m_grid->text(row, TdExpiry), m_grid->text(row, TdMultiplier), m_grid->text(row, TdQty),
                                   m_grid->text(row, TdAmount), m_grid->text(row, TdValidity), m_grid->text(row, TdType)};
    const int rows = m_kit.runOffThread<int>(m_session.db(), QStringLiteral("The deliveries' save was stopped: nothing was saved."),
                                             [lines, user = m_session.LoginUser, machine = m_session.MachineIp](db::Database &db, const ui::RunSteps &steps) {
                                                 steps.say(QStringLiteral("saving the deliveries"));
                                                 return saveTradeDeliveries(db, planTradeDeliveries(db, lines, user, machine));
                                             });
    // Reached when the job has returned: an exception out of it skips the clearing, and the typed
    // rows stay in the grid.
    m_grid->setRowCount(0);
    m_grid->appendRow();
    m_kit.markClean();
    Messages::current().information(tradeDeliveriesSaved(rows), QStringLiteral("Message"));
}

} // namespace kovra::delivery

KOVRA_REGISTER_FORM("m_delvtrade", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::delivery::delvtrade(s, parent); });
