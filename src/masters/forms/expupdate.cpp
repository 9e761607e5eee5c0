/*
 * Moves an expiry date of one exchange and instrument type from an old day to a new one.
 * updateExpiry() goes through fixed stages: both dates present, checkExpiryChange() off the GUI
 * thread, a confirmation, and only then changeExpiry(), also off the thread, with its steps shown
 * in Label5. Leaving the old date box gives an earlier check that the date exists. A button can
 * open the backup form beforehand if one is registered.
 */
#include "masters/forms/expupdate.h"

#include "masters/ExpiryChange.h"

#include "common/InputRules.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "ui/FormRegistry.h"
#include "ui/WorkArea.h"

#include <QPointer>
#include <QScopeGuard>
#include <QLabel>

namespace kovra::masters {

using ui::Button;
using ui::Field;

expupdate::expupdate(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("expupdate"));
    m_kit.section(QString(), 1);
    m_kit.field(Field::label(QStringLiteral("Label1")));
    m_kit.field(Field::action(QStringLiteral("Command3"), QStringLiteral("Click here for Backup"), [this] { openBackup(); }));
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), m_session.exchanges).bind(QStringLiteral("EXCHANGE")));
    m_kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Index"))
                    .source([this] { return expiryInstrumentTypes(m_session.db()); })
                    .bind(QStringLiteral("INSTRUMENT_TYPE")));
    m_kit.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Old Expiry Date")).bind(QStringLiteral("OLDEXPIRY")));
    m_kit.field(Field::date(QStringLiteral("Text2"), QStringLiteral("New Expiry Date")).bind(QStringLiteral("NEWEXPIRY")));
    m_kit.field(Field::label(QStringLiteral("Label5")));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Update"), QKeySequence(Qt::Key_F9), [this] { updateExpiry(); }});
    m_kit.button(Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    m_kit.onLeave(QStringLiteral("Text1"), [this] { oldDateLeft(); });
    m_kit.build();
    m_kit.setText(QStringLiteral("Label1"), QStringLiteral("Take Backup Before this Option & Logout other Logins"));
    // Stays hidden except while updateExpiry() is making the change.
    m_kit.as<QLabel>(QStringLiteral("Label5"))->hide();
    // The backup has no form in this version.
    if (!ui::hasForm(QStringLiteral("m_backup"))) {
        m_kit.setEnabled(QStringLiteral("Command3"), false);
        m_kit.control(QStringLiteral("Command3"))->setToolTip(QStringLiteral("Not available in this version"));
    }
    m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
    // The list comes from the database, so FUTCUR may be absent; the preselection is then skipped.
    if (m_kit.as<QComboBox>(QStringLiteral("Combo2"))->findText(QStringLiteral("FUTCUR")) >= 0)
        m_kit.setText(QStringLiteral("Combo2"), QStringLiteral("FUTCUR"));
}

// An empty box returns early from the lambda and counts as success, so the user can move on
// without a date. An unknown date throws a Refusal, which guarded() turns into false.
bool expupdate::oldDateLeft()
{
    return m_kit.guarded([this] {
        if (m_kit.text(QStringLiteral("Text1")).isEmpty())
            return;
        // The text is rebuilt before date() reads it, so the box shows the same form of the date
        // that is then looked up.
        m_kit.setText(QStringLiteral("Text1"), RebuildDateText(m_kit.text(QStringLiteral("Text1"))));
        const QDate date = m_kit.date(QStringLiteral("Text1"));
        if (!expiryExists(m_session.db(), m_kit.text(QStringLiteral("Combo1")), date))
            throw Refusal(QStringLiteral("Given Expiry Date Does not Exist!"), QStringLiteral("Text1"));
    });
}

void expupdate::updateExpiry()
{
    if (m_kit.text(QStringLiteral("Text1")).isEmpty())
        throw Refusal(QStringLiteral("Current Expiry Date is Missing!"), QStringLiteral("Text1"));
    if (m_kit.text(QStringLiteral("Text2")).isEmpty())
        throw Refusal(QStringLiteral("New Expiry Date is Missing"), QStringLiteral("Text2"));
    // Both worker lambdas copy this value, so the change that was checked and confirmed is the one
    // carried out, whatever happens to the boxes meanwhile.
    const ExpiryChange change{m_kit.text(QStringLiteral("Combo1")), m_kit.text(QStringLiteral("Combo2")),
                              m_kit.date(QStringLiteral("Text1")), m_kit.date(QStringLiteral("Text2"))};
    const QString stopped = QStringLiteral("The expiry change was stopped: the expiry dates are as they were.");
    // Runs before the question, so a change that the check refuses by throwing is never put to the
    // user.
    m_kit.runOffThread(m_session.db(), stopped, [change](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("checking the change"));
        checkExpiryChange(db, change);
    });
    if (!Messages::current().ask(QStringLiteral("Are You Sure to Change Expiry"), QStringLiteral("Confirm")))
        return;
    auto *progress = m_kit.as<QLabel>(QStringLiteral("Label5"));
    progress->show();
    // Hides the label on each way out, including an exception from changeExpiry(). The QPointer
    // turns null if the label is destroyed during the run, where a plain pointer would dangle; the
    // step lambda below holds one for the same reason.
    const auto hidden = qScopeGuard([progress = QPointer<QLabel>(progress)] {
        if (progress)
            progress->hide();
    });
    const int changed = m_kit.runOffThread<int>(
        m_session.db(), stopped,
        [change](db::Database &db, const ui::RunSteps &steps) {
            return changeExpiry(db, change, [&steps](const QString &step) { steps.say(step); });
        },
        [progress = QPointer<QLabel>(progress)](const QString &step) {
            if (progress)
                progress->setText(step);
        });
    // The count matters only when it is a surprise: no contract of the index
    // carried the old date, so only other rows (if any) were moved.
    if (changed > 0)
        Messages::current().information(QStringLiteral("Expiry Date Changes Successfully"));
    else
        Messages::current().information(QStringLiteral("Expiry Date Changes Successfully\nContracts changed: 0"));
}

void expupdate::openBackup()
{
    // Neither a missing factory nor a null form is an error here; the button then does nothing.
    const auto factory = ui::formFor(QStringLiteral("m_backup"));
    QWidget *w = factory ? factory(m_session, this) : nullptr;
    if (!w)
        return;
    if (auto *dialog = qobject_cast<QDialog *>(w)) {
        ui::runModal(*dialog);
        // The factory was given this form as parent, so without the delete a finished dialog could
        // stay in memory until this form goes. A window shown by the other branch has to outlive
        // this call and is therefore not deleted.
        delete dialog;
    } else {
        ui::showWindow(w);
    }
}

KOVRA_REGISTER_FORM("m_expupdate", [](Session &s, QWidget *parent) -> QWidget * { return new expupdate(s, parent); });

} // namespace kovra::masters
