/*
 * Exercises saveGroup, groupMembers and groupNames against a test database. Each run starts from
 * its own GroupCompany, which holds three clients and a stored group CONTRA. save() replaces the
 * members and checks the return value and stored list, or the refusal. The second test makes one
 * statement after another fail until a save gets through.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "clients/ClientGroups.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/DbError.h"

#include <QTest>

using namespace kovra;
using namespace kovra::clients;

namespace {

struct GroupCompany {
    test::TestDb t;
    GroupCompany()
    {
        for (const char *c : {"C001", "C002", "C003"})
            t.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                        QVariantList{QString::fromLatin1(c), QString(QStringLiteral("CLIENT ") + QString::fromLatin1(c))});
        // C003 exists as a client but stays outside the group, so a test can bring it in and tell
        // the new list from the old.
        saveGroup(t.db(), QStringLiteral("CONTRA"), {QStringLiteral("C001"), QStringLiteral("C002")});
    }
    db::Database &db() { return t.db(); }
    QStringList members(const QString &group = QStringLiteral("CONTRA"))
    {
        QStringList codes;
        for (const QStringList &row : groupMembers(db(), group))
            codes << row.value(0);
        return codes;
    }
};

} // namespace

class ClientGroupsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // `codes` replace the group's members; "!" expects a refusal naming the
    // code after it, the group left as it was.
    void save_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("expected");
        // The list comes back as C002 C003 although C003 was given first, and the spaces around
        // C002 are gone.
        QTest::newRow("members replaced, blanks skipped") << QStringList{"C003", "", " C002 "} << "C002 C003";
        QTest::newRow("no member removes the group") << QStringList{""} << "";
        QTest::newRow("a code given twice was stored twice") << QStringList{"C003", "C003"} << "!C003";
        QTest::newRow("a code the client master lacks") << QStringList{"C003", "ZZ9"} << "!ZZ9";
    }
    void save()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, expected);
        GroupCompany c;
        if (expected.startsWith(QLatin1Char('!'))) {
            try {
                saveGroup(c.db(), QStringLiteral("CONTRA"), codes, QStringLiteral("Grid1"));
                QFAIL("the group was saved");
            } catch (const Refusal &r) {
                QVERIFY2(r.text().contains(expected.mid(1)), qPrintable(r.text()));
                QCOMPARE(r.field(), QStringLiteral("Grid1"));
            }
            QCOMPARE(c.members(), (QStringList{"C001", "C002"}));
            return;
        }
        // The return value counts the codes without the blank ones: the first row gives 3 - 1 = 2.
        QCOMPARE(saveGroup(c.db(), QStringLiteral("CONTRA"), codes), int(codes.size()) - int(codes.count(QString())));
        QCOMPARE(c.members().join(QLatin1Char(' ')), expected);
        QCOMPARE(groupNames(c.db()), expected.isEmpty() ? QStringList{} : QStringList{"CONTRA"});
    }

    // A group was half stored when a write failed after its old members were
    // deleted: a failure at any statement leaves it as it was.
    void aFailedSaveLeavesTheGroupAsItWas()
    {
        GroupCompany c;
        // One company serves all rounds, since a failed save must leave C001 and C002 for the
        // next. Once n passes the last statement saveGroup issues, nothing fails and the loop
        // ends.
        for (int n = 1;; ++n) {
            QVERIFY2(n < 20, "the save never succeeded");
            c.db().failStatement(n);
            bool failed = false;
            try {
                saveGroup(c.db(), QStringLiteral("CONTRA"), {QStringLiteral("C003")});
            } catch (const db::DbError &) {
                failed = true;
            }
            // Switched off before members() reads through the same database; after a save that got
            // through, the failure would still be pending.
            c.db().failStatement(0);
            if (!failed)
                break;
            QCOMPARE(c.members(), (QStringList{"C001", "C002"}));
        }
        QCOMPARE(c.members(), QStringList{"C003"});
    }
};

KOVRA_TEST(ClientGroupsTest)
#include "ClientGroupsTest.moc"
