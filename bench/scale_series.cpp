// The day's heavy steps as the day grows: the trade import (in full, with the
// transfer), the first daily bill run and the FIFO Proceed ("FIFO-2") of a
// day of 200,000 and 1,000,000 trades (and 5,000,000 with
// KOVRA_BENCH_SCALE_5M=1; KOVRA_BENCH_SCALE_STEPS="200000,400000" gives
// other steps), on each engine the run reaches (scripts/with-postgres for
// PostgreSQL). Each step runs in a process of its own that generates its
// company and day untimed, then runs the step once: its time and the
// program's peak resident memory during the step are printed, with the
// time per 100,000 trades against the first step's (linear: about 1.0) and
// the peak against the first step's (flat: about 1.0); beside it the peak
// of the program's own memory, without the company's file pages an engine
// maps in (SQLite maps up to 1 GB of the file). Each step of the import is
// followed by its floor on a company of the same day (see runImportFloor),
// with its own growth, and the import's time against it: the growth the
// engine itself shows on the declared tables beside the import's. That floor
// takes the file's fields as text, lighter than the legs as stored; the
// import's ratio to its whole floor is the import benchmark's. KOVRA_BENCH_SCALE_ONLY
// names one step (import, bill or fifo); KOVRA_BENCH_TRACE=1 prints the
// import's steps as they start.
#include "BareWrites.h"
#include "BenchSupport.h"
#include "BillRunBench.h"
#include "FifoDays.h"
#include "ImportMasters.h"
#include "RawLoad.h"
#include "charges/BillTypes.h"
#include "core/Decimal.h"
#include "db/BulkLoad.h"
#include "fifo/FifoRun.h"
#include "masters/ContractName.h"
#include "tradeimport/ImportRun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QTime>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace kovra;

