/*
 * Checks the reconciliation of one bank account against a ledger whose posted and realised dates
 * are known, so each expected figure can be worked out by hand. BankBooks fills a fresh company
 * for each test, and the tests then go from the two entry lists through saving realisation dates
 * to the statement, its printed text and its workbook. A save takes entries as they were shown
 * earlier, which is how the tests stage two operators working at once. The last test drives the
 * same path through the window, with messages, modal dialogs and the file chooser answered by test
 * helpers. Balances are credit minus debit throughout, so money in the bank shows as a negative
 * figure.
 */
#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/BankReconciliation.h"
#include "accounts/forms/BankReconFrm.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/DbError.h"
#include "report/Report.h"
#include "report/TextReport.h"
#include "ui/ExportFile.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <quazip/quazipfile.h>

#include "../report/SheetReader.h"

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace {

// Shared by criteria() and reconStatementArgs(), so the lists and the statement cover the same
// period. Moving either date changes nearly every expected figure below.
const QDate kReconFrom(2024, 4, 10), kReconAsOn(2024, 4, 30);

// A bank account with an opening row and entries realised before, inside and
// after the period 10-04-2024 to 30-04-2024 (and one never realised).
struct BankBooks : AccountsCompany {
    // The session handed to the window; the tests that call the accounts functions directly use
    // db() and the user name instead.
    Session s;
    QTemporaryDir home;
    BankBooks()
    {
        // Must be set before the window prints: windowFromTheMenu() finds report.txt in this
        // directory afterwards. The print.sh put here does nothing but end with success, so no
        // printer is needed.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        QFile batch(home.filePath(QStringLiteral("print.sh")));
        batch.open(QIODevice::WriteOnly);
        batch.write("exit 0\n");
        batch.close();
        account(QStringLiteral("SBI01"), QStringLiteral("State Bank"), QStringLiteral("Current Assets"), QStringLiteral("Bank Accounts"));
        // Added after SBI01 but expected before it in bankAccounts(), so the test of that list
        // also notices a change from sorted order to order of entry.
        account(QStringLiteral("AXIS9"), QStringLiteral("Axis Bank"), QStringLiteral("Current Assets"), QStringLiteral("Bank Accounts"));
        //    exchange, posted, narration, cheque, debit, credit, realised
        entry("NSE", QDate(2024, 3, 31), "Op.Balance", "", 1000, 0, QDate());
        // Posted and realised before 10-04-2024, so with the opening row it makes the opening
        // balance: -1000 - 500 = -1500.
        entry("NSE", QDate(2024, 4, 2), "Receipt Asha", "111", 500, 0, QDate(2024, 4, 5));
        entry("NSE", QDate(2024, 4, 12), "Receipt Ravi", "112", 300, 0, QDate(2024, 4, 20));
        // Posted inside the period but realised on 03-05-2024. It is therefore not an unrealised
        // entry for the lists, yet it is outstanding in a statement as on 30-04-2024.
        entry("NSE", QDate(2024, 4, 25), "Receipt Abacus", "113", 200, 0, QDate(2024, 5, 3));
        entry("NSE", QDate(2024, 4, 15), "Payment rent", "900", 0, 150, QDate());
        // The one BSE entry. It separates the figures for all exchanges from those for NSE alone:
        // -2020 against -2100 in the books.
        entry("BSE", QDate(2024, 4, 18), "Payment Xylo", "901", 0, 80, QDate(2024, 4, 22));
        // Posted after the as-on date, so neither the lists nor the books balance of 30-04-2024
        // may contain its 40.
        entry("NSE", QDate(2024, 5, 10), "Payment fees", "902", 0, 40, QDate());
        entry("NSE", QDate(2024, 4, 28), "Receipt by transfer from the client's second account at another bank", "114", 250, 0,
              QDate());
        // The two rights rows differ only in SECTYPE. With 01111 the saves of RAVI go through,
        // with 01100 those of MEERA are refused in saveRefusals().
        db().exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE) VALUES ('A1', 'Bank Reconciliation', 'RAVI', '01111')"));
        db().exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE) VALUES ('A1', 'Bank Reconciliation', 'MEERA', '01100')"));
        // A second connection, apart from the db() through which the tests set up and read back
        // their rows.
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
    // The destructor body runs before the members are destroyed, so the variable is gone before
    // the temporary directory it names is removed.
    ~BankBooks() { qunsetenv("KOVRA_HOME"); }

    // Adds one ledger row of SBI01 in whole rupees. An invalid `real` stands for an entry not yet
    // realised. Narrations must stay unique, because realDate() and shown() find a row by its
    // narration alone.
    void entry(const char *exchange, const QDate &posted, const char *narr, const char *chq, int debit, int credit, const QDate &real)
    {
        db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, PARTY_CD, NARR, CHQNO, SETTNO, DEBIT, CREDIT, REALDATE, "
                                 "TRN_TYPE) VALUES (?, ?, 'SBI01', ?, ?, 'S1', ?, ?, ?, 'V')"),
                  {QString::fromLatin1(exchange), posted, QString::fromLatin1(narr), QString::fromLatin1(chq), debit, credit, real});
    }

    // The period on the posting basis for all exchanges, with no cheque or amount filter; a test
    // changes just the fields it is about.
    ReconCriteria criteria() const
    {
        ReconCriteria c;
        c.accountCode = QStringLiteral("SBI01");
        c.exchange = QStringLiteral("All");
        c.from = kReconFrom;
        c.to = kReconAsOn;
        return c;
    }

    // The stored realisation date, where an invalid date means unrealised. A narration that
    // matches no row gives 01-01-2000 instead, so a missing row cannot pass for an unrealised one.
    QDate realDate(const QString &narr)
    {
        auto q = db().query(QStringLiteral("SELECT REALDATE FROM {PARTYTRN} WHERE NARR = ?"), {narr});
        return q.next() ? q.date(0) : QDate(2000, 1, 1);
    }

    // The entry as the lists show it at this moment, including the realisation date it has now.
    // Saves compare that date with the stored one, so when a test calls this decides whether its
    // change is current or stale. A narration outside the lists ends the whole test program
    // through qFatal.
    ReconEntry shown(const ReconCriteria &c, const QString &narr)
    {
        const Reconciliation r = showReconciliation(db(), c);
        for (const auto &e : r.debits + r.credits)
            if (e.narr == narr)
                return e;
        qFatal("no entry %s", qPrintable(narr));
    }
};

