/*
 * Checks how client records turn into exchange upload files: splitting names, coding the kind of
 * holder, naming files, writing dates and numbers, joining fields and encoding bytes. Most tests
 * are table-driven in Qt Test's manner: a slot ending in _data fills the rows, and the slot of the
 * same name runs once per row and fetches the columns by name. In the file-name and text-form
 * tables the functions under test already run while the table is built, so their slots only
 * compare two strings. The layout tests put values in a Record, compose it through a Layout, and
 * check the joined text and its cleaned flag.
 */
#include "TestMain.h"

#include "exports/NameSplit.h"
#include "exports/RecordLayout.h"
#include "exports/UccExport.h"
#include "exports/UccLayouts.h"

#include <QTest>

#include <stdexcept>

using namespace kovra;
using namespace kovra::exports;

namespace uccrulestest {

// The field at `position` (from 1) of a record's line.
QString fieldOf(const Layout &layout, const Record &r, int position)
{
    // Counting separators in the finished line works because compose() blanks a separator found
    // inside a value. value() gives an empty string for a position past the end, so a line that is
    // too short fails the comparison and does not crash.
    return layout.compose(r).text.split(layout.separator()).value(position - 1);
}

class UccRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rule behind the rows: the first word is the first name, the second is the middle name
    // and what remains is the last name. With two words the second moves to the last name and the
    // middle stays empty.
    void nameSplit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("three words") << "RAM KUMAR SHARMA" << QStringList{"RAM", "KUMAR", "SHARMA"};
        QTest::newRow("two words: no middle name") << "RAM SHARMA" << QStringList{"RAM", "", "SHARMA"};
        QTest::newRow("one word") << "RAM" << QStringList{"RAM", "", ""};
        QTest::newRow("four words: the rest is the last name") << "A B C D" << QStringList{"A", "B", "C D"};
        // A leading blank ends an empty first word, so RAM counts as the second of two words and
        // becomes the last name. Repeated and trailing blanks, in the rows below, add no word.
        QTest::newRow("leading blank") << " RAM" << QStringList{"", "", "RAM"};
        QTest::newRow("long first word") << "CHANDRASHEKHAR KUMAR RAO" << QStringList{"CHANDRASHEKHAR", "KUMAR", "RAO"};
        QTest::newRow("blanks between words") << "RAM   KUMAR  SHARMA" << QStringList{"RAM", "KUMAR", "SHARMA"};
        QTest::newRow("trailing blank") << "RAM SHARMA " << QStringList{"RAM", "", "SHARMA"};
        QTest::newRow("one word and a blank") << "RAM " << QStringList{"RAM", "", ""};
        QTest::newRow("empty") << "" << QStringList{"", "", ""};
        QTest::newRow("apostrophe kept") << "D'SOUZA JOHN" << QStringList{"D'SOUZA", "", "JOHN"};
    }
    void nameSplit()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, parts);
        const FullName n = GET_FULLNAME(name);
        // The extra parentheses keep the macro from taking the commas of the braced list as
        // argument separators.
        QCOMPARE((QStringList{n.first, n.middle, n.last}), parts);
    }

    // The PAN's fourth character, as stored, tells the kind of holder, and
    // each file writes the kind its own way.
    void panCategories_data()
    {
        QTest::addColumn<QString>("pan");
        QTest::addColumn<QString>("uciCategory");
        // NSE old field 4, NSE new field 4, MCX new field 3, BSE fields 3 and 5, MCX new field 75, director lines
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("person") << "ABCPK1234F" << "" << QStringList{"1", "1", "01", "I", "I", "N", "no"};
        QTest::newRow("HUF") << "AAAHG5678K" << "" << QStringList{"3", "3", "03", "NI", "HUF", "N", "no"};
        // The fourth character is C. Only the NSE and MCX codes 4 and 13 and the BSE code O set a
        // company apart from a firm, apart from field 75.
        QTest::newRow("company") << "AAACA9999Z" << "" << QStringList{"4", "4", "13", "NI", "O", "Y", "yes"};
        // A firm shares the person's codes in the NSE and MCX category fields, yet it is NI in BSE
        // field 3 and has director lines.
        QTest::newRow("firm") << "AAAFA9999Z" << "" << QStringList{"1", "1", "01", "NI", "I", "N", "yes"};
        QTest::newRow("trust") << "AAATA9999Z" << "" << QStringList{"1", "1", "01", "INS", "I", "Y", "yes"};
        // The match is case-sensitive, so h falls to the default, the same result as for no PAN.
        // That default differs from a real P only in the last two values: Y and yes, not N and no.
        QTest::newRow("lower-case h is no HUF") << "AAAhG5678K" << "" << QStringList{"1", "1", "01", "I", "I", "Y", "yes"};
        QTest::newRow("no PAN") << "" << "" << QStringList{"1", "1", "01", "I", "I", "Y", "yes"};
        QTest::newRow("PAN too short for a kind") << "ABC" << "" << QStringList{"1", "1", "01", "I", "I", "Y", "yes"};
        // The blank counts as a character: blank, A, A, H puts H fourth. Trimming first would make
        // G the fourth and lose the HUF codes.
        QTest::newRow("stored with a leading blank") << " AAHG5678K" << "" << QStringList{"3", "3", "03", "NI", "HUF", "N", "no"};
        // UCICATG changes just the NSE new field, from 4 to 2; the other values still follow the C
        // of the PAN.
        QTest::newRow("partnership whatever the PAN") << "AAACA9999Z" << "Partnership"
                                                      << QStringList{"4", "2", "13", "NI", "O", "Y", "yes"};
    }
    void panCategories()
    {
        QFETCH(QString, pan);
        QFETCH(QString, uciCategory);
        QFETCH(QStringList, expected);
        Record r;
        // An empty pan in the table is stored as a null value, so those rows exercise a missing
        // PAN and not an empty text.
        r.set(QStringLiteral("ITAXNO"), pan.isEmpty() ? QVariant() : QVariant(pan));
        r.set(QStringLiteral("UCICATG"), uciCategory);
        // The order here must match that of the expected column, since the two lists are compared
        // index by index.
        const QStringList got{fieldOf(ucc::nseClientOld(), r, 4),
                              fieldOf(ucc::nseClientNew(), r, 4),
                              fieldOf(ucc::mcxClientNew(), r, 3),
                              fieldOf(ucc::bseClient(), r, 3),
                              fieldOf(ucc::bseClient(), r, 5),
                              fieldOf(ucc::mcxClientNew(), r, 75),
                              ucc::bseHasDirectors(r) ? QStringLiteral("yes") : QStringLiteral("no")};
        QCOMPARE(got, expected);
    }

    void fileNamesAndNumbers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QDate day(2026, 3, 27), april(2011, 4, 5);
        QTest::newRow("NSE first of the day") << nseFileName(day, 1) << "UCI_20260327.T01";
        QTest::newRow("NSE tenth") << nseFileName(day, 10) << "UCI_20260327.T10";
        QTest::newRow("NSE ninety-ninth") << nseFileName(day, 99) << "UCI_20260327.T99";
        auto header = [&](qint64 n) {
            Record h;
            // The header takes the date as a QDate and writes it day first, while the NSE file
            // name writes the same day year first.
            h.set(QStringLiteral("MEMBER_ID"), QStringLiteral("12345"));
            h.set(QStringLiteral("FILE_DATE"), day);
            h.set(QStringLiteral("FILE_NO"), QString::number(n));
            h.set(QStringLiteral("COUNT"), QStringLiteral("3"));
            return ucc::nseHeader().compose(h).text;
        };
        QTest::newRow("NSE header of the first") << header(1) << "10|M|12345|27032026|01|3";
        // The file name pads the number to two digits, but the header puts a zero before 10 as
        // well: T10 in the name, 010 in the line. The two cannot share one formatting rule.
        QTest::newRow("NSE header of the tenth: 010") << header(10) << "10|M|12345|27032026|010|3";
        const QString member = QStringLiteral("12345");
        QTest::newRow("USE") << uccFileName(UccWindow::Use, "USE", april, member, 1) << "USE_05042011_UCC12345.M01";
        // Two digits are a minimum width: batch 100 is written in full and not cut.
        QTest::newRow("USE hundredth batch") << uccFileName(UccWindow::Use, "USE", april, member, 100) << "USE_05042011_UCC12345.M100";
        QTest::newRow("MCX") << uccFileName(UccWindow::Mcx, "MCX", april, member, 2) << "MSEI_05042011_UCC12345.M02";
        // NCDEX is accepted from both windows, and its name carries no member id.
        QTest::newRow("NCDEX from the USE window") << uccFileName(UccWindow::Use, "NCDEX", april, member, 1) << "CLI_05042011.T01";
        QTest::newRow("NCDEX from the MCX window") << uccFileName(UccWindow::Mcx, "NCDEX", april, member, 12) << "CLI_05042011.T12";
        // The BSE name uses neither a member id nor a number, so the empty id and the 0 leave no
        // trace in it.
        QTest::newRow("BSE") << uccFileName(UccWindow::Bse, "BSE", april, QString(), 0) << "UCC_BSE(05042011).TXT";
        // An empty name is how a refusal is reported, here because the exchange does not belong to
        // the window; the next row gets it for lack of a member id.
        QTest::newRow("another window's exchange") << uccFileName(UccWindow::Use, "MCX", april, member, 1) << "";
        QTest::newRow("no member id") << uccFileName(UccWindow::Mcx, "MCX", april, QString(), 1) << "";
    }
    void fileNamesAndNumbers()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(name, expected);
    }

    void textForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QDate d(2011, 4, 5);
        QTest::newRow("ddmmyyyy") << dateText(d, DateForm::DdMmYyyy) << "05042011";
        QTest::newRow("yyyymmdd") << dateText(d, DateForm::YyyyMmDd) << "20110405";
        QTest::newRow("DD-MON-YYYY") << dateText(d, DateForm::DdMonYyyy) << "05-APR-2011";
        QTest::newRow("dd-mon-yyyy") << dateText(d, DateForm::DdMonYyyyLow) << "05-apr-2011";
        QTest::newRow("dd/mm/yyyy") << dateText(d, DateForm::DdSlashMmYyyy) << "05/04/2011";
        QTest::newRow("no date") << dateText(QDate(), DateForm::DdMmYyyy) << "";
        // The zero before the point is dropped, with the sign kept in front for negatives, but a
        // value of exactly zero still gives 0 and not an empty text.
        QTest::newRow("below one") << numberText(Decimal::fromString(u"0.5")) << ".5";
        QTest::newRow("negative below one") << numberText(Decimal::fromString(u"-0.25")) << "-.25";
        QTest::newRow("trailing zeros") << numberText(Decimal::fromString(u"12.5000")) << "12.5";
        QTest::newRow("whole") << numberText(Decimal::fromString(u"125000000.000000")) << "125000000";
        QTest::newRow("zero") << numberText(Decimal::fromString(u"0.0")) << "0";
        // In binary floating point 0.1 + 0.2 is slightly above 0.3, so the conversion has to round
        // that tail away before the text is made.
        QTest::newRow("SQLite's double") << numberText(Decimal::fromVariant(QVariant(0.1 + 0.2))) << ".3";
    }
    void textForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // A separator or a line break inside a value would shift the fields that
    // follow it: each becomes a blank, and the line says so.
    void recordNamesAreReadWhateverTheirCase_data()
    {
        // The number of unrelated fields set beforehand, so the same lookups run on a small record
        // and on a larger one.
        QTest::addColumn<int>("others");
        QTest::newRow("a line's few values") << 0;
        QTest::newRow("a table's many columns") << 20;
    }
    void recordNamesAreReadWhateverTheirCase()
    {
        QFETCH(int, others);
        Record r;
        for (int i = 0; i < others; ++i)
            r.set(QStringLiteral("F%1").arg(i), i);
        r.set(QStringLiteral("netQty"), QStringLiteral("1"));
        QCOMPARE(r.text(QStringLiteral("NETQTY")), QStringLiteral("1"));
        // The same name in another case is the same value, not a second one.
        r.set(QStringLiteral("NETQTY"), QStringLiteral("2"));
        r.set(QStringLiteral("Symbol"), QStringLiteral("USDINR"));
        QCOMPARE(r.text(QStringLiteral("netqty")), QStringLiteral("2"));
        QVERIFY(r.has(QStringLiteral("SYMBOL")));
        QVERIFY(!r.has(QStringLiteral("STRIKE")));
        Layout l(QStringLiteral("test"), QLatin1Char(','), 2);
        l.column(1, QStringLiteral("SYMBOL")).column(2, QStringLiteral("netQty"));
        // The layout's own names also match in any case: column netQty finds the 2 that was stored
        // under NETQTY over the earlier 1.
        QCOMPARE(l.compose(r).text, QStringLiteral("USDINR,2"));
    }

    void separatorsInValuesBecomeBlanks()
    {
        Layout l(QStringLiteral("test"), QLatin1Char('|'), 4);
        l.constant(1, QStringLiteral("X")).column(2, QStringLiteral("A")).column(4, QStringLiteral("B"));
        Record r;
        r.set(QStringLiteral("A"), QStringLiteral("ONE|TWO"));
        r.set(QStringLiteral("B"), QStringLiteral("LINE\r\nBREAK"));
        const Layout::Line line = l.compose(r);
        // Position 3 was never given a source and still yields an empty field, which keeps B in
        // fourth place. CR and LF become one blank each, hence two blanks before BREAK.
        QCOMPARE(line.text, QStringLiteral("X|ONE TWO||LINE  BREAK"));
        QVERIFY(line.cleaned);
        r.set(QStringLiteral("A"), QStringLiteral("ONE,TWO"));
        r.set(QStringLiteral("B"), QString());
        QCOMPARE(l.compose(r).text, QStringLiteral("X|ONE,TWO||"));
        // The flag belongs to one composed line: the same layout gave true above and gives false
        // now, because a comma is no separator here and an empty value needs no cleaning.
        QVERIFY(!l.compose(r).cleaned);
        // The terminal files join by tabs: a tab inside a value is their separator.
        Layout tabs(QStringLiteral("tabs"), QLatin1Char('\t'), 2);
        tabs.column(1, QStringLiteral("A")).constant(2, QStringLiteral("E"));
        r.set(QStringLiteral("A"), QStringLiteral("ONE\tTWO|THREE"));
        QCOMPARE(tabs.compose(r).text, QStringLiteral("ONE TWO|THREE\tE"));
        QVERIFY(tabs.compose(r).cleaned);
        // A layout states each position once, within its fields.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, l.constant(1, QStringLiteral("Y")));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, l.constant(5, QStringLiteral("Y")));
    }

    void fileBytes()
    {
        ExportText single;
        single.addLine(QStringLiteral("CAF\u00C9|\u20B9"));
        single.addLine(QString());
        // É has a code in the single-byte encoding, C9, while the rupee sign has none and becomes
        // a question mark. An empty line still writes its CR LF.
        QCOMPARE(single.bytes(), QByteArray("CAF\xC9|?\r\n\r\n"));
        ExportText wide(Encoding::Utf16LeBom);
        wide.addLine(QStringLiteral("A\u20B9"));
        // The length is passed because the bytes contain zeros, at which a plain literal would
        // end: 2 for the mark and 2 for each of A, the rupee sign, CR and LF make 10. The literal
        // is split so that A is not read as part of the hex escape.
        QCOMPARE(wide.bytes(), QByteArray("\xFF\xFE" "A\0\xB9\x20\r\0\n\0", 10));
        QCOMPARE(wide.lineCount(), 1);
    }
};

KOVRA_TEST(UccRulesTest)

} // namespace uccrulestest

#include "UccRulesTest.moc"
