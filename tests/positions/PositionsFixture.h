/*
 * Builds the small currency-segment database that the position tests share, and gives them
 * golden-file and PDF helpers. Constructing a PositionDay fixes the clock, creates the schema and
 * then fills it in order: company rows, clients, contracts, prices, trades. Contracts have to come
 * before trades, because trade() copies symbol, type and strike from the contract row. Tests add
 * their own rows through the same helpers and read results back with count(). compareGolden() and
 * pdfText() work on finished output and do not touch the database.
 */
#pragma once

#include "../mail/MailFixture.h"
#include "TestDb.h"

#include "common/Session.h"
#include "core/Decimal.h"
#include "db/Clock.h"
#include "schema/Schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>


namespace kovra::test {

// One small day of the currency segment, two trading days long:
//   15-04-2024 (D1) and 16-04-2024 (D2); NSE changes its service tax rate
//   from 12 % to 18 % after D1.
//   C001 Asha Traders (branch B1, group G1, "Charge"): the worked example,
//     bought 2000 USDINR at 80 and sold 1000 at 81 on D1 without brokerage,
//     bought 1000 more at 80.60 on D2 (brokerage 10), and a CF row on D2.
//   C002 Ravi Exports (branch B2, no group, "Pay"): USDINR futures and an
//     option on D1, EURUSD (a reference-rate symbol) sold on D1, a BF row on
//     D1 and an option bought before D1.
//   C003 Meera Metals (B1, G1): AEDINR sold, a symbol outside the size factors.
//   CM01, the clearing member: one trade; a PS03 row of C001 that never counts.
struct PositionDay {
    // Declared before session, so it is destroyed after it: openSession() gives the session a
    // connection that comes from this database.
    TestDb t;
    Session session;
    const QDate d1{2024, 4, 15}, d2{2024, 4, 16}, expiry{2024, 4, 26}, prev{2024, 4, 12};
    // The last TRN_SLNO given. trade() raises it before use, so the twelve trades of the
    // constructor get 1 to 12 and a trade added by a test starts at 13.
    int slno = 0;

