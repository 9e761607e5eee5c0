// The closing-price files of one contract (1,000, 4,000 and 16,000 lines)
// imported through their readers, on each engine, beside their floor in the
// same run: the file's lines read and split, the day's rows the file replaces
// deleted, and the rows the import writes (the lines' and their copies under
// NSE) written to the day's prices in one transaction through the bulk-load
// service. The files: MCX's strikes of one option contract (NSE lists every
// other strike itself, so half the rows are copied under NSE) and a damaged
// MCX file that repeats one futures line; BSE's daily (MS/BC) and settlement
// files of the strikes of one option contract imported again, onto a day that
// holds their earlier import and NSE's every other strike (under the NSE
// clearing house the daily file's puts are copied under NSE). Each run prints
// its time per line (us_per_line): the import is linear when that time holds
// as the file grows, as the last ratio of each file shows. SQLite, and
// PostgreSQL when the PG* variables name a server (scripts/with-postgres).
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

enum class Content { Strikes, Repeated, BseDaily, BseSett };

const char *contentName(Content c)
{
    switch (c) {
    case Content::Strikes: return "Strikes";
    case Content::Repeated: return "Repeated";
    case Content::BseDaily: return "BseDaily";
    case Content::BseSett: return "BseSett";
    }
    return "";
}

bool bse(Content c) { return c == Content::BseDaily || c == Content::BseSett; }

const char *exchangeOf(Content c) { return bse(c) ? "BSE" : "MCX"; }

market::PriceFormat formatOf(Content c)
{
    return c == Content::BseDaily ? market::PriceFormat::BseDaily
           : c == Content::BseSett ? market::PriceFormat::BseSett
                                    : market::PriceFormat::Mcx;
}

// Where a line's fields stand (from 0): contract (instrument, symbol, expiry), strike, option type, close.
struct Layout {
    int instrument, strike, option, close;
};

Layout layoutOf(Content c)
{
    return c == Content::BseDaily ? Layout{1, 4, 5, 18} : c == Content::BseSett ? Layout{2, 5, 6, 7} : Layout{4, 8, 9, 20};
}

QString optionOf(int i) { return i % 2 ? QStringLiteral("PE") : QStringLiteral("CE"); }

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
        const QString strike = strikeOf(i).toString();
        const int close = 1000 + i % 9000;
        switch (content) {
        case Content::Strikes:
            text += QStringLiteral("15DEC2026,b,c,d,OPTCUR,USDINR,29DEC2026,h,%1,%2,1,1,1,1,1,1,1,1,1,1,0.%3,v\n")
                        .arg(strike, optionOf(i))
                        .arg(close)
                        .toLatin1();
            break;
        case Content::Repeated:
            text += "15DEC2026,b,c,d,FUTCUR,USDINR,29DEC2026,h,0,,1,1,1,1,1,1,1,1,1,1,83.2500,v\n";
            break;
        case Content::BseDaily:
            text += QStringLiteral("15-12-2026,OPTCUR,USDINR,29-12-2026,%1,%2,1,1,1,1,1,1,1,1,1,1,1,1,0.%3\n")
                        .arg(strike, optionOf(i))
                        .arg(close)
                        .toLatin1();
            break;
        case Content::BseSett:
            text += QStringLiteral("15-12-2026,S,OPTCUR,USDINR,29-12-2026,%1,%2,0.%3\n").arg(strike, optionOf(i)).arg(close).toLatin1();
            break;
        }
    }
    f.write(text);
    return *made.insert(name, path);
}

// Whether the import copies line i (from 0) under NSE: the puts of the odd
// strikes, which NSE lacks; never the futures line, which NSE prices, nor a
// settlement file's lines.
bool copiedUnderNse(Content content, int i)
{
    return (content == Content::Strikes || content == Content::BseDaily) && i % 2 == 1;
}

int copies(Content content, int lines)
{
    int n = 0;
    for (int i = 0; i < lines; ++i)
        n += copiedUnderNse(content, i);
    return n;
}

// A company of the day's prices: the exchanges' parameters (the day cleared
// by the NSE clearing house), NSE's own prices of every other strike (the
// futures' too) of the contract, and for a BSE file its earlier import: the
// rows of its lines and their copies under NSE.
std::unique_ptr<bench::Company> company(db::Engine engine, Content content, int lines)
{
    auto c = std::make_unique<bench::Company>(engine, schema::fullCatalogue());
    db::Database &db = c->db();
    db::Transaction tx(db);
    for (const char *x : {"NSE", "MCX", "BSE"})
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES (?)"), {QString::fromLatin1(x)});
    db.exec(QStringLiteral("UPDATE {CUPARA} SET CLEARING_STARTDATE = ? WHERE EXCHANGE = 'NSE'"), {kDay.addYears(-1)});
    db::BulkLoad load(db, QStringLiteral("CUDAILYPRICE"),
                      {QStringLiteral("WDATE"), QStringLiteral("CONTNAME"), QStringLiteral("STRIKEPRICE"), QStringLiteral("CLOSPRICE"),
                       QStringLiteral("EXPIRYDATE"), QStringLiteral("OPTIONTYPE"), QStringLiteral("EXCHANGE"), QStringLiteral("COPIED_FROM")});
    const auto row = [&](const QString &instrument, const Decimal &strike, const QString &type, const char *exchange,
                         const char *copiedFrom) {
        load.beginRow(0);
        load.date(kDay);
        load.text(masters::contractName(instrument, QStringLiteral("USDINR"), kExpiry));
        load.number(strike);
        load.number(*Decimal::parse(QStringLiteral("0.5")));
        load.date(kExpiry);
        load.text(type);
        load.text(QByteArrayView(exchange));
        load.text(QByteArrayView(copiedFrom));
    };
    row(QStringLiteral("FUTCUR"), Decimal(), QStringLiteral("FX"), "NSE", "");
    for (int i = 0; i < lines; i += 2)
        row(QStringLiteral("OPTCUR"), strikeOf(i), QStringLiteral("CE"), "NSE", "");
    if (bse(content))
        for (int i = 0; i < lines; ++i) {
            row(QStringLiteral("OPTCUR"), strikeOf(i), optionOf(i), "BSE", "");
            if (copiedUnderNse(content, i))
                row(QStringLiteral("OPTCUR"), strikeOf(i), optionOf(i), "NSE", "BSE");
        }
    load.finish();
    tx.commit();
    db.refreshStatistics(QStringLiteral("CUDAILYPRICE"));
    return c;
}

