#include "BookFixture.h"
#include "TestMain.h"

#include "accounts/forms/BookForms.h"
#include "accounts/forms/Vou_Entry.h"
#include "accounts/forms/Vou_Log.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::test;

namespace bookformstest {

struct BookSession : BookCompany {
    Session s;
    QTemporaryDir home;
    BookSession()
    {
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        QFile batch(home.filePath(QStringLiteral("print.sh")));
        batch.open(QIODevice::WriteOnly);
        batch.write("exit 0\n");
        batch.close();
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCODE = 'Current Assets' WHERE PAR_CODE IN ('HDFC01', 'CASH01')"));
        t->exec(QStringLiteral("INSERT INTO {VOUFILE_LOG} (EXCHANGE, WDATE, BILLNO, PARTY_CD, USERID, STATUS) "
                               "VALUES ('NSE', ?, 'BRV1-0504', 'C001', 'RAVI', 'ADD')"),
                {QDate(2024, 4, 5)});
        s.con3 = t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.CompanyName = ctx.companyName;
        s.FinYrFrom = ctx.finYrFrom;
        s.FinYrTo = ctx.finYrTo;
        s.user = t.owner();
        s.SchemaUser = t.owner();
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        s.exchange = QStringLiteral("NSE");
    }
    ~BookSession() { qunsetenv("KOVRA_HOME"); }
};

template <class W = QWidget>
W *child(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

void picture(QWidget &w, const QString &name)
{
    const QString folder = qEnvironmentVariable("KOVRA_FORM_PICTURES");
    if (folder.isEmpty())
        return;
    w.resize(1366, 768);
    w.show();
    QCoreApplication::processEvents();
    w.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

class BookFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The bank book asks for its bank before View and does nothing without
    // it on Export and Dos Print; the bank's name gives its code.
    void theBankBookWindow()
    {
        BookSession c;
        ScopedRecorder rec;
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_bankbookfrm"))(c.s, nullptr));
        auto &f = *static_cast<accounts::BookForm *>(w.get());
        QCOMPARE(f.windowTitle(), QStringLiteral("Bank Book"));
        QCOMPARE(f.kit().text(QStringLiteral("DTP1")), QStringLiteral("01-04-2024"));
        QCOMPARE(f.kit().as<QComboBox>(QStringLiteral("Combo1"))->itemText(3), QStringLiteral("All"));
        child<QPushButton>(f, "Command3")->click();
        QVERIFY(rec.shown.isEmpty());
        child<QPushButton>(f, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Bank Name is Missing!"));
        f.kit().setText(QStringLiteral("Combo2"), QStringLiteral("HDFC Bank"));
        QCOMPARE(f.kit().text(QStringLiteral("Text1")), QStringLiteral("HDFC01"));
        f.kit().setText(QStringLiteral("Combo1"), QStringLiteral("All"));
        rec.clear();
        child<QPushButton>(f, "Command3")->click();
        QCOMPARE(rec.last(), QStringLiteral("File Exported Successfully"));
        QFile out(QDir(c.home.path()).filePath(QStringLiteral("report.txt")));
        QVERIFY(out.open(QIODevice::ReadOnly));
        QVERIFY(out.readAll().contains("BRV1-0904"));
        QVERIFY(f.viewer());
        picture(f, QStringLiteral("BankBookFrm"));
        // Full Screen toggles the whole screen and back
        auto *full = f.findChild<QAction *>(QStringLiteral("m_full"));
        QVERIFY(full);
        full->trigger();
        QVERIFY(f.isMaximized());
        full->trigger();
        QVERIFY(!f.isMaximized());
    }

    // The cash book runs without an account.
    void theCashBookWindow()
    {
        BookSession c;
        ScopedRecorder rec;
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_CashBookFrm"))(c.s, nullptr));
        auto &f = *static_cast<accounts::BookForm *>(w.get());
        QCOMPARE(f.windowTitle(), QStringLiteral("Cash Book"));
        QVERIFY(!f.findChild<QWidget *>(QStringLiteral("Combo2")));
        child<QPushButton>(f, "Command1")->click();
        QVERIFY(rec.shown.isEmpty());
        QVERIFY(f.viewer());
        picture(f, QStringLiteral("CashBookFrm"));
    }

    // The voucher entry window's "VoucherLog" opens the log window, whose
    // Show builds the ticked register and whose exports write its files.
    void theVoucherLogWindow()
    {
        BookSession c;
        ScopedRecorder rec;
        accounts::Vou_Entry entry(c.s);
        QString openedName;
        {
            ui::ScopedModalRunner inner([&](QDialog &d) {
                openedName = d.objectName();
                return int(QDialog::Rejected);
            });
            entry.findChild<QAction *>(QStringLiteral("m_voulog"))->trigger();
        }
        QCOMPARE(openedName, QStringLiteral("Vou_Log"));

        accounts::Vou_Log w(c.s);
        QCOMPARE(w.windowTitle(), QStringLiteral("Voucher Log Details"));
        QCOMPARE(w.kit().text(QStringLiteral("Text1")), QStringLiteral("05-04-2024"));
        QCOMPARE(w.kit().text(QStringLiteral("Text2")), QStringLiteral("31-03-2025"));
        w.kit().setText(QStringLiteral("Combo3"), QStringLiteral("HDFC Bank"));
        QCOMPARE(w.kit().text(QStringLiteral("clntcode")), QStringLiteral("HDFC01"));
        w.kit().setChecked(QStringLiteral("Check2"), true);
        child<QPushButton>(w, "Command1")->click();
        QCOMPARE(w.grid()->cellText(1, 1), c.s.CompanyName);
        QCOMPARE(w.grid()->cellText(2, 1), QStringLiteral("Date From - 05-04-2024 To 31-03-2025"));
        QCOMPARE(w.grid()->cellText(0, 11), QStringLiteral("Running Balance"));
        QCOMPARE(w.grid()->cellText(4, 4), QStringLiteral("BRV1-0504"));
        QCOMPARE(w.grid()->cellText(4, 11), QStringLiteral("-5000.00"));
        child<QPushButton>(w, "Command4")->click();
        QVERIFY(QFile::exists(QDir(c.home.path()).filePath(QStringLiteral("HDFC01_Log Register SEBI.txt"))));
        rec.clear();
        child<QPushButton>(w, "Command3")->click();
        QCOMPARE(rec.last(), QStringLiteral("File Export to ") + QDir(c.home.path()).filePath(QStringLiteral("_Log_Register.xlsx")));
        QVERIFY(QFile::exists(QDir(c.home.path()).filePath(QStringLiteral("_Log_Register.xlsx"))));
        // both ticked: Show builds the log register
        w.kit().setChecked(QStringLiteral("Check1"), true);
        child<QPushButton>(w, "Command1")->click();
        QCOMPARE(w.grid()->cellText(0, 14), QStringLiteral("Last Modified by"));
        picture(w, QStringLiteral("Vou_Log"));
    }
};

} // namespace bookformstest

using bookformstest::BookFormsTest;
KOVRA_TEST(BookFormsTest)

#include "BookFormsTest.moc"
