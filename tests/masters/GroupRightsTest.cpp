/*
 * Checks how the account groups granted to a user are saved and read back, for voucher entry and
 * for opening balances, which are kept in separate tables. saveGroupGrants replaces a user's whole
 * set in one step, so the tests look at what is left of the old set after a normal save, a refusal
 * and a failure halfway. The last test takes the same path through the window.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/GroupRights.h"
#include "masters/forms/GroupHelpNew.h"

#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;
using kovra::test::refusalOf;

namespace grouprightstest {

// Bank Accounts is a subgroup of group 2 and is there to be left out: groupGrants must list only
// 2, 5 and 7.
void seedGroups(db::Database &db)
{
    db.exec(QStringLiteral("INSERT INTO {GROUPMAST} (GROUPCD, SUBGROUP, GROUPDES) VALUES (2, NULL, 'Current Assets'), "
                           "(2, 1, 'Bank Accounts'), (5, NULL, 'Expenditure'), (7, NULL, 'Revenue')"));
    db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('CLERK')"));
}

QStringList grants(db::Database &db, const QString &table)
{
    QStringList out;
    // The table name is pasted into the SQL inside the braces, so callers pass it bare:
    // OPBALUSERFILE becomes {OPBALUSERFILE}.
    auto q = db.query(QStringLiteral("SELECT USERID, GROUPDES FROM {%1} ORDER BY USERID, GROUPDES").arg(table));
    while (q.next())
        out << q.text(0) + QLatin1Char(' ') + q.text(1);
    return out;
}

} // namespace grouprightstest

using namespace grouprightstest;

class GroupRightsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void grantsReplaceTheUsersSet()
    {
        test::TestDb t;
        auto &db = t.db();
        seedGroups(db);
        db.exec(QStringLiteral("INSERT INTO {OPBALUSERFILE} (USERID, GROUPCODE, GROUPDES) VALUES ('clerk', '9', 'Gone'), "
                               "('OTHER', '5', 'Expenditure')"));
        // The user is on file as CLERK but is given as clerk. The save accepts that, removes the
        // old 'Gone' row, stores the spelling it was given and leaves OTHER alone.
        QCOMPARE(saveGroupGrants(db, GroupRight::OpeningBalance, "clerk", {2, 5}, "00"), 2);
        QCOMPARE(grants(db, "OPBALUSERFILE"), (QStringList{"OTHER Expenditure", "clerk Current Assets", "clerk Expenditure"}));
        QCOMPARE(saveGroupGrants(db, GroupRight::VoucherEntry, "CLERK", {7}, "00"), 1);
        QCOMPARE(grants(db, "VOUUSERFILE"), QStringList{"CLERK Revenue"});
        QStringList marked;
        // A third spelling, Clerk, must still find the two grants saved for clerk.
        for (const auto &g : groupGrants(db, GroupRight::OpeningBalance, "Clerk"))
            marked << QStringLiteral("%1 %2 %3").arg(g.number).arg(g.description).arg(g.granted);
        QCOMPARE(marked, (QStringList{"2 Current Assets 1", "5 Expenditure 1", "7 Revenue 0"}));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("grantor");
        QTest::addColumn<QString>("message");
        QTest::newRow("a row with an empty user was written") << "" << "00" << "Userid cannot be Blank!";
        QTest::newRow("a user not on file") << "NOBODY" << "00" << "The user \"NOBODY\" does not exist; save the user first";
        QTest::newRow("a grantor without the right") << "CLERK" << "03" << "Only the administrator may grant group rights";
    }
    void refusals()
    {
        QFETCH(QString, user);
        QFETCH(QString, grantor);
        QFETCH(QString, message);
        test::TestDb t;
        seedGroups(t.db());
        // Each right writes its own table, so every refusal is tried on both.
        for (const auto right : {GroupRight::VoucherEntry, GroupRight::OpeningBalance}) {
            const auto r = refusalOf([&] { saveGroupGrants(t.db(), right, user, {2}, grantor); });
            QVERIFY(r);
            QCOMPARE(r->text(), message);
        }
        QCOMPARE(grants(t.db(), "OPBALUSERFILE") + grants(t.db(), "VOUUSERFILE"), QStringList{});
    }

    void saveIsAllOrNothing()
    {
        test::TestDb t;
        auto &db = t.db();
        seedGroups(db);
        // Gives the user an older set to lose: if a failed save kept the removal without the new
        // rows, Revenue would be gone.
        saveGroupGrants(db, GroupRight::OpeningBalance, "CLERK", {7}, "00");
        // Fails statement 1, then 2, and so on. The same database serves every pass, which works
        // only because each failed save must leave Revenue as the sole grant.
        for (int n = 1;; ++n) {
            db.failStatement(n);
            bool failed = false;
            try {
                saveGroupGrants(db, GroupRight::OpeningBalance, "CLERK", {2, 5}, "00");
            } catch (const db::DbError &) {
                failed = true;
            }
            // Switched off before grants runs its own query, which could otherwise be the
            // statement that fails.
            db.failStatement(0);
            if (!failed)
                break;
            QCOMPARE(grants(db, "OPBALUSERFILE"), QStringList{"CLERK Revenue"});
        }
        QCOMPARE(grants(db, "OPBALUSERFILE"), (QStringList{"CLERK Current Assets", "CLERK Expenditure"}));
    }

    void windowTicksAndSaves()
    {
        test::MastersCompany c;
        seedGroups(c.t.db());
        // The window saves in the name of the session's user; 00 is accepted as grantor, while the
        // refusals above show 03 turned away.
        c.session.UserRecordId = QStringLiteral("00");
        saveGroupGrants(c.t.db(), GroupRight::OpeningBalance, "CLERK", {5}, "00");
        ScopedRecorder rec;
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("GroupHelp_Opbal"))(c.session, nullptr));
        // The cast is unchecked and relies on the registry making a GroupHelpNew under this name.
        auto &form = static_cast<GroupHelpNew &>(*w);
        // The ticks belong to this user, so the property has to be set before the grid is read.
        form.setProperty("loginName", QStringLiteral("CLERK"));
        QCOMPARE(form.grid()->rowCount(), 3);
        // Row 1 is Expenditure, the second of the groups 2, 5 and 7, and the one granted above.
        QCOMPARE(form.grid()->item(1, 0)->checkState(), Qt::Checked);
        // One click on this box, followed by the save, ends with all three groups granted.
        test::control<QCheckBox>(form, "Check1")->click();
        test::control<QPushButton>(form, "Command1")->click();
        QCOMPARE(grants(c.t.db(), "OPBALUSERFILE"), (QStringList{"CLERK Current Assets", "CLERK Expenditure", "CLERK Revenue"}));
        QCOMPARE(rec.texts(), QStringList{});
    }
};

KOVRA_TEST(GroupRightsTest)
#include "GroupRightsTest.moc"
