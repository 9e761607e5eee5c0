// Imports a bank's workbook of 50,000 receipts and payments (by default) and
// releases it: the rows staged and checked against the masters, then written
// as vouchers, numbered and posted to the ledger, in the release's one
// transaction; against plain bulk inserts of the same voucher and ledger rows
// in the same tables, on each engine.
#include "BenchSupport.h"

#include "accounts/VoucherImport.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "report/XlsxBook.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace kovra;

namespace {

const QDate kDay(2024, 4, 5);
constexpr int kClients = 1000;

int rows() { return bench::envInt("KOVRA_BENCH_VOUCHER_ROWS", 50000); }

QString clientCode(int i) { return QStringLiteral("C%1").arg(i % kClients, 5, 10, QLatin1Char('0')); }
bool receipt(int i) { return i % 2 == 0; }
Decimal amount(int i) { return Decimal(100 + i % 50); }

const QString &sheetFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("bank.xlsx"));
        report::XlsxBook book(p);
        const QStringList heads{QStringLiteral("BankCode"), QStringLiteral("Date"), QStringLiteral("Client"), QStringLiteral("Chqno"),
                                QStringLiteral("Narr"), QStringLiteral("filetype"), QStringLiteral("Amount"), QStringLiteral("Exch")};
        for (int c = 0; c < heads.size(); ++c)
            book.text(0, c, heads[c]);
        for (int i = 0; i < rows(); ++i) {
            book.text(i + 1, 0, QStringLiteral("HDFC01"));
            book.date(i + 1, 1, kDay, QStringLiteral("dd-MM-yyyy"));
            book.text(i + 1, 2, clientCode(i));
            book.number(i + 1, 3, Decimal(100000 + i), QStringLiteral("0"));
            book.text(i + 1, 4, QStringLiteral("bank entry"));
            book.text(i + 1, 5, receipt(i) ? QStringLiteral("R") : QStringLiteral("P"));
            book.number(i + 1, 6, amount(i), QStringLiteral("0.00"));
            book.text(i + 1, 7, QStringLiteral("NSE"));
        }
        book.close();
        return p;
    }();
    return path;
}

// A company that knows the sheet's clients, its bank and the day's series.
std::unique_ptr<bench::Company> company(db::Engine engine)
{
    auto c = std::make_unique<bench::Company>(engine, schema::fullCatalogue());
    db::Database &db = c->db();
    db::Transaction tx(db);
    db::BulkLoad load(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME")});
    for (int i = 0; i < kClients; ++i) {
        load.beginRow(i + 1);
        load.text(clientCode(i));
        load.text(clientCode(i));
    }
    load.beginRow(kClients + 1);
    load.text(QStringLiteral("HDFC01"));
    load.text(QStringLiteral("Bank"));
    load.finish();
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRFROM, FINYRTO, VOUCHERFLAG) VALUES ('NSE', ?, ?, 'N')"),
            {QDate(2024, 4, 1), QDate(2025, 3, 31)});
    db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('OP1')"));
    for (const char *type : {"BRV", "BPV"})
        db.exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE) VALUES ('A0424', ?)"), {QString::fromLatin1(type)});
    tx.commit();
    db.refreshStatistics(QStringLiteral("CUPARTYMST"));
    return c;
}

accounts::ImportContext context()
{
    accounts::ImportContext ctx;
    ctx.voucher.loginUser = QStringLiteral("OP1");
    ctx.voucher.finYrFrom = QDate(2024, 4, 1);
    ctx.voucher.finYrTo = QDate(2025, 3, 31);
    return ctx;
}

void BM_ImportAndRelease(benchmark::State &state, db::Engine engine)
{
    const QString file = sheetFile();
    for (auto _ : state) {
        state.PauseTiming();
        auto c = company(engine);
        state.ResumeTiming();
        const accounts::SheetImport in = accounts::importWorkbook(c->db(), context(), file, {});
        const accounts::ReleasePlan plan = accounts::planRelease(c->db(), context(), accounts::ImportSource::Sheet, in.runId);
        const accounts::ReleaseResult done = accounts::applyRelease(c->db(), context(), plan);
        state.PauseTiming();
        if (done.posted != rows() || c->db().scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN}")).toInt() != 2 * rows())
            state.SkipWithError("not every voucher was posted");
        c.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows();
}

// The least work: the same voucher rows and ledger rows written by the bulk load.
void BM_PlainInserts(benchmark::State &state, db::Engine engine)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto c = company(engine);
        state.ResumeTiming();
        db::Database &db = c->db();
        db::Transaction tx(db);
        {
            db::BulkLoad v(db, QStringLiteral("VOUFILE"),
                           {QStringLiteral("EXCHANGE"), QStringLiteral("VOUTYPE"), QStringLiteral("VOUDATE"), QStringLiteral("VOUNO"),
                            QStringLiteral("CONTROLNO"), QStringLiteral("CLIENTCODE"), QStringLiteral("NARR"), QStringLiteral("CHQNO"),
                            QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("BANKCASHCD"), QStringLiteral("USERID")});
            for (int i = 0; i < rows(); ++i) {
                v.beginRow(i + 1);
                v.text(QStringLiteral("NSE"));
                v.text(receipt(i) ? QStringLiteral("BRV") : QStringLiteral("BPV"));
                v.date(kDay);
                v.text(QStringLiteral("%1A0424%2").arg(receipt(i) ? QStringLiteral("BRV") : QStringLiteral("BPV")).arg(i, 7, 10, QLatin1Char('0')));
                v.integer(i + 1);
                v.text(clientCode(i));
                v.text(QStringLiteral("bank entry"));
                v.integer(100000 + i);
                v.number(receipt(i) ? Decimal() : amount(i));
                v.number(receipt(i) ? amount(i) : Decimal());
                v.text(QStringLiteral("HDFC01"));
                v.text(QStringLiteral("OP1"));
            }
            v.finish();
        }
        db::BulkLoad l(db, QStringLiteral("PARTYTRN"),
                       {QStringLiteral("EXCHANGE"), QStringLiteral("SEGMENT"), QStringLiteral("WDATE"), QStringLiteral("BILLNO"),
                        QStringLiteral("TRN_TYPE"), QStringLiteral("PARTY_CD"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"),
                        QStringLiteral("CONTROLNO")});
        for (int i = 0; i < rows(); ++i)
            for (const bool contra : {false, true}) {
                const bool credit = receipt(i) != contra;
                l.beginRow(2 * i + contra + 1);
                l.text(QStringLiteral("NSE"));
                l.text(QStringLiteral("NSE-SX"));
                l.date(kDay);
                l.text(QStringLiteral("V%1").arg(i));
                l.text(QStringLiteral("V"));
                l.text(contra ? QStringLiteral("HDFC01") : clientCode(i));
                l.number(credit ? Decimal() : amount(i));
                l.number(credit ? amount(i) : Decimal());
                l.integer(i + 1);
            }
        l.finish();
        tx.commit();
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    db::Clock::setFixed(QDateTime(kDay, QTime(10, 0)));
    for (db::Engine e : bench::engines()) {
        bench::add("ImportAndRelease", e, BM_ImportAndRelease)->Iterations(1);
        bench::add("PlainInserts", e, BM_PlainInserts)->Iterations(1);
        bench::ratio(std::string("import and release / plain inserts (") + bench::engineName(e) + ")",
                     bench::name("ImportAndRelease", e), bench::name("PlainInserts", e), 2.0);
    }
    return bench::run(argc, argv);
}
