/*
 * Drives the forms for user ids, trading members and client groups through their boxes and
 * buttons, then checks messages, grids and tables. UserIds supplies a database with two clients
 * and a session whose connection the forms use; type and click reach the widgets by object name. A
 * ScopedRecorder made before the form collects the messages it shows. Tables are read over the
 * test's own connection, so the checks see what the form has committed.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "clients/forms/cruser.h"
#include "clients/forms/tmmaster.h"
#include "clients/forms/clntgroup.h"
#include "clients/ClientGroups.h"
#include "ui/EditGrid.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "ui/Grid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kovra;
using namespace kovra::clients;

namespace {

struct UserIds {
    test::TestDb t;
    Session session;
    UserIds()
    {
        for (const char *c : {"C001", "C002"})
            t.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                        QVariantList{QString::fromLatin1(c), QString(QStringLiteral("CLIENT ") + QString::fromLatin1(c))});
        session.con3 = t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE")};
        session.exchange = QStringLiteral("NSE");
    }
    // Counts the whole table, so listed codes are included along with user ids.
    int rows() { return t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBRANCHFILE}")).toInt(); }
};

// Boxes are filled in the order given and the others keep their text. setText does not count as
// leaving a box, so a check made on leaving has to be called by the test, as with clientLeft().
void type(QWidget &form, std::initializer_list<std::pair<const char *, const char *>> boxes)
{
    // The name must match a QLineEdit of the form exactly, since findChild returns null otherwise
    // and the result is used at once.
    for (const auto &[name, text] : boxes)
        form.findChild<QLineEdit *>(QString::fromLatin1(name))->setText(QString::fromLatin1(text));
}

// click() runs the connected slots before it returns, so results can be checked on the next line.
// QAbstractButton covers push buttons and radio buttons.
void click(QWidget &form, const char *name) { form.findChild<QAbstractButton *>(QString::fromLatin1(name))->click(); }

} // namespace

class cruserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Save and Delete say what they changed: a refused clash, a listed code
    // saved again and a delete that finds no row all said "Successfully".
    void saveAndDeleteSayWhatTheyChanged()
    {
        UserIds c;
        ScopedRecorder rec;
        cruser form(c.session);
        type(form, {{"Text1", "300"}, {"Text2", "C001"}, {"Text4", "C002"}});
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Branch ID Details Saved Successfully"));
        auto *grid = form.findChild<ui::Grid *>(QStringLiteral("Grid1"));
        // The heading counts as a row, so one saved user id makes two.
        QCOMPARE(grid->rows(), 2);
        QCOMPARE(grid->cellText(1, 1), QStringLiteral("300"));

        // 0300 and 300 are the same user id but for the leading zero, so saving it for another
        // client is refused and names the stored 300.
        type(form, {{"Text1", "0300"}, {"Text2", "C002"}});
        click(form, "Command2");
        QVERIFY2(rec.last().contains(QLatin1String("user id 300")), qPrintable(rec.last()));
        QCOMPARE(c.rows(), 1);

        // The client boxes are emptied because they would keep their text. Delete then finds
        // nothing for 0300, although the save above held it to clash with 300.
        type(form, {{"Text1", "0300"}, {"Text2", ""}, {"Text4", ""}});
        click(form, "Command3");
        QCOMPARE(rec.last(), QStringLiteral("No row of 0300 matches: nothing was deleted."));

        form.findChild<QRadioButton *>(QStringLiteral("Option4"))->click();
        // Only the heading is left: the user id saved before is not shown under this option.
        QCOMPARE(grid->rows(), 1);
        // The first round adds K1 and the second finds it listed, so the table grows by one row,
        // from one to two.
        for (int i = 0; i < 2; ++i) {
            type(form, {{"Text1", "K1"}});
            click(form, "Command2");
        }
        QCOMPARE(rec.last(), QStringLiteral("The code K1 is already listed: nothing was changed."));
        QCOMPARE(c.rows(), 2);

        form.findChild<QRadioButton *>(QStringLiteral("Option1"))->click();
        // Row 0 is the heading, so this picks user id 300; its boxes are filled from the grid,
        // which the delete below relies on.
        form.pickRow(1);
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text3"))->text(), QStringLiteral("CLIENT C001"));
        click(form, "Command3");
        QCOMPARE(rec.last(), QStringLiteral("Branch ID Details Deleted Sucessfully"));
        // The row that remains is the listed code K1.
        QCOMPARE(c.rows(), 1);
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // Boxes take no more than their columns hold; the search narrows the grid.
    void boxesAndSearch()
    {
        UserIds c;
        ScopedRecorder rec;
        // Saved before the form is made, so that its first load already shows them: three rows and
        // the heading make four.
        for (const char *user : {"300", "310", "400"})
            saveTerminalMapping(c.t.db(), {QStringLiteral("NSE"), TerminalKind::Plain, QString::fromLatin1(user), QStringLiteral("C001")});
        cruser form(c.session);
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text1"))->maxLength(), 12);
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text2"))->maxLength(), 10);
        auto *grid = form.findChild<ui::Grid *>(QStringLiteral("Grid1"));
        QCOMPARE(grid->rows(), 4);
        // 300 and 310 begin with 3 and 400 does not, which leaves two rows and the heading.
        type(form, {{"Text8", "3"}});
        QCOMPARE(grid->rows(), 3);
        type(form, {{"Text2", "ZZ"}});
        try {
            form.clientLeft();
            QFAIL("an unknown client was taken");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("Invalid Client Code"));
        }
        // The refusal also empties the box, so the unknown code cannot be saved afterwards.
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text2"))->text(), QString());
    }

    // Each area of the TM master saves, refuses a clash and deletes on its
    // own table, saying what it changed.
    void tmmasterAreas()
    {
        UserIds c;
        c.session.LoginUser = QStringLiteral("OPER1");
        ScopedRecorder rec;
        tmmaster form(c.session);
        type(form, {{"txtTMID", "500"}, {"txtClientCode", "C001"}});
        click(form, "Command1");
        type(form, {{"txtTMID", "500"}, {"txtClientCode", "C002"}});
        click(form, "Command1");
        type(form, {{"Text2", "CP1"}, {"Text4", "C001"}});
        click(form, "Command7");
        form.findChild<QRadioButton *>(QStringLiteral("Option2"))->click();
        type(form, {{"Text10", "CP1"}, {"Text11", "500"}, {"Text9", "C002"}});
        click(form, "Command12");
        // No row holds CP9, so the delete gets past its question and then reports that nothing
        // matched.
        type(form, {{"Text2", "CP9"}, {"Text4", "C001"}});
        click(form, "Command6");
        // Five clicks give six messages, because the delete shows its question before its outcome.
        QCOMPARE(rec.texts(), (QStringList{"Updated Successfully",
                                           "This mapping clashes with the TM master row (TM id 500 client C001): one trade would match "
                                           "both. Change or delete that row first.",
                                           "Updated Successfully", "Updated Successfully", "Are you sure to delete?",
                                           "No such mapping: nothing was deleted."}));
        QCOMPARE(form.findChild<ui::Grid *>(QStringLiteral("Grid3"))->cellText(1, 5), QStringLiteral("C002"));
        QCOMPARE(c.t.db().scalar(QStringLiteral("SELECT RECORDFLAG FROM {CP_TMMST}")).toString(), QStringLiteral("CPTM"));
        type(form, {{"txtTMID", "500"}, {"txtClientCode", "C001"}});
        click(form, "Command3");
        QCOMPARE(rec.last(), QStringLiteral("Record Deleted Successfully."));
        // The count is zero because the row for C002 was refused earlier and only C001 was there
        // to delete.
        QCOMPARE(c.t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {TMMASTER}")).toInt(), 0);

        // Every change is logged with its user; the refused save and the
        // delete that found nothing are not.
        QStringList log;
        auto q = c.t.db().query(QStringLiteral("SELECT ACTION, TABLENAME, MAPPING, LOGIN_USERID FROM {CUMAPPING_LOG}"));
        while (q.next())
            log << QStringLiteral("%1 %2 (%3) %4").arg(q.text(0), q.text(1), q.text(2).trimmed(), q.text(3));
        // The log is read without an order, so it is sorted before the comparison.
        log.sort();
        QCOMPARE(log, (QStringList{"DELETE TMMASTER (TM id 500 client C001) OPER1", "SAVE CP_TMMST (CP code CP1 TM id 500 client C002) OPER1",
                                   "SAVE TMMASTER (TM id 500 client C001) OPER1", "SAVE TM_CUST (CP code CP1 client C001) OPER1"}));
    }

    // A group shown, an unknown code refused as its cell is left, the rest saved.
    void clientGroupForm()
    {
        UserIds c;
        ScopedRecorder rec;
        saveGroup(c.t.db(), QStringLiteral("CONTRA"), {QStringLiteral("C001")});
        clntgroup form(c.session);
        type(form, {{"Text1", "CONTRA"}});
        ui::EditGrid *grid = form.grid();
        QCOMPARE(grid->text(1, 2), QStringLiteral("CLIENT C001"));
        click(form, "Command3");
        // Unlike the grid of user ids, this count leaves out the heading: one member and the new
        // empty row make two.
        QCOMPARE(grid->rowCount(), 2);
        QVERIFY(!grid->locked(2, 1));
        // The name cell is locked because its text follows from the code typed beside it.
        QVERIFY(grid->locked(2, 2));
        grid->enterText(2, 1, QStringLiteral("zz9"));
        // Moving to another cell is what sets off the check of the code just entered.
        grid->moveTo(2, 2);
        QCOMPARE(rec.last(), QStringLiteral("Invalid Client Code!"));
        QCOMPARE(grid->text(2, 1), QString());
        // The code is typed in lower case and still finds C002.
        grid->enterText(2, 1, QStringLiteral("c002"));
        grid->moveTo(2, 2);
        QCOMPARE(grid->text(2, 2), QStringLiteral("CLIENT C002"));
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Client Group Successfully Updated"));
        QCOMPARE(groupMembers(c.t.db(), QStringLiteral("CONTRA")).size(), 2);
        // After a save the group box is empty again, ready for another group.
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QString());
    }
};

KOVRA_TEST(cruserTest)
#include "cruserTest.moc"
