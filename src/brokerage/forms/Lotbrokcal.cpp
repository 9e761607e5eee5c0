/*
 * Runs the scheme brokerage for an exchange, a range of trade dates and an optional client, then
 * shows what came of it. request() copies the boxes into a plain value, and the run works on that
 * copy away from the interface thread without touching the form. The summary follows once the run
 * has returned, and after it up to three check lists, one modal dialog at a time.
 */
#include "brokerage/forms/Lotbrokcal.h"
#include "common/ProposedDate.h"

#include "brokerage/forms/brokcheck.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QComboBox>

namespace kovra::brokerage {

Lotbrokcal::Lotbrokcal(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Brok Calc"))
{
    setObjectName(QStringLiteral("Lotbrokcal"));
    // The boxes hold search criteria and nothing to be saved, so leaving the form needs no
    // question.
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    using ui::Field;
    m_kit.section(QString(), 2);
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    m_kit.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date From")).onNewRow());
    m_kit.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To")));
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Selective Client"), 10).upper().onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Status"), 10).readonly().onNewRow());
    m_kit.field(Field::label(QStringLiteral("Label1")));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { calculateBrokerage(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2")));
    m_kit.build();
    // Leaving the first date copies it into the second.
    m_kit.onLeave(QStringLiteral("Text1"), [this] {
        // Overwrites the second date each time the first is left, so a longer range is entered by
        // setting the first date before the second. An invalid first date leaves the second as it
        // was.
        if (m_kit.date(QStringLiteral("Text1")).isValid())
            m_kit.setText(QStringLiteral("Text2"), m_kit.text(QStringLiteral("Text1")));
    });
    m_kit.onLeave(QStringLiteral("Text3"), [this] {
        const QString code = m_kit.text(QStringLiteral("Text3"));
        // The client is optional, so an empty box passes without a lookup.
        if (!code.isEmpty() && !ClientExists(m_session.db(), code))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text3"));
    });
    m_kit.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
        // One proposed date fills both boxes, so the form opens on a single day.
        const QDate today = proposedDate(m_session);
        m_kit.setDate(QStringLiteral("Text1"), today);
        m_kit.setDate(QStringLiteral("Text2"), today);
    });
    m_kit.markClean();
    resize(460, 220);
}

SchemeRequest Lotbrokcal::request() const
{
    SchemeRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.from = m_kit.date(QStringLiteral("Text1"));
    r.to = m_kit.date(QStringLiteral("Text2"));
    r.client = m_kit.text(QStringLiteral("Text3"));
    r.user = m_session.LoginUser;
    return r;
}

void Lotbrokcal::calculateBrokerage()
{
    const SchemeRequest r = request();
    m_kit.setText(QStringLiteral("Text4"), QStringLiteral("Running"));
    // The worker hands back one value, so the run's result and the check made after it travel
    // together.
    struct Outcome {
        SchemeResult result;
        CheckList notComputed;
    };
    Outcome out;
    try {
        // The job captures its request by value and uses the database passed to it, not the
        // session's, because it runs on another thread.
        out = m_kit.runOffThread<Outcome>(m_session.db(), QStringLiteral("The brokerage calculation was stopped: the trades' brokerage is as it was."),
                                          [r](db::Database &db, const ui::RunSteps &steps) {
                                              steps.say(QStringLiteral("working out the scheme brokerage"));
                                              Outcome o{SchemeBrokerageRun(db, r), {}};
                                              steps.say(QStringLiteral("checking the trades left without brokerage"));
                                              // Has to follow the run, or trades that the run is
                                              // about to compute would be listed too. It is given
                                              // the exchange and dates but not the client, so it
                                              // covers the whole exchange even when a single
                                              // client was calculated.
                                              o.notComputed = BrokerageCheck(r.exchange, r.from, r.to).rows(db);
                                              return o;
                                          });
    } catch (...) {
        // Removes "Running" whatever was thrown, then passes the exception on to be reported.
        m_kit.setText(QStringLiteral("Text4"), QString());
        throw;
    }
    m_kit.setText(QStringLiteral("Text4"), QStringLiteral("Done"));
    // Told after the run is saved: what it did, then what it left alone.
    const SchemeResult &result = out.result;
    Messages::current().show(result.summary(), QStringLiteral("Message"), Messages::Icon::Information);
    const CheckList &notComputed = out.notComputed;
    // Pointers avoid copying the lists, and the address tells further down which list is the
    // check's own.
    for (const CheckList *list : std::initializer_list<const CheckList *>{&result.billed, &result.noRate, &notComputed}) {
        if (list->isEmpty())
            continue;
        brokerage::brokcheck check(*list, this);
        // The two lists that come from the run put their own title in the window; the check's list
        // keeps the title the dialog gives itself.
        if (list != &notComputed)
            check.setWindowTitle(QStringLiteral("Brokerage Check : ") + list->title);
        // Blocks until the dialog is closed, so the dialog can live on the stack and the next list
        // opens only afterwards.
        ui::runModal(check);
    }
}

} // namespace kovra::brokerage

KOVRA_REGISTER_FORM("Lotbrokcal", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::brokerage::Lotbrokcal(s, parent); });
