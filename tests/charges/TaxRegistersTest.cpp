/*
 * Checks the service tax, stamp duty, transaction tax and turnover registers against a small
 * company built afresh in a test database. RegisterCompany inserts the masters in its constructor;
 * a test then adds postings and trades through its helpers, builds a layout from criteria and runs
 * it through report::Report. The value tests compare chosen columns as short strings, while the
 * golden test compares whole printed texts with fixture files. The last test goes through the menu
 * and the forms instead, so it also depends on the session and on KOVRA_HOME naming the temporary
 * directory.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "app/MenuTree.h"
#include "charges/TaxRegisters.h"
#include "charges/forms/TaxRegisterForms.h"
#include "common/Session.h"
#include "core/Decimal.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "report/Report.h"
#include "report/TextReport.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::test;
using charges::ClientRange;
using charges::LedgerRegisterCriteria;

namespace taxregisterstest {

// Fixes the year at 2024, so the April dates used below fall in the MCX year and after the end of
// the NCDEX year, 31 March 2024.
QDate day(int m, int d) { return QDate(2024, m, d); }

// Two exchanges with their years and control accounts, four clients in two
// branches, the ledger's postings and the commodity trades of April.
struct RegisterCompany {
    // Members are destroyed in reverse order, so the session with its extra connection goes before
    // the database that connection was opened from.
    TestDb t;
    QTemporaryDir home;
    Session s;
    db::Database &db() { return t.db(); }

    RegisterCompany()
    {
        // Has to be set before a form exports, because the menu test looks for report.txt in this
        // directory.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        // A print.sh that only exits with success, so running it prints nothing.
        QFile batch(home.filePath(QStringLiteral("print.sh")));
        batch.open(QIODevice::WriteOnly);
        batch.write("exit 0\n");
        batch.close();
        // The tables must exist before the inserts below can fill them.
        schema::upgrade(t.db());
        // MCX has both control accounts, OWN1 as COMCMID and a year starting 1 April 2024. NCDEX
        // has NULL for all three and the year before. The refused charge register and the period
        // that moves with the exchange both rest on these differences.
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRFROM, FINYRTO, STAMPDUTYCONTROL, NSETAXCD, COMCMID) VALUES "
                               "('MCX', ?, ?, 'STMPCTL', 'CTTCTL', 'OWN1'), ('NCDEX', ?, ?, NULL, NULL, NULL)"),
                {QDate(2024, 4, 1), QDate(2025, 3, 31), QDate(2023, 4, 1), QDate(2024, 3, 31)});
        // OWN1 and the two control accounts get master rows like any client, so a register that
        // leaves them out must do so by its own rule and not because the name is missing. A1 and
        // B1 are in HO, C1 and D1 in BR2; only B1 is in group G2.
        for (const auto &[code, branch, group] : {std::tuple("A1", "HO", "G1"), std::tuple("B1", "HO", "G2"),
                                                  std::tuple("C1", "BR2", "G1"), std::tuple("D1", "BR2", "G1"),
                                                  std::tuple("OWN1", "HO", "G1"), std::tuple("STMPCTL", "HO", "G1"),
                                                  std::tuple("CTTCTL", "HO", "G1")})
            t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, GROUPCLIENT) VALUES (?, ?, ?, ?)"),
                    {QString::fromLatin1(code), QString(QStringLiteral("Name ") + QString::fromLatin1(code)), QString::fromLatin1(branch),
                     QString::fromLatin1(group)});
        // The forms are handed only the session, so it carries a connection to the test data along
        // with the user and the exchanges.
        s.con3 = t.openAnother();
        s.LoginUser = QStringLiteral("ADMIN");
        s.exchanges = {QStringLiteral("MCX"), QStringLiteral("NCDEX")};
        s.exchange = QStringLiteral("MCX");
    }
    // Runs before the members are destroyed, so the variable is gone before the directory it names
    // is removed.
    ~RegisterCompany() { qunsetenv("KOVRA_HOME"); }

    // Adds one service tax posting. The date goes into both WDATE and TR_DATE, and the tax is also
    // the credit, with a debit of 0. A null etaxClient turns into a null QString, which stands for
    // a posting without a client code.
    void post(const char *party, const char *etaxClient, const QDate &d, const char *brok, const char *stax,
              const char *bill = "B-1", const char *exchange = "MCX")
    {
        t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, PARTY_CD, ETAX_CLIENT, WDATE, TR_DATE, BILLNO, BROK, STAX, DEBIT, CREDIT) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                {QString::fromLatin1(exchange), QString::fromLatin1(party), QString::fromLatin1(etaxClient), d, d,
                 QString::fromLatin1(bill), amount(brok), amount(stax), amount(stax)});
    }
    // Adds a posting with stamp duty and transaction tax only. The exchange is fixed to MCX, and
    // brokerage, service tax and client code are left unset.
    void charge(const char *party, const QDate &d, const char *stamp, const char *tax)
    {
        t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, PARTY_CD, WDATE, TR_DATE, BILLNO, STAMP, WNSETAX) "
                               "VALUES ('MCX', ?, ?, ?, 'S-1', ?, ?)"),
                {QString::fromLatin1(party), d, d, amount(stamp), amount(tax)});
    }
    // Adds an MCX trade dated 10 April, inside the period april() covers. The sign of qty is
    // stored as given, so a sell is passed as a negative quantity.
    void trade(const char *client, const char *status, const char *qty, const char *price, const char *net, const char *multiplier,
               const char *brok)
    {
        t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRADE_DATE, CLIENTCODE, EXCHANGE, TRADESTATUS, TRN_QTY, TRADEPRICE, NETPRICE, "
                               "MULTIPLIER, TRN_BROK) VALUES (?, ?, 'MCX', ?, ?, ?, ?, ?, ?)"),
                {day(4, 10), QString::fromLatin1(client), QString::fromLatin1(status), amount(qty), amount(price), amount(net),
                 amount(multiplier), amount(brok)});
    }
    // Goes through Decimal from text, so 3.25 never passes through a binary floating point value.
    // A null pointer gives an invalid QVariant.
    static QVariant amount(const char *text)
    {
        return text ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text))) : QVariant();
    }

    // The service tax postings of April: A1 with brokerage, B1 with service
    // tax only, C1 without a client code on the posting, ETAX's own line.
    void serviceTaxPostings()
    {
        // For April on MCX, A1 adds up to 100 + 50 = 150 of brokerage and 18 + 9 = 27 of tax.
        post("A1", "A1", day(4, 2), "100", "18");
        post("A1", "A1", day(4, 3), "50", "9", "B-2");
        post("B1", "B1", day(4, 2), "0", "18");
        post("C1", nullptr, day(4, 4), "200", "36");
        // Neither D1, with two zeros, nor ETAX, with brokerage but no tax, appears in an expected
        // list, not even when the range covers them.
        post("D1", "D1", day(4, 4), "0", "0");
        post("ETAX", nullptr, day(4, 2), "150", "0");
        post("A1", "A1", day(5, 1), "999", "99");             // after the period
        post("A1", "A1", day(4, 2), "70", "7", "B-9", "NCDEX"); // another exchange
    }

    // The default range has two empty codes and so means every client. Both end dates belong to
    // the period.
    LedgerRegisterCriteria april(const ClientRange &range = {}) const
    {
        return {QStringLiteral("MCX"), day(4, 1), day(4, 30), range};
    }

    // Gives the printed form of a layout, built from the layout and bands the report returns after
    // its run.
    QString text(const report::ReportLayout &layout)
    {
        auto r = report::Report::run(db(), layout);
        return report::textReport(r->layout(), r->bands());
    }
    // "client amount amount" of each row.
    QStringList rows(const report::ReportLayout &layout, int first, int second)
    {
        // The columns are positions in the result table, so they must follow the register under
        // test: 2 and 3 by client, 4 and 5 in the service tax register. Column 0 has to be the
        // client code.
        auto r = report::Report::run(db(), layout);
        QStringList out;
        // Both values are formatted to two decimals, so 18 and 18.00 compare equal as text.
        for (const QVariantList &row : r->table().rows)
            out << QStringList{row.at(0).toString(), report::formatValue(row.at(first), QStringLiteral("0.00")),
                               report::formatValue(row.at(second), QStringLiteral("0.00"))}
                       .join(QLatin1Char(' '));
        return out;
    }
};

// Compares a register's text with its fixture under KOVRA_FIXTURES. A failed check returns from
// this function only, so the caller goes on to its next register.
void compareGolden(const QString &text, const QString &name)
{
    const QString path = qEnvironmentVariable("KOVRA_FIXTURES") + QStringLiteral("/charges/") + name;
    // With KOVRA_UPDATE_GOLDEN set, the fixture is overwritten first and then read back, so the
    // comparison below passes for text that fits Latin-1. The inner QFile closes at the end of the
    // block, which flushes the text before the file is opened again.
    if (qEnvironmentVariableIsSet("KOVRA_UPDATE_GOLDEN")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toLatin1());
    }
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    QCOMPARE(text, QString::fromLatin1(f.readAll()));
}

} // namespace taxregisterstest
using namespace taxregisterstest;

class TaxRegistersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One reading of a client range in both service tax registers: an empty
    // first code is every client, an empty last code an open end; the
    // liability judges a posting without a client code by its account (it was
    // dropped), and a posting with service tax but no brokerage counts (its
    // tax was missing).
    void clientRanges_data()
    {
        // Qt Test calls this function first and then runs clientRanges once for each row. The
        // column names and types must match the QFETCH lines there.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("byClient");
        QTest::addColumn<QStringList>("registerRows");
        // A1's two postings stay separate in the register but are summed by client, which is why
        // its rows read 100 and 50 here and 150 below.
        const QStringList a{QStringLiteral("A1 100.00 18.00"), QStringLiteral("A1 50.00 9.00")};
        // The register rows come in date order: A1 and B1 on 2 April, A1 again on 3 April, C1 on 4
        // April. The A1 postings of 1 May and of NCDEX must not show in either list.
        QTest::newRow("no range: every client, service tax without brokerage counted")
            << QString() << QStringLiteral("ZZ")
            << QStringList{QStringLiteral("A1 150.00 27.00"), QStringLiteral("B1 0.00 18.00"), QStringLiteral("C1 200.00 36.00")}
            << QStringList{a.at(0), QStringLiteral("B1 0.00 18.00"), a.at(1), QStringLiteral("C1 200.00 36.00")};
        QTest::newRow("one client") << QStringLiteral("B1") << QStringLiteral("B1") << QStringList{QStringLiteral("B1 0.00 18.00")}
                                    << QStringList{QStringLiteral("B1 0.00 18.00")};
        // From B1 on, B1 and C1 remain and A1 falls out. An empty end taken literally would sort
        // before B1 and leave no rows at all.
        QTest::newRow("empty end is open, not empty")
            << QStringLiteral("B1") << QString() << QStringList{QStringLiteral("B1 0.00 18.00"), QStringLiteral("C1 200.00 36.00")}
            << QStringList{QStringLiteral("B1 0.00 18.00"), QStringLiteral("C1 200.00 36.00")};
        // C1 was posted with a null client code, so it can only be found here through its
        // PARTY_CD.
        QTest::newRow("posting without client code judged by its account")
            << QStringLiteral("C1") << QStringLiteral("C1") << QStringList{QStringLiteral("C1 200.00 36.00")}
            << QStringList{QStringLiteral("C1 200.00 36.00")};
    }
    void clientRanges()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, byClient);
        QFETCH(QStringList, registerRows);
        RegisterCompany c;
        c.serviceTaxPostings();
        // Both registers run over the same postings and range, so a difference in how they read
        // the range shows up as one comparison failing.
        QCOMPARE(c.rows(charges::serviceTaxByClient(c.april({from, to})), 2, 3), byClient);
        QCOMPARE(c.rows(charges::serviceTaxRegister(c.april({from, to})), 4, 5), registerRows);
    }

    // Each register's text, also an empty one with its headings.
    void registersMatchGolden()
    {
        RegisterCompany c;
        c.serviceTaxPostings();
        // The control accounts hold the totals of the client charges: 12.5 - 2 = 10.5 of stamp
        // duty and 3.25 of transaction tax.
        c.charge("A1", day(4, 2), "12.5", "3.25");
        c.charge("B1", day(4, 30), "-2", "0");
        c.charge("STMPCTL", day(4, 2), "10.5", "0");
        c.charge("CTTCTL", day(4, 2), "0", "3.25");
        // A1 sells 5 at 100 with multiplier 10, a turnover of 5,000; C1 buys 2 at 50, a turnover
        // of 1,000.
        c.trade("A1", "N", "-5", "100", "101", "10", "4");
        c.trade("C1", "N", "2", "50", "50", "10", "1");
        // GONE has no row in CUPARTYMST, and its PROCLIENT and STATION are NULL, so the branch
        // listing must cope with a client that cannot be looked up.
        c.t->exec(QStringLiteral("INSERT INTO {COBRANCHFILE} (EXCHANGE, RECORDTYPE, BRANCHCODE, CLIENTID, PROCLIENT, STATION) VALUES "
                                 "('MCX', 'B', '1001', 'A1', 'OWN1', 'MUM'), ('MCX', 'U', '2002', 'GONE', NULL, NULL)"));
        compareGolden(c.text(charges::serviceTaxByClient(c.april())), QStringLiteral("stax_by_client.txt"));
        compareGolden(c.text(charges::serviceTaxByDate(c.april())), QStringLiteral("stax_by_date.txt"));
        compareGolden(c.text(charges::serviceTaxRegister(c.april())), QStringLiteral("stax_register.txt"));
        compareGolden(c.text(charges::chargeRegister(c.db(), charges::LedgerCharge::StampDuty, c.april())),
                      QStringLiteral("stamp_ledger_register.txt"));
        compareGolden(c.text(charges::chargeRegister(c.db(), charges::LedgerCharge::TransactionTax, c.april())),
                      QStringLiteral("transaction_tax_register.txt"));
        // The closing, member and net rate options keep their defaults here; turnoverCases sets
        // them one by one.
        charges::TurnoverBrokerageCriteria t;
        t.exchange = QStringLiteral("MCX");
        t.from = day(4, 1);
        t.to = day(4, 30);
        t.branchwise = true;
        t.groupwise = true;
        compareGolden(c.text(charges::turnoverBrokerage(t)), QStringLiteral("turnover_brokerage.txt"));
        compareGolden(c.text(charges::branchIdDetails()), QStringLiteral("branch_ids.txt"));
        // The only NCDEX posting is dated 2 April, so June has no rows and the text holds just the
        // headings.
        compareGolden(c.text(charges::serviceTaxByClient({QStringLiteral("NCDEX"), day(6, 1), day(6, 30), {}})),
                      QStringLiteral("stax_by_client_empty.txt"));
    }

    // The charge registers leave the control account out even inside the
    // range, list reversals, and refuse an exchange without a control account.
    void chargeRegistersLeaveTheControlAccountOut()
    {
        RegisterCompany c;
        // The first and last day of April are both used to show that the period includes its ends,
        // and C1 on 1 May that it stops there.
        c.charge("A1", day(4, 1), "12.5", "0");
        c.charge("B1", day(4, 30), "-2", "3");
        c.charge("STMPCTL", day(4, 2), "10.5", "0");
        c.charge("CTTCTL", day(4, 2), "0", "3");
        c.charge("C1", day(5, 1), "1", "1");
        // Column 4 is the charge amount. It is asked for twice because rows() takes two columns,
        // hence the doubled figures.
        const auto stamp = [&](const ClientRange &r) {
            return c.rows(charges::chargeRegister(c.db(), charges::LedgerCharge::StampDuty, c.april(r)), 4, 4);
        };
        QCOMPARE(stamp({}), (QStringList{QStringLiteral("A1 12.50 12.50"), QStringLiteral("B1 -2.00 -2.00")}));
        // STMPCTL sorts between B1 and ZZZZ, so only the control account rule can keep its 10.50
        // out of this list.
        QCOMPARE(stamp({QStringLiteral("B1"), QStringLiteral("ZZZZ")}), QStringList{QStringLiteral("B1 -2.00 -2.00")});
        // A1 has a transaction tax of 0 and is not listed, and neither is CTTCTL with its 3.
        QCOMPARE(c.rows(charges::chargeRegister(c.db(), charges::LedgerCharge::TransactionTax, c.april()), 4, 4),
                 QStringList{QStringLiteral("B1 3.00 3.00")});
        for (auto charge : {charges::LedgerCharge::StampDuty, charges::LedgerCharge::TransactionTax}) {
            try {
                // NCDEX has NULL for both control accounts, so either charge must be refused.
                // Combo1 is the box that chooses the exchange on the register form.
                charges::chargeRegister(c.db(), charge, {QStringLiteral("NCDEX"), day(4, 1), day(4, 30), {}});
                QFAIL("an exchange without a control account was reported");
            } catch (const Refusal &r) {
                QVERIFY2(r.text().contains(QStringLiteral("NCDEX")), qPrintable(r.text()));
                QCOMPARE(r.field(), QStringLiteral("Combo1"));
            }
        }
    }

    // Turnover is |quantity| x price x multiplier (a sell of -5 at 100 with a
    // multiplier of 10 adds 5,000), the options choose the trades and the rate,
    // and ledger transaction tax stands beside it.
    void turnoverCases_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::addColumn<bool>("members");
        QTest::addColumn<bool>("netRate");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QStringList>("rows");
        // D1 has no trades, only a ledger posting, so it appears with zero turnover and brokerage.
        // It comes before A1, so the rows are not simply in client code order.
        const QString a = QStringLiteral("A1 5000.00 4.00"), d = QStringLiteral("D1 0.00 0.00");
        QTest::newRow("load values: CL and the member left out") << false << false << false << QStringLiteral("MCX")
                                                                 << QStringList{d, a};
        // The CL trade adds 1 x 100 x 10 = 1,000 of turnover and 1 of brokerage.
        QTest::newRow("CL included") << true << false << false << QStringLiteral("MCX")
                                     << QStringList{d, QStringLiteral("A1 6000.00 5.00")};
        // OWN1 is the COMCMID of MCX; its trade gives 3 x 10 x 10 = 300.
        QTest::newRow("member included") << false << true << false << QStringLiteral("MCX")
                                         << QStringList{d, a, QStringLiteral("OWN1 300.00 0.00")};
        // At the net price of 101 the turnover is 5 x 101 x 10 = 5,050, while the brokerage stays
        // 4.
        QTest::newRow("net rate") << false << false << true << QStringLiteral("MCX")
                                  << QStringList{d, QStringLiteral("A1 5050.00 4.00")};
        // An empty exchange also takes in NCDEX, whose COMCMID is NULL. That NULL must not push
        // out the other clients, as an SQL NOT IN over a list holding NULL would.
        QTest::newRow("every exchange leaves every member out") << false << false << false << QString() << QStringList{d, a};
    }
    void turnoverCases()
    {
        QFETCH(bool, closing);
        QFETCH(bool, members);
        QFETCH(bool, netRate);
        QFETCH(QString, exchange);
        QFETCH(QStringList, rows);
        RegisterCompany c;
        c.trade("A1", "N", "-5", "100", "101", "10", "4");
        c.trade("A1", "CL", "1", "100", "100", "10", "1");
        // Each of these would add 9 x 100 x 10 = 9,000 to A1. No case expects them, not even the
        // one that includes closing trades.
        for (const char *status : {"BF", "CF", "AS", "EX"})
            c.trade("A1", status, "9", "100", "100", "10", "9");
        c.trade("OWN1", "N", "3", "10", "10", "10", "0");
        // Gives D1 its row through transaction tax alone.
        c.charge("D1", day(4, 5), "0", "2.5");
        charges::TurnoverBrokerageCriteria t;
        t.exchange = exchange;
        t.from = day(4, 1);
        t.to = day(4, 30);
        t.includeClosing = closing;
        t.includeMemberCodes = members;
        t.netRate = netRate;
        auto r = report::Report::run(c.db(), charges::turnoverBrokerage(t));
        QStringList got; // client, turnover, brokerage
        for (const QVariantList &row : r->table().rows)
            got << QStringList{row.at(2).toString(), report::formatValue(row.at(4), QStringLiteral("0.00")),
                               report::formatValue(row.at(5), QStringLiteral("0.00"))}
                       .join(QLatin1Char(' '));
        QCOMPARE(got, rows);
        // The first row is D1 in every case, so its 2.50 of ledger tax must stay whatever options
        // are set.
        QCOMPARE(report::formatValue(r->table().rows.first().at(6), QStringLiteral("0.00")), QStringLiteral("2.50"));
    }

    // Each register opens from its menu item; the period follows the chosen
    // exchange's financial year (it always came from NCDEX), Export writes
    // report.txt with the headings, and a date that is no date is refused.
    void theMenuItemsOpenTheRegisters()
    {
        RegisterCompany c;
        // Keeps the messages shown by the forms, so the test can read them back.
        ScopedRecorder rec;
        for (const auto &[item, form] : {std::pair("m_staxreg", "Staxreg"), std::pair("m_staxsm", "staxsm"),
                                         std::pair("m_staxreg1", "Staxreg1"), std::pair("m_stampreg", "StampReg"),
                                         std::pair("m_turntaxreg", "TurnTaxReg"), std::pair("m_turnbrokco", "turnbrokco"),
                                         std::pair("m_cruser_print", "CRUSER_PRINT")}) {
            // An entry must be found, enabled and visible before its form is built; the item name
            // is printed if one is not.
            const app::MenuEntry *e = app::findMenuEntry(QString::fromLatin1(item));
            QVERIFY2(e && !e->disabled && !e->hidden, item);
            // The form is created without a parent, so the unique_ptr is its only owner.
            std::unique_ptr<QWidget> w(ui::formFor(QString::fromLatin1(item))(c.s, nullptr));
            QCOMPARE(w->objectName(), QString::fromLatin1(form));
        }
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_staxreg"))(c.s, nullptr));
        auto *form = qobject_cast<charges::LedgerRegisterForm *>(w.get());
        QVERIFY(form);
        // The session's exchange is MCX, so the period opens at the start of the MCX year.
        QCOMPARE(form->kit().text(QStringLiteral("Text1")), QStringLiteral("01-04-2024"));
        // Choosing another exchange must replace both dates with that exchange's year.
        form->kit().setText(QStringLiteral("Combo1"), QStringLiteral("NCDEX"));
        QCOMPARE(form->kit().text(QStringLiteral("Text1")), QStringLiteral("01-04-2023"));
        QCOMPARE(form->kit().text(QStringLiteral("Text2")), QStringLiteral("31-03-2024"));
        // No postings were added in this test, so the export also proves that an empty register is
        // written with its headings.
        w->findChild<QPushButton *>(QStringLiteral("cmdExport"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Export Successfully."));
        QFile report(c.home.filePath(QStringLiteral("report.txt")));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(report.readAll());
        QVERIFY2(text.contains(QStringLiteral("(From 01-04-2023 To 31-03-2024)")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Exchange: NCDEX")));

        // Cleared so that the earlier success message cannot be taken for the answer to the second
        // export.
        rec.clear();
        form->kit().setText(QStringLiteral("Text1"), QString());
        w->findChild<QPushButton *>(QStringLiteral("cmdExport"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Invalid Date"));
    }
};

// A Q_OBJECT class defined in a .cpp needs its .moc included after the class, or its meta-object
// code is missing at link time.
KOVRA_TEST(TaxRegistersTest)
#include "TaxRegistersTest.moc"
