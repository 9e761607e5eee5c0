#include "NotesFixture.h"
#include "TestMain.h"

#include "contractnotes/ContractNoteRun.h"
#include "contractnotes/ContractNumbering.h"
#include "contractnotes/NoteHtml.h"
#include "core/Refusal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace kovra;
using namespace kovra::contractnotes;
using namespace kovra::test;

namespace {

PageOptions fixedOptions()
{
    PageOptions o;
    o.logoUrl = QStringLiteral("https://kovra.example/logo.png");
    o.regulatorLogoUrl = QStringLiteral("https://regulator.example/logo.png");
    o.arbitrationPageUrl = QStringLiteral("https://exchange.example/arbitration");
    o.mcxComplaintEmail = QStringLiteral("complaints@exchange.example");
    return o;
}

NoteRunRequest runRequest(NotesDay &d, const QString &folder)
{
    NoteRunRequest r;
    r.exchange = d.exchange;
    r.from = r.to = d.day;
    r.baseFolder = folder;
    r.page = fixedOptions();
    r.logPath = QDir(folder).filePath(QStringLiteral("currency.log"));
    return r;
}

void number(NotesDay &d, const QDate &date)
{
    NumberingRequest n;
    n.exchange = d.exchange;
    n.from = n.to = date;
    NumberContractNotes(d.db(), n);
}


// The value cell of a row of the charges block.
QString chargeCell(const QByteArray &page, const QString &label)
{
    const QRegularExpression re(QStringLiteral("<td width=\"40%\">") + QRegularExpression::escape(label)
                                + QStringLiteral("</td><td>Rs.</td><td align=\"right\" width=\"1[05]%\">([^<]*)</td>"));
    const auto m = re.match(QString::fromLatin1(page));
    return m.hasMatch() ? m.captured(1) : QStringLiteral("(no row)");
}

Decimal billSum(db::Database &db, const QString &column, const QString &client, const QDate &day)
{
    return Decimal::fromVariant(db.scalar(QStringLiteral("SELECT SUM(%1) FROM {CUBILL} WHERE CLIENTID = ? AND BDATE = ?").arg(column),
                                          {client, day}));
}

} // namespace

class HtmlNotesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each layout on a small day (two clients, futures and an option bought
    // and sold, a name and an address that need escaping): the pages parse,
    // they equal their golden files on both engines, and their figures are
    // the bill's.
    void layouts_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("oldLayout");
        QTest::addColumn<bool>("mcxNewFormat");
        QTest::addColumn<bool>("removeByLaws");
        QTest::addColumn<QString>("golden");
        QTest::newRow("NSE from 01-Sep-2013") << "NSE" << false << false << true << "nse_new";
        QTest::newRow("NSE older layout") << "NSE" << true << false << false << "nse_old";
        QTest::newRow("MCX") << "MCX" << false << false << false << "mcx";
        QTest::newRow("MCX format of 14.06.2012") << "MCX" << false << true << false << "mcx_2012";
        QTest::newRow("USE") << "USE" << false << false << false << "use";
        QTest::newRow("BSE") << "BSE" << false << false << false << "bse";
    }
    void layouts()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, oldLayout);
        QFETCH(bool, mcxNewFormat);
        QFETCH(bool, removeByLaws);
        QFETCH(QString, golden);
        NotesDay d(exchange);
        d.postBills();
        if (QTest::currentTestFailed())
            return;
        number(d, d.day);
        NoteRunRequest r = runRequest(d, d.t.folder());
        r.oldNseLayout = oldLayout;
        r.page.mcxNewFormat = mcxNewFormat;
        r.page.removeByLaws = removeByLaws;
        const NoteRunResult result = RunHtmlNotes(d.db(), r);
        QCOMPARE(result.generated, 2);
        QCOMPARE(result.rejected, 0);
        for (const WrittenNote &n : result.notes) {
            const QByteArray page = readFile(n.path);
            QVERIFY2(parseError(page).isEmpty(), qPrintable(n.path + QLatin1Char(' ') + parseError(page)));
            for (char c : page)
                QVERIFY(uchar(c) < 0x80);
            compareGolden(page, QStringLiteral("%1_%2.html").arg(golden, n.client));
            // The compliance officer's term gives the officer, not the grievance address it used to.
            if (mcxNewFormat)
                QVERIFY(page.contains("Name/contact no./email id K. Rao/022-2200 1150/compliance@kovra.example</td>"));
            // the charges are the bill's, and the net the bill's posting; as
            // money, with two places (they were printed as plain numbers)
            QCOMPARE(chargeCell(page, QStringLiteral("Total Brokerage")),
                     billSum(d.db(), QStringLiteral("BROK"), n.client, d.day).toFixed(2));
            QCOMPARE(chargeCell(page, QStringLiteral("Transaction Tax")),
                     billSum(d.db(), QStringLiteral("NSETAX"), n.client, d.day).toFixed(2));
            QCOMPARE(chargeCell(page, QStringLiteral("Stamp Duty")), billSum(d.db(), QStringLiteral("STAMP"), n.client, d.day).toFixed(2));
            const Decimal cgst = billSum(d.db(), QStringLiteral("CGST"), n.client, d.day);
            QCOMPARE(chargeCell(page, QStringLiteral("CGST")), cgst.isZero() ? QStringLiteral("(no row)") : cgst.toFixed(2));
            QVERIFY(n.figures.netAmount.has_value());
            QCOMPARE(*n.figures.netAmount, billSum(d.db(), QStringLiteral("NETAMT"), n.client, d.day));
        }
        QCOMPARE(QFileInfo(result.notes.value(0).path).fileName(),
                 QStringLiteral("CUCN_A001_16062025_%1.html").arg(exchange));
        QCOMPARE(QFileInfo(result.notes.value(0).path).dir().dirName(), QStringLiteral("16062025"));
    }

    // Without the ledger figure the net is the trades less brokerage and every
    // charge of the bill: before, the GST and other charges of the bill were
    // left out of the note, and USE notes left out the TAX1 and TAX2 charges.
    void runningNetAddsUpToTheBill()
    {
        for (const QString &exchange : {QStringLiteral("NSE"), QStringLiteral("USE")}) {
            NotesDay d(exchange);
            d.postBills();
            if (QTest::currentTestFailed())
                return;
            number(d, d.day);
            NoteRunRequest r = runRequest(d, d.t.folder());
            r.page.finBalanceInNet = false;
            const NoteRunResult result = RunHtmlNotes(d.db(), r);
            for (const WrittenNote &n : result.notes) {
                Decimal trades;
                auto q = d.db().query(QStringLiteral("SELECT TRN_QTY, TRADEPRICE, TRN_BROK FROM {CUTRNMAST} WHERE CLIENTCODE = ? "
                                                     "AND TRADE_DATE = ? AND TRADESTATUS = '11'"),
                                      {n.client, d.day});
                while (q.next())
                    trades += -(q.decimal(0) * q.decimal(1) * Decimal(1000)) - q.decimal(2);
                Decimal charges;
                for (const char *c : {"STAX", "NSETAX", "STAX_TURN", "STAMP", "STAX_STAMP", "TAX1", "STAX_TAX1", "TAX2", "STAX_TAX2",
                                      "TAX3", "STAX_TAX3", "TAX4", "SBC_STAX", "KKC_STAX", "CGST", "SGST", "IGST", "UTT", "TOT"})
                    charges += billSum(d.db(), QString::fromLatin1(c), n.client, d.day);
                QVERIFY(!charges.isZero());
                QCOMPARE(*n.figures.netAmount, trades - charges);
                QCOMPARE(n.figures.runningNet, trades - charges);
            }
        }
    }

    void runCountsFoldersAndLog()
    {
        NotesDay d;
        d.postBills();
        if (QTest::currentTestFailed())
            return;
        number(d, d.day);
        // a numbered client whose only row is carried forward has nothing to print
        d.client(QStringLiteral("C003"), QStringLiteral("Chetan"), QStringLiteral("B27"), QString(), QString());
        d.db().exec(QStringLiteral("INSERT INTO {CUPARTYCONT} (PARTY_CD, PDATE, CONTNO, CONTSLNO, EXCHANGE) VALUES ('C003', ?, 'NSE/9', 9, 'NSE')"),
                    {d.day});
        d.trade("C003", "CF", "1", "83.50", "0", d.expiry, "FUTCURUSDINR26JUN2025", 0, "");
        const QString base = QDir(d.t.folder()).filePath(QStringLiteral("notes/"));
        NoteRunRequest r = runRequest(d, base);
        r.perClientFolder = true;
        r.to = d.posting;   // a day without numbers is passed over
        QList<int> seen;
        NoteRunResult result = RunHtmlNotes(d.db(), r, [&](const QDate &, int done, int total, int, int) {
            seen << done * 100 / total;
            return true;
        });
        QCOMPARE(result.generated, 2);
        QCOMPARE(result.rejected, 1);
        QCOMPARE(seen, (QList<int>{33, 66, 100}));
        QVERIFY(QFile::exists(QDir(base).filePath(QStringLiteral("16062025/A001/CUCN_A001_16062025_NSE.html"))));
        QVERIFY(!QDir(base).exists(QStringLiteral("17062025")));
        const QList<LoggedNote> log = ReadNoteRunLog(r.logPath);
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(0).client, QStringLiteral("A001"));
        QCOMPARE(log.at(0).date, d.day);
        QCOMPARE(readFile(r.logPath).left(17), QByteArray("16-JUN-2025,A001\n"));
        // the log is a document: owner-only, never left empty or cut by a kill
        QCOMPARE(test::modeOf(r.logPath), 0600u);

        // with brought and carried forward rows the carried one is printed
        r.page.includeBfCf = true;
        r.perClientFolder = false;
        result = RunHtmlNotes(d.db(), r);
        QCOMPARE(result.generated, 3);
        QVERIFY(readFile(result.notes.at(2).path).contains("<td align=\"right\">CF</td>"));

        // cancelled between clients: what was written stays, the rest is not written
        r.page.includeBfCf = false;
        result = RunHtmlNotes(d.db(), r, [](const QDate &, int done, int, int, int) { return done < 1; });
        QVERIFY(result.cancelled);
        QCOMPARE(result.generated, 1);
        QCOMPARE(ReadNoteRunLog(r.logPath).size(), 1);

        // one branch only
        r.branch = QStringLiteral("B29");
        result = RunHtmlNotes(d.db(), r);
        QCOMPARE(result.generated, 1);
        QCOMPARE(result.notes.at(0).client, QStringLiteral("B002"));

        // the numbered client without trades alone: no note and no day folder
        // (before, the run made the day's folder for it)
        NoteRunRequest one = runRequest(d, QDir(d.t.folder()).filePath(QStringLiteral("one/")));
        one.client = QStringLiteral("C003");
        result = RunHtmlNotes(d.db(), one);
        QCOMPARE(result.generated, 0);
        QCOMPARE(result.rejected, 1);
        QVERIFY(!QDir(one.baseFolder).exists(QStringLiteral("16062025")));
    }

    // A client whose code cannot be part of a file name gets no note and is
    // named in the outcome; the day's other notes are written. Such a code
    // used to end the day's run with an error, or lead its note to another
    // folder.
    void aCodeThatCannotNameAFileStopsOnlyItsNote()
    {
        NotesDay d;
        d.postBills();
        if (QTest::currentTestFailed())
            return;
        number(d, d.day);
        d.client(QStringLiteral("../X9"), QStringLiteral("Outside"), QStringLiteral("B27"), QString(), QString());
        d.db().exec(QStringLiteral("INSERT INTO {CUPARTYCONT} (PARTY_CD, PDATE, CONTNO, CONTSLNO, EXCHANGE) VALUES ('../X9', ?, 'NSE/9', 9, 'NSE')"),
                    {d.day});
        d.trade("../X9", "11", "1", "83.50", "0", d.expiry, "FUTCURUSDINR26JUN2025", 99, "10:00:00");
        const QString base = QDir(d.t.folder()).filePath(QStringLiteral("out/notes"));
        for (const bool perClient : {false, true}) {
            NoteRunRequest r = runRequest(d, base);
            r.perClientFolder = perClient;
            const NoteRunResult result = RunHtmlNotes(d.db(), r);
            QCOMPARE(result.generated, 2);
            QCOMPARE(result.problems,
                     QStringList{QStringLiteral("Client ../X9: The client code \"../X9\" cannot be part of a file name: it holds a folder separator")});
            QVERIFY(!QDir(d.t.folder()).exists(QStringLiteral("out/X9")));
            QVERIFY(!QDir(base).exists(QStringLiteral("X9")));
            QCOMPARE(ReadNoteRunLog(r.logPath).size(), 2);
        }
    }

    // A client code typed with blanks around it: before, its queries found no
    // trade and the note was quietly counted as rejected.
    void selectiveClientWithBlanksGetsItsNote()
    {
        NotesDay d;
        d.postBills();
        if (QTest::currentTestFailed())
            return;
        number(d, d.day);
        NoteRunRequest r = runRequest(d, d.t.folder());
        r.client = QStringLiteral(" A001  ");
        const NoteRunResult result = RunHtmlNotes(d.db(), r);
        QCOMPARE(result.generated, 1);
        QCOMPARE(QFileInfo(result.notes.at(0).path).fileName(), QStringLiteral("CUCN_A001_16062025_NSE.html"));
    }

    void badRequestsAreRefused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("field");
        QTest::newRow("unknown client") << "client" << "Text2";
        QTest::newRow("dates inverted") << "dates" << "DTPto";
        QTest::newRow("no date") << "nodate" << "DTPDate";
        QTest::newRow("no folder") << "folder" << "Text4";
        // before, an exchange without a layout of its own was written in the MCX layout
        QTest::newRow("exchange without a layout") << "exchange" << "";
    }
    void badRequestsAreRefused()
    {
        QFETCH(QString, what);
        QFETCH(QString, field);
        NotesDay d(what == QLatin1String("exchange") ? QStringLiteral("NCDEX") : QStringLiteral("NSE"));
        NoteRunRequest r = runRequest(d, d.t.folder());
        QFile::remove(r.logPath);
        if (what == QLatin1String("client"))
            r.client = QStringLiteral("ZZ9");
        else if (what == QLatin1String("dates"))
            r.to = d.previous;
        else if (what == QLatin1String("nodate"))
            r.from = QDate();
        else if (what == QLatin1String("folder"))
            r.baseFolder.clear();
        try {
            RunHtmlNotes(d.db(), r);
            QFAIL("not refused");
        } catch (const Refusal &refusal) {
            QCOMPARE(refusal.field(), field);
        }
        QVERIFY(!QFile::exists(r.logPath));
    }

    void escapingAndRenderings()
    {
        QCOMPARE(esc(QStringLiteral("A&B <c> \"d\" 'e'")), QStringLiteral("A&amp;B &lt;c&gt; &quot;d&quot; &#39;e&#39;"));
        QCOMPARE(esc(QStringLiteral("Caf\u00e9 \u20b9\x01")), QStringLiteral("Caf&#233; &#8377;"));
        QCOMPARE(fixed00(Decimal::fromString(QStringLiteral("0.5"))), QStringLiteral(".50"));
        QCOMPARE(fixed00(Decimal::fromString(QStringLiteral("-0.25"))), QStringLiteral("-.25"));
        QCOMPARE(fixed00(Decimal()), QStringLiteral(".00"));
        QCOMPARE(fixed0000(Decimal::fromString(QStringLiteral("0.5"))), QStringLiteral(".5000"));
        QCOMPARE(zero00(Decimal::fromString(QStringLiteral("0.5"))), QStringLiteral("0.50"));
        QCOMPARE(plain(Decimal::fromString(QStringLiteral("1234.50"))), QStringLiteral("1234.5"));
    }

    // A company without logos used to get notes with images that cannot load.
    void noLogoNoImage()
    {
        NotesDay d(QStringLiteral("NSE"));
        d.postBills();
        if (QTest::currentTestFailed())
            return;
        number(d, d.day);
        NoteRunRequest r = runRequest(d, d.t.folder());
        r.page.logoUrl.clear();
        r.page.regulatorLogoUrl.clear();
        const NoteRunResult result = RunHtmlNotes(d.db(), r);
        QCOMPARE(result.generated, 2);
        for (const WrittenNote &n : result.notes)
            QVERIFY2(!readFile(n.path).contains("<img"), qPrintable(n.path));
        QCOMPARE(logoCell(QStringLiteral("right"), QString()), QStringLiteral("<td align=\"right\"></td>"));
    }
};

KOVRA_TEST(HtmlNotesTest)
#include "HtmlNotesTest.moc"
