/*
 * Builds a small broking company in a test database and gives tests the helpers to describe
 * vouchers and check results. An AccountsCompany is ready once constructed: the schema comes
 * first, then exchanges, users, accounts and voucher types, and ctx is filled to agree with those
 * rows. The voucher helpers return plain input that refers to the same masters by name, so a
 * seeded name that changes must change there too. The checks use QtTest macros, which by default
 * record a failure and leave only the function they stand in, so the calling test runs on.
 */
#pragma once

#include "TestDb.h"

#include "accounts/VoucherEntry.h"
#include "common/DataLocks.h"
#include "core/Decimal.h"
#include "schema/Schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>

namespace kovra::test {

// A company with its voucher masters: two clients, an account head, a bank
// and a cash account; NSE holds vouchers for release and numbers them by day,
// BSE numbers them by series, MCX posts them at once.
struct AccountsCompany {
    TestDb t;
    accounts::VoucherContext ctx;

    AccountsCompany()
    {
        // The tables must exist before the first insert below.
        schema::upgrade(t.db());
        db::Database &db = t.db();
        const QDate from(2024, 4, 1), to(2025, 3, 31);
        // Each pair is an exchange and its VOUCHERFLAG; CONT_VOUNO is worked out in the bind list
        // and is 'Y' for BSE alone. NSE thus gets Y and N, BSE gets Y and Y, MCX gets N and N.
        for (const auto &e : {std::pair("NSE", "Y"), std::pair("BSE", "Y"), std::pair("MCX", "N")}) {
            db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, FINYRFROM, FINYRTO, VOUCHERFLAG, CONT_VOUNO, "
                                   "VOUBANKAC) VALUES (?, 'Kovra Test Brokers Ltd', ?, ?, ?, ?, 'N')"),
                    {QString::fromLatin1(e.first), from, to, QString::fromLatin1(e.second),
                     QString::fromLatin1(e.first) == QLatin1String("BSE") ? QStringLiteral("Y") : QStringLiteral("N")});
        }
        db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, UNLOCKVOU) VALUES ('RAVI', 0)"));
        db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, UNLOCKVOU) VALUES ('MEERA', 5)"));
        account(QStringLiteral("C001"), QStringLiteral("Asha Traders"), QStringLiteral("Sundry Debtors/Creditors"));
        account(QStringLiteral("C002"), QStringLiteral("Ravi Exports"), QStringLiteral("Sundry Debtors/Creditors"));
        account(QStringLiteral("ABC01"), QStringLiteral("Abacus Forex"), QStringLiteral("Sundry Debtors/Creditors"));
        account(QStringLiteral("XYZ02"), QStringLiteral("Xylo Metals"), QStringLiteral("Sundry Debtors/Creditors"));
        account(QStringLiteral("RENT01"), QStringLiteral("Office Rent"), QStringLiteral("Expenses"), QStringLiteral("Expenses"));
        account(QStringLiteral("HDFC01"), QStringLiteral("HDFC Bank"), QStringLiteral("Bank Accounts"), QStringLiteral("Bank Accounts"));
        account(QStringLiteral("CASH01"), QStringLiteral("Cash in Hand"), QStringLiteral("Cash"), QStringLiteral("Cash in Hand"));
        // An UPDATE that finds no row raises no error, so this one and the next must come after
        // the account() calls that create C001 and HDFC01.
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET BANKACNO1 = '5010001', BANKNAME1 = 'ICICI Bank', IFSC = 'ICIC0000001', "
                               "BANKADD11 = 'MG Road', BANKADD12 = ' Pune' WHERE PAR_CODE = 'C001'"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET PAR_ADD1 = '12 Fort Street', PAR_ADD2 = 'Mumbai', PAR_ADD3 = '400001', "
                               "REMARKS = '00991100', KEYPERSON = 'The Manager' WHERE PAR_CODE = 'HDFC01'"));
        // C001 has two bank accounts here: 5010001 repeats the one on its master row, while
        // 7770002 stands in this table only.
        db.exec(QStringLiteral("INSERT INTO {BANKDETAILS} (CLIENTCODE, BANKACNO, BANKNAME) VALUES ('C001', '5010001', 'ICICI Bank')"));
        db.exec(QStringLiteral("INSERT INTO {BANKDETAILS} (CLIENTCODE, BANKACNO, BANKNAME) VALUES ('C001', '7770002', 'SBI')"));
        db.exec(QStringLiteral("INSERT INTO {PAYOUTREASON} (EXCHANGE, REASONCODE, REASONDESC, REASONTYPE) "
                               "VALUES ('NSE', 'P01', 'Payout to client', 'WITHDRAWAL')"));
        db.exec(QStringLiteral("INSERT INTO {PAYOUTREASON} (EXCHANGE, REASONCODE, REASONDESC, REASONTYPE) "
                               "VALUES ('NSE', 'NEFT', 'Electronic transfer', 'WITHDRAWAL CODE')"));
        accounts::ensureVoucherTypes(db);
        ctx.loginUser = QStringLiteral("RAVI");
        ctx.machineIp = QStringLiteral("10.0.0.7");
        ctx.companyName = QStringLiteral("Kovra Test Brokers Ltd");
        ctx.compPrefix = QStringLiteral("Kov");
        // The same two dates as on the exchange rows, so that the context and the database agree
        // on the financial year.
        ctx.finYrFrom = from;
        ctx.finYrTo = to;
    }

    db::Database &db() { return t.db(); }

    // An empty top gives GROUPLEVEL1 'Sundry Debtors', which is why the four party accounts above
    // pass only three arguments.
    void account(const QString &code, const QString &name, const QString &group, const QString &top = QString())
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GROUPCODE, GROUPLEVEL1) VALUES (?, ?, ?, ?)"),
                {code, name, group, top.isEmpty() ? QStringLiteral("Sundry Debtors") : top});
    }

    // The condition becomes part of the SQL text, so values belong in binds with a ? for each.
    // Both parts are put in by one arg() call, so a percent sign with a digit inside the condition
    // is not taken for a placeholder.
    int count(const QString &table, const QString &where = QStringLiteral("1 = 1"), const QVariantList &binds = {})
    {
        return t->scalar(QStringLiteral("SELECT COUNT(*) FROM {%1} WHERE %2").arg(table, where), binds).toInt();
    }

    // Every voucher in the ledger balances.
    void requireLedgerBalanced()
    {
        // A null amount counts as zero; otherwise one null side would make the difference null. An
        // empty ledger passes, and the check stops at the first voucher that is off.
        auto q = t->query(QStringLiteral("SELECT CONTROLNO, SUM(COALESCE(DEBIT, 0)) - SUM(COALESCE(CREDIT, 0)) FROM {PARTYTRN} "
                                         "WHERE TRN_TYPE = 'V' GROUP BY CONTROLNO"));
        while (q.next())
            QVERIFY2(q.decimal(1).isZero(), qPrintable(QStringLiteral("voucher %1 is off by %2").arg(q.text(0), q.decimal(1).toString())));
    }
};

