#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/BankReconciliation.h"
#include "accounts/forms/BankReconFrm.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "report/Report.h"
#include "report/TextReport.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace bankstatementrecontest {

const QDate kMonthFrom(2024, 4, 1), kMonthTo(2024, 4, 30);

// April 2024 of HDFC01, worked by hand:
//   books (debit - credit to 30-04): opening 10000 + receipt 5000 - payment 2000 - payment 1000 + receipt 700 = 12700
//     (the receipt of 02-05 is after the month)
//   A deposited, not realised by 30-04: the receipt of 05-04, 5000, and cheque 113 of 28-04 realised on 03-05, 700
//     (the opening entry, narrated "Op.Bal" and never realised, is no deposit: no narration beginning "Op." is)
//   C issued, not realised: cheque 222, 2000 (cheque 223 was realised on 12-04)
//   B the bank's debits not reconciled: charges of 15-04, 50 (no mark yet); cheque 223's debit is reconciled
//   D the bank's credits not reconciled: interest of 30-04, 120 (marked "U")
//   bank: the closing balance of 30-04, 9070 = 10000 - 1000 - 50 + 120 (March's closing 10000 is not added)
//   net difference: 12700 - 5700 - 50 + 2000 + 120 - 9070 = 0
// SBI01's rows and opening transactions stay out of HDFC01's statement.
struct StatementBooks : AccountsCompany {
    StatementBooks()
    {
        db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCODE = 'Current Assets', GROUPLEVEL1 = 'Bank Accounts' WHERE PAR_CODE = 'HDFC01'"));
        account(QStringLiteral("SBI01"), QStringLiteral("State Bank"), QStringLiteral("Current Assets"), QStringLiteral("Bank Accounts"));
        ledger("HDFC01", QDate(2024, 4, 1), "Op.Bal", "", "10000", "0", QDate());
        ledger("HDFC01", QDate(2024, 4, 5), "Receipt Asha", "111", "5000", "0", QDate());
        ledger("HDFC01", QDate(2024, 4, 8), "Payment Ravi", "222", "0", "2000", QDate());
        ledger("HDFC01", QDate(2024, 4, 10), "Payment rent", "223", "0", "1000", QDate(2024, 4, 12));
        ledger("HDFC01", QDate(2024, 5, 2), "Receipt Xylo", "112", "300", "0", QDate());
        ledger("HDFC01", QDate(2024, 4, 28), "Receipt Ravi", "113", "700", "0", QDate(2024, 5, 3));
        ledger("SBI01", QDate(2024, 4, 6), "Receipt Abacus", "7", "400", "0", QDate());
        //       bank, booked, valued, narration, ref, debit, credit, balance, mark
        statement("HDFC01", QDate(2024, 3, 31), QDate(2024, 3, 31), "Closing balance", "", nullptr, nullptr, "10000", "R");
        statement("HDFC01", QDate(2024, 4, 12), QDate(2024, 4, 12), "Chq 223", "223", "1000", nullptr, "9000", "R");
        statement("HDFC01", QDate(2024, 4, 15), QDate(2024, 4, 15), "Bank charges, April", "", "50", nullptr, "8950", nullptr);
        statement("HDFC01", QDate(2024, 4, 30), QDate(2024, 4, 30), "Interest \"savings\"", "INT4", nullptr, "120", "9070", "U");
        statement("HDFC01", QDate(2024, 4, 30), QDate(2024, 4, 30), "Closing balance", "", nullptr, nullptr, "9070", "R");
        statement("SBI01", QDate(2024, 4, 15), QDate(2024, 4, 15), "Charges", "", "999", nullptr, "0", "U");
        statement("SBI01", QDate(2024, 4, 30), QDate(2024, 4, 30), "Closing balance", "", nullptr, nullptr, "4001", "R");
        db().exec(QStringLiteral("INSERT INTO {BANK_OP} (BANKCODE, WDATE, NARR, DEBIT, CREDIT) VALUES ('HDFC01', ?, 'Opening', 10000, 0)"),
                  {QDate(2024, 3, 31)});
        db().exec(QStringLiteral("INSERT INTO {BANK_OP} (BANKCODE, WDATE, NARR, DEBIT, CREDIT) VALUES ('SBI01', ?, 'Opening', 5000, 0)"),
                  {QDate(2024, 3, 31)});
    }
    static QVariant amount(const char *a) { return a ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(a))) : QVariant(); }
    void ledger(const char *code, const QDate &day, const char *narr, const char *chq, const char *dr, const char *cr, const QDate &real)
    {
        db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, PARTY_CD, NARR, CHQNO, DEBIT, CREDIT, REALDATE, TRN_TYPE) "
                                 "VALUES ('NSE', ?, ?, ?, ?, ?, ?, ?, 'V')"),
                  {day, QString::fromLatin1(code), QString::fromLatin1(narr), QString::fromLatin1(chq), amount(dr), amount(cr),
                   real.isValid() ? QVariant(real) : QVariant()});
    }
    void statement(const char *bank, const QDate &booked, const QDate &valued, const char *narr, const char *ref, const char *dr,
                   const char *cr, const char *balance, const char *mark)
    {
        db().exec(QStringLiteral("INSERT INTO {BANKDATA} (BANKCODE, BOOKDATE, VALUEDATE, NARR, REFNO, DEBIT, CREDIT, LBALANCE, RECO_FLAG) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QString::fromLatin1(bank), booked, valued, QString::fromLatin1(narr), QString::fromLatin1(ref), amount(dr),
                   amount(cr), amount(balance), mark ? QVariant(QString::fromLatin1(mark)) : QVariant()});
    }
    StatementReconArgs month() const { return {QStringLiteral("HDFC01"), QStringLiteral("HDFC Bank"), kMonthFrom, kMonthTo}; }
};