market::PriceRequest request(Content content, const QString &path)
{
    market::PriceRequest r;
    r.exchange = QString::fromLatin1(exchangeOf(content));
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
// (the exchange's rows, their symbol prices and their copies under NSE).
void priceImport(benchmark::State &state, db::Engine engine, Content content, int lines)
{
    const QString &file = priceFile(content, lines);
    int rows = 0;
    qint64 ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = company(engine, content, lines);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const market::PricePlan plan = market::planPriceImport(c->db(), formatOf(content), request(content, file));
        const qint64 planned = t.nsecsElapsed();
        market::applyPriceImport(c->db(), plan);
        ns += t.nsecsElapsed();
        // KOVRA_BENCH_TRACE: where the time goes, the file read and checked, then the day written.
        if (qEnvironmentVariableIsSet("KOVRA_BENCH_TRACE"))
            std::fprintf(stderr, "%s %d lines: planned in %.3f s, written in %.3f s\n", contentName(content), lines,
                         double(planned) / 1e9, double(t.nsecsElapsed() - planned) / 1e9);
        state.PauseTiming();
        db::Database &db = c->db();
        const QString exchange = QString::fromLatin1(exchangeOf(content));
        rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUDAILYPRICE} WHERE EXCHANGE = ?"), {exchange}).toInt();
        const int copied = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUDAILYPRICE} WHERE COPIED_FROM = ?"), {exchange}).toInt();
        if (rows != lines || copied != copies(content, lines))
            state.SkipWithError("not every line was imported and copied");
        rows += copied;
        c.reset();
        state.ResumeTiming();
    }
    counters(state, lines, rows, ns);
}

// The least the import must do: the file's lines read and split, the day's
// rows it replaces deleted (a BSE file's earlier import, every row of it, and
// its copies under NSE), and the rows it writes (each line's, and the copy
// under NSE of those NSE lacks) written to the day's prices in one
// transaction through the bulk-load service, committed.
void floorRun(benchmark::State &state, db::Engine engine, Content content, int lines)
{
    const QString &file = priceFile(content, lines);
    qint64 ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = company(engine, content, lines);
        db::Database &db = c->db();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const market::TextFile text = market::TextFile::read(file, MissingFileWords::named());
        const Layout at = layoutOf(content);
        const QByteArray exchange(exchangeOf(content));
        db::Transaction tx(db);
        if (bse(content))
            db.exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE WDATE = ? AND (EXCHANGE = ? OR COPIED_FROM = ?)"),
                    {kDay, QString::fromLatin1(exchange), QString::fromLatin1(exchange)});
        db::BulkLoad load(db, QStringLiteral("CUDAILYPRICE"),
                          {QStringLiteral("WDATE"), QStringLiteral("CONTNAME"), QStringLiteral("STRIKEPRICE"),
                           QStringLiteral("CLOSPRICE"), QStringLiteral("EXPIRYDATE"), QStringLiteral("OPTIONTYPE"),
                           QStringLiteral("EXCHANGE")});
        for (const market::FileLine &l : text.lines()) {
            const QStringList f = market::splitFields(l.text);
            const QString name = f.at(at.instrument) + f.at(at.instrument + 1) + f.at(at.instrument + 2);
            const Decimal strike = Decimal::parse(f.at(at.strike)).value_or(Decimal()),
                          close = Decimal::parse(f.at(at.close)).value_or(Decimal());
            const QString type = f.at(at.option).isEmpty() ? QStringLiteral("FX") : f.at(at.option);
            for (const QByteArrayView x : {QByteArrayView(exchange), QByteArrayView("NSE")}) {
                if (x == "NSE" && !copiedUnderNse(content, int(l.number - 1)))
                    break;
                load.beginRow(l.number);
                load.date(kDay);
                load.text(name);
                load.number(strike);
                load.number(close);
                load.date(kExpiry);
                load.text(type);
                load.text(x);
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
        for (Content content : {Content::Strikes, Content::Repeated, Content::BseDaily, Content::BseSett}) {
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
