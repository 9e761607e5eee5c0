/*
 * Tests the two state tables, the company's own state master and the GST state list, first through
 * the save, load, delete and picker functions and then through the two forms. A row of the state
 * master has its own code, such as MH, and points to a GST state through STATEID, such as 27.
 * Clients refer to a state by the first code and branches by the second, and the delete checks
 * depend on that difference. Each test works on its own database.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/States.h"
#include "masters/forms/Statemst.h"

#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;
using kovra::test::refusalOf;

namespace statestest {

// The two tables are linked by STATEID: MH goes with 27 and DL with 07. Delhi has the flag Y and
// Maharashtra N, so a flag carried over from one state to another can be noticed.
void seedStates(db::Database &db)
{
    db.exec(QStringLiteral("INSERT INTO {GSTSTATEMST} (CODE, NAME, UT) VALUES ('27', 'MAHARASHTRA', 'N'), ('07', 'DELHI', 'Y')"));
    db.exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, NAME, UT, STATEID, STATE_GSTIN) VALUES "
                           "('MH', 'MAHARASHTRA', 'N', '27', '27AAACX1234A1Z5'), ('DL', 'DELHI', 'Y', '07', '07AAACX1234A1Z5')"));
}

} // namespace statestest

using namespace statestest;

class StatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveStates()
    {
        test::TestDb t;
        auto &db = t.db();
        QCOMPARE(saveState(db, {"GJ", "GUJARAT", "N", "24", ""}), Saved::Inserted);
        // The same code again updates the row instead of adding one, as the count of 1 below
        // confirms. The flag is left empty here and still reads back as N.
        QCOMPARE(saveState(db, {"GJ", "GUJARAT STATE", "", "24", "24AB"}), Saved::Updated);
        const auto gj = loadState(db, "GJ");
        QCOMPARE((QStringList{gj->name, gj->ut, gj->stateId, gj->gstin}), (QStringList{"GUJARAT STATE", "N", "24", "24AB"}));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {STATEMST}")).toInt(), 1);
        QCOMPARE(saveGstState(db, {"24", "GUJARAT", "N", ""}), Saved::Inserted);
        QCOMPARE(saveGstState(db, {"24", "GUJARAT", "Y", "X"}), Saved::Updated);
        QCOMPARE(loadGstState(db, "24")->ut, QStringLiteral("Y"));
    }

    void refusals_data()
    {
        QTest::addColumn<int>("what"); // 0 save a state, 1 delete a state, 2 save a GST state
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("state without code") << 0 << "" << "X" << "Enter the State Code";
        QTest::newRow("state without name") << 0 << "GJ" << "" << "Enter the State Name";
        // The code has 12 characters against the limit of 10.
        QTest::newRow("state code longer than its column") << 0 << "GUJARATSTATE" << "X"
                                                           << "The State Code may have at most 10 characters";
        QTest::newRow("GST state without code") << 2 << "" << "X" << "State Code is Missing";
        // 26 characters, one more than the column holds.
        QTest::newRow("GST state name longer than its column") << 2 << "24" << QString(26, QLatin1Char('G'))
                                                               << "The State Name may have at most 25 characters";
        QTest::newRow("unknown state was deleted successfully") << 1 << "ZZ" << ""
                                                                << "The State Code \"ZZ\" is not on file; nothing is deleted";
        // Client C1 holds MH itself, while branch B3 holds 27, the GST code of MH; hence one of
        // each.
        QTest::newRow("state of a client") << 1 << "MH" << ""
                                           << "The state \"MH\" is used by 1 client(s) and 1 branch(es); it cannot be deleted";
        // Branches B1 and B2 hold 07, the GST code of DL, and no client holds DL. The branches
        // alone are enough to refuse.
        QTest::newRow("GST state of a branch") << 1 << "DL" << ""
                                               << "The state \"DL\" is used by 0 client(s) and 2 branch(es); it cannot be deleted";
    }
    void refusals()
    {
        QFETCH(int, what);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, message);
        test::TestDb t;
        auto &db = t.db();
        seedStates(db);
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, STATECODE) VALUES ('C1', 'ONE', 'MH')"));
        db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, STCODE) VALUES ('B1', '07'), ('B2', '07'), ('B3', '27')"));
        // Taken after seeding, so the check at the end shows that a refused save added no row and
        // a refused delete removed none.
        const auto before = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {STATEMST}")).toInt();
        const auto r = refusalOf([&] {
            if (what == 0)
                saveState(db, {code, name, "N", "", ""});
            else if (what == 1)
                deleteState(db, code);
            else
                saveGstState(db, {code, name, "N", ""});
        });
        // Must come before the text is read: if the call was not refused, there is no message to
        // look at.
        QVERIFY(r);
        QCOMPARE(r->text(), message);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {STATEMST}")).toInt(), before);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {GSTSTATEMST}")).toInt(), 2);
    }

    // The counterpart of the refused delete of DL above. Branch B1 holds 07 here too, but with ND
    // on the same GST code DL is no longer the only state behind it, and the delete goes through.
    void unusedStateIsDeleted()
    {
        test::TestDb t;
        seedStates(t.db());
        // another state carries Delhi's GST code, so the branches keep their state
        t->exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, NAME, STATEID) VALUES ('ND', 'NEW DELHI', '07')"));
        t->exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, STCODE) VALUES ('B1', '07')"));
        deleteState(t.db(), "DL");
        QVERIFY(!loadState(t.db(), "DL"));
    }

    // The GST state picker hands back GST state codes; the state picker the
    // state master's own codes.
    void pickersReturnTheirKindOfCode()
    {
        test::TestDb t;
        seedStates(t.db());
        // The lower-case "ma" has to find MAHARASHTRA by its name, as neither 27 nor MH contains
        // it. value(0) gives an empty row when nothing matches, so the comparison fails instead of
        // reading past the end.
        QCOMPARE(gstStatePickRows(t.db(), "ma").value(0), (QStringList{"27", "MAHARASHTRA", "N"}));
        QCOMPARE(statePickRows(t.db(), "ma").value(0), (QStringList{"MH", "MAHARASHTRA", "N", "27"}));
        QCOMPARE(statePickRows(t.db(), "").size(), 2);
        // Items are code, hyphen, name, in code order: 07 comes first although 27 was inserted
        // first.
        QCOMPARE(gstStateItems(t.db()), (QStringList{"07-DELHI", "27-MAHARASHTRA"}));
    }

    // A new code used to keep the flag, GST state and GSTIN of the state shown before.
    void newCodeStartsBlankOnTheForms()
    {
        test::MastersCompany c;
        seedStates(c.t.db());
        ScopedRecorder rec;
        Statemst states(c.session);
        test::setBox(states, "Text1", "DL");
        // Called directly, so the lookup does not depend on a focus change in the test.
        states.codeLeft();
        // The DL row stores only 07 as its GST state; the combo shows it as 07-DELHI, the item
        // form with the name from the GST list.
        QCOMPARE((QStringList{test::boxText(states, "Text2"), test::boxText(states, "Combo1"), test::boxText(states, "CmbStateCode"),
                              test::boxText(states, "Text4")}),
                 (QStringList{"DELHI", "Y", "07-DELHI", "07AAACX1234A1Z5"}));
        test::setBox(states, "Text1", "CH");
        states.codeLeft();
        // CH is not on file, so what DL left in the boxes has to go: name, GST state and GSTIN
        // become empty and the flag returns to N. Starting from DL matters, because its flag is Y
        // and a leftover would show.
        QCOMPARE((QStringList{test::boxText(states, "Text2"), test::boxText(states, "Combo1"), test::boxText(states, "CmbStateCode"),
                              test::boxText(states, "Text4")}),
                 (QStringList{"", "N", "", ""}));
        test::setBox(states, "Text2", "CHANDIGARH");
        test::control<QPushButton>(states, "Command1")->click();
        QCOMPARE(loadState(c.t.db(), "CH")->ut, QStringLiteral("N"));

        // The same check on the GST form: 07 sets the flag to Y, and the new code 04 must bring it
        // back to N before the save.
        GSTSTATEMST gst(c.session);
        test::setBox(gst, "Text1", "07");
        gst.getdata();
        QCOMPARE(test::boxText(gst, "Combo1"), QStringLiteral("Y"));
        test::setBox(gst, "Text1", "04");
        gst.getdata();
        QCOMPARE(test::boxText(gst, "Combo1"), QStringLiteral("N"));
        test::setBox(gst, "Text2", "CHANDIGARH");
        test::control<QPushButton>(gst, "Command1")->click();
        // The recorder has been running since before the first form was built, so this also shows
        // that looking up the unknown codes CH and 04 raised no message; only the two saves did.
        QCOMPARE(rec.texts(), (QStringList{"Successfully Inserted", "State Master Saved Successfully"}));
        QCOMPARE(loadGstState(c.t.db(), "04")->ut, QStringLiteral("N"));
    }
};

KOVRA_TEST(StatesTest)
#include "StatesTest.moc"
