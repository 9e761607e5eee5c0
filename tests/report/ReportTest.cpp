/*
 * Checks the report engine from raw rows to paper: value formatting, grouping into bands, the
 * compact column table, text, PDF, spreadsheet and CSV output, layout files, and the print batch.
 * Most tests feed the same three trades and the same layout through another output, so their
 * expected texts can be held against each other. Tests that print put report.txt into the folder
 * named by KOVRA_HOME and run a script there. Those with several operators need root, because they
 * start child processes under other user ids. Tests that need a missing tool or right are skipped.
 */
#include "SheetReader.h"
#include "TestDb.h"
#include "TestMain.h"

#include "core/Decimal.h"
#include "core/Messages.h"
#include "db/BulkLoad.h"
#include "db/SchemaRunner.h"
#include "report/ColumnTable.h"
#include "report/LayoutFile.h"
#include "report/PagedRenderer.h"
#include "report/PrinterChoice.h"
#include "report/Report.h"
#include "report/TextReport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <sqlite3.h>

#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kovra;
using namespace kovra::report;

namespace {

// Three trades of two clients: amounts chosen so that ".00" drops the zero
// integer part and the B002 half-paisa rounds away from zero.
ReportTable trades()
{
    // The same kind of value comes in different forms: dates as QDate and as ISO text, amounts as
    // a double, a text and a Decimal. The outputs must treat them alike. The rows are already in
    // client order, as grouping needs them.
    ReportTable t;
    t.fields = {QStringLiteral("CLIENT"), QStringLiteral("TRN_DATE"), QStringLiteral("SYMBOL"), QStringLiteral("QTY"),
                QStringLiteral("AMOUNT")};
    t.rows = {{QStringLiteral("A001"), QDate(2024, 4, 5), QStringLiteral("USDINR"), 10, 0.5},
              {QStringLiteral("A001"), QStringLiteral("2024-04-08"), QStringLiteral("EURINR"), -5, QStringLiteral("100.25")},
              {QStringLiteral("B002"), QDate(2024, 4, 5), QStringLiteral("USDINR"), 3, QVariant::fromValue(Decimal::fromString(u"-20.125"))}};
    return t;
}

// The widths 10, 8, 5 and 10 with a blank between columns make lines of 36 characters, which the
// expected text pages depend on. The last value of the Amount column asks for totals. The group
// sets no footer, so its total line gets the standard label, "Total A001".
ReportLayout tradeLayout()
{
    ReportLayout l;
    l.name = QStringLiteral("TRADEREG");
    l.title = QStringLiteral("Trade Register");
    l.setText(QStringLiteral("Period"), QStringLiteral("From 01-04-2024 To 30-04-2024"));
    l.columns = {{QStringLiteral("TRN_DATE"), QStringLiteral("Date"), 10, Align::Left, QStringLiteral("dd-MM-yyyy")},
                 {QStringLiteral("SYMBOL"), QStringLiteral("Symbol"), 8},
                 {QStringLiteral("QTY"), QStringLiteral("Qty"), 5, Align::Right, QStringLiteral("0")},
                 {QStringLiteral("AMOUNT"), QStringLiteral("Amount"), 10, Align::Right, QStringLiteral(".00"), true}};
    ReportGroup g;
    g.field = QStringLiteral("CLIENT");
    g.header = QStringLiteral("Client : {value}");
    l.groups = {g};
    return l;
}

QByteArray zipEntry(const QString &zip, const QString &name)
{
    // An entry that cannot be opened gives an empty array, the same as an empty entry.
    QuaZipFile f(zip, name);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // An empty result stands for a failed or missing program. The text keeps its form feeds, which
    // the page tests split on.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Blanks depend on how pdftotext lays out the page, so lines are compared with runs of blanks
// folded and blank lines dropped.
QStringList squeezedLines(const QString &text)
{
    QStringList out;
    for (const QString &l : text.split(QLatin1Char('\n'))) {
        const QString s = l.simplified();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

// A child that prints, through the program folder's print batch, a report
// of one trade of the client named by its argument.
int printOneClient(const QStringList &args)
{
    ReportTable t = trades();
    t.rows = {{args.value(0), QDate(2024, 4, 5), QStringLiteral("USDINR"), 1, 1}};
    try {
        // The exit code tells the parent what happened: 0 for printed, 1 for a print that reported
        // failure, 2 for an exception, whose text goes to the parent through tell().
        return Report(tradeLayout(), t).printText(QStringLiteral("print")) ? 0 : 1;
    } catch (const std::exception &e) {
        test::tell(QString::fromUtf8(e.what()));
        return 2;
    }
}

// The folder of a login's own files in a shared folder.
QString ownFolderName(uid_t uid)
{
    const passwd *pw = ::getpwuid(uid);
    // A user id without a login, as the made-up ids of these tests may be, gives the number itself
    // as the folder name.
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

} // namespace

KOVRA_CHILD(printOneClient, printOneClient)

class ReportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatsValuesByPattern_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("shown");
        QTest::newRow("point-pattern drops zero") << QVariant(0.5) << ".00" << ".50";
        QTest::newRow("zero-pattern keeps zero") << QVariant(0.5) << "0.00" << "0.50";
        // Given as text, the value is read as an exact decimal and the half rounds to -2.68. The
        // double nearest to 2.675 lies slightly below it and would give -2.67 if its binary value
        // were rounded.
        QTest::newRow("half away from zero") << QVariant(QStringLiteral("-2.675")) << "0.00" << "-2.68";
        // 0.1 + 0.2 is 0.30000000000000004 as a double; the binary tail must not show, even with
        // no pattern to round it off.
        QTest::newRow("binary double is exact") << QVariant(0.1 + 0.2) << "" << "0.3";
        QTest::newRow("decimal value") << QVariant::fromValue(Decimal::fromString(u"1234.5")) << "0.00" << "1234.50";
        QTest::newRow("whole number") << QVariant(qlonglong(-5)) << "0" << "-5";
        QTest::newRow("date") << QVariant(QDate(2024, 4, 5)) << "dd-MM-yyyy" << "05-04-2024";
        QTest::newRow("date kept as text") << QVariant(QStringLiteral("2024-04-05")) << "dd-MM-yyyy" << "05-04-2024";
        // A null that has a type still shows as empty, not as 0.00.
        QTest::newRow("null is empty") << QVariant(QMetaType::fromType<double>()) << "0.00" << "";
        // Text that is no number passes through a number pattern unchanged. A totalled column is
        // stricter, as a later test shows.
        QTest::newRow("text under number pattern") << QVariant(QStringLiteral("N/A")) << "0.00" << "N/A";
    }
    void formatsValuesByPattern()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, pattern);
        QFETCH(QString, shown);
        QCOMPARE(formatValue(value, pattern), shown);
    }

    void groupsRowsWithSubtotals()
    {
        const auto bands = buildBands(tradeLayout(), trades());
        QStringList seen;
        // Each band becomes kind, label and cells with bars between them. The kinds are 0 for a
        // group header, 1 for a detail, 2 for a group total and 3 for the grand total.
        for (const Band &b : bands)
            seen << QString::number(b.kind) + QLatin1Char('|') + b.label + QLatin1Char('|') + b.cells.join(QLatin1Char('|'));
        // The grand total is 0.5 + 100.25 - 20.125 = 80.625, shown as 80.63. Adding the printed
        // cells .50, 100.25 and -20.13 would give 80.62.
        const QStringList expected{"0|Client : A001|", "1||05-04-2024|USDINR|10|.50", "1||08-04-2024|EURINR|-5|100.25",
                                   "2|Total A001||||100.75", "0|Client : B002|", "1||05-04-2024|USDINR|3|-20.13",
                                   "2|Total B002||||-20.13", "3|Grand Total||||80.63"};
        QCOMPARE(seen, expected);
        // Totals are exact sums, not sums of the rounded cells.
        QCOMPARE(bands.back().values[3].value<Decimal>(), Decimal::fromString(u"80.625"));
    }

