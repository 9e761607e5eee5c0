/*
 * Exercises the branch, sub-branch, region and RM masters, the runs that map RMs and regions onto
 * branches, and the forms and pickers on top of them. Tests of the rules call the functions
 * directly on a TestDb; tests of the forms use a MastersCompany, with ScopedRecorder collecting
 * messages and ScopedModalRunner standing in for the user at dialogs. mappedState() is the common
 * yardstick: a refused or failed run must leave it unchanged, and a successful one must change
 * just the expected entries.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/Branches.h"
#include "masters/Organisation.h"
#include "masters/forms/OrganisationForms.h"
#include "masters/forms/brmaint.h"
#include "schema/Schema.h"
#include "ui/EditGrid.h"
#include "ui/FormRegistry.h"
#include "ui/PickerDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;
using kovra::test::refusalOf;

namespace organisationtest {

// Two branches (HO with two clients, one of another RM; B2 inactive), a
// sub-branch of HO with a client, a region and two RMs.
void seed(db::Database &db)
{
    // B3 has a null ACTIVE where B2 has 'N'. The branch picker is expected to offer B3 and not B2,
    // so a null counts as active.
    db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, ACTIVE) VALUES ('HO', 'HEAD OFFICE', 'Y'), ('B2', 'PUNE', 'N'), "
                           "('B3', 'THANE', NULL)"));
    db.exec(QStringLiteral("INSERT INTO {REGIONMASTER} (REGIONCODE, REGIONDESC, ZONE) VALUES ('WEST', 'WESTERN', 'W')"));
    db.exec(QStringLiteral("INSERT INTO {RMMASTER} (RMCODE, RMDESC) VALUES ('R1', 'ASHA'), ('R2', 'VIJAY')"));
    db.exec(QStringLiteral("INSERT INTO {BRANCHMST_SUB} (MAINCODE, SUBCODE, SUBNAME) VALUES ('HO', 'S1', 'ANDHERI')"));
    // C1 hangs under both HO and its sub-branch S1, so a push through either one reaches it. C2
    // and C3 start with R2, which lets the tests see an RM being replaced and not just filled in.
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, SUBBRANCHIND, RMCODE) VALUES "
                           "('C1', 'ONE', 'HO', 'S1', NULL), ('C2', 'TWO', 'HO', NULL, 'R2'), ('C3', 'THREE', 'B3', NULL, 'R2')"));
}

// Reads the first column of each row as text. A null becomes the word NULL, so that expected lists
// can tell it from an empty string.
QStringList column(db::Database &db, const QString &sql)
{
    QStringList out;
    auto q = db.query(sql);
    while (q.next())
        out << (q.value(0).isNull() ? QStringLiteral("NULL") : q.text(0));
    return out;
}

// What the mappings may change, as one list to compare before and after.
QStringList mappedState(db::Database &db)
{
    // The sorting fixes each entry's position, and tests pick entries by index. After seed(), 0 to
    // 2 are the branches B2, B3 and HO, 3 is S1, 4 to 6 are the clients C1 to C3, and the last is
    // the number of activity log rows. A dash stands for a null, so "HO:WEST:-" is HO with a
    // region and no RM.
    return column(db, QStringLiteral("SELECT CODE || ':' || COALESCE(REGIONCODE, '-') || ':' || COALESCE(RMCODE, '-') FROM {BRANCHMST} ORDER BY CODE"))
           + column(db, QStringLiteral("SELECT SUBCODE || ':' || COALESCE(RMCODE, '-') FROM {BRANCHMST_SUB} ORDER BY SUBCODE"))
           + column(db, QStringLiteral("SELECT PAR_CODE || ':' || COALESCE(RMCODE, '-') FROM {CUPARTYMST} ORDER BY PAR_CODE"))
           + column(db, QStringLiteral("SELECT COUNT(*) FROM {USER_ACTIVITY_LOG}"));
}

} // namespace organisationtest

using namespace organisationtest;

class OrganisationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each master keeps one row per code; a second save updates it. An empty
    // salary is NULL whether the RM is new or known (a new RM used to get 0).
    void mastersSaveOneRowPerCode()
    {
        test::TestDb t;
        auto &db = t.db();
        seed(db);
        QCOMPARE(saveRegion(db, {{"REGIONCODE", "NORTH"}, {"REGIONDESC", "NORTHERN"}, {"ZONE", ""}}), RowSaved::Inserted);
        QCOMPARE(saveRegion(db, {{"REGIONCODE", "NORTH"}, {"REGIONDESC", "NORTHERN"}, {"ZONE", "N"}}), RowSaved::Updated);
        QCOMPARE(column(db, "SELECT REGIONCODE || ZONE FROM {REGIONMASTER} WHERE REGIONCODE = 'NORTH'"), QStringList{"NORTHN"});

        // The branch is a single space, which is also what the RM form shows for an RM without
        // one. It has to pass as "no branch", although an unknown code such as ZZ is refused.
        QMap<QString, QString> rm{{"RMCODE", "R9"}, {"RMDESC", "MEERA"}, {"SALARY", ""}, {"JOINDATE", "01-04-2025"}, {"BRANCH", " "}};
        QCOMPARE(saveRm(db, rm), RowSaved::Inserted);
        QCOMPARE(column(db, "SELECT SALARY FROM {RMMASTER} WHERE RMCODE = 'R9'"), QStringList{"NULL"});
        // The thousands comma is accepted on input and is gone from the stored value: "12,500"
        // reads back as "12500" below.
        rm.insert("SALARY", "12,500");
        rm.insert("BRANCH", "HO");
        QCOMPARE(saveRm(db, rm), RowSaved::Updated);
        // loadMasterRow() returns text ready for a form: the date comes back day first, as it was
        // typed, and the CLOSEDATE that was never given comes back as an empty string.
        const auto loaded = loadMasterRow(db, rmTable(), {{"RMCODE", "R9"}});
        QCOMPARE((QStringList{loaded.value("SALARY"), loaded.value("JOINDATE"), loaded.value("CLOSEDATE"), loaded.value("BRANCH")}),
                 (QStringList{"12500", "01-04-2025", "", "HO"}));
        // Emptying the box of an RM that has a salary must clear the 12500, not keep it because
        // nothing was typed.
        rm.insert("SALARY", "");
        saveRm(db, rm);
        QCOMPARE(column(db, "SELECT SALARY FROM {RMMASTER} WHERE RMCODE = 'R9'"), QStringList{"NULL"});

        QMap<QString, QString> sub{{"MAINCODE", "HO"}, {"SUBCODE", "S2"}, {"SUBNAME", "BORIVALI"}, {"ACTIVE", "Y"}, {"DIRECT_CLIENT", ""}};
        QCOMPARE(saveSubBranch(db, sub), RowSaved::Inserted);
        sub.insert("DIRECT_CLIENT", "Y");
        QCOMPARE(saveSubBranch(db, sub), RowSaved::Updated);
        QCOMPARE(column(db, "SELECT MAINCODE || SUBCODE || DIRECT_CLIENT FROM {BRANCHMST_SUB} WHERE SUBCODE = 'S2'"), QStringList{"HOS2Y"});
        // R1 and R2 come from seed(), so three saves of R9 have added a single row.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM {RMMASTER}").toInt(), 3);
    }

    void refusals_data()
    {
        // The first column is a key that refusals() turns into a call; the second is the exact
        // text the user must see, including the counts of rows that stand in the way of a delete.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("region without a code") << "region code" << "Region Code is Missing";
        QTest::newRow("region without a description") << "region desc" << "Region Desc is Missing";
        QTest::newRow("RM without a description") << "rm desc" << "RM/TL Desc is Missing";
        QTest::newRow("RM salary of letters") << "rm salary" << "SALARY: \"ten\" is not a number";
        QTest::newRow("RM of an unknown branch") << "rm branch" << "Branch Code \"ZZ\" is not on file";
        QTest::newRow("RM code longer than its column") << "rm long" << "RMCODE may have at most 10 characters";
        QTest::newRow("sub-branch without a name") << "sub name" << "Please Specify the Sub Branch Name";
        QTest::newRow("sub-branch of an unknown RM") << "sub rm" << "RM Code \"R7\" is not on file";
        QTest::newRow("delete of a region branches use") << "delete region" << "The Region \"WEST\" is used by 1 branch(es); it cannot be deleted";
        QTest::newRow("delete of an RM in use")
            << "delete rm" << "The RM \"R2\" is used by 2 client(s) and 1 branch(es); it cannot be deleted";
        QTest::newRow("delete of a sub-branch clients use")
            << "delete sub" << "The Sub Branch \"S1\" is used by 1 client(s); it cannot be deleted";
        QTest::newRow("delete of an unknown region") << "delete unknown" << "The Region Code \"EAST\" is not on file; nothing is deleted";
    }
    void refusals()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        test::TestDb t;
        auto &db = t.db();
        seed(db);
        // Puts WEST and R2 in use so that their deletes have something to refuse. WEST then has
        // one branch, HO. R2 has that same branch and the clients C2 and C3, which gives the "2
        // client(s) and 1 branch(es)" in the expected message.
        db.exec("UPDATE {BRANCHMST} SET REGIONCODE = 'WEST', RMCODE = 'R2' WHERE CODE = 'HO'");
        // mappedState() does not show the region and RM masters, nor a sub-branch's name, so the
        // row counts are added to catch a row inserted or deleted in spite of the refusal.
        const QStringList before = mappedState(db) + column(db, "SELECT COUNT(*) FROM {REGIONMASTER}")
                                   + column(db, "SELECT COUNT(*) FROM {RMMASTER}") + column(db, "SELECT COUNT(*) FROM {BRANCHMST_SUB}");
        // Both maps are complete rows with unused codes. Each case spoils or adds one field
        // through a comma expression, which changes the map first and then passes it, so the
        // refusal can come from that field alone. The long code "R123456789X" has 11 characters,
        // one more than the 10 allowed.
        QMap<QString, QString> rm{{"RMCODE", "R5"}, {"RMDESC", "NEW"}};
        QMap<QString, QString> sub{{"MAINCODE", "HO"}, {"SUBCODE", "S5"}, {"SUBNAME", "NEW"}};
        // A key without a branch of its own ends in the delete of the unknown region EAST. A
        // misspelt key in the data therefore fails on the message comparison and does not pass
        // unnoticed.
        const auto r = refusalOf([&] {
            if (what == "region code")
                saveRegion(db, {{"REGIONDESC", "X"}});
            else if (what == "region desc")
                saveRegion(db, {{"REGIONCODE", "EAST"}});
            else if (what == "rm desc")
                saveRm(db, {{"RMCODE", "R5"}});
            else if (what == "rm salary")
                saveRm(db, (rm.insert("SALARY", "ten"), rm));
            else if (what == "rm branch")
                saveRm(db, (rm.insert("BRANCH", "ZZ"), rm));
            else if (what == "rm long")
                saveRm(db, (rm.insert("RMCODE", "R123456789X"), rm));
            else if (what == "sub name")
                saveSubBranch(db, (sub.insert("SUBNAME", ""), sub));
            else if (what == "sub rm")
                saveSubBranch(db, (sub.insert("RMCODE", "R7"), sub));
            else if (what == "delete region")
                deleteRegion(db, "WEST");
            else if (what == "delete rm")
                deleteRm(db, "R2");
            else if (what == "delete sub")
                deleteSubBranch(db, "HO", "S1");
            else
                deleteRegion(db, "EAST");
        });
        QVERIFY(r);
        QCOMPARE(r->text(), message);
        QCOMPARE(mappedState(db) + column(db, "SELECT COUNT(*) FROM {REGIONMASTER}") + column(db, "SELECT COUNT(*) FROM {RMMASTER}")
                     + column(db, "SELECT COUNT(*) FROM {BRANCHMST_SUB}"),
                 before);
    }

    // Giving an RM to branches gives it to all their clients, whatever RM
    // they had; taking it away clears only the clients that carry it. A
    // blank row in the list no longer ends it. Each run logs what it changed.
    void rmPushReachesTheClients()
    {
        test::TestDb t;
        auto &db = t.db();
        seed(db);
        // HO brings C1 and C2 and B3 brings C3, which makes three clients. The blank entry in the
        // middle is skipped, so the run below reports two rows for a list of three. The preview
        // must give the same client count as the run, because the form asks its question before
        // anything is written.
        QCOMPARE(previewMapping(db, Mapping::BranchRm, "R1", {"HO", "", "B3"}, false).clients, 3);
        const MappingRun given = runMapping(db, Mapping::BranchRm, "R1", {"HO", "", "B3"}, false, "ADMIN", "10.0.0.1");
        QCOMPARE((QList<int>{given.rows, given.clients}), (QList<int>{2, 3}));
        // C2 and C3 have lost their earlier R2, while S1 keeps its null: the push goes from branch
        // to client and leaves the sub-branch's own RM alone. The final "1" is the log row of this
        // run.
        QCOMPARE(mappedState(db), (QStringList{"B2:-:-", "B3:-:R1", "HO:-:R1", "S1:-", "C1:R1", "C2:R1", "C3:R1", "1"}));
        QCOMPARE(mappedRows(db, Mapping::BranchRm, "R1"), (QList<QStringList>{{"B3", "THANE"}, {"HO", "HEAD OFFICE"}}));

        // Moves C2 to another RM by hand, so that HO has one client with R1 and one without.
        // Taking R1 off HO must then clear C1 and leave C2 with R2. C3 keeps R1 because B3 is not
        // in the list.
        db.exec("UPDATE {CUPARTYMST} SET RMCODE = 'R2' WHERE PAR_CODE = 'C2'");
        const MappingRun taken = runMapping(db, Mapping::BranchRm, "R1", {"HO"}, true, "ADMIN", "10.0.0.1");
        QCOMPARE((QList<int>{taken.rows, taken.clients}), (QList<int>{1, 1}));
        QCOMPARE(mappedState(db), (QStringList{"B2:-:-", "B3:-:R1", "HO:-:-", "S1:-", "C1:-", "C2:R2", "C3:R1", "2"}));
        // Sorted by text and not by time, so the order does not hang on how close together the two
        // rows were written; "given" comes before "taken".
        QCOMPARE(column(db, "SELECT LOG_TOPIC || ' ' || LOG_DESC FROM {USER_ACTIVITY_LOG} ORDER BY LOG_DESC"),
                 (QStringList{"RM_MAPPING RM R1 given to 2 branch(es) and 3 client(s)",
                              "RM_MAPPING RM R1 taken off 1 branch(es) and 1 client(s)"}));

        // the sub-branch's RM reaches the sub-branch's clients only
        runMapping(db, Mapping::SubBranchRm, "R2", {"S1"}, false, "ADMIN", "");
        // Four entries from position 3 on: S1 and the three clients. Only C1 changes here, from
        // none to R2; C2 already had R2 from the update above, and C3 stays with R1.
        QCOMPARE(mappedState(db).mid(3, 4), (QStringList{"S1:R2", "C1:R2", "C2:R2", "C3:R1"}));
        // a region touches the branch only, and writes no log row
        runMapping(db, Mapping::BranchRegion, "WEST", {"HO"}, false, "ADMIN", "");
        QCOMPARE(mappedState(db).value(2), QStringLiteral("HO:WEST:-"));
        // The three log rows are from giving R1, taking it off HO, and the sub-branch run.
        QCOMPARE(mappedState(db).last(), QStringLiteral("3"));
    }

    void mappingRefusals_data()
    {
        QTest::addColumn<int>("mapping");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("an RM not on file") << int(Mapping::BranchRm) << "R7" << "HO" << "RM Code \"R7\" is not on file";
        QTest::newRow("a region not on file") << int(Mapping::BranchRegion) << "EAST" << "HO" << "Region Code \"EAST\" is not on file";
        QTest::newRow("a branch not on file") << int(Mapping::BranchRm) << "R1" << "ZZ" << "Code \"ZZ\" is not on file";
        // HO is a valid branch but not a sub-branch: the codes are looked up in the table that the
        // mapping kind works on.
        QTest::newRow("a sub-branch not on file") << int(Mapping::SubBranchRm) << "R1" << "HO" << "Code \"HO\" is not on file";
    }
    void mappingRefusals()
    {
        QFETCH(int, mapping);
        QFETCH(QString, target);
        QFETCH(QString, code);
        QFETCH(QString, message);
        test::TestDb t;
        auto &db = t.db();
        seed(db);
        const QStringList before = mappedState(db);
        // The good code HO stands before the one under test. With "ZZ" this shows that an unknown
        // code later in the list refuses the whole run, and that HO has not been changed by then.
        const auto r = refusalOf([&] { runMapping(db, Mapping(mapping), target, {"HO", code}, false, "ADMIN", ""); });
        QVERIFY(r);
        QCOMPARE(r->text(), message);
        QCOMPARE(mappedState(db), before);
    }

    // A failure at any statement of a mapping run, of a save and of a delete
    // leaves the tables as they were.
    void failureAtEveryStatementChangesNothing()
    {
        test::TestDb t;
        auto &db = t.db();
        seed(db);
        // The RM descriptions are added because mappedState() does not read the RM master itself,
        // and the first two runs save and delete a row there.
        const auto state = [&] {
            return mappedState(db) + column(db, "SELECT RMCODE || ':' || RMDESC FROM {RMMASTER} ORDER BY RMCODE");
        };
        // R3 is given to no branch or client. An RM in use would be refused by deleteRm(), and the
        // run would never get as far as deleting.
        db.exec("INSERT INTO {RMMASTER} (RMCODE, RMDESC) VALUES ('R3', 'LEFT')");
        const std::function<void()> runs[] = {
            [&] { saveRm(db, {{"RMCODE", "R1"}, {"RMDESC", "ASHA K"}}); },
            [&] { deleteRm(db, "R3"); },
            [&] { runMapping(db, Mapping::BranchRm, "R1", {"HO", "B3"}, false, "ADMIN", ""); },
        };
        // Each run is repeated with its first statement failing, then its second and so on, until
        // n is past the last one and the run goes through. A run of three statements, for example,
        // fails for n = 1, 2 and 3 and ends the loop at n = 4. After each failure the state must
        // equal the one taken before the first attempt, which also means that every attempt starts
        // from the same rows.
        for (const auto &run : runs) {
            const QStringList before = state();
            int n = 1;
            for (;; ++n) {
                db.failStatement(n);
                bool failed = false;
                try {
                    run();
                } catch (const db::DbError &) {
                    failed = true;
                }
                // Switched off before state() is called, because the queries in state() are
                // statements on the same database and could be the ones to fail.
                db.failStatement(0);
                if (!failed)
                    break;
                QCOMPARE(state(), before);
            }
            // The loop stops at the first n that did not fail, so n > 2 shows that at least two
            // different statements were hit. Without this check a run in which no failure was ever
            // raised would pass.
            QVERIFY(n > 2);
            // The last attempt must have done its work. Its changes stay, and the next run takes
            // its own starting state from them.
            QVERIFY(state() != before);
        }
    }

    void pickers_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("branches: inactive ones not offered") << "branch" << "" << QStringList{"B3", "HO"};
        QTest::newRow("branches by name") << "branch" << "THA" << QStringList{"B3"};
        QTest::newRow("sub-branches of a branch") << "sub HO" << "" << QStringList{"S1"};
        QTest::newRow("sub-branches of another branch") << "sub B3" << "" << QStringList{};
        QTest::newRow("sub-branches by name, all branches") << "sub" << "AND" << QStringList{"S1"};
        QTest::newRow("regions by description") << "region" << "WES" << QStringList{"WEST"};
        QTest::newRow("RMs by name") << "rm" << "VIJ" << QStringList{"R2"};
        // Neither ASHA nor VIJAY contains an R, so both rows are found through their codes: the
        // typed text is tried on the code as well as on the name.
        QTest::newRow("RMs by code") << "rm" << "R" << QStringList{"R1", "R2"};
    }
    void pickers()
    {
        QFETCH(QString, picker);
        QFETCH(QString, typed);
        QFETCH(QStringList, codes);
        test::TestDb t;
        auto &db = t.db();
        seed(db);
        QList<QStringList> rows;
        // For the sub-branch pickers mid(4) cuts off "sub " and leaves the main branch, so "sub
        // B3" asks for B3. A plain "sub" leaves nothing, which lists the sub-branches of all
        // branches.
        if (picker == "branch")
            rows = branchPickRows(db, typed);
        else if (picker.startsWith("sub"))
            rows = subBranchPickRows(db, picker.mid(4), typed);
        else if (picker == "region")
            rows = regionPickRows(db, typed);
        else
            rows = rmPickRows(db, typed);
        QStringList got;
        for (const auto &r : rows)
            got << r.value(0);
        QCOMPARE(got, codes);
    }

    // A company whose RMs were named in RMNAME keeps their names: the upgrade
    // copies them into RMDESC, which the RM forms and pickers read.
    void upgradeCarriesTheRmNames()
    {
        test::TestDb t;
        auto &db = t.db();
        // The column has to be added by hand, as the table of a TestDb is made without RMNAME;
        // this gives it the shape of an older company before the upgrade.
        db.exec(QStringLiteral("ALTER TABLE %1 ADD RMNAME VARCHAR(60)").arg(db.table("RMMASTER")));
        db.exec("INSERT INTO {RMMASTER} (RMCODE, RMNAME) VALUES ('R1', 'ASHA'), ('R2', NULL)");
        // R3 has both names. The upgrade may only fill an RMDESC that is empty, so NEW must
        // survive, and R2, which has no name at all, must stay null.
        db.exec("INSERT INTO {RMMASTER} (RMCODE, RMNAME, RMDESC) VALUES ('R3', 'OLD', 'NEW')");
        schema::upgrade(db);
        QCOMPARE(column(db, "SELECT RMDESC FROM {RMMASTER} ORDER BY RMCODE"), (QStringList{"ASHA", "NULL", "NEW"}));
        QCOMPARE(rmPickRows(db, "AS"), (QList<QStringList>{{"R1", "ASHA", ""}}));
    }

    // A new sub-branch code used to keep the name, address and RM of the
    // sub-branch shown before, and save them under the new code.
    void subBranchFormStartsANewCodeBlank()
    {
        test::MastersCompany c;
        seed(c.t.db());
        ScopedRecorder rec;
        subbrmaint form(c.session);
        test::setBox(form, "txtMAINCODE", "HO");
        test::setBox(form, "txtSUBCODE", "S1");
        form.showbrdata();
        QCOMPARE(test::boxText(form, "txtSUBNAME"), QStringLiteral("ANDHERI"));
        test::setBox(form, "txtSUBCODE", "S9");
        form.showbrdata();
        QCOMPARE(test::boxText(form, "txtSUBNAME"), QString());
        // Saving straight away shows that the blank name is what the form would write: if ANDHERI
        // were still held anywhere, the save would go through.
        test::control<QPushButton>(form, "cmdSave")->click();
        QCOMPARE(rec.texts(), QStringList{"Please Specify the Sub Branch Name"});
        // Typed key by key, because the name is entered in small letters and is expected in
        // capitals in the table.
        QTest::keyClicks(test::control<QLineEdit>(form, "txtSUBNAME"), "goregaon");
        test::control<QCheckBox>(form, "txtDIRECT_CLIENT")->setChecked(true);
        test::control<QPushButton>(form, "cmdSave")->click();
        QCOMPARE(rec.last(), QStringLiteral("Sub Branch Successfully Saved"));
        // The three columns run together: GOREGAON, then N for ACTIVE, then Y for the box ticked
        // above.
        QCOMPARE(column(c.t.db(), "SELECT SUBNAME || ACTIVE || DIRECT_CLIENT FROM {BRANCHMST_SUB} WHERE SUBCODE = 'S9'"),
                 QStringList{"GOREGAONNY"});
        QCOMPARE(test::boxText(form, "txtMAINCODE"), QString());
    }

    // The region and RM forms save, list and delete; the RM list reads every
    // RM of a new company.
    void regionAndRmFormsSaveAndDelete()
    {
        test::MastersCompany c;
        seed(c.t.db());
        ScopedRecorder rec;
        Regionmst region(c.session);
        test::setBox(region, "txtREGIONCODE", "EAST");
        // EAST is not on file yet. Looking it up first follows what a user does, and must leave
        // the form ready to take a new region.
        region.getdata();
        test::setBox(region, "txtREGIONDESC", "EASTERN");
        test::control<QPushButton>(region, "cmdSave")->click();
        test::setBox(region, "txtREGIONCODE", "EAST");
        test::control<QPushButton>(region, "cmdDelete")->click();
        QCOMPARE(rec.texts(), (QStringList{"Region Master Saved Successfully", "Successfully Deleted"}));

        rec.clear();
        RMmst rm(c.session);
        auto *list = test::control<ui::Grid>(rm, "Grid1");
        // Row 0 is the heading, so three rows are the two RMs of seed(), with R1 in row 1 and R2
        // in row 2.
        QCOMPARE(list->rows(), 3);
        QCOMPARE((QStringList{list->cellText(0, 1), list->cellText(0, 7), list->cellText(0, 12), list->cellText(2, 2)}),
                 (QStringList{"RMCODE", "DESIGNATION", "RMDESIG", "VIJAY"}));
        test::setBox(rm, "txtRMCODE", "R1");
        rm.getdata();
        QCOMPARE(test::boxText(rm, "txtRMDESC"), QStringLiteral("ASHA"));
        QCOMPARE(test::boxText(rm, "txtBRANCH"), QStringLiteral(" "));
        test::setBox(rm, "txtRMDESIG", "TEAM LEAD");
        test::setBox(rm, "txtSALARY", "25000");
        test::control<QPushButton>(rm, "cmdSave")->click();
        QCOMPARE(rec.texts(), QStringList{"RM \"R1\" Updated Successfully"});
        // The list is refreshed by the save without reopening the form. Column 7, headed
        // DESIGNATION, shows what was entered in txtRMDESIG.
        QCOMPARE(list->cellText(1, 7), QStringLiteral("TEAM LEAD"));
        QCOMPARE(loadMasterRow(c.t.db(), rmTable(), {{"RMCODE", "R1"}}).value("SALARY"), QStringLiteral("25000"));
    }

    // Switching the mapping between region and RM used to leave the list of
    // the other kind on screen, so Save wrote region branches as RM rows.
    void mappingFormListsTheModeInForce()
    {
        test::MastersCompany c;
        auto &db = c.t.db();
        seed(db);
        db.exec("UPDATE {BRANCHMST} SET REGIONCODE = 'WEST' WHERE CODE = 'HO'");
        ScopedRecorder rec;
        // Opened in region mode for WEST, the form lists that region's branches at once: HO in row
        // 1, with an empty row below it for the next code.
        BranchMaping form(c.session, false, "WEST");
        auto *grid = form.grid();
        QCOMPARE((QStringList{grid->text(1, 2), grid->text(1, 3), grid->text(2, 2)}), (QStringList{"HO", "HEAD OFFICE", ""}));
        test::control<QCheckBox>(form, "optRm")->setChecked(true);
        QCOMPARE(form.mode(), Mapping::BranchRm);
        // HO belonged to the region list, so it must be gone as soon as the mode changes, before
        // an RM has been entered.
        QCOMPARE(grid->rowCount(), 1);
        test::setBox(form, "Text1", "R1");
        form.showgroup();
        // The code is checked when the cursor leaves the cell. The small "b3" finds branch B3, and
        // its name appears in the next column.
        grid->enterText(1, 2, "b3");
        grid->moveTo(1, 3);
        QCOMPARE(grid->text(1, 3), QStringLiteral("THANE"));
        grid->enterText(2, 2, "ZZ");
        grid->moveTo(2, 3);
        QCOMPARE(grid->activeRow(), 2); // a code that names no branch keeps the cursor
        // Emptied so that the save sees B3 alone; the blank row is not counted, and the question
        // below speaks of 1 row.
        grid->setText(2, 2, QString());
        // Holds one answer, "no", for the first question only. The first click must therefore
        // write nothing, while the second is asked the same question again and goes through.
        rec.answers = {false};
        test::control<QPushButton>(form, "Command3")->click();
        QCOMPARE(mappedState(db).value(1), QStringLiteral("B3:-:-"));
        test::control<QPushButton>(form, "Command3")->click();
        QCOMPARE(rec.texts(), (QStringList{"Give the RM \"R1\" to 1 row(s) and 1 client(s)?", "Give the RM \"R1\" to 1 row(s) and 1 client(s)?",
                                           "Successfully Updated (1 row(s), 1 client(s))"}));
        // HO still has its region and has not been given R1, so nothing from the earlier region
        // list reached the RM run.
        QCOMPARE(mappedState(db).mid(0, 3), (QStringList{"B2:-:-", "B3:-:R1", "HO:WEST:-"}));
        // No message may appear while a transaction is open, since it would keep the database
        // locked for as long as the user takes to answer.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // A picker closed without a choice leaves the caller's box as it was (the
    // region and RM pickers used to empty it); a choice fills and loads it.
    void pickerClosedWithoutAChoiceLeavesTheBox()
    {
        test::MastersCompany c;
        seed(c.t.db());
        ScopedRecorder rec;
        bool choose = false;
        QStringList shown;
        // Takes the place of each dialog's event loop. With choose set it picks the first row and
        // returns 1, the value of QDialog::Accepted; otherwise it returns 0, as if the dialog had
        // been closed. The cast holds because this test opens no other dialogs than pickers.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            shown << d.objectName() + QLatin1Char(' ') + d.windowTitle();
            if (choose)
                static_cast<ui::PickerDialog &>(d).choose(0, true);
            return choose ? 1 : 0;
        });
        Regionmst region(c.session);
        test::setBox(region, "txtREGIONCODE", "NORTH");
        test::control<QPushButton>(region, "cmdRegionHelp")->click();
        QCOMPARE(test::boxText(region, "txtREGIONCODE"), QStringLiteral("NORTH"));
        choose = true;
        test::control<QPushButton>(region, "cmdRegionHelp")->click();
        QCOMPARE((QStringList{test::boxText(region, "txtREGIONCODE"), test::boxText(region, "txtREGIONDESC")}),
                 (QStringList{"WEST", "WESTERN"}));
        RMmst rm(c.session);
        test::setBox(rm, "txtRMCODE", "R2");
        choose = false;
        test::control<QPushButton>(rm, "cmdRmHelp")->click();
        QCOMPARE(test::boxText(rm, "txtRMCODE"), QStringLiteral("R2"));
        // Proves that all three pickers really opened. Without it, a help button that did nothing
        // would also leave the boxes as they were.
        QCOMPARE(shown, (QStringList{"Rhelp Region Help", "Rhelp Region Help", "RMTLhelp RM/TL Help"}));
    }

    // The branch master opens the other organisation masters from its menu.
    void branchFormMenuOpensTheOtherMasters()
    {
        test::MastersCompany c;
        QStringList opened;
        // Notes the dialog and closes it at once by returning 0, so each trigger() comes back and
        // the next menu item can be tried.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            opened << d.objectName();
            return 0;
        });
        brmaint form(c.session);
        // The menu items are QActions and not widgets; control() can still find them, because it
        // searches the form's QObject children by type and name.
        for (const char *item : {"mnuSubBranch", "mnuRegion", "mnuRm", "mnuMapping", "mnuBulkUpdate"})
            test::control<QAction>(form, QString::fromLatin1(item))->trigger();
        QCOMPARE(opened, (QStringList{"subbrmaint", "Regionmst", "RMmst", "BranchMaping", "FrmUpdateBranch"}));
    }
};

KOVRA_TEST(OrganisationTest)
#include "OrganisationTest.moc"
