/*
 * Prepares a database for the FIFO tests and gives them helpers to fill it, run over it and read
 * it back. Constructing FifoCompany stops the clock, builds the schema and inserts parameters,
 * clients and prices; a test then adds trades with trade(), calls proceed() and reads the outcome
 * through workRows() or count(). ReportDay does all this in its constructor, so a report test
 * starts from a finished run and needs only request(). The two free functions at the end find the
 * golden files and compare report bytes with them.
 */
#pragma once

#include "TestDb.h"

#include "common/Session.h"
#include "core/Decimal.h"
#include "db/Clock.h"
#include "fifo/FifoReports.h"
#include "fifo/FifoRun.h"
#include "schema/Schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace kovra::test {

// A small company of the currency segment for the FIFO runs: NSE with its
// clearing member CM01 and a service tax of 14 % from 01-06-2025 (0 before),
// three clients in two branches and one without a branch, a future and an
// option of USDINR and a future of EURUSD (a cross-currency pair, valued at
// its reference rate; the dollar's rate of the day values no rupee contract), their
// closing prices of 13-06-2025 and 16-06-2025.
struct FifoCompany {
    // Declared before session so that it is destroyed after it: session may hold a second
    // connection that was opened from t.
    TestDb t;
    Session session;
    // The days must keep this order: prev is the day brought forward, d1 and d2 form the period,
    // and the contracts expire after it. Closing prices exist for prev and d1 only.
    const QDate prev{2025, 6, 13}, d1{2025, 6, 16}, d2{2025, 6, 17}, expiry{2025, 6, 26};

    // Takes text and not a double, so that a price such as 85.11 reaches the database as an exact
    // decimal.
    static QVariant num(const QString &text) { return QVariant::fromValue(Decimal::fromString(text)); }

