/*
 * Checks client bank accounts and the bank master, first through the saving, deleting and picker
 * functions and then through the two forms built on them. Every test starts from seed(), and most
 * compare the text lines that accounts() or rows() read back, so positions in those lists matter.
 * The central rule is that a client's principal account is held twice, as a mark on the account
 * row and as bank columns on the client row, and both must move together. The form test drives
 * boxes and buttons directly, with a recorder for messages and a runner that answers the modal
 * picker.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/Banks.h"
#include "masters/forms/BankForms.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;
using kovra::test::refusalOf;

namespace bankstest {

// Both clients deliberately share account number 111, each with it marked principal, so code that
// matched on the number alone would disturb the wrong client.
void seed(db::Database &db)
{
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('C1', 'ONE'), ('C2', 'TWO')"));
    db.exec(QStringLiteral("INSERT INTO {BANKDETAILS} (CLIENTCODE, BANKACNO, BANKNAME, SLNO) VALUES ('C1', '111', 'FIRST BANK', 1), "
                           "('C2', '111', 'FIRST BANK', 1)"));
    // Has no WHERE because both clients hold the same account; it makes the client rows agree with
    // the SLNO 1 marks above.
    db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET BANKACNO1 = '111', BANKNAME1 = 'FIRST BANK'"));
    db.exec(QStringLiteral("INSERT INTO {BANKMASTER} (BANKCODE, BANKNAME, MICR, IFSCCODE) VALUES ('B01', 'STATE BANK', '400002001', 'SBIN0000001'), "
                           "('B02', 'UNION BANK', '400026002', 'UBIN0000002')"));
}

// Reads the first column only, so callers join several columns into one string in the SQL.
QStringList rows(db::Database &db, const QString &sql)
{
    QStringList out;
    auto q = db.query(sql);
    while (q.next())
        out << q.text(0);
    return out;
}

// Account lines come first and client lines after them, which the tests rely on when they pick by
// index. COALESCE is needed because || with a NULL operand gives NULL, which would lose the whole
// line.
QStringList accounts(db::Database &db)
{
    return rows(db, "SELECT CLIENTCODE || ':' || BANKACNO || ':' || BANKNAME || ':' || COALESCE(MICRNO, '-') || ':' || COALESCE(SLNO, 0) "
                    "FROM {BANKDETAILS} ORDER BY CLIENTCODE, BANKACNO")
           + rows(db, "SELECT PAR_CODE || ':' || COALESCE(BANKACNO1, '-') || ':' || COALESCE(BANKNAME1, '-') || ':' || COALESCE(MICRNO, '-') "
                      "FROM {CUPARTYMST} ORDER BY PAR_CODE");
}

// Valid as it stands, so a test can alter one field and know that field is the cause. PRINCIPAL
// travels as "Y" or "N" and shows up in the table as SLNO 1 or 0.
QMap<QString, QString> account(const QString &client, const QString &number, bool principal)
{
    return {{"CLIENTCODE", client}, {"BANKACNO", number}, {"BANKNAME", "SECOND BANK"}, {"BANKADD1", "FORT"},
            {"MICRNO", "400002001"}, {"IFSC", "SBIN0000001"}, {"PRINCIPAL", principal ? "Y" : "N"}};
}

} // namespace bankstest

using namespace bankstest;

class BanksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A second account marked principal takes the mark from the first and
    // becomes the client's bank account, in the same save; the other
    // client with the same number keeps its own mark. Unmarked, nothing else moves.
    void principalAccountBecomesTheClients()
    {
        test::TestDb t;
        auto &db = t.db();
        seed(db);
        QCOMPARE(saveBankAccount(db, account("C1", "222", false)), RowSaved::Inserted);
        // Takes just the three account lines. The new account reads 0 and 111 keeps its 1, since
        // the box was not ticked.
        QCOMPARE(accounts(db).mid(0, 3), (QStringList{"C1:111:FIRST BANK:-:1", "C1:222:SECOND BANK:400002001:0", "C2:111:FIRST BANK:-:1"}));
        // The same client and number again is an update, not a second row; only the tick differs
        // from the save above.
        QCOMPARE(saveBankAccount(db, account("C1", "222", true)), RowSaved::Updated);
        QCOMPARE(accounts(db), (QStringList{"C1:111:FIRST BANK:-:0", "C1:222:SECOND BANK:400002001:1", "C2:111:FIRST BANK:-:1",
                                            "C1:222:SECOND BANK:400002001", "C2:111:FIRST BANK:-"}));
        // deleting the principal with the box ticked empties the client's account
        deleteBankAccount(db, "C1", "222", true);
        // Two account lines remain after the delete, so index 2 is the first client line. C1's
        // other account, 111, is not promoted: the client's number and bank name stay empty.
        QCOMPARE(accounts(db).mid(2), (QStringList{"C1:-:-:400002001", "C2:111:FIRST BANK:-"}));
    }

    void refusals_data()
    {
        // Picks the branch taken in refusals(); a value that no condition there names falls to the
        // last one, the bank IFSC case.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("no account number") << "number" << "Please Specify Bank A/c No.";
        QTest::newRow("no bank name") << "name" << "Please Specify Bank Name";
        QTest::newRow("a client not on file") << "client" << "Client Code Doesn't Exist";
        // The value sent has 18 characters, two over the limit of 16.
        QTest::newRow("an IFSC longer than its column") << "ifsc" << "IFSC may have at most 16 characters";
        QTest::newRow("delete of an account not on file") << "delete" << "The Bank A/c \"999\" of \"C1\" is not on file; nothing is deleted";
        QTest::newRow("a bank without a MICR code") << "micr" << "MICR No. is Missing";
        QTest::newRow("a bank IFSC longer than its column") << "bank ifsc" << "IFSCCODE may have at most 16 characters";
    }
    void refusals()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        test::TestDb t;
        auto &db = t.db();
        seed(db);
        // The bank master count is added because the last two cases save a bank, which accounts()
        // would not show.
        const QStringList before = accounts(db) + rows(db, "SELECT COUNT(*) FROM {BANKMASTER}");
        auto a = account("C1", "333", true);
        QMap<QString, QString> bank{{"MICR", "400099009"}, {"BANKNAME", "NEW BANK"}};
        const auto r = refusalOf([&] {
            // The comma operator changes the map first and then passes the changed map as the
            // single argument, so each case spoils one field of an otherwise valid row.
            if (what == "number")
                saveBankAccount(db, (a.insert("BANKACNO", ""), a));
            else if (what == "name")
                saveBankAccount(db, (a.insert("BANKNAME", ""), a));
            else if (what == "client")
                saveBankAccount(db, (a.insert("CLIENTCODE", "ZZ"), a));
            else if (what == "ifsc")
                saveBankAccount(db, (a.insert("IFSC", "SBIN00000012345678"), a));
            else if (what == "delete")
                deleteBankAccount(db, "C1", "999", true);
            else if (what == "micr")
                saveBankBranch(db, (bank.insert("MICR", ""), bank));
            else
                saveBankBranch(db, (bank.insert("IFSCCODE", "SBIN00000012345678"), bank));
        });
        QVERIFY(r);
        QCOMPARE(r->text(), message);
        QCOMPARE(accounts(db) + rows(db, "SELECT COUNT(*) FROM {BANKMASTER}"), before);
    }

    // The account, the client's bank columns and the other marks change
    // together or not at all.
    void failureAtEveryStatementChangesNothing()
    {
        test::TestDb t;
        auto &db = t.db();
        seed(db);
        const QStringList before = accounts(db);
        // Declared outside the loop because its final value is checked afterwards.
        int n = 1;
        for (;; ++n) {
            db.failStatement(n);
            bool failed = false;
            try {
                saveBankAccount(db, account("C1", "222", true));
            } catch (const db::DbError &) {
                failed = true;
            }
            db.failStatement(0);
            if (!failed)
                break;
            QCOMPARE(accounts(db), before);
        }
        // n stops at the first number that no longer causes a failure, so n = 4 means statements
        // 1, 2 and 3 were each failed. This guards against a loop that ends at once and proves
        // nothing.
        QVERIFY(n > 3);
        // Index 1 follows C1's account 111 in the sort. The final, undisturbed save must have
        // stored the account with its mark.
        QCOMPARE(accounts(db).value(1), QStringLiteral("C1:222:SECOND BANK:400002001:1"));
    }

    // One row per MICR code: saving a known code updates it, keeping its
    // bank code; saving without a code (which used to add a row each time)
    // is refused.
    void bankMasterKeepsOneRowPerMicr()
    {
        test::TestDb t;
        auto &db = t.db();
        seed(db);
        // The map has neither BANKCODE nor IFSCCODE. The bank code B01 is kept, but the IFSC goes
        // from SBIN0000001 to empty, so a caller has to pass every other column it wants to keep.
        QCOMPARE(saveBankBranch(db, {{"MICR", "400002001"}, {"BANKNAME", "STATE BANK OF INDIA"}, {"CITY", "MUMBAI"}}), RowSaved::Updated);
        QCOMPARE(saveBankBranch(db, {{"MICR", "400099009"}, {"BANKNAME", "NEW BANK"}}), RowSaved::Inserted);
        QCOMPARE(rows(db, "SELECT MICR || ':' || COALESCE(BANKCODE, '-') || ':' || BANKNAME || ':' || COALESCE(IFSCCODE, '-') FROM {BANKMASTER} ORDER BY MICR"),
                 (QStringList{"400002001:B01:STATE BANK OF INDIA:-", "400026002:B02:UNION BANK:UBIN0000002", "400099009:-:NEW BANK:-"}));
    }

    void pickers_data()
    {
        // Holds either a client code, with empty meaning every client, or the name of the bank
        // column to search; pickers() tells them apart by the three column names.
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("first");
        QTest::newRow("accounts of one client") << "C2" << "" << QStringList{"111"};
        QTest::newRow("accounts of every client") << "" << "11" << QStringList{"111", "111"};
        // 400026002 begins with 40002 while 400002001 begins with 40000, so only B02 is found.
        QTest::newRow("banks by MICR") << "MICR" << "40002" << QStringList{"B02"};
        QTest::newRow("banks by name") << "BANKNAME" << "STATE" << QStringList{"B01"};
        QTest::newRow("banks by IFSC") << "IFSCCODE" << "UBIN" << QStringList{"B02"};
        QTest::newRow("every bank for an empty search") << "MICR" << "" << QStringList{"B01", "B02"};
    }
    void pickers()
    {
        QFETCH(QString, picker);
        QFETCH(QString, typed);
        QFETCH(QStringList, first);
        test::TestDb t;
        auto &db = t.db();
        seed(db);
        const bool banks = picker == "MICR" || picker == "BANKNAME" || picker == "IFSCCODE";
        const auto found = banks ? bankBranchPickRows(db, picker, typed) : bankAccountPickRows(db, picker, typed);
        QStringList got;
        // The first value of a picker row is its key: the account number for accounts, the bank
        // code for banks.
        for (const auto &r : found)
            got << r.value(0);
        QCOMPARE(got, first);
    }

    // The forms save through the rules and say what they did; the bank
    // picker answers under the option chosen.
    void formsSave()
    {
        test::MastersCompany c;
        seed(c.t.db());
        ScopedRecorder rec;
        bankacdetail form(c.session);
        test::setBox(form, "txtCLIENTCODE", "C1");
        // Setting the box is followed by a direct call to the handler, so the test does not depend
        // on moving the keyboard focus. Here it fills in the client's name.
        form.clientLeft();
        QCOMPARE(test::boxText(form, "txtClientName"), QStringLiteral("ONE"));
        test::setBox(form, "txtBANKACNO", "111");
        // Finds the stored account, fills the form and ticks the principal box from SLNO 1. It
        // also gives the "Bank Account No. Exist" message expected first below.
        form.accountLeft();
        QCOMPARE(test::boxText(form, "txtBANKNAME"), QStringLiteral("FIRST BANK"));
        QVERIFY(test::control<QCheckBox>(form, "chkPrincipal")->isChecked());
        test::setBox(form, "txtMICRNO", "400026002");
        test::control<QPushButton>(form, "cmdSave")->click();
        QCOMPARE(rec.texts(), (QStringList{"Bank Account No. Exist", "Bank A/c Successfully Updated"}));
        // Index 2 is C1's client line, after the two account lines. The account is principal, so
        // its new MICR number must reach the client row too.
        QCOMPARE(accounts(c.t.db()).value(2), QStringLiteral("C1:111:FIRST BANK:400026002"));
        QCOMPARE(test::boxText(form, "txtCLIENTCODE"), QString());

        rec.clear();
        QStringList listed;
        // Has to be in place before the help button is clicked, because the picker is modal and
        // would otherwise wait for a user. The option is chosen before the search text, and the
        // first row found is then taken.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            test::control<QRadioButton>(d, "Option1")->setChecked(true);
            test::setBox(d, "Text1", "UNION");
            // The cast is unchecked, so the runner may only meet picker dialogs while it is
            // active.
            static_cast<ui::PickerDialog &>(d).choose(0, true);
            listed << d.objectName();
            // 1 is the value of QDialog::Accepted, so the master form treats the picker as
            // confirmed.
            return 1;
        });
        BankMaster master(c.session);
        test::control<QPushButton>(master, "cmdBankHelp")->click();
        // A single entry shows that exactly one dialog opened and that it was the bank picker.
        QCOMPARE(listed, QStringList{"BankMasterHelp"});
        QCOMPARE(test::boxText(master, "txtBANKNAME"), QStringLiteral("UNION BANK"));
        test::setBox(master, "txtCITY", "PUNE");
        test::control<QPushButton>(master, "cmdSave")->click();
        QCOMPARE(rec.texts(), QStringList{"Bank Details Successfully Saved"});
        // Looks the city up by UNION BANK's MICR code, which proves that the picker loaded the key
        // as well as the name and that the save hit that row.
        QCOMPARE(rows(c.t.db(), "SELECT CITY FROM {BANKMASTER} WHERE MICR = '400026002'"), QStringList{"PUNE"});
    }
};

KOVRA_TEST(BanksTest)
#include "BanksTest.moc"