    void nestedGroupsCloseInnerFirst()
    {
        // The date becomes the inner group. It has a pattern and a footer but no header, so its
        // heading is the formatted date alone.
        ReportLayout l = tradeLayout();
        ReportGroup date;
        date.field = QStringLiteral("TRN_DATE");
        date.pattern = QStringLiteral("dd-MM-yyyy");
        date.footer = QStringLiteral("Day {value}");
        l.groups << date;
        ReportTable t = trades();
        t.rows[1][1] = QDate(2024, 4, 5); // both A001 trades on one day
        QStringList labels;
        for (const Band &b : buildBands(l, t))
            if (b.kind != Band::Detail)
                labels << QString::number(b.level) + b.label + QLatin1Char('=') + b.cells.value(3);
        // Level, label and amount of each band that is not a detail. B002's trade has the same
        // date as A001's, yet the day closes and opens again, because a change of the outer group
        // ends the inner one. The day's total comes before the client's.
        QCOMPARE(labels, QStringList({"0Client : A001=", "105-04-2024=", "1Day 05-04-2024=100.75", "0Total A001=100.75",
                                      "0Client : B002=", "105-04-2024=", "1Day 05-04-2024=-20.13", "0Total B002=-20.13",
                                      "0Grand Total=80.63"}));
    }

