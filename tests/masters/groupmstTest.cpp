/*
 * Checks three forms that work on the account group tree: the master that adds groups, the picker
 * that returns a sub group, and the transfer that moves an account to another group. They share
 * one seeded tree and one helper that finds a node by its text. The picker is a modal dialog, so
 * its tests install a runner that clicks in it and hands back its result.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/forms/groupmst.h"

#include "ui/FormRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace kovra;
using namespace kovra::masters;

namespace groupmsttest {

// A main group has a NULL sub group number; a sub group repeats its main group's code and adds its
// own number. So (3, 1) hangs under (3, NULL). The account C1 starts in group 5, under Clients.
void seed(db::Database &db)
{
    db.execScript({QStringLiteral("INSERT INTO %1 (GROUPCD, SUBGROUP, GROUPDES) VALUES (3, NULL, 'Current Assets')").arg(db.table("GROUPMAST")),
                   QStringLiteral("INSERT INTO %1 (GROUPCD, SUBGROUP, GROUPDES) VALUES (3, 1, 'Bank Accounts')").arg(db.table("GROUPMAST")),
                   QStringLiteral("INSERT INTO %1 (GROUPCD, SUBGROUP, GROUPDES) VALUES (5, NULL, 'Sundry Debtors/Creditors')")
                       .arg(db.table("GROUPMAST")),
                   QStringLiteral("INSERT INTO %1 (PAR_CODE, PAR_NAME, GROUPCODE, GROUPLEVEL1) VALUES ('C1', 'CLIENT ONE', "
                                  "'Sundry Debtors/Creditors', 'Clients')")
                       .arg(db.table("CUPARTYMST"))});
}

// Searches the whole tree, not just its top level, for the exact text. The result is null when no
// node matches, so the tests also use it to ask whether a group exists. It takes a plain QObject
// and thus serves both the form and the picker dialog.
QTreeWidgetItem *node(QObject &form, const QString &text)
{
    const auto found = test::control<QTreeWidget>(form, "TreeView1")->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

} // namespace groupmsttest

using namespace groupmsttest;

class groupmstTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void masterAddsMainAndSubGroups()
    {
        test::MastersCompany c;
        seed(c.t.db());
        ScopedRecorder rec;
        groupmst form(c.session);
        QCOMPARE(test::control<QLabel>(form, "lblText2")->text(), QStringLiteral("Sub Group Name"));
        // a sub group under the clicked sub group's main group
        form.nodeClicked(node(form, "Bank Accounts"));
        QCOMPARE(test::control<QLabel>(form, "lblText1")->text(), QStringLiteral("Sub Group"));
        test::setBox(form, "Text2", "cash in hand");
        test::control<QPushButton>(form, "Command1")->click();
        QVERIFY(node(form, "Cash In Hand"));
        // The clicked node was itself a sub group, so the new one becomes its sibling and not its
        // child. The name typed in small letters is stored with capitals.
        QCOMPARE(node(form, "Cash In Hand")->parent()->text(0), QStringLiteral("Current Assets"));
        QCOMPARE(test::boxText(form, "Text1"), QString());
        // a main group; the selection plays no part
        test::control<QRadioButton>(form, "Option2")->setChecked(true);
        QCOMPARE(test::control<QLabel>(form, "lblText2")->text(), QStringLiteral("Main Group Name"));
        test::setBox(form, "Text2", "expenditure");
        test::control<QPushButton>(form, "Command1")->click();
        // The seed holds the codes 3 and 5, and the new main group gets 6: one above the highest,
        // not the unused 4.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT GROUPCD FROM {GROUPMAST} WHERE GROUPDES = 'Expenditure'")).toInt(), 6);
        // a repeated description is refused, naming it, and nothing is added
        test::setBox(form, "Text2", "EXPENDITURE");
        test::control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.texts().value(0), QStringLiteral("The group \"Expenditure\" already exists"));
        // Three seeded groups and the two added above; the refused "EXPENDITURE" matched despite
        // its case and added none.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {GROUPMAST}")).toInt(), 5);
    }

    void pickerChoosesSubGroupsOnly()
    {
        test::MastersCompany c;
        seed(c.t.db());
        ScopedRecorder rec;
        QStringList picks;
        // Three visits to the picker: choosing a main group, choosing a sub group, and pressing
        // the button with nothing chosen.
        for (const QString &click : {QStringLiteral("Current Assets"), QStringLiteral("Bank Accounts"), QString()}) {
            // The runner takes the place of the dialog's own event loop, so no user input is
            // awaited. It has to exist before the picker is opened.
            ui::ScopedModalRunner runner([&](QDialog &d) {
                if (!click.isEmpty())
                    static_cast<grouphelp &>(d).nodeClicked(node(d, click));
                test::control<QPushButton>(d, "Command1")->click();
                // Without an accepted result the dialog is closed with Escape, and the pick comes
                // back empty.
                if (d.isVisible() || d.result() != QDialog::Accepted)
                    QTest::keyClick(&d, Qt::Key_Escape); // a main group keeps the picker open
                return d.result();
            });
            picks << grouphelp::pick(c.session.db());
        }
        QCOMPARE(picks, (QStringList{QString(), "Bank Accounts", QString()}));
        // One message for three visits: choosing nothing is passed over in silence.
        QCOMPARE(rec.texts(), QStringList{"Main Group Can't Be Selected"});
    }

    void transferMovesTheAccount()
    {
        test::MastersCompany c;
        seed(c.t.db());
        ScopedRecorder rec;
        acgrouptransfer form(c.session);
        test::setBox(form, "Text1", "C1");
        form.codeLeft();
        QCOMPARE(test::boxText(form, "Text3"), QStringLiteral("Sundry Debtors/Creditors"));
        ui::ScopedModalRunner runner([&](QDialog &d) {
            static_cast<grouphelp &>(d).nodeClicked(node(d, "Bank Accounts"));
            test::control<QPushButton>(d, "Command1")->click();
            return d.result();
        });
        form.pickGroup();
        // The pick returns the sub group, and the form adds the main group it belongs to.
        QCOMPARE(test::boxText(form, "Text5"), QStringLiteral("Current Assets"));
        test::control<QPushButton>(form, "Command3")->click();
        QCOMPARE(rec.texts(), QStringList{"Account Successfully Transfered (1 account moved)"});
        // The account was under Clients before, so this shows that the stored row moved as well as
        // the boxes.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT GROUPLEVEL1 FROM {CUPARTYMST} WHERE PAR_CODE = 'C1'")).toString(),
                 QStringLiteral("Bank Accounts"));
        QCOMPARE(test::boxText(form, "Text1"), QString());
        // Both forms must be registered under these exact names, since they are looked up by text.
        QVERIFY(ui::hasForm(QStringLiteral("m_groupmast")) && ui::hasForm(QStringLiteral("m_acfrouptransfer")));
    }
};

KOVRA_TEST(groupmstTest)
#include "groupmstTest.moc"