QStringList lines(const StatementReconSection &s)
{
    QStringList out;
    for (const auto &l : s.lines)
        out << QStringLiteral("%1 %2 %3").arg(l.date.toString(QStringLiteral("dd-MM")), l.amount.toFixed(2), l.chqNo);
    return out;
}

} // namespace bankstatementrecontest

using namespace bankstatementrecontest;

class BankStatementReconTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The month worked by hand above.
    void theMonthReconcilesToNothing()
    {
        StatementBooks b;
        const StatementRecon r = statementReconciliation(b.db(), b.month());
        QCOMPARE(plainAmount(r.books), QStringLiteral("12700"));
        QCOMPARE(plainAmount(r.opening), QStringLiteral("10000"));
        QCOMPARE(plainAmount(r.bank), QStringLiteral("9070"));
        QCOMPARE(lines(r.deposited), (QStringList{QStringLiteral("05-04 5000.00 111"), QStringLiteral("28-04 700.00 113")}));
        QCOMPARE(lines(r.debited), QStringList{QStringLiteral("15-04 50.00 ")});
        QCOMPARE(lines(r.issued), QStringList{QStringLiteral("08-04 2000.00 222")});
        QCOMPARE(lines(r.credited), QStringList{QStringLiteral("30-04 120.00 INT4")});
        QCOMPARE(plainAmount(r.netDr()), QStringLiteral("5750"));
        QCOMPARE(plainAmount(r.netCr()), QStringLiteral("2120"));
        QCOMPARE(plainAmount(r.netDiff()), QStringLiteral("0"));

        // a month earlier: March's closing balance, and no statement rows of April
        const StatementRecon march =
            statementReconciliation(b.db(), {QStringLiteral("HDFC01"), QString(), QDate(2024, 3, 1), QDate(2024, 3, 31)});
        QCOMPARE(plainAmount(march.bank), QStringLiteral("10000"));
        QVERIFY(march.debited.lines.isEmpty() && march.credited.lines.isEmpty());
        // the other bank: its own opening and closing
        const StatementRecon sbi = statementReconciliation(b.db(), {QStringLiteral("SBI01"), QString(), kMonthFrom, kMonthTo});
        QCOMPARE(plainAmount(sbi.opening) + QLatin1Char(' ') + plainAmount(sbi.bank), QStringLiteral("5000 4001"));
        QCOMPARE(lines(sbi.debited), QStringList{QStringLiteral("15-04 999.00 ")});
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("message");
        QTest::newRow("no bank") << QString() << kMonthFrom << kMonthTo << QStringLiteral("Choose the bank account.");
        QTest::newRow("no from date") << QStringLiteral("HDFC01") << QDate() << kMonthTo << QStringLiteral("Invalid Date");
        QTest::newRow("no to date") << QStringLiteral("HDFC01") << kMonthFrom << QDate() << QStringLiteral("Invalid Date");
        QTest::newRow("inverted period") << QStringLiteral("HDFC01") << kMonthTo << kMonthFrom << QStringLiteral("From Date is after To Date.");
    }
    void refusals()
    {
        QFETCH(QString, code);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, message);
        StatementBooks b;
        try {
            statementReconciliation(b.db(), {code, QString(), from, to});
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
        }
    }

    // BankRec.csv and the printed statement against golden files; the
    // narration holding a comma and one holding quotes stay one field each.
    void outputsMatchGolden()
    {
        StatementBooks b;
        const StatementRecon r = statementReconciliation(b.db(), b.month());
        QTemporaryDir out;
        const QString path = writeBankRecCsv(out.path(), r);
        QCOMPARE(path, out.filePath(QStringLiteral("BankRec.csv")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        compareGolden(QString::fromLatin1(f.readAll()), QStringLiteral("BankRec.csv"));
        const auto report = statementReconReport(b.month(), r);
        compareGolden(report::textReport(report->layout(), report->bands()), QStringLiteral("bank_statement_recon.txt"));

        for (const auto &[folder, message] : {std::pair(QString(), QStringLiteral("Export Path is Missing!")),
                                              std::pair(out.filePath(QStringLiteral("absent")), QStringLiteral("Export Path is Invalid!"))}) {
            try {
                writeBankRecCsv(folder, r);
                QFAIL("not refused");
            } catch (const Refusal &e) {
                QCOMPARE(e.text(), message);
            }
        }
    }

    // From the reconciliation window's menu: Show fills the boxes and the four
    // lists, Export writes the file into the folder typed.
    void fromTheReconciliationWindow()
    {
        StatementBooks b;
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
        auto *item = recon->findChild<QAction *>(QStringLiteral("mnuBankRec"));
        QVERIFY(item);
        item->trigger();
        bankrec1 *w = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<bankrec1 *>(top))
                w = f;
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Bank Reconciliation"));
        w->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
        QVERIFY(rec.last().startsWith(QLatin1String("Show the reconciliation first")));

        w->findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(QStringLiteral("HDFC Bank"));
        w->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("01-04-2024"));
        w->findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("30-04-2024"));
        w->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        auto box = [&](const char *name) { return w->findChild<QLineEdit *>(QString::fromLatin1(name))->text(); };
        QCOMPARE(QStringList({box("Text10"), box("Text7"), box("Text8"), box("Text3"), box("Text4"), box("Text5"), box("Text6")}),
                 QStringList({"10000.00", "12700.00", "9070.00", "5700.00", "50.00", "2000.00", "120.00"}));
        QCOMPARE(w->section(1)->shownRows().value(1),
                 (QStringList{QStringLiteral("15-04-2024"), QStringLiteral("Bank charges, April"), QStringLiteral("50.00"), QString()}));

        QTemporaryDir out;
        w->findChild<QLineEdit *>(QStringLiteral("Text9"))->setText(out.path());
        w->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
        QCOMPARE(rec.last(), QStringLiteral("File Exported Successfully!"));
        QVERIFY(QFile::exists(out.filePath(QStringLiteral("BankRec.csv"))));
        w->close();
    }
};

KOVRA_TEST(BankStatementReconTest)

#include "BankStatementReconTest.moc"
