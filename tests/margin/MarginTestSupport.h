#pragma once

#include "TestDb.h"

#include "core/Decimal.h"
#include "db/Database.h"
#include "margin/MarginDesk.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kovra::test {

inline QString marginFixture(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("margin/") + name);
}

inline QString writeFile(const QString &folder, const QString &name, const QByteArray &content)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// A company with the full catalogue, an operator, the exchanges' parameter
// rows, a few clients with their exchange settings, custodial codes and
// trading members:
//   C001 SAMPLE CLIENT: every exchange; short code MS01 on MCX, US01 on USE
//   C002 SECOND CLIENT: short code S002 and CP code CP002 on NSE, short BS02 and CP BCP02 on BSE, CP T0002 on MCX
//   PRO (the firm's own account), PRO1 and PROMOD1 (ordinary clients), EMARG (the control account)
//   TM_CUST TC001 -> C001 (NSE); TMMASTER TM001 -> C001 (NSE), TM002 -> C002 (BSE), T0009 -> C001 (MCX)
struct MarginCompany {
    TestDb t;
    MarginCompany()
    {
        schema::upgrade(t.db());
        t->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, RECORDID) VALUES ('OPER', '01')"));
        for (const char *x : {"NSE", "BSE", "MCX", "USE"})
            t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, PROCODE, FINYRFROM, FINYRTO) VALUES (?, 'PRO', ?, ?)"),
                    {QString::fromLatin1(x), QDate(2026, 4, 1), QDate(2027, 3, 31)});
        t->exec(QStringLiteral("UPDATE {CUPARA} SET NSETRDID = 'M0001' WHERE EXCHANGE = 'MCX'"));
        const char *clients[][2] = {{"C001", "SAMPLE CLIENT"}, {"C002", "SECOND CLIENT"}, {"PRO", "FIRM PRO ACCOUNT"},
                                    {"PRO1", "PRO ONE"},       {"PROMOD1", "PRO MOD"},      {"EMARG", "MARGIN CONTROL"}};
        for (const auto &c : clients)
            t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                    {QString::fromLatin1(c[0]), QString::fromLatin1(c[1])});
        const char *fixes[][4] = {{"C001", "NSE", "", ""},     {"C002", "NSE", "S002", "CP002"}, {"C001", "BSE", "", ""},
                                  {"C002", "BSE", "BS02", "BCP02"}, {"C001", "MCX", "MS01", ""},  {"C002", "MCX", "", "T0002"},
                                  {"C001", "USE", "US01", ""}, {"PRO", "NSE", "", ""},           {"PRO1", "NSE", "", ""},
                                  {"PROMOD1", "NSE", "", ""}};
        for (const auto &f : fixes)
            t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE, CPCODE) VALUES (?, ?, ?, ?)"),
                    {QString::fromLatin1(f[0]), QString::fromLatin1(f[1]), QString::fromLatin1(f[2]), QString::fromLatin1(f[3])});
        t->exec(QStringLiteral("INSERT INTO {TM_CUST} (CPCODE, CLIENTID, EXCHANGE) VALUES ('TC001', 'C001', 'NSE')"));
        t->exec(QStringLiteral("INSERT INTO {TMMASTER} (TMID, CLIENTID, EXCHANGE) VALUES ('TM001', 'C001', 'NSE'), "
                               "('TM002', 'C002', 'BSE'), ('T0009', 'C001', 'MCX')"));
    }
    db::Database &db() { return t.db(); }
    int count(const QString &sql, const QVariantList &binds = {})
    {
        return t->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + sql, binds).toInt();
    }
    // Rows as text, one line each ("-" for null, amounts without trailing
    // zeros), sorted unless `ordered`: what a test compares as a whole.
    QStringList rows(const QString &sql, const QVariantList &binds = {}, bool ordered = false)
    {
        QStringList out;
        auto q = t->query(sql, binds);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                if (v.isNull())
                    cells << QStringLiteral("-");
                else if (v.metaType().id() == QMetaType::QDate)
                    cells << v.toDate().toString(QStringLiteral("dd-MM-yyyy"));
                else if (v.metaType().id() == QMetaType::Double)
                    cells << Decimal::fromVariant(v).toString();
                else if (const QString s = v.toString(); s.size() == 10 && QDate::fromString(s, Qt::ISODate).isValid())
                    cells << QDate::fromString(s, Qt::ISODate).toString(QStringLiteral("dd-MM-yyyy")); // SQLite's dates
                else if (const auto d = Decimal::parse(s))
                    cells << d->toString();
                else
                    cells << s;
            }
            out << cells.join(QLatin1Char('|'));
        }
        if (!ordered)
            out.sort();
        return out;
    }
    // A whole table's state, to prove that a refused or failed run changed nothing.
    QStringList snapshot(const QString &table)
    {
        return rows(QStringLiteral("SELECT * FROM {%1}").arg(table));
    }
};

