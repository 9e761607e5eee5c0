/*
 * Gathers the criteria of one component posting, has the posting planned off the window's thread,
 * asks about the plan and then applies it. The constructor fills the boxes in dependency order,
 * since later dates and the control account follow from the exchange and margin date. A run copies
 * what it needs from the boxes into a request first, so the two off-thread steps work on values
 * and touch no widget. The import's hand-over opens the same window with its exchange and date
 * set.
 */
#include "margin/forms/MG13Post_QUILD.h"
#include "db/Database.h"
#include "common/ProposedDate.h"

#include "margin/ComponentPosting.h"
#include "margin/forms/MarginFormParts.h"
#include "margin/forms/PostingForms.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QComboBox>

namespace kovra::margin {

MG13Post_QUILD::MG13Post_QUILD(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Margin Posting"))
{
    setObjectName(QStringLiteral("MG13Post_QUILD"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Margin Date")));
    m_kit.field(ui::Field::date(QStringLiteral("Text2"), QStringLiteral("Rev.Margin Date")));
    m_kit.field(ui::Field::date(QStringLiteral("Text3"), QStringLiteral("Posting Date")));
    m_kit.field(ui::Field::text(QStringLiteral("Text4"), QStringLiteral("Control A/c"))
                    .column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE")))
                    .upper());
    m_kit.field(ui::Field::text(QStringLiteral("Text5"), QStringLiteral("Status")).readonly());
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Delete")));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { postMargins(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    m_kit.build();
    addMarginCheckItem(m_kit, session);

    auto &db = session.db();
    fillExchanges(m_kit.as<QComboBox>(QStringLiteral("Combo1")), session);
    const QDate today = proposedDate(session);
    m_kit.setDate(QStringLiteral("Text1"), today);
    // The exchange list must be filled before this line: the previous working day is looked up for
    // the exchange that Combo1 shows.
    m_kit.setDate(QStringLiteral("Text2"), previousWorkingDay(db, today, m_kit.text(QStringLiteral("Combo1")), session.CompPrefix));
    m_kit.setText(QStringLiteral("Text3"), m_kit.text(QStringLiteral("Text1")));
    // The default goes in before loadControlAccount runs, so it cannot overwrite what that call
    // leaves in the box.
    m_kit.setText(QStringLiteral("Text4"), DefaultControlAccount);
    m_kit.guarded([this] { loadControlAccount(m_kit, m_session); });
    // Connected only after the list is filled and the first account loaded, so building the window
    // does not set off the lookup once more.
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this,
            [this] { m_kit.guarded([this] { loadControlAccount(m_kit, m_session); }); });
    m_kit.onLeave(QStringLiteral("Text1"), [this] { proposeDates(m_kit, m_session); });
    resize(520, 230);
}

void MG13Post_QUILD::preset(const QString &exchange, const QDate &marginDate)
{
    m_kit.setText(QStringLiteral("Combo1"), exchange);
    m_kit.setDate(QStringLiteral("Text1"), marginDate);
    // Both boxes are set by now: proposeDates is given just the kit and the session, so the new
    // exchange and date have to be on the form first.
    m_kit.guarded([this] { proposeDates(m_kit, m_session); });
}

void MG13Post_QUILD::postImportedDay(Session &session, const QString &exchange, const QDate &marginDate, QWidget *parent)
{
    // The form is a local object and is destroyed when this function returns, so nothing may keep
    // a pointer to it after runModal.
    MG13Post_QUILD form(session, parent);
    form.preset(exchange, marginDate);
    ui::runModal(form);
}

void MG13Post_QUILD::postMargins(bool QuietMode)
{
    m_kit.guarded([&] {
        auto &db = m_session.db();
        ComponentPostingRequest r;
        // Filled by position: exchange, margin date, reverse margin date, posting date, control
        // account, user. Reordering the members of basics would swap the three dates without a
        // compile error.
        r.basics = {m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("Text1")), m_kit.date(QStringLiteral("Text2")),
                    m_kit.date(QStringLiteral("Text3")), m_kit.text(QStringLiteral("Text4")), m_session.LoginUser};
        r.deleteOnly = m_kit.checked(QStringLiteral("Check1"));
        // One reading of the clock gives both the audit date and the audit time, so the pair
        // cannot fall on two sides of midnight.
        const QDateTime now = db::Clock::now(db);
        r.audit = {now.date(), now.toString(QStringLiteral("HH:mm:ss")), m_session.LoginUser.toUpper(), m_session.MachineIp};
        const QString stopped = QStringLiteral("The margin posting was stopped: nothing was posted.");
        // The request is captured by value because the lambda runs on another thread. The plan it
        // returns is used for the questions and for the posting, so the rows counted in the
        // question are the rows applied.
        const ComponentPostingPlan plan = m_kit.runOffThread<ComponentPostingPlan>(db, stopped, [r](db::Database &d, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("working out the margins to post"));
            return planComponentPosting(d, r);
        });
        // Every question before the transaction: answering No or Cancel changes nothing.
        if (!r.deleteOnly && !QuietMode) {
            if (plan.askPreviousDate && !Messages::current().ask(PreviousDateQuestion, QStringLiteral("Message")))
                return;
            // A delete run and a quiet run skip both questions and go straight to the second step.
            if (!Messages::current().ask(commitPostingQuestion(r.basics, plan.rows), QStringLiteral("Confirm"),
                                         Messages::Answers::OkCancel))
                return;
        }
        m_kit.runOffThread(db, stopped, [plan](db::Database &d, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("posting the margins"));
            applyComponentPosting(d, plan);
        });
        // Reached only after the plan has been applied, so the status names the last client of a
        // completed run.
        m_kit.setText(QStringLiteral("Text5"), plan.lastClient);
        if (r.deleteOnly)
            Messages::current().information(CancelledText);
        else if (!QuietMode)
            Messages::current().information(postedText(r.basics, plan.rows));
    });
}

} // namespace kovra::margin
