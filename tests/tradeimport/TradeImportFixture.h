/*
 * Gives trade-import tests a ready company database and the helpers to drive an import through it.
 * The constructor upgrades the schema and fills the master tables; a test then adds contracts or
 * terminals, builds a request, runs it and reads the booked rows back. All of this goes through
 * the one database that m_t holds, so master rows must be in place before the run that needs them.
 * The broker, pro and member codes in a request repeat those the constructor stores, and the two
 * must change together.
 */
#pragma once

#include "TestDb.h"

#include "core/Decimal.h"
#include "masters/ContractName.h"
#include "schema/Schema.h"
#include "tradeimport/ImportRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// Has to stand at global scope, because the macro specialises a Qt template; it lets a FileType
// travel in a QVariant, as a data-driven test column does.
Q_DECLARE_METATYPE(kovra::tradeimport::FileType)

namespace kovra::test {

inline QString tradeFixture(const QString &name)
{
    // The environment variable wins, so the tests can run away from the source tree. With
    // KOVRA_FIXTURES=/data, "a.txt" becomes /data/tradeimport/a.txt.
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("tradeimport/") + name);
}

inline QString writeText(const QString &folder, const QString &name, const QByteArray &content)
{
    const QString path = QDir(folder).filePath(name);
    // WriteOnly without the Text flag replaces an existing file and writes the bytes as given,
    // line endings included. The destructor closes the file on return, so the content is flushed
    // before a caller opens the path.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// A company set up for trade imports: the exchanges' parameters (broker
// BRK01, pro account PRO01, member 90871, direct transfer), a few clients and
// the contracts of December 2026.
class TradeCompany {
public:
    static inline const QDate kDate{2026, 12, 15};

    TradeCompany()
    {
        schema::upgrade(db());
        for (const char *x : {"NSE", "BSE", "MCX", "USE"})
            db().exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, PROCODE, NSETRDID, TRFMAIN, DEF_STCODE, "
                                     "DEFTRADEIMPORTBASIS, FOLDERS) VALUES (?, 'BRK01', 'PRO01', '90871', 'Y', '27', 'A', 'D:\\TRADES')"),
                      {QString::fromLatin1(x)});
        db().exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')"));
        db().exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, STCODE) VALUES ('BR1', '24')"));
        // The broker and pro account are parties too. Only C001 has a branch (BR1, state 24) and
        // only C002 a state of its own (29); the others fall back on the exchange's default 27.
        // The state code tests rely on this spread.
        const QStringList clients = {"BRK01", "PRO01", "C001", "C002", "C003", "C004", "C005", "C100"};
        for (const QString &c : clients)
            db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, RMCODE, GSTSTATECODE) "
                                     "VALUES (?, ?, ?, 'RM1', ?)"),
                      {c, QString(QStringLiteral("Client ") + c),
                       c == QLatin1String("C001") ? QStringLiteral("BR1") : QString(),
                       c == QLatin1String("C002") ? QStringLiteral("29") : QString()});
        contract(QStringLiteral("NSE"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 1000, QStringLiteral("1"));
        contract(QStringLiteral("NSE"), QStringLiteral("FUTCUR"), QStringLiteral("EURUSD"), QDate(2026, 12, 29), 1000, QStringLiteral("1"));
        // EURUSD has a rate for kDate alone and USDINR has none, so a test can tell a rated row
        // from an unrated one.
        db().exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'EURUSD', 1.0832)"), {kDate});
    }

    db::Database &db() { return m_t.db(); }
    TestDb &testDb() { return m_t; }

    void contract(const QString &exchange, const QString &type, const QString &symbol, const QDate &expiry, int lot,
                  const QString &multiplier)
    {
        // CONTNAME is built by the same function the program offers, so the stored name follows
        // from type, symbol and expiry and is never typed by hand.
        db().exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, COMULTIPLIER) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {exchange, type, symbol, expiry, masters::contractName(type, symbol, expiry), lot, QVariant::fromValue(Decimal::fromString(multiplier))});
    }

    // A terminal master row.
    void terminal(const QString &exchange, const QString &type, const QString &code, const QString &client,
                  const QString &proClient = {}, const QString &ctcl = {}, const QString &prefix = {},
                  const QString &broker = {})
    {
        db().exec(QStringLiteral("INSERT INTO {CUBRANCHFILE} (EXCHANGE, RECORDTYPE, BRANCHCODE, CLIENTID, PROCLIENT, CTCLID, PREFIX, BROKERCODE) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {exchange, type, code, client, proClient, ctcl, prefix, broker});
    }

    tradeimport::ImportRequest request(const QString &exchange, tradeimport::FileType type, const QString &file, bool speedy = true)
    {
        tradeimport::ImportRequest r;
        r.exchange = exchange;
        r.tradeDate = kDate;
        r.fileType = type;
        r.fileName = file;
        r.speedy = speedy;
        r.proCode = QStringLiteral("PRO01");
        r.brokerCode = QStringLiteral("BRK01");
        r.memberId = QStringLiteral("90871");
        r.loginUser = QStringLiteral("ADMIN");
        return r;
    }

    tradeimport::ImportOutcome run(const tradeimport::ImportRequest &r, CompanySettings s = {}, bool answer = true)
    {
        // A new ImportRun for each call; the callback gives the same answer however often it is
        // asked.
        tradeimport::ImportRun run(db(), s);
        return run.run(r, [answer](const tradeimport::ImportOutcome &) { return answer; });
    }

    // Runs the import with its n-th statement failing, n = 1, 2, ..., until it
    // completes: every failed run must say it failed, leave no transaction
    // open and leave `tables()` as it was. Returns the n that completed; -1
    // after a failed check.
    template <class Tables>
    int runFailingEachStatement(const tradeimport::ImportRequest &r, Tables tables)
    {
        // One snapshot serves the whole loop, since a failed run has to put the tables back to
        // exactly this.
        const auto before = tables();
        for (int n = 1; n < 500; ++n) {
            db().failStatement(n);
            const tradeimport::ImportOutcome out = run(r);
            // Disarmed before the checks, so that statements run by tables() are not the ones made
            // to fail.
            db().failStatement(0);
            // A result of 41 means that the runs with statements 1 to 40 failing were all checked.
            if (out.ok())
                return n;
            const char *fault = out.kind != tradeimport::ImportOutcome::Kind::Failed ? "was not reported as a failure"
                                : db::Database::openTransactions() != 0               ? "left a transaction open"
                                : tables() != before                                  ? "left the tables changed"
                                                                                      : nullptr;
            if (fault) {
                // QFAIL returns without a value and would not compile in a function returning int,
                // so qFail records the failure and -1 tells the caller.
                QTest::qFail(qPrintable(QStringLiteral("statement %1 %2: %3").arg(n).arg(QLatin1String(fault), out.message)),
                             __FILE__, __LINE__);
                return -1;
            }
        }
        QTest::qFail("the import never completed", __FILE__, __LINE__);
        return -1;
    }

    int count(const QString &sql, const QVariantList &binds = {}) { return db().scalar(sql, binds).toInt(); }

    // Rows of a table as "CLIENTCODE TRN_QTY BUYSELLIND", sorted.
    QStringList booked(const QString &table)
    {
        // The text holds five fields, trade number and unit among them, as in "1 C001 3000 3 1".
        // Sorting is by text, so trade 10 comes before trade 2.
        QStringList out;
        auto q = db().query(QStringLiteral("SELECT TRADENO, CLIENTCODE, TRN_QTY, UNIT, BUYSELLIND FROM {%1}").arg(table));
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(q.text(0), q.text(1), q.decimal(2).toString(), q.decimal(3).toString(), q.text(4));
        out.sort();
        return out;
    }

private:
    TestDb m_t;
};

} // namespace kovra::test
