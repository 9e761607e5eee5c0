/*
 * Gives the market tests their input files and a company database to run against. A test uses a
 * fixture as it is, or reads its bytes, alters them and writes a copy elsewhere. MarketCompany
 * fills its tables on construction, and its readers turn query results into plain values to
 * compare.
 */
#pragma once

#include "TestDb.h"

#include "db/Database.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kovra::test {

inline QString marketFixture(const QString &name)
{
    // The variable wins over the path built from __FILE__, which holds just while the sources stay
    // where they were compiled.
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("market/") + name);
}

inline QString writeMarketFile(const QString &folder, const QString &name, const QByteArray &content)
{
    const QString path = QDir(folder).filePath(name);
    // Closed by its destructor on return, so the bytes are written out before a caller opens the
    // path.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A company with the full catalogue, an operator, and the exchanges' parameter rows.
struct MarketCompany {
    TestDb t;
    MarketCompany()
    {
        schema::upgrade(t.db());
        t->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, RECORDID) VALUES ('OPER', '01')"));
        for (const char *x : {"NSE", "BSE", "MCX", "USE"})
            t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES (?)"), {QString::fromLatin1(x)});
    }
    db::Database &db() { return t.db(); }
    int count(const QString &sql, const QVariantList &binds = {})
    {
        return t->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + sql, binds).toInt();
    }
    // A table's rows as text, one line each, sorted: what a test compares as a whole.
    QStringList rows(const QString &sql, const QVariantList &binds = {})
    {
        QStringList out;
        auto q = t->query(sql, binds);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i) {
                // Null is tested first and shows as "-"; text that parses as a number goes through
                // Decimal, like a double.
                const QVariant v = q.value(i);
                if (v.isNull())
                    cells << QStringLiteral("-");
                else if (v.metaType().id() == QMetaType::QDate)
                    cells << v.toDate().toString(Qt::ISODate);
                else if (v.metaType().id() == QMetaType::Double)
                    cells << Decimal::fromVariant(v).toString();
                else if (const auto d = Decimal::parse(v.toString()))
                    cells << d->toString();
                else
                    cells << v.toString();
            }
            out << cells.join(QLatin1Char('|'));
        }
        // Drops the query's own order, so an ORDER BY has no effect here.
        out.sort();
        return out;
    }
};

} // namespace kovra::test
