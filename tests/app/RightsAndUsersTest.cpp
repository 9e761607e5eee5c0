/*
 * Checks menu rights, client-field rights and user maintenance from the forms down to the stored
 * rows. A test that needs a company builds its own ShellFixture, gives a user rights rows, then
 * drives a form or calls the function behind it, and reads the tables back through f.db(). Forms
 * get a Session whose con3 is a further connection, while ScopedRecorder keeps the messages shown
 * and answers the questions. A right is stored in SECTYPE as five digits, 1 for set: the lock
 * first, viewing second, then three for editing, deleting and adding. Rights rows must exist
 * before a test changes SECTYPE, since an UPDATE makes none.
 */
#include "ShellFixture.h"
#include "TestMain.h"

#include "app/Login.h"
#include "app/MenuRights.h"
#include "app/PasswordHash.h"
#include "app/SecurityRights.h"
#include "app/Users.h"
#include "app/forms/ConfirmBoxes.h"
#include "app/forms/FrmSecurity.h"
#include "app/forms/UserForms.h"
#include "core/Refusal.h"
#include "masters/GroupRights.h"
#include "schema/AuditTables.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace kovra;
using namespace kovra::app;
using kovra::test::Driver;
using kovra::test::ShellFixture;

namespace {

// The row is found by user and caption, not by menu id, because ids can move between captions
// while the caption stays. Two menu entries with the same caption share one row, so the answer
// holds for both.
QString rightsOf(ShellFixture &f, const QString &user, const QString &caption)
{
    return f.db().scalar(QStringLiteral("SELECT SECTYPE FROM {CUMNUFILE} WHERE USERID = ? AND MNUNAME = ?"), {user, caption}).toString();
}

// Logs a user in through the forms; the main window is ready to use.
std::unique_ptr<Main> loggedIn(const QString &user, const QString &password)
{
    // The driver and its runner live only until this function returns: they serve the dialogs of
    // startUp and no later ones. The main window returned outlives them, so a test that opens a
    // dialog afterwards has to bring its own answers.
    Driver d;
    d.user = user;
    d.password = password;
    auto runner = d.install();
    auto m = std::make_unique<Main>();
    m->setMachine(test::testMachine());
    m->startUp();
    return m;
}

// Makes the rows without a login. The record id is 01, an operator's, whoever the user is, so
// every row starts as 10000, even for ADMIN. That is why tests that want an administrator with
// full rights set SECTYPE to 01111 afterwards.
void giveRights(ShellFixture &f, const QString &user)
{
    SyncMenuRights(f.db(), menuEntries(), user, QStringLiteral("01"));
}

// Columns 0 and 1 hold the id and the caption, so right 0, the lock, is in column 2, and right 1,
// the second digit of SECTYPE, is in column 3. The row must already be loaded: a cell without an
// item gives a null pointer here.
bool checked(QTableWidget *g, int row, int right) { return g->item(row, 2 + right)->checkState() == Qt::Checked; }

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the rows for
// the slot of the same name. No state passes from one slot to the next: the class has no fields,
// and every company, session and form is local to its test.
class RightsAndUsersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // No rights rows are made by hand here: the login itself has to write them before it applies
    // them to the menu. The first half reads the rows, the second looks at what the window made of
    // them.
    void firstLoginGetsDefaultRights()
    {
        ShellFixture f;
        ScopedRecorder rec;
        auto oper = loggedIn(QStringLiteral("OPER"), QStringLiteral("OPER12A"));
        // Counts the rows that differ from the locked default, so a result of 0 would also come
        // from an empty table. The checks that follow, which look for certain captions, show that
        // the rows are there.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {CUMNUFILE} WHERE USERID = 'OPER' AND SECTYPE <> '10000'")), 0);
        // one row per caption: the two "Client Master" entries share one
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {CUMNUFILE} WHERE USERID = 'OPER' AND MNUNAME = 'Client Master'")), 1);
        // An id is the letter of the main menu and a two-digit number within it, so A01 belongs to
        // menu A. A main menu's own row has the letter alone as its id and MNUTYPE 1, and its
        // items have MNUTYPE 0.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT MNUID FROM {CUMNUFILE} WHERE USERID = 'OPER' AND MNUNAME = 'Contract Specification'")).toString(),
                 QStringLiteral("A01"));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT MNUID FROM {CUMNUFILE} WHERE USERID = 'OPER' AND MNUNAME = 'Deposit Export'")).toString(),
                 QStringLiteral("J10"));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT MNUTYPE FROM {CUMNUFILE} WHERE USERID = 'OPER' AND MNUNAME = '&Utilities'")).toString(),
                 QStringLiteral("1"));
        // With every row at 10000 the menus and toolbar buttons 1 to 7 are off. The exit entry and
        // button 8, the one for logging out, must not follow the rights, or a user without any
        // rights could not leave the program.
        QVERIFY(!oper->menuAction(QStringLiteral("menu_masters"))->isEnabled());
        QVERIFY(!oper->menuAction(QStringLiteral("util_sm1"))->isEnabled());
        QVERIFY(oper->menuAction(QStringLiteral("exit"))->isEnabled());
        for (int b = 1; b <= 7; ++b)
            QVERIFY(!oper->toolbarButton(b)->isEnabled());
        QVERIFY(oper->toolbarButton(8)->isEnabled());
    }

    // A first login gives the rules' entries the rules' ids, and the entries
    // this system added ids after those of their menu: no id names two
    // captions (they took the ids of the rules' entries below them).
    void firstLoginGivesTheRulesIds_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("id");
        // The captions are the menu's raw texts, with && for one shown ampersand, because MNUNAME
        // stores them so. A line of dashes takes a number too, as B06 shows. In menu A the rules'
        // ids run to A18, so the added entries follow as A19 and A20; in menu J they run to J25
        // and go on from J26.
        const QList<std::pair<const char *, const char *>> rows = {
            {"Contract Specification", "A01"}, {"Bank Master", "A10"}, {"Parameters", "A15"}, {"SBC && KKC Tax Master", "A18"},
            {"------------------------------------------", "B06"}, {"Stamp Posting Custodian", "B23"}, {"Voucher Release", "F02"},
            {"Deposit Export", "J10"}, {"Query Builder", "J20"}, {"Security", "J22"}, {"Batch Export", "J25"},
            // added: after the rules' entries of their menu, in menu order
            {"Client Master Printing", "A19"}, {"Margin && Transaction Fee Master", "A20"}, {"Warehouse File Import", "B24"},
            {"Voucher Entry/Edit", "F09"}, {"Commodity Client Upload", "J26"}, {"KYC Agency Codes", "J27"},
            {"Company Logo", "J28"}, {"Information", "J29"}, {"Batch Setting", "J30"}};
        // Qt Test stores a const char pointer streamed into a row as a QString, which is what both
        // columns are declared to hold. With another type in addColumn the row would be rejected
        // when the test runs.
        for (const auto &[caption, id] : rows)
            QTest::newRow(caption) << caption << id;
    }
    void firstLoginGivesTheRulesIds()
    {
        QFETCH(QString, caption);
        QFETCH(QString, id);
        ShellFixture f;
        giveRights(f, QStringLiteral("OPER"));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT MNUID FROM {CUMNUFILE} WHERE USERID = 'OPER' AND MNUNAME = ?"), {caption}).toString(),
                 id);
        // DISTINCT matters: the same caption under the same id for several users is right and
        // counts once. Only an id that stands for two different captions gets into the count,
        // whichever users the rows belong to.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM (SELECT MNUID FROM {CUMNUFILE} GROUP BY MNUID "
                                        "HAVING COUNT(DISTINCT MNUNAME) > 1) x")),
                 0);
    }

    // A company whose rights rows carry the ids this system gave before: the
    // upgrade at company selection moves them to today's ids, so that a
    // right saved by id in Security reaches the same window for every user
    // (saving A10 for all users set Bank Master for the new user and Account
    // Head Master for the old one). A caption the menu no longer has keeps
    // its id unless another caption now owns it. A second run changes nothing.
    void anOlderCompanysRightsKeepTheirWindow()
    {
        ShellFixture f;
        // Ids as an older company has them. Bank Master has to go from A11 to A10 while Account
        // Head Master leaves A10, so moving one id at a time could put two captions on one id for
        // a while. Query Builder goes from J21 to J20 and Security from J26 to J22.
        const QList<std::array<const char *, 2>> old = {{"A", "&Master"},           {"A05", "Client Master Printing"},
                                                       {"A06", "State Master"},     {"A10", "Account Head Master"},
                                                       {"A11", "Bank Master"},      {"A17", "Parameters"},
                                                       {"A09", "Old Master Report"}, {"E40", "Old MIS Report"},
                                                       {"J21", "Query Builder"},    {"J26", "Security"}};
        // The rows are inserted directly, because SyncMenuRights would give them today's ids. An
        // id of one letter is a main menu and gets MNUTYPE 1; the others get 0. All start at
        // 01111, so a later change by id stands out.
        for (const auto &[id, caption] : old)
            f.db().exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE, MNUTYPE) VALUES (?, ?, 'OLD', '01111', ?)"),
                        {QString::fromLatin1(id), QString::fromLatin1(caption), QString::fromLatin1(id).size() == 1 ? "1" : "0"});
        {
            // the company selection of the first login after the upgrade
            ScopedRecorder rec;
            // The window returned is dropped and destroyed at once. What counts is what the login
            // does to the company: selecting it moves the old ids, and this must happen before NEW
            // gets rows, so that the two users can be compared.
            loggedIn(QStringLiteral("ADMIN"), QStringLiteral("ADMIN1A"));
        }
        // NEW never had an old id, so its rows show what the present menu gives. They are the
        // measure for the rows of OLD below.
        giveRights(f, QStringLiteral("NEW"));
        auto idOf = [&](const char *user, const char *caption) {
            return f.db().scalar(QStringLiteral("SELECT MNUID FROM {CUMNUFILE} WHERE USERID = ? AND MNUNAME = ?"),
                                 {QString::fromLatin1(user), QString::fromLatin1(caption)}).toString();
        };
        for (const char *caption : {"Client Master Printing", "State Master", "Account Head Master", "Bank Master", "Parameters",
                                    "Query Builder", "Security"})
            QCOMPARE(idOf("OLD", caption), idOf("NEW", caption));
        // Comparing two users alone would pass if both lacked the row, so one id is also checked
        // by its value. Old Master Report had A09, which another caption owns now, and is moved
        // out of the way to A23. No caption of the menu claims E40, so Old MIS Report stays there.
        QCOMPARE(idOf("OLD", "Bank Master"), QStringLiteral("A10"));
        QCOMPARE(idOf("OLD", "Old Master Report"), QStringLiteral("A23"));
        QCOMPARE(idOf("OLD", "Old MIS Report"), QStringLiteral("E40"));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM (SELECT MNUID FROM {CUMNUFILE} GROUP BY MNUID "
                                        "HAVING COUNT(DISTINCT MNUNAME) > 1) x")),
                 0);
        // Saving by id is what went wrong with mixed ids. A10 now has to reach Bank Master for
        // both users, and the Account Head Master of OLD, which used to be A10, must keep its
        // 01111.
        saveForAllUsers(f.db(), QStringLiteral("A10"), QStringLiteral("0"), QStringLiteral("00111"));
        QCOMPARE(rightsOf(f, QStringLiteral("OLD"), QStringLiteral("Bank Master")), QStringLiteral("00111"));
        QCOMPARE(rightsOf(f, QStringLiteral("NEW"), QStringLiteral("Bank Master")), QStringLiteral("00111"));
        QCOMPARE(rightsOf(f, QStringLiteral("OLD"), QStringLiteral("Account Head Master")), QStringLiteral("01111"));
        // The ids were moved during the login above, so this call finds them all in place and
        // answers 0. The mapping runs on a company that may be mapped already, and must not shift
        // the ids again.
        QCOMPARE(mapMenuRightIds(f.db()), 0);
    }

    // An entry is open only if the lock digit is 0 and the viewing digit is 1. The test breaks
    // each half once: 11111 has every right but also the lock, and 00111 has no lock but no right
    // to view. Both must switch the entry off.
    void lockedEntryIsDisabledAfterLogin()
    {
        ShellFixture f;
        ScopedRecorder rec;
        auto first = loggedIn(QStringLiteral("ADMIN"), QStringLiteral("ADMIN1A"));
        QCOMPARE(rightsOf(f, QStringLiteral("ADMIN"), QStringLiteral("Change Password")), QStringLiteral("01111"));
        QVERIFY(first->menuAction(QStringLiteral("util_sm1"))->isEnabled());
        QVERIFY(first->menuAction(QStringLiteral("mnuSecutity"))->isEnabled());
        f.db().exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = '11111' WHERE MNUNAME = 'Change Password'"));
        f.db().exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = '00111' WHERE MNUNAME = 'Security'"));
        // Rights are applied to the menu at login, so the changed rows show only in a window that
        // logs in after the UPDATE. This login also runs the sync again, which must leave the
        // 11111 as it is and not put the default back.
        auto second = loggedIn(QStringLiteral("ADMIN"), QStringLiteral("ADMIN1A"));
        QVERIFY(!second->menuAction(QStringLiteral("util_sm1"))->isEnabled());
        QVERIFY(!second->menuAction(QStringLiteral("mnuSecutity"))->isEnabled());
        // the sync never changes an existing row
        QCOMPARE(rightsOf(f, QStringLiteral("ADMIN"), QStringLiteral("Change Password")), QStringLiteral("11111"));
    }

    void rightsMatchToolbarButtons()
    {
        ShellFixture f;
        giveRights(f, QStringLiteral("OPER"));
        f.db().exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = '01000' WHERE USERID = 'OPER'"));
        // A value of one digit is shorter than the usual five. The lock must be read from the
        // first digit alone, and the missing digits must not upset the reading.
        f.db().exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = '1' WHERE MNUNAME IN ('Client Master', 'Daily MTM Bills')"));
        const AppliedRights r = ApplyMenuRights(f.db(), menuEntries(), QStringLiteral("OPER"));
        // The two locked captions switch off toolbar buttons 1 and 4, while 01000 on all other
        // rows leaves the remaining buttons alone. A button follows the row of its menu entry and
        // has no right of its own.
        QCOMPARE(r.disabledButtons, (QSet<int>{1, 4}));
        QVERIFY(r.disabledEntries.contains(QStringLiteral("master_sm4")));
        QVERIFY(r.disabledEntries.contains(QStringLiteral("m_clientexport"))); // same caption, same row
        QVERIFY(!r.disabledEntries.contains(QStringLiteral("m_contspec")));
        bool locked = false;
        // The return value says whether the user has a row for the caption, and the last argument
        // takes the lock. For a caption without a row the call returns false and does not turn the
        // lock to false, so an unknown entry does not look open.
        QVERIFY(LoadMenuRights(f.db(), QStringLiteral("Client Master"), QStringLiteral("OPER"), locked));
        QVERIFY(locked);
        QVERIFY(!LoadMenuRights(f.db(), QStringLiteral("No Such Item"), QStringLiteral("OPER"), locked));
        QVERIFY(locked);
    }

    // The grid must belong to the user named in the box at the moment of saving. The test changes
    // the user without a new call of showRights, then saves, and checks that OPER got the ticks
    // and ADMIN kept every row.
    void securityEditorSavesOnlyTheShownUser()
    {
        ShellFixture f;
        ScopedRecorder rec;
        giveRights(f, QStringLiteral("ADMIN"));
        giveRights(f, QStringLiteral("OPER"));
        f.db().exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = '01111' WHERE USERID = 'ADMIN'"));
        Session s;
        // The form works on a connection of its own, so what the test reads through f.db() is what
        // the form has committed. It also lets a failing statement be set for the form without
        // touching the reads of the test.
        s.con3 = f.t.openAnother();
        FrmSecurityNew form(s);
        QCOMPARE(form.Combo2->itemText(0), QStringLiteral("A-Master"));
        form.Combo1->setCurrentText(QStringLiteral("ADMIN"));
        form.Combo2->setCurrentIndex(0);
        form.showRights();
        // Row 0 is the main menu's own row, with the bare letter as its id, and the items follow
        // from row 1. Ticks on row 0 spread over the whole grid, so a test that wants one entry
        // has to use a later row.
        QCOMPARE(form.Grid1->item(0, 0)->text(), QStringLiteral("A"));
        QCOMPARE(form.Grid1->item(1, 0)->text(), QStringLiteral("A01"));
        QVERIFY(checked(form.Grid1, 1, 1));
        // the shown user changes: the grid follows, so ADMIN's rights never reach OPER
        form.Combo1->setCurrentText(QStringLiteral("OPER"));
        QCOMPARE(form.loadedUser(), QStringLiteral("OPER"));
        QVERIFY(checked(form.Grid1, 1, 0));
        QVERIFY(!checked(form.Grid1, 1, 1));
        // keystrokes that spell no user yet do not reload the grid (it used to reload on each one)
        form.Combo1->setEditText(QStringLiteral("AD"));
        QCOMPARE(form.loadedUser(), QStringLiteral("OPER"));
        form.Combo1->setCurrentText(QStringLiteral("OPER"));
        // ticking a right of the main menu's row ticks it in every row
        form.Grid1->item(0, 3)->setCheckState(Qt::Checked);
        QVERIFY(checked(form.Grid1, form.Grid1->rowCount() - 1, 1));
        // Takes the lock off row 2 alone, after right 1 was set in every row. Row 1 therefore
        // stands at 11000 and row 2 at 01000, which gives the save two different values to write.
        form.Grid1->item(2, 2)->setCheckState(Qt::Unchecked);

        // a failure half-way leaves every row as it was
        s.db().failStatement(3);
        // The third statement on the form's connection is made to fail, when earlier ones have
        // already gone through. The save must run in one transaction: without it, the first rows
        // would keep the new ticks and the rest the old ones.
        form.saveShownRights();
        s.db().failStatement(0);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {CUMNUFILE} WHERE USERID = 'OPER' AND SECTYPE <> '10000'")), 0);

        // Drops the message of the failed save, so that the list compared next holds only what the
        // second save says.
        rec.clear();
        form.saveShownRights();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Security Settings Successfully Saved")});
        // Contract Specification is row 1, with its default lock and the new right: 11000. UserId
        // Maintenance is row 2, with the right but no lock: 01000. Trade Import belongs to a menu
        // the grid did not show, so it stays at 10000.
        QCOMPARE(rightsOf(f, QStringLiteral("OPER"), QStringLiteral("Contract Specification")), QStringLiteral("11000"));
        QCOMPARE(rightsOf(f, QStringLiteral("OPER"), QStringLiteral("UserId Maintenance")), QStringLiteral("01000"));
        QCOMPARE(rightsOf(f, QStringLiteral("OPER"), QStringLiteral("Trade Import")), QStringLiteral("10000"));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {CUMNUFILE} WHERE USERID = 'ADMIN' AND SECTYPE <> '01111'")), 0);
    }

    // The tree editor shows each main menu with its items and stores each
    // box click at once: the lock clears the other rights, a locked entry
    // keeps them clear, "Edit/ Del/ Add" is the three rights together. The
    // copy refuses an empty user; only the administrator opens the window.
    void securityTreeStoresEachClick()
    {
        ShellFixture f;
        ScopedRecorder rec;
        giveRights(f, QStringLiteral("ADMIN"));
        giveRights(f, QStringLiteral("OPER"));
        f.db().exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = '01000' WHERE USERID = 'OPER'"));
        f.db().exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = '01111' WHERE USERID = 'ADMIN'"));
        Session s;
        s.con3 = f.t.openAnother();
        s.UserRecordId = QStringLiteral("01");
        // The refusal comes from the constructor, so no window exists that could be used by an
        // operator. QFAIL leaves the test if the constructor returns, and the text of the refusal
        // is checked so that another one does not pass for it.
        try {
            FrmSecurity refused(s);
            QFAIL("an operator opened the rights editor");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("Only the administrator may change menu rights."));
        }
        s.UserRecordId = QStringLiteral("00");
        FrmSecurity form(s);
        auto *users = form.kit().as<QComboBox>(QStringLiteral("CmbUserID"));
        users->setCurrentIndex(users->findText(QStringLiteral("OPER")));
        form.showUserMenus();
        // The tree has one root, the main menus below it and their items below those. Menu texts
        // are shown without the ampersand of the shortcut, so &Master appears as Master.
        QTreeWidgetItem *root = form.tree()->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("Security System"));
        QTreeWidgetItem *master = root->child(0);
        QCOMPARE(master->text(0), QStringLiteral("Master"));
        QTreeWidgetItem *spec = nullptr;
        for (int i = 0; i < master->childCount(); ++i)
            if (master->child(i)->text(0) == QLatin1String("Contract Specification"))
                spec = master->child(i);
        QVERIFY(spec);
        // The entry has to be the tree's current one before a box is clicked, since a click stores
        // for an entry and not for the boxes alone. showEntryRights fills the boxes from the row;
        // at 01000 only viewing is ticked.
        form.tree()->setCurrentItem(spec);
        form.showEntryRights(spec);
        auto box = [&](const char *name) { return form.kit().as<QCheckBox>(QString::fromLatin1(name)); };
        QVERIFY(box("ChkViewPrint")->isChecked() && !box("ChkEditDel")->isChecked() && !box("ChkFullLock")->isChecked());

        // Each click starts from the value the one before it left, so the order matters. From
        // 01000 the three rights together give 01111, the lock clears all to 10000, and viewing
        // cannot be set while locked. Taking the lock off gives 00000, not the earlier rights, and
        // viewing then gives 01000.
        const struct {
            const char *box;
            const char *stored;
        } clicks[] = {{"ChkEditDel", "01111"}, {"ChkFullLock", "10000"}, {"ChkViewPrint", "10000"},
                      {"ChkFullLock", "00000"}, {"ChkViewPrint", "01000"}};
        for (const auto &c : clicks) {
            box(c.box)->click();
            QCOMPARE(rightsOf(f, QStringLiteral("OPER"), QStringLiteral("Contract Specification")), QString::fromLatin1(c.stored));
        }
        QVERIFY(box("ChkViewPrint")->isChecked() && !box("ChkFullLock")->isChecked());
        QCOMPARE(rightsOf(f, QStringLiteral("ADMIN"), QStringLiteral("Contract Specification")), QStringLiteral("01111"));

        form.openCopyPanel();
        // Only the target is chosen, so the copy has to be refused for want of a source. The index
        // found in the box of users is used for the copy boxes as well, which holds only while all
        // three list the users in the same order.
        form.kit().as<QComboBox>(QStringLiteral("CmbTo"))->setCurrentIndex(users->findText(QStringLiteral("OPER")));
        form.kit().as<QPushButton>(QStringLiteral("CmdOk"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Both userid's are Mandatory!"));
        QCOMPARE(rightsOf(f, QStringLiteral("OPER"), QStringLiteral("Trade Import")), QStringLiteral("01000"));
        form.kit().as<QComboBox>(QStringLiteral("CmbFrom"))->setCurrentIndex(users->findText(QStringLiteral("ADMIN")));
        form.kit().as<QPushButton>(QStringLiteral("CmdOk"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Security copied successfully."));
        QCOMPARE(rightsOf(f, QStringLiteral("OPER"), QStringLiteral("Trade Import")), QStringLiteral("01111"));
        // No message may come up while a transaction is open: the box waits for the user, and the
        // rows would stay locked for everybody else until it is answered.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // A copy that changed no right said "Security copied successfully." all
    // the same: onto a user without rights rows (a user of an older version,
    // or whose logins from an operator's role kept none), from a user without
    // rights, onto a user id that is no user, or between users without an
    // entry in common. The user without rows now gets them, as a new user
    // does, and takes the rights; each other case is refused, saying why,
    // and nothing is written.
    void aCopyThatWouldChangeNothing_data()
    {
        QTest::addColumn<QString>("window"); // "list": Security; "tree": Security (Menu Tree)
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("said");   // empty: copied
        // Both windows get the same cases, so that the two ways to copy cannot come to differ in
        // what they refuse or say.
        for (const char *window : {"list", "tree"}) {
            QTest::addRow("%s: onto a user without rights rows", window) << window << "ADMIN" << "NEWUSER" << "";
            QTest::addRow("%s: from a user without rights", window)
                << window << "NEWUSER" << "OPER" << "NEWUSER has no menu rights to copy. Nothing was copied.";
            QTest::addRow("%s: no entry in common", window)
                << window << "ADMIN" << "OPER" << "OPER has none of the menu entries of ADMIN. Nothing was copied.";
        }
        // only the list's boxes take a typed id
        QTest::newRow("list: onto no user") << "list" << "ADMIN" << "NOBODY" << "NOBODY is no user of the program. Nothing was copied.";
    }
    void aCopyThatWouldChangeNothing()
    {
        QFETCH(QString, window);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, said);
        ShellFixture f;
        ScopedRecorder rec;
        // NEWUSER is a real user but has no rights rows, since nobody has logged in with the id
        // and no giveRights is called for it. It serves as the target in one case and as the empty
        // source in another.
        f.addUser(QStringLiteral("NEWUSER"), QStringLiteral("NEW12A"), QStringLiteral("01"));
        giveRights(f, QStringLiteral("ADMIN"));
        giveRights(f, QStringLiteral("OPER"));
        f.db().exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = '01111' WHERE USERID = 'ADMIN'"));
        // The copy matches entries by caption. Putting a word before each caption of OPER leaves
        // that user with rows but with none in common with ADMIN, which differs from having no
        // rows at all.
        if (said.contains(QLatin1String("none of")))
            f.db().exec(QStringLiteral("UPDATE {CUMNUFILE} SET MNUNAME = 'Old ' || MNUNAME WHERE USERID = 'OPER'"));
        // Takes every rights row as one line of text in a fixed order, so two states can be
        // compared whole. The ORDER BY is needed, as a database may return unsorted rows in
        // another order after a change.
        const auto rows = [&] {
            QStringList out;
            auto q = f.db().query(QStringLiteral("SELECT USERID, MNUID, MNUNAME, SECTYPE, MNUTYPE FROM {CUMNUFILE} "
                                                 "ORDER BY USERID, MNUID, MNUNAME"));
            while (q.next())
                out << QStringList{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4)}.join(QLatin1Char('|'));
            return out;
        };
        const QStringList before = rows();
        Session s;
        // on a server as an administrator's own role, as the set-up has it
        s.con3 = f.t.openAsMember(test::TestDb::Member::Administrator);
        // Where no connection as such a member can be had, an ordinary further connection takes
        // its place, and the case still runs.
        if (!s.con3)
            s.con3 = f.t.openAnother();
        s.UserRecordId = QStringLiteral("00");
        std::unique_ptr<FrmSecurityNew> list;
        std::unique_ptr<FrmSecurity> tree;
        if (window == QLatin1String("list")) {
            list = std::make_unique<FrmSecurityNew>(s);
            list->Combo3->setCurrentText(from);
            list->Combo4->setCurrentText(to);
            list->Command3->click();
        } else {
            tree = std::make_unique<FrmSecurity>(s);
            tree->openCopyPanel();
            tree->kit().as<QComboBox>(QStringLiteral("CmbFrom"))->setCurrentText(from);
            tree->kit().as<QComboBox>(QStringLiteral("CmbTo"))->setCurrentText(to);
            tree->kit().as<QPushButton>(QStringLiteral("CmdOk"))->click();
        }
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        if (!said.isEmpty()) {
            QCOMPARE(rec.last(), said);
            QVERIFY(!rec.texts().contains(QStringLiteral("Security copied successfully.")));
            // A refusal must leave the whole table as it was, including rows for the target.
            // Making the missing rows first and refusing afterwards would show here as added
            // lines.
            QCOMPARE(rows(), before);
            return;
        }
        QCOMPARE(rec.last(), QStringLiteral("Security copied successfully."));
        // the rows a new user gets, each with ADMIN's rights
        QStringList admins = rows().filter(QRegularExpression(QStringLiteral("^ADMIN\\|")));
        QStringList made = rows().filter(QRegularExpression(QStringLiteral("^NEWUSER\\|")));
        // With the user id at the front exchanged, the lines of both users must match in id,
        // caption, rights and type. The check that NEWUSER has lines comes first, because two
        // empty lists would be equal too.
        admins.replaceInStrings(QRegularExpression(QStringLiteral("^ADMIN")), QStringLiteral("NEWUSER"));
        QVERIFY(!made.isEmpty());
        QCOMPARE(made, admins);
        QCOMPARE(rows().filter(QRegularExpression(QStringLiteral("^(ADMIN|OPER)\\|"))),
                 before.filter(QRegularExpression(QStringLiteral("^(ADMIN|OPER)\\|"))));
    }

    void securityEditorOperationsForAllUsers()
    {
        ShellFixture f;
        ScopedRecorder rec;
        giveRights(f, QStringLiteral("ADMIN"));
        giveRights(f, QStringLiteral("OPER"));
        f.db().exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = '01010' WHERE USERID = 'ADMIN'"));
        f.db().exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = '00000' WHERE USERID = 'OPER'"));
        Session s;
        s.con3 = f.t.openAnother();
        FrmSecurityNew form(s);
        form.Combo1->setCurrentText(QStringLiteral("ADMIN"));
        form.Combo2->setCurrentIndex(0);
        form.showRights();
        // The operations for all users act on the grid's current row, so the cell has to be chosen
        // first. Row 1 is Contract Specification.
        form.Grid1->setCurrentCell(1, 1);
        // Locking for all sets the first digit and keeps the others: ADMIN goes from 01010 to
        // 11010 and OPER from 00000 to 10000. The tree editor differs, as its lock clears the
        // other rights.
        form.lockOptionForAll();
        QCOMPARE(rightsOf(f, QStringLiteral("ADMIN"), QStringLiteral("Contract Specification")), QStringLiteral("11010"));
        QCOMPARE(rightsOf(f, QStringLiteral("OPER"), QStringLiteral("Contract Specification")), QStringLiteral("10000"));

        // copy: by menu name, from ADMIN onto OPER
        form.Combo3->setCurrentText(QStringLiteral("ADMIN"));
        form.Combo4->setCurrentText(QStringLiteral("OPER"));
        // The queued No is used up by the first question, and nothing is copied. The second call
        // finds the queue empty and gets the recorder's default answer, Yes.
        rec.answers = {false};
        form.copyBetweenUsers();
        QCOMPARE(rightsOf(f, QStringLiteral("OPER"), QStringLiteral("Trade Import")), QStringLiteral("00000"));
        form.copyBetweenUsers();
        QCOMPARE(rightsOf(f, QStringLiteral("OPER"), QStringLiteral("Trade Import")), QStringLiteral("01010"));
        QCOMPARE(rec.last(), QStringLiteral("Security copied successfully."));

        form.Grid1->setCurrentCell(2, 1);
        // Column 6 is right 4, the last digit. The row was loaded from ADMIN as 01010, so it now
        // reads 01011, and saving it for all users gives OPER the full row and not just the digit
        // that changed.
        form.Grid1->item(2, 6)->setCheckState(Qt::Checked);
        form.saveSettingForAll();
        QCOMPARE(rightsOf(f, QStringLiteral("OPER"), QStringLiteral("UserId Maintenance")), QStringLiteral("01011"));
    }

    // Copy Security's From and To listed only the users of the window's
    // opening: one made through its Create User, or in another window,
    // could not be copied onto until the window was opened again. The
    // lists have them, and keep what they show.
    void copySecurityListsTheUsersMadeSinceTheWindowOpened_data()
    {
        QTest::addColumn<QString>("window"); // "list": Security; "tree": Security (Menu Tree)
        QTest::addColumn<bool>("fromItsCreateUser");
        for (const char *window : {"list", "tree"}) {
            QTest::addRow("%s: made through its Create User", window) << window << true;
            QTest::addRow("%s: made in another window", window) << window << false;
        }
    }
    void copySecurityListsTheUsersMadeSinceTheWindowOpened()
    {
        QFETCH(QString, window);
        QFETCH(bool, fromItsCreateUser);
        ShellFixture f;
        ScopedRecorder rec;
        Session s;
        s.con3 = f.t.openAnother();
        s.UserRecordId = QStringLiteral("00");
        // The dialog is owned here whichever window it is, and the two boxes are plain pointers
        // into it, valid as long as it lives. They let the rest of the test run the same way for
        // both windows.
        std::unique_ptr<QDialog> form;
        QComboBox *from = nullptr, *to = nullptr;
        if (window == QLatin1String("list")) {
            auto *list = new FrmSecurityNew(s);
            form.reset(list);
            from = list->Combo3;
            to = list->Combo4;
        } else {
            auto *tree = new FrmSecurity(s);
            form.reset(tree);
            tree->openCopyPanel();
            from = tree->kit().as<QComboBox>(QStringLiteral("CmbFrom"));
            to = tree->kit().as<QComboBox>(QStringLiteral("CmbTo"));
        }
        form->show();
        // The lists are brought up to date when they get the focus, and a window that is not
        // active gets no focus events. Without this wait the checks below would depend on the
        // speed of the desktop.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        from->setCurrentIndex(from->findText(QStringLiteral("ADMIN")));
        QCOMPARE(to->findText(QStringLiteral("CLERK")), -1);
        if (fromItsCreateUser) {
            // Runs in place of the modal dialog that Create User opens: it fills in the form and
            // saves through the form's own method. Any other dialog is simply accepted, and the
            // message checked afterwards shows that the right one came up.
            ui::ScopedModalRunner runner([](QDialog &d) {
                if (auto *u = qobject_cast<FrmCreateUser *>(&d)) {
                    u->TxtLogonName->setText(QStringLiteral("CLERK"));
                    u->TxtUserName->setText(QStringLiteral("Clerk One"));
                    u->TxtPassword->setText(QStringLiteral("Abc123"));
                    u->saveEntry();
                }
                return int(QDialog::Accepted);
            });
            // One window has Create User as an action, the other as a button, so the action is
            // looked for first and the button is the other way in.
            if (auto *item = form->findChild<QAction *>(QStringLiteral("m_frmcreateuser")))
                item->trigger();
            else
                form->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
            QCOMPARE(rec.last(), QStringLiteral("User Created Successfully."));
        } else {
            // Saved through the test's own connection, past the open window, which gets no word of
            // it. The lists can learn of this user only by reading the table again.
            UserDetail clerk;
            clerk.loginName = QStringLiteral("CLERK");
            clerk.userName = QStringLiteral("Clerk One");
            clerk.password = QStringLiteral("Abc123");
            saveUser(f.db(), clerk);
        }
        // Only with KOVRA_FORM_PICTURES set is a picture of the window saved into that folder.
        // Without it nothing happens, and the result of the test does not depend on it.
        if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
            form->grab().save(QDir(pictures).filePath(form->objectName() + QStringLiteral(".png")));
        // the administrator goes to the lists
        for (QComboBox *list : {to, from}) {
            // Moving the focus from one list to the other gives each of them a focus event of its
            // own. The source list is read again while it shows ADMIN, and the check after the
            // loop makes sure that filling it did not lose the choice.
            list->setFocus(Qt::MouseFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), list);
            QVERIFY(list->findText(QStringLiteral("CLERK")) >= 0);
        }
        QCOMPARE(from->currentText(), QStringLiteral("ADMIN"));
    }

    // "Discard the changes?" was asked after a user was saved and the form
    // emptied, and on leaving Security with a user and a menu only looked
    // at. It is asked while something typed or ticked is not saved.
    void closingAsksOnlyAboutWorkNotSaved()
    {
        ShellFixture f;
        giveRights(f, QStringLiteral("OPER"));
        Session s;
        s.con3 = f.t.openAnother();
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("USE")};
        s.exchange = QStringLiteral("NSE");
        // Types by key events and does not set the text, because the question on closing is about
        // what the operator entered. A text set by the program need not count as such.
        const auto type = [](QWidget *box, const QString &text) {
            box->setFocus();
            QTest::keyClicks(box, text);
        };
        // each case from a window just opened: what is done, and whether closing then asks
        const QList<std::tuple<const char *, std::function<void(FrmSecurityNew &)>, bool>> security{
            {"a user and a menu looked at",
             [&](FrmSecurityNew &w) {
                 // Typing a whole user id loads that user, and the down key picks a menu. Both
                 // change boxes of the window, yet neither is work that could be lost, so closing
                 // must not ask.
                 type(w.Combo1->lineEdit(), QStringLiteral("OPER"));
                 QTest::keyClick(w.Combo2, Qt::Key_Down);
                 QCOMPARE(w.loadedUser(), QStringLiteral("OPER"));
             },
             false},
            {"a right ticked",
             [&](FrmSecurityNew &w) {
                 type(w.Combo1->lineEdit(), QStringLiteral("OPER"));
                 QTest::keyClick(w.Combo2, Qt::Key_Down);
                 w.Grid1->item(1, 3)->setCheckState(Qt::Checked);
             },
             true},
            {"a right ticked and saved",
             [&](FrmSecurityNew &w) {
                 type(w.Combo1->lineEdit(), QStringLiteral("OPER"));
                 QTest::keyClick(w.Combo2, Qt::Key_Down);
                 w.Grid1->item(1, 3)->setCheckState(Qt::Checked);
                 w.Command2->click();
             },
             false},
        };
        const QList<std::tuple<const char *, std::function<void(FrmCreateUser &)>, bool>> users{
            {"a user saved, the form empty",
             [&](FrmCreateUser &w) {
                 type(w.TxtLogonName, QStringLiteral("clerk"));
                 w.showUser();
                 type(w.TxtUserName, QStringLiteral("Clerk One"));
                 type(w.TxtPassword, QStringLiteral("Abc123"));
                 w.Command1->click();
             },
             false},
            {"a user looked up",
             [&](FrmCreateUser &w) {
                 // Looking up a user fills the form, and the down key moves the exchange. Neither
                 // changes the user, so the boxes being full is not enough reason to ask.
                 type(w.TxtLogonName, QStringLiteral("oper"));
                 w.showUser();
                 QTest::keyClick(w.Combo2, Qt::Key_Down);
             },
             false},
            {"a user's name changed", [&](FrmCreateUser &w) {
                 type(w.TxtLogonName, QStringLiteral("oper"));
                 w.showUser();
                 type(w.TxtUserName, QStringLiteral(" Rao"));
             },
             true},
            {"a new user typed", [&](FrmCreateUser &w) { type(w.TxtUserName, QStringLiteral("Clerk One")); }, true},
            {"a lock date typed", [&](FrmCreateUser &w) { type(w.Text5, QStringLiteral("31032026")); }, true},
            {"a lock date changed",
             [&](FrmCreateUser &w) {
                 // The date is typed without separators and changed by its own button, not by the
                 // form's save. Once it is stored, the box shows 31-03-2026 and holds nothing
                 // unsaved.
                 type(w.Text5, QStringLiteral("31032026"));
                 QTest::mouseClick(w.Command7, Qt::LeftButton);
                 QCOMPARE(w.Text5->text(), QStringLiteral("31-03-2026"));
             },
             false},
        };
        // Shows the window, does the step, closes it and puts the result into a word. The two odd
        // results, a window that never became active and one whose visibility does not fit the
        // question, come back as texts of their own, so they fail the comparison and name the
        // reason.
        const auto asked = [](QDialog &w, const std::function<void()> &step) {
            ScopedRecorder rec;
            w.show();
            if (!QTest::qWaitForWindowActive(&w))
                return QStringLiteral("never active");
            step();
            // Cleared after the step and before closing, so messages of the step itself do not
            // count. The default answer turns to No only now, as questions during the step still
            // need their Yes.
            rec.clear();
            rec.defaultAnswer = false;
            w.close();
            const bool question = rec.texts().contains(QStringLiteral("Discard the changes?"));
            // No keeps the window and what it holds
            if (question != w.isVisible())
                return QStringLiteral("closed while asking");
            return question ? QStringLiteral("asks") : QStringLiteral("closes");
        };
        // The results are gathered and compared in one go at the end, so a failure shows all cases
        // and not only the first one that differs.
        QStringList got, wanted;
        const auto expect = [&](const char *what, bool asks) {
            wanted << QString::fromLatin1(asks ? "asks: " : "closes: ") + QLatin1String(what);
        };
        for (const auto &[what, step, asks] : security) {
            FrmSecurityNew w(s);
            // The step is copied by name into the lambda because, before C++20, a structured
            // binding cannot be captured by a plain [&].
            got << asked(w, [&, step = step] { step(w); }) + QStringLiteral(": ") + QLatin1String(what);
            expect(what, asks);
        }
        for (const auto &[what, step, asks] : users) {
            FrmCreateUser w(s);
            got << asked(w, [&, step = step] { step(w); }) + QStringLiteral(": ") + QLatin1String(what);
            expect(what, asks);
        }
        QCOMPARE(got.join(QLatin1Char('\n')), wanted.join(QLatin1Char('\n')));
        // All cases share one company. The right ticked but not saved left no trace, and the one
        // ticked and saved added viewing to the default lock, giving 11000.
        QCOMPARE(rightsOf(f, QStringLiteral("OPER"), QStringLiteral("Contract Specification")), QStringLiteral("11000"));
    }

    // The password's rules were told only by the refusal after Save: they
    // stand beside the password box from the start.
    void thePasswordRulesStandBesideTheBox()
    {
        ShellFixture f;
        ScopedRecorder rec;
        Session s;
        s.con3 = f.t.openAnother();
        FrmCreateUser form(s);
        form.show();
        auto *rule = form.findChild<QLabel *>(QStringLiteral("Label10"));
        // A label counts as visible only when the window around it is shown too, so the form has
        // to be shown first. No save is tried: the rule must be readable before anything is
        // refused.
        QVERIFY(rule && rule->isVisible());
        QCOMPARE(rule->text(), QStringLiteral("6 or 7 characters, with a digit and a capital letter (A-Z)"));
        QCOMPARE(rule->parentWidget(), form.TxtPassword->parentWidget());
        if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
            form.grab().save(QDir(pictures).filePath(QStringLiteral("FrmCreateUser.png")));
        QVERIFY(rec.texts().isEmpty());
    }

    void userMaintenance()
    {
        ShellFixture f;
        ScopedRecorder rec;
        Session s;
        s.con3 = f.t.openAnother();
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("USE")};
        s.exchange = QStringLiteral("USE");
        FrmCreateUser form(s);
        // The box starts on the exchange of the session, USE, and not on the first in the list,
        // which is NSE.
        QCOMPARE(form.Combo2->currentText(), QStringLiteral("USE"));
        form.TxtLogonName->setText(QStringLiteral("clerk"));
        form.showUser();
        form.TxtUserName->setText(QStringLiteral("Clerk One"));
        // Long enough and with a digit, but without a capital letter, so the rule refuses it. The
        // form must keep the other entries, as the name check below shows, so that only the
        // password has to be typed again.
        form.TxtPassword->setText(QStringLiteral("abc123"));
        form.Text4->setText(QStringLiteral("3"));
        form.saveEntry();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Password must be AlphaNumeric")});
        QCOMPARE(form.TxtUserName->text(), QStringLiteral("Clerk One"));
        form.TxtPassword->setText(QStringLiteral("Abc123"));
        form.saveEntry();
        QCOMPARE(rec.last(), QStringLiteral("User Created Successfully."));
        QVERIFY(form.TxtLogonName->text().isEmpty());
        {
            // The braces end the query before the form saves again, so no read is still open on
            // the table while the other connection writes to it.
            auto q = f.db().query(QStringLiteral("SELECT PASSWRD1, RECORDID, UNLOCKVOU, GRPCODE, USEUNLOCKDAYS, MULTILOGIN "
                                                 "FROM {USERFILE} WHERE USERID = 'CLERK'"));
            QVERIFY(q.next());
            // The password was typed as Abc123 and is verified as ABC123: passwords are kept in
            // capitals, though the rule looks at them as typed. The user id is stored in capitals
            // too, since clerk is found as CLERK.
            QVERIFY(verifyPassword(QStringLiteral("ABC123"), q.text(0)));
            QCOMPARE(q.text(1), QStringLiteral("01"));
            QVERIFY(q.isNull(2));
            QVERIFY(q.isNull(3));
            QCOMPARE(q.integer(4), 3);
            QCOMPARE(q.text(5), QStringLiteral("N"));
        }

        // saved again without a password: the password stays, voucher unlock days become 0
        form.TxtLogonName->setText(QStringLiteral("CLERK"));
        form.showUser();
        QCOMPARE(form.TxtUserName->text(), QStringLiteral("Clerk One"));
        // showUser does not bring the password back, and an empty box on an existing user means no
        // change. If it were stored as typed, each correction of a name would lock the user out.
        form.saveEntry();
        QCOMPARE(rec.last(), QStringLiteral("User Detail Updated Successfully"));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {USERFILE} WHERE USERID = 'CLERK' AND UNLOCKVOU = 0")), 1);
        QVERIFY(verifyPassword(QStringLiteral("ABC123"),
                               f.db().scalar(QStringLiteral("SELECT PASSWRD1 FROM {USERFILE} WHERE USERID = 'CLERK'")).toString()));

        // incomplete detail resets the form and stores nothing
        form.TxtLogonName->setText(QStringLiteral("NEWONE"));
        // The user's name is missing, so the detail is incomplete although the password keeps the
        // rule.
        form.TxtPassword->setText(QStringLiteral("Abc123"));
        form.saveEntry();
        QCOMPARE(rec.last(), QStringLiteral("Incomplete Detail."));
        QVERIFY(!userExists(f.db(), QStringLiteral("NEWONE")));
    }

    void deletedUsersRightsAreNotInherited()
    {
        ShellFixture f;
        ScopedRecorder rec;
        giveRights(f, QStringLiteral("OPER"));
        f.db().exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = '01111' WHERE USERID = 'OPER'"));
        // Gives OPER a row of client-field rights as well, so that the delete has something to
        // remove in both tables.
        saveClientFields(f.db(), QStringLiteral("OPER"), {});
        Session s;
        s.con3 = f.t.openAnother();
        FrmCreateUser form(s);
        form.TxtLogonName->setText(QStringLiteral("oper"));
        rec.answers = {false};
        form.removeUser();
        QVERIFY(userExists(f.db(), QStringLiteral("OPER")));
        form.removeUser();
        QCOMPARE(rec.last(), QStringLiteral("User deleted."));
        QVERIFY(!userExists(f.db(), QStringLiteral("OPER")));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {CUMNUFILE} WHERE USERID = 'OPER'")), 0);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {CLNTSEC} WHERE USERID = 'OPER'")), 0);
        // a new user of the same id starts from the default rights
        f.addUser(QStringLiteral("OPER"), QStringLiteral("NEW123A"), QStringLiteral("01"));
        // The login writes fresh rows because none are left for the id. Had the old ones stayed,
        // the sync would have kept them at 01111, and the new user would have had the rights of
        // the deleted one.
        auto m = loggedIn(QStringLiteral("OPER"), QStringLiteral("NEW123A"));
        QCOMPARE(rightsOf(f, QStringLiteral("OPER"), QStringLiteral("Trade Import")), QStringLiteral("10000"));
    }

    // A single-login user whose session was killed stayed locked out for good:
    // the same machine logs in again, and the administrator clears the mark.
    void aKilledSessionsMarkIsClearedByTheAdministrator()
    {
        ShellFixture f;
        ScopedRecorder rec;
        f.db().exec(QStringLiteral("UPDATE {USERFILE} SET MULTILOGIN = 'N' WHERE USERID = 'OPER'"));
        app::MachineId a{QStringLiteral("WS1"), QStringLiteral("10.0.0.1")}, b{QStringLiteral("WS2"), QStringLiteral("10.0.0.2")};
        // A login that succeeds leaves the machine's mark on the user. With MULTILOGIN at N the
        // mark decides the next login: the same machine may come back, and any other gets
        // MultipleLogin until the mark is gone.
        QCOMPARE(runLogin(f.db(), QStringLiteral("OPER"), QStringLiteral("OPER12A"), a).outcome, LoginOutcome::Ok);
        // killed: no log-out; the same machine comes back, another is refused
        QCOMPARE(runLogin(f.db(), QStringLiteral("OPER"), QStringLiteral("OPER12A"), a).outcome, LoginOutcome::Ok);
        QCOMPARE(runLogin(f.db(), QStringLiteral("OPER"), QStringLiteral("OPER12A"), b).outcome, LoginOutcome::MultipleLogin);

        Session s;
        s.con3 = f.t.openAnother();
        FrmCreateUser form(s);
        form.TxtLogonName->setText(QStringLiteral("oper"));
        form.showUser();
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("Label8"))->text(), a.address());
        // The first click is answered No and must keep the mark; the second gets the default Yes
        // and clears it. Only then can machine b log in.
        rec.answers = {false};
        form.Command8->click();
        QCOMPARE(machineMark(f.db(), QStringLiteral("OPER")), a.address());
        form.Command8->click();
        QCOMPARE(rec.last(), QStringLiteral("Login mark cleared"));
        QCOMPARE(rec.shownInsideTransaction(), QStringList());
        QCOMPARE(runLogin(f.db(), QStringLiteral("OPER"), QStringLiteral("OPER12A"), b).outcome, LoginOutcome::Ok);
    }

    void dataLockDateOfAnExchange()
    {
        ShellFixture f;
        ScopedRecorder rec;
        Session s;
        s.con3 = f.t.openAnother();
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("USE")};
        s.exchange = QStringLiteral("NSE");
        FrmCreateUser form(s);
        form.Text5->setText(QStringLiteral("31-03-2026"));
        form.changeDataLock();
        QCOMPARE(rec.last(), QStringLiteral("Data Lock Date Changed Successfully"));
        // The date belongs to one exchange: NSE, taken from the session, gets it, and USE still
        // has none, which is read as an invalid date.
        QCOMPARE(app::exchangeLockDate(f.db(), QStringLiteral("NSE")), QDate(2026, 3, 31));
        QVERIFY(!app::exchangeLockDate(f.db(), QStringLiteral("USE")).isValid());
        // The user's own lock date lies the given number of days before that of the exchange: five
        // days before 31-03-2026 is 26-03-2026.
        form.Text4->setText(QStringLiteral("5"));
        form.showUserLockDate();
        QCOMPARE(form.Text6->text(), QStringLiteral("26-03-2026"));
        // An empty date means taking the lock off, which is asked first. No keeps 31-03-2026, and
        // the second call, answered Yes, leaves no date.
        form.Text5->clear();
        rec.answers = {false};
        form.changeDataLock();
        QCOMPARE(app::exchangeLockDate(f.db(), QStringLiteral("NSE")), QDate(2026, 3, 31));
        form.changeDataLock();
        QVERIFY(!app::exchangeLockDate(f.db(), QStringLiteral("NSE")).isValid());
    }

    void passwordChange()
    {
        ShellFixture f;
        ScopedRecorder rec;
        Session s;
        s.con3 = f.t.openAnother();
        s.LoginUser = QStringLiteral("OPER");
        FrmPasswordChange form(s);
        form.show();
        // The rule the save holds it to stands beside the box.
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("Label1"))->text(), passwordRuleHint());
        const QString before = f.db().scalar(QStringLiteral("SELECT PASSWRD1 FROM {USERFILE} WHERE USERID = 'OPER'")).toString();
        // The two entries differ only in case, and the comparison counts that. Both boxes are
        // emptied by the refusal, which is why the next call, without new typing, is the case of a
        // blank password.
        form.NewPass->setText(QStringLiteral("SECRET9"));
        form.ConfPass->setText(QStringLiteral("secret9"));
        form.changePassword();
        QCOMPARE(rec.last(), QStringLiteral("Both Password Not Same."));
        QVERIFY(form.NewPass->text().isEmpty() && form.ConfPass->text().isEmpty());
        // an empty password would lock the user out for good: refused
        form.changePassword();
        QCOMPARE(rec.last(), QStringLiteral("Password can not be blank."));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT PASSWRD1 FROM {USERFILE} WHERE USERID = 'OPER'")).toString(), before);
        // A password outside the rule was stored as typed; now it is held
        // to the user maintenance's rule, and the window stays for another.
        for (const char *typed : {"secret9", "SECRETS", "SEC9"}) {
            // The three break the rule one way each: no capital letter, no digit, and only four
            // characters. The expected text comes from passwordRuleMessage, which must have a
            // message for each of them, as its result is used without a check.
            form.NewPass->setText(QString::fromLatin1(typed));
            form.ConfPass->setText(QString::fromLatin1(typed));
            form.changePassword();
            QCOMPARE(rec.last(), *passwordRuleMessage(QString::fromLatin1(typed)));
            QVERIFY(form.isVisible());
        }
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT PASSWRD1 FROM {USERFILE} WHERE USERID = 'OPER'")).toString(), before);
        if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
            form.grab().save(QDir(pictures).filePath(QStringLiteral("frmpasswordchange.png")));
        // It stayed open after a change; now it closes once the change is told.
        form.NewPass->setText(QStringLiteral("SECRET9"));
        form.ConfPass->setText(QStringLiteral("SECRET9"));
        form.changePassword();
        QCOMPARE(rec.last(), QStringLiteral("Password Change Successfully."));
        QVERIFY(!form.isVisible());
        // The proof that the change was stored is a login with the new password through the
        // ordinary check, and not a look at the stored value.
        QCOMPARE(runLogin(f.db(), QStringLiteral("OPER"), QStringLiteral("SECRET9"), test::testMachine()).outcome,
                 LoginOutcome::Ok);
    }

    void clientFieldRights()
    {
        ShellFixture f;
        ScopedRecorder rec;
        f.addUser(QStringLiteral("CLERK"), QStringLiteral("CLERK1A"), QStringLiteral("01"));
        // A row left for an id that is no user. It stands there to see whether copying to all
        // users clears it away.
        f.db().exec(QStringLiteral("INSERT INTO {CLNTSEC} (USERID, ITAXNO) VALUES ('GHOST', 'F')"));
        Session s;
        s.con3 = f.t.openAnother();
        s.LoginUser = QStringLiteral("oper");
        Clntsec form(s);
        QCOMPARE(form.Combo1->currentText(), QStringLiteral("OPER"));
        QCOMPARE(form.Combo4->itemText(form.Combo4->count() - 1), QStringLiteral("ALL"));
        // Nothing has been saved for OPER yet, and the form then shows every field as allowed. The
        // session's user, given in small letters, is found as OPER.
        for (int r = 0; r < ClientFieldCount; ++r)
            QCOMPARE(form.Grid1->item(r, 0)->checkState(), Qt::Checked);
        QCOMPARE(form.Grid1->item(5, 1)->text(), QStringLiteral("STAMPDUTY"));
        // Check1 is the state that tickAllFields gives to every row, so unticked it clears them
        // all. The one tick set afterwards is on field 0, which the stored text TFF then shows as
        // its first letter.
        form.Check1->setChecked(false);
        form.tickAllFields();
        form.Grid1->item(0, 0)->setCheckState(Qt::Checked);
        // Saved twice on purpose: the second save must replace the row, and the count of 1 shows
        // that it does not add another.
        form.saveFieldRights();
        form.saveFieldRights();
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {CLNTSEC} WHERE USERID = 'OPER'")), 1);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT ITAXNO || BRANCHIND || PHNOS FROM {CLNTSEC} WHERE USERID = 'OPER'")).toString(),
                 QStringLiteral("TFF"));

        form.Combo3->setCurrentText(QStringLiteral("OPER"));
        form.Combo4->setCurrentText(QStringLiteral("ALL"));
        form.copyFieldRights();
        QCOMPARE(rec.last(), QStringLiteral("Security copied successfully."));
        // ALL means the users that exist: the row of GHOST goes, and the three rows are those of
        // ADMIN, OPER and CLERK. Each has BRANCHIND at F, as copied from OPER.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {CLNTSEC} WHERE USERID = 'GHOST'")), 0);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {CLNTSEC} WHERE BRANCHIND = 'F'")), 3);
        QCOMPARE(loadClientFields(f.db(), QStringLiteral("nobody"), true)[0], false);
    }

    // Making a user, copying or giving rights and changing a password left
    // no row anywhere: who had done it could not be told afterwards. Each
    // now leaves one in the activity log with the change, naming the
    // program's user and the session's database role (none on a company
    // file).
    void everyChangeOfUsersAndRightsLeavesARow()
    {
        ShellFixture f;
        db::Database &db = f.db();
        // Tells the connection who is working and from where. The changes below are made on this
        // same connection and are not told the user, so the name ADMIN in each log row can come
        // only from here.
        schema::setAuditIdentity(db, QStringLiteral("ADMIN"), QStringLiteral("WS12"), QStringLiteral("kovra"));
        SyncMenuRights(db, menuEntries(), QStringLiteral("ADMIN"), QStringLiteral("00"));
        UserDetail anita;
        anita.loginName = QStringLiteral("anita");
        anita.userName = QStringLiteral("Anita");
        anita.password = QStringLiteral("ANITA1A");
        const std::array<bool, ClientFieldCount> fields{};
        struct Case {
            const char *topic, *says;
            std::function<void()> change;
        };
        // The order counts, since each case works on what the earlier ones left. The same detail
        // makes the user first and then changes it, the copy gives ANITA the rows that loadRights
        // reads next, and the removal has to come last.
        const QList<Case> cases{
            {"USER_CREATED", "User ANITA (Anita) made", [&] { saveUser(db, anita); }},
            {"USER_CHANGED", "User ANITA changed, and the password", [&] { saveUser(db, anita); }},
            {"RIGHTS_COPIED", "Menu rights of ADMIN copied to ANITA", [&] { copyRights(db, QStringLiteral("ADMIN"), QStringLiteral("ANITA")); }},
            {"RIGHTS_CHANGED", "Menu rights of ANITA saved",
             [&] { saveRights(db, QStringLiteral("ANITA"), loadRights(db, QStringLiteral("ANITA"), QStringLiteral("A"))); }},
            {"RIGHTS_CHANGED", "Menu entry A01 locked for all users", [&] { lockForAllUsers(db, QStringLiteral("A01"), QStringLiteral("0")); }},
            {"RIGHTS_CHANGED", "Menu entry A01 set to 01111 for all users",
             [&] { saveForAllUsers(db, QStringLiteral("A01"), QStringLiteral("0"), QStringLiteral("01111")); }},
            {"RIGHTS_CHANGED", "Client-field rights of ANITA saved", [&] { saveClientFields(db, QStringLiteral("ANITA"), fields); }},
            {"RIGHTS_COPIED", "Client-field rights of ANITA copied to OPER", [&] { copyClientFields(db, QStringLiteral("ANITA"), QStringLiteral("OPER")); }},
            {"RIGHTS_CHANGED", "Voucher-entry groups of ANITA saved",
             [&] { masters::saveGroupGrants(db, masters::GroupRight::VoucherEntry, QStringLiteral("ANITA"), {}, QStringLiteral("00")); }},
            {"USER_CHANGED", "Machine mark of OPER cleared",
             [&] {
                 // Puts a mark there first, so that there is one to clear. This direct UPDATE must
                 // not leave a log row of its own, because the loop accepts exactly one row for
                 // each case.
                 db.exec(QStringLiteral("UPDATE {USERFILE} SET MACHINEIP = 'WS9(10.0.0.9)' WHERE USERID = 'OPER'"));
                 clearMachineMark(db, QStringLiteral("OPER"));
             }},
            {"PASSWORD_CHANGED", "Password of ANITA changed by the user",
             [&] { changeOwnPassword(db, QStringLiteral("ANITA"), QStringLiteral("NEW123A"), QStringLiteral("NEW123A")); }},
            {"USER_DELETED", "User ANITA removed", [&] { deleteUser(db, QStringLiteral("ANITA")); }},
        };
        const QString role = db.scalar(QStringLiteral("SELECT {SESSION_ROLE}")).toString();
        for (const Case &c : cases) {
            // Remembers the highest id before the change, so that only rows written by it are
            // read. COALESCE gives 0 while the log is still empty.
            const qint64 last = db.scalar(QStringLiteral("SELECT COALESCE(MAX(LOG_ID), 0) FROM {USER_ACTIVITY_LOG}")).toLongLong();
            c.change();
            db::Query q = db.query(QStringLiteral("SELECT LOG_TOPIC, LOG_DESC, LOG_USER, DB_ROLE FROM {USER_ACTIVITY_LOG} WHERE LOG_ID > ?"), {last});
            QVERIFY2(q.next(), c.says);
            QCOMPARE(q.text(0), QString::fromLatin1(c.topic));
            // Only the beginning is compared, so a description may go on with details. The role is
            // compared with what the connection itself reports, so the check holds with or without
            // database roles.
            QVERIFY2(q.text(1).startsWith(QLatin1String(c.says)), qPrintable(q.text(1)));
            QCOMPARE(q.text(2), QStringLiteral("ADMIN"));
            QCOMPARE(q.text(3), role);
            QVERIFY2(!q.next(), c.says);
        }
    }

    void confirmationBoxesNeverKeepAnOldAnswer()
    {
        MessageFrm box;
        // Stands in for the user: it presses Command1 when the box carries the property press, and
        // otherwise closes the window. The object's name is checked before the cast, since the
        // same runner also gets the FrmMsgBox further down.
        ui::ScopedModalRunner runner([](QDialog &d) {
            d.show();
            if (d.objectName() == QLatin1String("MessageFrm") && d.property("press").toBool())
                static_cast<MessageFrm &>(d).Command1->click();
            else
                d.close(); // the window's own close button
            return d.result();
        });
        box.setProperty("press", true);
        ui::runModal(box);
        QVERIFY(box.BILL_OK);
        // The same box is run again without a press. BILL_OK was set by the first run and has to
        // be reset when the second one starts or closes, or the caller would take the old yes for
        // a new one.
        box.setProperty("press", false);
        ui::runModal(box);
        QVERIFY(!box.BILL_OK);

        FrmMsgBox msg;
        msg.Pic_Warn->setVisible(true);
        ui::runModal(msg);
        QCOMPARE(msg.v_status, QStringLiteral("Cancel"));
        // The message is closed by now, so isVisible would be false in any case. isVisibleTo asks
        // whether the picture would show if the window did, and so finds a warning left on for the
        // next message.
        QVERIFY(!msg.Pic_Warn->isVisibleTo(&msg));
    }
};

// The moc file has to be included after the class: Q_OBJECT stands in a .cpp here, and the code
// moc writes for it needs the whole class to be defined above.
KOVRA_TEST(RightsAndUsersTest)
#include "RightsAndUsersTest.moc"