    void refusesMissingFieldAndNonNumericTotal()
    {
        ReportLayout l = tradeLayout();
        // A column that names a field the rows do not have is refused instead of being printed
        // blank.
        l.columns[1].field = QStringLiteral("NOSUCH");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, buildBands(l, trades()));
        ReportTable t = trades();
        // "abc" stands in the totalled Amount column and cannot be added up, so the whole report
        // is refused.
        t.rows[0][4] = QStringLiteral("abc");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, buildBands(tradeLayout(), t));
    }

    // Typed columns give back each value as it was given, nulls where they
    // fell (a column typed by its first value, nulls before it included),
    // and a column whose values change type keeps them as they came.
    void columnTableKeepsEachValueAsGiven()
    {
        using Type = ColumnTable::Type;
        const QVariant none;
        const QVariant d1 = QVariant::fromValue(Decimal::fromString(u"12.345")), d2 = QVariant::fromValue(Decimal::fromString(u"-0.5"));
        // QTY starts with two nulls and is typed by the 3 that follows. MIXED goes from text to a
        // number and back. EMPTY has no value at all. SYMBOL holds both a null and an empty text,
        // which must stay different.
        const QList<QVariantList> rows{
            {none, QStringLiteral("USDINR"), d1, QDate(2024, 4, 5), none, QStringLiteral("A"), none},
            {none, none, none, none, none, 7, none},
            {QVariant(int(3)), QString(""), d2, none, 0.25, QStringLiteral("B"), none},
            {QVariant(int(-4)), QStringLiteral("USDINR"), d1, QDate(2024, 4, 8), none, none, none}};
        const QStringList fields{"QTY", "SYMBOL", "AMOUNT", "TDATE", "RATE", "MIXED", "EMPTY"};
        // With Auto the first value that is not null decides the type; the checks below expect
        // Integer for QTY, Real for RATE and Variant for MIXED.
        const Type types[] = {Type::Auto, Type::Text, Type::Number, Type::Date, Type::Auto, Type::Auto, Type::Auto};
        ColumnTable t;
        for (int c = 0; c < int(fields.size()); ++c)
            t.addColumn(fields[c], types[c]);
        for (const QVariantList &row : rows) {
            for (int c = 0; c < int(row.size()); ++c)
                t.addValue(c, row[c]);
            t.endRow();
        }
        QCOMPARE(t.size(), qint64(rows.size()));
        QCOMPARE(t.type(0), Type::Integer);
        QCOMPARE(t.type(4), Type::Real);
        QCOMPARE(t.type(5), Type::Variant);
        const QStringList patterns{QString(), QStringLiteral("0.00"), QStringLiteral("dd-MM-yyyy")};
        Cell cell;
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < int(fields.size()); ++c) {
                const QVariant want = rows[r][c], got = t.value(r, c);
                // Equal values are not enough: the type must match too, so an int that comes back
                // as a 64-bit integer would fail.
                QVERIFY2(want.isNull() ? got.isNull() : got == want && got.metaType() == want.metaType(),
                         qPrintable(QStringLiteral("row %1 %2: %3").arg(r).arg(fields[c], got.toString())));
                // One Cell is used for the whole table, so get() has to overwrite what the cell
                // before left in it, nulls included. Its text must match that of formatValue()
                // under patterns of each kind.
                t.get(r, c, cell);
                for (const QString &p : patterns)
                    QCOMPARE(formatCell(cell, p, patternKind(p)), formatValue(want, p));
            }
        // an empty text is no null, whichever comes first
        ColumnTable texts;
        texts.addColumn(QStringLiteral("NARR"), Type::Text);
        // QString("") is empty but not null, and QString() is null. The texts are repeated so that
        // a value seen before also comes back right.
        for (const QString &s : {QString(""), QString(), QString(""), QStringLiteral("x"), QStringLiteral("x"), QString()}) {
            texts.addText(0, s);
            texts.endRow();
        }
        QStringList shown;
        for (int r = 0; r < texts.size(); ++r)
            shown << (texts.value(r, 0).isNull() ? QStringLiteral("null") : QLatin1Char('[') + texts.value(r, 0).toString() + QLatin1Char(']'));
        QCOMPARE(shown, QStringList({"[]", "null", "[]", "[x]", "[x]", "null"}));
        // and a table of lists comes back as it went in
        const ReportTable list = trades();
        // Sends the rows through typed columns and back; the double, the text and the Decimal in
        // Amount have to come out as they went in.
        QCOMPARE(ColumnTable::fromTable(list).toTable().rows, list.rows);
    }

    // A row is one value for each column: one missing, or one given twice
    // (even with another's missing, so that the row has as many values as
    // columns), is refused naming the row and the column, and the rows
    // before it stand.
    void aRowWithAValueMissingOrTwiceIsRefused_data()
    {
        QTest::addColumn<QString>("given"); // the second row's values: a column's letter each
        QTest::addColumn<QString>("refusal");
        QTest::newRow("one missing") << "AB" << "The report row 2 has no value, or two, for C.";
        // Four values for three columns.
        QTest::newRow("one twice") << "ABBC" << "The report row 2 has no value, or two, for B.";
        // Three values for three columns, so counting them would not notice. A is given twice and
        // C is missing; the refusal names A, the first column at fault.
        QTest::newRow("one twice, another missing") << "AAB" << "The report row 2 has no value, or two, for A.";
        QTest::newRow("none") << "" << "The report row 2 has no value, or two, for A.";
    }
    void aRowWithAValueMissingOrTwiceIsRefused()
    {
        QFETCH(QString, given);
        QFETCH(QString, refusal);
        using Type = ColumnTable::Type;
        ColumnTable t;
        t.addColumn(QStringLiteral("A"), Type::Text);
        t.addColumn(QStringLiteral("B"), Type::Number);
        t.addColumn(QStringLiteral("C"), Type::Auto);
        // Adds one value to the column named by the letter. C gets a null, which counts as a
        // value: a row is complete with it.
        const auto add = [&t](QChar column) {
            if (column == u'A')
                t.addText(0, QStringLiteral("x"));
            else if (column == u'B')
                t.addNumber(1, Decimal(2));
            else
                t.addNull(2);
        };
        for (const QChar c : QStringLiteral("ABC"))
            add(c);
        t.endRow();
        // The refusal may come from the second value itself or from endRow(), so both stand inside
        // the try.
        try {
            for (const QChar c : given)
                add(c);
            t.endRow();
            QFAIL("the row was taken");
        } catch (const std::logic_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), refusal);
        }
        // Still one row, and its values can be read: the refused row has left nothing behind.
        QCOMPARE(t.size(), qint64(1));
        QCOMPARE(t.value(0, 1).value<Decimal>(), Decimal(2));
    }

    // Columns of a large table (megabytes each, on memory of their own)
    // keep every value as they grow row by row, however they were reserved.
    void aLargeTableKeepsEveryValue_data()
    {
        QTest::addColumn<bool>("reserved");
        QTest::newRow("grown row by row") << false;
        QTest::newRow("reserved first") << true;
    }
    void aLargeTableKeepsEveryValue()
    {
        QFETCH(bool, reserved);
        using Type = ColumnTable::Type;
        constexpr qint64 rows = 300000; // 4.8 MB of amounts
        ColumnTable t;
        t.addColumn(QStringLiteral("N"), Type::Integer);
        t.addColumn(QStringLiteral("AMOUNT"), Type::Number);
        t.addColumn(QStringLiteral("CODE"), Type::Text);
        if (reserved)
            t.reserve(rows);
        // Interned texts are added by their number, so the two codes are stored once and not
        // 300000 times.
        const quint32 codes[] = {t.intern(QStringLiteral("C1")), t.intern(QStringLiteral("C2"))};
        for (qint64 r = 0; r < rows; ++r) {
            t.addInteger(0, r);
            // Amounts run in steps of 0.01, so that row 12345 holds 123.45 and a value that slips
            // by one row is noticed.
            t.addNumber(1, Decimal(r) / Decimal(100));
            t.addText(2, codes[r % 2]);
            t.endRow();
        }
        Cell n, amount, code;
        for (qint64 r = 0; r < rows; ++r) {
            t.get(r, 0, n);
            t.get(r, 1, amount);
            t.get(r, 2, code);
            // A plain comparison, with a message built just for a failure, keeps the 300000 rounds
            // quick.
            if (n.integer != r || amount.number != Decimal(r) / Decimal(100) || code.text != (r % 2 ? u"C2" : u"C1"))
                QFAIL(qPrintable(QStringLiteral("row %1: %2 %3 %4").arg(r).arg(n.integer).arg(amount.number.toString(), code.text)));
        }
        // and a copy, then the table moved away, as a report keeps its rows
        const ColumnTable copy = t;
        const ColumnTable moved = std::move(t);
        QCOMPARE(copy.value(rows - 1, 1).value<Decimal>(), Decimal(rows - 1) / Decimal(100));
        QCOMPARE(moved.value(rows - 1, 2).toString(), QStringLiteral("C2"));
    }

    void progressCanCancel()
    {
        ReportTable t = trades();
        // Makes 5003 rows, enough for the progress function to be asked at least once while the
        // bands are built. Its answer false must end the work with Cancelled.
        for (int i = 0; i < 5000; ++i)
            t.rows << t.rows[2];
        const Progress stop = [](qint64, qint64) { return false; };
        QVERIFY_THROWS_EXCEPTION(Cancelled, buildBands(tradeLayout(), t, stop));
    }

    void textPrintPagesExactly()
    {
        ReportLayout l = tradeLayout();
        l.linesPerPage = 9; // six heading lines leave three for the body
        const QString head = QStringLiteral("           Trade Register\n"
                                            "   From 01-04-2024 To 30-04-2024\n"
                                            "                         Page %1 of 3\n"
                                            "------------------------------------\n"
                                            "Date       Symbol     Qty     Amount\n"
                                            "------------------------------------\n");
        // The body has eight lines, which fall 3, 3 and 2 on three pages. Form feeds stand between
        // pages and not after the last. The title starts after (36 - 14) / 2 = 11 blanks, and the
        // page number ends at column 36.
        const QString expected = head.arg(1) +
                                 "Client : A001\n"
                                 "05-04-2024 USDINR      10        .50\n"
                                 "08-04-2024 EURINR      -5     100.25\n"
                                 "\f" + head.arg(2) +
                                 "Total A001                    100.75\n"
                                 "Client : B002\n"
                                 "05-04-2024 USDINR       3     -20.13\n"
                                 "\f" + head.arg(3) +
                                 "Total B002                    -20.13\n"
                                 "Grand Total                    80.63\n";
        QCOMPARE(textReport(l, buildBands(l, trades())), expected);

        // Six lines hold the headings and nothing else. No body line could ever be placed, so the
        // layout is refused.
        l.linesPerPage = 6;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, textReport(l, buildBands(l, trades())));
    }

    // A group that breaks pages heads a page with each value after the
    // first; a value longer than a page runs on, and the page count counts
    // the runs, whether the lines are made at once or streamed from rows.
    void groupStartsNewPage()
    {
        ReportLayout l = tradeLayout();
        l.groups[0].newPage = true;
        l.linesPerPage = 12; // six lines of headings, six of body
        const QString head = QStringLiteral("           Trade Register\n"
                                            "   From 01-04-2024 To 30-04-2024\n"
                                            "                         Page %1 of %2\n"
                                            "------------------------------------\n"
                                            "Date       Symbol     Qty     Amount\n"
                                            "------------------------------------\n");
        // Without the page break the eight body lines would fill page 1 with six and leave two.
        // With it the pages hold four each, and the grand total stays on the last client's page.
        QCOMPARE(textReport(l, buildBands(l, trades())),
                 head.arg(1).arg(2) +
                     "Client : A001\n"
                     "05-04-2024 USDINR      10        .50\n"
                     "08-04-2024 EURINR      -5     100.25\n"
                     "Total A001                    100.75\n"
                     "\f" + head.arg(2).arg(2) +
                     "Client : B002\n"
                     "05-04-2024 USDINR       3     -20.13\n"
                     "Total B002                    -20.13\n"
                     "Grand Total                    80.63\n");

        // With the grand total B002 also has four lines, so both clients take two pages: four
        // pages and three form feeds. The third page must open with B002.
        l.linesPerPage = 9; // three body lines: each client's four lines take two pages
        const QString text = textReport(l, buildBands(l, trades()));
        QCOMPARE(text.count(QLatin1Char('\f')), 3);
        QVERIFY(text.contains(QStringLiteral("Page 4 of 4")));
        QVERIFY(text.section(QLatin1Char('\f'), 2, 2).contains(QStringLiteral("Client : B002")));
        QTemporaryDir dir;
        const QString txt = dir.filePath(QStringLiteral("r.txt"));
        // Report writes its rows to the file by its own path; the result must equal the text made
        // at once, byte for byte, page counts included.
        Report r(l, trades());
        r.writeText(txt);
        QFile f(txt);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(f.readAll()), text);

        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        // The layout of the existing report is changed, and the next output takes up the new
        // value.
        r.layout().linesPerPage = 60;
        r.exportPdf(pdf);
        // pdftotext ends each page with a form feed, which would leave an empty part after the
        // last one.
        const QStringList pages = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        // The break must hold on paper as well: the first page carries nothing of the second
        // client.
        QVERIFY(!pages[0].contains(QStringLiteral("B002")));
        QCOMPARE(squeezedLines(pages[0]).last(), QStringLiteral("Page 1 of 2"));
        const QStringList second = squeezedLines(pages[1]);
        QCOMPARE(second.value(0), QStringLiteral("Trade Register"));
        QVERIFY(second.contains(QStringLiteral("Client : B002")) && second.contains(QStringLiteral("Grand Total 80.63")));
        QCOMPARE(second.last(), QStringLiteral("Page 2 of 2"));
    }

    void textPrintOverflowShowsStars()
    {
        ReportLayout l = tradeLayout();
        // 100.25 needs six characters and gets four, so the cell is filled with stars; cut digits
        // could be taken for a real amount. The .50 of the other row still fits.
        l.columns[3].width = 4;
        const QString text = textReport(l, buildBands(l, trades()));
        QVERIFY(text.contains(QStringLiteral("EURINR      -5 ****\n")));
        QVERIFY(text.contains(QStringLiteral("USDINR      10  .50\n")));
    }

    void pdfCarriesTheReport()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.pdf"));
        Report r(tradeLayout(), trades());
        // exportTo() picks the kind of file from the ending of the name, here .pdf.
        r.exportTo(path);
        const QStringList lines = squeezedLines(pdfText(path));
        // The same bands as in the text print, in the same order, with the page number now at the
        // foot of the page.
        const QStringList expected{"Trade Register", "From 01-04-2024 To 30-04-2024", "Date Symbol Qty Amount",
                                   "Client : A001", "05-04-2024 USDINR 10 .50", "08-04-2024 EURINR -5 100.25",
                                   "Total A001 100.75", "Client : B002", "05-04-2024 USDINR 3 -20.13",
                                   "Total B002 -20.13", "Grand Total 80.63", "Page 1 of 1"};
        QCOMPARE(lines, expected);
    }

    void pdfPagesRepeatHeadings()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        ReportTable t = trades();
        // The copies go in right after A001's second trade. Added at the end, they would follow
        // B002 and open a second A001 group.
        for (int i = 0; i < 300; ++i)
            t.rows.insert(2, t.rows[1]);
        ReportLayout l = tradeLayout();
        l.setPaper(PaperA4, Orientation::Landscape);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.pdf"));
        Report(l, t).exportPdf(path);
        const QStringList pages = pdfText(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY2(pages.size() > 3, qPrintable(QString::number(pages.size())));
        const int count = pages.size();
        // Title and column headings must stand on every page, and the count in the last line must
        // match the number of pages really made.
        for (int p = 0; p < count; ++p) {
            const QStringList lines = squeezedLines(pages[p]);
            QCOMPARE(lines.value(0), QStringLiteral("Trade Register"));
            QVERIFY(lines.contains(QStringLiteral("Date Symbol Qty Amount")));
            QCOMPARE(lines.last(), QStringLiteral("Page %1 of %2").arg(p + 1).arg(count));
        }
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {path});
        QVERIFY(info.waitForFinished(30000));
        const QString pageSize = QString::fromUtf8(info.readAllStandardOutput());
        // Landscape A4 in points: 297 mm is about 842 and 210 mm about 595, so the longer side
        // comes first.
        QVERIFY2(pageSize.contains(QStringLiteral("842 x 595 pts (A4)")), qPrintable(pageSize));
        // 302 A001 trades: 0.5 + 301 * 100.25
        QVERIFY(pdfText(path).simplified().contains(QStringLiteral("Total A001 30175.75")));
    }

    // A letter's sentence wider than the page was drawn on one line and cut
    // at both ends: a heading text wraps at its words, whole, and the headings
    // below it move down.
    void aLongHeadingTextWraps()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        ReportLayout l = tradeLayout();
        QStringList words;
        // Numbered words make a lost or repeated one visible when the lines are joined again.
        for (int i = 1; i <= 60; ++i)
            words << QStringLiteral("word%1").arg(i);
        l.setText(QStringLiteral("Letter"), words.join(QLatin1Char(' ')));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("letter.pdf"));
        Report(l, trades()).exportPdf(path);
        const QStringList lines = squeezedLines(pdfText(path));
        // The blank in the pattern keeps word10 to word19 from matching.
        const int first = int(lines.indexOf(QRegularExpression(QStringLiteral("^word1 .*"))));
        const int heading = int(lines.indexOf(QStringLiteral("Date Symbol Qty Amount")));
        // The text must start below the title and take at least two lines before the column
        // headings.
        QVERIFY2(first > 0 && heading > first + 1, qPrintable(lines.join(QLatin1Char('\n'))));
        // Joined with blanks, the lines between must give back the whole sentence, so nothing is
        // cut at a line's end.
        QCOMPARE(lines.mid(first, heading - first).join(QLatin1Char(' ')), words.join(QLatin1Char(' ')));
    }

    void spreadsheetReadsBackCellByCell()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.xlsx"));
        Report(tradeLayout(), trades()).exportTo(path);
        // An xlsx file is a zip archive; the reader asks for its parts by name through this
        // function.
        const test::Sheet s = test::readSheet([&](const QString &e) { return zipEntry(path, e); });
        // Dates are stored as day numbers, 45387 for 05-04-2024, and amounts unrounded, -20.125
        // and not -20.13. Rounding is left to the cell's number format, so sums made in the sheet
        // stay exact.
        const QList<QStringList> expected{
            {"Trade Register"},
            {"From 01-04-2024 To 30-04-2024"},
            {},
            {"Date", "Symbol", "Qty", "Amount"},
            {"Client : A001"},
            {"45387", "USDINR", "10", "0.5"},
            {"45390", "EURINR", "-5", "100.25"},
            {"Total A001", "", "", "100.75"},
            {"Client : B002"},
            {"45387", "USDINR", "3", "-20.125"},
            {"Total B002", "", "", "-20.125"},
            {"Grand Total", "", "", "80.625"}};
        for (int r = 0; r < expected.size(); ++r)
            for (int c = 0; c < 4; ++c)
                QCOMPARE(s.at(r, c), expected[r].value(c));
        // The last used row is the grand total: nothing follows the expected twelve.
        QVERIFY(s.cells.lastKey().first == expected.size() - 1);
        QVERIFY(s.numberFormats.contains(QStringLiteral(".00")));
        // The layout's "MM" for months becomes "mm", as spreadsheet formats write it.
        QVERIFY(s.numberFormats.contains(QStringLiteral("dd-mm-yyyy")));
    }

    void csvHoldsTheLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.csv"));
        ReportTable t = trades();
        // Holds both characters that need care in CSV: a comma, which calls for quotes around the
        // field, and quotes, which are doubled inside it.
        t.rows[0][2] = QStringLiteral("USD,\"INR\"");
        Report(tradeLayout(), t).exportTo(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The title and period are left out, and the first line is the column headings. Labels are
        // filled up with commas to four fields, so every line has the same number. Unlike the
        // spreadsheet, the CSV holds the amounts as shown.
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QStringLiteral("Date,Symbol,Qty,Amount\r\n"
                                "Client : A001,,,\r\n"
                                "05-04-2024,\"USD,\"\"INR\"\"\",10,.50\r\n"
                                "08-04-2024,EURINR,-5,100.25\r\n"
                                "Total A001,,,100.75\r\n"
                                "Client : B002,,,\r\n"
                                "05-04-2024,USDINR,3,-20.13\r\n"
                                "Total B002,,,-20.13\r\n"
                                "Grand Total,,,80.63\r\n"));
        // An ending that stands for no known kind of output is refused.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Report(tradeLayout(), t).exportTo(dir.filePath("r.doc")));
    }

    void queryTakesBoundValues()
    {
        test::TestDb t;
        db::TableDecl decl;
        decl.name = QStringLiteral("RPTTRADE");
        decl.columns = {db::Column::text(QStringLiteral("CLIENT"), 20), db::Column::date(QStringLiteral("TRN_DATE")),
                        db::Column::text(QStringLiteral("SYMBOL"), 20), db::Column::integer(QStringLiteral("QTY")),
                        db::Column::numeric(QStringLiteral("AMOUNT"))};
        db::ensureTable(t.db(), decl);
        const ReportTable rows = trades();
        for (const auto &r : rows.rows)
            t->exec(QStringLiteral("INSERT INTO {RPTTRADE} (CLIENT, TRN_DATE, SYMBOL, QTY, AMOUNT) VALUES (?, ?, ?, ?, ?)"),
                    {r[0], db::Query::toDate(r[1]), r[2], r[3], QVariant::fromValue(Decimal::fromVariant(r[4]))});
        // A client code with quotes in it. Its date lies inside the period, so the condition on
        // the client alone keeps the row out of the report.
        t->exec(QStringLiteral("INSERT INTO {RPTTRADE} (CLIENT, TRN_DATE, SYMBOL, QTY, AMOUNT) VALUES (?, ?, ?, ?, ?)"),
                {QStringLiteral("X' OR '1'='1"), QDate(2024, 4, 6), QStringLiteral("GBPINR"), 1, 1});

        ReportLayout l = tradeLayout();
        l.sql = QStringLiteral("SELECT CLIENT, TRN_DATE, SYMBOL, QTY, AMOUNT FROM {RPTTRADE} "
                               "WHERE TRN_DATE BETWEEN ? AND ? AND CLIENT <> ? ORDER BY CLIENT, TRN_DATE");
        // Bound in the order of the question marks. The code is compared as plain text and matches
        // its own row; its quotes do not become part of the condition.
        l.binds = {QDate(2024, 4, 1), QDate(2024, 4, 30), QStringLiteral("X' OR '1'='1")};
        auto report = Report::run(t.db(), l);
        QCOMPARE(report->table().rows.size(), 3);
        QStringList cells;
        for (const Band &b : report->bands())
            cells << b.label + b.cells.join(QLatin1Char(' '));
        QCOMPARE(cells, QStringList({"Client : A001", "05-04-2024 USDINR 10 .50", "08-04-2024 EURINR -5 100.25",
                                     "Total A001   100.75", "Client : B002", "05-04-2024 USDINR 3 -20.13",
                                     "Total B002   -20.13", "Grand Total   80.63"}));

        // A layout without a query has no rows to run for, so run() refuses it.
        l.sql.clear();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Report::run(t.db(), l));
    }

    void printBatchStartsOrSaysMissing_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("message");
        // The message starts with a capital letter although the batch is called print.
        QTest::newRow("print") << "print" << "Print.sh File is Missing in Program Folder!";
        QTest::newRow("vouchers") << "printvou" << "Printvou.sh File is Missing in Program Folder!";
    }
    void printBatchStartsOrSaysMissing()
    {
        QFETCH(QString, batch);
        QFETCH(QString, message);
        QTemporaryDir home;
        // The program folder is a fresh empty one, so the first print finds no batch there.
        qputenv("KOVRA_HOME", home.path().toUtf8());
        ScopedRecorder rec;
        Report r(tradeLayout(), trades());
        QVERIFY(!r.printText(batch));
        QCOMPARE(rec.texts(), QStringList{message});
        // The report was written all the same, as the text print gives it.
        QFile txt(home.filePath(QStringLiteral("report.txt")));
        QVERIFY(txt.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(txt.readAll()), textReport(r.layout(), r.bands()));

        QFile script(home.filePath(batch + QStringLiteral(".sh")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Names no folders, so it works only if the batch runs in the folder of report.txt. The
        // file has no execute permission either, so it must be run through a shell.
        script.write("cp report.txt printed.txt\n");
        script.close();
        rec.clear();
        // The print went without a word: it says it was sent, once the batch ended well.
        QVERIFY(r.printText(batch));
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("report.txt sent to the printer by %1.sh").arg(batch)});
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("printed.txt"))));
        // A batch is given by name; a name that leads out of the program folder is refused.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, runPrintBatch(QStringLiteral("../print")));
        qunsetenv("KOVRA_HOME");
    }

    // A batch that failed (no printer set up, lp refusing) was as silent as
    // one that printed: the operator is told its exit status and its last
    // line; one that said what it did is quoted; one that hangs is left to
    // go on, and said so.
    void aPrintBatchIsToldWhatBecameOfIt_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("told");
        // The error stream is quoted in the message, together with the exit status.
        QTest::newRow("no printer") << QByteArray("echo 'lp: Error - no default destination available.' >&2\nexit 1\n") << false
                                    << "The print batch print.sh failed (exit status 1): lp: Error - no default destination "
                                       "available.\nreport.txt was not printed.";
        QTest::newRow("silent failure") << QByteArray("exit 3\n") << false
                                        << "The print batch print.sh failed (exit status 3): it said nothing.\nreport.txt was not printed.";
        QTest::newRow("lp's request") << QByteArray("echo 'request id is DOTS-12 (1 file(s))'\n") << true
                                      << "report.txt sent to the printer by print.sh: request id is DOTS-12 (1 file(s))";
        // exec puts sleep in place of the shell, so one process is left running. It outlasts the
        // wait of 0.3 seconds by far.
        QTest::newRow("hanging") << QByteArray("exec sleep 5\n") << false
                                 << "The print batch print.sh has not ended after 0.3 seconds: it goes on by itself, and whether "
                                    "report.txt was printed is not known.";
    }
    void aPrintBatchIsToldWhatBecameOfIt()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, sent);
        QFETCH(QString, told);
        QTemporaryDir home;
        qputenv("KOVRA_HOME", home.path().toUtf8());
        // The wait is shared by the whole program and is given in milliseconds: 300 becomes the
        // "0.3 seconds" of the message.
        setPrintBatchWait(300);
        // A failed check returns from the test at once; the guard still puts the wait and the
        // environment back for the tests that follow.
        const auto restore = qScopeGuard([] {
            qunsetenv("KOVRA_HOME");
            setPrintBatchWait(30000);
        });
        QFile batch(home.filePath(QStringLiteral("print.sh")));
        QVERIFY(batch.open(QIODevice::WriteOnly));
        batch.write(script);
        batch.close();
        ScopedRecorder rec;
        QCOMPARE(Report(tradeLayout(), trades()).printText(QStringLiteral("print")), sent);
        QCOMPARE(rec.texts(), QStringList{told});
        // An operator has to notice that nothing was printed, so everything but a successful print
        // is shown as a warning.
        QCOMPARE(rec.shown.first().icon, sent ? Messages::Icon::Information : Messages::Icon::Warning);
    }

    // The guide told the installation to put the project's print batches in
    // the program folder, and the project shipped none; the pre-printed notes
    // ran "PRINTCONT" where the others ran "printcont", two files to a
    // system that tells capitals apart, and the interest report wrote a
    // REPORT.TXT that no batch printed. Each batch the program runs is one the
    // project ships (scripts/print), found whatever the case of its name, and
    // sends the report just written to the printer.
    void theShippedBatchesPrintTheReport_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::newRow("reports") << "print";
        QTest::newRow("contract notes") << "printcont";
        // The file is called printcont.sh; this name in capitals has to find it and is reported in
        // lower case.
        QTest::newRow("pre-printed contract notes") << "PRINTCONT";
        QTest::newRow("vouchers") << "printvou";
        QTest::newRow("tax registers") << "printview";
    }
    void theShippedBatchesPrintTheReport()
    {
        QFETCH(QString, batch);
        QTemporaryDir home, bin;
        // The scripts are reached from the fixtures folder, so KOVRA_FIXTURES must be set for this
        // test.
        const QDir shipped(qEnvironmentVariable("KOVRA_FIXTURES") + QStringLiteral("/../../scripts/print"));
        for (const QString &name : shipped.entryList({QStringLiteral("*.sh")}, QDir::Files))
            QVERIFY(QFile::copy(shipped.filePath(name), home.filePath(name)));
        // the system's print command, as the batches call it: what it was given to print, kept
        QFile lp(bin.filePath(QStringLiteral("lp")));
        QVERIFY(lp.open(QIODevice::WriteOnly));
        // Copies its last argument, the file to print, and ignores the options before it.
        lp.write("#!/bin/sh\nfor a; do last=$a; done\ncp \"$last\" printed.txt\n");
        lp.close();
        // A command found through PATH must be executable, unlike the batches themselves.
        QVERIFY(lp.setPermissions(lp.permissions() | QFileDevice::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        // Placed in front, so that the batches find this lp before the system's own and no paper
        // is printed.
        qputenv("PATH", bin.path().toUtf8() + ':' + path);
        qputenv("KOVRA_HOME", home.path().toUtf8());
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            qunsetenv("KOVRA_HOME");
        });
        ScopedRecorder rec;
        Report r(tradeLayout(), trades());
        QVERIFY(r.printText(batch));
        QVERIFY2(rec.texts() == QStringList{QStringLiteral("report.txt sent to the printer by %1.sh").arg(batch.toLower())},
                 qPrintable(rec.texts().join(u'\n')));
        // Waits until the copy has reached the report's size, so that a half-written file is not
        // read below.
        QTRY_COMPARE(QFileInfo(home.filePath(QStringLiteral("printed.txt"))).size(),
                     QFileInfo(home.filePath(QStringLiteral("report.txt"))).size());
        QFile printed(home.filePath(QStringLiteral("printed.txt")));
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(printed.readAll()), textReport(r.layout(), r.bands()));
    }

    // Two operators of one group print from the shared program folder of a
    // server (set-group and sticky, 3770). The print file report.txt lay in
    // that folder, where the sticky bit lets no one replace another's file:
    // once the first operator had printed, the second one's print failed
    // ("cannot be put in place"), for good. Each operator's report.txt is now
    // in a folder of their own there, where the batch runs and finds it.
    void operatorsOfASharedProgramFolderPrintTheirOwnReports()
    {
        if (::geteuid() != 0)
            QSKIP("two operators' users are made by root");
        // Two user ids with one group between them, as on a shared server. They need no login,
        // because ownFolderName() falls back to the number.
        constexpr unsigned group = 54320, operators[] = {54321, 54322};
        const test::FolderForOthers dir;
        if (!dir.isValid())
            QSKIP(qPrintable(dir.whyNot()));
        const QString shared = test::makeSharedProgramFolder(dir.path(), group);
        QVERIFY(!shared.isEmpty());
        QFile script(shared + QStringLiteral("/print.sh"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Written by root, the owner of the folder, and shared by both operators. Its relative
        // names must lead into the folder of the one who prints.
        script.write("cp report.txt printed.txt\n");
        script.close();

        for (const unsigned uid : operators) {
            QString errors;
            // Each operator prints a report of a client named after the user id, C54321 or C54322,
            // so the two reports can be told apart.
            const int rc = test::runChildAs(uid, group, {QStringLiteral("printOneClient"), QStringLiteral("C%1").arg(uid)}, &errors,
                                            {QStringLiteral("KOVRA_HOME=") + shared});
            QVERIFY2(rc == 0, qPrintable(QStringLiteral("operator %1: exit %2: %3").arg(uid).arg(rc).arg(errors)));
        }
        // Nothing may lie in the shared folder itself, where the first operator's file would stand
        // in the second one's way.
        QVERIFY(!QFileInfo::exists(shared + QStringLiteral("/report.txt")));
        for (const unsigned uid : operators) {
            const QString own = shared + QLatin1Char('/') + ownFolderName(uid);
            // stat() tells who owns the file; the folder's mode of 0700 keeps the report from the
            // other operators.
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(own + QStringLiteral("/report.txt")).constData(), &st), 0);
            QCOMPARE(st.st_uid, uid_t(uid));
            QCOMPARE(test::modeOf(own), 0700u);
            QFile report(own + QStringLiteral("/report.txt"));
            QVERIFY(report.open(QIODevice::ReadOnly));
            const QByteArray text = report.readAll();
            const QByteArray client = "Client : C" + QByteArray::number(uid);
            QVERIFY2(text.contains(client), text.constData());
            // the batch printed this operator's own report
            QTRY_VERIFY(QFileInfo(own + QStringLiteral("/printed.txt")).size() == text.size());
            QFile printed(own + QStringLiteral("/printed.txt"));
            QVERIFY(printed.open(QIODevice::ReadOnly));
            QCOMPARE(printed.readAll(), text);
        }
    }

    // A print batch runs in the name of the operator who prints. A batch
    // that another operator wrote into the shared program folder (its sticky
    // bit stops the replacing of a file, not a new name) ran as whoever
    // printed next, the administrator included. Only the installation's own
    // batch runs now: one that no one but root, the folder's owner, could
    // have written or put there; any other is refused, naming it and why,
    // and nothing runs.
    void onlyTheInstallationsBatchRuns_data()
    {
        QTest::addColumn<QString>("writer"); // of print.sh: "root", another operator, the printing operator "self"
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("link");      // print.sh a link of the writer's to root's batch beside the folder
        QTest::addColumn<QString>("refusal"); // after "print.sh "; empty: it runs
        QTest::newRow("the owner's batch") << "root" << 0755 << false << "";
        QTest::newRow("another operator's batch") << "another" << 0755 << false << "belongs to 54322, not to root";
        // Being the printing operator's own work does not help a batch: it must belong to the
        // folder's owner.
        QTest::newRow("the printing operator's own batch") << "self" << 0755 << false << "belongs to 54321, not to root";
        // The owner is right here and the mode is not: 0775 would let a member of the group change
        // what the others run.
        QTest::newRow("the owner's batch the group may write") << "root" << 0775 << false << "may be written by the members of its group";
        // The target is root's and could be run by itself. The link is what is judged, as its
        // owner could point it elsewhere at a later time.
        QTest::newRow("another operator's link to the owner's batch") << "another" << 0755 << true
                                                                      << "is a link of 54322's, which is not followed";
    }
    void onlyTheInstallationsBatchRuns()
    {
        QFETCH(QString, writer);
        QFETCH(int, mode);
        QFETCH(bool, link);
        QFETCH(QString, refusal);
        if (::geteuid() != 0)
            QSKIP("two operators' users are made by root");
        constexpr unsigned group = 54320, printing = 54321, another = 54322;
        const test::FolderForOthers dir;
        if (!dir.isValid())
            QSKIP(qPrintable(dir.whyNot()));
        const QString shared = test::makeSharedProgramFolder(dir.path(), group);
        QVERIFY(!shared.isEmpty());
        const QString batch = shared + QStringLiteral("/print.sh"), own = shared + QLatin1Char('/') + ownFolderName(printing);
        // Writes the user id of whoever runs it, so the file shows both that the batch ran and in
        // whose name.
        const QByteArray script = "id -u > ran\n";
        const unsigned uid = writer == QLatin1String("another") ? another : writer == QLatin1String("self") ? printing : 0;
        if (link) {
            // The target lies beside the shared folder and is written by root, so the link's owner
            // is the one thing wrong in this case.
            const QString target = dir.filePath(QStringLiteral("print.sh"));
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(script) == script.size());
            f.close();
            QVERIFY(QFile::link(target, batch));
            // lchown() changes the link itself; chown() would follow it and give away the target.
            QCOMPARE(::lchown(QFile::encodeName(batch).constData(), uid, group), 0);
        } else if (uid == 0) {
            QFile f(batch);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(script) == script.size());
            f.close();
            // Set separately, because the mode of a newly made file is cut down by the process's
            // umask, which could drop the group's write bit.
            QCOMPARE(::chmod(QFile::encodeName(batch).constData(), mode_t(mode)), 0);
        } else {
            QString errors;
            QVERIFY2(test::writeFileAs(uid, group, batch, script, unsigned(mode), &errors), qPrintable(errors));
        }

        QString errors;
        const int rc = test::runChildAs(printing, group, {QStringLiteral("printOneClient"), QStringLiteral("C1")}, &errors,
                                        {QStringLiteral("KOVRA_HOME=") + shared});
        if (refusal.isEmpty()) {
            QVERIFY2(rc == 0, qPrintable(errors));
            // The id 54321 and a line feed make six bytes; a batch run as root would leave "0" and
            // a line feed, two bytes.
            QTRY_COMPARE(QFileInfo(own + QStringLiteral("/ran")).size(), qint64(QByteArray::number(printing).size() + 1));
            return;
        }
        // Exit code 2 is printOneClient()'s answer to an exception, whose text arrives in errors.
        QCOMPARE(rc, 2);
        QVERIFY2(errors.startsWith(QStringLiteral("The print batch is not run: ") + batch + QLatin1Char(' ') + refusal), qPrintable(errors));
        // the report was written for the print; the batch never started
        QVERIFY(QFileInfo::exists(own + QStringLiteral("/report.txt")));
        // Gives a batch started by mistake the time to leave its file, so that the absence checked
        // next means something.
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(own + QStringLiteral("/ran")));
        QVERIFY(!QFileInfo::exists(shared + QStringLiteral("/ran")));
    }

    // A sorted read of many rows on SQLite used to sort every row in memory
    // (temporary store in memory) and keep the pages it read in a 64 MB
    // cache: a report's memory grew with its rows. The engine's own heap
    // must now stay well below the size of the rows sorted.
    void largeSortedReportKeepsFewRowsInMemory()
    {
        test::TestDb t;
        // The measurement reads SQLite's own memory counter, which says nothing about a database
        // server.
        if (t->engine() != db::Engine::Sqlite)
            QSKIP("the server sorts and holds the rows");
        db::TableDecl decl;
        decl.name = QStringLiteral("RPTWIDE");
        decl.columns = {db::Column::text(QStringLiteral("CODE"), 20), db::Column::text(QStringLiteral("NOTE"), 200)};
        db::ensureTable(t.db(), decl);
        const int n = 60000;
        {
            db::BulkLoad load(t.db(), decl.name, {QStringLiteral("CODE"), QStringLiteral("NOTE")});
            for (int i = 0; i < n; ++i) {
                load.beginRow(i);
                // 7919 is a prime that does not divide 60000, so each number from 0 to 59999 comes
                // once, in scattered order. The sort has real work to do, and the largest product,
                // about 475 million, still fits an int.
                load.text(QStringLiteral("R%1").arg((i * 7919) % n, 6, 10, QLatin1Char('0')));
                load.text(QStringLiteral("%1 ").arg(i).repeated(20).left(180));
            }
            load.finish();
        }
        sqlite3_int64 now = 0, peak = 0;
        // The last argument 1 sets the peak back to the present use, so the peak read later
        // belongs to the report and not to the loading.
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 1);
        ReportLayout l;
        l.sql = QStringLiteral("SELECT CODE, NOTE FROM {RPTWIDE} ORDER BY CODE");
        auto report = Report::run(t.db(), l);
        QCOMPARE(report->rowCount(), qint64(n));
        sqlite3_int64 after = 0;
        // Read with 0, which leaves the peak as it is. The peak counts, not the present use:
        // memory taken for the sort may already have been given back.
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &after, &peak, 0);
        // about 11 MB of rows sorted
        QVERIFY2(peak - now < 6 * 1024 * 1024, qPrintable(QStringLiteral("the read took %1 kB").arg((peak - now) / 1024)));
    }

    // A query's rows come back from the spool as the query gave them, every
    // kind of value, across many chunks, as often as the report is drawn.
    void spooledRowsReadBackAsTheQueryGaveThem()
    {
        test::TestDb t;
        db::TableDecl decl;
        decl.name = QStringLiteral("RPTVALUES");
        decl.columns = {db::Column::text(QStringLiteral("CODE"), 20), db::Column::date(QStringLiteral("DAY")),
                        db::Column::integer(QStringLiteral("QTY")), db::Column::numeric(QStringLiteral("AMOUNT")),
                        db::Column::text(QStringLiteral("NOTE"), 100)};
        db::ensureTable(t.db(), decl);
        // Enough rows to fill many chunks, so that the joints between chunks are read across as
        // well.
        const int n = 30000;
        {
            db::BulkLoad load(t.db(), decl.name,
                              {QStringLiteral("CODE"), QStringLiteral("DAY"), QStringLiteral("QTY"), QStringLiteral("AMOUNT"),
                               QStringLiteral("NOTE")});
            for (int i = 0; i < n; ++i) {
                load.beginRow(i);
                load.text(QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0')));
                // Every seventh row, starting with the first, has no date.
                i % 7 ? load.date(QDate(2024, 4, 1).addDays(i % 365)) : load.null();
                // Runs from -15000 to 14999, so negative numbers and zero are covered.
                load.integer(i - n / 2);
                load.number(FixedDecimal{i * 25 - 7, 2});
                // The accented letter and the rupee sign take two and three bytes in UTF-8, so
                // text length and byte length differ. Each third text is a null string.
                load.text(i % 3 ? QStringLiteral("Caf\u00e9 \u20b9 note number %1 of the spooled report").arg(i) : QString());
            }
            load.finish();
        }
        ReportLayout l;
        l.sql = QStringLiteral("SELECT CODE, DAY, QTY, AMOUNT, NOTE FROM {RPTVALUES} ORDER BY CODE");
        auto report = Report::run(t.db(), l);
        QCOMPARE(report->rowCount(), qint64(n));
        db::Query q = t->query(l.sql);
        // The same query read directly is the standard of comparison. The codes are padded with
        // zeros, so ORDER BY CODE gives one fixed order to both reads.
        const ReportTable direct = readAll(q);
        // The second pass asks for a new reader, which has to start again at the first row.
        for (int pass = 0; pass < 2; ++pass) {
            auto reader = report->rows().read();
            Cell cell;
            int i = 0;
            while (reader->next()) {
                const QVariantList &want = direct.rows.at(i++);
                for (int c = 0; c < want.size(); ++c) {
                    reader->get(c, cell);
                    const QVariant got = cell.toVariant();
                    // Null is compared on its own first; a null that came back as an empty text or
                    // a zero would otherwise be hard to tell.
                    QCOMPARE(got.isNull(), want[c].isNull());
                    if (!want[c].isNull())
                        QCOMPARE(got, want[c]);
                }
            }
            // Proves that the reader gave all rows and did not just stop early without an error.
            QCOMPARE(i, n);
        }
        QCOMPARE(report->rows().fields(), direct.fields);
    }

    void layoutFileGivesTheSameReport()
    {
        ReportLayout l = loadLayout(qEnvironmentVariable("KOVRA_FIXTURES") + QStringLiteral("/report/tradereg.rpt"));
        // The period belongs to the single run and not to the layout, so it is set here as in
        // tradeLayout().
        l.setText(QStringLiteral("Period"), QStringLiteral("From 01-04-2024 To 30-04-2024"));
        ReportLayout built = tradeLayout();
        // The page length is part of the layout file; the layout built in code must be given the
        // same one for the pages to agree.
        built.linesPerPage = 9;
        QCOMPARE(textReport(l, buildBands(l, trades())), textReport(built, buildBands(built, trades())));
    }

    void badLayoutFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("fault");
        // A valid column list, put into the paper and orientation cases so that their one fault is
        // the value under test.
        const QByteArray col = R"("columns": [{"field": "A", "width": 5}])";
        QTest::newRow("not JSON") << QByteArray("{\"title\": ") << "offset";
        QTest::newRow("no columns") << QByteArray(R"({"title": "T"})") << "no columns";
        QTest::newRow("unknown alignment") << QByteArray(R"({"columns": [{"field": "A", "align": "middle"}]})") << "middle";
        QTest::newRow("unknown paper") << QByteArray("{\"paper\": 5, " + col + "}") << "paper size 5";
        QTest::newRow("bad orientation") << QByteArray("{\"orientation\": 3, " + col + "}") << "orientation";
        // A number written as text is refused, not converted.
        QTest::newRow("width as text") << QByteArray(R"({"columns": [{"field": "A", "width": "5"}]})") << "whole number";
    }
    void badLayoutFilesAreRefused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, fault);
        try {
            layoutFromJson(json, QStringLiteral("x.rpt"));
            QFAIL("accepted");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(fault), e.what());
            // The message must name the file as well as the fault, so that the operator knows
            // which layout to look at.
            QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("x.rpt")));
        }
        // A layout file that does not exist is an error of the same type, so callers need one
        // handler for both.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, loadLayout(QStringLiteral("/nonexistent/focont.rpt")));
    }

    // A layout of the program folder shapes what every operator prints for
    // the clients. One that another operator put in the shared folder under
    // a name not yet taken was used by everyone; only the installation's is.
    void anOperatorsLayoutInTheSharedFolderIsNotUsed()
    {
        if (::geteuid() != 0)
            QSKIP("two operators' users are made by root");
        constexpr unsigned group = 54320, another = 54322;
        const test::FolderForOthers dir;
        if (!dir.isValid())
            QSKIP(qPrintable(dir.whyNot()));
        const QString shared = test::makeSharedProgramFolder(dir.path(), group);
        QVERIFY(!shared.isEmpty());
        const QString file = shared + QStringLiteral("/focont.rpt");
        const QByteArray json = R"({"title": "Contract Note", "columns": [{"field": "A", "width": 5}]})";
        QString errors;
        // Written by the second operator with mode 0644: nobody else could change it, so its owner
        // is the one reason for the refusal.
        QVERIFY2(test::writeFileAs(another, group, file, json, 0644, &errors), qPrintable(errors));
        try {
            loadLayout(file);
            QFAIL("another operator's layout was used");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("The report layout is not used: ") + file
                                                            + QStringLiteral(" belongs to 54322, not to root")),
                     e.what());
        }
        // The same name and the same content, now written by root, are accepted. This shows that
        // the owner made the difference.
        QVERIFY(QFile::remove(file));
        QFile own(file);
        QVERIFY(own.open(QIODevice::WriteOnly) && own.write(json) == json.size());
        own.close();
        QCOMPARE(loadLayout(file).title, QStringLiteral("Contract Note"));
    }

    void paperCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSizeF>("pageMm"); // as laid out, width x height
        QTest::newRow("A4 portrait") << 9 << 1 << QSizeF(210, 297);
        // Orientation 2 swaps width and height; the paper code stays the same.
        QTest::newRow("A4 landscape") << 9 << 2 << QSizeF(297, 210);
        QTest::newRow("A3") << 8 << 1 << QSizeF(297, 420);
        // Given in inches: 10 × 25.4 = 254 mm and 14 × 25.4 = 355.6 mm.
        QTest::newRow("10x14 in") << 16 << 1 << QSizeF(254, 355.6);
    }
    void paperCodes()
    {
        QFETCH(int, code);
        QFETCH(int, orientation);
        QFETCH(QSizeF, pageMm);
        ReportLayout l;
        l.setPaper(code, Orientation(orientation));
        // fullRect() is the whole sheet, margins included. Half a millimetre of tolerance covers
        // page sizes kept in whole points.
        const QSizeF got = l.pageLayout().fullRect(QPageLayout::Millimeter).size();
        QVERIFY2(qAbs(got.width() - pageMm.width()) < 0.5 && qAbs(got.height() - pageMm.height()) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(got.width()).arg(got.height())));
    }

    void unknownPaperIsRefused()
    {
        ReportLayout l;
        // The refused code must leave the layout as it was, with A4 still set.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, l.setPaper(5, Orientation::Portrait));
        QCOMPARE(l.paperCode, int(PaperA4));
    }

    void dotMatrixPrinterIsChosenByDeviceName()
    {
        QVERIFY(isDotMatrixPrinter(QStringLiteral("EPSON LQ-2090 ESC/P 2 Ver 2.0")));
        QVERIFY(isDotMatrixPrinter(QStringLiteral("Epson LQ-2070 ESC/P 2")));
        QVERIFY(isDotMatrixPrinter(QStringLiteral("Epson LQ-1070 ESC/P 2")));
        // The name has to match completely: a shorter model name is not taken, and neither is
        // another spelling in capitals, as the next line shows.
        QVERIFY(!isDotMatrixPrinter(QStringLiteral("Epson LQ-2090")));
        QVERIFY(!isDotMatrixPrinter(QStringLiteral("EPSON LQ-2070 ESC/P 2")));
        // Of several installed, the last in the system's list is the one chosen.
        QCOMPARE(lastDotMatrixPrinter({QStringLiteral("Epson LQ-2070 ESC/P 2"), QStringLiteral("Office Laser"),
                                       QStringLiteral("EPSON LQ-2090 ESC/P 2 Ver 2.0"), QStringLiteral("epson lq-1070 esc/p 2")}),
                 QStringLiteral("EPSON LQ-2090 ESC/P 2 Ver 2.0"));
        // With no dot matrix printer in the list the answer is an empty name, not the last printer
        // of another kind.
        QCOMPARE(lastDotMatrixPrinter({QStringLiteral("Office Laser")}), QString());
        ReportLayout l;
        // Sets three things together: the printer of the layout, the printer of the whole program,
        // and a page of 350 × 240 mm.
        selectDotMatrixPrinter(l, QStringLiteral("Epson LQ-1070 ESC/P 2"));
        QCOMPARE(l.printer, QStringLiteral("Epson LQ-1070 ESC/P 2"));
        QCOMPARE(programPrinter(), l.printer);
        const QSizeF mm = l.pageLayout().fullRect(QPageLayout::Millimeter).size();
        QVERIFY(qAbs(mm.width() - 350) < 0.5 && qAbs(mm.height() - 240) < 0.5);
        // The program's printer is shared by all reports of the process, so it is cleared for
        // whatever runs after this test.
        setProgramPrinter(QString());
    }
};

KOVRA_TEST(ReportTest)
#include "ReportTest.moc"
