/*
 * Collects the choices for a brokerage recalculation, runs it off the window's thread and reports
 * what came of it. request() turns the controls into a RecalcRequest, BrokerageRecal() works on
 * that copy, and its steps travel back as text that progress() splits between the status label and
 * the box beside it. When the run has ended, the status is settled first, and then the messages
 * and check lists are shown one after another. The window also offers a separate conversion of
 * FUTIRT trade prices and a menu entry for another form.
 */
#include "brokerage/forms/brokcal.h"

#include "brokerage/forms/brokcheck.h"
#include "common/ProposedDate.h"
#include "common/Session.h"
#include "core/Counted.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "core/Settings.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QAction>
#include <QCoreApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <QRegularExpression>

#include <QScopeGuard>

namespace kovra::brokerage {

brokcal::brokcal(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Brokerage Recalculation"))
{
    setObjectName(QStringLiteral("brokcal"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    using ui::Field;
    m_kit.section(QString(), 2);
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    auto *futirt = new QWidget;
    auto *futirtRow = new QHBoxLayout(futirt);
    futirtRow->setContentsMargins(0, 0, 0, 0);
    futirtRow->addWidget(new QLabel(QStringLiteral("Update Tradeprice of FUTIRT")));
    auto *convert = new QPushButton(QStringLiteral("Proceed"));
    convert->setObjectName(QStringLiteral("Command3"));
    convert->setAutoDefault(false);
    // This button is made by hand and not through m_kit.button(), so its handler is passed to
    // guarded() here.
    connect(convert, &QPushButton::clicked, this, [this] { m_kit.guarded([this] { convertFutirtPrices(); }); });
    futirtRow->addWidget(convert);
    futirtRow->addStretch();
    m_kit.widget(futirt);
    m_kit.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date From")));
    m_kit.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To")));
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Selective Client"), 8).upper());
    m_kit.field(Field::check(QStringLiteral("Check2"), QStringLiteral("New System")));
    m_kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Selective Symbol"), 10).upper());
    m_kit.field(Field::check(QStringLiteral("Check3"), QStringLiteral("All Type Brokerage in Single Process")));
    m_kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Brokerage Type"),
                             {QStringLiteral("NORMAL"), QStringLiteral("SAME DAY")}));
    m_kit.field(Field::check(QStringLiteral("Check4"), QStringLiteral("New System1")));
    m_kit.field(Field::label(QStringLiteral("Label8")).onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text6"), QString()).readonly());
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { recalculateBrokerage(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    m_kit.build();
    // The menu bar is reached as the parent of the options menu. If that parent is no menu bar,
    // the extra entry is simply not added.
    if (auto *bar = qobject_cast<QMenuBar *>(m_kit.optionsMenu()->parentWidget())) {
        QAction *adhoc = bar->addAction(QStringLiteral("Adhoc Brok Calculated"));
        adhoc->setObjectName(QStringLiteral("adhbrok"));
        adhoc->setEnabled(ui::hasForm(QStringLiteral("Lotbrokcal")));
        connect(adhoc, &QAction::triggered, this, [this] {
            m_kit.guarded([this] {
                const auto factory = ui::formFor(QStringLiteral("Lotbrokcal"));
                if (auto *d = factory ? qobject_cast<QDialog *>(factory(m_session, this)) : nullptr) {
                    ui::runModal(*d);
                    // The dialog has this window as parent and would otherwise stay in memory
                    // until the window itself goes.
                    delete d;
                }
            });
        });
    }
    m_kit.as<QLabel>(QStringLiteral("Label8"))->setText(QStringLiteral("Status"));
    // Leaving the first date copies it into the second.
    m_kit.onLeave(QStringLiteral("Text1"), [this] {
        // An invalid or empty first date leaves the second as it was.
        if (m_kit.date(QStringLiteral("Text1")).isValid())
            m_kit.setText(QStringLiteral("Text2"), m_kit.text(QStringLiteral("Text1")));
    });
    m_kit.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
        const QDate today = proposedDate(m_session);
        m_kit.setDate(QStringLiteral("Text1"), today);
        m_kit.setDate(QStringLiteral("Text2"), today);
        // The two check boxes get their opening state from different places: this one from the
        // session's NewBillSys, Check2 from a setting kept by company prefix.
        m_kit.setChecked(QStringLiteral("Check4"), m_session.NewBillSys == QLatin1String("Y"));
        m_kit.setChecked(QStringLiteral("Check2"), Settings::flag(QStringLiteral("NewBrokSystemDefault"), m_session.CompPrefix));
    });
    // Comes after the opening values are filled in, so that they do not count as entries of the
    // user.
    m_kit.markClean();
}

// Reads the whole form into one value, so that the run needs no control afterwards. The first date
// is tested before the second: with both invalid, the refusal names Text1.
RecalcRequest brokcal::request() const
{
    RecalcRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.from = m_kit.date(QStringLiteral("Text1"));
    r.to = m_kit.date(QStringLiteral("Text2"));
    if (!r.from.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"), QStringLiteral("Text1"));
    if (!r.to.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"), QStringLiteral("Text2"));
    r.client = m_kit.text(QStringLiteral("Text3"));
    r.symbol = m_kit.text(QStringLiteral("Text4"));
    // Only the exact text "SAME DAY" selects that type; anything else, an empty list included,
    // means Normal.
    r.type = m_kit.text(QStringLiteral("Combo2")) == QLatin1String("SAME DAY") ? RecalcType::SameDay : RecalcType::Normal;
    r.bothTypes = m_kit.checked(QStringLiteral("Check3"));
    r.workTables = m_kit.checked(QStringLiteral("Check4"));
    r.newSystem = m_kit.checked(QStringLiteral("Check2"));
    r.user = m_session.LoginUser;
    r.options = companyRecalcOptions(m_session.CompPrefix);
    return r;
}

// The step a recalculation says: its stage, and where it is in it ("Normal (3 of 10)").
QString brokcal::stepText(const QString &stage, qint64 done, qint64 total)
{
    // With a total of 0 there is nothing to count against, so "Normal" stays "Normal" without
    // brackets.
    return total > 0 ? QStringLiteral("%1 (%2 of %3)").arg(stage).arg(done).arg(total) : stage;
}

// Steps arrive as finished text, so the stage has to be cut out of it again. "Same Day : C2 (3 of
// 10)" goes to the label whole, becomes the stage "Same Day : C2", which is remembered in
// m_lastSameDay, and puts "C2" into Text6. A step that is neither same-day nor counted changes the
// label only.
void brokcal::progress(const QString &step)
{
    m_kit.setText(QStringLiteral("Label8"), step);
    static const QRegularExpression withCount(QStringLiteral("^(.*) \\(\\d+ of \\d+\\)$"));
    const QRegularExpressionMatch m = withCount.match(step);
    const QString stage = m.hasMatch() ? m.captured(1) : step;
    if (stage.startsWith(QLatin1String("Same Day : "))) {
        m_lastSameDay = stage;
        // The prefix "Same Day : " is 11 characters long, so what remains is the client. Changing
        // the prefix means changing this number too.
        m_kit.setText(QStringLiteral("Text6"), stage.mid(11));
    }
    else if (m.hasMatch())
        m_kit.setText(QStringLiteral("Text6"), stage);
}

void brokcal::recalculateBrokerage()
{
    // Read before anything on the form changes: a refused date ends the method here with the
    // status line untouched.
    const RecalcRequest r = request();
    // The status line keeps the last client of a same-day pass ("Same Day :
    // C2") once the run has ended, or else what it showed before the run.
    const QString before = m_kit.text(QStringLiteral("Label8"));
    // Without this, a run that has no same-day step would end by showing the client of an earlier
    // run.
    m_lastSameDay.clear();
    const auto statusAfter = [&] { m_kit.setText(QStringLiteral("Label8"), m_lastSameDay.isEmpty() ? before : m_lastSameDay); };
    // Puts the status line right when the run throws. After a success the guard is dismissed and
    // the same function is called by hand, because the guard would act only at the end of the
    // method, after the message boxes and lists have been closed.
    auto failed = qScopeGuard(statusAfter);
    const RecalcResult result = m_kit.runOffThread<RecalcResult>(
        m_session.db(), QStringLiteral("The brokerage recalculation was stopped: the trades' brokerage is as it was."),
        [r](db::Database &db, const ui::RunSteps &steps) {
            return BrokerageRecal(db, r, [&steps](const QString &s, qint64 d, qint64 t) { steps.say(stepText(s, d, t)); });
        },
        [this](const QString &step) { progress(step); });
    failed.dismiss();
    if (r.bothTypes)
        m_kit.setText(QStringLiteral("Combo2"), QStringLiteral("SAME DAY"));
    statusAfter();
    // Told after the run is saved: the message, then the lists, for information.
    if (result.trades == 0) {
        // With no trades there is one message and no check lists.
        Messages::current().show(recalcDoneText(r, result), QStringLiteral("Information"), Messages::Icon::Information);
        return;
    }
    // Each pass has its own message followed by its own lists, so a run with two passes goes
    // through this twice.
    for (const PassResult &pass : result.passes) {
        Messages::current().show(recalcDoneText(r, result), QStringLiteral("Information"), Messages::Icon::Information);
        for (const CheckList *list : {&pass.notDefined, &pass.zeroDays, &pass.wrongSlabs}) {
            if (list->isEmpty())
                continue;
            // The pointers are compared, not the contents: this asks which of the three lists is
            // at hand, and only the wrong slabs have a warning before them.
            if (list == &pass.wrongSlabs)
                Messages::current().validation(kWrongBrok);
            // The answer is not looked at. "Continue" and "Exit(Esc)" both lead on to the next
            // list.
            brokcheck check(*list, this);
            ui::runModal(check);
        }
    }
}

void brokcal::convertFutirtPrices()
{
    // Of the form's choices only the two dates are passed on; exchange, client and symbol do not
    // narrow the conversion.
    const int converted = ConvertFutirtPrices(m_session.db(), m_kit.date(QStringLiteral("Text1")), m_kit.date(QStringLiteral("Text2")));
    Messages::current().information(QStringLiteral("Successfully Updated Tradeprice\n%1 converted").arg(counted(converted, QStringLiteral("trade"))));
}

} // namespace kovra::brokerage

KOVRA_REGISTER_FORM("bcal", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::brokerage::brokcal(s, parent); });
