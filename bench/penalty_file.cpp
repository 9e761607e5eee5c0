// Posts a generated NSE shortfall penalty file (20,000 records by default)
// with GST, five balanced ledger lines and a penalty row per record, in the
// run's one transaction, on each engine; against a plain bulk insert of the
// same ledger lines and penalty rows in the same run.
#include "BenchSupport.h"

#include "db/BulkLoad.h"
#include "penalties/PenaltyFile.h"

#include <QFile>
#include <QTemporaryDir>

using namespace kovra;

namespace {

// The CSV rows, the narration and the -0301 bill numbers further down spell this same date as
// text, so a new trade date has to be changed in all of them.
const QDate kTrade(2025, 1, 3);
// Like kTrade, this falls between 1 April 2024 and 31 March 2025, the span that company() gives to
// the CUPARA row and to both tax rates.
const QDate kPosting(2025, 1, 10);

// The file, the client masters, both benchmarks and the check on the outcome all take their size
// from this call, so the rows made and the rows expected agree.
int records() { return bench::envInt("KOVRA_BENCH_PENALTY_RECORDS", 20000); }

// Pads with zeros to at least six digits: 42 gives P000042. The file and the masters must build
// their codes here alike, or the records would name clients the company does not have.
QString code(int i) { return QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')); }

// Builds the file on the first call and returns the same path afterwards. The folder is a static
// declared before the path, so it outlives this call and is removed when the program ends.
const QString &penaltyFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("penalty.csv"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        QByteArray text = "Trade Date,Client Code,Shortfall Amount,Penalty Amount\n";
        // Record 0 reads 03-01-2025,P000000,25000.00,250.05. The shortfall grows by one per
        // record, while the penalty runs from 250.05 to 346.05 and starts again every 97 records.
        for (int i = 0; i < records(); ++i)
            text += "03-01-2025," + code(i).toLatin1() + "," + QByteArray::number(25000 + i) + ".00," + QByteArray::number(250 + i % 97) +
                    ".05\n";
        // The QFile is destroyed as the lambda returns, which flushes and closes it, so the text
        // is on disk before a caller gets the path.
        f.write(text);
        return p;
    }();
    return path;
}

db::Catalogue tables()
{
    // Both benchmarks declare their company from this list, so PENALTY_TB and PARTYTRN are set up
    // the same way for the posting and for the plain insert.
    return bench::declared({QStringLiteral("PARTYTRN"), QStringLiteral("PENALTY_TB"), QStringLiteral("CUPARTYMST"),
                            QStringLiteral("CUPARTYMST_FIXES"), QStringLiteral("CUPARA"), QStringLiteral("USERFILE"),
                            QStringLiteral("STAXMST"), QStringLiteral("BRANCHMST"), QStringLiteral("STATEMST"),
                            QStringLiteral("GSTBILLNOFILE"), QStringLiteral("TMMASTER"), QStringLiteral("TM_CUST"), QStringLiteral("DAYLOCK")});
}

// A company that knows every client of the file, in Maharashtra like its head office.
std::unique_ptr<bench::Company> company(db::Engine engine)
{
    auto c = std::make_unique<bench::Company>(engine, tables());
    db::Database &db = c->db();
    // One transaction spans the whole set-up, from the clients to the tax rates.
    db::Transaction tx(db);
    {
        // Values are given in the order of this column list, one call per column, so a column
        // added here needs its call in both loops below.
        db::BulkLoad load(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("GSTSTATECODE")});
        for (int i = 0; i < records(); ++i) {
            load.beginRow(i + 1);
            load.text(code(i));
            load.text(code(i));
            // The same state code stands in DEF_STCODE and on the head office branch. GST within
            // one state splits into CGST and SGST, and those are the two rates loaded below; a
            // client of another state would need an IGST rate.
            load.text(QStringLiteral("27"));
        }
        // The accounts that the ledger lines name beside the client. SHORTPEN is also what the
        // CUPARA row gives as SHORTCONTROLCD. They are not clients, so their state code stays
        // null.
        for (const char *account : {"SHORTPEN", "CGST-27", "SGST-27"}) {
            load.beginRow(0);
            load.text(QString::fromLatin1(account));
            load.text(QString::fromLatin1(account));
            load.null();
        }
        load.finish();
    }
    {
        // One NSE row for each client; the three accounts get none here.
        db::BulkLoad load(db, QStringLiteral("CUPARTYMST_FIXES"), {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE")});
        for (int i = 0; i < records(); ++i) {
            load.beginRow(i + 1);
            load.text(code(i));
            load.text(QStringLiteral("NSE"));
        }
        load.finish();
    }
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRFROM, FINYRTO, SHORTCONTROLCD, STAXCD, NSETRDID, DEF_STCODE) "
                           "VALUES ('NSE', ?, ?, 'SHORTPEN', 'STAX', '90001', '27')"),
            {QDate(2024, 4, 1), QDate(2025, 3, 31)});
    // The same user id goes into the posting request and into the plain insert's USERID column.
    db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('OP1')"));
    db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, STCODE) VALUES ('HO', 'Head office', '27')"));
    // Two rates of 9 per cent: on a penalty of 250 each comes to 22.50, the tax that
    // BM_PlainInsert writes ready made.
    for (const char *type : {"CGST", "SGST"})
        db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', ?, ?, ?, 9)"),
                {QString::fromLatin1(type), QDate(2024, 4, 1), QDate(2025, 3, 31)});
    tx.commit();
    // The two tables filled in bulk get their statistics after the commit, so these count the
    // loaded rows.
    db.refreshStatistics(QStringLiteral("CUPARTYMST"));
    db.refreshStatistics(QStringLiteral("CUPARTYMST_FIXES"));
    return c;
}

