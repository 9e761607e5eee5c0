// Imports a bank's workbook of 50,000 receipts and payments (by default) and
// releases it: the rows staged and checked against the masters, then written
// as vouchers, numbered and posted to the ledger, in the release's one
// transaction; against plain bulk inserts of the same voucher and ledger rows
// in the same tables, against the least work the import and release must do
// (the sheet read; the staged, voucher, ledger and log rows bulk inserted),
// and against the floor the release's posting sets (the least work with the
// voucher rows posted by the release's posting), on each engine.
#include "BenchSupport.h"

#include "accounts/VoucherImport.h"
#include "accounts/WorkbookSheet.h"
#include "common/VoucherRelease.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "report/XlsxBook.h"

#include <QCoreApplication>

#include <cstdio>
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

// The sheet's voucher rows written by the bulk load in the caller's
// transaction: numbered, or waiting "UnPosted" for the release's posting.
void voucherRows(db::Database &db, bool numbered)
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
        v.text(numbered ? QStringLiteral("%1A0424%2").arg(receipt(i) ? QStringLiteral("BRV") : QStringLiteral("BPV")).arg(i, 7, 10, QLatin1Char('0'))
                        : QStringLiteral("UnPosted"));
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

// The ledger rows of the vouchers (PARTYTRN), or their log rows
// (VOUFILE_LOG), written by the bulk load in the caller's transaction.
void ledgerRows(db::Database &db, const QString &table)
{
    const bool ledger = table == QLatin1String("PARTYTRN");
    QStringList columns{QStringLiteral("EXCHANGE"), QStringLiteral("WDATE"), QStringLiteral("BILLNO"), QStringLiteral("PARTY_CD"),
                        QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("CONTROLNO")};
    if (ledger)
        columns << QStringLiteral("SEGMENT") << QStringLiteral("TRN_TYPE");
    db::BulkLoad l(db, table, columns);
    for (int i = 0; i < rows(); ++i)
        for (const bool contra : {false, true}) {
            const bool credit = receipt(i) != contra;
            l.beginRow(2 * i + contra + 1);
            l.text(QStringLiteral("NSE"));
            l.date(kDay);
            l.text(QStringLiteral("V%1").arg(i));
            l.text(contra ? QStringLiteral("HDFC01") : clientCode(i));
            l.number(credit ? Decimal() : amount(i));
            l.number(credit ? amount(i) : Decimal());
            l.integer(i + 1);
            if (ledger) {
                l.text(QStringLiteral("NSE-SX"));
                l.text(QStringLiteral("V"));
            }
        }
    l.finish();
}

// The same voucher rows and ledger rows (and, with `log`, the ledger's log
// rows) written by the bulk load, in the caller's transaction.
void plainRows(db::Database &db, bool log)
{
    voucherRows(db, true);
    ledgerRows(db, QStringLiteral("PARTYTRN"));
    if (log)
        ledgerRows(db, QStringLiteral("VOUFILE_LOG"));
}

// The sheet read and its rows staged by the bulk load, as the import must.
void readAndStage(db::Database &db, const QString &file)
{
    const QList<QVariantList> sheet = accounts::readWorkbookFirstSheet(file, MissingFileWords::named());
    db::BulkLoad s(db, QStringLiteral("VOU_BANK_IMP"),
                   {QStringLiteral("RUNID"), QStringLiteral("LAYOUT"), QStringLiteral("VOUKEY"), QStringLiteral("VOUTYPE"),
                    QStringLiteral("VOUDATE"), QStringLiteral("CLIENTCODE"), QStringLiteral("NARR"), QStringLiteral("DEBIT"),
                    QStringLiteral("CREDIT"), QStringLiteral("CHQNO"), QStringLiteral("EXCHANGE"), QStringLiteral("BANKCD"),
                    QStringLiteral("LINENO")});
    for (int i = 0; i < rows(); ++i) {
        s.beginRow(i + 1);
        s.integer(1);
        s.text(QStringLiteral("B"));
        s.integer(i + 1);
        s.text(receipt(i) ? QStringLiteral("BRV") : QStringLiteral("BPV"));
        s.date(kDay);
        s.text(sheet.value(i + 1).value(2).toString());
        s.text(QStringLiteral("bank entry"));
        s.number(receipt(i) ? Decimal() : amount(i));
        s.number(receipt(i) ? amount(i) : Decimal());
        s.text(QString::number(100000 + i));
        s.text(QStringLiteral("NSE"));
        s.text(QStringLiteral("HDFC01"));
        s.integer(i + 2);
    }
    s.finish();
}

