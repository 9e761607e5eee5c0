/*
 * Fills a company database with a small set of postings from April and May 2024 whose totals can
 * be worked out by hand. The constructor first sets account groups, branches and the NSE parameter
 * row, then posts through pair(), which writes two ledger rows with debit and credit crossed over.
 * One credit of 200 goes in through entry() alone, and its balancing debit is written to a
 * different table by stock(). The ledger rows posted here are therefore 200 short on the debit
 * side until that bill detail is added, and any new posting must keep this sum intact.
 */
#pragma once

#include "AccountsFixture.h"

namespace kovra::test {

// The firm's books, balanced by construction: an opening balance, bills with
// their contra lines (one contra'd by the difference account's bill detail),
// margin postings, vouchers, a line without narration, a loan, brokerage and
// a share difference.
struct TrialBooks : AccountsCompany {
    // Number shared by the two lines of a posting. pair() raises it before writing, so the first
    // posting gets 5001 and 5000 itself is not used.
    qint64 control = 5000;

    TrialBooks()
    {
        auto &d = db();
        // Works by UPDATE, so the account must already exist: an unknown code changes no row and
        // raises no error. A null sub is stored as NULL, not as an empty string.
        auto regroup = [&](const char *code, const char *group, const char *sub) {
            d.exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCODE = ?, GROUPLEVEL1 = ? WHERE PAR_CODE = ?"),
                   {QString::fromLatin1(group), sub ? QVariant(QString::fromLatin1(sub)) : QVariant(), QString::fromLatin1(code)});
        };
        regroup("RENT01", "Expenditure", "Indirect Expenses");
        regroup("HDFC01", "Current Assets", "Bank Accounts");
        regroup("CASH01", "Current Assets", "Cash in Hand");
        account(QStringLiteral("CAP01"), QStringLiteral("Partners Capital"), QStringLiteral("Capital"), QStringLiteral("Capital Account"));
        account(QStringLiteral("BRK01"), QStringLiteral("Brokerage Income"), QStringLiteral("Revenue"), QStringLiteral("Direct Income"));
        account(QStringLiteral("CTRL01"), QStringLiteral("MTM Control"), QStringLiteral("Current Liabilities"),
                QStringLiteral("Exchange Control"));
        account(QStringLiteral("CM01"), QStringLiteral("Clearing Member"), QStringLiteral("Current Liabilities"),
                QStringLiteral("Exchange Control"));
        account(QStringLiteral("DM-C001"), QStringLiteral("DM-Margin of Asha"), QStringLiteral("Current Liabilities"),
                QStringLiteral("Margin Accounts"));
        account(QStringLiteral("SHDIFF"), QStringLiteral("Share Difference"), QStringLiteral("Share Diff A/c"));
        // Clears GROUPLEVEL1 to NULL, which gives the books an account with a main group and no
        // second level.
        regroup("SHDIFF", "Share Diff A/c", nullptr);
        // The group name is passed with two trailing blanks, so as a plain string it differs from
        // "Loans"; keep them when editing.
        account(QStringLiteral("LOAN01"), QStringLiteral("Bank Loan"), QStringLiteral("Loans  "), QStringLiteral("Secured Loans"));
        d.exec(QStringLiteral("UPDATE {CUPARTYMST} SET BRANCHIND = 'HO', GROUPCLIENT = 'RETAIL' WHERE PAR_CODE IN ('C001', 'C002')"));
        d.exec(QStringLiteral("UPDATE {CUPARTYMST} SET BRANCHIND = 'PUNE', GROUPCLIENT = 'HNI' WHERE PAR_CODE IN ('ABC01', 'XYZ02')"));
        // C001 is left out here, although it shares branch and group with C002.
        d.exec(QStringLiteral("UPDATE {CUPARTYMST} SET ITAXNO = 'ABCDE1234F' WHERE PAR_CODE IN ('C002', 'ABC01', 'XYZ02')"));
        d.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE) VALUES ('HO')"));
        d.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE) VALUES ('PUNE')"));
        d.exec(QStringLiteral("UPDATE {CUPARA} SET SHDIFFACCOUNT = 'SHDIFF', COMCMID = 'CM01', COMCLGBANK = 'HDFC01', "
                              "CODLYMARGINCONTROL = 'DM-C001', ADD1 = '1 Dalal Street', ADD2 = 'Fort', ADD3 = 'Mumbai', "
                              "ADD4 = '400001', PHNOS = '022-1234' WHERE EXCHANGE = 'NSE'"));

        // opening balances
        pair("CAP01", "HDFC01", QDate(2024, 4, 1), "0", "10000", "Op.Balance", "OPBAL", "O");
        pair("C001", "CAP01", QDate(2024, 4, 1), "100", "0", "Op.Balance", "OPBAL", "O");
        // an opening posting dated after the as-on date of the tests
        pair("ABC01", "CAP01", QDate(2024, 5, 15), "20", "0", "Op.Balance", "OPBAL", "O");
        // a loan
        pair("HDFC01", "LOAN01", QDate(2024, 4, 2), "1000", "0", "Loan received", "LN1", "V");
        // bills: C002's against the control account, C001's against the difference account's bill detail
        pair("C002", "CTRL01", QDate(2024, 4, 3), "350", "0", "Daily MTM", "DLYMTM/C002-0304", "F", "DLYMTM");
        // Posted without pair(), so control is not raised and this row carries the number of the
        // C002 posting above. Its 200 credit has no contra in {PARTYTRN}; the stock() call that
        // follows supplies the debit, and changing one amount means changing the other.
        entry("C001", QDate(2024, 4, 3), "0", "200", "Daily MTM", "DLYMTM/C001-0304", "F", "DLYMTM");
        stock(QDate(2024, 4, 3), "200", "0");
        pair("C002", "BRK01", QDate(2024, 4, 3), "60", "0", "Brokerage", "BRK/C002-0304", "F");
        // vouchers
        pair("C001", "HDFC01", QDate(2024, 4, 5), "300", "0", "Payment to client", "BPV1-0504", "V");
        // Leaves C002 with a credit balance: 350 + 60 debited, 500 credited, net 90 credit.
        pair("C002", "HDFC01", QDate(2024, 4, 7), "0", "500", "Cheque received", "BRV1-0704", "V");
        // margin
        pair("C001", "DM-C001", QDate(2024, 4, 6), "40", "0", "Margin", "CDSMarg", "M", "CDSMAR");
        // a line without narration
        pair("RENT01", "CASH01", QDate(2024, 4, 8), "75", "0", nullptr, "JV1-0804", "V");
        pair("SHDIFF", "CTRL01", QDate(2024, 4, 9), "25", "0", "Share difference", "JV2-0904", "J");
        pair("XYZ02", "CASH01", QDate(2024, 4, 10), "0", "40", "Deposit", "CRV1-1004", "V");
        pair("ABC01", "BRK01", QDate(2024, 4, 20), "100", "0", "Brokerage", "BRK/ABC01-2004", "F");
    }

    // dr and cr must be given, with "0" for the empty side; narr and scrip may be null and are
    // then stored as NULL. It reads control without changing it.
    void entry(const char *party, const QDate &day, const char *dr, const char *cr, const char *narr, const char *bill,
               const char *type, const char *scrip = nullptr, const char *exchange = "NSE")
    {
        db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, VALUE_DATE, TR_DATE, PARTY_CD, DEBIT, CREDIT, NARR, BILLNO, "
                                 "TRN_TYPE, SCRIPCD, CONTROLNO, USERID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'RAVI')"),
                  {QString::fromLatin1(exchange), day, day, day, QString::fromLatin1(party),
                   QVariant::fromValue(Decimal::fromString(QString::fromLatin1(dr))),
                   QVariant::fromValue(Decimal::fromString(QString::fromLatin1(cr))), narr ? QVariant(QString::fromLatin1(narr)) : QVariant(),
                   QString::fromLatin1(bill), QString::fromLatin1(type), scrip ? QVariant(QString::fromLatin1(scrip)) : QVariant(),
                   control});
    }
    // A posting and its contra line.
    void pair(const char *party, const char *contra, const QDate &day, const char *dr, const char *cr, const char *narr,
              const char *bill, const char *type, const char *scrip = nullptr, const char *exchange = "NSE")
    {
        // Raised once, before both rows, so that they share a number no earlier pair has used.
        ++control;
        entry(party, day, dr, cr, narr, bill, type, scrip, exchange);
        // The same arguments with cr and dr exchanged: a call with "350", "0" debits the party 350
        // and credits the contra 350, so a pair nets to 0.
        entry(contra, day, cr, dr, narr, bill, type, scrip, exchange);
    }
    // A bill detail row of the NSE difference account.
    void stock(const QDate &day, const char *dr, const char *cr)
    {
        db().exec(QStringLiteral("INSERT INTO {CUSTOCKTRN} (EXCHANGE, WDATE, DEBIT, CREDIT) VALUES ('NSE', ?, ?, ?)"),
                  {day, QVariant::fromValue(Decimal::fromString(QString::fromLatin1(dr))),
                   QVariant::fromValue(Decimal::fromString(QString::fromLatin1(cr)))});
    }
};

} // namespace kovra::test
