/*
 * Tests the import of a day's margin file into DLYMGN, first through importDailyMargins and then
 * through the window that calls it. The tests build their own Company, a margin test database plus
 * a temporary folder, write a small CSV file there, import it and compare what the table holds
 * afterwards. The refusal and failure tests take a snapshot of the table first, because a failed
 * import must leave it unchanged. The last test drives the form by the object names of its widgets
 * and reads the messages it shows from a recorder.
 */
#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/DailyMarginFile.h"
#include "margin/forms/margimp.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "db/DbError.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::margin;
using test::writeFile;

namespace dailymargintest {

// The default name in Company::file() carries this same date as 15122026. The two must change
// together, since a file whose name has another date is refused.
const QDate Day(2026, 12, 15);
const QByteArray Title = "SR,INSTRUMENT,SYMBOL,EXPIRY,INITIAL,EXPOSURE,TOTAL,ADDL,ADDS\r\n";

struct Company : test::MarginCompany {
    QTemporaryDir folder;
    Company()
    {
        // The window test expects the proposed file path to lie in this folder.
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, PROCODE, FOLDERS) VALUES ('NCDEX', 'PRO', ?)"), {folder.path()});
        // Rows of another day, which no import of the 15th touches.
        t->exec(QStringLiteral("INSERT INTO {DLYMGN} (MDATE, INSTRUMENT_TYPE, SYMBOL, TOTMARGIN) VALUES (?, 'FUTCOM', 'GUAR', 9)"),
                {Day.addDays(-1)});
    }
    // Writing under the same name again replaces the content, so a path returned earlier stays
    // good for a second import.
    QString file(const QByteArray &lines, const QString &name = QStringLiteral("DLYMGN_15122026_01.CSV"))
    {
        return writeFile(folder.path(), name, Title + lines);
    }
    // The query names no order. The expected lists are in text order and not in file order (CHANA
    // before GUAR), with "-" where a column is null.
    QStringList stored()
    {
        return rows(QStringLiteral("SELECT MDATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, INITMARGIN, EXPMARGIN, PREEXP, "
                                   "TOTMARGIN, ADDMARGL, ADDMARGS FROM {DLYMGN}"));
    }
};

class DailyMarginImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fields of each layout land in their columns; missing trailing
    // fields and empty fields stay empty; blank lines are passed over (one in
    // the middle used to end the import, the lines after it lost and success
    // reported all the same).
    void linesAreStoredInTheirColumns_data()
    {
        QTest::addColumn<bool>("preExpiry");
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QStringList>("expected");
        // The row the Company constructor stores for the day before. It heads the expected lists,
        // so they hold one row more than the import stores.
        const QString other = QStringLiteral("14-12-2026|FUTCOM|GUAR|-|-|-|-|9|-|-");
        // The seven-field line ends at the total, so both additional margins stay null. In the
        // JEERA line the empty initial and long margins become null and not 0, while the short
        // margin 1 still lands in ADDMARGS. The three spellings of the expiry date give the same
        // stored date.
        QTest::newRow("nine fields, seven, an empty one")
            << false
            << QByteArray("1,FUTCOM,GUAR,20-Jan-2027,10.5,2,12.5,3,4\r\n"
                          "2,FUTCOM,CHANA,20JAN2027,8,1.5,9.5\r\n"
                          "3,FUTCOM,JEERA,20-01-2027,,2,7,,1\r\n")
            << QStringList{other, QStringLiteral("15-12-2026|FUTCOM|CHANA|20-01-2027|8|1.5|-|9.5|-|-"),
                           QStringLiteral("15-12-2026|FUTCOM|GUAR|20-01-2027|10.5|2|-|12.5|3|4"),
                           QStringLiteral("15-12-2026|FUTCOM|JEERA|20-01-2027|-|2|-|7|-|1")};
        QTest::newRow("a blank line in the middle")
            << false << QByteArray("1,FUTCOM,SOYBEAN,20-01-2027,4,1,5,,\r\n\r\n2,FUTCOM,GUAR,20-01-2027,6,1,7,,\r\n")
            << QStringList{other, QStringLiteral("15-12-2026|FUTCOM|GUAR|20-01-2027|6|1|-|7|-|-"),
                           QStringLiteral("15-12-2026|FUTCOM|SOYBEAN|20-01-2027|4|1|-|5|-|-")};
        QTest::newRow("blank lines of blanks, and at the end")
            << false << QByteArray("1,FUTCOM,SOYBEAN,20-01-2027,4,1,5\n   \n\n2,FUTCOM,GUAR,20-01-2027,6,1,7\n\n\n")
            << QStringList{other, QStringLiteral("15-12-2026|FUTCOM|GUAR|20-01-2027|6|1|-|7|-|-"),
                           QStringLiteral("15-12-2026|FUTCOM|SOYBEAN|20-01-2027|4|1|-|5|-|-")};
        // Counted from zero, field six is the 5, which pushes the total 17 to field seven and the
        // additional margins to eight and nine. The title line is the same nine names as before,
        // so the tick has to tell the layout.
        QTest::newRow("pre-expiry in field six")
            << true << QByteArray("1,FUTCOM,GUAR,20-Jan-2027,10,2,5,17,3,4\n")
            << QStringList{other, QStringLiteral("15-12-2026|FUTCOM|GUAR|20-01-2027|10|2|5|17|3|4")};
    }
    void linesAreStoredInTheirColumns()
    {
        QFETCH(bool, preExpiry);
        QFETCH(QByteArray, lines);
        QFETCH(QStringList, expected);
        Company c;
        const auto result = importDailyMargins(c.db(), {c.file(lines), Day, preExpiry});
        QCOMPARE(c.stored(), expected);
        // Takes off the row of the 14th: four expected rows mean three stored.
        QCOMPARE(result.stored, qint64(expected.size() - 1));
    }

    // A second import of the date replaces its rows; other dates keep theirs.
    void aSecondImportReplacesTheDate()
    {
        Company c;
        const QString path = c.file("1,FUTCOM,GUAR,20-Jan-2027,10,2,12,3,4\n2,FUTCOM,CHANA,20-Jan-2027,8,1,9,,\n");
        importDailyMargins(c.db(), {path, Day, false});
        // Same path, new content. CHANA is gone and GUAR's initial margin goes from 10 to 11, so
        // rows merely added or updated would show up as a leftover CHANA or a second GUAR.
        c.file("1,FUTCOM,GUAR,20-Jan-2027,11,2,13,3,4\n");
        const auto result = importDailyMargins(c.db(), {path, Day, false});
        QCOMPARE(result.stored, qint64(1));
        QCOMPARE(result.summary(), QStringLiteral("File Imported Successfully\n1 margin row of 15-12-2026 stored"));
        QCOMPARE(c.stored(), (QStringList{QStringLiteral("14-12-2026|FUTCOM|GUAR|-|-|-|-|9|-|-"),
                                          QStringLiteral("15-12-2026|FUTCOM|GUAR|20-01-2027|11|2|-|13|3|4")}));
    }

    // A file the import does not take is refused naming it, and the date's
    // rows stay as they were (they were deleted before reading once, and a
    // bad line was passed over while success was shown).
    void aBadFileIsRefusedAndChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("preExpiry");
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("message");
        const QString name = QStringLiteral("DLYMGN_15122026_01.CSV");
        const QByteArray good = "1,FUTCOM,GUAR,20-Jan-2027,10,2,12,3,4\n";
        QTest::newRow("file of another date") << QStringLiteral("DLYMGN_14122026_01.CSV") << false << good
                                              << QStringLiteral("DLYMGN_14122026_01.CSV is the file of 14-12-2026, not of 15-12-2026");
        QTest::newRow("name without a date") << QStringLiteral("MARGINS_2026.CSV") << false << good
                                             << QStringLiteral("its name carries no date");
        QTest::newRow("short second line") << name << false << good + "2,FUTCOM,CHANA,20-Jan-2027,8,1\n"
                                           << QStringLiteral("line 3: 6 fields, at least 7 expected");
        QTest::newRow("pre-expiry file without the tick")
            << name << false << QByteArray("1,FUTCOM,GUAR,20-Jan-2027,10,2,5,17,3,4\n")
            << QStringLiteral("line 2: 10 fields: a file with the pre-expiry rate is imported with \"Pre Expiry\" ticked");
        QTest::newRow("rate that is no number after the first line")
            << name << false << good + "2,FUTCOM,CHANA,20-Jan-2027,8,1,9,x3,1\n"
            << QStringLiteral("line 3: the additional long margin \"x3\" is no rate");
        // The date has the right form but names a day that does not exist.
        QTest::newRow("expiry that is no date") << name << false << QByteArray("1,FUTCOM,GUAR,31-Feb-2027,10,2,12,3,4\n")
                                                << QStringLiteral("line 2: the expiry date \"31-Feb-2027\" is no date");
        // GUARSEED1234 has 12 characters.
        QTest::newRow("symbol too long") << name << false << QByteArray("1,FUTCOM,GUARSEED1234,20-Jan-2027,10,2,12,3,4\n")
                                         << QStringLiteral("longer than 10 characters");
        QTest::newRow("title line only") << name << false << QByteArray() << QStringLiteral("holds no margin lines");
        QTest::newRow("blank lines only") << name << false << QByteArray("\n\r\n  \n") << QStringLiteral("holds no margin lines");
    }
    void aBadFileIsRefusedAndChangesNothing()
    {
        QFETCH(QString, name);
        QFETCH(bool, preExpiry);
        QFETCH(QByteArray, lines);
        QFETCH(QString, message);
        Company c;
        // A row of the imported date itself, which a delete by date would remove. Without it the
        // comparison at the end could not show a delete that was left standing.
        c.t->exec(QStringLiteral("INSERT INTO {DLYMGN} (MDATE, SYMBOL, TOTMARGIN) VALUES (?, 'KEPT', 5)"), {Day});
        const QStringList before = c.snapshot(QStringLiteral("DLYMGN"));
        try {
            importDailyMargins(c.db(), {c.file(lines, name), Day, preExpiry});
            QFAIL("the file was taken");
        } catch (const Refusal &r) {
            // The table gives just the telling part of the message, hence contains(). The field is
            // the window's file box.
            QVERIFY2(r.text().contains(message), qPrintable(r.text()));
            QCOMPARE(r.field(), QStringLiteral("Text1"));
        }
        QCOMPARE(c.snapshot(QStringLiteral("DLYMGN")), before);
    }

    void aMissingFileIsNamed()
    {
        Company c;
        // The name is right for the date and the folder exists, so the missing file is the one
        // thing left to refuse.
        const QString path = c.folder.filePath(QStringLiteral("DLYMGN_15122026_01.CSV"));
        try {
            importDailyMargins(c.db(), {path, Day, false});
            QFAIL("a missing file was taken");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), path + QStringLiteral("doesn't exist"));
            QCOMPARE(r.title(), QStringLiteral("Information"));
        }
    }

    // A failure at any statement leaves the table as it was.
    void aFailureAtAnyStatementChangesNothing()
    {
        Company c;
        c.t->exec(QStringLiteral("INSERT INTO {DLYMGN} (MDATE, SYMBOL, TOTMARGIN) VALUES (?, 'KEPT', 5)"), {Day});
        const QString path = c.file("1,FUTCOM,GUAR,20-Jan-2027,10,2,12,3,4\n2,FUTCOM,CHANA,20-Jan-2027,8,1,9\n");
        const QStringList before = c.snapshot(QStringLiteral("DLYMGN"));
        // Round n makes statement n fail. The continue in the catch block goes on to the next n,
        // and the loop ends with the first import that gets through, when n has passed its last
        // statement.
        int n = 1;
        for (;; ++n) {
            c.db().failStatement(n);
            try {
                importDailyMargins(c.db(), {path, Day, false});
            } catch (const db::DbError &e) {
                // A database error of another kind ends the test here; otherwise it would pass for
                // an injected one and the loop might never finish.
                QCOMPARE(int(e.kind()), int(db::DbError::Kind::Injected));
                QCOMPARE(c.snapshot(QStringLiteral("DLYMGN")), before);
                continue;
            }
            // Takes back the failure set for this round, which the import did not reach, before
            // the count below runs its own statement.
            c.db().failStatement(0);
            break;
        }
        // At least two statements must have failed in turn, or the loop would have proved next to
        // nothing.
        QVERIFY(n > 2);
        // The two lines of the file; KEPT has been replaced.
        QCOMPARE(c.count(QStringLiteral("{DLYMGN} WHERE MDATE = ?"), {Day}), 2);
    }

    // The window, as its menu item makes it: the proposed file of the date in
    // the NCDEX import folder, put back when the operator comes back to the
    // window; Import with an empty file box does nothing; the import's count
    // in "Records" and its message.
    void theWindowImportsTheFileOfTheDate()
    {
        Company c;
        Session session;
        session.con3 = c.t.openAnother();
        ScopedRecorder rec;
        // The form has no parent to delete it, so the unique_ptr owns it. Declared after the
        // session, it is destroyed before it.
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("m_dlymgnimp"))(session, nullptr));
        QVERIFY(qobject_cast<margimp *>(form.get()));
        auto *file = form->findChild<QLineEdit *>(QStringLiteral("Text1"));
        auto *date = form->findChild<QLineEdit *>(QStringLiteral("TxtDate"));
        // Today comes from the database clock, not from the machine running the test.
        const QDate today = db::Clock::today(c.db());
        QCOMPARE(date->text(), today.toString(QStringLiteral("dd-MM-yyyy")));
        QCOMPARE(file->text(), QDir(c.folder.path()).filePath(QStringLiteral("DLYMGN_%1_01.CSV").arg(today.toString(QStringLiteral("ddMMyyyy")))));

        file->clear();
        form->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QVERIFY(rec.shown.isEmpty());

        date->setText(QStringLiteral("15-12-2026"));
        const QString path = c.file("1,FUTCOM,GUAR,20-Jan-2027,10,2,5,17,3,4\n2,FUTCOM,CHANA,20-Jan-2027,8,1,2,9\n");
        // A name that differs from the proposal, so the check after the activation cannot pass on
        // a text that was there already.
        file->setText(QStringLiteral("elsewhere.csv"));
        // The form has not been shown, so the activation is sent by hand. sendEvent delivers it
        // before returning and does not take ownership, which is why the event can live on the
        // stack.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(form.get(), &activate);
        QCOMPARE(file->text(), path);

        // The first line has ten fields and would be refused without the tick. The second has
        // eight: pre-expiry 2, total 9 and no additional margins.
        form->findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(true);
        form->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("File Imported Successfully\n2 margin rows of 15-12-2026 stored")});
        // A message waits for the operator, and a transaction open meanwhile would keep its locks
        // for as long.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("Text2"))->text(), QStringLiteral("2"));
        QCOMPARE(c.count(QStringLiteral("{DLYMGN} WHERE MDATE = ? AND PREEXP IS NOT NULL"), {Day}), 2);

        const QString picturesFolder = qEnvironmentVariable("KOVRA_FORM_PICTURES");
        // Saves a picture of the form if the environment variable names a folder; nothing is
        // checked here.
        if (!picturesFolder.isEmpty()) {
            form->resize(1366, 768);
            form->show();
            QCoreApplication::processEvents();
            form->grab().save(QDir(picturesFolder).filePath(QStringLiteral("margimp.png")));
        }
    }
};

} // namespace dailymargintest

using dailymargintest::DailyMarginImportTest;
// The moc output is included below because the Q_OBJECT class is defined in a .cpp file and not in
// a header.
KOVRA_TEST(DailyMarginImportTest)
#include "DailyMarginImportTest.moc"
