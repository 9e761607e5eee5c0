#include "DayRun.h"
#include "Golden.h"
#include "Scenario.h"
#include "TestDb.h"
#include "TestMain.h"

#include "db/Database.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace kovra;
using namespace kovra::e2e;

namespace e2etest {

QByteArray filesOf(const Scenario &s, const QString &folder)
{
    QByteArray all;
    for (const QString &name : s.writeDayFiles(folder)) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all += name.toLatin1() + '\n' + f.readAll();
    }
    return all;
}

// The whole day on one company, compared with the golden files.
class ScenarioTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theSeedAloneDecidesTheDay()
    {
        test::TestDb t; // a folder of the test's own
        const QString a = t.folder() + QStringLiteral("/a"), b = t.folder() + QStringLiteral("/b");
        QDir().mkpath(a);
        QDir().mkpath(b);
        const QByteArray first = filesOf(Scenario(), a);
        QCOMPARE(filesOf(Scenario(), b), first);
        ScenarioSize other;
        other.seed += 1;
        QVERIFY(filesOf(Scenario(other), b) != first);
        // every client and both exchanges trade, buying and selling
        const Scenario s;
        QSet<QString> clients;
        int sold = 0;
        for (const ScenarioTrade &tr : s.trades()) {
            clients.insert(tr.client);
            sold += tr.lots < 0;
        }
        QVERIFY(clients.size() > s.clients().size() * 9 / 10);
        QVERIFY(sold > 0 && sold < s.trades().size());
    }

    void theDayMatchesTheGoldenFiles()
    {
        test::TestDb t;
        schema::upgrade(t.db());
        const Scenario scenario;
        runDay(t.db(), scenario, t.folder());
        const QStringList trial = trialBalance(t.db());
        QVERIFY2(trial.last().endsWith(QLatin1String("difference 0.00")), qPrintable(trial.join(QLatin1Char('\n'))));
        QString diffs;
        diffs += goldenDiff(QStringLiteral("bills.txt"), billLines(t.db()));
        diffs += goldenDiff(QStringLiteral("ledger.txt"), ledgerLines(t.db()));
        diffs += goldenDiff(QStringLiteral("trial_balance.txt"), trial);
        if (!diffs.isEmpty())
            qWarning().noquote() << "\n" + diffs;
        QVERIFY2(diffs.isEmpty(), "the day's figures differ from the golden files (diff above)");
    }

    // One tax rate changed in the masters shows in the bills as a diff that
    // names the client lines that moved, and nothing else.
    void aChangedTaxRateShowsAsADiff()
    {
        test::TestDb u;
        schema::upgrade(u.db());
        runDay(u.db(), Scenario(), u.folder());
        const QStringList good = billLines(u.db());
        // the same day with the changed rate, from the same masters
        test::TestDb v;
        schema::upgrade(v.db());
        runDay(v.db(), Scenario(), v.folder(), Step::Masters, Step::Masters);
        v->exec(QStringLiteral("UPDATE {TAXMASTER} SET FUTPER = 0.0036 WHERE EXCHANGE = 'NSE' AND TAXTYPE = 'TRXNTAX'"));
        runDay(v.db(), Scenario(), v.folder(), Step::Prices, Step::All);
        const QString diff = unifiedDiff(good, billLines(v.db()), QStringLiteral("bills.txt"));
        QVERIFY(diff.startsWith(QLatin1String("--- bills.txt (golden)\n+++ bills.txt (this run)\n@@ -")));
        QVERIFY2(diff.contains(QLatin1String("\n-NSE ")) && diff.contains(QLatin1String("\n+NSE ")), qPrintable(diff));
        QVERIFY2(!diff.contains(QLatin1String("\n-MCX ")), qPrintable(diff));
    }

    void theDiffShowsContextAndBothSides()
    {
        const QStringList a{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
        QStringList b = a;
        b[1] = QStringLiteral("two");
        b.removeAt(10);
        QCOMPARE(unifiedDiff(a, b, QStringLiteral("x")),
                 QStringLiteral("--- x (golden)\n+++ x (this run)\n"
                                "@@ -1,5 +1,5 @@\n 1\n-2\n+two\n 3\n 4\n 5\n"
                                "@@ -8,5 +8,4 @@\n 8\n 9\n 10\n-11\n 12\n"));
        QCOMPARE(unifiedDiff(a, a, QStringLiteral("x")), QString());
    }
};

} // namespace e2etest

using e2etest::ScenarioTest;
KOVRA_TEST(ScenarioTest)

#include "ScenarioTest.moc"
