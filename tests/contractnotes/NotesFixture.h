/*
 * Gives the contract note tests a filled database and the helpers for checking pages. Constructing
 * a NotesDay upgrades the schema and enters the firm, tax rates, clients, accounts, contracts,
 * prices and five trades, so a test starts with trades that are neither billed nor numbered.
 * postBills() takes that day through the bill run, while custodialDay() adds a separate set of
 * trades and charges for custodian notes. Amounts are written as text and turned into Decimal,
 * which spares them the rounding of a double. Tests compare with totals worked out from these
 * rows, so changing a trade here changes their results.
 */
#pragma once

#include "TestDb.h"

#include "billing/BillRun.h"
#include "core/Decimal.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QDate>
#include <QFile>
#include <QTest>
#include <QXmlStreamReader>

namespace QTest {
// QCOMPARE uses this to print two Decimals that differ. QTest releases the text with delete[], so
// it must come from new[], as qstrdup() provides. The specialisation has to be seen before the
// first comparison of Decimals, hence its place ahead of the fixture.
template <>
inline char *toString(const kovra::Decimal &d)
{
    return qstrdup(d.toString().toLatin1().constData());
}
} // namespace QTest

namespace kovra::test {

// A null pointer becomes a null QVariant, which is different from "0", a Decimal of zero.
inline QVariant money(const char *text)
{
    return text ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text))) : QVariant();
}

// Golden files are found through KOVRA_FIXTURES, which has to be set in the environment; if it is
// not, the path starts at /contractnotes.
inline QString fixturePath(const QString &name)
{
    return qEnvironmentVariable("KOVRA_FIXTURES") + QStringLiteral("/contractnotes/") + name;
}

// A file that cannot be opened gives the same empty result as an empty file, so a caller that must
// tell them apart has to check for existence itself.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares a page with its golden file (KOVRA_UPDATE_GOLDEN=1 rewrites them).
inline void compareGolden(const QByteArray &page, const QString &name)
{
    const QString path = fixturePath(name);
    // After rewriting the file the function still goes on to the comparison. f is closed at the
    // end of this block, which flushes the page to disk before it is read back.
    if (qEnvironmentVariableIsSet("KOVRA_UPDATE_GOLDEN")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(page);
    }
    const QByteArray golden = readFile(path);
    // An empty golden file counts as missing, and the message is the path that was tried. As with
    // every QVERIFY, a failure returns from this helper only, and the calling test runs on unless
    // it asks currentTestFailed().
    QVERIFY2(!golden.isEmpty(), qPrintable(path));
    if (page != golden) {
        // The pages are split into lines only to report the first difference. value() gives an
        // empty line past the end of the shorter page, so pages of 10 and 12 lines can be compared
        // without an index running out.
        const QList<QByteArray> a = page.split('\n'), b = golden.split('\n');
        for (int i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i))
                QFAIL(qPrintable(QStringLiteral("%1 differs at line %2:\n  written: %3\n  golden:  %4")
                                     .arg(name)
                                     .arg(i + 1)
                                     .arg(QString::fromLatin1(a.value(i)), QString::fromLatin1(b.value(i)))));
    }
}

// The XML parser's complaint about a page, empty when it parses.
inline QString parseError(const QByteArray &page)
{
    // Reads to the end without looking at the content. atEnd() also becomes true at the first
    // error, so the loop stops on a broken page and the line number is that of the error.
    QXmlStreamReader r(page);
    while (!r.atEnd())
        r.readNext();
    if (!r.hasError())
        return QString();
    return QStringLiteral("line %1: %2").arg(r.lineNumber()).arg(r.errorString());
}

// A small day of one exchange: two clients, one of them with a name and an
// address that need escaping, futures and an option bought and sold, closing
// prices, GST rates, the accounts of every charge and the contract note texts
// of the firm. The day's bill can be posted with postBills().
struct NotesDay {
    // Declared first, so the database exists before the constructor's body fills it, and is
    // destroyed last.
    TestDb t;
    const QString exchange;
    // The weekend lies between the two dates, so the previous trading day is three days back and
    // not one.
    const QDate previous{2025, 6, 13};   // Friday
    const QDate day{2025, 6, 16};        // Monday, the clock's date
    const QDate posting{2025, 6, 17};
    const QDate expiry{2025, 6, 26};
    const QDate nextExpiry{2025, 7, 29};

