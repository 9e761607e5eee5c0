#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/BankStatementImport.h"
#include "accounts/forms/BankReconFrm.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "report/XlsxBook.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace bankstatementimporttest {

struct ImportBooks : AccountsCompany {
    ImportBooks()
    {
        db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCODE = 'Current Assets', GROUPLEVEL1 = 'Bank Accounts' WHERE PAR_CODE = 'HDFC01'"));
    }
    // The stored statement rows, in the order stored.
    QStringList rows()
    {
        QStringList out;
        for (auto q = db().query(QStringLiteral("SELECT BANKCODE, BOOKDATE, VALUEDATE, NARR, REFNO, DEBIT, CREDIT, LBALANCE, RECO_FLAG "
                                                "FROM {BANKDATA} ORDER BY BANKDATA_ID"));
             q.next();)
            out << QStringLiteral("%1 %2 %3 %4|%5|%6|%7|%8 %9")
                       .arg(q.text(0), q.date(1).toString(QStringLiteral("dd-MM")), q.date(2).toString(QStringLiteral("dd-MM")), q.text(3),
                            q.text(4), q.decimal(5).toFixed(2), q.decimal(6).toFixed(2), q.decimal(7).toFixed(2), q.text(8));
        return out;
    }
};

// The fixture sheet, cells separated by tabs, as a workbook of text cells
// (the way the bank's download gives them).
QString fixtureWorkbook(const QTemporaryDir &dir)
{
    QFile f(qEnvironmentVariable("KOVRA_FIXTURES") + QStringLiteral("/accounts/bank_statement_sheet.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString path = dir.filePath(QStringLiteral("statement.xlsx"));
    report::XlsxBook book(path, QStringLiteral("Statement"));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList cells = lines[r].split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size(); ++c)
            if (!cells[c].isEmpty())
                book.text(r, c, cells[c]);
    }
    book.close();
    return path;
}

QVariantList line(const char *day, const char *mark, const char *amount, const char *narr = "Cheque", const char *ref = "101")
{
    return {QStringLiteral("1"), QString::fromLatin1(day), QString::fromLatin1(narr), QString::fromLatin1(ref), QString::fromLatin1(mark),
            QString::fromLatin1(amount), QString()};
}

} // namespace bankstatementimporttest



namespace bankstatementimporttest {

class BankStatementImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The fixture: titles, heading and total skipped, the account number
    // kept whole, amounts exact to the paisa with their commas removed, the
    // bank's debit in DEBIT and its credit in CREDIT, the repeated cheque
    // line left out and counted; a second import stores nothing.
    void fixtureStatementStored()
    {
        ImportBooks b;
        QTemporaryDir dir;
        const QString path = fixtureWorkbook(dir);
        QVERIFY(!path.isEmpty());
        const StatementImportPlan plan = planStatementWorkbook(b.db(), QStringLiteral("hdfc01"), path);
        QCOMPARE(plan.accountNo, QStringLiteral("001234567890123456"));
        QCOMPARE(plan.lines.size(), 4);
        QCOMPARE(plan.repeatedInSheet, 1);
        QCOMPARE(plan.lines[2].sheetRow, 8);
        QCOMPARE(applyStatementImport(b.db(), QStringLiteral("RAVI"), plan), 4);
        QCOMPARE(b.rows(), (QStringList{
                               QStringLiteral("HDFC01 01-04 01-04 RTGS from Asha Traders||0.00|123456.75|123456.75 U"),
                               QStringLiteral("HDFC01 02-04 02-04 Cheque paid|000101|5000.00|0.00|118456.75 U"),
                               QStringLiteral("HDFC01 03-04 03-04 NEFT Ravi Exports||0.00|250.50|118707.25 U"),
                               QStringLiteral("HDFC01 03-04 03-04 Bank charges||0.75|0.00|118706.50 U"),
                           }));
        QVERIFY(b.count(QStringLiteral("USER_ACTIVITY_LOG"), QStringLiteral("LOG_DESC LIKE '%001234567890123456%'")) == 1);

        const StatementImportPlan again = planStatementWorkbook(b.db(), QStringLiteral("HDFC01"), path);
        QCOMPARE(again.lines.size(), 0);
        QCOMPARE(again.importedBefore, 4);
        QCOMPARE(applyStatementImport(b.db(), QStringLiteral("RAVI"), again), 0);
        QCOMPARE(b.count(QStringLiteral("BANKDATA")), 4);
        QCOMPARE(statementImportDone(again, 0),
                 QStringLiteral(" Inserted \n0 statement row(s) stored; 1 repeated in the file and 4 imported before left out."));
    }

