#include "DayRun.h"
#include "Scenario.h"
#include "TestDb.h"
#include "TestMain.h"

#include "accounts/ClientLedger.h"
#include "accounts/TrialBalance.h"
#include "accounts/VoucherEntry.h"
#include "accounts/VoucherLists.h"
#include "contractnotes/ContractNumbering.h"
#include "db/Database.h"
#include "masters/ClientRecord.h"
#include "masters/ClientSave.h"
#include "schema/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTextStream>

#include <algorithm>

using namespace kovra;
using namespace kovra::e2e;

namespace loadtest {

// How much the operators do: a short day in the normal run, a longer
// and larger one with KOVRA_LONG_TESTS=1.
struct LoadSize {
    ScenarioSize day;
    int importParts = 2;   // the other exchange's trade file, in parts imported one after another
    int clientSaves = 12;
    int vouchers = 12;     // per voucher operator
    int marginPostings = 3;
    int ledgerReads = 20;
};

LoadSize loadSize()
{
    LoadSize s;
    if (qEnvironmentVariableIntValue("KOVRA_LONG_TESTS") == 1) {
        s.day.clients = 200;
        s.day.tradesPerExchange = 4000;
        s.importParts = 8;
        s.clientSaves = 120;
        s.vouchers = 150;
        s.marginPostings = 20;
        s.ledgerReads = 300;
    }
    return s;
}

QString partFolder(const QString &folder, int part) { return QDir(folder).filePath(QStringLiteral("part%1").arg(part)); }

accounts::VoucherContext voucherContext()
{
    accounts::VoucherContext ctx;
    ctx.loginUser = QStringLiteral("OP1");
    ctx.machineIp = QStringLiteral("10.0.0.9");
    ctx.companyName = QStringLiteral("Kovra Scenario Broking");
    ctx.compPrefix = QStringLiteral("Kov");
    ctx.finYrFrom = QDate(2025, 4, 1);
    ctx.finYrTo = QDate(2026, 3, 31);
    return ctx;
}

// The clients of the day that trade, without the broker's own account.
QStringList tradingClients(const Scenario &s)
{
    QStringList out = s.clients();
    out.removeAll(QStringLiteral("PRO01"));
    return out;
}

// One operator's work after the start line, printed line by line ("released
// JV3-1606"); the last line "done <operations> <ms>". Anything thrown ends the
// operator with "error <text>", as the operator would have been shown it.
int operate(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    const QString barrier = args.value(2), folder = args.value(3), role = args.value(4);
    const int index = args.value(5).toInt();
    const LoadSize size = loadSize();
    const Scenario scenario(size.day);
    if (!test::StartBarrier::wait(barrier))
        return 3;
    QTextStream out(stdout);
    QElapsedTimer clock;
    clock.start();
    int ops = 0;
    try {
        if (role == QLatin1String("import")) {
            // the other exchange's trades, while the rest of the office works on NSE
            for (int part = 0; part < size.importParts; ++part) {
                importTrades(*db, QStringLiteral("MCX"), QDir(partFolder(folder, part)).filePath(Scenario::fileName(QStringLiteral("mcx-trades"))));
                out << "imported part " << part << '\n';
                ++ops;
            }
        } else if (role == QLatin1String("clients")) {
            // each save changes the client's address line to a value of its own
            const QStringList clients = tradingClients(scenario);
            const QStringList exchanges = Scenario::exchanges();
            for (int i = 0; i < size.clientSaves; ++i) {
                const QString code = clients.at(i % clients.size());
                const masters::ClientView view = masters::ClientRecord::show(*db, code, QStringLiteral("NSE"));
                masters::ClientForm form;
                form.code = code;
                form.isNew = false;
                form.exchange = QStringLiteral("NSE");
                form.exchanges = exchanges;
                form.party = view.party;
                form.fixes = view.fixes;
                form.branchAsLoaded = view.party.value(QStringLiteral("BRANCHIND"));
                form.gstStateAsLoaded = view.party.value(QStringLiteral("GSTSTATECODE"));
                form.party[QStringLiteral("PAR_ADD1")] = QStringLiteral("SAVE %1").arg(i);
                masters::ClientSave::save(*db, form, {QStringLiteral("OP1"), QStringLiteral("10.0.0.9"), QDate(2025, 4, 1)},
                                          [](const QString &) { return true; });
                out << "saved " << code << " SAVE " << i << '\n';
                ++ops;
            }
        } else if (role == QLatin1String("vouchers")) {
            // journals between two clients, each released at once with every
            // other voucher still unposted (the other operator's too)
            const accounts::VoucherContext ctx = voucherContext();
            const QStringList clients = tradingClients(scenario);
            for (int i = 0; i < size.vouchers; ++i) {
                accounts::VoucherHead head;
                head.exchange = QStringLiteral("NSE");
                head.date = Scenario::tradeDate().toString(QStringLiteral("dd-MM-yyyy"));
                head.typeDesc = QStringLiteral("Journal Voucher");
                const QString amount = QStringLiteral("%1.%2").arg(100 + index * 1000 + i).arg(index * 10 + i % 10, 2, 10, QLatin1Char('0'));
                auto line = [&](const QString &code, const QString &debit, const QString &credit) {
                    accounts::VoucherLine l;
                    l.code = code;
                    l.narr = QStringLiteral("transfer %1/%2").arg(index).arg(i);
                    l.debit = debit;
                    l.credit = credit;
                    return l;
                };
                const QList<accounts::VoucherLine> lines{line(clients.at((i + index) % clients.size()), amount, QStringLiteral("0")),
                                                         line(clients.at((i + index + 1) % clients.size()), QStringLiteral("0"), amount)};
                accounts::checkSave(*db, ctx, head, lines);
                const accounts::SaveResult saved = accounts::saveNewVoucher(*db, ctx, head, lines);
                out << "entered " << saved.controlNo << '\n';
                ++ops;
                accounts::ReleaseFilter filter;
                filter.exchange = QStringLiteral("NSE");
                filter.user = QStringLiteral("All");
                QList<qint64> keys;
                for (const accounts::ReleaseRow &r : accounts::unpostedVoucherLines(*db, ctx, filter))
                    keys << r.key;
                const accounts::ReleaseAllResult released = accounts::releaseAllVouchers(*db, ctx, QStringLiteral("NSE"), keys);
                if (!released.failure.isEmpty())
                    throw std::runtime_error(released.failure.toStdString());
                for (const QString &number : released.numbers)
                    out << "released " << number << '\n';
                ++ops;
            }
        } else if (role == QLatin1String("numbering")) {
            // client by client, one operator from the first, the other from the last
            QStringList clients = scenario.clients();
            std::sort(clients.begin(), clients.end());
            if (index % 2)
                std::reverse(clients.begin(), clients.end());
            for (const QString &client : clients) {
                contractnotes::NumberingRequest r;
                r.exchange = QStringLiteral("NSE");
                r.from = r.to = Scenario::tradeDate();
                r.clientFrom = r.clientTo = client;
                contractnotes::CheckNumbering(*db, r);
                for (const contractnotes::NumberedDay &d : contractnotes::NumberContractNotes(*db, r))
                    for (qint64 n = d.firstSerial; d.notes > 0 && n <= d.lastSerial; ++n)
                        out << "numbered " << client << ' ' << n << '\n';
                ++ops;
            }
        } else if (role == QLatin1String("margins")) {
            // a posting the other operator's import or posting overtook since
            // its question is refused, naming them (the day's steps tell it
            // as "refused: ..."): it is posted again
            const auto overtaken = [&](const QString &text, int &again) {
                if (!text.contains(QLatin1String(" since the question: nothing was posted.")) || ++again > 500)
                    throw;
                out << "overtaken " << text << '\n';
            };
            for (int i = 0, again = 0; i < size.marginPostings; ++i) {
                try {
                    runDay(*db, scenario, folder, Step::Margins, Step::Margins);
                } catch (const std::exception &e) {
                    overtaken(QString::fromUtf8(e.what()), again);
                    for (bool posted = false; !posted;) {
                        try {
                            postMargins(*db);
                            posted = true;
                        } catch (const Refusal &e2) {
                            overtaken(e2.text(), again);
                        }
                    }
                }
                ++ops;
            }
        } else if (role == QLatin1String("ledger")) {
            // reads on until the writers are done, at least ledgerReads times
            const QStringList clients = tradingClients(scenario);
            const QString stop = QDir(folder).filePath(QStringLiteral("writers-done"));
            for (int i = 0; i < size.ledgerReads || !QFile::exists(stop); ++i) {
                if (i % 5 == 4) {
                    accounts::TrialArgs t;
                    t.asOnDate = Scenario::postingDate();
                    accounts::checkTrialArgs(*db, t);
                    out << "trial " << accounts::trialGridRows(*db, t, QStringLiteral("Kovra Scenario Broking")).size() << '\n';
                } else {
                    accounts::ClientLedgerArgs a;
                    a.code = clients.at(i % clients.size());
                    a.from = QDate(2025, 4, 1);
                    a.to = Scenario::postingDate();
                    a.includeUnreleased = true;
                    accounts::checkLedgerArgs(a);
                    out << "ledger " << a.code << ' ' << accounts::clientLedger(*db, a).lines.size() << '\n';
                }
                ++ops;
            }
        } else {
            out << "error no such role " << role << '\n';
            return 2;
        }
    } catch (const Refusal &e) {
        out << "error refused: " << e.text() << '\n';
        return 1;
    } catch (const std::exception &e) {
        out << "error " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    out << "done " << ops << ' ' << clock.elapsed() << '\n';
    return 0;
}

// The margin rows the postings leave in the ledger, as text.
QStringList marginRows(db::Database &db)
{
    QStringList out;
    db::Query q = db.query(QStringLiteral("SELECT PARTY_CD, COUNT(*), SUM(COALESCE(DEBIT, 0)), SUM(COALESCE(CREDIT, 0)) FROM {PARTYTRN} "
                                          "WHERE BILLNO = 'CDSMarg' AND TRN_TYPE = 'M' GROUP BY PARTY_CD ORDER BY PARTY_CD"));
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4").arg(q.text(0), q.text(1), q.decimal(2).toFixed(2), q.decimal(3).toFixed(2));
    return out;
}

} // namespace loadtest

KOVRA_CHILD(loadOperator, loadtest::operate)

namespace loadtest {

// Nine operators on one company at once: the other exchange's trade import,
// client saves, two operators entering and releasing vouchers, two numbering
// contract notes, two importing and posting the same day's margins and a
// ledger reader. Nobody is shown a lock error, no number is given twice, no
// update is lost, every voucher balances and the margins stand as one
// posting leaves them.
class LoadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nineOperatorsAtOnceLoseNothing()
    {
        const LoadSize size = loadSize();
        const Scenario scenario(size.day);
        test::TestDb t;
        schema::upgrade(t.db());
        db::Database &db = t.db();
        runDay(db, scenario, t.folder(), Step::Masters, Step::Prices);
        importTrades(db, QStringLiteral("NSE"), QDir(t.folder()).filePath(Scenario::fileName(QStringLiteral("nse-trades"))));
        // NSE holds vouchers for release; every client (not the clearing account) has contract notes
        db.exec(QStringLiteral("UPDATE {CUPARA} SET VOUCHERFLAG = 'Y' WHERE EXCHANGE = 'NSE'"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET CONTRACTGENERATE = 'Y' WHERE PARTY_CD <> 'CLG01'"));
        accounts::ensureVoucherTypes(db);
        // the other exchange's trade file cut in parts, each a file of its own
        {
            QFile whole(QDir(t.folder()).filePath(Scenario::fileName(QStringLiteral("mcx-trades"))));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = whole.readAll().split('\n');
            for (int part = 0; part < size.importParts; ++part) {
                QVERIFY(QDir().mkpath(partFolder(t.folder(), part)));
                QFile f(QDir(partFolder(t.folder(), part)).filePath(Scenario::fileName(QStringLiteral("mcx-trades"))));
                QVERIFY(f.open(QIODevice::WriteOnly));
                for (qsizetype i = part; i < lines.size(); i += size.importParts)
                    if (!lines.at(i).isEmpty())
                        f.write(lines.at(i) + '\n');
            }
        }

        const QList<QPair<QString, int>> roles = {{QStringLiteral("import"), 0},   {QStringLiteral("clients"), 0},
                                                  {QStringLiteral("vouchers"), 0}, {QStringLiteral("vouchers"), 1},
                                                  {QStringLiteral("numbering"), 0}, {QStringLiteral("numbering"), 1},
                                                  {QStringLiteral("margins"), 0},  {QStringLiteral("margins"), 1},
                                                  {QStringLiteral("ledger"), 0}};
        const test::StartBarrier barrier(t.folder());
        QList<QProcess *> children;
        for (const auto &[role, index] : roles) {
            auto *p = new QProcess(this);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(test::selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("loadOperator")} + t.childArgs()
                                           + QStringList{barrier.path(), t.folder(), role, QString::number(index)});
            children << p;
        }
        QElapsedTimer wall;
        QVERIFY(barrier.release(int(children.size())));
        wall.start();
        QHash<QString, QStringList> printed; // by the line's first word
        QStringList figures;
        // the reader (the last operator) reads on until every writer is done
        for (QProcess *p : children)
            if (p != children.last())
                p->waitForFinished(900000);
        {
            QFile stop(QDir(t.folder()).filePath(QStringLiteral("writers-done")));
            QVERIFY(stop.open(QIODevice::WriteOnly));
        }
        children.last()->waitForFinished(900000);
        for (int i = 0; i < children.size(); ++i) {
            QProcess *p = children.at(i);
            QVERIFY(p->state() == QProcess::NotRunning);
            const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            const QString who = QStringLiteral("%1 %2").arg(roles.at(i).first).arg(roles.at(i).second);
            for (const QString &l : lines)
                printed[l.section(QLatin1Char(' '), 0, 0)] << l.section(QLatin1Char(' '), 1);
            QVERIFY2(p->exitCode() == 0 && !lines.isEmpty() && lines.last().startsWith(QLatin1String("done ")),
                     qPrintable(who + QStringLiteral(": ") + lines.join(QLatin1Char('\n'))));
            figures << QStringLiteral("%1: %2 operations in %3 ms").arg(who, lines.last().section(QLatin1Char(' '), 1, 1),
                                                                           lines.last().section(QLatin1Char(' '), 2, 2));
        }
        const qint64 wallMs = wall.elapsed();

        // the other exchange's trades, all of them, once
        // (each with its clearing leg)
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE EXCHANGE = 'MCX' AND CLIENTCODE <> 'CLG01'")).toInt(),
                 size.day.tradesPerExchange);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT TRADENO) FROM {CUTRNMAST} WHERE EXCHANGE = 'MCX'")).toInt(),
                 size.day.tradesPerExchange);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE EXCHANGE = 'MCX'")).toInt(),
                 db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE EXCHANGE = 'NSE'")).toInt());

