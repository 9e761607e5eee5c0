#include "DayRun.h"
#include "Golden.h"
#include "Scenario.h"
#include "TestDb.h"
#include "TestMain.h"

#include "db/Database.h"
#include "fifo/FifoReports.h"
#include "fifo/FifoRun.h"
#include "schema/Schema.h"

#include <QTest>

using namespace kovra;
using namespace kovra::e2e;

namespace fifoday {

// The FIFO run on the scenario day as an operator runs it after the bills:
// each exchange's trades of the day classified by "FIFO-2" with the open
// positions brought forward, then the profit and loss at the day's closing
// prices and the intraday jobbing report: the counts and totals of each.
QStringList fifoLines(db::Database &db)
{
    QStringList out;
    for (const QString &exchange : Scenario::exchanges()) {
        fifo::ProceedRequest r;
        r.exchange = exchange;
        r.mode = fifo::FifoMode::DayThenPeriod;
        r.fromText = r.toText = Scenario::tradeDate().toString(QStringLiteral("dd-MM-yyyy"));
        r.user = QStringLiteral("OPER");
        const fifo::ProceedPlan plan = fifo::planProceed(db, r);
        const fifo::ProceedResult res = fifo::runProceed(db, plan);
        out << QStringLiteral("%1 proceed: %2 trades, %3 brought forward, %4 positions (%5 at 0), %6 jobbing, %7 delivery, %8 split")
                   .arg(exchange)
                   .arg(res.trades)
                   .arg(res.bfRows)
                   .arg(res.positions)
                   .arg(res.zeroPositions)
                   .arg(res.jobbingRows)
                   .arg(res.deliveryRows)
                   .arg(res.splits);
        fifo::ReportRequest q;
        q.exchange = exchange;
        q.closingDateText = r.fromText;
        q.fromText = r.fromText;
        q.toText = Scenario::postingDate().toString(QStringLiteral("dd-MM-yyyy"));
        q.marketRate = false;
        const fifo::ProfitLossReport pl = fifo::profitLossReport(db, q, fifo::taxNames(db, exchange));
        int lines = 0;
        while (!pl.grid.at(lines + 1, 1).text.isEmpty())
            ++lines;
        const int total = std::max(19, lines + 2);
        QStringList totals;
        for (int c = 5; c <= 17; ++c)
            totals << pl.grid.shown(total, c);
        out << QStringLiteral("%1 profit and loss: %2 lines; totals %3").arg(exchange).arg(lines).arg(totals.join(QLatin1Char(' ')));
        const fifo::FifoSheet intraday = fifo::intradayReport(db, q);
        Decimal charges, net;
        int jobbing = 0;
        for (int row = 1; row < intraday.rowCount(); ++row)
            if (intraday.at(row, 1).text == QLatin1String("Total :")) {
                charges += intraday.at(row, 16).number.value_or(Decimal());
                net += intraday.at(row, 17).number.value_or(Decimal());
            } else if (!intraday.at(row, 1).text.isEmpty()) {
                ++jobbing;
            }
        out << QStringLiteral("%1 intraday: %2 lines, charges %3, net %4").arg(exchange).arg(jobbing).arg(charges.toFixed(2), net.toFixed(2));
    }
    return out;
}

} // namespace fifoday

class FifoDayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The day's FIFO run and reports against the golden file.
    void theDaysFifoMatchesTheGoldenFile()
    {
        test::TestDb t;
        schema::upgrade(t.db());
        runDay(t.db(), Scenario(), t.folder(), Step::Masters, Step::Bills);
        const QString diff = goldenDiff(QStringLiteral("fifo.txt"), fifoday::fifoLines(t.db()));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
};

KOVRA_TEST(FifoDayTest)
#include "FifoDayTest.moc"