    FifoCompany()
    {
        // The clock is stopped at the day after d2, before the schema is built or a row is
        // written, so what reads this clock does not depend on the day the tests run.
        db::Clock::setFixed(QDateTime(QDate(2025, 6, 18), QTime(10, 0)));
        schema::upgrade(t.db());
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, COMCMID, STAXPER, STAXPER_OLD, NEWSTAXDATE, TAX1NARR, TAX2NARR) "
                               "VALUES ('NSE', 'Kovra Test Brokers Ltd', 'CM01', 14, 0, ?, 'SEBI FEES', NULL)"),
                {QDate(2025, 6, 1)});
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, COMCMID, STAXPER, STAXPER_OLD, NEWSTAXDATE, TAX1NARR) "
                               "VALUES ('MCX', 'Kovra Test Brokers Ltd', 'CM02', 14, 0, ?, 'MCX TAX')"),
                {QDate(2025, 6, 1)});
        client(QStringLiteral("A001"), QStringLiteral("Asha Traders"), QStringLiteral("B1"), QStringLiteral("asha@client.test"));
        // The comma in this name is deliberate input for outputs that separate their fields by
        // commas.
        client(QStringLiteral("B002"), QStringLiteral("Ravi, Exports"), QStringLiteral("B2"), QStringLiteral("ravi@client.test"));
        client(QStringLiteral("C003"), QStringLiteral("Meera Metals"), QString(), QString());
        // The clearing member named in COMCMID above is also an ordinary client row, so trades can
        // be booked on it.
        client(QStringLiteral("CM01"), QStringLiteral("Clearing Member"), QStringLiteral("HO"), QString());
        // The future rises by 0.2 and the option by 0.05 between the two closes, while EURUSD
        // stays at 1.15. A holding of 3 futures therefore differs by 0.6 in value from one close
        // to the other.
        for (const QDate &d : {prev, d1}) {
            price(d, QStringLiteral("USDINR25JUNFUT"), QStringLiteral("0"), QStringLiteral("FX"), d == prev ? QStringLiteral("85.5") : QStringLiteral("85.7"));
            price(d, QStringLiteral("USDINR25JUN86CE"), QStringLiteral("86"), QStringLiteral("CE"), d == prev ? QStringLiteral("0.2") : QStringLiteral("0.25"));
            price(d, QStringLiteral("EURUSD25JUNFUT"), QStringLiteral("0"), QStringLiteral("FX"), QStringLiteral("1.15"));
        }
        // Rates are stored for d1 alone; prev and d2 have none in this table.
        t->exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'EURUSD', 98.5)"), {d1});
        // the dollar's own rate, which values no rupee contract
        t->exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'USDINR', 85.61)"), {d1});
    }

    db::Database &db() { return t.db(); }

    Session &openSession()
    {
        // The session is filled once, on the first call, and con3 marks that this has happened.
        // Later calls return the same object, so changes a test made to its fields stay.
        if (!session.con3) {
            session.con3 = t.openAnother();
            session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX")};
            session.exchange = QStringLiteral("NSE");
            session.CompanyName = QStringLiteral("Kovra Test Brokers Ltd");
            session.LoginUser = QStringLiteral("OPER");
            session.LoginId = QStringLiteral("oper");
            session.user = t.owner();
        }
        return session;
    }

    void client(const QString &code, const QString &name, const QString &branch, const QString &email, const QString &group = QString())
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, EMAILNO, GROUPCLIENT) VALUES (?, ?, ?, ?, ?)"),
                {code, name, branch, email, group});
    }

    // Strike and option type must be the pairs that trade() writes, 0 with FX for a future and 86
    // with CE for the option, or prices and trades would not agree on these columns.
    void price(const QDate &d, const QString &contract, const QString &strike, const QString &opt, const QString &close,
               const QString &exchange = QStringLiteral("NSE"))
    {
        t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE, EXPIRYDATE) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {d, exchange, contract, num(strike), opt, num(close), expiry});
    }

    // A trade: a future of USDINR unless the contract says otherwise
    // ("...CE" an option of strike 86, "EURUSD..." the EURUSD future).
    struct Trade {
        QString client = QStringLiteral("A001");
        // Left invalid, the date becomes d1 in trade().
        QDate date;
        QString time;
        QString contract = QStringLiteral("USDINR25JUNFUT");
        // Signed, the two sides of a trade differing by the minus. It has no default, so each
        // caller sets it.
        QString qty;
        QString price = QStringLiteral("85.5");
        QString net;            // empty: the price
        QString ref;            // the trade's reference rate; empty: none
        QString multiplier = QStringLiteral("1");
        QString status = QStringLiteral("11");
        QString exchange = QStringLiteral("NSE");
    };
    qint64 trade(const Trade &tr)
    {
        // Only the ending CE makes an option; a contract with another ending is stored as a future
        // with strike 0 and type FX.
        const bool option = tr.contract.endsWith(QLatin1String("CE"));
        // Drawn before the insert because the trade and order numbers are built from it: serial 5
        // gives trade number 7005 and order number 12000000005. The caller gets it back to find
        // the row again.
        const qint64 slno = t->nextSequence();
        // USERID is a literal in the statement, so the value bound after the reference price goes
        // to ORGCLIENTID. The symbol is the first six characters of the contract, USDINR for
        // USDINR25JUNFUT.
        t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADENO, ORDERNO, TRADE_DATE, TRADE_TIME, TRADESTATUS, CLIENTCODE, "
                               "EXCHANGE, SYMBOL, INSTRUMENT_TYPE, STRIKEPRICE, OPTIONTYPE, EXPIRYDATE, SECURITYNAME, MULTIPLIER, "
                               "TRN_QTY, TRADEPRICE, NETPRICE, REF_PRICE, USERID, ORGCLIENTID) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'U1', ?)"),
                {slno, 7000 + slno, QStringLiteral("1200000000%1").arg(slno), tr.date.isValid() ? tr.date : d1, tr.time, tr.status,
                 tr.client, tr.exchange, tr.contract.left(6), option ? QStringLiteral("OPTCUR") : QStringLiteral("FUTCUR"),
                 num(option ? QStringLiteral("86") : QStringLiteral("0")), option ? QStringLiteral("CE") : QStringLiteral("FX"), expiry,
                 tr.contract, num(tr.multiplier), num(tr.qty), num(tr.price), num(tr.net.isEmpty() ? tr.price : tr.net),
                 tr.ref.isEmpty() ? QVariant() : num(tr.ref), QString(QStringLiteral("ORG-") + tr.client)});
        return slno;
    }

    // The request carries its dates as day-month-year text, so the fixture's dates are formatted
    // here and the planning step gets them in that form.
    static fifo::ProceedRequest request(const QDate &from, const QDate &to, fifo::FifoMode mode = fifo::FifoMode::Period)
    {
        fifo::ProceedRequest r;
        r.exchange = QStringLiteral("NSE");
        r.mode = mode;
        r.fromText = from.toString(QStringLiteral("dd-MM-yyyy"));
        r.toText = to.toString(QStringLiteral("dd-MM-yyyy"));
        r.user = QStringLiteral("OPER");
        return r;
    }

    fifo::ProceedResult proceed(const fifo::ProceedRequest &r)
    {
        // Planning and running both use the main connection, not the one of openSession(). The
        // plan is not handed out; a test that examines it calls planProceed() itself.
        const fifo::ProceedPlan p = fifo::planProceed(db(), r);
        return fifo::runProceed(db(), p);
    }

    // The work table as text, a row a line, first in first: client, contract,
    // date, time, quantity, flag, and "copy" for a delivery copy (a serial
    // not among the trades').
    QStringList workRows()
    {
        QStringList out;
        // Databases differ on where nulls sort, so the CASE puts rows without a time after the
        // timed ones of their day, and the serial settles ties. Serial 1 is exempted from the copy
        // mark although no trade need carry it.
        auto q = t->query(QStringLiteral("SELECT J.CLIENTCODE, J.SECURITYNAME, J.TRADE_DATE, J.TRADE_TIME, J.TRN_QTY, J.JDFLAG1, "
                                         "CASE WHEN EXISTS (SELECT 1 FROM {CUTRNMAST} T WHERE T.TRN_SLNO = J.TRN_SLNO) OR J.TRN_SLNO = 1 "
                                         "THEN '' ELSE ' copy' END FROM {CUTRN_JDFLAG1} J ORDER BY J.CLIENTCODE, J.SECURITYNAME, J.TRADE_DATE, "
                                         "CASE WHEN J.TRADE_TIME IS NULL THEN 1 ELSE 0 END, J.TRADE_TIME, J.TRN_SLNO"));
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6%7")
                       .arg(q.text(0), q.text(1), q.date(2).toString(QStringLiteral("dd-MM")), q.text(3).isEmpty() ? QStringLiteral("-") : q.text(3),
                            q.decimal(4).toString(), q.text(5).isEmpty() ? QStringLiteral("--") : q.text(5), q.text(6));
        return out;
    }
    qint64 count(const QString &fromWhere, const QVariantList &binds = {})
    {
        // The text is pasted into the statement as it is, so it must be fixed SQL such as a table
        // name and a WHERE with question marks; values go through binds.
        return t->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + fromWhere, binds).toLongLong();
    }
};

