/*
 * Offers three repairs of old data in one window: updating bill charges, widening code columns and
 * converting brokerage. The update button picks between the first two by the chosen radio button,
 * while the conversion has a button of its own. All three go the same way: a plan is made off the
 * thread, the operator confirms a question built from it, the same plan is applied in a second
 * run, and a message closes the work. Only the bill update uses the exchange and the dates.
 */
#include "utilities/forms/oldbillupd.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "utilities/OldDataRepairs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace kovra::utilities {

using ui::Button;
using ui::Field;

oldbillupd::oldbillupd(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Data Update"))
{
    setObjectName(QStringLiteral("oldbillupd"));
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange"), repairExchanges()).upper());
    k.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("DTP2"), QStringLiteral("To")));
    k.section(QStringLiteral("Bill Type"), 1, QStringLiteral("Frame1"));
    // The radio buttons share this widget as parent, which is what makes Qt treat them as one
    // exclusive group.
    auto *types = new QWidget(this);
    auto *row = new QHBoxLayout(types);
    row->setContentsMargins(0, 0, 0, 0);
    // The first of each pair is the object name by which the constructor and the update methods
    // find the button; a name changed only here would give them a null pointer.
    const QList<QPair<const char *, const char *>> options = {{"Option1", "MTM"}, {"Option2", "Expiry"}, {"Option3", "Client Code"}};
    for (const auto &o : options) {
        auto *b = new QRadioButton(QString::fromLatin1(o.second), types);
        b->setObjectName(QString::fromLatin1(o.first));
        row->addWidget(b);
    }
    k.widget(types, 1);
    k.status(QStringLiteral("Label4"));
    k.button({QStringLiteral("Command1"), QStringLiteral("&Update"), {}, [this] { updateOldBills(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Brokerage Convert"), {}, [this] { convertBrokerage(); }});
    k.button(Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    setWindowTitle(QStringLiteral("Data Update"));
    // One option is chosen from the start, so the update button has a case to act on even if the
    // operator picks none.
    findChild<QRadioButton *>(QStringLiteral("Option3"))->setChecked(true);
    // The two ends are set separately: an invalid one leaves its field's date alone and does not
    // hold back the other.
    k.guarded([this] {
        const RepairRange range = repairRange(m_session.db());
        if (range.from.isValid())
            m_kit.setDate(QStringLiteral("DTP1"), range.from);
        if (range.to.isValid())
            m_kit.setDate(QStringLiteral("DTP2"), range.to);
    });
    k.setText(QStringLiteral("Combo1"), m_session.exchange);
    // This comes after the proposed values are filled in, so they do not count as changes made by
    // the operator.
    k.markClean();
    resize(560, 240);
}

// Only the "Client Code" option goes to the widening; the other two are both bill updates and are
// told apart in updateBills.
void oldbillupd::updateOldBills()
{
    if (findChild<QRadioButton *>(QStringLiteral("Option3"))->isChecked())
        widenCodes();
    else
        updateBills();
}

void oldbillupd::updateBills()
{
    BillChargeRequest r;
    // "Client Code" has been ruled out by the caller, so whatever is not "MTM" here is "Expiry".
    r.kind = findChild<QRadioButton *>(QStringLiteral("Option1"))->isChecked() ? BillKind::Mtm : BillKind::Expiry;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    // The dates are passed on as the text of the fields; turning them into dates is left to the
    // planning.
    r.fromText = m_kit.text(QStringLiteral("DTP1"));
    r.toText = m_kit.text(QStringLiteral("DTP2"));
    const QString stopped = QStringLiteral("The update was stopped: the bills are as they were.");
    // The request is read from the fields beforehand and copied into the lambda, because the
    // lambda does not run on the thread that owns the widgets.
    const BillChargePlan plan = m_kit.runOffThread<BillChargePlan>(m_session.db(), stopped, [r](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("reading the bills to update"));
        return planBillCharges(db, r);
    });
    if (!Messages::current().ask(billChargeQuestion(plan), QStringLiteral("Confirm")))
        return;
    // The plan that was confirmed is applied, not a new reading of the fields. The returned count
    // goes into both the status label and the closing message.
    const qint64 updated = m_kit.runOffThread<qint64>(m_session.db(), stopped, [plan](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("updating the bills"));
        return applyBillCharges(db, plan);
    });
    m_kit.setText(QStringLiteral("Label4"), QStringLiteral("%1 bills updated").arg(updated));
    Messages::current().information(billChargeDone(plan, updated));
}

// Takes nothing from the form: exchange and dates have no effect on which columns are planned.
void oldbillupd::widenCodes()
{
    const QString stopped = QStringLiteral("The widening was stopped: the columns are as they were.");
    const WideningPlan plan = m_kit.runOffThread<WideningPlan>(m_session.db(), stopped, [](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("reading the columns to widen"));
        return planCodeWidening(db);
    });
    if (!Messages::current().ask(wideningQuestion(plan), QStringLiteral("Confirm")))
        return;
    // The count returned here, not one taken from the plan, is what the label and the message
    // report.
    const qint64 widened = m_kit.runOffThread<qint64>(m_session.db(), stopped, [plan](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("widening the columns"));
        return applyCodeWidening(db, plan);
    });
    m_kit.setText(QStringLiteral("Label4"), QStringLiteral("%1 columns widened").arg(widened));
    Messages::current().information(wideningDone(widened));
}

// Independent of the bill type, the exchange and the dates, and it leaves the status label as it
// is.
void oldbillupd::convertBrokerage()
{
    const QString stopped = QStringLiteral("The conversion was stopped: the brokerage is as it was.");
    const BrokeragePlan plan = m_kit.runOffThread<BrokeragePlan>(m_session.db(), stopped, [](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("reading the brokerage to convert"));
        return planBrokerageConversion(db);
    });
    if (!Messages::current().ask(brokerageQuestion(plan), QStringLiteral("Confirm")))
        return;
    // Applying returns a plan object again, and the closing message is built from that one, not
    // from the plan the question was built from.
    const BrokeragePlan done = m_kit.runOffThread<BrokeragePlan>(m_session.db(), stopped, [plan](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("converting the brokerage"));
        return applyBrokerageConversion(db, plan);
    });
    Messages::current().information(brokerageDone(done));
}

KOVRA_REGISTER_FORM("m_oldbillupd", [](Session &s, QWidget *parent) -> QWidget * { return new oldbillupd(s, parent); });

} // namespace kovra::utilities
