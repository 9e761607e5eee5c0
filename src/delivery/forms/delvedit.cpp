/*
 * Builds the dialog in which the saved deliveries of one day, exchange and direction are listed,
 * marked and deleted. showdata reads them into m_shown and draws them, markRow moves one from
 * m_shown to m_marked, and deleteMarked plans the removals, asks, deletes and reads the list
 * again. Marking touches only these two lists; removeDelivery runs only after the question is
 * accepted. Each new view empties the marks, so a mark can't outlive the view it was made in.
 */
#include "delivery/forms/delvedit.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"

#include <QComboBox>

namespace kovra::delivery {

namespace delvedit_detail {

// The texts double as the key to the direction: showdata and markRow compare the chosen item with
// kReceivedList, so the wording may change only here, where list and comparison share it.
const QString kReceivedList = QStringLiteral("Delivered (Recived from Client)");
const QString kDeliveredList = QStringLiteral("Recieved (Delivered to Client)");
// Counted from 1, like the values of a row in fillGrid, where the control number comes ninth.
const int kControlColumn = 9;

} // namespace delvedit_detail
using namespace delvedit_detail;

delvedit::delvedit(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Delivery Delete"))
{
    setObjectName(QStringLiteral("delvedit"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 2, QStringLiteral("Frame1"));
    k.field(Field::list(QStringLiteral("Option1"), QStringLiteral("Direction"), {kReceivedList, kDeliveredList}).spanning(3));
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange")).onNewRow());
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Delivery Date")).onNewRow());
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setCols(10);
    // The order must match the values joined in fillGrid: caption 1 stands over the client code
    // and caption 8 over the expiry date. The first and last captions are blank.
    const QStringList captions{QString(), QStringLiteral("Client Code"), QStringLiteral("Delv/Recv NO"), QStringLiteral("Symbol"),
                               QStringLiteral("Delv./Recv QTY"), QStringLiteral("Bal.Qty"), QStringLiteral("Delv.Price"),
                               QStringLiteral("Delv. Value"), QStringLiteral("Expiry Date"), QString()};
    for (int c = 1; c < captions.size(); ++c)
        m_grid->setCellText(0, c, captions[c]);
    for (int c : {4, 5, 6, 7})
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // 9 counted from 1 is 8 counted from 0.
    m_grid->setColumnHidden(kControlColumn - 1, true);
    k.widget(m_grid, 4);
    k.button({QStringLiteral("Command4"), QStringLiteral("&View"), Qt::Key_F5, [this] { showdata(); }});
    k.button({QStringLiteral("Command1"), QStringLiteral("&Delete"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { markRow(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("&Save"), Qt::Key_F9, [this] { deleteMarked(); }});
    k.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    // The list is filled first because the session's exchange can be chosen only once it is an
    // item.
    k.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo2")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo2"), m_session.exchange);
        m_kit.setDate(QStringLiteral("Text1"), proposedDate(m_session));
    });
    k.markClean();
    resize(900, 420);
}

void delvedit::showdata()
{
    // Cleared ahead of the date check and the read, so that even a view that ends early leaves no
    // old marks to delete.
    m_marked.clear();
    m_shown.clear();
    const QDate day = m_kit.date(QStringLiteral("Text1"));
    if (!day.isValid())
        return;
    const bool received = m_kit.text(QStringLiteral("Option1")) == kReceivedList;
    // Exchange and day are copied into the task, so it reads no box while it runs. Passing the
    // same day as both ends limits the read to that day.
    const auto saved = m_kit.runOffThread<QList<SavedDelivery>>(m_session.db(), QStringLiteral("The deliveries' read was stopped: nothing was shown."),
                                                                [exchange = m_kit.text(QStringLiteral("Combo2")), day](db::Database &db,
                                                                                                                     const ui::RunSteps &steps) {
                                                                    steps.say(QStringLiteral("reading the deliveries"));
                                                                    return savedDeliveries(db, exchange, day, day);
                                                                });
    // Each delivery carries a quantity for either direction, and the chosen one decides. With
    // received chosen, recvQty 0 and delvQty 50 is left out, while recvQty 50 is listed.
    for (const SavedDelivery &d : saved)
        if (!(received ? d.recvQty : d.delvQty).isZero())
            m_shown << d;
    fillGrid(received);
}

void delvedit::fillGrid(bool received)
{
    // The one row kept is the heading, so m_shown[0] is drawn in row 1. markRow needs grid and
    // list in this same order.
    m_grid->setRows(1);
    for (const SavedDelivery &d : std::as_const(m_shown))
        m_grid->AddItem(QStringList{d.clientCode, d.billNo, d.symbol, (received ? d.recvQty : d.delvQty).toString(),
                                    d.balQty.toString(), d.price.toFixed(2), d.value.toFixed(2), DateText::format(d.expiry),
                                    QString::number(d.controlNo)}
                            .join(QLatin1Char('\t')),
                        false);
    m_grid->redraw();
}

// A marked delivery leaves m_shown, so it can't be marked twice. Only a new view lists it again,
// and that drops every mark.
void delvedit::markRow()
{
    // The view's rows start after the heading row.
    const int row = m_grid->currentIndex().row() + 1;
    // Without a current cell row() is -1, which gives 0 and is refused. With 3 deliveries shown,
    // rows 1 to 3 pass and take the items 0 to 2.
    if (row < 1 || row > m_shown.size())
        return;
    m_marked << m_shown.takeAt(row - 1).controlNo;
    fillGrid(m_kit.text(QStringLiteral("Option1")) == kReceivedList);
}

void delvedit::deleteMarked()
{
    if (m_marked.isEmpty())
        return;
    // Every marked delivery is checked before the question.
    const QString stopped = QStringLiteral("The deletion was stopped: the deliveries deleted before it stay deleted.");
    const auto plans = m_kit.runOffThread<QList<SavedDelivery>>(m_session.db(), stopped,
                                                                [marked = m_marked, user = m_session.LoginUser](db::Database &db, const ui::RunSteps &steps) {
                                                                    steps.say(QStringLiteral("checking the deliveries to delete"));
                                                                    QList<SavedDelivery> out;
                                                                    for (qint64 control : marked)
                                                                        out << planRemoval(db, control, user);
                                                                    return out;
                                                                });
    // A refusal keeps the marks, so saving can be tried again without marking anew.
    if (!Messages::current().ask(QStringLiteral("Are You Sure To Save Transactions"), QStringLiteral("Message")))
        return;
    const int rows = m_kit.runOffThread<int>(m_session.db(), stopped,
                                             [plans, user = m_session.LoginUser, machine = m_session.MachineIp](db::Database &db, const ui::RunSteps &steps) {
                                                 steps.say(QStringLiteral("deleting the deliveries"));
                                                 // Adds up what removeDelivery returns, a figure
                                                 // apart from the number of plans; the closing
                                                 // message gets both.
                                                 int n = 0;
                                                 for (const SavedDelivery &d : plans)
                                                     n += removeDelivery(db, d, user, machine);
                                                 return n;
                                             });
    m_marked.clear();
    Messages::current().information(removalDone(int(plans.size()), rows));
    showdata();
}

} // namespace kovra::delivery
