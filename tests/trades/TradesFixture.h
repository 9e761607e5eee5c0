/*
 * Gives the trade tests an in-memory picture of one trading day and the checks to run against it.
 * TradesDay sets the clock, upgrades the schema and seeds the masters. A test then adds rows with
 * trade() and leg(), hands session() to the code it runs, and reads the outcome with count() or
 * snapshot(). The free functions take over from there: refusalOf() turns a thrown refusal into
 * text, compareGolden() checks written output against a fixture, and failEveryStatement() uses a
 * snapshot such as TradesDay's to show that a failed run leaves no trace.
 */
#pragma once

#include "TestDb.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Decimal.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "masters/ContractName.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace kovra::test {

inline QString tradesFixture(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    // An empty variable counts as unset. The root then comes from this header's own path, so in
    // tests/trades a name of day.txt leads to tests/fixtures/trades/day.txt.
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("trades/") + name);
}

// A small day of a broker: the exchanges' parameters (clearing member BRK01,
// member 90871, the legs wait for their transfer), a few clients, the
// December 2026 contracts and instruments, and the clock on the day.
class TradesDay {
public:
    static inline const QDate kDate{2026, 12, 15};
    // The one expiry that contract(), trade(), leg() and name() share. Contract names are built
    // from it, so a row's SECURITYNAME matches its contract's CONTNAME only while all of them use
    // the same date.
    static inline const QDate kExpiry{2026, 12, 29};

