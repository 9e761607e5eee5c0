/*
 * Feeds errors to ShowError and checks the message box it asks for, caught by RecordingMessages
 * instead of being shown. The data table pairs an error kind and description with the expected
 * text, title and whether the duplicate check opens. A counter behind setDuplicateCheckOpener
 * records that last effect. A plain std::exception goes through the same call and keeps its own
 * text.
 */
#include "TestMain.h"

#include "common/ShowError.h"
#include "db/DbError.h"

#include <QTest>

using namespace kovra;
using db::DbError;

class ShowErrorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixedTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("duplicateCheck");
        const int other = int(DbError::Kind::Other);
        QTest::newRow("report data, mixed case") << other << "Missing data Necessary for the report" << "Error occured while collecting data!" << "Error" << false;
        // ORA-01427 is Oracle's code for a subquery returning several rows, which could also count
        // as a duplicate. The report wording takes precedence, and the duplicate check stays shut.
        QTest::newRow("report engine wins") << other << "ORA-01427 in crystal query" << "Error occured while collecting data!" << "Error" << false;
        QTest::newRow("server down") << int(DbError::Kind::ConnectionLost) << "could not connect to server: Connection refused"
                                     << "Database Service Not Started!" << "Validate" << false;
        // The kind is Other here, so the server-down message must come from the code in the text,
        // not from the kind.
        QTest::newRow("server down, original text") << other << "ORA-12500: TNS:listener failed" << "Database Service Not Started!" << "Validate" << false;
        QTest::newRow("lower-case code is generic") << other << "ora-12500: listener" << "ora-12500: listener" << "Error" << false;
        QTest::newRow("several rows for one") << int(DbError::Kind::TooManyRows) << "more than one row returned by a subquery"
                                              << "Duplicate Entry Exist in Data!" << "Validate" << true;
        // A description that already carries the duplicate message is shown whole, so the names of
        // the clashing rows are not lost.
        QTest::newRow("a clash of mapping rows names them") << int(DbError::Kind::TooManyRows)
                                                            << "Duplicate Entry Exist in Data!\nThe TMMASTER rows (A) and (B) all match"
                                                            << "Duplicate Entry Exist in Data!\nThe TMMASTER rows (A) and (B) all match"
                                                            << "Validate" << true;
        // A unique key refusing a row is shown as the database words it.
        QTest::newRow("duplicate key") << int(DbError::Kind::DuplicateKey) << "UNIQUE constraint failed: SAMPLE.CODE"
                                       << "UNIQUE constraint failed: SAMPLE.CODE" << "Error" << false;
        QTest::newRow("other") << other << "division by zero" << "division by zero" << "Error" << false;
        QTest::newRow("empty") << other << "" << "" << "Error" << false;
    }
    void fixedTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, description);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(bool, duplicateCheck);
        int opened = 0;
        // The lambda refers to the local counter, so the opener has to be cleared before this
        // function returns; otherwise a later error would write to a variable that is gone.
        setDuplicateCheckOpener([&] { ++opened; });
        RecordingMessages rec;
        ShowError(DbError(DbError::Kind(kind), description), rec);
        setDuplicateCheckOpener(nullptr);
        QCOMPARE(rec.shown.size(), 1);
        QCOMPARE(rec.shown[0].text, text);
        QCOMPARE(rec.shown[0].title, title);
        QCOMPARE(rec.shown[0].icon, Messages::Icon::Information);
        // Exactly one opening for several rows, none for the other cases; a duplicate key belongs
        // to the latter.
        QCOMPARE(opened, duplicateCheck ? 1 : 0);
    }

    void plainExceptionShowsItsText()
    {
        RecordingMessages rec;
        ShowError(std::runtime_error("disk full"), rec);
        QCOMPARE(rec.last(), QStringLiteral("disk full"));
    }
};

KOVRA_TEST(ShowErrorTest)
#include "ShowErrorTest.moc"