    // Goes from text straight to Decimal, so that 80.61, which has no exact binary form, reaches
    // the database unchanged.
    static QVariant num(const char *text) { return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text))); }

    PositionDay()
    {
        // Fixed a few days after both trading days and before the expiry. Tests rely on it: the
        // portfolio window opens with 20-04-2024 in its date field.
        db::Clock::setFixed(QDateTime(QDate(2024, 4, 20), QTime(10, 0)));
        schema::upgrade(t.db());
        db::Database &db = t.db();
        // Both exchanges get a company row with the same tax rates. They differ in the clearing
        // member: CM01 on NSE, CM02 on MCX.
        for (const char *x : {"NSE", "MCX"}) {
            db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, ADD1, ADD2, ADD3, ADD4, PHNOS, STAXPER, STAXPER_OLD, "
                                   "NEWSTAXDATE, COMCMID, STAXCD, NSETAXCD, STAMPDUTYPER, TAX1NARR) VALUES (?, 'Kovra Test Brokers Ltd', "
                                   "'1 Dalal Street', 'Fort', 'Mumbai', '400001', '022-2200', 18, 12, ?, ?, 'STAXAC', 'NSETAXAC', "
                                   "0.01, 'SEBI FEES')"),
                    {QString::fromLatin1(x), d1, QString::fromLatin1(x) == QLatin1String("NSE") ? QStringLiteral("CM01")
                                                                                                : QStringLiteral("CM02")});
        }
        client("C001", "Asha Traders", "B1", "G1", "asha@client.test", "Charge");
        client("C002", "Ravi Exports", "B2", nullptr, "ravi@client.test", "Pay");
        client("C003", "Meera Metals", "B1", "G1", nullptr, "Charge");
        client("CM01", "Clearing Member", "HO", nullptr, nullptr, "Charge");
        // client() writes the NSE row for each client; C001 alone gets a row for MCX as well.
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, STAXMETHOD, BROKERAGEMETHOD) "
                               "VALUES ('C001', 'MCX', 'Charge', 'Charge')"));
        contract("USDINR24APRFUT", "FUTCUR", "USDINR", "0", "FX", 1000);
        contract("USDINR24APR83CE", "OPTCUR", "USDINR", "83", "CE", 1000);
        contract("EURUSD24APRFUT", "FUTCUR", "EURUSD", "0", "FX", 1000);
        contract("AEDINR24APRFUT", "FUTCUR", "AEDINR", "0", "FX", 500);
        for (const QDate &d : {d1, d2}) {
            // The closing prices differ between the days for USDINR, 80.5 and then 80.7, so a
            // report that takes the wrong day's price shows a different value.
            price(d, "USDINR24APRFUT", "0", "FX", d == d1 ? "80.5" : "80.7");
            price(d, "USDINR24APR83CE", "83", "CE", d == d1 ? "0.25" : "0.27");
            price(d, "EURUSD24APRFUT", "0", "FX", "1.09");
            price(d, "AEDINR24APRFUT", "0", "FX", "22.1");
        }
        price(prev, "USDINR24APR83CE", "83", "CE", "0.2");
        db.exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'EURUSD', 83.2)"), {d1});
        db.exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'EURUSD', 83.4)"), {d2});

        // the worked example
        trade("C001", d1, "11", "USDINR24APRFUT", "2000", "80", "80", "0", "U1");
        // A sale is a negative quantity. After D1 C001 is long 2000 - 1000 = 1000, not counting
        // the PS03 row.
        trade("C001", d1, "11", "USDINR24APRFUT", "-1000", "81", "81", "0", "U1");
        trade("C001", d2, "11", "USDINR24APRFUT", "1000", "80.6", "80.61", "10", "U1");
        trade("C001", d2, "CF", "USDINR24APRFUT", "2000", "80.7", "80.7", "0", "U1");
        trade("C001", d1, "11", "USDINR24APRFUT", "5000", "80", "80", "0", "U1", "PS03");
        trade("C002", d1, "BF", "USDINR24APRFUT", "1000", "80", "80.01", "2", "U2");
        trade("C002", d1, "11", "USDINR24APRFUT", "3000", "80.25", "80.26", "30", "U2");
        trade("C002", d1, "12", "USDINR24APR83CE", "5000", "0.3", "0.301", "5", "U2");
        trade("C002", QDate(2024, 4, 10), "11", "USDINR24APR83CE", "2000", "0.25", "0.251", "1", "U3");
        trade("C002", d1, "11", "EURUSD24APRFUT", "-2000", "1.085", "1.084", "20", "U2");
        trade("C003", d1, "11", "AEDINR24APRFUT", "-1000", "22", "22", "0", "U1");
        trade("CM01", d1, "11", "USDINR24APRFUT", "1000", "80.1", "80.1", "0", "U9");
    }

    db::Database &db() { return t.db(); }

    // A session on a second connection, as the main window holds it.
    Session &openSession()
    {
        // The session is filled on the first call. Later calls return it as it stands, so changes
        // that a test made to it are kept.
        if (!session.con3) {
            session.con3 = t.openAnother();
            session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX")};
            session.exchange = QStringLiteral("NSE");
            session.CompanyName = QStringLiteral("Kovra Test Brokers Ltd");
            session.CompPrefix = QStringLiteral("Kov");
            session.CompAdd1 = QStringLiteral("1 Dalal Street");
            session.CompAdd2 = QStringLiteral("Fort");
            session.CompAdd3 = QStringLiteral("Mumbai");
            session.CompAdd4 = QStringLiteral("400001");
            session.LoginUser = QStringLiteral("RAVI");
            session.user = t.owner();
        }
        return session;
    }

    void client(const char *code, const char *name, const char *branch, const char *group, const char *email, const char *method)
    {
        // A null pointer becomes a null QVariant and so a NULL column. C003 has no e-mail address
        // in this way, and C002 no group.
        auto v = [](const char *s) { return s ? QVariant(QString::fromLatin1(s)) : QVariant(); };
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, GROUPCLIENT, EMAILNO, EMAILENABLED) "
                               "VALUES (?, ?, ?, ?, ?, 'Y')"),
                {v(code), v(name), v(branch), v(group), v(email)});
        // One method serves for both the service tax and the brokerage column, so a client cannot
        // have two different ones through this helper.
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, STAXMETHOD, BROKERAGEMETHOD, "
                               "TRANSACTIONFEEAPPLIED) VALUES (?, 'NSE', ?, ?, 'C')"),
                {v(code), v(method), v(method)});
    }

    void contract(const char *name, const char *type, const char *symbol, const char *strike, const char *opt, int lot,
                  const char *exchange = "NSE")
    {
        // The expiry is the fixture's own date for every contract made here, and price() and
        // trade() write the same one, so the rows match on it.
        t->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, OPTIONTYPE, "
                               "STRIKEPRICE, MKTLOT) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(exchange), QString::fromLatin1(type), QString::fromLatin1(symbol), expiry,
                 QString::fromLatin1(name), QString::fromLatin1(opt), num(strike), lot});
    }

    void price(const QDate &d, const char *contract, const char *strike, const char *opt, const char *close,
               const char *exchange = "NSE", const char *table = "CUDAILYPRICE")
    {
        t->exec(QStringLiteral("INSERT INTO {%1} (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE, EXPIRYDATE) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)")
                    .arg(QLatin1String(table)),
                {d, QString::fromLatin1(exchange), QString::fromLatin1(contract), num(strike), QString::fromLatin1(opt),
                 num(close), expiry});
    }

    // A trade of the contract (its type, symbol, strike and option type from the contract master).
    void trade(const char *client, const QDate &d, const char *status, const char *contract, const char *qty,
               const char *price, const char *net, const char *brok, const char *user, const char *remark = nullptr,
               const char *table = "CUTRNMAST", const char *exchange = "NSE")
    {
        // The contract is looked up under NSE even when the trade is written for another exchange,
        // so it must exist there first.
        auto c = t->query(QStringLiteral("SELECT INSTRUMENT_TYPE, SYMBOL, STRIKEPRICE, OPTIONTYPE FROM {CUCONTRACTS} "
                                         "WHERE CONTNAME = ? AND EXCHANGE = 'NSE'"),
                          {QString::fromLatin1(contract)});
        // A failed check marks the test as failed but leaves only this helper; the caller goes on
        // without the trade.
        QVERIFY(c.next());
        // MULTIPLIER is written as 1. UNIT is the quantity divided by 1000 whatever the contract's
        // lot, so 3000 USDINR gives 3 and -1000 AEDINR gives -1. The binds name symbol before type
        // while the lookup read type before symbol, hence column 1 ahead of column 0.
        t->exec(QStringLiteral("INSERT INTO {%1} (TRN_SLNO, TRADE_DATE, TRADESTATUS, CLIENTCODE, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, "
                               "STRIKEPRICE, OPTIONTYPE, EXPIRYDATE, SECURITYNAME, MULTIPLIER, TRN_QTY, UNIT, TRADEPRICE, "
                               "NETPRICE, TRN_BROK, USERID, ORGCLIENTID, REMARK) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(QLatin1String(table)),
                {++slno, d, QString::fromLatin1(status), QString::fromLatin1(client), QString::fromLatin1(exchange),
                 c.text(1), c.text(0), QVariant::fromValue(c.decimal(2)), c.text(3), expiry, QString::fromLatin1(contract),
                 num(qty), QVariant::fromValue(Decimal::fromString(QString::fromLatin1(qty)) / Decimal(1000)), num(price),
                 num(net), num(brok), QString::fromLatin1(user), QString(QStringLiteral("ORG-") + QString::fromLatin1(client)),
                 remark ? QVariant(QString::fromLatin1(remark)) : QVariant()});
    }

    qint64 count(const QString &fromWhere, const QVariantList &binds = {})
    {
        // The text is put into the statement as it stands and must begin with the table name;
        // values can go through the binds.
        return t->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + fromWhere, binds).toLongLong();
    }
};