// Times `work` in one transaction on a fresh company, leaving the company's
// making and removal out; `work` returns what went wrong, or nothing.
template <typename Work>
void timeInFreshCompany(benchmark::State &state, db::Engine engine, Work work)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto c = company(engine);
        state.ResumeTiming();
        db::Transaction tx(c->db());
        const std::string error = work(c->db());
        tx.commit();
        state.PauseTiming();
        if (!error.empty())
            state.SkipWithError(error.c_str());
        c.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows();
}

// The baseline: the same voucher rows and ledger rows written by the bulk load.
void BM_PlainInserts(benchmark::State &state, db::Engine engine)
{
    timeInFreshCompany(state, engine, [](db::Database &db) {
        plainRows(db, false);
        return std::string();
    });
}

// The least the import and release must do: read the sheet, and write the
// staged rows, the voucher rows, the ledger rows and their log rows by the
// bulk load (the voucher rows written numbered, so no stamp is counted).
void BM_RequiredRows(benchmark::State &state, db::Engine engine)
{
    const QString file = sheetFile();
    timeInFreshCompany(state, engine, [&file](db::Database &db) {
        readAndStage(db, file);
        plainRows(db, true);
        return std::string();
    });
}

// The floor as the release stands: the least work, save that the voucher
// rows wait "UnPosted" and the release's own posting numbers them and
// writes (and logs) their ledger rows, as it does for any import.
void BM_LeastWorkPosted(benchmark::State &state, db::Engine engine)
{
    const QString file = sheetFile();
    timeInFreshCompany(state, engine, [&file](db::Database &db) {
        readAndStage(db, file);
        voucherRows(db, false);
        db.refreshStatistics(QStringLiteral("VOUFILE"));
        QList<VoucherKey> keys;
        keys.reserve(rows());
        for (int i = 0; i < rows(); ++i)
            keys << VoucherKey{kDay, receipt(i) ? QStringLiteral("BRV") : QStringLiteral("BPV"), QStringLiteral("NSE"), i + 1,
                               QStringLiteral("A0424")};
        const qint64 posted = PostVoucherSet(db, keys, VoucherNumbering::BySeries, {}).vouchers;
        return posted == rows() ? std::string() : std::string("not every voucher was posted");
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    db::Clock::setFixed(QDateTime(kDay, QTime(10, 0)));
    for (db::Engine e : bench::engines()) {
        bench::repeated(bench::add("ImportAndRelease", e, BM_ImportAndRelease));
        bench::repeated(bench::add("PlainInserts", e, BM_PlainInserts));
        bench::repeated(bench::add("RequiredRows", e, BM_RequiredRows));
        bench::repeated(bench::add("LeastWorkPosted", e, BM_LeastWorkPosted));
        bench::ratio(std::string("import and release / plain inserts (") + bench::engineName(e) + ")",
                     bench::name("ImportAndRelease", e), bench::name("PlainInserts", e), 2.0);
        // what the staged, voucher, ledger and log rows and the sheet's reading cost at the least
        bench::ratio(std::string("least work / plain inserts (") + bench::engineName(e) + ")", bench::name("RequiredRows", e),
                     bench::name("PlainInserts", e), 2.0);
        bench::ratio(std::string("import and release / least work (") + bench::engineName(e) + ")", bench::name("ImportAndRelease", e),
                     bench::name("RequiredRows", e), 1.25);
        // the floor: the least work with the release's posting in place of the bulk-loaded ledger and log rows
        bench::ratio(std::string("floor (least work, posted) / plain inserts (") + bench::engineName(e) + ")",
                     bench::name("LeastWorkPosted", e), bench::name("PlainInserts", e), 2.0);
        bench::ratio(std::string("import and release / floor (") + bench::engineName(e) + ")", bench::name("ImportAndRelease", e),
                     bench::name("LeastWorkPosted", e), 1.25);
    }
    const int rc = bench::run(argc, argv);
    std::printf("floor: \"floor (least work, posted)\" beside the goal: an import must read the sheet, stage its rows and log every "
                "ledger row, and its vouchers are numbered and posted by the release's own posting,\n       so it cannot come "
                "nearer the plain inserts than that floor while the posting costs what it does.\n");
    return rc;
}
