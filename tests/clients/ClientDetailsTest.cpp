/*
 * Checks the forms and functions that keep a client's extra details: KYC particulars, nominee,
 * custodial settings, remarks, static codes and account defaults. DetailsCompany gives each test a
 * database with two clients, a session and a clock fixed at 18 December 2026. The form tests type
 * into boxes by object name, call the form's own load and save methods, and then read the tables
 * to see what was stored. Refusals are checked together with the unchanged rows, since a refused
 * action must write nothing.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "clients/AccountFixes.h"
#include "clients/ClientDetails.h"
#include "clients/Remarks.h"
#include "clients/StaticCodes.h"
#include "clients/forms/CLNTMST_CUST.h"
#include "clients/forms/ClientPersonalDetail.h"
#include "clients/forms/NomineeDetail.h"
#include "clients/forms/Remark.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/DbError.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

using namespace kovra;
using namespace kovra::clients;

namespace client_details_test {

// Takes the fixtures from KOVRA_FIXTURES, or from the folder beside this test's own directory when
// the variable is empty, so the tests also run without that setting.
QString clientFixture(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("clients/") + name);
}

struct DetailsCompany {
    test::TestDb t;
    Session session;
    // Member initialisers run before the constructor body, so the fixed date holds before a form
    // is built. The Remark form shows it as 18-12-2026, and two-digit years are pivoted around it.
    db::ScopedClock clock{QDateTime(QDate(2026, 12, 18), QTime(10, 0))};
    DetailsCompany()
    {
        // Only code and name are filled in, so whatever else a form shows for these clients comes
        // from defaults.
        for (const char *c : {"C001", "C002"})
            t.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                        QVariantList{QString::fromLatin1(c), QString(QStringLiteral("CLIENT ") + QString::fromLatin1(c))});
        session.con3 = t.openAnother();
        session.LoginUser = QStringLiteral("OPER1");
        // A record other than 00, so this user is not the administrator. Tests that need the
        // administrator set 00 themselves.
        session.UserRecordId = QStringLiteral("05");
    }
    // The table name is put into the text because a bound parameter cannot stand for a name. Pass
    // fixed names only.
    int count(const char *table) { return t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {%1}").arg(QLatin1String(table))).toInt(); }
};

// Gives null when the form has no line edit of that name. Callers use the result at once, so the
// name must match the form's object name exactly.
QLineEdit *detailBox(QWidget &form, const char *name) { return form.findChild<QLineEdit *>(QString::fromLatin1(name)); }
// setText does not emit editingFinished, so a test that needs what happens on leaving a box calls
// a method such as clientLeft itself.
void typeInto(QWidget &form, const char *name, const QString &text) { detailBox(form, name)->setText(text); }
void clickOn(QWidget &form, const char *name) { form.findChild<QAbstractButton *>(QString::fromLatin1(name))->click(); }

} // namespace client_details_test
using namespace client_details_test;

class ClientDetailsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A two-digit year is read in the hundred years ending ten years ahead.
    void twoDigitYears_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("birth year") << "120590" << "12-05-1990";
        QTest::newRow("four digits") << "12051990" << "12-05-1990";
        // With today in 2026 the window runs from 1937 to 2036, so 26 is read as 2026.
        QTest::newRow("this year") << "120526" << "12-05-2026";
        // The last year of the window; the next row is one past it and falls back a century to
        // 1937.
        QTest::newRow("ten years ahead") << "120536" << "12-05-2036";
        QTest::newRow("eleven years ahead") << "120537" << "12-05-1937";
        // Separators let day and month have one digit, and the result is padded to two.
        QTest::newRow("separated") << "1-4-24" << "01-04-2024";
        // The text is only rearranged, not checked against the calendar, so the typed day stays
        // visible instead of being moved to a real date.
        QTest::newRow("impossible day kept for the box to refuse") << "310290" << "31-02-1990";
        // Text holding letters comes back exactly as typed.
        QTest::newRow("not a date") << "12AB90" << "12AB90";
    }
    void twoDigitYears()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // The reference day is passed in, so the result does not depend on the clock.
        QCOMPARE(pivotDateText(typed, QDate(2026, 12, 18)), shown);
    }

    // KYC particulars: one row per client, saved again in place; the risk
    // category lives on the client master; boxes as long as their columns.
    void personalDetailForm()
    {
        DetailsCompany c;
        ScopedRecorder rec;
        ClientPersonalDetail form(c.session);
        QCOMPARE(detailBox(form, "Text10")->maxLength(), 30);
        QCOMPARE(detailBox(form, "txtaadhar")->maxLength(), 25);
        QCOMPARE(detailBox(form, "Text3")->maxLength(), 10);
        form.setClient(QStringLiteral("C001"));
        // The client was inserted without a risk category, so Low Risk is what the form offers by
        // default.
        QCOMPARE(form.findChild<QComboBox *>(QStringLiteral("Combo2"))->currentText(), QStringLiteral("Low Risk"));
        typeInto(form, "Text2", QStringLiteral("P1234567"));
        // Typed with a two-digit year; it comes back as 01-01-1990 after the reload and is stored
        // as PASSPORT_DATE_FROM.
        typeInto(form, "Text1", QStringLiteral("010190"));
        // The spaces around the text must be trimmed, since the master is later expected to hold
        // exactly Medium Risk.
        form.findChild<QComboBox *>(QStringLiteral("Combo2"))->setEditText(QStringLiteral("  Medium Risk "));
        form.save();
        QCOMPARE(rec.last(), QStringLiteral("Details Successfully Saved"));
        QCOMPARE(detailBox(form, "Text3")->text(), QString()); // emptied: a further Save does nothing
        form.save();
        // Still one message, so the second save ended without storing or reporting anything.
        QCOMPARE(rec.shown.size(), 1);

        // Loading the client again must bring back the stored values, because the next save writes
        // the whole form and not just the changed boxes.
        form.setClient(QStringLiteral("C001"));
        QCOMPARE(detailBox(form, "Text2")->text(), QStringLiteral("P1234567"));
        QCOMPARE(detailBox(form, "Text1")->text(), QStringLiteral("01-01-1990"));
        QCOMPARE(detailBox(form, "Text4")->text(), QString());
        // Emptying a box that had a value has to clear the column: PASSPORT_NO is expected to be
        // NULL afterwards, not an empty string or the old number.
        typeInto(form, "Text2", QString());
        typeInto(form, "Text9", QStringLiteral("dl-9"));
        form.save();
        // The second save updated the row of the first, so there is still one.
        QCOMPARE(c.count("PERSONAL_DETAIL"), 1);
        auto q = c.t.db().query(QStringLiteral("SELECT PASSPORT_NO, DL_NO, PASSPORT_DATE_FROM, PASSPORT_DATE_TO FROM {PERSONAL_DETAIL}"));
        QVERIFY(q.next());
        QVERIFY(q.isNull(0));
        QCOMPARE(q.text(1), QStringLiteral("dl-9"));
        QCOMPARE(q.date(2), QDate(1990, 1, 1));
        QVERIFY(q.isNull(3));
        // The category was not typed again. It survives because the reload put it back into the
        // form before the second save.
        QCOMPARE(riskCategoryOf(c.t.db(), QStringLiteral("C001")), QStringLiteral("Medium Risk"));

        // A client the master does not hold yet has no risk category to keep: nothing is written.
        form.setClient(QStringLiteral("NEW1"));
        typeInto(form, "Text2", QStringLiteral("P2"));
        QVERIFY_THROWS_EXCEPTION(Refusal, form.save());
        // The one row left is C001's, so the refused save of NEW1 left nothing half written.
        QCOMPARE(c.count("PERSONAL_DETAIL"), 1);
        // No message may appear while a transaction is open, because the database would then wait
        // for the user to answer.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // The nominee's PAN is checked on every save (F9 included), its birth
    // date read with the pivot; a client not yet in the master gets its row.
    void nomineeDetailForm()
    {
        DetailsCompany c;
        ScopedRecorder rec;
        NomineeDetail form(c.session);
        // NEW1 has no row in CUPARTYMST, unlike C001 and C002; the nominee details accept it where
        // the KYC form refuses it.
        form.setClient(QStringLiteral("NEW1"));
        typeInto(form, "Text1", QStringLiteral("ASHA"));
        // One letter short: four letters, four digits and a letter, where the accepted ABCDE1234F
        // has five letters in front.
        typeInto(form, "Text7", QStringLiteral("ABCD1234F"));
        try {
            form.save();
            QFAIL("a nine-character PAN was saved");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("Invalid PAN No!"));
            QCOMPARE(r.field(), QStringLiteral("Text7"));
        }
        typeInto(form, "Text7", QString());
        // Ten characters, but with a digit where a letter belongs, so a check of the length alone
        // would let it through.
        typeInto(form, "Text22", QStringLiteral("1BCDE1234F"));
        // Calls saveDetails directly, without the form, to show that the PAN is also checked on
        // this path.
        QVERIFY_THROWS_EXCEPTION(Refusal, saveDetails(c.t.db(), nomineeDetails(), QStringLiteral("NEW1"),
                                                      {{QStringLiteral("NOM_GUR_PANNO"), QStringLiteral("1BCDE1234F")}}));
        // Neither refused save left a row.
        QCOMPARE(c.count("NOMINEE_DETAIL"), 0);
        typeInto(form, "Text22", QStringLiteral("ABCDE1234F"));
        // Day, month and a two-digit year: 120590 is stored as 12 May 1990.
        typeInto(form, "Text8", QStringLiteral("120590"));
        form.save();
        QCOMPARE(rec.last(), QStringLiteral("Details Successfully Saved"));
        const auto row = detailsOf(c.t.db(), nomineeDetails(), QStringLiteral("NEW1"));
        QVERIFY(row);
        QCOMPARE(row->value(QStringLiteral("NOM_DOB")).toDate(), QDate(1990, 5, 12));
        QCOMPARE(row->value(QStringLiteral("NOM_GUR_PANNO")).toString(), QStringLiteral("ABCDE1234F"));
        // The bad number was cleared from Text7 before the save, and an empty box is stored as
        // NULL.
        QVERIFY(row->value(QStringLiteral("NOM_PANNO")).isNull());
    }

    // A client without settings shows "Y" for its rounding (it showed "N",
    // what the posting does with none), "N" for the other switches; settings
    // are never written into a client that was not loaded.
    void custodialForm()
    {
        DetailsCompany c;
        ScopedRecorder rec;
        CLNTMST_CUST form(c.session);
        typeInto(form, "PAR_CODE", QStringLiteral("C001"));
        // The settings must be loaded before they can be saved; the form keeps to the client it
        // loaded, as the C002 step below shows.
        form.loadClient();
        auto list = [&](const char *name) { return form.findChild<QComboBox *>(QString::fromLatin1(name))->currentText(); };
        // The two decimal settings show 4 for a client that has none stored.
        QCOMPARE((QStringList{list("STPDECIMAL_FO"), list("MRATEDEC_FO"), list("STP_BROKROUND_FO"), list("Combo2"), list("Cust_Trxn"),
                              list("Cust_Stamp"), list("Cust_Sebi")}),
                 (QStringList{"4", "4", "Y", "N", "N", "N", "N"}));
        // The only value typed. The 4 and the Y found in the row afterwards were merely shown as
        // defaults, so saving stores what the form shows.
        typeInto(form, "SEBI_REGNO", QStringLiteral("INZ0001"));
        form.save();
        QCOMPARE(rec.last(), QStringLiteral("Custodial Detail Saved Successfully"));
        auto q = c.t.db().query(QStringLiteral("SELECT SEBI_REGNO, STPDECIMAL_FO, STP_BROKROUND_FO, CPCODE FROM {CUPARTYMST} WHERE PAR_CODE = 'C001'"));
        QVERIFY(q.next());
        QCOMPARE((QStringList{q.text(0), q.text(1), q.text(2)}), (QStringList{"INZ0001", "4", "Y"}));
        // CPCODE was never filled in and stays NULL.
        QVERIFY(q.isNull(3));

        // Changes the code without loading, so the boxes still hold C001's settings. Saving now
        // would copy INZ0001 to C002, which the next check rules out.
        typeInto(form, "PAR_CODE", QStringLiteral("C002"));
        QVERIFY_THROWS_EXCEPTION(Refusal, form.save()); // C001's settings shown: C002 is loaded first
        QVERIFY(c.t.db().scalar(QStringLiteral("SELECT SEBI_REGNO FROM {CUPARTYMST} WHERE PAR_CODE = 'C002'")).isNull());
        typeInto(form, "PAR_CODE", QStringLiteral("ZZ9"));
        try {
            form.loadClient();
            QFAIL("an unknown client was loaded");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("Client Code does not exist"));
        }
    }

    // A remark is saved once per client, day and series, always dated; the
    // table itself refuses a second copy that slips past the check.
    void remarkForm()
    {
        DetailsCompany c;
        ScopedRecorder rec;
        db::Database &db = c.t.db();
        // The remark number must exist as a series before the form can show its text, and a number
        // already in use is refused instead of being overwritten.
        saveSeries(db, {5, QStringLiteral("KYC pending")});
        QVERIFY_THROWS_EXCEPTION(Refusal, saveSeries(db, {5, QStringLiteral("again")}));
        Remark form(c.session);
        // The date box starts at the fixed clock's day.
        QCOMPARE(detailBox(form, "Text3")->text(), QStringLiteral("18-12-2026"));
        typeInto(form, "Text1", QStringLiteral("C001"));
        form.clientLeft();
        typeInto(form, "Text4", QStringLiteral("5"));
        // Leaving the number box looks up series 5 and shows its text.
        form.remarkLeft();
        QCOMPARE(detailBox(form, "Text5")->text(), QStringLiteral("KYC pending"));
        typeInto(form, "Text3", QStringLiteral("01-04-2024"));
        form.saveRemark();
        QCOMPARE(rec.last(), QStringLiteral("Remark Details Successfully Saved"));
        // After a save the date goes back to today, so every later save in this test has to type
        // its date again.
        QCOMPARE(detailBox(form, "Text3")->text(), QStringLiteral("18-12-2026"));

        const QStringList boxes{"C001", "01-04-2024", "5"};
        // The same client, day and number as the saved remark, so this must be refused with the
        // cursor field Text4.
        typeInto(form, "Text1", boxes[0]);
        typeInto(form, "Text3", boxes[1]);
        typeInto(form, "Text4", boxes[2]);
        try {
            form.saveRemark();
            QFAIL("a remark was saved twice");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("Remark Record Exist!"));
            QCOMPARE(r.field(), QStringLiteral("Text4"));
        }
        // The refused save left the client and number in their boxes, so only the date changes
        // here. An empty date is refused rather than filled in with today.
        typeInto(form, "Text3", QString());
        QVERIFY_THROWS_EXCEPTION(Refusal, form.saveRemark());
        typeInto(form, "Text3", QStringLiteral("02-04-2024"));
        form.saveRemark();
        // The remarks of 1 and 2 April; a different day makes a different remark for the same
        // client and number.
        QCOMPARE(c.count("CUREMARK_DETAIL"), 2);
        // Copies the rows with plain SQL, past the form's check, so only a unique key on the table
        // can stop it.
        QVERIFY_THROWS_EXCEPTION(db::DbError, db.exec(QStringLiteral("INSERT INTO {CUREMARK_DETAIL} (CODE, REC_DATE, REMARK_NO) "
                                                                     "SELECT CODE, REC_DATE, REMARK_NO FROM {CUREMARK_DETAIL}")));

        typeInto(form, "Text1", QStringLiteral("C001"));
        // No remark exists for 3 April, so the delete must be refused.
        typeInto(form, "Text3", QStringLiteral("03-04-2024"));
        typeInto(form, "Text4", QStringLiteral("5"));
        QVERIFY_THROWS_EXCEPTION(Refusal, form.deleteRemark()); // nothing there: not "Successfully Deleted"
        typeInto(form, "Text3", QStringLiteral("02-04-2024"));
        form.deleteRemark();
        QCOMPARE(rec.last(), QStringLiteral("Successfully Deleted"));
        // The remark of 1 April remains, so the delete matched the day and not just client and
        // number.
        QCOMPARE(c.count("CUREMARK_DETAIL"), 1);
        // A number with a letter behind it is refused, not read as 5.
        QVERIFY_THROWS_EXCEPTION(Refusal, seriesNumber(QStringLiteral("5a"), QStringLiteral("Text4")));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // The static code file replaces its own depository's list only once the
    // whole file has read; a bad line is refused with its number and text.
    void staticCodes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("depository");
        // For a missing file the message starts with the full path, so it is built from the same
        // helper that finds the fixtures.
        QTest::addColumn<QString>("refusal"); // the start of the message; empty: imported
        QTest::addColumn<QStringList>("nsdl");
        // The spaces and quotes around the OCCUPATION values are expected unchanged: fields are
        // stored as they stand in the file. The earlier OLD row is gone, because the import
        // replaces the list.
        QTest::newRow("imported") << "static_codes.txt" << int(Depository::Nsdl) << QString()
                                  << QStringList{"ACCOUNT_TYPE|01|Saving", "ACCOUNT_TYPE|02|Current", "OCCUPATION| 1 |\"Service \""};
        QTest::newRow("short line") << "static_short_line.txt" << int(Depository::Nsdl) << "Line 2 has fewer than three fields"
                                    << QStringList{"OLD|1|kept"};
        QTest::newRow("title line") << "static_title_line.txt" << int(Depository::Nsdl) << "Line 1 is a line of column titles"
                                    << QStringList{"OLD|1|kept"};
        // The file itself is good here, so the refusal comes from the missing choice alone.
        QTest::newRow("neither chosen") << "static_codes.txt" << int(Depository::None) << "Choose NSDL or CDSL"
                                        << QStringList{"OLD|1|kept"};
        QTest::newRow("no such file") << "missing.txt" << int(Depository::Nsdl) << clientFixture(QStringLiteral("missing.txt")) + " does not exist"
                                      << QStringList{"OLD|1|kept"};
    }
    void staticCodes()
    {
        QFETCH(QString, file);
        QFETCH(int, depository);
        QFETCH(QString, refusal);
        QFETCH(QStringList, nsdl);
        DetailsCompany c;
        db::Database &db = c.t.db();
        // Both tables start with one old row, so a list that was wrongly emptied or replaced shows
        // up in the checks below.
        for (const char *table : {"STATIC_CODE", "STATIC_CODE1"})
            db.exec(QStringLiteral("INSERT INTO {%1} VALUES ('OLD', '1', 'kept')").arg(QLatin1String(table)));
        // Each row expects one outcome. An import that succeeds fails the test if a refusal was
        // named, and a refusal fails it if none was.
        try {
            const qint64 stored = importStaticCodes(db, Depository(depository), clientFixture(file));
            QVERIFY2(refusal.isEmpty(), "the file was imported");
            QCOMPARE(stored, qint64(nsdl.size()));
        } catch (const Refusal &r) {
            QVERIFY2(!refusal.isEmpty() && r.text().startsWith(refusal), qPrintable(r.text()));
        }
        QStringList rows;
        auto q = db.query(QStringLiteral("SELECT FIELD_NAME, CODE, DESCRIPTION FROM {STATIC_CODE} ORDER BY FIELD_NAME, CODE"));
        while (q.next())
            rows << QStringList{q.text(0), q.text(1), q.text(2)}.join(QLatin1Char('|'));
        // Compared after a refusal too, where the list must still be the old row.
        QCOMPARE(rows, nsdl);
        // No case chooses the other depository, so its table keeps its single row.
        QCOMPARE(c.count("STATIC_CODE1"), 1);
    }

    // Changing the defaults needs the right; a save over a row someone else
    // changed meanwhile is refused and writes nothing.
    void accountFixRights_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("rights"); // the user's rights on "Account Fixes"; empty: no row
        QTest::addColumn<bool>("may");
        // Record 00 may change the defaults without having any rights row.
        QTest::newRow("administrator") << "00" << QString() << true;
        QTest::newRow("edit") << "05" << "01010" << true;
        // Differs from the row above only in the third and fourth digits.
        QTest::newRow("view only") << "05" << "01100" << false;
        // Has every digit set that the edit row has and is still refused, so finding the edit
        // digit is not enough.
        QTest::newRow("locked") << "05" << "11111" << false;
        QTest::newRow("no row") << "05" << QString() << false;
    }
    void accountFixRights()
    {
        QFETCH(QString, record);
        QFETCH(QString, rights);
        QFETCH(bool, may);
        DetailsCompany c;
        c.session.UserRecordId = record;
        // Empty rights insert nothing, which gives the two cases without a row. The entry is tied
        // to the user by login name and not by record.
        if (!rights.isEmpty())
            c.t.db().exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE, MNUTYPE) VALUES ('B01', 'Account Fixes', ?, ?, '2')"),
                          {c.session.LoginUser, rights});
        QCOMPARE(mayChangeAccountFixes(c.t.db(), c.session), may);
    }
    void accountFixesVersion()
    {
        DetailsCompany c;
        // The administrator passes the rights check, so the refusals below must have another
        // cause.
        c.session.UserRecordId = QStringLiteral("00");
        db::Database &db = c.t.db();
        db.exec(QStringLiteral("INSERT INTO {ACFIXES} (BROKDEC, CMACCOUNT) VALUES ('2', 'Y')"));
        // Both copies are read before either is saved and so carry the same version, as with two
        // users who have the form open together.
        AccountFixes mine = accountFixes(db);
        AccountFixes theirs = accountFixes(db);
        // INT_CAL was not set in the inserted row and reads as N.
        QCOMPARE(mine.values.value(QStringLiteral("INT_CAL")), QStringLiteral("N"));
        theirs.values[QStringLiteral("CMACCOUNT")] = QStringLiteral("N");
        saveAccountFixes(db, c.session, theirs);
        mine.values[QStringLiteral("BROKDEC")] = QStringLiteral("4");
        // The save of theirs has moved the version on, so mine is out of date. Writing it would
        // also put CMACCOUNT back to Y.
        QVERIFY_THROWS_EXCEPTION(Refusal, saveAccountFixes(db, c.session, mine));
        const AccountFixes now = accountFixes(db);
        // BROKDEC is still 2 and CMACCOUNT is the N of the first save, so nothing of the refused
        // save was written.
        QCOMPARE(now.values.value(QStringLiteral("BROKDEC")), QStringLiteral("2"));
        QCOMPARE(now.values.value(QStringLiteral("CMACCOUNT")), QStringLiteral("N"));
        mine.values[QStringLiteral("BROKDEC")] = QStringLiteral("0");
        // Takes over the current version, so the next refusal can only be about the value 0 and
        // not about the stale copy.
        mine.version = now.version;
        QVERIFY_THROWS_EXCEPTION(Refusal, saveAccountFixes(db, c.session, mine)); // not offered
    }
};

// The .moc include must follow the class, because a Q_OBJECT class in a .cpp gets its meta-object
// code from there.
KOVRA_TEST(ClientDetailsTest)
#include "ClientDetailsTest.moc"