inline QString positionsFixture(const QString &name)
{
    // KOVRA_FIXTURES wins when it is set and not empty. Otherwise the folder is found from the
    // path of this header, as ../fixtures beside it.
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("positions/") + name);
}

// Compares with a golden file of tests/fixtures/positions (KOVRA_WRITE_GOLDEN=1 rewrites it).
inline void compareGolden(const QString &text, const QString &name)
{
    const QString path = positionsFixture(name);
    // It is enough that the variable is set, whatever its value. The golden file is then replaced
    // and nothing is compared, so such a run proves nothing about the text.
    if (qEnvironmentVariableIsSet("KOVRA_WRITE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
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
        // Reports the first line that differs instead of two whole texts. value() gives an empty
        // string past the end, so a missing line is compared as an empty one.
        for (int i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i)) {
                QCOMPARE(a.value(i), b.value(i));
                break;
            }
        // Reached when the loop finds no differing line, as with "x" against "x\n": the extra last
        // line is empty and equals the missing one, but the texts still differ.
        QCOMPARE(text, golden);
    }
}

// The text of a PDF, one non-blank line each, blanks folded.
inline QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A missing program, a timeout of 30 seconds and a failing exit all give an empty string.
    // Success ends in a line feed even for a blank PDF, so callers can take an empty result as
    // "could not be read".
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    QStringList out;
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!l.simplified().isEmpty())
            out << l.simplified();
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace kovra::test
