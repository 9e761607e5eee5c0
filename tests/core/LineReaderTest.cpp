#include "TestMain.h"

#include "core/LineReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;

namespace {

QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

} // namespace

class LineReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Line ends of every kind, a last line without one, and lines longer than
    // the buffer (the smallest it takes) come out whole and numbered.
    void readsLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("crlf and blank lines") << QByteArray("a,b\r\n\r\nc\n") << QStringList{"a,b", "", "c"};
        QTest::newRow("no end on the last line") << QByteArray("x\ny") << QStringList{"x", "y"};
        QTest::newRow("carriage returns before the end") << QByteArray("x\r\r\n") << QStringList{"x"};
        const QByteArray longLine = QByteArray(10000, 'L');
        QTest::newRow("lines longer than the buffer")
            << (QByteArray("first\n") + longLine + "\n" + longLine + "2")
            << QStringList{"first", QString::fromLatin1(longLine), QString::fromLatin1(longLine + "2")};
    }
    void readsLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        LineReader in(writeFile(dir, content), MissingFileWords::named(), nullptr, 4096);
        QVERIFY(in.isOpen());
        QStringList got;
        while (in.next()) {
            got << QString::fromLatin1(in.line());
            QCOMPARE(in.lineNumber(), qint64(got.size()));
        }
        QCOMPARE(got, lines);
        QCOMPARE(in.position(), qint64(content.size()));
        QVERIFY(!in.next());
    }

    // A line past the bound is passed over, never held, and refused by its
    // number; the lines around it are read as they stand. Lines grew the
    // buffer without end: a file of one line of 200 million characters was
    // held whole.
    void linesPastTheBoundAreRefusedByTheirNumber_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("read"); // each line, or "!N" for line N refused
        const QByteArray atBound(LineReader::kMaxLine, 'a'), past(LineReader::kMaxLine + 1, 'p');
        QTest::newRow("a line at the bound") << QByteArray(atBound + "\r\nz") << QStringList{QString::fromLatin1(atBound), "z"};
        QTest::newRow("a line past it, between two")
            << QByteArray("x\n" + past + "\ny\n") << QStringList{"x", "!2", "y"};
        QTest::newRow("two past it, the last without an end")
            << QByteArray(past + "\n" + QByteArray(5 * LineReader::kMaxLine, 'q')) << QStringList{"!1", "!2"};
        QTest::newRow("the bound and its line end") << QByteArray(atBound + "\r\r\n") << QStringList{"!1"};
    }
    void linesPastTheBoundAreRefusedByTheirNumber()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, read);
        QTemporaryDir dir;
        FileSeal seal;
        LineReader in(writeFile(dir, content), MissingFileWords::named(), &seal, 4096);
        QStringList got;
        for (;;) {
            try {
                if (!in.next())
                    break;
                got << QString::fromLatin1(in.line());
            } catch (const LineTooLong &e) {
                QCOMPARE(e.message(), QStringLiteral("Line %1: the line is longer than 65536 characters").arg(e.line()));
                got << QStringLiteral("!%1").arg(e.line());
            }
            QCOMPARE(in.lineNumber(), qint64(got.size()));
        }
        QCOMPARE(got, read);
        // every byte was read and sealed, the lines passed over too
        QCOMPARE(in.position(), qint64(content.size()));
        QCOMPARE(seal.digest, FileSeal::ofWholeFile(writeFile(dir, content)).digest);
    }

    // No file is read in src/ but through the one line reader or in chunks
    // of a bound: a reader that takes a file whole, or a line of it whole,
    // holds whatever length the file's writer chose.
    void noFileIsReadAroundTheOneLineReader()
    {
        const QString src = QDir(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../src"))).canonicalPath();
        QVERIFY2(!src.isEmpty(), "the sources are not beside the tests");
        static const QRegularExpression whole(QStringLiteral(R"(\.readAll\s*\(\s*\)|\.readLine\s*\(|\bQTextStream\s+\w+\s*\(\s*&|\breadPlainFile\s*\()"));
        // the one reader itself; files of the program's own, each a few
        // lines it wrote or its owner keeps (the company list, db.ini, a
        // report layout, report.txt, a run's log, a document it signs); a
        // picture read as a picture (the logo's import refuses one past its
        // size first); the output of a program it ran
        static const QStringList allowed{
            QStringLiteral("core/LineReader.cpp"),
            QStringLiteral("core/PlainFile.cpp"),
            QStringLiteral("core/PlainFile.h"),
            QStringLiteral("app/CompanySelection.cpp"),
            QStringLiteral("app/Login.cpp"),
            QStringLiteral("report/LayoutFile.cpp"),
            QStringLiteral("ui/ReportPrinting.cpp"),
            QStringLiteral("utilities/SchemaBackup.cpp"),
            QStringLiteral("contractnotes/ContractNoteRun.cpp"),
            QStringLiteral("contractnotes/CustodianLayouts.cpp"),
            QStringLiteral("mail/Signing.cpp"),
            QStringLiteral("app/forms/AboutForms.cpp"),
            QStringLiteral("contractnotes/CustodianNotes.cpp"),
            QStringLiteral("utilities/CompanySettings.cpp"),
            QStringLiteral("report/TextReport.cpp"),
        };
        QStringList found;
        QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(src).relativeFilePath(path);
            if (allowed.contains(relative))
                continue;
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (whole.match(lines[i].section(QStringLiteral("//"), 0, 0)).hasMatch())
                    found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines[i].trimmed());
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A file not there is refused in the words the reader was given, alone;
    // what stands there in its place is named after them. A reader given
    // none names the path.
    void missingFileSaysWhy_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("planted"); // "", "folder" or "dangling link"
        QTest::addColumn<QString>("told");    // %1 the path
        QTest::newRow("nothing, no words") << "" << "" << "%1 does not exist: nothing was imported; choose a file that does.";
        QTest::newRow("nothing, the reader's words") << "File does not exist" << "" << "File does not exist";
        QTest::newRow("two lines of words") << "Invalid File Name or Path.\nFile does not exist." << ""
                                            << "Invalid File Name or Path.\nFile does not exist.";
        QTest::newRow("a folder, no words") << "" << "folder" << "%1 is a folder of yours, not a file: nothing was imported; remove it.";
        QTest::newRow("a folder, after the words")
            << "Missing or Invalid File!" << "folder" << "Missing or Invalid File!\n%1 is a folder of yours, not a file: nothing was imported; remove it.";
        QTest::newRow("a link to nothing, after the words")
            << "Trade File is Missing or Invalid" << "dangling link"
            << "Trade File is Missing or Invalid\n%1 is a link of yours to %1.gone, which does not exist: nothing was imported; choose a file that does.";
    }
    void missingFileSaysWhy()
    {
        QFETCH(QString, words);
        QFETCH(QString, planted);
        QFETCH(QString, told);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.csv"));
        if (planted == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (planted == QLatin1String("dangling link"))
            QVERIFY(QFile::link(path + QStringLiteral(".gone"), path));
        const MissingFileWords missing(words);
        const QString expected = QString(told).replace(QStringLiteral("%1"), path);
        LineReader in(path, missing);
        QVERIFY(!in.isOpen());
        QCOMPARE(in.whyNot(nothingImported()), expected);
        QVERIFY(!in.next());
        // the look before the open, and a reader's refusal thrown as it stands, say the same
        QCOMPARE(fileToReadRefusal(path, missing)->text(nothingImported()), expected);
        QCOMPARE(QString::fromUtf8(fileToReadRefusal(path, missing)->what()), QString(expected).remove(QStringLiteral(": nothing was imported")));
    }

    void splitsFields()
    {
        Fields f(" a ,b,,c\t", ',');
        QCOMPARE(f.size(), 4);
        QCOMPARE(f[0], QByteArrayView(" a "));
        QCOMPARE(f.trimmed(0), QByteArrayView("a"));
        QCOMPARE(f[2], QByteArrayView(""));
        QCOMPARE(f.trimmed(3), QByteArrayView("c"));
        f.split("", '|');
        QCOMPARE(f.size(), 1);
        f.split("|x|", '|');
        QCOMPARE(f.size(), 3);
        // A view of no bytes at all (the line of a file that has none) is
        // one empty field; it used to hand memchr a null pointer.
        f.split(QByteArrayView(), ',');
        QCOMPARE(f.size(), 1);
        QVERIFY(f[0].isEmpty());
        QVERIFY(isBlank(" \t "));
    }

    // The fast reading agrees with Decimal::parse on every text it takes, and
    // hands longer numbers to it.
    void parsesDecimals_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("value"); // empty: not a number
        QTest::addColumn<bool>("fast");
        QTest::newRow("integer") << QByteArray("1250") << "1250" << true;
        QTest::newRow("negative fraction") << QByteArray(" -0.05 ") << "-0.05" << true;
        QTest::newRow("plus and point only") << QByteArray("+3.") << "3" << true;
        QTest::newRow("leading point") << QByteArray(".5") << "0.5" << true;
        QTest::newRow("leading zeros") << QByteArray("000000000000000000000012.5") << "12.5" << true;
        QTest::newRow("trailing zeros past 18 digits") << QByteArray("1.50000000000000000000000") << "1.5" << true;
        QTest::newRow("18 digits") << QByteArray("123456789012.345678") << "123456789012.345678" << true;
        QTest::newRow("19 digits read exactly all the same") << QByteArray("1234567890123.456789")
                                                             << "1234567890123.456789" << false;
        QTest::newRow("letters") << QByteArray("12a") << "" << false;
        QTest::newRow("two points") << QByteArray("1.2.3") << "" << false;
        QTest::newRow("sign only") << QByteArray("-") << "" << false;
        QTest::newRow("empty") << QByteArray("  ") << "" << false;
        QTest::newRow("inner blank") << QByteArray("1 2") << "" << false;
    }
    void parsesDecimals()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, value);
        QFETCH(bool, fast);
        const auto f = FixedDecimal::parse(text);
        QCOMPARE(bool(f), fast);
        if (f)
            QCOMPARE(f->toDecimal().toString(), value);
        const auto d = parseDecimal(text);
        QCOMPARE(d ? d->toString() : QString(), value);
        QCOMPARE(bool(Decimal::parse(QString::fromLatin1(text))), !value.isEmpty());
    }

    void writesDecimalsWithTheirPlaces()
    {
        QCOMPARE(FixedDecimal::parse("-0.050")->toString(), QStringLiteral("-0.05"));
        QCOMPARE((FixedDecimal{-5, 3}.toString()), QStringLiteral("-0.005"));
        QCOMPARE((FixedDecimal{120, 0}.toString()), QStringLiteral("120"));
        QCOMPARE((FixedDecimal{std::numeric_limits<qint64>::min(), 0}.toString()),
                 QStringLiteral("-9223372036854775808"));
        QCOMPARE(parseInteger(" -42 ").value_or(0), -42);
        QVERIFY(!parseInteger("99999999999999999999"));
        QVERIFY(!parseInteger("4x"));
    }

    void parsesDates_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("dd-mm-yyyy") << QByteArray("29-12-2026") << QDate(2026, 12, 29);
        QTest::newRow("dd-MON-yyyy any case") << QByteArray("05-jAn-2027") << QDate(2027, 1, 5);
        QTest::newRow("dd-MON-yy") << QByteArray(" 27-DEC-12 ") << QDate(2012, 12, 27);
        QTest::newRow("year 50 is last century") << QByteArray("01-JAN-50") << QDate(1950, 1, 1);
        QTest::newRow("slashes, one digit") << QByteArray("5/1/2027") << QDate(2027, 1, 5);
        QTest::newRow("iso") << QByteArray("2027-01-05") << QDate(2027, 1, 5);
        QTest::newRow("blank and long month") << QByteArray("05 December 2027") << QDate(2027, 12, 5);
        QTest::newRow("dots") << QByteArray("05.12.2027") << QDate(2027, 12, 5);
        QTest::newRow("31 February") << QByteArray("31-02-2027") << QDate();
        QTest::newRow("month 13") << QByteArray("01-13-2027") << QDate();
        QTest::newRow("unknown month") << QByteArray("01-XYZ-2027") << QDate();
        QTest::newRow("three-digit year") << QByteArray("01-01-202") << QDate();
        QTest::newRow("heading") << QByteArray("Expiry") << QDate();
        QTest::newRow("four parts") << QByteArray("01-01-2027-1") << QDate();
    }
    void parsesDates()
    {
        QFETCH(QByteArray, text);
        QFETCH(QDate, date);
        QCOMPARE(parseDate(text).value_or(QDate()), date);
    }
};

KOVRA_TEST(LineReaderTest)
#include "LineReaderTest.moc"
