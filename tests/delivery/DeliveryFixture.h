/*
 * Builds the small databases and holds the helpers that the delivery tests share. Constructing a
 * company upgrades an empty test database to the schema, fixes the clock and inserts a consistent
 * set of master rows; the derived company adds contracts and a temporary folder, so that
 * obligation files can be written and imported. Table contents are turned into lines of text,
 * which lets tests compare whole tables, take them as a snapshot or match them with a golden file.
 * The failure helper uses such snapshots to check that an operation broken off at a given
 * statement leaves the tables as they were.
 */
#pragma once

#include "TestDb.h"

#include "core/Decimal.h"
#include "delivery/ObligationImport.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QDate>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace QTest {
// Lets QCOMPARE print both decimals when they differ. The text has to come from qstrdup, as QTest
// releases it with delete[].
template <>
inline char *toString(const kovra::Decimal &d)
{
    return qstrdup(d.toString().toLatin1().constData());
}
} // namespace QTest

namespace kovra::test {

inline Decimal D(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }
// Wraps the Decimal itself, so a figure such as 12.36 is not turned into a double on its way to
// the statement.
inline QVariant dec(const char *text) { return QVariant::fromValue(D(text)); }

// A commodity company: exchange NCDEX with its delivery accounts and a
// 12.36 % service tax, clients C001 and C002 (brokerage and service tax
// "Charge"), the clearing member CM01 and one silver contract (multiplier 1,
// market lot 10).
struct DeliveryCompany {
    TestDb t;
    // Stops the clock on Wednesday 16-12-2026 at 10:30:00. Tests rely on it for proposed dates and
    // for messages that quote the time, so another value here changes their expected texts.
    db::ScopedClock clock{QDateTime(QDate(2026, 12, 16), QTime(10, 30, 0))};
    QString exchange = QStringLiteral("NCDEX");
    QString contract = QStringLiteral("FUTCOMSILVER31DEC2026");

    DeliveryCompany()
    {
        // Has to come first: the inserts below need the tables.
        schema::upgrade(t.db());
        // The tests' dates of December 2026 lie after NEWSTAXDATE, and their taxes come out at
        // STAXPER: 12.36 % of 30.00 gives 3.71, where the 10 of STAXPER_OLD would give 3.00.
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, STAXPER, STAXPER_OLD, NEWSTAXDATE, STAXCD, COMCMID, COMCLGBANK, "
                               "PREMDISCOUNTCODE, SALESTAXCONTROLACCOUNT_LST, SALESTAXCONTROLACCOUNT_CST, BROKACCOUNT) "
                               "VALUES ('NCDEX', 12.36, 10, ?, 'STAXAC', 'CM01', 'CLGBANK', 'PREMAC', 'LSTAC', 'CSTAC', 'BROKAC')"),
                {QDate(2010, 1, 1)});
        t->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')"));
        // CM01, the clearing member named in the row above, gets a client record like the other
        // two.
        for (const char *c : {"C001", "C002", "CM01"})
            client(QString::fromLatin1(c));
        t->exec(QStringLiteral("INSERT INTO {COCONTRACTS} (CONTNAME, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, COMULTIPLIER, MKTLOT) "
                               "VALUES (?, 'NCDEX', 'SILVER', 'FUTCOM', ?, 1, 10)"),
                {contract, QDate(2026, 12, 31)});
    }
    db::Database &db() { return t.db(); }

    // A client takes two rows, the master with the name and the settings for one exchange. The
    // latter uses the member `exchange`, so the client is set up for NCDEX unless a test changes
    // that member first.
    void client(const QString &code, const QString &brokMethod = QStringLiteral("Charge"),
                const QString &staxMethod = QStringLiteral("Charge"))
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                {code, QString(QStringLiteral("Client ") + code)});
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD, STAXMETHOD) VALUES (?, ?, ?, ?)"),
                {code, exchange, brokMethod, staxMethod});
    }
    // Takes variants rather than strings, so a test can store a null method as well as a text. The
    // update goes by client code alone and reaches the client's rows on all exchanges.
    void methods(const QString &code, const QVariant &brok, const QVariant &stax)
    {
        t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET BROKERAGEMETHOD = ?, STAXMETHOD = ? WHERE PARTY_CD = ?"),
                {brok, stax, code});
    }
    // A delivery slab valid over December 2026 unless told otherwise.
    void slab(const QString &owner, const QString &symbol, const QString &basis, const char *fixed, const char *min,
              const QString &exchange = QStringLiteral("NCDEX"), const QString &type = QStringLiteral("DL"),
              const QDate &from = QDate(2026, 12, 1), const QDate &to = QDate(2026, 12, 31))
    {
        // Passing nullptr for `min` stores NULL, a slab without a minimum, and not a minimum of 0.
        // `exchange` here is the parameter, which hides the member of the same name, so a slab for
        // MCX must say so.
        t->exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLB_BROKTYPE, SLB_SYMBOL, SLBFROM, SLBTO, "
                               "BROKTYPE, FIXEDBROK, FIXMIN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {owner, exchange, type, symbol, from, to, basis, dec(fixed), min ? dec(min) : QVariant()});
    }
    void holiday(const QDate &d, const QString &exchange)
    {
        t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE, REASON) VALUES (?, ?, 'x')"), {d, exchange});
    }
    QString text(const QString &sql, const QVariantList &binds = {})
    {
        // A NULL reads as an empty string here, so it looks the same as an empty text; rows()
        // keeps the two apart.
        return t->scalar(sql, binds).toString();
    }

    // Rows of a table as text, in the given order: "#" before a column name
    // reads it as a number, a control number reads as its name in `controls`.
    QStringList rows(const QString &table, const QStringList &columns, const QString &order,
                     const QHash<qint64, QString> &controls = {})
    {
        QStringList names;
        for (const QString &c : columns)
            names << QString(c).remove(QLatin1Char('#'));
        // Table, columns and order become part of the statement's text, since names cannot be
        // bound as values.
        auto q = t->query(QStringLiteral("SELECT %1 FROM {%2} ORDER BY %3").arg(names.join(QStringLiteral(", ")), table, order));
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = q.value(i);
                QString cell;
                // Null is tested first and shown as "~"; further down it would be converted and
                // could pass for an empty text or a number. Control and serial numbers come next:
                // those listed in `controls` show their given name, so an expected text need not
                // know the generated number.
                if (v.isNull())
                    cell = QStringLiteral("~");
                else if (names[i].contains(QLatin1String("CONTROLNO")) || names[i].endsWith(QLatin1String("SLNO")))
                    cell = controls.value(v.toLongLong(), v.toString());
                else if (columns[i].startsWith(QLatin1Char('#')))
                    cell = Decimal::fromVariant(v).toString();
                else if (v.metaType().id() == QMetaType::QDate)
                    cell = v.toDate().toString(Qt::ISODate);
                else
                    cell = v.toString();
                // One cell reads NAME=value without the "#", so a quantity asked for as "#DELVQTY"
                // appears as DELVQTY=10.
                cells << names[i] + QLatin1Char('=') + cell;
            }
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }
};

