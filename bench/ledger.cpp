// The financial ledger of every client over a year of 1,000,000 ledger rows
// (2,000 clients, a quarter of them with a daily margin account whose rows are
// among the million), read to the last row; against a plain select of the
// same entries, on each engine.
#include "BenchSupport.h"

#include "common/LedgerQuery.h"
#include "db/BulkLoad.h"
#include "schema/Schema.h"

#include <QCoreApplication>

using namespace kovra;

namespace {

constexpr int kRows = 1000000;
constexpr int kClients = 2000;
// Both ends are included, which makes 365 days. The rows are dated kFrom plus 0 to 364 days, so
// this range takes in the whole ledger.
const QDate kFrom(2024, 4, 1);
const QDate kTo(2025, 3, 31);

// Pads to five digits: client(7) is C00007. The master, the fixes and the entries must agree on
// these codes, since the plain select joins on them.
QString client(int i) { return QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')); }
QString marginAccount(int i) { return QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0')); }

void fill(db::Database &db)
{
    db::Transaction tx(db);
    {
        db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"),
                             {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("BRANCHIND")});
        for (int i = 0; i < kClients; ++i) {
            parties.beginRow(i);
            parties.text(client(i));
            parties.text(QStringLiteral("Client number %1").arg(i));
            parties.text(i % 2 ? QStringLiteral("MUM") : QStringLiteral("DEL"));
            // Clients 0, 4, 8 and so on get a second master row, 2,500 rows in all. Without it the
            // inner join in BM_PlainSelect would drop the entries booked on an M code.
            if (i % 4 == 0) {
                parties.beginRow(i);
                parties.text(marginAccount(i));
                parties.text(QStringLiteral("Margin account %1").arg(i));
                parties.text(QStringLiteral("HO"));
            }
        }
        parties.finish();
        db::BulkLoad fixes(db, QStringLiteral("CUPARTYMST_FIXES"),
                           {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"), QStringLiteral("OPBAL"),
                            QStringLiteral("DAILYMARGINACCOUNTCODE")});
        for (int i = 0; i < kClients; ++i) {
            for (const char *exchange : {"NSE", "MCX"}) {
                fixes.beginRow(i);
                fixes.text(client(i));
                fixes.text(QByteArrayView(exchange));
                fixes.number(FixedDecimal{(i % 7 - 3) * 10000, 2});
                // The first letter tells NSE from MCX, so the account code stands on the client's
                // NSE row and the MCX row has null.
                if (i % 4 == 0 && exchange[0] == 'N')
                    fixes.text(marginAccount(i));
                else
                    fixes.null();
            }
        }
        fixes.finish();
        // Values are written in the order of this column list. That is why each entry writes a
        // null for the side it does not use: leaving it out would shift CHQNO into an amount
        // column.
        db::BulkLoad entries(db, QStringLiteral("PARTYTRN"),
                             {QStringLiteral("PARTY_CD"), QStringLiteral("WDATE"), QStringLiteral("EXCHANGE"),
                              QStringLiteral("NARR"), QStringLiteral("BILLNO"), QStringLiteral("TRN_TYPE"),
                              QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("CHQNO")});
        for (int i = 0; i < kRows; ++i) {
            // 20 divides 2,000, so the margin test comes down to i % 20 == 0: 50,000 rows, 500 for
            // each of M00000, M00020, M00040 and so on.
            const int c = i % kClients;
            const bool margin = i % 5 == 0 && c % 4 == 0; // the margin accounts' own rows
            entries.beginRow(i);
            entries.text(margin ? marginAccount(c) : client(c));
            // i / kClients counts the rounds through the client list, 0 to 499. Round 364 falls on
            // 31 March; rounds 365 to 499 wrap to the first 135 days, which hold 4,000 rows each
            // instead of 2,000.
            entries.date(kFrom.addDays((i / kClients) % 365));
            entries.text(QByteArrayView(i % 3 ? "NSE" : "MCX"));
            entries.text(QByteArrayView(i % 10 == 0 ? "MCX bill of the day" : "Contract settlement"));
            entries.text(QByteArrayView(i % 10 == 0 ? "DLYMTM/0001" : (i % 10 == 1 ? "CDSMarg" : "JV1-0001")));
            entries.text(QByteArrayView(i % 2 ? "V" : "B"));
            // kClients is even, so a client's rows share one parity: odd clients have debits
            // alone, even ones credits alone.
            if (i % 2) {
                entries.number(FixedDecimal{1000 + i % 977, 2});
                entries.null();
            } else {
                entries.null();
                entries.number(FixedDecimal{2000 + i % 911, 2});
            }
            entries.integer(i);
        }
        entries.finish();
    }
    db.exec(QStringLiteral("INSERT INTO {REPORTMSG} (REPORTTYPE, REPORTFOOTER) VALUES ('Financial Ledger', "
                           "'Errors and omissions excepted. Please report differences within seven days.')"));
    tx.commit();
}

db::Catalogue catalogue()
{
    return schema::fullCatalogue();
}

// One filled company per engine, kept between benchmarks so that both read the same rows and the
// million rows are loaded once.
std::map<db::Engine, std::unique_ptr<bench::Company>> made;

bench::Company &company(db::Engine e)
{
    auto &c = made[e];
    if (!c) {
        c = std::make_unique<bench::Company>(e, catalogue());
        fill(c->db());
        // A server keeps its statistics current by itself; here it is asked at once.
        if (e == db::Engine::Postgres)
            for (const char *t : {"PARTYTRN", "CUPARTYMST", "CUPARTYMST_FIXES"})
                c->db().exec(QStringLiteral("ANALYZE {%1}").arg(QLatin1String(t)));
    }
    return *c;
}

// Every value of every row, as a report reads them.
qint64 readAll(db::Query &q)
{
    qint64 rows = 0;
    const int n = q.columnCount();
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    return rows;
}

void BM_Ledger(benchmark::State &state, db::Engine e)
{
    // The first call builds and fills the company; it stands before the timed loop, so loading is
    // not measured.
    db::Database &db = company(e).db();
    FinLedgerArgs a;
    a.FromDate = kFrom;
    a.ToDate = kTo;
    a.Exchange = QStringLiteral("All");
    // The columns a ledger report shows, by name.
    const QStringList shown{QStringLiteral("party_cd"), QStringLiteral("par_name"), QStringLiteral("wdate"),
                            QStringLiteral("NARR"),     QStringLiteral("billno"),   QStringLiteral("chqno"),
                            QStringLiteral("debit"),    QStringLiteral("credit"),   QStringLiteral("total"),
                            QStringLiteral("MarginBal")};
    qint64 rows = 0;
    if (qEnvironmentVariableIsSet("KOVRA_BENCH_EXPLAIN")) {
        // The plan, for looking into; values written in (a server cannot explain a prepared statement).
        const BuiltQuery b = BuildFinLedgerQuery(db, a);
        QString text = b.sql;
        // Each pass replaces the first question mark left, so the binds must come in the order of
        // their placeholders, and no value may hold a question mark itself.
        for (const QVariant &v : b.binds) {
            const QString literal = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
            text.replace(text.indexOf(QLatin1Char('?')), 1, QLatin1Char('\'') + literal + QLatin1Char('\''));
        }
        // EXPLAIN ANALYZE really runs the statement on PostgreSQL, while SQLite's EXPLAIN QUERY
        // PLAN only plans it.
        auto q = db.query((e == db::Engine::Postgres ? QStringLiteral("EXPLAIN ANALYZE ") : QStringLiteral("EXPLAIN QUERY PLAN "))
                          + text);
        // The plan text is PostgreSQL's single column and the last of SQLite's, so the last column
        // serves both.
        while (q.next())
            std::printf("%s\n", qPrintable(q.value(q.columnCount() - 1).toString()));
    }
    for (auto _ : state) {
        const BuiltQuery b = BuildFinLedgerQuery(db, a);
        auto q = db.query(b.sql, b.binds);
        // Reset on each pass, so the counter reports the rows of one reading and not the sum of
        // three.
        rows = 0;
        while (q.next()) {
            // Columns are looked up by name for each row, and that lookup counts in the time; the
            // plain select reads by position.
            for (const QString &c : shown)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
    }
    state.counters["rows"] = double(rows);
}

void BM_PlainSelect(benchmark::State &state, db::Engine e)
{
    db::Database &db = company(e).db();
    qint64 rows = 0;
    for (auto _ : state) {
        auto q = db.query(QStringLiteral("SELECT t.PARTY_CD, m.PAR_NAME, t.WDATE, t.NARR, t.BILLNO, t.CHQNO, t.DEBIT, "
                                         "t.CREDIT FROM {PARTYTRN} t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD "
                                         "WHERE t.WDATE >= ? AND t.WDATE <= ?"),
                          {kFrom, kTo});
        rows = readAll(q);
    }
    state.counters["rows"] = double(rows);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        bench::add("PlainSelect", e, BM_PlainSelect)->Iterations(3);
        bench::add("Ledger", e, BM_Ledger)->Iterations(3);
        bench::ratio(std::string("ledger of all clients, 1,000,000 rows / plain select (") + bench::engineName(e) + ")",
                     bench::name("Ledger", e), bench::name("PlainSelect", e), 2.0);
    }
    const int rc = bench::run(argc, argv);
    // Closes the databases while the application object still exists, not during static
    // destruction after main.
    made.clear();
    return rc;
}