    explicit NotesDay(const QString &exch = QStringLiteral("NSE")) : exchange(exch)
    {
        // Must come first: the inserts below need the tables it sets up.
        schema::upgrade(t.db());
        auto &db = t.db();
        db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, NCDEXUNLOCKDAYS) VALUES ('OP1', 0)"));
        // The ampersand in the company's name and the angle brackets in its office address are
        // there to be escaped on a page. The doubled quote in D''Souza is SQL's way of writing
        // one.
        db.exec(QStringLiteral(
                    "INSERT INTO {CUPARA} (EXCHANGE, COMPANY, FINYRFROM, FINYRTO, MTMDAYS, STAXPER, STAXPER_OLD, NEWSTAXDATE, "
                    "STAXCD, NSETAXCD, STAMPDUTYCONTROL, TAX1CONTROL, STAXSTAMP_CONTROL, STAX_TAX1, BROKACCOUNT, COMBROKCODE, "
                    "DEF_STCODE, COMCMID, COMCLGBANK, STAMPDUTYNARR, TAX1NARR, NOT_CR_CONTRA, "
                    "CONTADD1, CONTADD2, CONTADD3, PHNOS, FAXNO, EMAIL, GREV_EMAIL, PANNO, COSEBIREGNNO, STAXREGNO, NSETRDID, "
                    "CORPORATE_OFFICE, AUTHSIGN1, AUTHSIGN2, AUTHSIGN3, COMP_OFF_NAME, COMP_OFF_CONT_NO, COMP_OFF_EMAIL, "
                    "CINNO, PLACE, FOLDERS, COCONTINITDATE) "
                    "VALUES (?, 'Kovra & Sons Broking', ?, ?, 1, 0, 0, ?, 'STAX', 'TRXN', 'STAMPDT', 'SEBIFEE', 'STXSTAMP', "
                    "'STXSEBI', 'BROK', 'BROK2', '27', 'CM01', 'CLGBANK', 'Stamp Duty', 'SEBI Fee', 'N', "
                    "'4th Floor, Rampart Row', 'Fort', 'Mumbai 400001', '022-2200 1100', '022-2200 1199', "
                    "'notes@kovra.example', 'grievance@kovra.example', 'AAACK1234K', 'INZ000123456', 'STX998877', '90210', "
                    "'Plot 7, <BKC> Mumbai', 'R. Mehta', 'S. Iyer', 'T. D''Souza', 'K. Rao', '022-2200 1150', "
                    "'compliance@kovra.example', 'U67120MH2005PTC1234', 'Mumbai', '/tmp', ?)"),
                {exchange, QDate(2025, 4, 1), QDate(2026, 3, 31), QDate(2017, 7, 1), QDate(2025, 4, 1)});
        // the company-wide switches live on the NSE row
        if (exchange != QLatin1String("NSE"))
            db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, NOT_CR_CONTRA, DEF_STCODE, FINYRFROM, FINYRTO) "
                                   "VALUES ('NSE', 'Kovra & Sons Broking', 'N', '27', ?, ?)"),
                    {QDate(2025, 4, 1), QDate(2026, 3, 31)});
        // 9 for CGST and 9 for SGST add up to the 18 of IGST below, so the total rate is the same
        // whichever way the tax is split.
        for (const char *type : {"CGST", "SGST", "UTT"})
            db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES (?, ?, ?, ?, 9)"),
                    {exchange, QString::fromLatin1(type), QDate(2017, 7, 1), QDate(2050, 12, 31)});
        db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES (?, 'IGST', ?, ?, 18)"),
                {exchange, QDate(2017, 7, 1), QDate(2050, 12, 31)});
        db.exec(QStringLiteral("INSERT INTO {TAX_DETAIL} (EXCHANGE, TAXTYPE, GST) VALUES (?, 'TRXNTAX', 'Y'), "
                               "(?, 'STAMP', 'N'), (?, 'TAX1', 'Y')"),
                {exchange, exchange, exchange});
        // B29 has no address, phone or fax, so that both a full and a bare branch occur.
        db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, STCODE, ADD1, ADD2, ADD3, ADD4, PHNOS, FAX) VALUES "
                               "('B27', 'Mumbai', '27', 'Shop 3', 'Dadar', 'Mumbai', '400014', '022-2430 0000', '022-2430 0001'), "
                               "('B29', 'Bengaluru', '29', NULL, NULL, NULL, NULL, NULL, NULL)"));
        db.exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, NAME, STATEID, UT) VALUES ('MH', 'Maharashtra', '27', 'N'), "
                               "('KA', 'Karnataka', '29', 'N')"));
        auto rate = [&](const char *type, const char *fut, const char *opt) {
            db.exec(QStringLiteral("INSERT INTO {TAXMASTER} (EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, DATEFROM, DATETO, FUTPER, OPTPER) "
                                   "VALUES (?, ?, 'ZZZZZZ', 'CLIENT', ?, ?, ?, ?)"),
                    {exchange, QString::fromLatin1(type), QDate(2000, 1, 1), QDate(2050, 12, 31), money(fut), money(opt)});
        };
        rate("TRXNTAX", "0.0035", "0.05");
        rate("STAMP", "0.0002", "0.003");
        rate("TAX1", "0.0001", "0.0001");
        // A001 carries quotes, an ampersand and angle brackets in its name and an apostrophe in
        // its address. B002 has a comma in its name and no second address line.
        client("A001", "Asha \"A&B\" <Traders>", "B27", "Flat 2, O'Neil House", "Kala & Ghoda");
        client("B002", "Bhavna Exports, Pune", "B29", "12 MG Road", QString());
        // The first seven codes are those named in the CUPARA row above, and the suffix 27 is that
        // row's DEF_STCODE. A code changed in one place has to be changed in the other.
        for (const char *account : {"STAX", "TRXN", "STAMPDT", "SEBIFEE", "BROK", "BROK2", "CLGBANK", "CGST-27", "SGST-27", "IGST-27"})
            db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                    {QString::fromLatin1(account), QString::fromLatin1(account)});

        db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT) VALUES "
                               "(?, 'FUTCUR', 'USDINR', ?, 'FUTCURUSDINR26JUN2025', 1000), "
                               "(?, 'FUTCUR', 'USDINR', ?, 'FUTCURUSDINR29JUL2025', 1000), "
                               "(?, 'OPTCUR', 'USDINR', ?, 'OPTCURUSDINR26JUN2025', 1000)"),
                {exchange, expiry, exchange, nextExpiry, exchange, expiry});
        // With these closing prices one client gains on futures and the other loses, before
        // charges. A001: 3 x 0.20 less 1 x 0.05, times 1000, is 550. B002: 2 x 0.10 less 5 x 0.10,
        // times 1000, is -300.
        price(day, "FUTCURUSDINR26JUN2025", "83.50");
        price(day, "FUTCURUSDINR29JUL2025", "83.80");
        price(day, "OPTCURUSDINR26JUN2025", "0.30");
        db.exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'USDINR', 83.45)"), {day});

        // A001 has a purchase and a sale of the same future and an option; B002 has two futures of
        // different expiry. The quantity is in contracts and a minus sign marks a sale.
        trade("A001", "11", "3", "83.30", "3", expiry, "FUTCURUSDINR26JUN2025", 5001, "10:01:05");
        trade("A001", "11", "-1", "83.45", "1", expiry, "FUTCURUSDINR26JUN2025", 5002, "10:02:10");
        trade("A001", "11", "5", "0.25", "2", expiry, "OPTCURUSDINR26JUN2025", 5003, "10:03:00", "OPTCUR", "83");
        trade("B002", "11", "-5", "83.40", "5", expiry, "FUTCURUSDINR26JUN2025", 5004, "11:00:00");
        trade("B002", "11", "2", "83.70", "2", nextExpiry, "FUTCURUSDINR29JUL2025", 5005, "11:05:30");
    }

    db::Database &db() { return t.db(); }

    // Enters the client and its settings for one exchange, which is the fixture's own when exch is
    // empty. Only A001 gets a SHORTCODE, so clients with and without one both occur. The state is
    // 27 for either client, whatever the branch.
    void client(const QString &code, const QString &name, const QString &branch, const QString &add1, const QString &add2,
                const QString &exch = QString())
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, GSTSTATECODE, STATECODE, PAR_ADD1, "
                               "PAR_ADD2, CITY, STATE, PINCODE, ITAXNO, PHNOS, EMAILNO, FOCONTGEN) "
                               "VALUES (?, ?, ?, '27', 'MH', ?, ?, 'Mumbai', 'Maharashtra', '400001', 'ABCDE1234F', "
                               "'98200 00000', 'client@example.com', 'Y')"),
                {code, name, branch, add1, add2});
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD, STAXMETHOD, STAXSTAMPFLAG, "
                               "CONTRACTGENERATE, SHORTCODE) VALUES (?, ?, 'Charge', 'Charge', 'C', 'Y', ?)"),
                {code, exch.isEmpty() ? exchange : exch, code == QLatin1String("A001") ? QStringLiteral("UCC-A1") : QString()});
    }

    // The contract must be spelled exactly as the trades have it in SECURITYNAME, since the name
    // is all that ties a price to them.
    void price(const QDate &d, const char *contract, const char *close)
    {
        t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, CLOSPRICE) VALUES (?, ?, ?, ?)"),
                {d, exchange, QString::fromLatin1(contract), money(close)});
    }

    // Enters one trade from a signed quantity in contracts. The net price is the trade price, so
    // brokerage stands apart in TRN_BROK. The table can be replaced because the custodial trades
    // have the same columns, and without a valid date the trade falls on the fixture's day.
    void trade(const char *client, const char *status, const char *qty, const char *price, const char *brok, const QDate &exp,
               const char *name, qint64 tradeNo, const char *time, const char *instrument = "FUTCUR", const char *strike = "0",
               const QString &table = QStringLiteral("CUTRNMAST"), const QDate &on = QDate())
    {
        const Decimal q = Decimal::fromString(QString::fromLatin1(qty));
        // The instrument decides the option type: OPTCUR gives CE, a call, and FUTCUR gives FX.
        // The fixture has no way to enter a put.
        const bool option = QString::fromLatin1(instrument).startsWith(QLatin1String("OPT"));
        t->exec(QStringLiteral("INSERT INTO {%1} (CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                               "SECURITYNAME, TRN_QTY, TRADEPRICE, NETPRICE, TRN_BROK, TRADESTATUS, MULTIPLIER, STRIKEPRICE, "
                               "OPTIONTYPE, TRADENO, BUYSELLIND, BROKRECAL, UNIT, APFLAG, BOOKTYPE, USERID, CTCLID, ORDERNO, "
                               "ORDER_TIME, TRADE_TIME) "
                               "VALUES (?, ?, ?, ?, 'USDINR', ?, ?, ?, ?, ?, ?, ?, 1000, ?, ?, ?, ?, 'Y', ?, 'A', 'RL', 'U1', ?, ?, ?, ?)")
                    .arg(table),
                {QString::fromLatin1(client), on.isValid() ? on : day, exchange, QString::fromLatin1(instrument), exp,
                 QString::fromLatin1(name), money(qty), money(price), money(price), money(brok), QString::fromLatin1(status),
                 money(strike), option ? QStringLiteral("CE") : QStringLiteral("FX"), tradeNo,
                 q < Decimal() ? QStringLiteral("2") : QStringLiteral("1"), QVariant::fromValue(q / Decimal(1000)),
                 QStringLiteral("111111111111"), QVariant(1000000000 + tradeNo), QString::fromLatin1(time),
                 QString::fromLatin1(time)});
    }

    // Built afresh from the fixture's dates at each call and returned by value, so a test can
    // alter its copy without touching later runs.
    billing::BillRunRequest request()
    {
        billing::BillRunRequest r;
        r.exchange = exchange;
        r.tradeDate = day;
        r.postingDate = posting;
        r.previousDay = previous;
        r.user = QStringLiteral("OP1");
        r.loginId = QStringLiteral("op1");
        r.machine = QStringLiteral("10.0.0.7");
        r.appVersion = QStringLiteral("1.0.0");
        return r;
    }

    // Posts the day's MTM bills through the bill run.
    void postBills()
    {
        const billing::DayOutcome out = billing::PostDay(db(), request());
        // A failure here is recorded but returns from postBills() only, so the calling test has to
        // look at currentTestFailed() before it goes on. The run's own message is shown as the
        // reason.
        QVERIFY2(out.status == billing::DayOutcome::Status::Posted, qPrintable(out.message));
    }
};

