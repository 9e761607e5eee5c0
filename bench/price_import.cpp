// The MCX closing-price file of one contract (1,000, 4,000 and 16,000 lines)
// imported through its reader, on each engine, beside its floor in the same
// run: the file's lines read and split, and the rows the import writes (the
// lines' and their copies under NSE) written to the day's prices in one
// transaction through the bulk-load service. Two files: the strikes of one
// option contract (NSE lists every other strike itself, so half the rows are
// copied under NSE), and a damaged file that repeats one futures line. Each run prints its time per line (us_per_line): the import
// is linear when that time holds as the file grows, as the last ratio of each
// file shows. SQLite, and PostgreSQL when the PG* variables name a server
// (scripts/with-postgres).
#include "BenchSupport.h"

#include "core/Decimal.h"
#include "db/BulkLoad.h"
#include "market/ClosingPrices.h"
#include "market/MarketFile.h"
#include "masters/ContractName.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace kovra;

namespace {

const QDate kDay(2026, 12, 15);
const QDate kExpiry(2026, 12, 29);
const int kSizes[] = {1000, 4000, 16000};

enum class Content { Strikes, Repeated };

const char *contentName(Content c) { return c == Content::Strikes ? "Strikes" : "Repeated"; }

// The strike of the file's line i (from 0): 0.0025 apart from 70.
Decimal strikeOf(int i) { return *Decimal::parse(QStringLiteral("70")) + *Decimal::parse(QStringLiteral("0.0025")) * Decimal(i); }

const QString &priceFile(Content content, int lines)
{
    static QTemporaryDir dir;
    static QHash<QString, QString> made;
    const QString name = QStringLiteral("BC%1_%2_%3.CSV").arg(kDay.toString(QStringLiteral("yyyyMMdd")), QLatin1String(contentName(content))).arg(lines);
    auto it = made.find(name);
    if (it != made.end())
        return *it;
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        if (content == Content::Strikes)
            text += QStringLiteral("15DEC2026,b,c,d,OPTCUR,USDINR,29DEC2026,h,%1,%2,1,1,1,1,1,1,1,1,1,1,0.%3,v\n")
                        .arg(strikeOf(i).toString(), i % 2 ? QStringLiteral("PE") : QStringLiteral("CE"))
                        .arg(1000 + i % 9000)
                        .toLatin1();
        else
            text += "15DEC2026,b,c,d,FUTCUR,USDINR,29DEC2026,h,0,,1,1,1,1,1,1,1,1,1,1,83.2500,v\n";
    }
    f.write(text);
    return *made.insert(name, path);
}

// Whether the import copies line i (from 0) under NSE: the puts of the odd
// strikes, which NSE lacks; never the futures line, which NSE prices.
bool copiedUnderNse(Content content, int i) { return content == Content::Strikes && i % 2 == 1; }

int copies(Content content, int lines)
{
    int n = 0;
    for (int i = 0; i < lines; ++i)
        n += copiedUnderNse(content, i);
    return n;
}

// A company of the day's prices: the exchanges' parameters, and NSE's own
// prices of every other strike (the futures' too) of the contract.
std::unique_ptr<bench::Company> company(db::Engine engine, int lines)
{
    auto c = std::make_unique<bench::Company>(engine, schema::fullCatalogue());
    db::Database &db = c->db();
    db::Transaction tx(db);
    for (const char *x : {"NSE", "MCX"})
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES (?)"), {QString::fromLatin1(x)});
    db::BulkLoad load(db, QStringLiteral("CUDAILYPRICE"),
                      {QStringLiteral("WDATE"), QStringLiteral("CONTNAME"), QStringLiteral("STRIKEPRICE"), QStringLiteral("CLOSPRICE"),
                       QStringLiteral("EXPIRYDATE"), QStringLiteral("OPTIONTYPE"), QStringLiteral("EXCHANGE")});
    const auto row = [&](const QString &instrument, const Decimal &strike, const QString &type) {
        load.beginRow(0);
        load.date(kDay);
        load.text(masters::contractName(instrument, QStringLiteral("USDINR"), kExpiry));
        load.number(strike);
        load.number(*Decimal::parse(QStringLiteral("0.5")));
        load.date(kExpiry);
        load.text(type);
        load.text(QStringLiteral("NSE"));
    };
    row(QStringLiteral("FUTCUR"), Decimal(), QStringLiteral("FX"));
    for (int i = 0; i < lines; i += 2)
        row(QStringLiteral("OPTCUR"), strikeOf(i), QStringLiteral("CE"));
    load.finish();
    tx.commit();
    db.refreshStatistics(QStringLiteral("CUDAILYPRICE"));
    return c;
}

market::PriceRequest request(const QString &path)
{
    market::PriceRequest r;
    r.exchange = QStringLiteral("MCX");
    r.tradeDate = kDay;
    r.path = path;
    r.user = QStringLiteral("OP1");
    return r;
}

