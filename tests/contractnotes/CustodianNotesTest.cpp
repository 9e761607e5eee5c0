#include "NotesFixture.h"
#include "TestMain.h"

#include "contractnotes/ContractNumbering.h"
#include "contractnotes/CustodianNotes.h"
#include "contractnotes/CustodianReports.h"
#include "core/Refusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace kovra;
using namespace kovra::contractnotes;
using namespace kovra::test;

namespace {

// The custodial trades of the fixture's day: A001 buys the June future twice
// (one contract side) and sells the option; B002, whose name has a comma,
// sells the June future. Each trade has its charge row.
void custodialDay(NotesDay &d)
{
    const QString table = QStringLiteral("CUCTRNMAST");
    d.trade("A001", "11", "2", "83.30", "0", d.expiry, "FUTCURUSDINR26JUN2025", 6001, "10:00:00", "FUTCUR", "0", table);
    d.trade("A001", "11", "1", "83.40", "0", d.expiry, "FUTCURUSDINR26JUN2025", 6002, "10:05:00", "FUTCUR", "0", table);
    d.trade("A001", "11", "-4", "0.25", "0", d.expiry, "OPTCURUSDINR26JUN2025", 6003, "10:06:00", "OPTCUR", "83", table);
    d.trade("B002", "11", "-5", "83.40", "0", d.expiry, "FUTCURUSDINR26JUN2025", 6004, "11:00:00", "FUTCUR", "0", table);
    auto charge = [&](const char *client, const char *contract, const char *option, const char *strike, const char *side,
                      const char *qty, const char *rate, const char *brok, const char *trxn) {
        d.db().exec(QStringLiteral("INSERT INTO {CUST_CUCHARGES} (EXCHANGE, TRADE_DATE, CLIENTCD, CONTNAME, OPTIONTYPE, STRIKEPRICE, "
                                   "BSFLAG, CUST_QTY, MKTRATE, TURNOVER, BROK, STAX, DEBIT, CUST_TRXN, CUST_SEBI, CUST_STAMP, "
                                   "CGST, SGST) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 0.01, 0.02, 0.09, 0.09)"),
                    {d.exchange, d.day, QString::fromLatin1(client), QString::fromLatin1(contract), QString::fromLatin1(option),
                     money(strike), QString::fromLatin1(side), money(qty), money(rate),
                     QVariant::fromValue(Decimal::fromString(QString::fromLatin1(qty)) * Decimal::fromString(QString::fromLatin1(rate))),
                     money(brok), money(brok), money(trxn)});
    };
    charge("A001", "FUTCURUSDINR26JUN2025", "FX", "0", "BUY", "2000", "83.30", "1.00", "0.50");
    charge("A001", "FUTCURUSDINR26JUN2025", "FX", "0", "BUY", "1000", "83.40", "0.50", "0.25");
    charge("A001", "OPTCURUSDINR26JUN2025", "CE", "83", "SELL", "4000", "0.25", "2.00", "0.10");
    charge("B002", "FUTCURUSDINR26JUN2025", "FX", "0", "SELL", "5000", "83.40", "3.00", "1.00");
}

// The fixture's day numbered, with GST on A001's charges and SEBI fees,
// B002's brokerage, service tax and transaction charge missing, and A001's
// stamp duty posted in the ledger.
void numberedDayWithGaps(NotesDay &d)
{
    custodialDay(d);
    NumberCustodianNotes(d.db(), d.exchange, d.day, QString());
    d.db().exec(QStringLiteral("UPDATE {CUST_CUCHARGES} SET TRXN_CHRG_CGST = 0.02, SEBI_CHRG_CGST = 0.01 WHERE CLIENTCD = 'A001'"));
    d.db().exec(QStringLiteral("UPDATE {CUST_CUCHARGES} SET BROK = NULL, STAX = NULL, CUST_TRXN = NULL WHERE CLIENTCD = 'B002'"));
    d.db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, VALUE_DATE, EXCHANGE, SCRIPCD, DEBIT, CREDIT) "
                               "VALUES ('A001', ?, ?, ?, 'CSTAMP', 0.05, 0)"),
                {d.day, d.day, d.exchange});
}

} // namespace

class CustodianNotesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each contract side of a client-day gets one number of the exchange's
    // series and the client one GST bill number of its branch's state; a second
    // run numbers nothing.
    void numbersEachContractSideOnce()
    {
        NotesDay d;
        custodialDay(d);
        QCOMPARE(NumberCustodianNotes(d.db(), d.exchange, d.day, QString()), 3);
        QCOMPARE(NumberCustodianNotes(d.db(), d.exchange, d.day, QString()), 0);
        QStringList got;
        auto q = d.db().query(QStringLiteral("SELECT PARTY_CD, CONTNO, BSFLAG, GSTBILLNO FROM {CUCPARTYCONT} ORDER BY CONTSLNO"));
        while (q.next())
            got << QStringList{q.text(0), q.text(1), q.text(2), q.text(3)}.join(QLatin1Char('|'));
        QCOMPARE(got, (QStringList{QStringLiteral("A001|NSE/1|BUY|CX27/JUN25/1"), QStringLiteral("A001|NSE/2|SELL|CX27/JUN25/1"),
                                   QStringLiteral("B002|NSE/3|SELL|CX29/JUN25/1")}));
        QCOMPARE(LastCustodianNoteText(d.db(), d.exchange), QStringLiteral("Last Contract Note No. NSE/3 Date : 16-06-2025"));
        QCOMPARE(NextCustodianSerial(d.db(), d.exchange, d.day), qint64(4));
    }

    // The CSV: a line per contract side with its charges summed once, the
    // client's name with a comma quoted; no file for a client without charges.
    void csvQuotesAndGroupsBySide()
    {
        NotesDay d;
        custodialDay(d);
        NumberCustodianNotes(d.db(), d.exchange, d.day, QString());
        const QString a = QDir(d.t.folder()).filePath(QStringLiteral("a.csv"));
        QCOMPARE(ExportCustodianChargesCsv(d.db(), d.exchange, d.day, QStringLiteral("A001"), a), 2);
        const QList<QByteArray> lines = readFile(a).split('\n');
        QCOMPARE(lines.at(0).trimmed(), kCustodianCsvHeader.toLatin1());
        QVERIFY2(lines.at(1).startsWith("A001,\"Asha \"\"A&B\"\" <Traders>\",16-06-2025,FUTCURUSDINR26JUN2025,0,FX,BUY,3000,"),
                 lines.at(1).constData());
        QVERIFY2(lines.at(1).contains(",1.5,0.75,0.02,"), lines.at(1).constData());
        QVERIFY2(lines.at(1).trimmed().endsWith(",NSE/1,0.04"), lines.at(1).constData());
        const QString b = QDir(d.t.folder()).filePath(QStringLiteral("b.csv"));
        QCOMPARE(ExportCustodianChargesCsv(d.db(), d.exchange, d.day, QStringLiteral("B002"), b), 1);
        QVERIFY(readFile(b).contains("\r\nB002,\"Bhavna Exports, Pune\",16-06-2025,"));
        const QString none = QDir(d.t.folder()).filePath(QStringLiteral("none.csv"));
        QCOMPARE(ExportCustodianChargesCsv(d.db(), d.exchange, d.posting, QStringLiteral("A001"), none), 0);
        QVERIFY(!QFile::exists(none));

        // the grid and the report carry the side once too
        QCOMPARE(CustodianChargesGrid(d.db(), d.exchange, d.day, QStringLiteral("A001")).size(), 2);
    }

    // The levies and the net amount of a note: a single contract's from its
    // side's charge rows (nulls as the note's row sums them), all contracts'
    // from every charge row of the client with nulls as 0 and the stamp duty
    // as posted. Figures: brokerage, service tax, transaction, SEBI, stamp,
    // CGST, SGST, IGST, UTT, net; a blank where the note prints one.
    void leviesOfANote_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("contNo");
        QTest::addColumn<QString>("figures");
        // SQLite found no charge row for a bound strike price: every levy was blank and the net 0.00;
        // the GST was one charge row's where the side has two
        QTest::newRow("a side of two charge rows: the side's sums, its GST too")
            << "A001" << "NSE/1" << "1.50|0.00|0.75|0.02|0.04|0.24|0.18|0.00|0.00|1.50";
        QTest::newRow("an option side, strike 83") << "A001" << "NSE/2" << "2.00|0.00|0.10|0.01|0.02|0.12|0.09|0.00|0.00|2.00";
        // a missing brokerage showed 0.00 instead of a blank
        QTest::newRow("a side without brokerage, service tax and transaction charge")
            << "B002" << "NSE/3" << " | |0.00|0.01|0.02|0.09|0.09|0.00|0.00|3.00";
        QTest::newRow("all contracts") << "A001" << "" << "3.50|0.00|0.85|0.03|0.05|0.33|0.27|0.00|0.00|3.50";
        // a missing service tax showed a blank
        QTest::newRow("all contracts: nulls count as 0") << "B002" << "" << "0.00|0.00|0.00|0.01| |0.09|0.09|0.00|0.00|3.00";
    }
    void leviesOfANote()
    {
        QFETCH(QString, client);
        QFETCH(QString, contNo);
        QFETCH(QString, figures);
        NotesDay d;
        numberedDayWithGaps(d);
        const QList<CustodianRow> rows = CustodianRows(d.db(), d.exchange, client, d.day, contNo);
        QVERIFY(!rows.isEmpty());
        const CustodianLevies l = CustodianNoteLevies(d.db(), d.exchange, client, d.day, contNo.isEmpty() ? nullptr : &rows.first());
        const auto cell = [](const std::optional<Decimal> &v) { return v ? v->toFixed(2) : QStringLiteral(" "); };
        const QStringList got{cell(l.brokerage), cell(l.serviceTax), cell(l.transaction), cell(l.sebi), cell(l.stamp),
                              l.cgst.toFixed(2), l.sgst.toFixed(2), l.igst.toFixed(2), l.utt.toFixed(2), l.net.toFixed(2)};
        QCOMPARE(got.join(QLatin1Char('|')), figures);
    }

    // The pages of the day, single-contract and all-contracts, equal their
    // golden files on both engines.
    void pagesEqualTheirGoldenFiles()
    {
        NotesDay d;
        numberedDayWithGaps(d);
        CustodianRunRequest r;
        r.exchange = d.exchange;
        r.from = r.to = d.day;
        r.baseFolder = QDir(d.t.folder()).filePath(QStringLiteral("cust"));
        r.logPath = QDir(d.t.folder()).filePath(QStringLiteral("currency_cust.log"));
        r.page.logoUrl = QStringLiteral("https://kovra.example/logo.png");
        r.page.regulatorLogoUrl = QStringLiteral("https://regulator.example/logo.png");
        r.page.bseSite = QStringLiteral("www.bse.example");
        r.page.mseiSite = QStringLiteral("www.msei.example");
        r.page.nseSite = QStringLiteral("www.nse.example");
        r.page.useSite = QStringLiteral("www.use.example");
        for (const bool all : {false, true}) {
            r.allContracts = all;
            const NoteRunResult result = RunCustodianNotes(d.db(), r);
            QCOMPARE(result.generated, all ? 2 : 3);
            for (const WrittenNote &n : result.notes)
                compareGolden(readFile(n.path), QStringLiteral("cust_") + QFileInfo(n.path).fileName());
        }
    }

    // The other layouts' file name takes characters 5 to 14 of the contract
    // number; the log line keeps the client code as given.
    void layoutFileNames_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("contNo");
        QTest::addColumn<QString>("name");
        QTest::newRow("number") << "abc01" << "NSE/0000000123" << "CUCN_CUST_ABC01_05082016_NSE_0000000123.html";
        QTest::newRow("four characters") << "abc01" << "NSE/" << "CUCN_CUST_ABC01_05082016_NSE_.html";
        QTest::newRow("longer") << "ABC01" << "NSE/012345678901" << "CUCN_CUST_ABC01_05082016_NSE_0123456789.html";
        QTest::newRow("short") << "ABC01" << "N/1" << "CUCN_CUST_ABC01_05082016_NSE_.html";
    }
    void layoutFileNames()
    {
        QFETCH(QString, client);
        QFETCH(QString, contNo);
        QFETCH(QString, name);
        const QDate date(2016, 8, 5);
        QCOMPARE(CustodianLayoutFileName(client, date, QStringLiteral("NSE"), contNo), name);
        QCOMPARE(NoteLogLine(date, client), QStringLiteral("05-AUG-2016,") + client);
    }

    // A layout that needs the note's master rows names the one missing and
    // writes nothing for that client; a page that fails part-way leaves no
    // file and no log line; a client without trades is only counted.
    void layoutFrameWritesWholeNotesOrNone()
    {
        NotesDay d;
        custodialDay(d);
        NumberCustodianNotes(d.db(), d.exchange, d.day, QString());
        const QString base = QDir(d.t.folder()).filePath(QStringLiteral("cust"));
        const QString dayFolder = QDir(base).filePath(QStringLiteral("16062025"));
        CustodianRunRequest r;
        r.exchange = d.exchange;
        r.from = r.to = d.day;
        r.baseFolder = base;
        r.logPath = QDir(d.t.folder()).filePath(QStringLiteral("currency_cust.log"));
        QStringList paged;
        r.layout.fileName = &CustodianLayoutFileName;
        r.layout.mastersRequired = true;
        r.layout.page = [&paged](const CustodianFirm &, const CustodianNote &note, const CustodianPageOptions &) {
            if (note.client == QLatin1String("B002"))
                throw std::runtime_error("page failed");
            paged << note.client + QLatin1Char('/') + note.contNo;
            return QByteArray("<html><body></body></html>");
        };
        const auto files = [&] {
            return QDir(dayFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        };

        // B002's branch row and A001's exchange settings missing
        d.db().exec(QStringLiteral("DELETE FROM {BRANCHMST} WHERE CODE = 'B29'"));
        d.db().exec(QStringLiteral("DELETE FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'A001'"));
        NoteRunResult result = RunCustodianNotes(d.db(), r);
        QCOMPARE(result.generated, 0);
        QCOMPARE(result.problems,
                 QStringList({QStringLiteral("Client A001: the client has no settings for exchange NSE"),
                              QStringLiteral("Client A001: the client has no settings for exchange NSE"),
                              QStringLiteral("Client B002: branch B29 is not in the branch master")}));
        QVERIFY(paged.isEmpty());
        QVERIFY(files().isEmpty());
        QVERIFY(ReadNoteRunLog(r.logPath).isEmpty());

        // the rows back: A001's notes are written, B002's page fails
        d.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD, STAXMETHOD, STAXSTAMPFLAG, "
                                   "CONTRACTGENERATE) VALUES ('A001', ?, 'Charge', 'Charge', 'C', 'Y')"),
                    {d.exchange});
        d.db().exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, STCODE) VALUES ('B29', 'Bengaluru', '29')"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, RunCustodianNotes(d.db(), r));
        QCOMPARE(paged.size(), 2);
        QCOMPARE(files(), QStringList({QStringLiteral("CUCN_CUST_A001_16062025_NSE_1.html"),
                                       QStringLiteral("CUCN_CUST_A001_16062025_NSE_2.html")}));
        const QList<LoggedNote> logged = ReadNoteRunLog(r.logPath);
        QCOMPARE(logged.size(), 2);
        QCOMPARE(logged.at(1).client, QStringLiteral("A001"));

        // a selective client takes its own numbers; one without trades is counted only
        r.client = QStringLiteral("A001");
        paged.clear();
        result = RunCustodianNotes(d.db(), r);
        QCOMPARE(result.generated, 2);
        QCOMPARE(paged, QStringList({QStringLiteral("A001/NSE/1"), QStringLiteral("A001/NSE/2")}));
        d.db().exec(QStringLiteral("DELETE FROM {CUST_CUCHARGES} WHERE CLIENTCD = 'A001'"));
        QDir(dayFolder).removeRecursively();
        result = RunCustodianNotes(d.db(), r);
        QCOMPARE(result.generated, 0);
        QCOMPARE(result.rejected, 2);
        QVERIFY(!QDir(dayFolder).exists() || files().isEmpty());
    }

    // The run writes one escaped, parseable note per contract number, or one
    // per client-day with every contract.
    void runWritesParseableNotes()
    {
        NotesDay d;
        custodialDay(d);
        NumberCustodianNotes(d.db(), d.exchange, d.day, QString());
        CustodianRunRequest r;
        r.exchange = d.exchange;
        r.from = r.to = d.day;
        r.baseFolder = QDir(d.t.folder()).filePath(QStringLiteral("cust"));
        r.logPath = QDir(d.t.folder()).filePath(QStringLiteral("currency_cust.log"));
        NoteRunResult result = RunCustodianNotes(d.db(), r);
        QCOMPARE(result.generated, 3);
        QCOMPARE(ReadNoteRunLog(r.logPath).size(), 3);
        QCOMPARE(test::modeOf(r.logPath), 0600u); // as its notes, the client's own
        for (const WrittenNote &n : result.notes) {
            const QByteArray page = readFile(n.path);
            QVERIFY2(parseError(page).isEmpty(), qPrintable(n.path + QLatin1Char(' ') + parseError(page)));
            QVERIFY(!page.contains("<Traders>"));
        }
        QVERIFY(result.notes.at(0).path.endsWith(QStringLiteral("CUCN_CUST_A001_16062025_NSE_1.html")));
        QVERIFY(readFile(result.notes.at(0).path).contains("Asha &quot;A&amp;B&quot; &lt;Traders&gt;"));

        r.allContracts = true;
        r.client = QStringLiteral(" B002 ");
        result = RunCustodianNotes(d.db(), r);
        QCOMPARE(result.generated, 1);
        QVERIFY(result.notes.at(0).path.endsWith(QStringLiteral("CUCN_CUST_B002_16062025_NSE.html")));
        QVERIFY(parseError(readFile(result.notes.at(0).path)).isEmpty());

        // refused before anything is written
        for (auto bad : {+[](CustodianRunRequest &x) { x.to = x.from.addDays(-1); },
                         +[](CustodianRunRequest &x) { x.exchange = QStringLiteral("USE"); },
                         +[](CustodianRunRequest &x) { x.client = QStringLiteral("NOBODY"); },
                         +[](CustodianRunRequest &x) { x.baseFolder = QStringLiteral(" "); }}) {
            CustodianRunRequest x = r;
            x.baseFolder = QDir(d.t.folder()).filePath(QStringLiteral("refused"));
            bad(x);
            QVERIFY_THROWS_EXCEPTION(Refusal, RunCustodianNotes(d.db(), x));
            QVERIFY(!QDir(QDir(d.t.folder()).filePath(QStringLiteral("refused"))).exists());
        }
    }
};

KOVRA_TEST(CustodianNotesTest)
#include "CustodianNotesTest.moc"