// The amounts joined by spaces in list order, such as "300 200 250", so one comparison covers the
// members and their order. An empty list gives an empty string.
QString entryAmounts(const QList<ReconEntry> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << plainAmount(r.amount);
    return out.join(QLatin1Char(' '));
}

QString statementAmounts(const QList<BankStatementEntry> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << plainAmount(r.amount);
    return out.join(QLatin1Char(' '));
}

// One named part of the zipped workbook. A part that cannot be opened comes back as an empty
// array, the same as a part without content.
QByteArray workbookPart(const QString &zip, const QString &name)
{
    QuaZipFile f(zip, name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the sheet as lines of the form "key,key: value" for the golden file. The cell's own text
// is put in by the last arg(), so a percent sign with a digit inside it is not taken for a
// placeholder.
QString workbookCells(const QString &path)
{
    const Sheet sheet = readSheet([&](const QString &e) { return workbookPart(path, e); });
    QStringList lines;
    for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it)
        lines << QStringLiteral("%1,%2: %3").arg(it.key().first).arg(it.key().second).arg(it.value());
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Arguments for the statement of SBI01 as on 30-04-2024. `postingBasis` chooses what the two lists
// hold; the books and bank balances come out the same on either basis.
BankStatementArgs reconStatementArgs(bool postingBasis, const QString &exchange = QStringLiteral("All"))
{
    BankStatementArgs a;
    a.accountCode = QStringLiteral("SBI01");
    a.bankName = QStringLiteral("State Bank");
    a.exchange = exchange;
    a.from = kReconFrom;
    a.asOn = kReconAsOn;
    a.postingBasis = postingBasis;
    return a;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Each test that needs the ledger makes its own BankBooks, so none depends on what
// another saved.
class BankReconTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bankAccountsAreCurrentAssetsUnderBank()
    {
        BankBooks b;
        QStringList names;
        for (const auto &a : bankAccounts(b.db()))
            names << a.name + QLatin1Char('=') + a.code;
        // HDFC01 stands under "Bank Accounts" as its main group, not under current assets
        QCOMPARE(names, (QStringList{QStringLiteral("Axis Bank=AXIS9"), QStringLiteral("State Bank=SBI01")}));
    }

    // The two lists, their totals and the opening balance, with every filter.
    void listsAndBalances_data()
    {
        QTest::addColumn<bool>("realisation");
        QTest::addColumn<bool>("unrealised");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("cheque");
        // Text that listsAndBalances() parses into a Decimal; "0" leaves the amount filter off.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("emptyFrom");
        QTest::addColumn<QString>("debits");
        QTest::addColumn<QString>("credits");
        QTest::addColumn<QString>("opening");
        // The opening balance less the listed debits plus the listed credits. In the first row
        // that is -1500 - (300 + 200 + 250) + (150 + 80) = -2020.
        QTest::addColumn<QString>("current");
        // opening rows are never listed; on the posting basis they count by their date
        QTest::newRow("posting") << false << false << "All" << "" << "0" << false << "300 200 250" << "150 80" << "-1500" << "-2020";
        // Only entries realised inside the period remain: 300 on 20-04 and 80 on 22-04, hence
        // -1500 - 300 + 80 = -1720.
        QTest::newRow("realisation") << true << false << "All" << "" << "0" << false << "300" << "80" << "-1500" << "-1720";
        // Only entries with no realisation date at all: the transfer of 250 and the rent of 150.
        // Abacus is left out because it has a date, although a later one than the period.
        QTest::newRow("unrealised only keeps the opening") << false << true << "All" << "" << "0" << false << "250" << "150"
                                                           << "-1500" << "-1600";
        // An entry cannot be realised in the period and unrealised at once, so both lists are
        // empty and the current balance stays at the opening.
        QTest::newRow("realisation and unrealised: nothing") << true << true << "All" << "" << "0" << false << "" << ""
                                                             << "-1500" << "-1500";
        QTest::newRow("cheque") << false << false << "All" << "900" << "0" << false << "" << "150" << "-1500" << "-1350";
        // The sign is dropped before comparing, so -200 finds the receipt of 200.
        QTest::newRow("negative amount filters on its value") << false << false << "All" << "" << "-200" << false << "200" << ""
                                                              << "-1500" << "-1700";
        // The opening row and the first receipt are both NSE, so BSE starts from 0 and its single
        // credit of 80 makes the current balance. The cheque and amount filters leave the opening
        // alone.
        QTest::newRow("exchange moves the opening") << false << false << "BSE" << "" << "0" << false << "" << "80" << "0" << "80";
        QTest::newRow("filters combine") << false << true << "NSE" << "900" << "150" << false << "" << "150" << "-1500" << "-1350";
        // Without a first day nothing can be called opening or listed, and the result is empty
        // with zeros rather than a refusal.
        QTest::newRow("empty from: nothing, opening 0") << false << false << "All" << "" << "0" << true << "" << "" << "0" << "0";
    }
    void listsAndBalances()
    {
        QFETCH(bool, realisation);
        QFETCH(bool, unrealised);
        QFETCH(QString, exchange);
        QFETCH(QString, cheque);
        QFETCH(QString, amount);
        QFETCH(bool, emptyFrom);
        BankBooks b;
        ReconCriteria c = b.criteria();
        c.realisationBasis = realisation;
        c.unrealisedOnly = unrealised;
        c.exchange = exchange;
        c.chequeNo = cheque;
        // The parse result is dereferenced unchecked, so the amount column must hold valid
        // numbers.
        c.amount = *Decimal::parse(amount);
        if (emptyFrom)
            c.from = QDate();
        const Reconciliation r = showReconciliation(b.db(), c);
        QTEST(entryAmounts(r.debits), "debits");
        QTEST(entryAmounts(r.credits), "credits");
        QTEST(plainAmount(r.opening), "opening");
        QTEST(plainAmount(r.current()), "current");
        // The total is added up again from the shown entries, so a total that ignored a filter
        // would be noticed.
        QCOMPARE(r.totalDebit, [&] { Decimal d; for (const auto &e : r.debits) d += e.amount; return d; }());
    }

    void realisationDateText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("short digits") << "050424" << "05-04-2024";
        QTest::newRow("empty: unrealised") << "" << "";
        QTest::newRow("not a date") << "32-04-2024" << "Invalid Date!";
        // This row and the next sit one day outside the year 01-04-2024 to 31-03-2025, which pins
        // both of its ends.
        QTest::newRow("before the year") << "31-03-2024" << "Date Must be in Financial Year!";
        QTest::newRow("after the year") << "01-04-2025" << "Date Must be in Financial Year!";
    }
    void realisationDateText()
    {
        QFETCH(QString, typed);
        QString result;
        try {
            // A date comes back in an optional, where no value means unrealised, and a bad entry
            // is thrown as a Refusal. All three outcomes end as one text, so a single column can
            // hold the expectation.
            const auto d = realisationDate(typed, QDate(2024, 4, 1), QDate(2025, 3, 31));
            result = d ? DateText::format(*d) : QString();
        } catch (const Refusal &r) {
            result = r.text();
        }
        QTEST(result, "result");
    }

    // Save writes the changed dates only; a date another operator set since
    // the lists were shown is neither overwritten nor lost.
    void saveWritesOnlyChangedDates()
    {
        BankBooks b;
        // The three entries are read before any save. They stand for a screen that was filled
        // earlier and not refreshed, which the rest of the test relies on.
        const ReconCriteria c = b.criteria();
        const ReconEntry abacus = b.shown(c, QStringLiteral("Receipt Abacus"));
        const ReconEntry transfer = b.shown(c, QStringLiteral("Receipt by transfer from the client's second account at another bank"));
        const ReconEntry rent = b.shown(c, QStringLiteral("Payment rent"));
        // another operator realises the rent cheque after our lists were read
        QCOMPARE(saveRealisationDates(b.db(), QStringLiteral("RAVI"), {{rent, QDate(2024, 4, 29)}}), 1);
        // we clear one date and set another: the rent cheque, unchanged on our screen, keeps the other operator's date
        QCOMPARE(saveRealisationDates(b.db(), QStringLiteral("RAVI"), {{abacus, QDate()}, {transfer, QDate(2024, 5, 2)}}), 2);
        QCOMPARE(b.realDate(QStringLiteral("Receipt Abacus")), QDate());
        QCOMPARE(b.realDate(transfer.narr), QDate(2024, 5, 2));
        QCOMPARE(b.realDate(QStringLiteral("Payment rent")), QDate(2024, 4, 29));
        // a date changed by another operator is named, and nothing of that save is written
        const QString refusal = refusalOf([&] {
            // `rent` still carries no realisation date from the first reading, while 29-04-2024 is
            // stored by now, so this change is stale. The second change is read afresh and would
            // be valid alone; its date staying at 20-04-2024 shows that one stale entry stops the
            // whole save.
            saveRealisationDates(b.db(), QStringLiteral("RAVI"), {{rent, QDate(2024, 5, 6)}, {b.shown(c, QStringLiteral("Receipt Ravi")), QDate()}});
        });
        // The refusal identifies the entry by posted date, narration, cheque number and amount,
        // enough for the operator to find it in the list.
        QVERIFY2(refusal.contains(QStringLiteral("Another operator")) && refusal.contains(QStringLiteral("15-04-2024 Payment rent Chq 900 150")),
                 qPrintable(refusal));
        QCOMPARE(b.realDate(QStringLiteral("Payment rent")), QDate(2024, 4, 29));
        QCOMPARE(b.realDate(QStringLiteral("Receipt Ravi")), QDate(2024, 4, 20));
    }

    void saveRefusals()
    {
        BankBooks b;
        const ReconEntry rent = b.shown(b.criteria(), QStringLiteral("Payment rent"));
        // A save without changes is refused with a message, not answered with a count of 0.
        QCOMPARE(refusalOf([&] { saveRealisationDates(b.db(), QStringLiteral("RAVI"), {}); }),
                 QStringLiteral("No realisation date was changed."));
        // MEERA may view and add, not edit; a user without a rights row neither
        for (const char *user : {"MEERA", "NOBODY"})
            QCOMPARE(refusalOf([&] { saveRealisationDates(b.db(), QString::fromLatin1(user), {{rent, QDate(2024, 4, 29)}}); }),
                     QStringLiteral("You have no right to change realisation dates."));
        // NSE locked up to 20-04-2024: the entry posted on 15-04 is locked, whatever the new date
        b.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {QDate(2024, 4, 20)});
        QVERIFY(refusalOf([&] { saveRealisationDates(b.db(), QStringLiteral("RAVI"), {{rent, QDate(2024, 4, 29)}}); })
                    .startsWith(DataLockedMessage + QStringLiteral("\n15-04-2024 Payment rent")));
        // None of the refused saves above may have left a date behind.
        QCOMPARE(b.realDate(QStringLiteral("Payment rent")), QDate());
    }

    void saveIsAllOrNothing()
    {
        BankBooks b;
        const ReconCriteria c = b.criteria();
        // Two changes in opposite directions, one setting a date and one clearing one, so a
        // half-written save shows up in either row.
        const QList<RealDateChange> changes{{b.shown(c, QStringLiteral("Payment rent")), QDate(2024, 4, 29)},
                                            {b.shown(c, QStringLiteral("Receipt Ravi")), QDate()}};
        // Round n lets statement n of the save fail. Each round moves the failure one statement
        // further, until n is past the last statement, the save succeeds and the loop ends. The
        // same changes can be used again each round because a failed round leaves the dates as
        // they were read.
        for (int n = 1;; ++n) {
            b.db().failStatement(n);
            bool failed = false;
            try {
                saveRealisationDates(b.db(), QStringLiteral("RAVI"), changes);
            } catch (const db::DbError &e) {
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
                failed = true;
            }
            // Switched off before the checks, since realDate() runs statements on the same
            // connection.
            b.db().failStatement(0);
            if (!failed)
                break;
            QCOMPARE(b.realDate(QStringLiteral("Payment rent")), QDate());
            QCOMPARE(b.realDate(QStringLiteral("Receipt Ravi")), QDate(2024, 4, 20));
            // Stops the test if the save still fails after fifty rounds, where the loop would
            // otherwise go on without end.
            QVERIFY(n < 50);
        }
        QCOMPARE(b.realDate(QStringLiteral("Payment rent")), QDate(2024, 4, 29));
    }

    // The statement's figures on both bases and for one exchange. April 2024
    // (from 10-04, as on 30-04), balances credit minus debit, worked by hand:
    //   books, posted to 30-04: -1000 opening -500 -300 -200 +150 +80 -250 = -2020 (NSE: -2100, without Xylo's +80)
    //   bank: realised before 10-04 or opening, -1000 -500 = -1500; realised 10-04 to 30-04, -300 +80 = -220;
    //         -1720 (NSE: -1800)
    //   deposits outstanding: Abacus 200 (realised 03-05, after the as-on date) and the transfer 250 = 450
    //   cheques outstanding: rent 150 (fees 40 is posted after the as-on date)
    //   books + deposits - cheques = bank: -2020 + 450 - 150 = -1720 (NSE: -2100 + 450 - 150 = -1800)
    // The unrealised opening row is in neither list nor total. On the
    // realisation basis the lists hold what was realised by the as-on date.
    void statementFigures_data()
    {
        QTest::addColumn<bool>("posting");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("deposits");
        QTest::addColumn<QString>("depositTotal");
        QTest::addColumn<QString>("cheques");
        QTest::addColumn<QString>("chequeTotal");
        QTest::addColumn<QString>("books");
        QTest::addColumn<QString>("bank");
        QTest::newRow("posting: realised after the as-on date is outstanding, the opening row is not")
            << true << "All" << "200 250" << "450" << "150" << "150" << "-2020" << "-1720";
        // The deposits are Asha's 500, realised on 05-04, and Ravi's 300, realised on 20-04. The
        // first shows that the "From" date does not limit these lists.
        QTest::newRow("realisation") << false << "All" << "500 300" << "800" << "80" << "80" << "-2020" << "-1720";
        QTest::newRow("one exchange") << true << "NSE" << "200 250" << "450" << "150" << "150" << "-2100" << "-1800";
    }
    void statementFigures()
    {
        QFETCH(bool, posting);
        QFETCH(QString, exchange);
        BankBooks b;
        // Both the lists and the balances come from this one call, so the checks below compare
        // figures of a single reading.
        const BankStatement s = bankStatement(b.db(), reconStatementArgs(posting, exchange));
        QTEST(statementAmounts(s.deposits), "deposits");
        QTEST(plainAmount(s.depositTotal), "depositTotal");
        QTEST(statementAmounts(s.cheques), "cheques");
        QTEST(plainAmount(s.chequeTotal), "chequeTotal");
        QTEST(plainAmount(s.books), "books");
        QTEST(plainAmount(s.bank), "bank");
        // each total is the sum of its own list, and on the posting basis the statement reconciles
        Decimal listed;
        for (const auto &e : s.deposits)
            listed += e.amount;
        QCOMPARE(s.depositTotal, listed);
        // Only the posting basis lists what is outstanding. On the realisation basis the same sum
        // gives -2020 + 800 - 80 = -1300, which is not the bank's -1720.
        if (posting)
            QCOMPARE(plainAmount(s.books + s.depositTotal - s.chequeTotal), plainAmount(s.bank));
    }

    void statementEdges()
    {
        BankBooks b;
        // a "From" after the as-on date: the bank balance is the opening part alone
        BankStatementArgs late = reconStatementArgs(true);
        late.from = QDate(2024, 5, 5);
        // All that counts before 05-05-2024: -1000 - 500 - 300 - 200 + 80 = -1920.
        QCOMPARE(plainAmount(bankStatement(b.db(), late).bank), QStringLiteral("-1920")); // realised before 05-05, the deposit of 03-05 too
        // no bank chosen: nothing
        BankStatementArgs none = reconStatementArgs(true);
        none.accountCode.clear();
        const BankStatement s = bankStatement(b.db(), none);
        QVERIFY(s.deposits.isEmpty() && s.cheques.isEmpty());
        // The three texts are joined, not added, so "000" means each figure is zero and amounts of
        // opposite sign cannot cancel out.
        QCOMPARE(plainAmount(s.books) + plainAmount(s.bank) + plainAmount(s.depositTotal), QStringLiteral("000"));
    }

    // The statement's text print and workbook against golden files.
    void statementOutputsMatchGolden()
    {
        BankBooks b;
        const auto a = reconStatementArgs(true);
        // The report is built once from the figures, and both the text print and the workbook are
        // taken from it.
        const auto report = bankStatementReport(a, bankStatement(b.db(), a));
        compareGolden(report::textReport(report->layout(), report->bands()), QStringLiteral("bank_recon_statement.txt"));
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("BankRecon.xlsx"));
        report->exportXlsx(path);
        // The workbook is compared by its cells and not by its bytes, so only a change of content
        // fails here.
        compareGolden(workbookCells(path), QStringLiteral("bank_recon_statement_xlsx.txt"));
    }

    // Through the menu item: show, a realisation date typed, refused and
    // saved, then the statement from the window's own menu.
    void windowFromTheMenu()
    {
        BankBooks b;
        // Collects the messages the window shows, so the test can read them and no message box
        // waits for a click.
        ScopedRecorder rec;
        QVERIFY(ui::hasForm(QStringLiteral("m_bankreconfrm")));
        // Declared after the books, so it is destroyed before the session that the window was
        // given.
        QWidget host;
        auto *w = qobject_cast<BankReconFrm *>(ui::formFor(QStringLiteral("m_bankreconfrm"))(b.s, &host));
        QVERIFY(w);
        w->show();
        auto &k = w->kit();
        QCOMPARE(k.text(QStringLiteral("Combo2")), QStringLiteral("All"));
        QCOMPARE(k.text(QStringLiteral("Text1")), QStringLiteral("01-04-2024"));
        // Choosing the bank by name must fill in its code, which is what the lists are read by.
        k.setText(QStringLiteral("Combo1"), QStringLiteral("State Bank"));
        QCOMPARE(k.text(QStringLiteral("Text5")), QStringLiteral("SBI01"));
        k.setText(QStringLiteral("Text1"), QStringLiteral("10-04-2024"));
        k.setText(QStringLiteral("Text2"), QStringLiteral("30-04-2024"));
        w->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QVERIFY(rec.texts().isEmpty());
        ui::EditGrid *debits = w->debitList();
        // The grid has ten rows although only three debits are listed; the rows after them are
        // blank.
        QCOMPARE(debits->rowCount(), 10);
        QCOMPARE(debits->text(1, 2), QStringLiteral("Receipt Ravi"));
        QCOMPARE(debits->text(3, 5), QStringLiteral("250"));
        QCOMPARE(k.text(QStringLiteral("Text3")), QStringLiteral("-1500"));
        QCOMPARE(k.text(QStringLiteral("Text4")), QStringLiteral("-2020"));
        // Only the realisation date in column 6 can be typed, and only beside an entry. Row 4 is
        // blank, so even its date cell is locked.
        QVERIFY(debits->locked(1, 2) && !debits->locked(1, 6) && debits->locked(4, 6));
        // a date outside the year is refused and emptied; a short one is normalised
        debits->enterText(3, 6, QStringLiteral("01-04-2025"));
        // The typed date is checked when the cell is left. After the refusal the active row is
        // still 3.
        debits->moveTo(3, 1);
        QCOMPARE(rec.last(), QStringLiteral("Date Must be in Financial Year!"));
        QCOMPARE(debits->text(3, 6), QString());
        QCOMPARE(debits->activeRow(), 3);
        debits->enterText(3, 6, QStringLiteral("020524"));
        // 02-05-2024 is after the as-on date but inside the financial year, and only the year
        // limits a realisation date.
        debits->moveTo(2, 1);
        QCOMPARE(debits->text(3, 6), QStringLiteral("02-05-2024"));
        // Drops the earlier refusal so that the save's message can be compared as the only one.
        rec.clear();
        w->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("Successfully Updated (realisation dates written: 1)")}));
        QCOMPARE(b.realDate(QStringLiteral("Receipt by transfer from the client's second account at another bank")), QDate(2024, 5, 2));
        QCOMPARE(debits->text(3, 6), QStringLiteral("02-05-2024")); // shown again

        // the statement, modal, from the window's menu: the deposit just realised on 02-05 is still
        // outstanding on 30-04, beside Abacus's (realised 03-05)
        int opened = 0;
        QStringList figures;
        // Runs in place of each modal dialog while the menu action is still busy. The figures are
        // collected here and compared afterwards, because the bare return inside QCOMPARE does not
        // fit a lambda that returns int.
        ui::ScopedModalRunner runner([&](QDialog &d) -> int {
            ++opened;
            if (auto *st = qobject_cast<BankReconFrm1 *>(&d)) {
                for (const char *box : {"Text2", "Text4", "Text5", "Text6", "Text7"})
                    figures << st->findChild<QLineEdit *>(QString::fromLatin1(box))->text();
                const auto *cheques = st->findChild<ui::Grid *>(QStringLiteral("DataGrid2"));
                for (int col = 1; col <= 4; ++col)
                    figures << cheques->cellText(1, col);
                // Screenshots on request, saved under the path in the variable; the checks do not
                // depend on them.
                if (qEnvironmentVariableIsSet("KOVRA_GRAB")) {
                    st->resize(1366, 768);
                    st->grab().save(qEnvironmentVariable("KOVRA_GRAB") + QStringLiteral(".statement.png"));
                }
                // Clicked last, after the figures have been read. It writes report.txt and leaves
                // the export message that is checked below.
                st->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
            }
            return 0;
        });
        w->findChild<QAction *>(QStringLiteral("mnuStatement"))->trigger();
        QCOMPARE(opened, 1);
        // The as-on date, the books, the bank, the deposit and cheque totals, then the first row
        // of the cheque grid. The deposits are still 200 + 250 = 450.
        QCOMPARE(figures, (QStringList{"30-Apr-2024", "-2020", "-1720", "450", "150", "15-04-2024", "Payment rent", "900", "150"}));
        QCOMPARE(rec.last(), QStringLiteral("Export Successfully."));
        QFile text(b.home.filePath(QStringLiteral("report.txt")));
        QVERIFY(text.open(QIODevice::ReadOnly));
        QVERIFY(text.readAll().contains("Payment rent"));
        // Export on the window: the statement as a workbook
        QTemporaryDir out;
        // Stands in for the file dialog and keeps the suggested name, so the check below also pins
        // the default name of the workbook.
        ui::ScopedSaveFileChooser chooser([&](QWidget *, const QString &, const QString &suggested, const QString &) {
            return out.filePath(suggested);
        });
        w->findChild<QPushButton *>(QStringLiteral("Command6"))->click();
        QVERIFY(QFile::exists(out.filePath(QStringLiteral("BankRecon.xlsx"))));
        // No message may appear while a transaction is open, since its rows would stay locked
        // until the operator answers.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        if (qEnvironmentVariableIsSet("KOVRA_GRAB")) {
            w->resize(1366, 768);
            w->grab().save(qEnvironmentVariable("KOVRA_GRAB"));
        }
        w->close();
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated .moc has to be included
// after it.
KOVRA_TEST(BankReconTest)

#include "BankReconTest.moc"
