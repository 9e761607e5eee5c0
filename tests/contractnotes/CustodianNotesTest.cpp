#include "NotesFixture.h"
#include "TestMain.h"

#include "contractnotes/ContractNumbering.h"
#include "contractnotes/CustodianLayouts.h"
#include "contractnotes/CustodianNotes.h"
#include "contractnotes/CustodianReports.h"
#include "contractnotes/NoteHtml.h"
#include "core/Refusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace kovra;
using namespace kovra::contractnotes;
using namespace kovra::test;

namespace {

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

// A trade row of a note from "contract side qty total brok stax staxTrxn trxn
// sebi stamp cgst", "-" for a missing brokerage or service tax.
CustodianRow layoutRow(const QString &spec)
{
    const QStringList f = spec.simplified().split(QLatin1Char(' '));
    const auto dec = [&](int i) { return Decimal::fromString(f.at(i)); };
    const auto opt = [&](int i) { return f.at(i) == QLatin1String("-") ? std::nullopt : std::optional<Decimal>(dec(i)); };
    CustodianRow r;
    r.secName = f.at(0);
    r.side = f.at(1);
    r.qty = dec(2);
    r.total = dec(3);
    r.brok = opt(4);
    r.stax = opt(5);
    r.staxTrxn = dec(6);
    r.trxn = dec(7);
    r.sebi = dec(8);
    r.stamp = dec(9);
    r.cgst = dec(10);
    return r;
}

// The firm's other layouts' page settings of the tests, the regulator's logo
// a local image.
CustodianPageOptions layoutOptions(const QString &folder)
{
    CustodianPageOptions o;
    const QString logo = QDir(folder).filePath(QStringLiteral("regulator.png"));
    QFile f(logo);
    if (f.open(QIODevice::WriteOnly))
        f.write("\x89PNG\r\n\x1a\n");
    f.close();
    o.regulatorLogoData = ImageDataAddress(logo);
    o.bseSite = QStringLiteral("www.bse.example");
    o.mseiSite = QStringLiteral("www.msei.example");
    o.nseSite = QStringLiteral("www.nse.example");
    o.useSite = QStringLiteral("www.use.example");
    o.nseArbitrationPage = QStringLiteral("https://nse.example/arbitration?a=1&b=2");
    o.bseArbitrationPage = QStringLiteral("https://bse.example/arbitration");
    o.mseiComplaintEmail = QStringLiteral("complaints@msei.example");
    return o;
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

    // The sums of a note of the firm's other layouts, as the page prints them:
    // Total Buy Value|Total Sale Value|Total Net Value|Brokerage|Service Tax|
    // Transaction|SEBI|Stamp|net amount, then each contract's summary
    // (Buy Qty/Buy Value/Net Qty/Sell Qty/Sell Value/Net Value).
    void layoutSums_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("cumBill");
        QTest::addColumn<QString>("figures");
        QTest::newRow("one contract bought and sold")
            << "A BUY 10 -1000 10 0 0 0 0 0 0; A SELL -10 1100 11 0 0 0 0 0 0" << false
            << "1010.00|-1089.00|79.00|21.00|0.00|0.00|0.00|0.00|79.00 A:10/1010.00/0/-10/-1089.00/79.00";
        QTest::newRow("purchase") << "A BUY 1 -500 5 0.90 0.05 0.20 0.01 0.44 0" << false
                                  << "505.00|0.00|-505.00|5.00|0.95|0.20|0.01|0.44|-506.60 A:1/505.00/1/0/0.00/-505.00";
        QTest::newRow("sale") << "A SELL -1 400 4 0.72 0.04 0.16 0.01 0 0" << false
                              << "0.00|-396.00|396.00|4.00|0.76|0.16|0.01|0.00|395.07 A:0/0.00/-1/-1/-396.00/396.00";
        // the charges were the first row's while the net took both rows
        QTest::newRow("GST-split rows: both rows' charges")
            << "A BUY 1 -500 5 0.90 0 0.20 0.01 0.44 0.9; A BUY 1 -300 3 0.54 0 0.12 0.01 0.26 0.5" << false
            << "808.00|0.00|-808.00|8.00|1.44|0.32|0.02|0.70|-810.48 A:2/808.00/2/0/0.00/-808.00";
        QTest::newRow("cum bill: a positive GST comes off, a negative one does not")
            << "A BUY 1 -500 5 0.90 0.05 0.20 0.01 0.44 0.45; B SELL -1 10 0 0 0 0 0 0 -0.2" << true
            << "505.00|-10.00|-495.00|5.00|0.95|0.20|0.01|0.44|-496.85 A:1/505.00/1/0/0.00/-505.00 B:0/0.00/-1/-1/-10.00/10.00";
        // a contract apart in the rows had a summary for each run of rows
        QTest::newRow("a contract's rows apart: one summary")
            << "A BUY 2 -100 1 0 0 0 0 0 0; B BUY 1 -50 0 0 0 0 0 0 0; A SELL -1 60 1 0 0 0 0 0 0" << false
            << "151.00|-59.00|-92.00|2.00|0.00|0.00|0.00|0.00|-92.00 A:2/101.00/1/-1/-59.00/-42.00 B:1/50.00/1/0/0.00/-50.00";
        QTest::newRow("no brokerage, no service tax on any row")
            << "A BUY 1 -100 - - 0.02 0 0 0 0" << false << "100.00|0.00|-100.00| |0.02|0.00|0.00|0.00|-100.02 A:1/100.00/1/0/0.00/-100.00";
    }
    void layoutSums()
    {
        QFETCH(QString, rows);
        QFETCH(bool, cumBill);
        QFETCH(QString, figures);
        QList<CustodianRow> note;
        for (const QString &spec : rows.split(QLatin1Char(';')))
            note << layoutRow(spec);
        const CustodianNoteSums s = SumCustodianNote(note, cumBill);
        QStringList got{zero00(-s.buyValue), zero00(-s.sellValue), fixed00(s.netValue()),
                        s.brokerage ? zero00(*s.brokerage) : QStringLiteral(" "), zero00(s.serviceTax), zero00(s.transaction),
                        zero00(s.sebi), zero00(s.stamp), zero00(s.net.roundHalfAway(2))};
        QString text = got.join(QLatin1Char('|'));
        for (const CustodianContractSums &c : s.contracts)
            text += QStringLiteral(" %1:%2/%3/%4/%5/%6/%7")
                        .arg(c.secName, plain(c.buyQty), zero00(-c.buyValue), plain(c.buyQty.abs() - c.sellQty.abs()), plain(c.sellQty),
                             zero00(-c.sellValue), zero00(c.sellValue.abs() - c.buyValue.abs()));
        QCOMPARE(text, figures);
    }

