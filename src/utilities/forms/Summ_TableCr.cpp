/*
 * Holds two windows on the trade summary: one makes it again from the trades, the other lists the
 * trade keys it lacks. Both give their database work to runOffThread as a lambda that gets its own
 * database argument and reports its steps, and they touch the screen only once the result is back.
 * The rebuild takes two such runs with a question between them, the comparison takes one. The
 * windows share no state except the session they are given.
 */
#include "utilities/forms/Summ_TableCr.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "utilities/TradeSummary.h"

#include <QLabel>

namespace kovra::utilities {

using ui::Button;

namespace summforms_detail {

// The reconciliation list shows this many rows at least, and always ends
// with an empty one.
constexpr int kRecoRows = 10;

} // namespace summforms_detail
using namespace summforms_detail;

Summ_TableCr::Summ_TableCr(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Summary Table Creation"))
{
    setObjectName(QStringLiteral("Summ_TableCr"));
    auto *note = new QLabel(QStringLiteral("The trade summary is made again from every trade."), this);
    note->setObjectName(QStringLiteral("Label1"));
    m_kit.widget(note);
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Generate"), {}, [this] { generateSummary(); }});
    m_kit.button(Button::exit(QStringLiteral("Command4")));
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    m_kit.build();
    setWindowTitle(QStringLiteral("Summary Table Creation"));
    resize(420, 140);
}

// Works in three stages: a first run makes the plan, the operator is asked with a text built from
// it, and a second run carries out that same plan. Saying no leaves after the planning run alone.
void Summ_TableCr::generateSummary()
{
    const QString stopped = QStringLiteral("The summary's making was stopped: the summary table is as it was.");
    const SummaryPlan plan = m_kit.runOffThread<SummaryPlan>(m_session.db(), stopped, [](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("counting the trades to summarise"));
        return planSummaryRebuild(db);
    });
    if (!Messages::current().ask(summaryQuestion(plan), QStringLiteral("Confirm")))
        return;
    // The plan and the login name are copied into the lambda, so the work off this thread reads
    // neither the dialog nor the session object.
    const SummaryResult done = m_kit.runOffThread<SummaryResult>(m_session.db(), stopped,
                                                                 [plan, user = m_session.LoginUser](db::Database &db, const ui::RunSteps &steps) {
                                                                     steps.say(QStringLiteral("making the summary table again"));
                                                                     return rebuildSummary(db, plan, user);
                                                                 });
    Messages::current().information(summaryDone(done), QStringLiteral("Information"));
}

// The window opens with headings and blank rows only; the comparison waits for the button or F8.
CUTRNMAST_SUMM_RECO::CUTRNMAST_SUMM_RECO(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Cutrnmast vs Cutrnmast_Summ"))
{
    setObjectName(QStringLiteral("CUTRNMAST_SUMM_RECO"));
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setMinimumSize(720, 300);
    m_kit.widget(m_grid);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { listMissingKeys(); }});
    m_kit.button(Button::exit(QStringLiteral("Command2")));
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    m_kit.build();
    setWindowTitle(QStringLiteral("Cutrnmast vs Cutrnmast_Summ"));
    // The order of these headings is tied to the list of cells in listMissingKeys, since the two
    // are matched by position only.
    const QStringList headings = {QStringLiteral("TDATE"),       QStringLiteral("CODE"),        QStringLiteral("STATUS"),
                                  QStringLiteral("SYMBOL"),      QStringLiteral("EXPIRYDATE"),  QStringLiteral("STRIKEPRICE"),
                                  QStringLiteral("OPTIONTYPE"),  QStringLiteral("EXCH")};
    m_grid->setCols(int(headings.size()) + 1);
    for (int c = 0; c < headings.size(); ++c)
        m_grid->setCellText(0, c + 1, headings[c]);
    // Ten blank rows and the heading make 11, the same size an empty result gives later.
    m_grid->setRows(kRecoRows + 1);
    resize(780, 420);
}

void CUTRNMAST_SUMM_RECO::listMissingKeys()
{
    // The keys are complete before the grid is changed, so a run that ends in an exception leaves
    // the former list on screen.
    const auto keys = m_kit.runOffThread<QList<MissingSummaryKey>>(m_session.db(), QStringLiteral("The comparison was stopped: nothing was shown."),
                                                                   [](db::Database &db, const ui::RunSteps &steps) {
                                                                       steps.say(QStringLiteral("comparing the trades with their summary"));
                                                                       return missingSummaryKeys(db);
                                                                   });
    // Going down to the heading row first clears the former list before the new size is set.
    m_grid->setRows(1);
    // The inner + 1 is the empty closing row, the outer one the heading. No keys give max(10, 1) +
    // 1 = 11 rows, 9 keys also 11 with the last one blank, 10 keys give 12 and 25 keys give 27.
    m_grid->setRows(qMax(kRecoRows, int(keys.size()) + 1) + 1);
    for (int r = 0; r < keys.size(); ++r) {
        // Key r goes to grid row r + 1, below the headings, and its first cell to column 1.
        const MissingSummaryKey &k = keys[r];
        const QStringList cells = {DateText::format(k.tradeDate), k.client,         k.status,    k.symbol,
                                   DateText::format(k.expiry),   k.strike.toString(), k.optionType, k.exchange};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setCellText(r + 1, c + 1, cells[c]);
    }
    // The 8 is the number of headings set in the constructor and has to change along with them.
    for (int c = 1; c <= 8; ++c)
        m_grid->autoFit(c);
}

KOVRA_REGISTER_FORM("sum_cr", [](Session &s, QWidget *parent) -> QWidget * { return new Summ_TableCr(s, parent); });
// Opened from the client-wise net position's menu item "Cutrnmast_Summ_Reco".
KOVRA_REGISTER_FORM("CUTRNMAST_SUMM_RECO", [](Session &s, QWidget *parent) -> QWidget * { return new CUTRNMAST_SUMM_RECO(s, parent); });

} // namespace kovra::utilities