        // every client save is there: each client holds the last value saved for it
        const QStringList clients = tradingClients(scenario);
        for (int c = 0; c < clients.size() && c < size.clientSaves; ++c) {
            int last = c;
            while (last + clients.size() < size.clientSaves)
                last += clients.size();
            QCOMPARE(db.scalar(QStringLiteral("SELECT PAR_ADD1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {clients.at(c)}).toString(),
                     QStringLiteral("SAVE %1").arg(last));
        }

        // vouchers: each entered one released once, under a number of its own, balanced
        const int vouchers = 2 * size.vouchers;
        QCOMPARE(printed.value(QStringLiteral("entered")).size(), vouchers);
        const QStringList released = printed.value(QStringLiteral("released"));
        QCOMPARE(released.size(), vouchers);
        QCOMPARE(QSet<QString>(released.begin(), released.end()).size(), vouchers);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {VOUFILE} WHERE VOUNO = 'UnPosted'")).toInt(), 0);
        // (the day's advance brokerage, keyed before the operators start, is no voucher of theirs)
        const QString voucherLines = QStringLiteral("FROM {PARTYTRN} WHERE TRN_TYPE = 'V' AND BILLNO NOT LIKE 'ADV-%'");
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT CONTROLNO) ") + voucherLines).toInt(), vouchers);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT BILLNO) ") + voucherLines).toInt(), vouchers);
        {
            db::Query q = db.query(QStringLiteral("SELECT CONTROLNO, COUNT(DISTINCT BILLNO), SUM(COALESCE(DEBIT, 0)) - SUM(COALESCE(CREDIT, 0)), "
                                                  "COUNT(*) ") + voucherLines + QStringLiteral(" GROUP BY CONTROLNO"));
            while (q.next()) {
                QVERIFY2(q.integer(1) == 1 && q.decimal(2).isZero() && q.integer(3) == 2,
                         qPrintable(QStringLiteral("voucher %1: %2 numbers, off by %3, %4 lines")
                                        .arg(q.text(0), q.text(1), q.decimal(2).toString(), q.text(3))));
            }
        }

        // contract notes: every client-day of NSE numbered once, the serials without a gap
        const int noteDays = db.scalar(QStringLiteral("SELECT COUNT(DISTINCT CLIENTCODE) FROM {CUTRNMAST} WHERE EXCHANGE = 'NSE' "
                                                      "AND CLIENTCODE <> 'CLG01'")).toInt();
        QCOMPARE(printed.value(QStringLiteral("numbered")).size(), noteDays);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYCONT} WHERE EXCHANGE = 'NSE'")).toInt(), noteDays);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT PARTY_CD) FROM {CUPARTYCONT} WHERE EXCHANGE = 'NSE'")).toInt(), noteDays);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT CONTSLNO) FROM {CUPARTYCONT} WHERE EXCHANGE = 'NSE'")).toInt(), noteDays);
        QCOMPARE(db.scalar(QStringLiteral("SELECT MIN(CONTSLNO) FROM {CUPARTYCONT} WHERE EXCHANGE = 'NSE'")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT MAX(CONTSLNO) FROM {CUPARTYCONT} WHERE EXCHANGE = 'NSE'")).toInt(), noteDays);

        // the margins: posted once over, as one posting alone leaves them
        const QStringList margins = marginRows(db);
        QVERIFY(!margins.isEmpty());
        runDay(db, scenario, t.folder(), Step::Margins, Step::Margins);
        QCOMPARE(marginRows(db), margins);
        {
            db::Query q = db.query(QStringLiteral("SELECT SUM(COALESCE(DEBIT, 0)) - SUM(COALESCE(CREDIT, 0)) FROM {PARTYTRN} "
                                                  "WHERE BILLNO = 'CDSMarg' AND TRN_TYPE = 'M'"));
            QVERIFY(q.next());
            QVERIFY2(q.decimal(0).isZero(), qPrintable(q.decimal(0).toString()));
        }

        qInfo("%s: %d clients, %d trades per exchange; nine operators in %lld ms",
              test::TestDb::onPostgres() ? "PostgreSQL" : "SQLite", size.day.clients, size.day.tradesPerExchange, wallMs);
        for (const QString &f : figures)
            qInfo("  %s", qPrintable(f));
    }
};

} // namespace loadtest

using loadtest::LoadTest;
KOVRA_TEST(LoadTest)

#include "LoadTest.moc"
