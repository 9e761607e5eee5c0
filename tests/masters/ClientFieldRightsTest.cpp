/*
 * Checks which boxes of the client form are closed or hidden for a user, and which menu actions
 * the user has. A case writes rights rows into {CLNTSEC}, {OPBALUSERFILE} or {CUMNUFILE}, asks
 * ClientRights and compares the answer. Company settings are switched on through environment
 * variables around the one call that reads them. User names are stored and asked for in different
 * case, so the lookups have to ignore case.
 */
#include "ClientFixture.h"
#include "TestMain.h"

#include "masters/ClientFieldRights.h"

#include <QTest>

using namespace kovra;
using namespace kovra::masters;

class ClientFieldRightsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldRights_data()
    {
        // A column name here stores 'F' in that column. The value "T" is special: it stores a row
        // that allows ITAXNO and leaves the other flags null.
        QTest::addColumn<QString>("rightsRow");   // "" none, else "FLAG=F"
        QTest::addColumn<QString>("setting");     // company setting turned on
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<QStringList>("hidden");
        const QStringList seven = {"Combo11", "Combo12", "Stcode", "Text12", "Text25", "Text29", "Text9"};
        QTest::newRow("no rights row") << "" << "" << QStringList{} << QStringList{};
        // The setting closes these seven boxes for a user without a rights row. The last case
        // turns it on for a user who has one, and nothing is closed, so the row outranks the
        // setting.
        QTest::newRow("no rights row, closed by default") << "" << "CloseClientFieldsByDefault" << seven << QStringList{};
        QTest::newRow("PAN refused") << "ITAXNO" << "" << QStringList{"Text25"} << QStringList{};
        QTest::newRow("opening balance refused") << "OPENBAL" << "" << QStringList{"Text9"} << QStringList{};
        QTest::newRow("stamp duty refused") << "STAMP" << "" << QStringList{"Combo12"} << QStringList{};
        QTest::newRow("mobile refused") << "MOBILE" << "" << QStringList{"MobileNos"} << QStringList{};
        // With this setting the refused box moves from the disabled set to the hidden set; it is
        // not listed in both.
        QTest::newRow("mobile refused, hidden") << "MOBILE" << "HideRefusedClientContactFields" << QStringList{}
                                                << QStringList{"MobileNos"};
        QTest::newRow("phones refused") << "PHNOS" << "" << QStringList{"Text49", "Text7"} << QStringList{};
        QTest::newRow("rights row allows all") << "T" << "CloseClientFieldsByDefault" << QStringList{} << QStringList{};
    }

    void fieldRights()
    {
        QFETCH(QString, rightsRow);
        QFETCH(QString, setting);
        QFETCH(QStringList, disabled);
        QFETCH(QStringList, hidden);
        test::TestDb t;
        test::prepareClientCompany(t.db());
        if (rightsRow == QLatin1String("T"))
            t->exec(QStringLiteral("INSERT INTO {CLNTSEC} (USERID, ITAXNO) VALUES ('Clerk', 'T')"));
        else if (!rightsRow.isEmpty())
            t->exec(QStringLiteral("INSERT INTO {CLNTSEC} (USERID, %1) VALUES ('Clerk', 'F')").arg(rightsRow));
        if (!setting.isEmpty())
            qputenv(("KOVRA_" + setting.toUpper()).toLatin1(), "1");
        const ClientFieldRights rights = ClientRights::fieldRights(t.db(), QStringLiteral("CLERK"), QStringLiteral("ACM"),
                                                                   QStringLiteral("Sundry Debtors/Creditors"));
        // Unset before the first comparison. A failing QCOMPARE returns at once, and the variable
        // would then stay set for the following cases.
        if (!setting.isEmpty())
            qunsetenv(("KOVRA_" + setting.toUpper()).toLatin1());
        // Sorting makes the comparison independent of the order values() gives. The expected lists
        // must therefore be in text order, where "Text29" comes before "Text9".
        QStringList gotDisabled = rights.disabled.values();
        QStringList gotHidden = rights.hidden.values();
        gotDisabled.sort();
        gotHidden.sort();
        QCOMPARE(gotDisabled, disabled);
        QCOMPARE(gotHidden, hidden);
    }

    void openingBalanceNeedsTheAccountGroupRight()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        const QString group = QStringLiteral("Sundry Debtors/Creditors");
        QVERIFY(!ClientRights::fieldRights(t.db(), QStringLiteral("clerk"), QString(), group).openingBalanceEditable);
        t->exec(QStringLiteral("INSERT INTO {OPBALUSERFILE} (USERID, GROUPDES) VALUES ('CLERK', ?)"), {group});
        QVERIFY(ClientRights::fieldRights(t.db(), QStringLiteral("clerk"), QString(), group).openingBalanceEditable);
    }

    void menuRights_data()
    {
        QTest::addColumn<QString>("clientMaster");
        QTest::addColumn<QString>("bankMaster");
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("brokerage");
        // The cases show how the five digits are read: the third allows adding, the fourth editing
        // and the fifth deleting. Save stays available with either of the third and fourth, so
        // "01010" keeps it while "01001" loses it.
        QTest::newRow("view and delete only") << "01001" << "" << false << true << true;
        QTest::newRow("add only") << "01100" << "" << true << false << true;
        QTest::newRow("edit only keeps save") << "01010" << "" << true << false << true;
        // A 1 in front locks the menu entry. An empty text stores no row at all, and the entry it
        // stands for is then unrestricted.
        QTest::newRow("bank master locked") << "" << "10000" << true << true << false;
        QTest::newRow("bank master open") << "" << "01111" << true << true << true;
    }

    void menuRights()
    {
        QFETCH(QString, clientMaster);
        QFETCH(QString, bankMaster);
        QFETCH(bool, save);
        QFETCH(bool, remove);
        QFETCH(bool, brokerage);
        test::TestDb t;
        test::prepareClientCompany(t.db());
        const QString insert = QStringLiteral("INSERT INTO {CUMNUFILE} (MNUNAME, USERID, SECTYPE) VALUES (?, 'clerk', ?)");
        if (!clientMaster.isEmpty())
            t->exec(insert, {QStringLiteral("Client Master"), clientMaster});
        if (!bankMaster.isEmpty())
            t->exec(insert, {QStringLiteral("Bank Master"), bankMaster});
        const ClientMenuRights rights = ClientRights::menuRights(t.db(), QStringLiteral("CLERK"));
        QCOMPARE(rights.save, save);
        QCOMPARE(rights.remove, remove);
        QCOMPARE(rights.brokerageMaster, brokerage);
    }
};

KOVRA_TEST(ClientFieldRightsTest)
#include "ClientFieldRightsTest.moc"