    // Any bad line refuses the whole sheet, naming its row; nothing is stored.
    void badSheetsRefused_data()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QList<QVariantList>>("sheet");
        QTest::addColumn<QString>("message");
        const QVariantList good = line("01-04-2024", "Cr", "10");
        const QString narr71(71, QLatin1Char('N'));
        QTest::newRow("date") << "HDFC01" << QList<QVariantList>{good, line("31-04-2024", "Dr", "5")}
                              << "Row 2 of the statement: the date \"31-04-2024\" is no dd-mm-yyyy date. Nothing was imported.";
        QTest::newRow("mark") << "HDFC01" << QList<QVariantList>{good, good, line("02-04-2024", "X", "5")}
                              << "Row 3 of the statement: the mark \"X\" is neither Dr nor Cr. Nothing was imported.";
        QTest::newRow("paise") << "HDFC01" << QList<QVariantList>{line("02-04-2024", "Dr", "1.005")}
                               << "Row 1 of the statement: the amount \"1.005\" is no positive amount in rupees and paise. Nothing was imported.";
        QTest::newRow("text") << "HDFC01" << QList<QVariantList>{line("02-04-2024", "Dr", "1,2x0")}
                              << "Row 1 of the statement: the amount \"1,2x0\" is no positive amount in rupees and paise. Nothing was imported.";
        QTest::newRow("zero") << "HDFC01" << QList<QVariantList>{line("02-04-2024", "Dr", "0")}
                              << "Row 1 of the statement: the amount \"0\" is no positive amount in rupees and paise. Nothing was imported.";
        QTest::newRow("narration") << "HDFC01" << QList<QVariantList>{line("02-04-2024", "Dr", "5", narr71.toLatin1().constData())}
                                   << "Row 1 of the statement: the description is longer than 70 characters. Nothing was imported.";
        QTest::newRow("no lines") << "HDFC01" << QList<QVariantList>{{QStringLiteral("Account No 123")}, {QStringLiteral("Sr")}}
                                  << "The statement holds no transaction line: nothing was imported.";
        QTest::newRow("no bank") << "" << QList<QVariantList>{good} << "Bank Code is Missing!";
        QTest::newRow("a client") << "C001" << QList<QVariantList>{good} << "Invalid Bank Code!";
    }
    void badSheetsRefused()
    {
        QFETCH(QString, bank);
        QFETCH(QList<QVariantList>, sheet);
        QFETCH(QString, message);
        ImportBooks b;
        try {
            planStatementImport(b.db(), bank, sheet);
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
        }
        QCOMPARE(b.count(QStringLiteral("BANKDATA")), 0);
    }

    // Number cells (not text) read exactly, and "account no" in small
    // letters is no account line.
    void numberCellsAndAccountLine()
    {
        ImportBooks b;
        const QList<QVariantList> sheet{
            {QStringLiteral("account no 999")},
            {QVariant::fromValue(Decimal(1)), QDate(2024, 4, 2), QStringLiteral("Transfer"), QVariant(), QStringLiteral("C"),
             QVariant::fromValue(Decimal::fromString(u"123456.75"))}};
        const StatementImportPlan plan = planStatementImport(b.db(), QStringLiteral("HDFC01"), sheet);
        QCOMPARE(plan.accountNo, QString());
        QCOMPARE(plan.lines.size(), 1);
        QCOMPARE(plan.lines[0].credit.toFixed(2), QStringLiteral("123456.75"));
        QCOMPARE(plan.lines[0].day, QDate(2024, 4, 2));
    }

    // A row stored by another import after the plan refuses the whole run;
    // a failure at any statement of the run leaves the table as it was.
    void staleAndFailingRunsStoreNothing()
    {
        ImportBooks b;
        const QList<QVariantList> sheet{line("01-04-2024", "Cr", "10"), line("02-04-2024", "Dr", "5", "Fee", "")};
        const StatementImportPlan plan = planStatementImport(b.db(), QStringLiteral("HDFC01"), sheet);
        for (int n = 1;; ++n) {
            b.db().failStatement(n);
            bool done = true;
            try {
                applyStatementImport(b.db(), QStringLiteral("RAVI"), plan);
            } catch (const std::exception &) {
                done = false;
            }
            b.db().failStatement(0);
            if (done)
                break;
            QCOMPARE(b.count(QStringLiteral("BANKDATA")), 0);
            QCOMPARE(b.count(QStringLiteral("USER_ACTIVITY_LOG"), QStringLiteral("LOG_TOPIC = 'BANK_IMPORT'")), 0);
            QVERIFY(n < 20);
        }
        QCOMPARE(b.count(QStringLiteral("BANKDATA")), 2);
        b.db().exec(QStringLiteral("DELETE FROM {BANKDATA} WHERE NARR = 'Cheque'"));
        const StatementImportPlan second = planStatementImport(b.db(), QStringLiteral("HDFC01"), sheet);
        QCOMPARE(second.lines.size(), 1);
        QCOMPARE(second.importedBefore, 1);
        b.db().exec(QStringLiteral("INSERT INTO {BANKDATA} (BANKCODE, BOOKDATE, NARR, REFNO, CREDIT) VALUES ('HDFC01', ?, 'Cheque', '101', 10)"),
                    {QDate(2024, 4, 1)});
        try {
            applyStatementImport(b.db(), QStringLiteral("RAVI"), second);
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QVERIFY(r.text().startsWith(QLatin1String("Another import stored row 1")));
        }
        QCOMPARE(b.count(QStringLiteral("BANKDATA")), 2);
    }

    // From the reconciliation window's menu: the code names the bank, Import
    // asks first, No stores nothing, Yes stores and lists the lines.
    void fromTheReconciliationWindow()
    {
        ImportBooks b;
        QTemporaryDir dir;
        const QString path = fixtureWorkbook(dir);
        QVERIFY(!path.isEmpty());
        Session s;
        s.con3 = b.t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.user = s.SchemaUser = b.t.owner();
        s.FinYrFrom = b.ctx.finYrFrom;
        s.FinYrTo = b.ctx.finYrTo;
        s.exchanges = {QStringLiteral("NSE")};
        s.exchange = QStringLiteral("NSE");
        ScopedRecorder rec;
        std::unique_ptr<QWidget> recon(ui::formFor(QStringLiteral("m_bankreconfrm"))(s, nullptr));
        recon->findChild<QAction *>(QStringLiteral("mnuBankImport"))->trigger();
        FrmBankImport *w = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<FrmBankImport *>(top))
                w = f;
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Bank Import"));
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto *code = w->findChild<QLineEdit *>(QStringLiteral("Text2"));
        auto *file = w->findChild<QLineEdit *>(QStringLiteral("Text1"));
        code->setFocus();
        code->setText(QStringLiteral("C001"));
        file->setFocus();
        QCOMPARE(rec.last(), QStringLiteral("Invalid Bank Code!"));
        code->setText(QStringLiteral("HDFC01"));
        file->setFocus();
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("Text3"))->text(), QStringLiteral("HDFC Bank"));
        file->setText(path);

        rec.answers = {false};
        w->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QVERIFY(rec.last().startsWith(QLatin1String("4 statement line(s) of HDFC01 to import; 1 repeated")));
        QCOMPARE(b.count(QStringLiteral("BANKDATA")), 0);
        rec.answers = {true};
        w->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.last(), QStringLiteral(" Inserted \n4 statement row(s) stored; 1 repeated in the file and 0 imported before left out."));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(b.count(QStringLiteral("BANKDATA")), 4);
        const QList<QStringList> shown = w->grid()->shownRows();
        QCOMPARE(shown.size(), 5);
        QCOMPARE(shown[1].mid(0, 6), (QStringList{QStringLiteral("5"), QStringLiteral("01-04-2024"), QStringLiteral("RTGS from Asha Traders"),
                                                  QString(), QStringLiteral("0.00"), QStringLiteral("123456.75")}));
        w->close();
    }
};

} // namespace bankstatementimporttest

using bankstatementimporttest::BankStatementImportTest;

KOVRA_TEST(BankStatementImportTest)

#include "BankStatementImportTest.moc"