    // The layouts' number renderings and the net amount in words, zero in words too.
    void layoutNumbersAndWords()
    {
        const auto d = [](const char *t) { return Decimal::fromString(QString::fromLatin1(t)); };
        QCOMPARE(fixed0000(d("0.75")), QStringLiteral(".7500"));
        QCOMPARE(fixed00(d("0")), QStringLiteral(".00"));
        QCOMPARE(fixed00(d("-1234.567")), QStringLiteral("-1234.57"));
        QCOMPARE(zero00(d("2.5")), QStringLiteral("2.50"));
        QCOMPARE(fixed00(d("-0.5")), QStringLiteral("-.50"));
        QCOMPARE(CustodianAmountWords(d("-506.60")), QStringLiteral("FIVE HUNDRED SIX AND SIXTY PAISA ONLY"));
        // zero printed only "ONLY"
        QCOMPARE(CustodianAmountWords(d("0.004")), QStringLiteral("ZERO ONLY"));
    }

    // The exchange's texts are found upper-cased; an exchange without texts,
    // and a layout name that names none, have none; USE's serve the cum bill
    // alone, so a centred page of USE is rejected.
    void layoutTextsAndNames()
    {
        QCOMPARE(CustodianTextsOf(QStringLiteral("nse"))->segment, QStringLiteral("(Currency Derivatives Segment of NSE)"));
        QCOMPARE(CustodianTextsOf(QStringLiteral("BSE"))->exchangeName, QStringLiteral("Mumbai Stock Exchange of India Limited"));
        QCOMPARE(CustodianTextsOf(QStringLiteral("MCX"))->cdSegment, QStringLiteral("MSEI CD"));
        QVERIFY(CustodianTextsOf(QStringLiteral("USE"))->billOnly);
        QVERIFY(!CustodianTextsOf(QStringLiteral("NCDEX")));
        CustodianFirm firm;
        firm.exchange = QStringLiteral("USE");
        CustodianNote note;
        note.rows << layoutRow(QStringLiteral("A BUY 1 -1 0 0 0 0 0 0 0"));
        QVERIFY_THROWS_EXCEPTION(NoteRejected, CentredCustodianPage(firm, note, CustodianPageOptions{}));
        QCOMPARE(CustodianLayoutNamed(QString()), std::optional(CustodianLayoutKind::Live));
        QCOMPARE(CustodianLayoutNamed(QStringLiteral(" centred ")), std::optional(CustodianLayoutKind::Centred));
        QVERIFY(!CustodianLayoutNamed(QStringLiteral("CENTERED")));
    }

