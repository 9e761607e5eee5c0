/*
 * Fills a test database with one fixed day of currency trades and gives the report tests the tools
 * to compare results with it. Constructing a ReportsDay holds the clock at 15-12-2026 18:00,
 * brings the schema up to date, then adds companies, branches, clients, contracts and trades in
 * that order. Tests may add rows of their own through client(), contract() and trade(), and get a
 * Session on a second connection from session(). The free functions at the end turn report tables
 * into plain text, catch refusals and compare written text with golden files.
 */
#pragma once

#include "TestDb.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Decimal.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "masters/ContractName.h"
#include "report/ReportLayout.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>

namespace kovra::test {

// Looks in the folder named by KOVRA_FIXTURES, or, when that is unset or empty, in ../fixtures
// beside the folder of this header. The fallback uses the path the header was compiled from, so
// the variable is needed when the tests run where the source tree is not present.
inline QString reportsFixture(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("reports/") + name);
}

// One small day of NSE trades, worked out by hand (turnover at the premium,
// Normal):
//
//   T1 A001 FUTCUR USDINR 27-01-2027  +2000 @ 83.10      A  brok 100.50  U1  111122223333AAA  166200   2 lots
//   T2 A001 OPTCUR USDINR 84 CE       -1000 @ 0.25       P  brok 200.25  U1  111122223333BBB     250   1 lot
//   T3 A002 FUTCUR USDINR 27-01-2028  -5000 @ 83.50      A  brok 10      U2  999900001111     417500   5 lots
//   T4 A003 FUTCUR JPYINR (lot 100000, multiplier 0.01)
//                                   +100000 @ 55.25      -  brok 5       -   -                 55250   1 lot
//   T5 A002 FUTCUR EURUSD            +1000 @ 1.085 x ref 83.2 = 90.272
//                                                         P  brok 2       U2  999900001111      90272   1 lot
//   T6 A001 OPTCUR USDINR 84 CE, exercised (EX), +1000 @ 0.30, strike 84
//                                                         A  no brok      U1  111122223333AAA   84000   1 lot
//                                                         (at the premium: 300; strike+premium: 84300)
//   T7 PRO1 FUTCUR USDINR 27-01-2027 +1000 @ 83.20       A  brok 1       U3  555500006666      83200   1 lot
//   never counted: T8 the clearing member CM01's trade, T9 a BF row of A001,
//   T10 a trade at price 0 of A003; and on the custodial table:
//   C1 A002 FUTCUR USDINR 27-01-2027 +3000 @ 83.30       A  brok 7.50                          249900   3 lots
//
// Clients: A001 "Alpha Traders" branch B1 sub-branch S1 group G1 (short code
// SA1); A002 "Beta, Sons" branch B2 group G2; A003 "Gamma Ltd" with no
// branch; PRO1 "Own Account" branch B1; CM01 the clearing member of NSE.
class ReportsDay {
public:
    static inline const QDate kDate{2026, 12, 15};
    static inline const QDate kJan27{2027, 1, 27};
    // Same day and month as kJan27, one year later, so a report that groups by month without the
    // year would merge the two.
    static inline const QDate kJan28{2028, 1, 27};