// The run's lines, the rows it wrote, and its time per line in microseconds.
void counters(benchmark::State &state, int lines, int rows, qint64 nanoseconds)
{
    state.counters["lines"] = lines;
    state.counters["rows"] = rows;
    state.counters["us_per_line"] = double(nanoseconds) / 1000.0 / (double(lines) * double(state.iterations()));
}

// The reader's import: the file checked and planned, then the day replaced
// (the MCX rows, their symbol prices and their copies under NSE).
void priceImport(benchmark::State &state, db::Engine engine, Content content, int lines)
{
    const QString &file = priceFile(content, lines);
    int rows = 0;
    qint64 ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = company(engine, lines);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const market::PricePlan plan = market::planPriceImport(c->db(), market::PriceFormat::Mcx, request(file));
        const qint64 planned = t.nsecsElapsed();
        market::applyPriceImport(c->db(), plan);
        ns += t.nsecsElapsed();
        // KOVRA_BENCH_TRACE: where the time goes, the file read and checked, then the day written.
        if (qEnvironmentVariableIsSet("KOVRA_BENCH_TRACE"))
            std::fprintf(stderr, "%s %d lines: planned in %.3f s, written in %.3f s\n", contentName(content), lines,
                         double(planned) / 1e9, double(t.nsecsElapsed() - planned) / 1e9);
        state.PauseTiming();
        db::Database &db = c->db();
        rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUDAILYPRICE} WHERE EXCHANGE = 'MCX'")).toInt();
        const int copied = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUDAILYPRICE} WHERE COPIED_FROM = 'MCX'")).toInt();
        if (rows != lines || copied != copies(content, lines))
            state.SkipWithError("not every line was imported and copied");
        rows += copied;
        c.reset();
        state.ResumeTiming();
    }
    counters(state, lines, rows, ns);
}

// The least the import must do: the file's lines read and split, and the
// rows it writes (each line's, and the copy under NSE of those NSE lacks)
// written to the day's prices in one transaction through the bulk-load
// service, committed.
void floorRun(benchmark::State &state, db::Engine engine, Content content, int lines)
{
    const QString &file = priceFile(content, lines);
    qint64 ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = company(engine, lines);
        db::Database &db = c->db();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const market::TextFile text = market::TextFile::read(file);
        db::Transaction tx(db);
        db::BulkLoad load(db, QStringLiteral("CUDAILYPRICE"),
                          {QStringLiteral("WDATE"), QStringLiteral("CONTNAME"), QStringLiteral("STRIKEPRICE"),
                           QStringLiteral("CLOSPRICE"), QStringLiteral("EXPIRYDATE"), QStringLiteral("OPTIONTYPE"),
                           QStringLiteral("EXCHANGE")});
        for (const market::FileLine &l : text.lines()) {
            const QStringList f = market::splitFields(l.text);
            const QString name = f.at(4) + f.at(5) + f.at(6);
            const Decimal strike = Decimal::parse(f.at(8)).value_or(Decimal()), close = Decimal::parse(f.at(20)).value_or(Decimal());
            const QString type = f.at(9).isEmpty() ? QStringLiteral("FX") : f.at(9);
            for (const char *exchange : {"MCX", "NSE"}) {
                if (*exchange == 'N' && !copiedUnderNse(content, int(l.number - 1)))
                    break;
                load.beginRow(l.number);
                load.date(kDay);
                load.text(name);
                load.number(strike);
                load.number(close);
                load.date(kExpiry);
                load.text(type);
                load.text(QByteArrayView(exchange));
            }
        }
        load.finish();
        tx.commit();
        ns += t.nsecsElapsed();
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    counters(state, lines, lines + copies(content, lines), ns);
}

std::string baseName(const char *what, Content content, int lines)
{
    return std::string(what) + contentName(content) + "_" + std::to_string(lines);
}

void registerRun(const std::string &name, std::function<void(benchmark::State &)> run)
{
    bench::repeated(benchmark::RegisterBenchmark(name.c_str(), std::move(run))->Unit(benchmark::kMillisecond)->UseRealTime());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int smallest = kSizes[0], largest = kSizes[std::size(kSizes) - 1];
    for (db::Engine e : bench::engines()) {
        const std::string engine = bench::engineName(e);
        for (Content content : {Content::Strikes, Content::Repeated}) {
            const std::string file = contentName(content);
            for (int lines : kSizes) {
                const std::string import = bench::name(baseName("Import", content, lines), e),
                                  floor = bench::name(baseName("Floor", content, lines), e);
                registerRun(import, [e, content, lines](benchmark::State &s) { priceImport(s, e, content, lines); });
                registerRun(floor, [e, content, lines](benchmark::State &s) { floorRun(s, e, content, lines); });
                bench::ratio("import / floor, " + file + " " + std::to_string(lines) + " lines, " + engine, import, floor, 3.0);
            }
            const std::string growth = std::to_string(largest) + " / " + std::to_string(smallest) + " lines, " + file + ", " + engine;
            bench::ratio("import per line, " + growth, bench::name(baseName("Import", content, largest), e),
                         bench::name(baseName("Import", content, smallest), e), 1.5, "us_per_line");
        }
    }
    return bench::run(argc, argv);
}
