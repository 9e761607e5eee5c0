/*
 * Sets up a small company in a test database and offers helpers that write input files, fill
 * import requests and print table rows as text. The StampCompany constructor builds the schema and
 * then the master rows, and a test adds its own stamp rows, bills or trades on top. The printed
 * rows have a set order, so whole lists can be compared. Changing a master row here can change the
 * expected results of several test files at once.
 */
#pragma once

#include "TestDb.h"

#include "charges/StampFiles.h"
#include "core/Decimal.h"
#include "db/Clock.h"
#include "schema/Schema.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <QTest>

namespace kovra::test {

// Falls inside the financial year the constructor gives the exchanges, 1 April 2023 to 31 March
// 2024; a day outside it would make postings be refused.
inline QDate stampDay() { return QDate(2024, 3, 14); }
// Amounts are written as text so that they reach the database exactly, without passing through a
// binary double.
inline QVariant amt(const char *text) { return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text))); }

// A company with the exchanges, accounts, states and members the stamp
// files name, and small readers of what the runs leave.
struct StampCompany {
    TestDb t;
    db::Database &db() { return t.db(); }

    StampCompany()
    {
        // The tables have to exist before the inserts below.
        schema::upgrade(t.db());
        // NSE and BSE get parameters but MCX does not. STAMPCTL, BANK1 and OWN1 are named here as
        // control account, bank and own trading id.
        for (const char *ex : {"NSE", "BSE"})
            t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, PROCODE, STAMPDUTYCONTROL, COMCLGBANK, NSETRDID, FINYRFROM, FINYRTO) "
                                   "VALUES (?, 'PRO', 'STAMPCTL', 'BANK1', 'OWN1', ?, ?)"),
                    {QString::fromLatin1(ex), QDate(2023, 4, 1), QDate(2024, 3, 31)});
        t->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')"));
        // ZZ9 and TMX are left out on purpose of the tests that expect a missing code; adding them
        // here would empty those lists.
        for (const char *c : {"C1", "C2", "C3", "OWN1", "PRO", "STAMPCTL", "BANK1", "TMACLI", "TMBCLI"})
            t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                    {QString::fromLatin1(c), QString::fromLatin1(c)});
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE) VALUES ('C1', 'BSE', 'SC1')"));
        t->exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, NAME, STATEID) VALUES ('MH', 'MAHARASHTRA', '27'), ('GJ', 'GUJARAT', '24')"));
        t->exec(QStringLiteral("INSERT INTO {TMMASTER} (TMID, CLIENTID, EXCHANGE) VALUES ('TMA', 'TMACLI', 'NSE'), "
                               "('6001', 'TMBCLI', 'BSE')"));
    }

    static QString fixture(const QString &name)
    {
        // With KOVRA_FIXTURES unset the path begins at "/charges/", and the files are not found.
        return qEnvironmentVariable("KOVRA_FIXTURES") + QStringLiteral("/charges/") + name;
    }

    // A file of this test with the given lines.
    QString file(const QString &name, const QString &text) const
    {
        const QString path = t.folder() + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        // Written without text mode, so line ends stay as given on each platform. Characters
        // outside Latin-1 would be replaced. The file is flushed and closed when f goes out of
        // scope, before the caller uses the path.
        f.write(text.toLatin1());
        return path;
    }

    charges::StampImportRequest request(const QString &exchange, const QString &fileType, const QString &path,
                                        bool standard = false) const
    {
        // User, basis and deleteOnly are not set here; a test that depends on them sets them
        // itself.
        charges::StampImportRequest r;
        r.exchange = exchange;
        r.fileType = fileType;
        r.tradeDate = stampDay();
        r.path = path;
        r.proCode = QStringLiteral("PRO");
        r.standard = standard;
        return r;
    }

    // "type tm org client state stamp" of the stamp rows, in a full order.
    QStringList stampRows()
    {
        QStringList out;
        // Empty columns print as "-" so that each part keeps its place in the line. Amounts print
        // without padding: 200.50 reads "200.5".
        auto q = t->query(QStringLiteral("SELECT RECORDTYPE, COALESCE(TRADINGMEM_CODE, '-'), COALESCE(ORGCLIENTCODE, '-'), "
                                         "COALESCE(CLIENTCODE, '-'), COALESCE(STATECODE, '-'), TOTALSTAMP, COALESCE(FILE_FLAG, '-') "
                                         "FROM {CUSTAMPFILE} ORDER BY FILE_FLAG, RECORDTYPE, TRADINGMEM_CODE, ORGCLIENTCODE, TOTALSTAMP"));
        while (q.next())
            out << QStringList{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.decimal(5).toString(), q.text(6)}.join(
                QLatin1Char(' '));
        return out;
    }

    // "party debit credit billno controlno" of the ledger, in a full order.
    QStringList ledger()
    {
        QStringList out;
        // Each line ends with two more parts, MARGINFLAG and the client's state, as in "C1 10.00
        // 4.00 CURSTAMP-C1 (number) 01 27". Amounts have two decimals here, unlike in stampRows.
        auto q = t->query(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT, BILLNO, CONTROLNO, COALESCE(MARGINFLAG, '-'), "
                                         "COALESCE(CLIENT_STATECD, '-') FROM {PARTYTRN} "
                                         "ORDER BY CONTROLNO, BILLNO, PARTY_CD, DEBIT, CREDIT"));
        while (q.next())
            out << QStringList{q.text(0), q.decimal(1).toFixed(2), q.decimal(2).toFixed(2), q.text(3), q.text(4), q.text(5), q.text(6)}
                       .join(QLatin1Char(' '));
        return out;
    }

    // Debits less credits of the whole ledger.
    Decimal imbalance()
    {
        // Zero means the ledger balances: C1 with 10.00 debit and 4.00 credit gives 6, its control
        // line with 6.00 credit gives -6.
        auto q = t->query(QStringLiteral("SELECT DEBIT, CREDIT FROM {PARTYTRN}"));
        Decimal d;
        while (q.next())
            d += q.decimal(0) - q.decimal(1);
        return d;
    }
};

} // namespace kovra::test