    // The arbitration extracts: chapter XI on a note of a member exchange
    // unless the company removes them, chapter XIV on an MCX note whatever
    // the setting; the cum bill has none. Each page parses.
    void arbitrationExtracts_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("removeByLaws");
        QTest::addColumn<QString>("reference");   // empty: no extracts
        const QString xi = QStringLiteral("Chapter XI of the Byelaws and Chapter 5 of Currency Derivatives Trading Regulations of %1.");
        const int centred = int(CustodianLayoutKind::Centred), member = int(CustodianLayoutKind::MemberHeading);
        QTest::newRow("NSE centred") << "NSE" << centred << false << xi.arg("National Stock Exchange of India Limited");
        QTest::newRow("NSE member, removed") << "NSE" << member << true << "";
        QTest::newRow("BSE member") << "BSE" << member << false << xi.arg("Mumbai Stock Exchange of India Limited");
        QTest::newRow("MCX centred, removed: chapter XIV all the same")
            << "MCX" << centred << true
            << "Chapter XIV of the Byelaws and Chapter 14 of Currency Derivatives Trading &amp; Clearing Regulations of MSEI Stock "
               "Exchange Limited.";
        QTest::newRow("NSE cum bill") << "NSE" << int(CustodianLayoutKind::CumBill) << false << "";
    }
    void arbitrationExtracts()
    {
        QFETCH(QString, exchange);
        QFETCH(int, kind);
        QFETCH(bool, removeByLaws);
        QFETCH(QString, reference);
        CustodianFirm firm;
        firm.exchange = exchange;
        CustodianNote note;
        note.date = QDate(2025, 6, 16);
        note.rows << layoutRow(QStringLiteral("A BUY 1 -100 1 0 0 0 0 0 0"));
        CustodianPageOptions opt;
        opt.removeByLaws = removeByLaws;
        const QByteArray page = CustodianLayoutOf(CustodianLayoutKind(kind)).page(firm, note, opt);
        QVERIFY2(parseError(page).isEmpty(), qPrintable(parseError(page)));
        QCOMPARE(page.contains("PERTAINING TO ARBITRATION"), !reference.isEmpty());
        if (!reference.isEmpty())
            QVERIFY(page.contains(reference.toLatin1()));
    }

    // A note of each layout and exchange equals its golden file and parses,
    // every value escaped; a side neither BUY nor SELL rejects its note by name.
    void otherLayoutPages_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("exchange");
        for (const auto &[kind, name] : {std::pair{CustodianLayoutKind::Centred, "centred"},
                                         std::pair{CustodianLayoutKind::MemberHeading, "member"},
                                         std::pair{CustodianLayoutKind::CumBill, "cum bill"}})
            for (const char *exchange : {"NSE", "BSE", "MCX"})
                QTest::addRow("%s %s", name, exchange) << int(kind) << QString::fromLatin1(exchange);
        QTest::addRow("cum bill USE") << int(CustodianLayoutKind::CumBill) << QStringLiteral("USE");
    }
    void otherLayoutPages()
    {
        QFETCH(int, kind);
        QFETCH(QString, exchange);
        NotesDay d(exchange);
        numberedDayWithGaps(d);
        // B002's sale recorded with a side that is neither
        d.db().exec(QStringLiteral("UPDATE {CUST_CUCHARGES} SET BSFLAG = 'S' WHERE CLIENTCD = 'B002'"));
        d.db().exec(QStringLiteral("UPDATE {CUCPARTYCONT} SET BSFLAG = 'S' WHERE PARTY_CD = 'B002'"));
        CustodianRunRequest r;
        r.exchange = exchange;
        r.from = r.to = d.day;
        r.baseFolder = QDir(d.t.folder()).filePath(QStringLiteral("cust"));
        r.logPath = QDir(d.t.folder()).filePath(QStringLiteral("currency_cust.log"));
        r.page = layoutOptions(d.t.folder());
        r.layout = CustodianLayoutOf(CustodianLayoutKind(kind));
        d.db().exec(QStringLiteral("UPDATE {CUPARA} SET COMP_LOGO_URL = 'logo.png?size=75&x=1' WHERE EXCHANGE = ?"), {exchange});
        const NoteRunResult result = RunCustodianNotes(d.db(), r);
        QCOMPARE(result.generated, 2);
        QCOMPARE(result.problems, QStringList{QStringLiteral("Client B002: FUTCURUSDINR26JUN2025-FX-0 has the side \"S\", neither BUY nor SELL")});
        QCOMPARE(ReadNoteRunLog(r.logPath).size(), 2);
        for (const WrittenNote &n : result.notes) {
            const QByteArray page = readFile(n.path);
            QVERIFY2(parseError(page).isEmpty(), qPrintable(n.path + QLatin1Char(' ') + parseError(page)));
            QVERIFY(page.contains("Asha &quot;A&amp;B&quot; &lt;Traders&gt;"));
            QVERIFY(page.endsWith("</body>\r\n</html>\r\n"));
            QVERIFY(!page.contains("http://regulator") && page.contains("data:image/png;base64,iVBORw0KGgo="));
        }
        const QString layout = QStringList{"live", "centred", "member", "cumbill"}.at(kind);
        compareGolden(readFile(result.notes.first().path), QStringLiteral("cust%1_%2.html").arg(layout, exchange.toLower()));
        QCOMPARE(result.notes.first().figures.words, CustodianAmountWords(*result.notes.first().figures.netAmount));
    }

    // The cum bill's settlement cells under F&O: the expiry month of the
    // note's contracts, each once (none for a contract missing from the
    // master), and the day's settlement date, the exchange's MTM days on past
    // the weekend and holidays. The other layouts and the live note print none.
    void cumBillSettlement_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("allContracts");
        QTest::addColumn<int>("change");   // 1 the future expires in July, 2 the option is not in the master, 3 two MTM days and a holiday
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        const int bill = int(CustodianLayoutKind::CumBill);
        QTest::newRow("one contract") << bill << false << 0 << "062025" << "17-06-2025";
        QTest::newRow("two contracts of one expiry") << bill << true << 0 << "062025" << "17-06-2025";
        QTest::newRow("the future settles in July") << bill << true << 1 << "072025, 062025" << "17-06-2025";
        QTest::newRow("the option not in the master") << bill << true << 2 << "062025" << "17-06-2025";
        QTest::newRow("two MTM days, a holiday between") << bill << false << 3 << "062025" << "19-06-2025";
        QTest::newRow("live note") << int(CustodianLayoutKind::Live) << false << 0 << "" << "";
        QTest::newRow("centred note") << int(CustodianLayoutKind::Centred) << false << 0 << "" << "";
    }
    void cumBillSettlement()
    {
        QFETCH(int, kind);
        QFETCH(bool, allContracts);
        QFETCH(int, change);
        QFETCH(QString, number);
        QFETCH(QString, date);
        NotesDay d;
        custodialDay(d);
        NumberCustodianNotes(d.db(), d.exchange, d.day, QString());
        if (change == 1)
            d.db().exec(QStringLiteral("UPDATE {CUCONTRACTS} SET EXPIRYDATE = ? WHERE CONTNAME LIKE 'FUT%'"), {d.nextExpiry});
        if (change == 2)
            d.db().exec(QStringLiteral("DELETE FROM {CUCONTRACTS} WHERE CONTNAME LIKE 'OPT%'"));
        if (change == 3) {
            d.db().exec(QStringLiteral("UPDATE {CUPARA} SET MTMDAYS = 2"));
            d.db().exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE')"), {QDate(2025, 6, 18)});
        }
        CustodianRunRequest r;
        r.exchange = d.exchange;
        r.from = r.to = d.day;
        r.client = QStringLiteral("A001");
        r.allContracts = allContracts;
        r.baseFolder = QDir(d.t.folder()).filePath(QStringLiteral("cust"));
        r.logPath = QDir(d.t.folder()).filePath(QStringLiteral("currency_cust.log"));
        r.layout = CustodianLayoutOf(CustodianLayoutKind(kind));
        const NoteRunResult result = RunCustodianNotes(d.db(), r);
        QVERIFY(!result.notes.isEmpty());
        const QByteArray page = readFile(result.notes.first().path);
        const QByteArray cells = "<th>SETTLEMENT NO.</th><td></td><td></td><td></td><td>" + number.toLatin1()
                                 + "</td></tr>\r\n<tr><th>SETTLEMENT DATE</th><td></td><td></td><td></td><td>" + date.toLatin1() + "</td></tr>";
        if (kind == int(CustodianLayoutKind::Centred))
            QVERIFY(!page.contains("SETTLEMENT NO."));
        else
            QVERIFY2(page.contains(cells), page.constData());
    }

    // USE's notes come only in the cum bill, its registration under USE CD;
    // the layouts that would name another exchange's terms refuse the run.
    void useNotesOnlyInTheCumBill()
    {
        NotesDay d(QStringLiteral("USE"));
        custodialDay(d);
        NumberCustodianNotes(d.db(), d.exchange, d.day, QString());
        CustodianRunRequest r;
        r.exchange = d.exchange;
        r.from = r.to = d.day;
        r.baseFolder = QDir(d.t.folder()).filePath(QStringLiteral("cust"));
        r.logPath = QDir(d.t.folder()).filePath(QStringLiteral("currency_cust.log"));
        for (const CustodianLayoutKind kind : {CustodianLayoutKind::Live, CustodianLayoutKind::Centred, CustodianLayoutKind::MemberHeading}) {
            r.layout = CustodianLayoutOf(kind);
            QVERIFY_THROWS_EXCEPTION(Refusal, RunCustodianNotes(d.db(), r));
            QVERIFY(!QDir(r.baseFolder).exists());
        }
        r.layout = CustodianLayoutOf(CustodianLayoutKind::CumBill);
        const NoteRunResult result = RunCustodianNotes(d.db(), r);
        QCOMPARE(result.generated, 3);
        const QByteArray page = readFile(result.notes.first().path);
        QVERIFY(page.contains("<td>NA</td><td>NA</td><td>NA</td><td>INZ000123456</td></tr></table>"));
        QCOMPARE(page.count("INZ000123456"), 1);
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