// The delivery company with three more NCDEX contracts (GOLD: multiplier 1.5,
// market lot 5, delivery lot 2; COTTON: multiplier 100, delivery lot 1; CHANA
// without a delivery lot) and an MCX silver contract without one, and a
// folder for the obligation files.
struct ObligationCompany : DeliveryCompany {
    // Deletes the folder and its files when the company goes out of scope, so a path from file()
    // must not outlive it.
    QTemporaryDir dir;
    ObligationCompany()
    {
        // This local function hides the inherited member `contract` inside the constructor. The
        // base constructor has already run, so the schema, the clients and the NCDEX row exist.
        const auto contract = [this](const char *name, const char *exchange, const char *symbol, const char *mult, const char *lot,
                                     const QVariant &delvLot) {
            t->exec(QStringLiteral("INSERT INTO {COCONTRACTS} (CONTNAME, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, COMULTIPLIER, MKTLOT, "
                                   "DELVLOT) VALUES (?, ?, ?, 'FUTCOM', ?, ?, ?, ?)"),
                    {QString::fromLatin1(name), QString::fromLatin1(exchange), QString::fromLatin1(symbol), QDate(2026, 12, 31), dec(mult),
                     dec(lot), delvLot});
        };
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID) VALUES ('MCX', 'CM01')"));
        contract("FUTCOMGOLD31DEC2026", "NCDEX", "GOLD", "1.5", "5", dec("2"));
        contract("FUTCOMCOTTON31DEC2026", "NCDEX", "COTTON", "100", "1", dec("1"));
        // A null delivery lot, as opposed to 0 or 1, gives tests a contract whose lot is not
        // known.
        contract("FUTCOMCHANA31DEC2026", "NCDEX", "CHANA", "10", "1", QVariant());
        contract("FUTCOMSILVER31DEC2026", "MCX", "SILVER", "30", "1", QVariant());
    }
    QString file(const QString &name, const QString &text)
    {
        // The same name overwrites the earlier file. The QFile closes at the end of the function,
        // which flushes the text before the caller reads the path.
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toLatin1());
        return path;
    }
    delivery::ObligationRequest request(const QString &path, const QString &exchange = QStringLiteral("NCDEX"))
    {
        // The fields are filled by position, so this list must keep the order of the members of
        // ObligationRequest. Both dates are fixed; the second equals the expiry of the contracts
        // above.
        return {exchange, QStringLiteral("16-12-2026"), QStringLiteral("31-12-2026"), path, QStringLiteral("ADMIN"), QStringLiteral("10.0.0.5")};
    }
    int import(const QString &path, const QString &exchange = QStringLiteral("NCDEX"))
    {
        // Planning comes first and its result is what gets stored; a refusal thrown while planning
        // therefore reaches the test before importObligations is called.
        return delivery::importObligations(db(), delivery::planObligationImport(db(), request(path, exchange)));
    }
    QStringList obligations()
    {
        // Ordering by settlement, number and client gives a repeatable list that does not depend
        // on the order of insertion.
        return rows(QStringLiteral("CODELIVERY"),
                    {QStringLiteral("RECORDTYPE"), QStringLiteral("SETTLETYPE"), QStringLiteral("SETTNO"), QStringLiteral("DELVRECVNO"),
                     QStringLiteral("SYMBOL"), QStringLiteral("CLIENTCODE"), QStringLiteral("#DELVQTY"), QStringLiteral("#RECVQTY"),
                     QStringLiteral("#BALQTY"), QStringLiteral("#DELVPRICE"), QStringLiteral("#MULTIPLIER"), QStringLiteral("#MKTLOT"),
                     QStringLiteral("#DELVLOT"), QStringLiteral("EXPDATE")},
                    QStringLiteral("SETTNO, DELVRECVNO, CLIENTCODE"));
    }
    QStringList everything()
    {
        // With the log included, a comparison before and after also notices a log row left behind
        // when the obligations themselves are unchanged.
        return obligations() + rows(QStringLiteral("CODELIVERY_LOG"), {QStringLiteral("ACTION"), QStringLiteral("ROWSREMOVED")}, QStringLiteral("ACTION"));
    }
};