// The period's trades of three clients and the clearing member, a position
// brought forward, the bills of two clients, and the FIFO-1 run over them.
struct ReportDay : FifoCompany {
    ReportDay()
    {
        auto add = [this](const char *client, const QDate &d, const char *time, const char *contract, const char *qty, const char *price,
                          const char *net, const char *ref = nullptr, const char *mult = "1") {
            Trade t;
            t.client = QString::fromLatin1(client);
            t.date = d;
            t.time = QString::fromLatin1(time);
            t.contract = QString::fromLatin1(contract);
            t.qty = QString::fromLatin1(qty);
            t.price = QString::fromLatin1(price);
            t.net = QString::fromLatin1(net);
            t.ref = ref ? QString::fromLatin1(ref) : QString();
            t.multiplier = QString::fromLatin1(mult);
            trade(t);
        };
        // This trade lies before the period and forms the position brought forward. First in first
        // out, the sale of 6 uses these 3 and 3 of the next 10, leaving 7, and the sale of 2
        // leaves 5 open.
        add("A001", QDate(2025, 6, 12), "14:00", "USDINR25JUNFUT", "3", "85.1", "85.11");
        add("A001", d1, "09:00", "USDINR25JUNFUT", "10", "85.4", "85.41");
        add("A001", d1, "10:00", "USDINR25JUNFUT", "-6", "85.6", "85.59");
        add("A001", d2, "11:00", "USDINR25JUNFUT", "-2", "85.8", "85.79");
        // Opened and closed on the same day with a multiplier of 1000: the trade prices give 0.02
        // x 2 x 1000 = 40, the net prices 0.019 x 2 x 1000 = 38, so a mix-up of the two shows.
        add("A001", d1, "09:30", "USDINR25JUN86CE", "2", "0.22", "0.2205", nullptr, "1000");
        add("A001", d1, "13:00", "USDINR25JUN86CE", "-2", "0.24", "0.2395", nullptr, "1000");
        // The sale comes first, so the later purchase closes half of a short position and 1 stays
        // short. The two trades carry different reference rates, which makes it visible which one
        // a calculation took.
        add("B002", d1, "10:15", "EURUSD25JUNFUT", "-2", "1.15", "1.1498", "98.4");
        add("B002", d1, "11:15", "EURUSD25JUNFUT", "1", "1.145", "1.1452", "98.5");
        // Bought and sold in full at a difference of 0.05, which is 100 on 2000. This client and
        // the clearing member get no bill below.
        add("C003", d1, "09:45", "USDINR25JUNFUT", "2000", "75.1", "75.1");
        add("C003", d1, "12:45", "USDINR25JUNFUT", "-2000", "75.15", "75.15");
        add("CM01", d1, "09:05", "USDINR25JUNFUT", "5", "85.4", "85.4");
        add("CM01", d1, "09:06", "USDINR25JUNFUT", "-5", "85.5", "85.5");
        bill("A001", d1, "12.5", "2.25", "1.2", "0.3", "0.15", "0.05", "2.16");
        bill("A001", d2, "4", "0.72", "0.4", "0.1", "0.05", "0", "0.72");
        bill("B002", d1, "6", "1.08", "0.6", "0.2", "0", "0.02", "1.08");
        // Comes last because the run is to cover the trades above. The name is qualified since
        // this struct's own request() hides the inherited one.
        proceed(FifoCompany::request(d1, d2));
    }