// Times PostPenaltyFile on a freshly made company in each iteration, because a posting leaves its
// ledger lines and penalty rows behind and a second one on the same company would not start from
// the same state.
void BM_PenaltyPosting(benchmark::State &state, db::Engine engine)
{
    // Fetched ahead of the loop, so that generating the file is not timed.
    const QString file = penaltyFile();
    for (auto _ : state) {
        state.PauseTiming();
        auto c = company(engine);
        penalties::PenaltyFileRequest r;
        r.exchange = QStringLiteral("NSE");
        r.tradeDate = kTrade;
        r.postingDate = kPosting;
        r.fileName = file;
        r.user = QStringLiteral("OP1");
        state.ResumeTiming();
        const penalties::PenaltyFileOutcome out = penalties::PostPenaltyFile(c->db(), r);
        // Five ledger lines per record: 20,000 records must give 100,000 lines. The 5LL makes the
        // product 64 bits wide, so a large record count cannot overflow an int.
        if (out.records != records() || out.ledgerLines != 5LL * records())
            state.SkipWithError("not every record was posted");
        state.PauseTiming();
        // Dropped by hand while the clock is stopped; left to the end of the loop body, the
        // company's teardown would be timed.
        c.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = records();
}

// The same rows, ready made, through the bulk-load service alone.
void BM_PlainInsert(benchmark::State &state, db::Engine engine)
{
    // 9 per cent of the flat 250 used below, worked out once, so the loop measures inserting and
    // not tax arithmetic.
    const Decimal tax = Decimal::fromString(u"22.50");
    for (auto _ : state) {
        state.PauseTiming();
        auto c = company(engine);
        db::Database &db = c->db();
        state.ResumeTiming();
        // Opened after the clock resumes, so the transaction's start and commit count here as they
        // do inside the posting.
        db::Transaction tx(db);
        {
            // This block finishes the penalty rows before the ledger load begins in the same
            // transaction.
            db::BulkLoad rows(db, QStringLiteral("PENALTY_TB"),
                              {QStringLiteral("EXCHANGE"), QStringLiteral("WDATE"), QStringLiteral("TR_DATE"), QStringLiteral("CODE"),
                               QStringLiteral("SHORTFAL_AMT"), QStringLiteral("PENALTY_AMT"), QStringLiteral("FILETYPE")});
            for (int i = 0; i < records(); ++i) {
                // Record i stands on line i + 2 of the CSV, whose first line is the header; the
                // record's five ledger rows are begun with the same number.
                rows.beginRow(i + 2);
                rows.text(QStringLiteral("NSE"));
                rows.date(kPosting);
                rows.date(kTrade);
                rows.text(code(i));
                rows.number(Decimal(25000 + i));
                // The same penalty for all records, so the one tax amount fits each of them.
                rows.number(Decimal(250));
                rows.integer(1);
            }
            rows.finish();
        }
        db::BulkLoad load(db, QStringLiteral("PARTYTRN"),
                          {QStringLiteral("PARTY_CD"), QStringLiteral("NARR"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"),
                           QStringLiteral("ETAX_CLIENT"), QStringLiteral("WDATE"), QStringLiteral("VALUE_DATE"), QStringLiteral("BILLNO"),
                           QStringLiteral("SCRIPCD"), QStringLiteral("TRN_TYPE"), QStringLiteral("SETTNO"), QStringLiteral("USERID"),
                           QStringLiteral("CONTROLNO"), QStringLiteral("EXCHANGE"), QStringLiteral("CBILLNO"), QStringLiteral("CHNGDATE"),
                           QStringLiteral("CHNGTIME"), QStringLiteral("MACHINEIP"), QStringLiteral("SEGMENT"),
                           QStringLiteral("DEALING_STATECD"), QStringLiteral("CLIENT_STATECD"), QStringLiteral("GSTNO"),
                           QStringLiteral("GSTBILLNO"), QStringLiteral("GST_TAXABLE_AMT"), QStringLiteral("P_CGST"),
                           QStringLiteral("P_SGST"), QStringLiteral("P_IGST"), QStringLiteral("P_UTT"), QStringLiteral("GSTREG_NO")});
        const QString narr = QStringLiteral("PENALTY FOR SHORTFALL(03-01-2025)(NSE)");
        for (int i = 0; i < records(); ++i) {
            const QString client = code(i);
            // For record 0 the bill is PEN/P000000-0301 and the invoice PND27JAN25/1; all five
            // lines of a record share both.
            const QString bill = QStringLiteral("PEN/") + client + QStringLiteral("-0301");
            const QString invoice = QStringLiteral("PND27JAN25/%1").arg(i + 1);
            // The order matters: the loop below tells the client's own lines from the account
            // lines by k < 2.
            const QString parties[] = {client, client, QStringLiteral("SHORTPEN"), QStringLiteral("CGST-27"), QStringLiteral("SGST-27")};
            for (int k = 0; k < 5; ++k) {
                load.beginRow(i + 2);
                load.text(parties[k]);
                load.text(narr);
                load.number(k < 2 ? Decimal(250) : Decimal());
                load.number(k < 2 ? Decimal() : tax);
                // The account lines name the client they arose from; on the client's own lines the
                // party code already does.
                load.text(k < 2 ? QString() : client);
                load.date(kPosting);
                load.date(kTrade);
                load.text(bill);
                load.text(QStringLiteral("PEN"));
                load.text(QStringLiteral("P"));
                load.text(QStringLiteral("F"));
                load.text(QStringLiteral("OP1"));
                load.integer(i + 1);
                load.text(QStringLiteral("NSE"));
                load.text(QStringLiteral("1"));
                load.date(kPosting);
                load.text(QStringLiteral("10:00:00"));
                load.null();
                load.text(QStringLiteral("NSE-SX"));
                load.text(QStringLiteral("27"));
                load.text(QStringLiteral("27"));
                load.integer(i + 1);
                load.text(invoice);
                // Fills the five columns from GST_TAXABLE_AMT to P_UTT in turn, with values on the
                // record's first line and nulls on its other four. The null after the loop is
                // GSTREG_NO.
                for (int n = 0; n < 5; ++n)
                    k == 0 ? load.number(tax) : load.null();
                load.null();
            }
        }
        // The load has to be finished before the commit, so that its last rows belong to the
        // transaction.
        load.finish();
        tx.commit();
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = records();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        // The count is fixed at three because each iteration builds a whole company while the
        // clock is stopped, time the library would not see when choosing a count itself.
        bench::add("PenaltyPosting", e, BM_PenaltyPosting)->Iterations(3);
        bench::add("PlainInsert", e, BM_PlainInsert)->Iterations(3);
        // The names repeat those passed to bench::add just above; a benchmark renamed there must
        // be renamed here too.
        bench::ratio("penalty posting / plain insert", bench::name("PenaltyPosting", e), bench::name("PlainInsert", e), 2.0);
    }
    return bench::run(argc, argv);
}