    TradesDay() : m_clock(QDateTime(kDate, QTime(10, 0)))
    {
        schema::upgrade(db());
        // MCX gets parameters here but neither contracts nor instruments, as the loop over NSE and
        // BSE further down leaves it out.
        for (const char *x : {"NSE", "BSE", "MCX"})
            db().exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, PROCODE, NSETRDID, TRFMAIN, DEF_STCODE) "
                                     "VALUES (?, 'BRK01', 'PRO01', '90871', 'N', '27')"),
                      {QString::fromLatin1(x)});
        db().exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')"));
        db().exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, STCODE) VALUES ('BR1', '24')"));
        // C002 is the odd client: its own state is 29, its branch BR1 lies in 24 and the
        // exchanges' default is 27, so a result shows which of the three was used. The others have
        // no branch and no state of their own, and only TM01 has a category.
        for (const QString &c : {QStringLiteral("BRK01"), QStringLiteral("PRO01"), QStringLiteral("C001"), QStringLiteral("C002"),
                                 QStringLiteral("C003"), QStringLiteral("REV01"), QStringLiteral("REV02"), QStringLiteral("TM01")})
            db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, RMCODE, GSTSTATECODE, ITAXNO, CATG, STATECODE) "
                                     "VALUES (?, ?, ?, 'RM1', ?, ?, ?, 'MH')"),
                      {c, QString(QStringLiteral("Client ") + c), c == QLatin1String("C002") ? QStringLiteral("BR1") : QString(),
                       c == QLatin1String("C002") ? QStringLiteral("29") : QString(), QString(QStringLiteral("PAN") + c),
                       c == QLatin1String("TM01") ? QStringLiteral("TM") : QString()});
        for (const char *x : {"NSE", "BSE"}) {
            const QString ex = QString::fromLatin1(x);
            contract(ex, QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), 1000, QStringLiteral("1"));
            contract(ex, QStringLiteral("FUTCUR"), QStringLiteral("EURUSD"), 1000, QStringLiteral("1"));
            contract(ex, QStringLiteral("OPTCUR"), QStringLiteral("USDINR"), 1000, QStringLiteral("1"));
            for (const char *i : {"FUTCUR", "OPTCUR"})
                db().exec(QStringLiteral("INSERT INTO {CUINSTRUMENTS} (EXCHANGE, INSTRUMENT_TYPE) VALUES (?, ?)"),
                          {ex, QString::fromLatin1(i)});
        }
        // A JPY contract on NSE only, of another lot, for the exchange's own look-up.
        contract(QStringLiteral("NSE"), QStringLiteral("FUTCUR"), QStringLiteral("JPYINR"), 100000, QStringLiteral("0.01"));
        // Only EURUSD has a reference rate, and only for kDate; a test of another symbol or day
        // must insert its own.
        db().exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'EURUSD', 1.0832)"), {kDate});
    }

    db::Database &db() { return m_t.db(); }
    TestDb &testDb() { return m_t; }

    static QString name(const QString &type, const QString &symbol) { return masters::contractName(type, symbol, kExpiry); }

    // The multiplier comes as text and goes through Decimal, so that 0.01 never passes through a
    // binary double.
    void contract(const QString &exchange, const QString &type, const QString &symbol, int lot, const QString &multiplier)
    {
        db().exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, COMULTIPLIER) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {exchange, type, symbol, kExpiry, name(type, symbol), lot, QVariant::fromValue(Decimal::fromString(multiplier))});
    }

    // One trade row; returns its serial.
    struct Trade {
        // Put into the SQL as the table's name, so a table given here needs every column that
        // trade() lists. leg() ignores it.
        QString table = QStringLiteral("CUTRNMAST");
        QString exchange = QStringLiteral("NSE");
        QDate date = kDate;
        QString client = QStringLiteral("C001");
        QString type = QStringLiteral("FUTCUR");
        QString symbol = QStringLiteral("USDINR");
        QString optionType = QStringLiteral("FX");
        QString strike = QStringLiteral("0");
        // Signed: the sign decides the side. With lots = -2 and lot = 1000 the row gets UNIT -2,
        // TRN_QTY -2000 and BUYSELLIND 2; with lots = 2 it gets 2000 and 1.
        qint64 lots = 2;
        qint64 lot = 1000;
        QString price = QStringLiteral("83.1000");
        QString status = QStringLiteral("11");
        QString openClose = QStringLiteral("OPEN");
        // The order number follows from it: 1001 gives ORDERNO 3000000000001001. Trades that must
        // belong to different orders need different trade numbers.
        qint64 tradeNo = 1001;
        QString userId = QStringLiteral("301");
        QString ctcl = QStringLiteral("111122223333444");
        QString posted;
        QString impFlag;
        QString remark;
        QString cpCode;
    };
    qint64 trade(const Trade &t)
    {
        const qint64 serial = db().nextSequence();
        const QString name = masters::contractName(t.type, t.symbol, kExpiry);
        // Brokerage 0.5, the multiplier 1 and both times are fixed for every row, and NETPRICE is
        // the trade price itself. The multiplier is not looked up in the contract. The values are
        // bound by position, so a new column needs its place in all three lists.
        db().exec(QStringLiteral("INSERT INTO {%1} (TRN_SLNO, TRADE_DATE, EXCHANGE, CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                                 "SECURITYNAME, OPTIONTYPE, STRIKEPRICE, UNIT, TRN_QTY, BUYSELLIND, TRADEPRICE, NETPRICE, TRN_BROK, "
                                 "TRADESTATUS, OPENCLOSFLAG, TRADENO, TRADE_TIME, ORDERNO, ORDER_TIME, USERID, CTCLID, ORGCLIENTID, "
                                 "MULTIPLIER, POSTINGFLAG, IMP_FLAG, REMARK, CPCODE) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0.5, ?, ?, ?, '10:00:00', ?, '09:59:00', ?, ?, ?, 1, ?, ?, ?, ?)")
                      .arg(t.table),
                  {serial, t.date, t.exchange, t.client, t.type, t.symbol, kExpiry, name, t.optionType,
                   QVariant::fromValue(Decimal::fromString(t.strike)), t.lots, t.lots * t.lot,
                   t.lots < 0 ? QStringLiteral("2") : QStringLiteral("1"), QVariant::fromValue(Decimal::fromString(t.price)),
                   QVariant::fromValue(Decimal::fromString(t.price)), t.status, t.openClose, t.tradeNo,
                   qint64(3000000000000000LL + t.tradeNo), t.userId, t.ctcl, t.client, t.posted, t.impFlag, t.remark, t.cpCode});
        return serial;
    }

    // One leg waiting in the day's imported legs; returns its id.
    qint64 leg(const Trade &t)
    {
        const QString name = masters::contractName(t.type, t.symbol, kExpiry);
        // Unlike trade(), this fixes the brokerage at 0 and the flag at OPEN, and does not read
        // openClose, ctcl, posted or remark. The TMID is the member number that the constructor
        // stored in the exchanges' parameters.
        db().exec(QStringLiteral("INSERT INTO {IMPORTLEGS} (IMP_EXCHANGE, IMP_DATE, TRADE_DATE, EXCHANGE, CLIENTCODE, INSTRUMENT_TYPE, "
                                 "SYMBOL, EXPIRYDATE, SECURITYNAME, OPTIONTYPE, STRIKEPRICE, UNIT, TRN_QTY, BUYSELLIND, TRADEPRICE, "
                                 "NETPRICE, TRN_BROK, TRADESTATUS, OPENCLOSFLAG, TRADENO, TRADE_TIME, ORDERNO, USERID, ORGCLIENTID, "
                                 "MULTIPLIER, IMP_FLAG, TMID, CPCODE) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 'OPEN', ?, '10:00:00', ?, ?, ?, 1, ?, '90871', ?)"),
                  {t.exchange, t.date, t.date, t.exchange, t.client, t.type, t.symbol, kExpiry, name, t.optionType,
                   QVariant::fromValue(Decimal::fromString(t.strike)), t.lots, t.lots * t.lot,
                   t.lots < 0 ? QStringLiteral("2") : QStringLiteral("1"), QVariant::fromValue(Decimal::fromString(t.price)),
                   QVariant::fromValue(Decimal::fromString(t.price)), t.status, t.tradeNo, qint64(3000000000000000LL + t.tradeNo),
                   t.userId, t.client, t.impFlag, t.cpCode});
        // The insert names no IMP_ID, so the id is read back as the highest one. That holds while
        // ids grow and nothing else inserts a leg in between.
        return db().scalar(QStringLiteral("SELECT MAX(IMP_ID) FROM {IMPORTLEGS}")).toLongLong();
    }

    // Works for any query whose first value is a number; a null result comes out as 0.
    int count(const QString &sql, const QVariantList &binds = {}) { return db().scalar(sql, binds).toInt(); }

    // Every row of the tables a run may change, as text, to compare before
    // and after a run that must leave them as they were.
    QStringList snapshot()
    {
        QStringList out;
        // A table that a run starts to write must be added here, or a change left in it goes
        // unnoticed.
        for (const char *t : {"CUTRNMAST", "CUCTRNMAST", "IMPORTLEGS", "CUREVERSE_CODE"}) {
            auto q = db().query(QStringLiteral("SELECT * FROM {%1}").arg(QString::fromLatin1(t)));
            QStringList rows;
            while (q.next()) {
                QStringList cells;
                // Nulls are written as a tilde, so that a cell changed from null to an empty
                // string still shows as a difference.
                for (int i = 0; i < q.record().count(); ++i)
                    cells << (q.isNull(i) ? QStringLiteral("~") : q.value(i).toString());
                rows << cells.join(QLatin1Char('|'));
            }
            // The query has no ORDER BY, so the rows may come in any order; sorted, two snapshots
            // of the same content are equal.
            rows.sort();
            // The table's name goes before its rows, so a row moved from one table to another
            // changes the snapshot.
            out << QString::fromLatin1(t) + QStringLiteral(":") << rows;
        }
        return out;
    }

    Session session()
    {
        Session s;
        // Asked for anew at each call, so con3 is a connection apart from the one db() gives.
        s.con3 = m_t.openAnother();
        s.user = m_t.owner();
        s.CompanyName = QStringLiteral("ACME BROKING");
        s.CompPrefix = QStringLiteral("ACM");
        // The user and the exchanges match the rows seeded by the constructor; change them
        // together.
        s.LoginUser = QStringLiteral("ADMIN");
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        s.exchange = QStringLiteral("NSE");
        return s;
    }