    void bill(const char *client, const QDate &d, const char *brok, const char *stax, const char *nsetax, const char *stamp,
              const char *tax1, const char *tax3, const char *cgst)
    {
        // The cgst value is bound twice, for CGST and for SGST, so 2.16 makes 4.32 together.
        // STAX_TURN and SBC_STAX are the same small amounts on each bill, and TAX2, IGST and UTT
        // are zero.
        t->exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, BDATE, EXCHANGE, BROK, STAX, STAX_TURN, NSETAX, STAMP, TAX1, TAX2, TAX3, "
                               "SBC_STAX, CGST, SGST, IGST, UTT) VALUES (?, ?, 'NSE', ?, ?, 0.1, ?, ?, ?, 0, ?, 0.01, ?, ?, 0, 0)"),
                {QString::fromLatin1(client), d, num(QString::fromLatin1(brok)), num(QString::fromLatin1(stax)),
                 num(QString::fromLatin1(nsetax)), num(QString::fromLatin1(stamp)), num(QString::fromLatin1(tax1)),
                 num(QString::fromLatin1(tax3)), num(QString::fromLatin1(cgst)), num(QString::fromLatin1(cgst))});
    }

    // These texts repeat prev, d1 and d2 and must change with them. The closing date is d1
    // although the period runs to d2, because d1 is the last day with closing prices.
    fifo::ReportRequest request() const
    {
        fifo::ReportRequest r;
        r.exchange = QStringLiteral("NSE");
        r.closingDateText = QStringLiteral("16-06-2025");
        r.fromText = QStringLiteral("16-06-2025");
        r.toText = QStringLiteral("17-06-2025");
        r.bfDateText = QStringLiteral("13-06-2025");
        r.marketRate = false;
        return r;
    }
};

inline QString fifoFixture(const QString &name)
{
    // Without the variable the folder is found from this header's own path as the compiler saw it,
    // so a relative path there depends on the working directory.
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("fifo/") + name);
}

// Compares with a golden file of tests/fixtures/fifo (KOVRA_WRITE_GOLDEN=1 rewrites it).
inline void compareGolden(const QByteArray &bytes, const QString &name)
{
    const QString path = fifoFixture(name);
    // Only the presence of the variable counts, so setting it to 0 rewrites the file too. In this
    // mode nothing is compared.
    if (qEnvironmentVariableIsSet("KOVRA_WRITE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // On failure the macro records it and returns from this function alone; the calling test
        // goes on unless it checks for that.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return;
    }
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray golden = f.readAll();
    if (golden != bytes) {
        const QList<QByteArray> a = bytes.split('\n'), b = golden.split('\n');
        // Reports the first differing line, which is easier to read than two whole files. value()
        // gives an empty line past the end of the shorter list, so unequal lengths are no problem.
        for (int i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i)) {
                QCOMPARE(QString::fromUtf8(a.value(i)), QString::fromUtf8(b.value(i)));
                break;
            }
        // Catches what the loop cannot show: a missing final line break looks like an equal empty
        // line there, and different invalid bytes can decode to the same text.
        QCOMPARE(bytes, golden);
    }
}

} // namespace kovra::test
