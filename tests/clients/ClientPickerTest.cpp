/*
 * Checks how clients and terminal user ids are looked up and chosen, first as plain searches and
 * then through the dialogs. Parties supplies a small client master with bank accounts and a
 * session on the same database, and each case builds its own. The search cases call clientList()
 * directly, while the others work the real forms through their named controls. Where a form opens
 * the picker modally, a scoped runner stands in for the user and decides how the dialog ends.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "masters/forms/clienthelp.h"
#include "clients/Mappings.h"
#include "clients/forms/cruser.h"
#include "clients/forms/useridhelp.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "masters/ClientPickers.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace kovra;
using namespace kovra::clients;
using namespace kovra::masters;
using masters::ClientPickers::ClientSearch;

namespace client_picker_test {

// The database is declared before the session, so it is built first and destroyed last;
// session.con3 is a connection to it.
struct Parties {
    test::TestDb t;
    Session session;
    Parties()
    {
        // The rows overlap on purpose: G1 and BR1 have two clients each but only C001 in common.
        // CASH has no group or branch, so it drops out as soon as either is asked for.
        const char *rows[][6] = {
            // code, name, group, branch, e-mail, group client
            {"C001", "Abel Shah", "G1", "BR1", "abel@x.in", "GC1"},
            {"C002", "ABC LTD", "G1", "BR2", "accounts@abc.in", "GC1"},
            {"C003", "Bina Rao", "G2", "BR1", "", "GC2"},
            {"CASH", "CASH IN HAND", "", "", "", ""},
        };
        for (const auto &r : rows)
            t.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GROUPCODE, BRANCHIND, EMAILNO, GROUPCLIENT) "
                                       "VALUES (?, ?, ?, ?, ?, ?)"),
                        QVariantList{QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2]),
                                     QString::fromLatin1(r[3]), QString::fromLatin1(r[4]), QString::fromLatin1(r[5])});
        // C001 has two accounts, C003 one and C002 none, so a bank search repeats one client and
        // leaves another out.
        for (const auto &[code, account] : {std::pair{"C001", "111"}, std::pair{"C001", "222"}, std::pair{"C003", "113"}})
            t.db().exec(QStringLiteral("INSERT INTO {BANKDETAILS} (CLIENTCODE, BANKACNO, BANKNAME) VALUES (?, ?, ?)"),
                        QVariantList{QString::fromLatin1(code), QString::fromLatin1(account), QString(QStringLiteral("BANK ") + QString::fromLatin1(account))});
        session.con3 = t.openAnother();
        session.exchanges = {QStringLiteral("NSE")};
        session.exchange = QStringLiteral("NSE");
    }
};

// code (and bank account, for a bank search) of each row listed
QStringList listed(db::Database &db, const ClientSearch &s)
{
    QStringList out;
    // In these rows column 1 is the client code and column 4 the bank account, giving entries such
    // as C001/111. They are sorted afterwards, so the cases check which rows are found and not
    // their order.
    for (const QStringList &row : masters::ClientPickers::clientList(db, s))
        out << (s.field == QLatin1String("BankAcNo") ? row.value(1) + QLatin1Char('/') + row.value(4) : row.value(1));
    out.sort();
    return out;
}

} // namespace client_picker_test
using client_picker_test::Parties;

class ClientPickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void search_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("userBranch"); // a branch-restricted user's branch; empty: every branch
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("every account") << "Name" << "" << "" << "" << "" << QStringList{"C001", "C002", "C003", "CASH"};
        // The text is matched from the start of the name without regard to case: AB finds both
        // Abel Shah and ABC LTD.
        QTest::newRow("name in any case") << "Name" << "AB" << "" << "" << "" << QStringList{"C001", "C002"};
        // The % keeps its meaning as a wildcard, so %RAO reaches the end of Bina Rao, which RAO
        // alone would not match from the start.
        QTest::newRow("typed % finds inside") << "Name" << "%RAO" << "" << "" << "" << QStringList{"C003"};
        QTest::newRow("code") << "Code" << "C00" << "" << "" << "" << QStringList{"C001", "C002", "C003"};
        QTest::newRow("e-mail upper-cased") << "Email Id" << "ACC" << "" << "" << "" << QStringList{"C002"};
        QTest::newRow("group client") << "GroupClient" << "GC1" << "" << "" << "" << QStringList{"C001", "C002"};
        QTest::newRow("a line per bank account") << "BankAcNo" << "" << "" << "" << "" << QStringList{"C001/111", "C001/222", "C003/113"};
        // The text applies to the account number here: 11 finds 111 and 113 but not 222.
        QTest::newRow("bank account prefix") << "BankAcNo" << "11" << "" << "" << "" << QStringList{"C001/111", "C003/113"};
        // G1 alone would give C001 and C002, and BR1 alone C001 and C003. Both conditions must
        // hold, with the spaces around them ignored.
        QTest::newRow("group and branch, trimmed") << "Name" << "" << " G1 " << "BR1 " << "" << QStringList{"C001"};
        QTest::newRow("branch on a bank search") << "BankAcNo" << "" << "" << "BR1" << "" << QStringList{"C001/111", "C001/222", "C003/113"};
        QTest::newRow("nothing matches") << "Name" << "" << "G9" << "" << "" << QStringList{};
        QTest::newRow("branch user sees its branch") << "Name" << "" << "" << "" << "BR2" << QStringList{"C002"};
        // The branch asked for does not replace the user's own. Both apply, and no client is in
        // BR1 and BR2 at once.
        QTest::newRow("branch user, other branch asked") << "Name" << "" << "" << "BR1" << "BR2" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, group);
        QFETCH(QString, branch);
        QFETCH(QString, userBranch);
        QFETCH(QStringList, codes);
        Parties p;
        ClientSearch s;
        s.field = field;
        s.text = text;
        s.group = group;
        s.branch = branch;
        // The restriction takes the flag and the branch together, so both are set only for the
        // rows that name a user's branch.
        if (!userBranch.isEmpty()) {
            s.userFlag = QStringLiteral("BRANCH");
            s.userBranch = userBranch;
        }
        QCOMPARE(client_picker_test::listed(p.t.db(), s), codes);
    }

    // Typed and pasted text is upper-cased; only the selector column
    // chooses; Esc and Close choose nothing.
    void pickerChoosesOnlyOnPurpose()
    {
        Parties p;
        p.session.USERFLAG = QStringLiteral("BRANCH");
        p.session.BRANCHNAME = QStringLiteral("BR1");
        clienthelp picker(p.session);
        auto *grid = picker.findChild<ui::Grid *>(QStringLiteral("DataGrid1"));
        // cells() counts data rows without the header. CASH and C002 are missing because the
        // session's user is tied to BR1.
        QCOMPARE(grid->cells()->rowCount(), 2); // C001 and C003 of BR1
        QCOMPARE(picker.findChild<QComboBox *>(QStringLiteral("Combo2"))->currentText(), QStringLiteral("Name"));
        auto *search = picker.findChild<QLineEdit *>(QStringLiteral("Text1"));
        // Goes through the clipboard because pasted text reaches the box by another way than typed
        // keys, and must come out in upper case as well. BI then leaves Bina Rao as the only row.
        QApplication::clipboard()->setText(QStringLiteral("bi"));
        search->paste();
        QCOMPARE(search->text(), QStringLiteral("BI"));
        QCOMPARE(grid->cells()->rowCount(), 1);

        // The same row is clicked twice, first in column 1, which must choose nothing, then in the
        // selector column 0. The empty v_client in between shows that the second click made the
        // choice.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        QVERIFY(picker.v_client.isEmpty());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
        QCOMPARE(picker.v_client, QStringLiteral("C003"));
        QCOMPARE(picker.v_clname, QStringLiteral("Bina Rao"));
        QCOMPARE(picker.result(), int(QDialog::Accepted));

        clienthelp again(p.session);
        QTest::keyClick(&again, Qt::Key_Escape);
        QCOMPARE(again.result(), int(QDialog::Rejected));
        QVERIFY(again.v_client.isEmpty() && again.v_clname.isEmpty());
    }

    // A picker closed without a choice leaves the opener's boxes as they were.
    void cancelKeepsTheOpenersBoxes()
    {
        Parties p;
        ScopedRecorder rec;
        cruser form(p.session);
        auto *code = form.findChild<QLineEdit *>(QStringLiteral("Text2"));
        code->setText(QStringLiteral("C002"));
        {
            // Receives the dialog in place of the user, and its return value serves as the
            // dialog's result. The braces end this runner before the next one is set up.
            ui::ScopedModalRunner runner([](QDialog &d) {
                d.reject();
                return int(QDialog::Rejected);
            });
            form.pickClient();
        }
        QCOMPARE(code->text(), QStringLiteral("C002"));
        {
            ui::ScopedModalRunner runner([](QDialog &d) {
                // The filter leaves Abel Shah alone in the list, so row 0 is C001. The dialog's
                // own result is returned, so the boxes are filled only if choose() has accepted
                // the dialog.
                auto *picker = qobject_cast<clienthelp *>(&d);
                picker->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("ABEL"));
                picker->choose(0, true);
                return d.result();
            });
            form.pickClient();
        }
        QCOMPARE(code->text(), QStringLiteral("C001"));
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text3"))->text(), QStringLiteral("Abel Shah"));
        QVERIFY(ui::hasForm(QStringLiteral("clienthelp")));
    }

    // The user-id list shows the kind's rows of one exchange, by code,
    // narrowed as the filter is typed.
    void userIdList()
    {
        Parties p;
        // K2 is saved before K1 to show that the list sorts by code, and K3 belongs to BSE so that
        // it must not appear.
        for (const auto &[exchange, code] : {std::pair{"NSE", "K2"}, std::pair{"NSE", "K1"}, std::pair{"BSE", "K3"}, std::pair{"NSE", "X1"}})
            saveTerminalMapping(p.t.db(), {QString::fromLatin1(exchange), TerminalKind::ValidCode, QString::fromLatin1(code), {}, {}, {}, {}, {}, {}, {}});
        useridhelp list(p.session, QStringLiteral("NSE"), TerminalKind::ValidCode);
        auto *grid = list.findChild<ui::Grid *>(QStringLiteral("DataGrid1"));
        // Row 0 of the grid is the header, so the data starts at row 1. Column 1 holds the code,
        // and column 3 shows V for this kind.
        QCOMPARE((QStringList{grid->cellText(1, 1), grid->cellText(2, 1), grid->cellText(3, 1), grid->cellText(1, 3)}),
                 (QStringList{"K1", "K2", "X1", "V"}));
        list.findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("K"));
        // rows() includes the header: K1 and K2 are left and X1 is gone, which makes 3.
        QCOMPARE(grid->rows(), 3);
        // The reverse-code item is live only where its form is linked in.
        cruser form(p.session);
        auto *reverse = form.findChild<QAction *>(QStringLiteral("M_REVERSE"));
        QVERIFY(reverse);
        // Compared with the form registry and not with a fixed value, so the test holds whether or
        // not M_REVERSE is linked into this program.
        QCOMPARE(reverse->isEnabled(), ui::hasForm(QStringLiteral("M_REVERSE")));
    }
};

KOVRA_TEST(ClientPickerTest)
#include "ClientPickerTest.moc"
