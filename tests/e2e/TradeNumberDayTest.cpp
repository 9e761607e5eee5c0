#include "DayRun.h"
#include "Scenario.h"
#include "TestDb.h"
#include "TestMain.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "exports/TradeFileExport.h"
#include "trades/TradeEdit.h"
#include "trades/forms/TradeEditForm.h"
#include "ui/EditGrid.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTest>

using namespace kovra;
using namespace kovra::e2e;

namespace tradenumberdaytest {

// The trade numbers of an exchange's trades, or of its clients' trades alone
// (the broker's own account gets no contract note).
QSet<QString> tradeNumbers(const Scenario &s, const QString &exchange, bool clientsOnly = false)
{
    QSet<QString> out;
    for (const ScenarioTrade &t : s.trades())
        if (t.exchange == exchange && !(clientsOnly && t.client == QLatin1String("PRO01")))
            out << QString::number(t.tradeNo);
    return out;
}

QString everyFileUnder(const QString &folder)
{
    QString all;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromLatin1(f.readAll());
    }
    return all;
}

} // namespace tradenumberdaytest
using namespace tradenumberdaytest;

// A day whose trade files number their trades in ten digits, as the
// exchanges do: the trade table kept eight on the server engine, where the
// import failed ("numeric field overflow").
class TradeNumberDayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tenDigitTradeNumbersGoThroughTheDay()
    {
        test::TestDb t;
        ScenarioSize size;
        size.clients = 40; // the scheme brokerage step prices two clients of the forty
        size.tradesPerExchange = 40;
        size.tradeNumbersAfter = 7000123455;
        const Scenario scenario(size);
        const QSet<QString> nse = tradeNumbers(scenario, QStringLiteral("NSE"));
        QVERIFY(nse.contains(QStringLiteral("7000123456")));

        // imported: every trade with its number whole
        runDay(t.db(), scenario, t.folder(), Step::Masters, Step::Scheme);
        for (const QString &exchange : Scenario::exchanges()) {
            QSet<QString> stored;
            for (auto q = t->query(QStringLiteral("SELECT TRADENO FROM {CUTRNMAST} WHERE EXCHANGE = ?"), {exchange}); q.next();)
                stored << q.text(0);
            QCOMPARE(stored, tradeNumbers(scenario, exchange));
        }

        // shown: the trade editing screen lists the day's trades by them
        {
            Session s;
            s.con3 = t.openAnother();
            s.user = t.owner();
            s.LoginUser = QStringLiteral("ADMIN");
            s.exchanges = Scenario::exchanges();
            s.exchange = QStringLiteral("NSE");
            ScopedRecorder rec;
            trades::TradeEditNew form(s);
            form.kit().setDate(QStringLiteral("Text10"), Scenario::tradeDate());
            form.showTrades();
            QSet<QString> shown;
            for (int row = 1; row <= form.grid()->rowCount(); ++row)
                if (!form.grid()->text(row, trades::ColTradeNo).isEmpty())
                    shown << form.grid()->text(row, trades::ColTradeNo);
            QCOMPARE(shown, nse);
            // in a column wide enough for them and the cell's margins (it
            // showed "700012...")
            QVERIFY(form.grid()->fontMetrics().horizontalAdvance(QStringLiteral("7000123456")) + 12
                    <= form.grid()->columnWidth(trades::ColTradeNo - 1));
        }

        // billed, and printed on the contract notes
        runDay(t.db(), scenario, t.folder(), Step::Bills, Step::Notes);
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADESTATUS = '11' AND POSTINGFLAG IS NULL")).toInt(), 0);
        QVERIFY(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBILL} WHERE BDATE = ?"), {Scenario::tradeDate()}).toInt() > 0);
        for (const QString &exchange : Scenario::exchanges()) {
            const QString notes = everyFileUnder(notesFolder(t.folder(), exchange));
            QStringList missing;
            for (const QString &no : tradeNumbers(scenario, exchange, true))
                if (!notes.contains(QLatin1Char('>') + no + QLatin1Char('<')))
                    missing << no;
            QVERIFY2(missing.isEmpty(), qPrintable(exchange + QStringLiteral(": ") + missing.join(QLatin1Char(' '))));
        }

        // exported: the exchange's trade file carries them as the exchange wrote them
        exports::TradeFileChoice choice;
        choice.exchange = QStringLiteral("NSE");
        choice.from = choice.to = Scenario::tradeDate();
        const QString path = QDir(t.folder()).filePath(QStringLiteral("nse-trades-out.txt"));
        exports::exportTradeFile(t.db(), choice, path);
        QFile out(path);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QSet<QString> exported;
        for (const QByteArray &line : out.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                exported << QString::fromLatin1(line.split(',').first());
        QCOMPARE(exported, nse);
    }
};

KOVRA_TEST(TradeNumberDayTest)
#include "TradeNumberDayTest.moc"