// A scrip's stored prices in place of any it had: "price" is an undated row,
// "price@yyyy-MM-dd" a dated one.
inline void setSecurityPrices(MarginCompany &c, const QString &scrip, const QStringList &prices)
{
    c.t->exec(QStringLiteral("DELETE FROM {SECURITYVALUEPRICE} WHERE SCRIPCD = ?"), {scrip});
    for (const QString &p : prices) {
        const QStringList parts = p.split(QLatin1Char('@'));
        const QDate date = parts.size() > 1 ? QDate::fromString(parts.at(1), Qt::ISODate) : QDate();
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE, VALUEDATE) VALUES (?, ?, ?)"),
                  {scrip, parts.at(0), date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate))});
    }
}

// Another segment's database: a schema of its own on PostgreSQL (made
// afresh, dropped at the end), an attached file on SQLite.
struct LinkedDb {
    MarginCompany &c;
    QString link;
    LinkedDb(MarginCompany &company, const QString &name) : c(company), link(name)
    {
        if (TestDb::onPostgres()) {
            c.t->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(c.t->schemaOf(link)));
            c.t->exec(QStringLiteral("CREATE SCHEMA %1").arg(c.t->schemaOf(link)));
        } else {
            c.t->attachOwner(link, QDir(c.t.folder()).filePath(link.toLower() + QStringLiteral(".db")));
        }
    }
    ~LinkedDb()
    {
        if (TestDb::onPostgres())
            c.t->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(c.t->schemaOf(link)));
    }
};

// The capital-market database under the link CAPDB (a schema, or an
// attached file on SQLite) with its ledger, parties and rates.
inline margin::SegmentLink capitalDatabase(MarginCompany &c)
{
    const QString link = QStringLiteral("CAPDB");
    const char *tables[] = {
        "PARTYTRN@CAPDB} (PARTY_CD VARCHAR(10), WDATE DATE, BILLNO VARCHAR(30), DEBIT NUMERIC(18,4), CREDIT NUMERIC(18,4))",
        "PARTYMST@CAPDB} (PAR_CODE VARCHAR(10), MARGINACCOUNT VARCHAR(10), FODAILYMARGINCODE VARCHAR(10), "
        "DPACCOUNTNO VARCHAR(20), POAFLAG VARCHAR(1))",
        "SHAREMST@CAPDB} (SH_CODE VARCHAR(20), ISINCODE VARCHAR(12), VARIANCE NUMERIC(9,4))",
        "RATEFILE@CAPDB} (RATE_CODE VARCHAR(20), RATE_SETTNO VARCHAR(20), CLOS NUMERIC(18,4), RATE_VAR NUMERIC(9,4), ILIQUID VARCHAR(1))",
        "CLGRATE@CAPDB} (CLG_SCRIPCD VARCHAR(20), CLG_SETTNO VARCHAR(20), CLG_RATE NUMERIC(18,4), RATE_VAR NUMERIC(9,4))"};
    for (const char *t : tables)
        c.t->exec(QStringLiteral("CREATE TABLE {") + QString::fromLatin1(t));
    return margin::SegmentLink{link, QStringLiteral("CAPDB")};
}

} // namespace kovra::test