// The text of the refusal `fn` throws; empty when it throws none.
inline QString refusalOf(const std::function<void()> &fn)
{
    // Catches Refusal alone, so a database error or another exception still reaches the test and
    // fails it.
    try {
        fn();
    } catch (const Refusal &e) {
        return e.text();
    }
    return QString();
}

inline QString deliveryFixture(const QString &name)
{
    return qEnvironmentVariable("KOVRA_FIXTURES") + QStringLiteral("/delivery/") + name;
}

// Compares a text with its golden file of the fixtures (KOVRA_UPDATE_GOLDEN=1
// writes it instead), line by line.
inline void compareGolden(const QString &text, const QString &name)
{
    const QString path = deliveryFixture(name);
    // After writing, the function goes on to read the file back and compare. The inner QFile
    // closes at the end of this block, so the text is on disk before the file is opened again.
    if (qEnvironmentVariableIsSet("KOVRA_UPDATE_GOLDEN")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    const QStringList a = text.split(QLatin1Char('\n')), b = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Runs to the longer of the two texts; value(i) gives an empty line past the end of the
    // shorter one. A surplus line with text is thus reported, while a final newline on one side
    // alone is not.
    for (int i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            QFAIL(qPrintable(QStringLiteral("%1 differs at line %2:\n  written: %3\n  golden:  %4").arg(name).arg(i + 1).arg(a.value(i), b.value(i))));
}

// Runs `run` with the n-th statement failing, for n = 1, 2, ... until it
// succeeds; each failure must leave `snapshot` as it was. Returns the
// statements the run took, or -1 after a failure was reported.
inline int failEveryStatement(db::Database &db, const std::function<void()> &run, const std::function<QStringList()> &snapshot)
{
    // Taken before a failure is armed, so its own queries cannot be the ones that fail.
    const QStringList before = snapshot();
    for (int n = 1; n < 500; ++n) {
        db.failStatement(n);
        bool failed = false;
        try {
            run();
        } catch (const std::exception &) {
            failed = true;
        }
        // Disarmed before the snapshot is read, or one of its queries could be the statement that
        // fails.
        db.failStatement(0);
        if (!failed)
            return n;
        if (snapshot() != before) {
            // Calls qFail directly because the QFAIL macro ends in a plain return, which a
            // function returning int cannot use.
            QTest::qFail(qPrintable(QStringLiteral("statement %1 left the tables changed").arg(n)), __FILE__, __LINE__);
            return -1;
        }
    }
    return -1;
}

} // namespace kovra::test