private:
    // Declared before m_t on purpose: members are built in this order and destroyed in reverse, so
    // the database opens and closes with the clock already on the day.
    db::ScopedClock m_clock;
    TestDb m_t;
};

// The text of the refusal `fn` throws; empty when it throws none.
inline QString refusalOf(const std::function<void()> &fn)
{
    // Only a Refusal is caught; any other exception goes on to the caller and is not mistaken for
    // a refusal.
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
    const QString path = tradesFixture(name);
    // The inner file closes at the end of this block, which flushes it before it is read again
    // below. An update run still compares: a character outside Latin-1 is not written as itself,
    // and so shows up as a difference.
    if (qEnvironmentVariableIsSet("KOVRA_UPDATE_GOLDEN")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toLatin1());
    }
    QFile f(path);
    // A failed check returns from this function only; the calling test goes on unless it asks
    // QTest whether it has failed.
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    const QString golden = QString::fromLatin1(f.readAll());
    const QStringList a = text.split(QLatin1Char('\n')), b = golden.split(QLatin1Char('\n'));
    // Runs to the longer of the two texts. value() gives an empty string past the end, so a
    // surplus line with text in it is reported against an empty one.
    for (int i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            QFAIL(qPrintable(QStringLiteral("%1 differs at line %2:\n  written: %3\n  golden:  %4").arg(name).arg(i + 1).arg(a.value(i), b.value(i))));
}

// Runs `run` with the n-th statement failing, for n = 1, 2, ... until it
// succeeds; each failure must leave `snapshot` as before. Returns the
// statements the successful run took.
template <class Run, class Snapshot>
int failEveryStatement(db::Database &db, Run run, Snapshot snapshot)
{
    // The run is called repeatedly from this one state, so it must be able to start afresh after
    // each failure.
    const QStringList before = snapshot();
    for (int n = 1; n < 500; ++n) {
        db.failStatement(n);
        bool failed = false;
        try {
            run();
        } catch (const std::exception &) {
            failed = true;
        }
        // Switched off before the snapshot, whose own queries must not be the ones to fail.
        db.failStatement(0);
        // The first run that throws nothing ends the loop. What it wrote stays in the database,
        // and no snapshot is compared after it.
        if (!failed)
            return n;
        if (snapshot() != before) {
            // qFail records the failure but does not leave the function, hence the return after
            // it.
            QTest::qFail(qPrintable(QStringLiteral("statement %1 left the tables changed").arg(n)), __FILE__, __LINE__);
            return -1;
        }
    }
    // Reached when all 499 tries threw. No failure is recorded here, so the caller has to check
    // for -1.
    return -1;
}

} // namespace kovra::test