namespace {

// ------------------------------------------------------------------ memory

long statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The peak of the program's own memory (its heap and stacks, not the pages
// of the company's files the engine maps in, which the resident peak counts
// too), read every 10 ms by a thread of its own.
std::atomic<long> g_anonPeakKb{0};

void sampleAnonymous(const std::atomic<bool> &stop)
{
    while (!stop.load()) {
        const long kb = statusKb("RssAnon:");
        long peak = g_anonPeakKb.load();
        while (kb > peak && !g_anonPeakKb.compare_exchange_weak(peak, kb)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Starts the peaks over from the memory held now, so that the step's own
// peaks are read after it (the generation before it may have held more).
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    g_anonPeakKb = statusKb("RssAnon:");
}

// ------------------------------------------------------------------ the import

const QDate kImportDay(2026, 12, 15);
constexpr int kImportClients = 20000;
const QStringList kSymbols = {QStringLiteral("USDINR"), QStringLiteral("EURINR"), QStringLiteral("GBPINR"), QStringLiteral("JPYINR")};
const QList<QDate> kExpiries = {QDate(2026, 12, 29), QDate(2027, 1, 27), QDate(2027, 2, 24)};

// The exchange's trade file of `trades` lines (the FTP layout), ten in a thousand the firm's own.
QString tradeFile(const QString &folder, int trades)
{
    const QString path = folder + QStringLiteral("/X_15122026_90871.TXT");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray buf;
    for (int i = 0; i < trades; ++i) {
        buf += bench::tradeLine(bench::kFtpTradeLayout, i, kImportClients, 500, kSymbols, kExpiries);
        if (buf.size() > (1 << 20)) {
            f.write(buf);
            buf.clear();
        }
    }
    f.write(buf);
    return path;
}

void setUpImportCompany(db::Database &db)
{
    schema::upgrade(db);
    db::Transaction tx(db);
    bench::setUpImportMasters(db, kImportClients, kSymbols, kExpiries);
    tx.commit();
}

double runImport(db::Database &db, const QString &folder, int trades)
{
    setUpImportCompany(db);
    const QString file = tradeFile(folder, trades);
    const tradeimport::ImportRequest r = bench::importRequest(QStringLiteral("NSE"), kImportDay, tradeimport::FileType::FtpFile, file);
    resetPeak();
    QElapsedTimer t;
    t.start();
    tradeimport::ImportRun run(db, {});
    run.setRecalculation([](db::Database &, const tradeimport::ImportRequest &) {});
    if (qEnvironmentVariableIsSet("KOVRA_BENCH_TRACE"))
        run.setProgress([&t, last = QString()](const QString &caption, qint64, qint64) mutable {
            // where the time goes: each step's caption as it starts
            if (caption != last)
                std::fprintf(stderr, "%8.3f s  %s\n", bench::msSince(t) / 1000.0, qPrintable(caption));
            last = caption;
        });
    const tradeimport::ImportOutcome out = run.run(r, {});
    const double ms = bench::msSince(t);
    if (!out.ok())
        qFatal("the import failed: %s", qPrintable(out.message));
    return ms;
}

// The import's floor on a company of the same day: the engine's raw load of
// the file's fields (every line read and split, its fields written as text
// into a plain table) and both trade rows of each leg written taking the
// masters' values, in one transaction, as an import is all or nothing. The
// legs come from an import with the transfer off, untimed.
double runImportFloor(db::Database &db, const QString &folder, int trades)
{
    setUpImportCompany(db);
    const QString file = tradeFile(folder, trades);
    db.exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N'"));
    {
        tradeimport::ImportRun run(db, {});
        run.setRecalculation([](db::Database &, const tradeimport::ImportRequest &) {});
        const tradeimport::ImportOutcome out =
            run.run(bench::importRequest(QStringLiteral("NSE"), kImportDay, tradeimport::FileType::FtpFile, file), {});
        if (!out.ok())
            qFatal("the validation failed: %s", qPrintable(out.message));
    }
    constexpr int kFields = 25; // of the FTP layout
    db::ensureTable(db, bench::rawTradesTable(kFields));
    resetPeak();
    QElapsedTimer t;
    t.start();
    db::Transaction tx(db);
    bench::loadRawTrades(db, file, kFields);
    bench::bareWrites(db, kImportDay, true);
    tx.commit();
    return bench::msSince(t);
}

// ------------------------------------------------------------------ the bill run

// The day's futures trades of 10,000 clients and their carried positions, as the bill run benchmark makes them.
void generateBillDay(db::Database &db, int trades)
{
    bench::generateFuturesDay(db, 10000, trades);
    db.refreshStatistics(QStringLiteral("CUTRNMAST"));
}

double runBill(db::Database &db, int trades)
{
    generateBillDay(db, trades);
    billing::BillRunRequest r;
    r.exchange = QStringLiteral("NSE");
    r.tradeDate = bench::kBillDay;
    r.postingDate = bench::kBillPosting;
    r.previousDay = bench::kBillPrevious;
    r.billType = charges::kDlyMtm;
    r.user = QStringLiteral("OP1");
    r.machine = QStringLiteral("bench");
    resetPeak();
    QElapsedTimer t;
    t.start();
    const billing::DayOutcome out = billing::PostDay(db, r);
    const double ms = bench::msSince(t);
    if (out.status != billing::DayOutcome::Status::Posted)
        qFatal("the bill run failed: %s", qPrintable(out.message));
    return ms;
}

// ------------------------------------------------------------------ the FIFO Proceed

// The two days' trades of 20,000 clients, as the FIFO benchmark makes them.
void generateFifoDays(db::Database &db, int trades)
{
    const int clients = 20000;
    schema::upgrade(db);
    bench::loadFifoDays(db, clients, std::max(2, trades / clients));
}

double runFifo(db::Database &db, int trades)
{
    generateFifoDays(db, trades);
    const fifo::ProceedRequest r = bench::fifoTwoDaysRequest();
    resetPeak();
    QElapsedTimer t;
    t.start();
    fifo::runProceed(db, fifo::planProceed(db, r));
    return bench::msSince(t);
}

// ------------------------------------------------------------------ the series

// In a process of its own: one step on a fresh company; prints "<ms> <peak
// kB> <own peak kB>".
int child(const QString &what, db::Engine engine, int trades)
{
    bench::Company company(engine, schema::foundationCatalogue());
    std::atomic<bool> stop{false};
    std::thread sampler(sampleAnonymous, std::cref(stop));
    double ms = 0;
    if (what == QLatin1String("import"))
        ms = runImport(company.db(), company.folder(), trades);
    else if (what == QLatin1String("floor"))
        ms = runImportFloor(company.db(), company.folder(), trades);
    else if (what == QLatin1String("bill"))
        ms = runBill(company.db(), trades);
    else
        ms = runFifo(company.db(), trades);
    const long peak = statusKb("VmHWM:");
    stop = true;
    sampler.join();
    std::printf("%.0f %ld %ld\n", ms, peak, g_anonPeakKb.load());
    return 0;
}

QList<int> steps()
{
    QList<int> out;
    for (const QString &s : qEnvironmentVariable("KOVRA_BENCH_SCALE_STEPS").split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (s.toInt() > 0)
            out << s.toInt();
    if (!out.isEmpty())
        return out;
    out = {200000, 1000000};
    if (qEnvironmentVariableIntValue("KOVRA_BENCH_SCALE_5M") > 0)
        out << 5000000;
    return out;
}

struct Point {
    int trades = 0;
    double ms = 0, peakMb = 0, ownMb = 0;
};

Point measure(const char *what, db::Engine e, int trades)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--step"), QLatin1String(what), QLatin1String(bench::engineName(e)), QString::number(trades)});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("the %s step of %d trades failed", what, trades);
    const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    return {trades, out.value(0).toDouble(), out.value(1).toDouble() / 1024.0, out.value(2).toDouble() / 1024.0};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--step") == 0)
        return child(QString::fromLatin1(argv[2]), qstrcmp(argv[3], "postgres") == 0 ? db::Engine::Postgres : db::Engine::Sqlite,
                     QByteArray(argv[4]).toInt());
    const QByteArray only = qgetenv("KOVRA_BENCH_SCALE_ONLY"); // import, bill or fifo; unset: all three
    std::printf("%-8s %-9s %10s %12s %14s %10s %10s %10s %10s %10s %10s\n", "engine", "step", "trades", "run ms", "ms / 100k",
                "x first", "peak MB", "x first", "own MB", "x first", "÷ floor");
    auto print = [](db::Engine e, const char *step, const QList<Point> &series, double floorMs) {
        const Point &p = series.last(), &f = series.first();
        const double per = p.ms * 100000.0 / p.trades, firstPer = f.ms * 100000.0 / f.trades;
        std::printf("%-8s %-9s %10d %12.0f %14.1f %10.2f %10.1f %10.2f %10.1f %10.2f", bench::engineName(e), step, p.trades, p.ms, per,
                    firstPer > 0 ? per / firstPer : 0, p.peakMb, f.peakMb > 0 ? p.peakMb / f.peakMb : 0, p.ownMb,
                    f.ownMb > 0 ? p.ownMb / f.ownMb : 0);
        if (floorMs > 0)
            std::printf(" %10.2f", p.ms / floorMs);
        std::printf("\n");
        std::fflush(stdout);
        if (floorMs > 0)
            bench::step(e, std::string("scale ") + step + " of " + std::to_string(p.trades) + " trades / its floor", p.ms, floorMs);
    };
    for (db::Engine e : bench::engines())
        for (const char *step : {"import", "bill", "fifo"}) {
            if (!only.isEmpty() && only != step)
                continue;
            // The import's series beside its floor's, each step's floor
            // measured right after it.
            const bool floor = qstrcmp(step, "import") == 0;
            QList<Point> series, floors;
            for (int n : steps()) {
                series << measure(step, e, n);
                if (floor)
                    floors << measure("floor", e, n);
                print(e, step, series, floor ? floors.last().ms : 0);
                if (floor)
                    print(e, "  floor", floors, 0);
            }
        }
    return 0;
}