    // The clock is held for the life of the object; code that asks for the current date while a
    // test runs gets the day of the trades.
    ReportsDay() : m_clock(QDateTime(kDate, QTime(18, 0)))
    {
        // Must come first: the inserts below need the tables it creates.
        schema::upgrade(db());
        db().exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, COMPANY) VALUES ('NSE', 'CM01', 'ACME BROKING')"));
        db().exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, COMPANY) VALUES ('MCX', 'CM02', 'ACME BROKING')"));
        // BSE gets no COMCMID, while NSE has CM01 and MCX has CM02.
        db().exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY) VALUES ('BSE', 'ACME BROKING')"));
        for (const char *b : {"B1", "B2"})
            db().exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME) VALUES (?, ?)"), {QString::fromLatin1(b), QString::fromLatin1(b)});
        db().exec(QStringLiteral("INSERT INTO {BRANCHMST_SUB} (SUBCODE, MAINCODE) VALUES ('S1', 'B1')"));
        db().exec(QStringLiteral("INSERT INTO {BRANCHMST_SUB} (SUBCODE, MAINCODE) VALUES ('S2', 'B2')"));
        // The only client with a sub-branch, a group and a short code together, so filters on any
        // of them have one known answer.
        client(QStringLiteral("A001"), QStringLiteral("Alpha Traders"), QStringLiteral("B1"), QStringLiteral("S1"), QStringLiteral("G1"), QStringLiteral("SA1"));
        // The comma in the name would split the field in two in a CSV line written without quotes.
        client(QStringLiteral("A002"), QStringLiteral("Beta, Sons"), QStringLiteral("B2"), QString(), QStringLiteral("G2"), QString());
        client(QStringLiteral("A003"), QStringLiteral("Gamma Ltd"), QString(), QString(), QString(), QString());
        client(QStringLiteral("PRO1"), QStringLiteral("Own Account"), QStringLiteral("B1"), QString(), QString(), QString());
        // CM01 is a client like the others, so its trade T8 cannot drop out of a report merely
        // because the client is unknown.
        client(QStringLiteral("CM01"), QStringLiteral("Clearing Member"), QString(), QString(), QString(), QString());
        contract(QStringLiteral("NSE"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), kJan27, 1000);
        contract(QStringLiteral("NSE"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), kJan28, 1000);
        contract(QStringLiteral("NSE"), QStringLiteral("OPTCUR"), QStringLiteral("USDINR"), kJan27, 1000);
        contract(QStringLiteral("NSE"), QStringLiteral("FUTCUR"), QStringLiteral("JPYINR"), kJan27, 100000);
        contract(QStringLiteral("NSE"), QStringLiteral("FUTCUR"), QStringLiteral("EURUSD"), kJan27, 1000);
        // The same contract as the first NSE one except for the exchange. A lookup that leaves out
        // the exchange would find two rows.
        contract(QStringLiteral("MCX"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), kJan27, 1000);

        Trade t;
        t.tradeNo = 1, t.qty = 2000, t.price = QStringLiteral("83.1"), t.ap = QStringLiteral("A"), t.brok = QStringLiteral("100.50"),
        t.userId = QStringLiteral("U1"), t.ctcl = QStringLiteral("111122223333AAA"), t.time = QStringLiteral("09:15:01");
        trade(t);
        // Copies T1 and turns it into an option, keeping client, expiry and user id. The copy is
        // used again for T6 below.
        Trade o = t;
        o.tradeNo = 2, o.type = QStringLiteral("OPTCUR"), o.optionType = QStringLiteral("CE"), o.strike = QStringLiteral("84"),
        o.qty = -1000, o.price = QStringLiteral("0.25"), o.ap = QStringLiteral("P"), o.brok = QStringLiteral("200.25"),
        o.ctcl = QStringLiteral("111122223333BBB"), o.time = QStringLiteral("09:20:00");
        trade(o);
        // Back to the defaults before the next trade; otherwise the flag, brokerage and user of
        // the last one would carry over.
        t = Trade();
        t.tradeNo = 3, t.client = QStringLiteral("A002"), t.expiry = kJan28, t.qty = -5000, t.price = QStringLiteral("83.5"),
        t.ap = QStringLiteral("A"), t.brok = QStringLiteral("10"), t.userId = QStringLiteral("U2"), t.ctcl = QStringLiteral("999900001111"),
        t.time = QStringLiteral("10:00:00");
        trade(t);
        t = Trade();
        // No flag, user id or CTCL id is set, so this trade tests how reports treat blanks. The
        // multiplier brings the turnover to 100000 x 55.25 x 0.01 = 55250.
        t.tradeNo = 4, t.client = QStringLiteral("A003"), t.symbol = QStringLiteral("JPYINR"), t.qty = 100000,
        t.price = QStringLiteral("55.25"), t.multiplier = QStringLiteral("0.01"), t.brok = QStringLiteral("5"), t.time = QStringLiteral("10:30:00");
        trade(t);
        t = Trade();
        // A pair quoted in dollars, brought to rupees by the reference price: 1000 x 1.085 x 83.2
        // = 90272.
        t.tradeNo = 5, t.client = QStringLiteral("A002"), t.symbol = QStringLiteral("EURUSD"), t.qty = 1000, t.price = QStringLiteral("1.085"),
        t.refPrice = QStringLiteral("83.2"), t.ap = QStringLiteral("P"), t.brok = QStringLiteral("2"), t.userId = QStringLiteral("U2"),
        t.ctcl = QStringLiteral("999900001111"), t.time = QStringLiteral("11:00:00");
        trade(t);
        // Type, option type and strike 84 still come from T2, while the brokerage has to be
        // emptied by hand or T2's 200.25 would be counted twice.
        o.tradeNo = 6, o.status = QStringLiteral("EX"), o.qty = 1000, o.price = QStringLiteral("0.3"), o.ap = QStringLiteral("A"),
        o.brok = QString(), o.ctcl = QStringLiteral("111122223333AAA"), o.time = QStringLiteral("15:30:00");
        trade(o);
        t = Trade();
        t.tradeNo = 7, t.client = QStringLiteral("PRO1"), t.qty = 1000, t.price = QStringLiteral("83.2"), t.ap = QStringLiteral("A"),
        t.brok = QStringLiteral("1"), t.userId = QStringLiteral("U3"), t.ctcl = QStringLiteral("555500006666"), t.time = QStringLiteral("12:00:00");
        trade(t);
        t = Trade();
        t.tradeNo = 8, t.client = QStringLiteral("CM01"), t.qty = 1000, t.price = QStringLiteral("83"), t.ap = QStringLiteral("A"),
        t.brok = QStringLiteral("1");
        trade(t);
        t = Trade();
        // No client is given, so the default A001 applies. If BF rows were counted, A001's
        // turnover would grow by 83000.
        t.tradeNo = 9, t.status = QStringLiteral("BF"), t.qty = 1000, t.price = QStringLiteral("83"), t.ap = QStringLiteral("A");
        trade(t);
        t = Trade();
        // Adds nothing to the turnover even if counted, but its brokerage of 9 would show up in a
        // total that took it in.
        t.tradeNo = 10, t.client = QStringLiteral("A003"), t.qty = 1000, t.price = QStringLiteral("0"), t.brok = QStringLiteral("9");
        trade(t);
        t = Trade();
        // Listed as C1 above. It goes to a table of its own, so the ordinary reports see it only
        // if they read that table as well: 3000 x 83.3 = 249900.
        t.table = QStringLiteral("CUCTRNMAST"), t.tradeNo = 11, t.client = QStringLiteral("A002"), t.qty = 3000, t.price = QStringLiteral("83.3"),
        t.ap = QStringLiteral("A"), t.brok = QStringLiteral("7.50");
        trade(t);
    }

    // The connection the fixture writes through. Windows and reports work on the one from
    // session(), so a change made here reaches them through the database.
    db::Database &db() { return m_t.db(); }
    TestDb &testDb() { return m_t; }

    // Adds the client and one short-code row each for NSE and MCX, with the same code in both; BSE
    // gets none. The address is made from the name, as in "1 Alpha Traders Road".
    void client(const QString &code, const QString &name, const QString &branch, const QString &sub, const QString &group,
                const QString &shortCode)
    {
        db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, SUBBRANCHIND, GROUPCLIENT, PAR_ADD1, CITY, PINCODE) "
                                 "VALUES (?, ?, ?, ?, ?, ?, 'MUMBAI', '400001')"),
                  {code, name, branch, sub, group, QString(QStringLiteral("1 ") + name + QStringLiteral(" Road"))});
        for (const char *x : {"NSE", "MCX"})
            db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE) VALUES (?, ?, ?)"),
                      {code, QString::fromLatin1(x), shortCode});
    }

    // The name comes from the same function trade() uses, so contract and trade agree on it.
    // COMULTIPLIER is 1 for JPYINR too; the 0.01 of T4 is on the trade itself.
    void contract(const QString &exchange, const QString &type, const QString &symbol, const QDate &expiry, int lot)
    {
        db().exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, COMULTIPLIER) "
                                 "VALUES (?, ?, ?, ?, ?, ?, 1)"),
                  {exchange, type, symbol, expiry, masters::contractName(type, symbol, expiry), lot});
    }

    // The defaults make a complete purchase of 1000 USDINR futures for A001 on the day itself, so
    // a test sets only what matters to it. Prices, strike, multiplier and brokerage are text, so
    // that they reach Decimal without passing through a double; left empty, they are stored as
    // null.
    struct Trade {
        QString table = QStringLiteral("CUTRNMAST");
        QString exchange = QStringLiteral("NSE");
        QString executedOn;
        QDate date = kDate;
        QString client = QStringLiteral("A001");
        QString type = QStringLiteral("FUTCUR");
        QString symbol = QStringLiteral("USDINR");
        QDate expiry = kJan27;
        QString optionType = QStringLiteral("FX");
        QString strike = QStringLiteral("0");
        // Signed: below zero is a sale. trade() derives the buy/sell mark from it, so the two
        // cannot disagree.
        qint64 qty = 1000;
        QString price = QStringLiteral("83");
        QString refPrice;
        QString multiplier = QStringLiteral("1");
        QString status = QStringLiteral("11");
        QString ap;
        QString brok;
        qint64 tradeNo = 1;
        QString time = QStringLiteral("09:30:00");
        QString userId;
        QString ctcl;
        // Left empty, it is stored as the trade's own client.
        QString orgClient;
    };
    // Writes one row to the table named in the trade and returns its serial number. The price is
    // stored as net price too, and the time as order time too. The order number is a fixed prefix
    // with the trade number joined on as text, so different trade numbers give different order
    // numbers.
    qint64 trade(const Trade &t)
    {
        const qint64 serial = db().nextSequence();
        // An empty text becomes a null and not 0, so a trade without brokerage differs from one
        // with a brokerage of nothing.
        auto dec = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant::fromValue(Decimal::fromString(s)); };
        // The table name is put in with arg() because a name cannot be bound as a value. The
        // values are matched to the columns by position alone, so a new column needs its name, its
        // question mark and its value at the same place in all three lists.
        db().exec(QStringLiteral("INSERT INTO {%1} (TRN_SLNO, TRADE_DATE, EXCHANGE, EXCH_NEW, CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, "
                                 "EXPIRYDATE, SECURITYNAME, OPTIONTYPE, STRIKEPRICE, TRN_QTY, BUYSELLIND, TRADEPRICE, NETPRICE, "
                                 "REF_PRICE, MULTIPLIER, TRADESTATUS, APFLAG, TRN_BROK, TRADENO, TRADE_TIME, ORDERNO, ORDER_TIME, "
                                 "USERID, CTCLID, ORGCLIENTID) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(t.table),
                  {serial, t.date, t.exchange, t.executedOn, t.client, t.type, t.symbol, t.expiry,
                   masters::contractName(t.type, t.symbol, t.expiry), t.optionType, dec(t.strike), t.qty,
                   t.qty < 0 ? QStringLiteral("2") : QStringLiteral("1"), dec(t.price), dec(t.price), dec(t.refPrice),
                   dec(t.multiplier), t.status, t.ap, dec(t.brok), t.tradeNo, t.time,
                   QString(QStringLiteral("3000000000000000") + QString::number(t.tradeNo)), t.time, t.userId, t.ctcl,
                   t.orgClient.isEmpty() ? t.client : t.orgClient});
        return serial;
    }

    // The session of an ADMIN user on NSE. A call opens another connection, so two sessions from
    // one fixture do not share theirs.
    Session session()
    {
        Session s;
        s.con3 = m_t.openAnother();
        s.user = m_t.owner();
        s.CompanyName = QStringLiteral("ACME BROKING");
        s.CompPrefix = QStringLiteral("ACM");
        s.LoginUser = QStringLiteral("ADMIN");
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        s.exchange = QStringLiteral("NSE");
        // The year from April 2026 to March 2027 contains the day of the trades. TurnOver_50Frm
        // starts with these two dates in its boxes.
        s.FinYrFrom = QDate(2026, 4, 1);
        s.FinYrTo = QDate(2027, 3, 31);
        return s;
    }