// The custodial trades of the fixture's day: A001 buys the June future twice
// (one contract side) and sells the option; B002, whose name has a comma,
// sells the June future. Each trade has its charge row.
inline void custodialDay(NotesDay &d)
{
    // These trades go to a table of their own, so they do not mix with the five that the
    // constructor puts in CUTRNMAST.
    const QString table = QStringLiteral("CUCTRNMAST");
    // Brokerage is zero on the trades because it is held in the charge rows below. The two
    // purchases at different prices come to 166600 + 83400 = 250000 for 3000 units, about 83.3333
    // a unit.
    d.trade("A001", "11", "2", "83.30", "0", d.expiry, "FUTCURUSDINR26JUN2025", 6001, "10:00:00", "FUTCUR", "0", table);
    d.trade("A001", "11", "1", "83.40", "0", d.expiry, "FUTCURUSDINR26JUN2025", 6002, "10:05:00", "FUTCUR", "0", table);
    d.trade("A001", "11", "-4", "0.25", "0", d.expiry, "OPTCURUSDINR26JUN2025", 6003, "10:06:00", "OPTCUR", "83", table);
    d.trade("B002", "11", "-5", "83.40", "0", d.expiry, "FUTCURUSDINR26JUN2025", 6004, "11:00:00", "FUTCUR", "0", table);
    // Enters the charge row of a trade. Here the quantity is in units and has no sign, the side
    // being given in words: 2 contracts are 2000 units, and at 83.30 the turnover is 166600. brok
    // is bound twice, for BROK and for DEBIT, so the two are equal in these rows.
    auto charge = [&](const char *client, const char *contract, const char *option, const char *strike, const char *side,
                      const char *qty, const char *rate, const char *brok, const char *trxn) {
        d.db().exec(QStringLiteral("INSERT INTO {CUST_CUCHARGES} (EXCHANGE, TRADE_DATE, CLIENTCD, CONTNAME, OPTIONTYPE, STRIKEPRICE, "
                                   "BSFLAG, CUST_QTY, MKTRATE, TURNOVER, BROK, STAX, DEBIT, CUST_TRXN, CUST_SEBI, CUST_STAMP, "
                                   "CGST, SGST) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 0.01, 0.02, 0.09, 0.09)"),
                    {d.exchange, d.day, QString::fromLatin1(client), QString::fromLatin1(contract), QString::fromLatin1(option),
                     money(strike), QString::fromLatin1(side), money(qty), money(rate),
                     QVariant::fromValue(Decimal::fromString(QString::fromLatin1(qty)) * Decimal::fromString(QString::fromLatin1(rate))),
                     money(brok), money(brok), money(trxn)});
    };
    // Each row must agree with its trade above in client, contract, side, rate and quantity times
    // 1000; nothing here checks that they match.
    charge("A001", "FUTCURUSDINR26JUN2025", "FX", "0", "BUY", "2000", "83.30", "1.00", "0.50");
    charge("A001", "FUTCURUSDINR26JUN2025", "FX", "0", "BUY", "1000", "83.40", "0.50", "0.25");
    charge("A001", "OPTCURUSDINR26JUN2025", "CE", "83", "SELL", "4000", "0.25", "2.00", "0.10");
    charge("B002", "FUTCURUSDINR26JUN2025", "FX", "0", "SELL", "5000", "83.40", "3.00", "1.00");
}

} // namespace kovra::test
