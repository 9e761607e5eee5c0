/*
 * Posts a day's margins to the ledger in two runs: the first works out a plan from the window's
 * boxes, the second writes that plan. The questions to the operator come between them, so a
 * refusal leaves the ledger as it was. The settings of the company are loaded once with the window
 * and decide the proposed ticks and part of each request. A separate section copies one day's
 * margins to another date. The registration at the end chooses between this window and the posting
 * by components.
 */
#include "margin/forms/MG13Post.h"
#include "db/Database.h"

#include "common/ProposedDate.h"
#include "margin/MarginCopy.h"
#include "margin/MarginPosting.h"
#include "margin/forms/MG13Post_QUILD.h"
#include "margin/forms/MarginFormParts.h"
#include "margin/forms/PostingForms.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace kovra::margin {

MG13Post::MG13Post(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_settings(MarginSettings::load(session.CompPrefix)),
      m_kit(this, QStringLiteral("Margin Posting"))
{
    setObjectName(QStringLiteral("MG13Post"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("File Type"),
                                {QStringLiteral("MG13"), QStringLiteral("RS13"), QStringLiteral("MG17"), QStringLiteral("MG18")}));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Margin Date")));
    m_kit.field(ui::Field::date(QStringLiteral("Text2"), QStringLiteral("Rev.Margin Date")));
    m_kit.field(ui::Field::date(QStringLiteral("Text3"), QStringLiteral("Posting Date")));
    m_kit.field(ui::Field::text(QStringLiteral("Text4"), QStringLiteral("Control A/c"))
                    .column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE")))
                    .upper());
    m_kit.field(ui::Field::text(QStringLiteral("Text5"), QStringLiteral("Status")).readonly());

    m_kit.section(QStringLiteral("Options"), 2);
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Exclude Special Margin")));
    m_kit.field(ui::Field::check(QStringLiteral("Check3"), QStringLiteral("Exclude Net Buy Premium (MCX-SX,BSE-SX)")));
    m_kit.field(ui::Field::check(QStringLiteral("Check6"), QStringLiteral("Include MTM Loss")));
    m_kit.field(ui::Field::check(QStringLiteral("Check5"), QStringLiteral("NSE Interest Future Index")));
    m_kit.field(ui::Field::check(QStringLiteral("Check7"), QStringLiteral("Peak Margin")));
    m_kit.field(ui::Field::check(QStringLiteral("Check4"), QStringLiteral("Only Reverse (Prev.Margin)")));
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Delete")));

    m_kit.section(QStringLiteral("Margin Copy"), 2, QStringLiteral("Frame2"));
    m_kit.field(ui::Field::list(QStringLiteral("Combo4"), QStringLiteral("Exchange")));
    m_kit.field(ui::Field::date(QStringLiteral("TxtMgnDt"), QStringLiteral("Margin Date")));
    m_kit.field(ui::Field::date(QStringLiteral("TxtMgnCopyDt"), QStringLiteral("Copy Date")));
    auto *copy = new QPushButton(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("Command5"));
    // This button is made by hand, not through the kit. Without auto-default, Enter in another box
    // cannot press it when the window sits in a dialog; the event filter below lets the kit see
    // its keys like those of its own fields.
    copy->setAutoDefault(false);
    copy->installEventFilter(&m_kit);
    m_kit.widget(copy, 1);
    connect(copy, &QPushButton::clicked, this, [this] { copyMarginDay(); });

    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { postMargins(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    m_kit.build();
    addMarginCheckItem(m_kit, session);

    auto &db = session.db();
    // Both lists are filled before the dates, because the reverse date below is reckoned for the
    // exchange that Combo1 shows.
    fillExchanges(m_kit.as<QComboBox>(QStringLiteral("Combo1")), session);
    fillExchanges(m_kit.as<QComboBox>(QStringLiteral("Combo4")), session);
    const QDate today = proposedDate(db, session.FinYrFrom, session.FinYrTo);
    m_kit.setDate(QStringLiteral("Text1"), today);
    m_kit.setDate(QStringLiteral("Text2"), previousWorkingDay(db, today, m_kit.text(QStringLiteral("Combo1")), session.CompPrefix));
    // Copies the text of the margin date, so the posting date opens on the same day.
    m_kit.setText(QStringLiteral("Text3"), m_kit.text(QStringLiteral("Text1")));
    // Set before the exchange's own account is loaded, so that EMARG stands should the loading put
    // nothing in the box.
    m_kit.setText(QStringLiteral("Text4"), DefaultControlAccount);
    m_kit.guarded([this] { loadControlAccount(m_kit, m_session); });
    m_kit.setChecked(QStringLiteral("Check6"), m_settings.IncludeMtmLossDefault);
    // `activated` answers the operator's pick only, not a text set by code, so the filling above
    // does not run exchangeChosen and the ticks open without the exchange presets.
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::activated, this,
            [this] { m_kit.guarded([this] { exchangeChosen(); }); });
    m_kit.onLeave(QStringLiteral("Text1"), [this] { proposeDates(m_kit, m_session); });
    resize(620, 460);
}

void MG13Post::exchangeChosen()
{
    loadControlAccount(m_kit, m_session);
    // With the presets on, every pick sets both ticks anew and overrides what the operator had
    // chosen: NSE gives Check2 on and Check3 off, BSE the reverse, and MCX clears both.
    if (m_settings.ExchangeExclusionPresets) {
        const QString x = m_kit.text(QStringLiteral("Combo1"));
        m_kit.setChecked(QStringLiteral("Check2"), x == QLatin1String("NSE"));
        m_kit.setChecked(QStringLiteral("Check3"), x == QLatin1String("BSE"));
    }
}

// Plans, asks, then writes. QuietMode drops both questions and the closing text of a posting, but
// not the text after a deletion.
void MG13Post::postMargins(bool QuietMode)
{
    m_kit.guarded([&] {
        MarginPostingRequest r;
        // Filled by position, in the field order of PostingBasics: margin, reverse, then posting
        // date. All three are QDate, so two swapped ones would compile without a word.
        r.basics = {m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("Text1")), m_kit.date(QStringLiteral("Text2")),
                    m_kit.date(QStringLiteral("Text3")), m_kit.text(QStringLiteral("Text4")), m_session.LoginUser};
        r.fileType = m_kit.text(QStringLiteral("Combo2"));
        r.excludeSpecialMargin = m_kit.checked(QStringLiteral("Check2"));
        r.excludeNetBuyPremium = m_kit.checked(QStringLiteral("Check3"));
        r.includeMtmLoss = m_kit.checked(QStringLiteral("Check6"));
        r.interestFutures = m_kit.checked(QStringLiteral("Check5"));
        r.peakMargin = m_kit.checked(QStringLiteral("Check7"));
        r.onlyReverse = m_kit.checked(QStringLiteral("Check4"));
        r.deleteOnly = m_kit.checked(QStringLiteral("Check1"));
        // Comes from the company's settings and has no box in this window.
        r.totalMarginPosting = m_settings.TotalMarginPosting;
        auto &db = m_session.db();
        const QString stopped = QStringLiteral("The margin posting was stopped: nothing was posted.");
        const MarginPostingPlan plan = m_kit.runOffThread<MarginPostingPlan>(db, stopped, [r](db::Database &d, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("working out the margins to post"));
            return planMarginPosting(d, r);
        });
        // Every question before the transaction: answering No or Cancel changes nothing.
        if (!r.deleteOnly && !QuietMode) {
            // Asked first, and only when the plan calls for it; No ends the posting before the
            // commit question appears.
            if (plan.askPreviousDate && !Messages::current().ask(PreviousDateQuestion, QStringLiteral("Message")))
                return;
            // The question is built from the plan itself. With plan.reversed at 0 it also says
            // that the reverse date has nothing to reverse.
            if (!Messages::current().ask(commitPostingQuestion(r.basics, plan.rows, plan.reversed), QStringLiteral("Confirm"),
                                         Messages::Answers::OkCancel))
                return;
        }
        // Writes the very plan the operator agreed to. It is captured by value and not worked out
        // again from the boxes, so rows and question cannot drift apart.
        m_kit.runOffThread(db, stopped, [plan](db::Database &d, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("posting the margins"));
            applyMarginPosting(d, plan);
        });
        // Shown only after the write has returned; if it throws, the status keeps its earlier
        // text.
        m_kit.setText(QStringLiteral("Text5"), plan.lastClient);
        if (r.deleteOnly)
            Messages::current().information(CancelledText);
        else if (!QuietMode)
            Messages::current().information(postedText(r.basics, plan.rows));
    });
}

void MG13Post::copyMarginDay()
{
    m_kit.guarded([&] {
        // Both dates are read once, so the closing text names exactly the days that were handed to
        // the copy.
        const QDate from = m_kit.date(QStringLiteral("TxtMgnDt")), to = m_kit.date(QStringLiteral("TxtMgnCopyDt"));
        // Runs directly, without a question first and without the off-thread run the posting uses.
        // If it throws, the text below is not shown.
        copyMargins(m_session.db(), m_kit.text(QStringLiteral("Combo4")), from, to, m_session.LoginUser);
        Messages::current().validation(copiedText(from, to));
    });
}

KOVRA_REGISTER_FORM("m_margpost", [](Session &s, QWidget *parent) -> QWidget * {
    // The settings are loaded at each opening, so the choice follows the company of that session.
    // Both windows answer to the same registered name, and callers need not know which one they
    // get.
    if (MarginSettings::load(s.CompPrefix).ComponentMarginPosting)
        return new MG13Post_QUILD(s, parent);
    return new MG13Post(s, parent);
});

} // namespace kovra::margin