private:
    // Declared before the database, so the clock is already held when the database is made and is
    // released only after it is gone.
    db::ScopedClock m_clock;
    TestDb m_t;
};

// A value as the tests compare it: numbers in plain notation, dates
// "dd-mm-yyyy", nothing as empty.
inline QString cellText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    // Checked by type, because a QVariant cannot by itself turn a class of the program into text;
    // toString() below would lose the number.
    if (v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toString();
    // Dates go through DateText as well, since toString() of a QVariant would give yyyy-mm-dd.
    if (v.typeId() == QMetaType::QDate)
        return DateText::format(v.toDate());
    return v.toString();
}

// One string per row with the cells joined by a bar, so a whole row compares as one text. A null
// cell leaves nothing between its bars: A001, null and 5 give "A001||5". The headings are not part
// of it.
inline QStringList rowTexts(const report::ReportTable &t)
{
    QStringList out;
    for (const QVariantList &row : t.rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << cellText(v);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Runs the function and returns the text of the Refusal it throws, or an empty string if it ends
// normally. Other exceptions are not caught, so a database error is not mistaken for a refusal.
inline QString refusalOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const Refusal &e) {
        return e.text();
    }
    return QString();
}

// Compares a written text with its golden file of the fixtures
// (KOVRA_UPDATE_GOLDEN=1 writes it instead), line by line.
inline void compareGolden(const QString &text, const QString &name)
{
    const QString path = reportsFixture(name);
    // After writing, the function goes on to read the file back and compare. The inner QFile is
    // closed at the end of this block, so the text is on file before the second open.
    if (qEnvironmentVariableIsSet("KOVRA_UPDATE_GOLDEN")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Characters outside Latin-1 cannot be stored, so they show up as differences in the
        // comparison below even in this mode.
        f.write(text.toLatin1());
    }
    QFile f(path);
    // A golden file that does not exist fails here with its path. QVERIFY2 and QFAIL return from
    // this function only; the calling test runs on.
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    const QString golden = QString::fromLatin1(f.readAll());
    const QStringList a = text.split(QLatin1Char('\n')), b = golden.split(QLatin1Char('\n'));
    // Goes on to the end of the longer text. value() gives an empty string past the end, so extra
    // lines with content are reported, while extra empty lines at the end are not.
    for (int i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            QFAIL(qPrintable(QStringLiteral("%1 differs at line %2:\n  written: %3\n  golden:  %4").arg(name).arg(i + 1).arg(a.value(i), b.value(i))));
}

} // namespace kovra::test