inline QString accountsFixture(const QString &name)
{
    // KOVRA_FIXTURES wins when set; otherwise the folder is found from the place of this source as
    // the compiler recorded it, so the tests do not depend on the working directory.
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("accounts/") + name);
}

// Compares a text with its golden file (KOVRA_WRITE_GOLDEN=1 writes it instead).
inline void compareGolden(const QString &text, const QString &name)
{
    const QString path = accountsFixture(name);
    // Only the presence of the variable counts, not its value. Nothing is compared in this mode,
    // and QFile does not create a missing folder, so the open fails there.
    if (qEnvironmentVariableIsSet("KOVRA_WRITE_GOLDEN")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return;
    }
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    const QString golden = QString::fromUtf8(f.readAll());
    if (golden != text) {
        const QStringList a = text.split(QLatin1Char('\n')), b = golden.split(QLatin1Char('\n'));
        // Reports the first differing line rather than two whole texts. value() gives an empty
        // string past the end, so texts of different length can be walked together.
        for (int i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i)) {
                QCOMPARE(a.value(i), b.value(i));
                break;
            }
        // Reached when the lines agree but the texts do not: "x" and "x\n" split into one and two
        // parts, and the missing part compares equal to the empty one.
        QCOMPARE(text, golden);
    }
}

// The text of the refusal a call ends in; "(done)" when it is not refused.
inline QString refusalOf(const std::function<void()> &f)
{
    // Only a Refusal is turned into text; another exception passes through to the caller.
    try {
        f();
    } catch (const Refusal &r) {
        return r.text();
    }
    return QStringLiteral("(done)");
}

inline accounts::VoucherHead bankPayment(const QString &date = QStringLiteral("05-04-2024"))
{
    accounts::VoucherHead h;
    h.exchange = QStringLiteral("NSE");
    h.date = date;
    h.typeDesc = QStringLiteral("Bank Payment Voucher");
    h.bankCashName = QStringLiteral("HDFC Bank");
    h.instrType = QStringLiteral("REGISTERD");
    // REASONCODE and REASONDESC of the NSE row seeded above, joined by a hyphen.
    h.reason = QStringLiteral("P01-Payout to client");
    h.branch = QStringLiteral("HO");
    return h;
}

// The bank or cash name, instrument, reason and branch are left as VoucherHead sets them.
inline accounts::VoucherHead journal(const QString &date = QStringLiteral("05-04-2024"))
{
    accounts::VoucherHead h;
    h.exchange = QStringLiteral("NSE");
    h.date = date;
    h.typeDesc = QStringLiteral("Journal Voucher");
    return h;
}

inline accounts::VoucherHead receipt(const QString &type = QStringLiteral("Bank Receipt Voucher"),
                                     const QString &date = QStringLiteral("05-04-2024"))
{
    accounts::VoucherHead h;
    h.exchange = QStringLiteral("NSE");
    h.date = date;
    h.typeDesc = type;
    // The account follows from the first word of the type: "Bank Receipt Voucher" takes HDFC Bank,
    // and a type not beginning with "Bank" takes Cash in Hand.
    h.bankCashName = type.startsWith(QLatin1String("Bank")) ? QStringLiteral("HDFC Bank") : QStringLiteral("Cash in Hand");
    return h;
}

inline accounts::VoucherLine line(const QString &code, const QString &debit, const QString &credit,
                                  const QString &narr = QStringLiteral("paid"), const QString &chq = QString())
{
    accounts::VoucherLine l;
    l.code = code;
    l.narr = narr;
    l.debit = debit;
    l.credit = credit;
    l.chqno = chq;
    return l;
}

} // namespace kovra::test
