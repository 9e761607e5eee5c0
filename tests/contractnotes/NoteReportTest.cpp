/*
 * Checks what lies behind the note forms without opening a window: the text helpers, the saving of
 * the firm's note texts, and the rows and totals of the standard and pre-printed reports. The
 * report tests build a NotesDay, post its bills, number its trades and then query, changing one
 * request between queries to narrow the result. Expected amounts are worked out by hand from the
 * fixture's trades, with 1000 units to a contract.
 */
#include "NotesFixture.h"
#include "TestMain.h"

#include "contractnotes/ContractNoteReport.h"
#include "contractnotes/ContractNumbering.h"
#include "contractnotes/NoteParams.h"
#include "core/Refusal.h"
#include "report/Report.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

using namespace kovra;
using namespace kovra::contractnotes;
using namespace kovra::test;

class NoteReportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textHelpers_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        // The helper is called while the table is being filled, so the row already holds its
        // result. The width is a minimum: shorter text is filled with spaces, and text at or over
        // the width comes back whole.
        QTest::newRow("lpad") << LPAD(QStringLiteral("12"), 5) << QStringLiteral("   12");
        QTest::newRow("rpad") << RPAD(QStringLiteral("12"), 5) << QStringLiteral("12   ");
        QTest::newRow("lpad never cuts") << LPAD(QStringLiteral("123456"), 3) << QStringLiteral("123456");
        QTest::newRow("rpad below zero") << RPAD(QStringLiteral("ab"), -4) << QStringLiteral("ab");
        // Six digits are day, month and a two-digit year that gets the century 20; eight digits
        // already carry the century.
        QTest::newRow("date of six") << setdateformat(QStringLiteral("050124")) << QStringLiteral("05-01-2024");
        QTest::newRow("date of eight") << setdateformat(QStringLiteral("05012024")) << QStringLiteral("05-01-2024");
        QTest::newRow("dashed left alone") << setdateformat(QStringLiteral("05-01-2024")) << QStringLiteral("05-01-2024");
        QTest::newRow("empty") << setdateformat(QString()) << QString();
    }
    void textHelpers()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    // The exchange's texts go to its row, the compliance officer's to every
    // row; an exchange without a row or a text too long is refused and
    // nothing is written.
    void parametersGoToTheirRows()
    {
        // An MCX fixture has two CUPARA rows, its own and the NSE one, so a text meant for one row
        // can be told from a text meant for all.
        NotesDay d(QStringLiteral("MCX"));
        // Starting from the loaded map means that saving puts the row's other texts back as they
        // were.
        QMap<QString, QString> v = LoadNoteParams(d.db(), QStringLiteral("MCX"));
        v[QStringLiteral("AUTHSIGN1")] = QStringLiteral("P. Nair & Co");
        v[QStringLiteral("COMP_OFF_NAME")] = QStringLiteral("L. Shah");
        SaveNoteParams(d.db(), QStringLiteral("MCX"), v);
        // The column name is put into the statement because SQL cannot bind an identifier; the
        // exchange is bound as a value.
        auto column = [&](const char *col, const char *exch) {
            return d.db().scalar(QStringLiteral("SELECT %1 FROM {CUPARA} WHERE EXCHANGE = ?").arg(QLatin1String(col)),
                                 {QString::fromLatin1(exch)}).toString();
        };
        QCOMPARE(column("AUTHSIGN1", "MCX"), QStringLiteral("P. Nair & Co"));
        QCOMPARE(column("COMP_OFF_NAME", "MCX"), QStringLiteral("L. Shah"));
        QCOMPARE(column("COMP_OFF_NAME", "NSE"), QStringLiteral("L. Shah"));
        QVERIFY(column("AUTHSIGN1", "NSE").isEmpty());

        // BSE has no row in this fixture. The count staying at 2 shows that the save did not add
        // one.
        QVERIFY_THROWS_EXCEPTION(Refusal, SaveNoteParams(d.db(), QStringLiteral("BSE"), v));
        QCOMPARE(d.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARA}")).toInt(), 2);
        // A good text that would go to every row is changed together with one that is too long.
        // The NSE row keeping L. Shah at the end then shows that the refusal came before anything
        // was written. The length is taken from the schema, so the test follows the column if it
        // is widened.
        v[QStringLiteral("COMP_OFF_NAME")] = QStringLiteral("Someone Else");
        v[QStringLiteral("PLACE")] = QString(schema::column(QStringLiteral("CUPARA"), QStringLiteral("PLACE")).length + 1,
                                             QLatin1Char('x'));
        // A try block, because the refusal's field() has to be read: it must name the offending
        // column.
        try {
            SaveNoteParams(d.db(), QStringLiteral("MCX"), v);
            QFAIL("a text longer than its column was saved");
        } catch (const Refusal &r) {
            QCOMPARE(r.field(), QStringLiteral("PLACE"));
        }
        QCOMPARE(column("COMP_OFF_NAME", "NSE"), QStringLiteral("L. Shah"));
    }

    // The standard report: the exchange's numbered trades of the date, in
    // the client range, with the note's values less brokerage; another
    // exchange's trades of the same clients stay out.
    void standardReportIsScopedToTheExchange()
    {
        NotesDay d;
        d.postBills();
        if (QTest::currentTestFailed())
            return;
        NumberingRequest n;
        n.exchange = d.exchange;
        n.from = n.to = d.day;
        NumberContractNotes(d.db(), n);
        // Sets a trap for the query: an MCX firm row, note and trade for A001 on the same date. If
        // the exchange were left out of a condition, rows of MCX could slip into the counts and
        // sums below.
        d.db().exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY) VALUES ('MCX', 'Kovra & Sons Broking')"));
        d.db().exec(QStringLiteral("INSERT INTO {CUPARTYCONT} (PARTY_CD, PDATE, CONTNO, CONTSLNO, EXCHANGE) "
                                   "VALUES ('A001', ?, 'MCX/1', 1, 'MCX')"),
                    {d.day});
        d.db().exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, TRADE_DATE, EXCHANGE, SECURITYNAME, TRN_QTY, TRADEPRICE, "
                                   "NETPRICE, TRN_BROK, MULTIPLIER, TRADESTATUS) "
                                   "VALUES ('A001', ?, 'MCX', 'FUTCURUSDINR26JUN2025', 7, 83, 83, 1, 1000, '11')"),
                    {d.day});

        NoteReportRequest r;
        r.exchange = d.exchange;
        r.date = d.day;
        report::ReportTable t = StandardNoteRows(d.db(), r);
        // Without a client range all five trades come back; A001 alone has three of them.
        QCOMPARE(t.rows.size(), 5);
        r.clientFrom = r.clientTo = QStringLiteral("A001");
        t = StandardNoteRows(d.db(), r);
        QCOMPARE(t.rows.size(), 3);
        Decimal buy, sale;
        for (const QVariantList &row : t.rows) {
            QCOMPARE(row.at(t.indexOf(QStringLiteral("CONTNO"))).toString(), QStringLiteral("NSE/1"));
            buy += Decimal::fromVariant(row.at(t.indexOf(QStringLiteral("BUYVALUE"))));
            sale += Decimal::fromVariant(row.at(t.indexOf(QStringLiteral("SALEVALUE"))));
        }
        // bought 3 x 83.30 and 5 x 0.25 with 3 and 2 of brokerage; sold 1 x 83.45 less 1
        QCOMPARE(buy, Decimal::fromString(u"249900") + Decimal::fromString(u"1250") + Decimal(5));
        QCOMPARE(sale, Decimal::fromString(u"-83449"));

        // the printed report (as a PDF) shows the same totals
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const QString pdf = QDir(d.t.folder()).filePath(QStringLiteral("notes.pdf"));
        report::Report(StandardNoteLayout(r), t).exportPdf(pdf);
        // The final dash sends the text to standard output, where it is read back, and -layout
        // keeps the columns in place.
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        // 251155 is 249900 + 1250 + 5 of brokerage, which a purchase adds. The sale is 83450 less
        // 1, shown negative.
        QVERIFY2(printed.contains(QLatin1String("251155.00")) && printed.contains(QLatin1String("-83449.00")), qPrintable(printed));
    }

    // The pre-printed report: option trades whether numbered or not, futures
    // only once numbered; the user's branch scope; purchases and sales in
    // their own columns; the lines per page of the parameters.
    void prePrintedReport()
    {
        NotesDay d;
        d.postBills();
        if (QTest::currentTestFailed())
            return;
        NoteReportRequest r;
        r.exchange = d.exchange;
        r.date = d.day;
        // Captures r by reference and queries afresh at each call, so it shows the state of the
        // database and the request at that moment.
        auto codes = [&] {
            const report::ReportTable t = PrePrintedNoteRows(d.db(), r);
            QStringList out;
            for (const QVariantList &row : t.rows)
                out << row.at(t.indexOf(QStringLiteral("par_code"))).toString() + QLatin1Char(' ')
                           + row.at(t.indexOf(QStringLiteral("ins_typ"))).toString() + QLatin1Char(' ')
                           + row.at(t.indexOf(QStringLiteral("contno"))).toString();
            return out;
        };
        // Nothing is numbered yet, so the option has an empty note number, which leaves the
        // trailing space. The four futures trades are missing.
        QCOMPARE(codes(), QStringList{QStringLiteral("A001 OPT ")});
        NumberingRequest n;
        n.exchange = d.exchange;
        n.from = n.to = d.day;
        NumberContractNotes(d.db(), n);
        QCOMPARE(codes(), (QStringList{QStringLiteral("A001 FUT NSE/1"), QStringLiteral("A001 FUT NSE/1"), QStringLiteral("A001 OPT NSE/1"),
                                       QStringLiteral("B002 FUT NSE/2"), QStringLiteral("B002 FUT NSE/2")}));
        // B002 belongs to branch B29 and A001 to B27, so this scope leaves the two trades of B002.
        r.userFlag = QStringLiteral("BRANCH");
        r.userBranch = QStringLiteral("B29");
        const report::ReportTable t = PrePrintedNoteRows(d.db(), r);
        QCOMPARE(t.rows.size(), 2);
        const QVariantList &sale = t.rows.at(0);   // B002 sells 5 at 83.40 with 5 of brokerage
        QCOMPARE(Decimal::fromVariant(sale.at(t.indexOf(QStringLiteral("salevalue")))), Decimal(417000 - 5));
        // A sale leaves the purchase column at zero. Its own value is positive, 416995, unlike the
        // negative sale in the standard report.
        QCOMPARE(Decimal::fromVariant(sale.at(t.indexOf(QStringLiteral("purvalue")))), Decimal());

        QCOMPARE(PrePrintedLinesPerPage(d.db()), 35);
        // Until this row is entered the function answers 35; afterwards CONTLINE decides.
        d.db().exec(QStringLiteral("INSERT INTO {CUPARAMETERS} (CONTLINE) VALUES (48)"));
        QCOMPARE(PrePrintedLinesPerPage(d.db()), 48);
    }
};

KOVRA_TEST(NoteReportTest)
#include "NoteReportTest.moc"
