/*
 * Imports small CSV files into {CITYSTATE} and reads the list back through cityStateRows, whose
 * second argument is a search text that matches everything when empty. Where it matters whether
 * the list was replaced or left alone, a test first puts in one OLD row and looks for it
 * afterwards. Besides plain success, the tests cover refused files, a database failure at one
 * statement after another, and the import started from the form's button.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/CityStates.h"
#include "db/BulkLoad.h"
#include "masters/forms/StateImport.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;
using kovra::test::refusalOf;

class CityStatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first blank line ends the file (the lines after it were read on).
    void importEndsAtABlankLine()
    {
        test::TestDb t;
        // A successful import replaces the list, so this row has to be gone afterwards; if rows
        // were merely added, three would come back.
        t->exec(QStringLiteral("INSERT INTO {CITYSTATE} (CODE, CITY, STATE, SEQNO) VALUES ('OLD', 'OLD', 'OLD', 1)"));
        QCOMPARE(importCityStates(t.db(), test::mastersFixture("citystate.csv")), 2);
        QCOMPARE(cityStateRows(t.db(), ""), (QList<QStringList>{{"MUMBAI", "MAHARASHTRA", "MH01"}, {"PUNE", "MAHARASHTRA", "MH02"}}));
        // one pattern for the state, the city and the code, in capitals
        QCOMPARE(cityStateRows(t.db(), "pu").size(), 1);
        // Both codes contain MH while no city or state does, so these two rows can only come from
        // the search on the code.
        QCOMPARE(cityStateRows(t.db(), "mh").size(), 2);
        QCOMPARE(cityStateRows(t.db(), "ma").size(), 2);
    }

    // Apostrophes are removed from the city only.
    void importDropsTheCitysApostrophes()
    {
        test::TestDb t;
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("cs.csv")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("STATE,CITY,CODE\nTAMIL NADU,KANYAKUMARI'S,TN'01\n");
        // Closing flushes the buffered text. The import opens the file by its name and could
        // otherwise find it empty.
        f.close();
        QCOMPARE(importCityStates(t.db(), f.fileName()), 1);
        QCOMPARE(cityStateRows(t.db(), ""), (QList<QStringList>{{"KANYAKUMARIS", "TAMIL NADU", "TN'01"}}));
    }

    // A short line, or a missing file, is refused before the list is touched.
    void badFilesLeaveTheListAsItWas_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("short line") << "citystate-short.csv" << "Line 4: state, city and code are needed, separated by commas";
        QTest::newRow("no such file") << "nosuch.csv" << test::mastersFixture(QStringLiteral("nosuch.csv")) + " does not exist: nothing was imported";
    }
    void badFilesLeaveTheListAsItWas()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        test::TestDb t;
        t->exec(QStringLiteral("INSERT INTO {CITYSTATE} (CODE, CITY, STATE, SEQNO) VALUES ('OLD', 'OLD', 'OLD', 1)"));
        const auto r = refusalOf([&] { importCityStates(t.db(), test::mastersFixture(file)); });
        QVERIFY(r);
        QVERIFY2(r->text().startsWith(message), qPrintable(r->text()));
        QCOMPARE(cityStateRows(t.db(), ""), (QList<QStringList>{{"OLD", "OLD", "OLD"}}));
    }

    void importIsAllOrNothing()
    {
        test::TestDb t;
        auto &db = t.db();
        t->exec(QStringLiteral("INSERT INTO {CITYSTATE} (CODE, CITY, STATE, SEQNO) VALUES ('OLD', 'OLD', 'OLD', 1)"));
        // Fails the first statement, then the second, and so on. Once n is past the last statement
        // the import runs, nothing fails and the loop ends.
        for (int n = 1;; ++n) {
            db.failStatement(n);
            bool failed = false;
            try {
                importCityStates(db, test::mastersFixture("citystate.csv"));
            } catch (const db::DbError &) {
                failed = true;
            } catch (const db::BulkLoadError &) {
                failed = true;
            }
            // Disarm before the counts below, which run a statement of their own.
            db.failStatement(0);
            if (!failed)
                break;
            // One row means OLD is still there, because the file brings two.
            QCOMPARE(cityStateRows(db, "").size(), 1);
        }
        QCOMPARE(cityStateRows(db, "").size(), 2);
    }

    void formCountsTheRecords()
    {
        test::MastersCompany c;
        ScopedRecorder rec;
        StateImport form(c.session);
        test::setBox(form, "Text4", test::mastersFixture("citystate.csv"));
        test::control<QPushButton>(form, "Command3")->click();
        QCOMPARE(test::boxText(form, "Text1"), QStringLiteral("2"));
        QCOMPARE(rec.texts(), QStringList{"Successfully Imported the File: 2 records"});
    }
};

KOVRA_TEST(CityStatesTest)
#include "CityStatesTest.moc"
