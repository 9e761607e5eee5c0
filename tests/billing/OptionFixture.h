/*
 * Seeds a test database with one exchange's option trades over two trade days, then runs the
 * billing engine's option runs on it and reads back what they wrote. Constructing the object fills
 * the masters, rates, prices and trades and posts nothing; the bills exist only once postAll() has
 * run, so books() and trial() are to be read after it. All the methods share the one database held
 * by the fixture, and those that insert rows bind their values by position.
 */
#pragma once

#include "BillingFixture.h"

namespace kovra::test {

// A small options day of one exchange: three clients in two states (one of
// them paid its brokerage and charges), the premium trades of Tuesday
// 24-06-2025 and of the expiry, Thursday 26-06-2025, when the June options
// expire against USDINR's closing price of 83.50:
//   A001 short 3000 CE 83.25 (assigned at 0.25), on the lot scheme,
//   B002 long 2000 PE 84 (exercised at 0.50), dealt in another state,
//   C003 (paid) long 1000 CE 84 and short 1000 PE 83 (both worthless), and a
//   CE 83.50 bought and sold on the expiry day (no position).
struct OptionDay {
    TestDb t;
    const QDate day{2025, 6, 24};        // Tuesday
    const QDate expiry{2025, 6, 26};     // Thursday

    // The members are initialised before this body runs, so the insert helpers can already use the
    // database, the day and the expiry here. The schema has to come first, since every later
    // statement names its tables.
    OptionDay()
    {
        schema::upgrade(t.db());
        auto &db = t.db();
        db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, NCDEXUNLOCKDAYS) VALUES ('OP1', 0)"));
        // The financial year set here contains both trade days. The nine account codes, from STAX
        // to CLGBANK, are inserted again as parties by the account loop further down, so a code
        // changed here has to change there too.
        db.exec(QStringLiteral(
                    "INSERT INTO {CUPARA} (EXCHANGE, COMPANY, FINYRFROM, FINYRTO, MTMDAYS, STAXPER, STAXPER_OLD, NEWSTAXDATE, "
                    "STAXCD, NSETAXCD, STAMPDUTYCONTROL, TAX1CONTROL, STAXSTAMP_CONTROL, STAX_TAX1, BROKACCOUNT, COMBROKCODE, "
                    "DEF_STCODE, COMCMID, COMCLGBANK, STAMPDUTYNARR, TAX1NARR, NOT_CR_CONTRA) "
                    "VALUES ('NSE', 'Kovra Test Broking', ?, ?, 1, 0, 0, ?, 'STAX', 'TRXN', 'STAMPDT', 'SEBIFEE', 'STXSTAMP', "
                    "'STXSEBI', 'BROK', 'BROK2', '27', 'CM01', 'CLGBANK', 'Stamp Duty', 'SEBI Fee', 'N')"),
                {QDate(2025, 4, 1), QDate(2026, 3, 31), QDate(2017, 7, 1)});
        // CGST and SGST at 9 each add up to the 18 of IGST, so the total rate is the same whether
        // tax is split within a state or charged across states; what differs is the accounts.
        for (const char *type : {"CGST", "SGST", "UTT"})
            db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', ?, ?, ?, 9)"),
                    {QString::fromLatin1(type), QDate(2017, 7, 1), QDate(2050, 12, 31)});
        db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', 'IGST', ?, ?, 18)"),
                {QDate(2017, 7, 1), QDate(2050, 12, 31)});
        // STAMP alone has its GST flag at N, so the three charges cover both values of the flag.
        db.exec(QStringLiteral("INSERT INTO {TAX_DETAIL} (EXCHANGE, TAXTYPE, GST) VALUES ('NSE', 'TRXNTAX', 'Y'), "
                               "('NSE', 'STAMP', 'N'), ('NSE', 'TAX1', 'Y')"));
        db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, STCODE) VALUES ('B27', 'Mumbai', '27'), ('B29', 'Bengaluru', '29')"));
        db.exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, NAME, STATEID, UT) VALUES ('MH', 'Maharashtra', '27', 'N'), "
                               "('KA', 'Karnataka', '29', 'N')"));
        // Inserts one charge rate under the client code ZZZZZZ, which is none of the three
        // clients, with the futures rate at nil so that only the option column carries a figure.
        // The date range spans both trade days.
        auto rate = [&](const char *type, const char *opt) {
            db.exec(QStringLiteral("INSERT INTO {TAXMASTER} (EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, DATEFROM, DATETO, FUTPER, OPTPER) "
                                   "VALUES ('NSE', ?, 'ZZZZZZ', 'CLIENT', ?, ?, 0, ?)"),
                    {QString::fromLatin1(type), QDate(2000, 1, 1), QDate(2050, 12, 31), money(opt)});
        };
        rate("TRXNTAX", "0.05");
        rate("STAMP", "0.003");
        rate("TAX1", "0.0001");
        client("A001", "Asha Traders", "B27", "Charge");
        client("B002", "Bhavna Exports", "B29", "Charge");
        client("C003", "Chetan Desai", "B27", "Pay");
        // Gives each control and tax account a party row, with its code as its name. The tax
        // accounts come both bare and with a state suffix: 27 for CGST and SGST, 29 for IGST.
        for (const char *account : {"STAX", "TRXN", "STAMPDT", "SEBIFEE", "STXSTAMP", "STXSEBI", "BROK", "BROK2", "CLGBANK", "CGST-27",
                                    "SGST-27", "IGST-29", "CGST", "SGST", "IGST", "UTT"})
            db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                    {QString::fromLatin1(account), QString::fromLatin1(account)});
        db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT) VALUES "
                               "('NSE', 'OPTCUR', 'USDINR', ?, 'OPTCURUSDINR26JUN2025', 1000)"),
                {expiry});
        // A001 is on the lot scheme: its own rate beside the common one.
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET INTERNET_INTRODATE_FO = ? WHERE PAR_CODE = 'A001'"), {QDate(2020, 1, 1)});
        // B002 gets the same scheme row as A001 but no INTERNET_INTRODATE_FO, so the two clients
        // differ in that date and in A001 having a rate row of its own: 1.5 against the 2 under
        // ZZZZZZ.
        db.exec(QStringLiteral("INSERT INTO {SCHEMEMST} (CLIENTCD, SCHEME, DATEFR, DATETO) VALUES ('A001', 'LOT', ?, ?), "
                               "('B002', 'LOT', ?, ?)"),
                {QDate(2025, 1, 1), QDate(2050, 12, 31), QDate(2025, 1, 1), QDate(2050, 12, 31)});
        db.exec(QStringLiteral("INSERT INTO {FIXBROKMAST} (BROKTYPE, CLIENTCD, DATEFR, DATETO, FIXAMT) VALUES "
                               "('LOT', 'A001', ?, ?, 1.5), ('LOT', 'ZZZZZZ', ?, ?, 2)"),
                {QDate(2025, 1, 1), QDate(2050, 12, 31), QDate(2025, 1, 1), QDate(2050, 12, 31)});

        // The contract name holds no strike and no option type, so this single close of 0.10
        // stands for every call and put of the fixture on that date.
        for (const QDate &d : {day, expiry})
            price(d, "OPTCURUSDINR26JUN2025", "0.10");
        // Settles the expiry: a call is worth 83.5 less its strike, a put its strike less 83.5.
        // A001's short call comes to 0.25 x 3000 = 750 against it, B002's long put to 0.50 x 2000
        // = 1000 in its favour. Changing this price changes which positions are exercised.
        db.exec(QStringLiteral("INSERT INTO {CUSYMBOLCLOSPRICE} (WDATE, EXCHANGE, SYMBOL, CLOSPRICE) VALUES (?, 'NSE', 'USDINR', 83.5)"),
                {expiry});

        trade("A001", day, "-3000", "0.40", "3", "83.25", "CE", 7001);
        trade("B002", day, "2000", "0.55", "2", "84", "PE", 7002);
        trade("C003", day, "1000", "0.10", "1", "84", "CE", 7003);
        trade("C003", day, "-1000", "0.06", "1", "83", "PE", 7004);
        // Bought at 0.05 and sold at 0.07 for 1000 units each, the pair nets to no quantity and
        // leaves 0.02 x 1000 = 20 before brokerage and charges.
        trade("C003", expiry, "1000", "0.05", "0.5", "83.5", "CE", 7005);
        trade("C003", expiry, "-1000", "0.07", "0.5", "83.5", "CE", 7006);
    }

    db::Database &db() { return t.db(); }
    QStringList snapshot() { return tableSnapshot(t); }

    // The day's three runs: the daily bills of both days, then the expiry bills.
    QStringList postAll()
    {
        QStringList problems;
        // The expiry bills come last, after the daily bills of the expiry day itself have been
        // posted.
        for (const auto &[type, date] : {std::pair{charges::kOptDly, day}, std::pair{charges::kOptDly, expiry},
                                         std::pair{charges::kOptExp, expiry}}) {
            const billing::BillRunRequest r = request(type, date);
            billing::CheckDay(t.db(), r);
            const billing::DayOutcome out = billing::PostDay(t.db(), r);
            // A run that does not post adds its message and the loop goes on, so an empty list
            // means that all three were posted.
            if (out.status != billing::DayOutcome::Status::Posted)
                problems << out.message;
        }
        return problems;
    }

    // Every client is given the home state 27; what sets B002 apart is its branch, whose state is
    // 29, and the dealing state on its trades. The method goes to BROKERAGEMETHOD only, as
    // STAXMETHOD is Charge for all.
    void client(const char *code, const char *name, const char *branch, const char *method)
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, GSTSTATECODE, STATECODE) VALUES (?, ?, ?, '27', 'MH')"),
                {QString::fromLatin1(code), QString::fromLatin1(name), QString::fromLatin1(branch)});
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD, STAXMETHOD, STAXSTAMPFLAG) "
                               "VALUES (?, 'NSE', ?, 'Charge', 'C')"),
                {QString::fromLatin1(code), QString::fromLatin1(method)});
    }

    void price(const QDate &d, const char *contract, const char *close)
    {
        t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, CLOSPRICE) VALUES (?, 'NSE', ?, ?)"),
                {d, QString::fromLatin1(contract), money(close)});
    }

    // One option trade of the June contract (units, premium, brokerage).
    void trade(const char *client, const QDate &d, const char *qty, const char *premium, const char *brok, const char *strike,
               const char *type, qint64 tradeNo)
    {
        // The sign of the quantity carries the side: -3000 is stored as a sale with BUYSELLIND 2
        // and a UNIT of -3 lots, 2000 as a purchase with 1 and 2 lots. A quantity of zero would be
        // marked as a purchase.
        const Decimal q = Decimal::fromString(QString::fromLatin1(qty));
        // The premium fills both TRADEPRICE and NETPRICE, so brokerage is not netted into the
        // price and stands only in TRN_BROK. The order number is derived from the trade number,
        // 7001 giving 1000007001, and so is distinct wherever the trade number is.
        t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                               "SECURITYNAME, TRN_QTY, TRADEPRICE, NETPRICE, TRN_BROK, TRADESTATUS, MULTIPLIER, STRIKEPRICE, "
                               "OPTIONTYPE, TRADENO, BUYSELLIND, BROKRECAL, APFLAG, BOOKTYPE, USERID, CTCLID, ORDERNO, "
                               "CLIENT_STATECD, DEALING_STATECD, UNIT) "
                               "VALUES (?, ?, 'NSE', 'OPTCUR', 'USDINR', ?, 'OPTCURUSDINR26JUN2025', ?, ?, ?, ?, '11', 1, ?, ?, ?, ?, "
                               "'Y', 'A', 'RL', 'U1', '111111111111', ?, '27', ?, ?)"),
                {QString::fromLatin1(client), d, expiry, money(qty), money(premium), money(premium), money(brok), money(strike),
                 QString::fromLatin1(type), tradeNo, q < Decimal() ? QStringLiteral("2") : QStringLiteral("1"),
                 QVariant(1000000000 + tradeNo), QString::fromLatin1(client) == QLatin1String("B002") ? QStringLiteral("29")
                                                                                                     : QStringLiteral("27"),
                 QVariant::fromValue(q / Decimal(1000))});
    }

    billing::BillRunRequest request(const QString &billType, const QDate &date)
    {
        billing::BillRunRequest r;
        r.exchange = QStringLiteral("NSE");
        r.tradeDate = date;
        // The posting date is worked out from the database for this bill type, so the masters must
        // be in place first, and daily and expiry bills of one trade date each get their own
        // lookup.
        r.postingDate = billing::DatesOf(t.db(), r.exchange, date, billType, CompanySettings::defaults(), false).postingDate;
        r.billType = billType;
        // The same user id as the USERFILE row inserted by the constructor.
        r.user = QStringLiteral("OP1");
        r.loginId = QStringLiteral("op1");
        r.machine = QStringLiteral("10.0.0.7");
        r.appVersion = QStringLiteral("1.0.0");
        return r;
    }

    // The option bills' ledger lines and detail rows, one line per row, in a stable order.
    QStringList books()
    {
        QStringList out;
        db::Query q = t->query(QStringLiteral("SELECT PARTY_CD, WDATE, BILLNO, DEBIT, CREDIT, NARR, ETAX_CLIENT, SCRIPCD, BROK, STAX, "
                                              "USERID FROM {PARTYTRN} ORDER BY BILLNO, PARTY_CD, NARR, DEBIT, CREDIT"));
        while (q.next())
            out << QStringLiteral("PARTYTRN %1 %2 %3 Dr %4 Cr %5 | %6 | %7 | %8 | brok %9 stax %10 | %11")
                       .arg(q.text(0), q.date(1).toString(QStringLiteral("dd-MM-yyyy")), q.text(2), q.decimal(3).toFixed(2),
                            q.decimal(4).toFixed(2), q.text(5), q.text(6), q.text(7), q.decimal(8).toFixed(2))
                       .arg(q.decimal(9).toFixed(2), q.text(10));
        // Engines differ on whether nulls sort first or last, so a row without a bill number is
        // sorted as a single space to keep its place the same on each.
        db::Query s = t->query(QStringLiteral("SELECT CLIENTCODE, WDATE, BILLNO, DEBIT, CREDIT, BROK, NARR, SYMBOL, EXPIRYDATE, "
                                              "TRXTYPE FROM {CUSTOCKTRN} ORDER BY COALESCE(BILLNO, ' '), CLIENTCODE, EXPIRYDATE, NARR, "
                                              "DEBIT, CREDIT"));
        while (s.next())
            out << QStringLiteral("CUSTOCKTRN %1 %2 %3 Dr %4 Cr %5 Brok %6 | %7 | %8 %9 | %10")
                       .arg(s.text(0), s.date(1).toString(QStringLiteral("dd-MM-yyyy")), s.text(2), s.decimal(3).toFixed(2),
                            s.decimal(4).toFixed(2), s.decimal(5).toFixed(2), s.text(6), s.text(7),
                            s.date(8).toString(QStringLiteral("dd-MM-yyyy")))
                       .arg(s.text(9));
        return out;
    }

    // Credits less debits over both tables together, a null amount counting as zero. Nil means the
    // two tables balance as a whole; an excess in one may be offset by the other, so it does not
    // show that each balances alone.
    Decimal trial()
    {
        Decimal sum;
        for (const char *table : {"PARTYTRN", "CUSTOCKTRN"})
            sum += Decimal::fromVariant(t->scalar(QStringLiteral("SELECT SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {%1}")
                                                      .arg(QLatin1String(table))));
        return sum;
    }
};

} // namespace kovra::test
