#pragma once

#include "TestDb.h"

#include "core/Decimal.h"
#include "span/SpanEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace kovra::test {

inline QString spanFixture(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("span/") + name);
}

inline Decimal dec(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }

// One future of a risk file written by a test: its settlement date
// (yyyy-mm-dd), price and scenario values (the rest 0).
struct RiskFuture {
    const char *expiry;
    const char *price;
    QStringList scenario;
};

// A risk parameter file in the exchanges' layout holding futures of one
// symbol and, when given, its calendar spread rate; written to the folder.
inline QString writeRiskFile(const QString &folder, const QString &exchange, const QString &symbol,
                             const QList<RiskFuture> &futures, const QString &spreadRate = QString())
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<spanFile><pointInTime><date>20261218</date><clearingOrg>"
                                 "<ec>CC</ec><exchange><exch>%1</exch><futPf><pfId>1</pfId><undPf><exch>%1</exch>"
                                 "<pfCode>%2</pfCode></undPf>")
                      .arg(exchange, symbol);
    for (const RiskFuture &f : futures) {
        xml += QStringLiteral("<fut><p>%1</p><setlDate>%2</setlDate><ra>")
                   .arg(QString::fromLatin1(f.price), QString::fromLatin1(f.expiry));
        for (int k = 0; k < 16; ++k)
            xml += QStringLiteral("<a>%1</a>").arg(k < f.scenario.size() ? f.scenario[k] : QStringLiteral("0"));
        xml += QStringLiteral("</ra></fut>");
    }
    xml += QStringLiteral("</futPf></exchange>");
    if (!spreadRate.isEmpty())
        xml += QStringLiteral("<ccDef><cc>%1</cc><dSpread><rate><val>%2</val></rate></dSpread></ccDef>").arg(symbol, spreadRate);
    xml += QStringLiteral("</clearingOrg></pointInTime></spanFile>\n");
    const QString path = QDir(folder).filePath(exchange + QLatin1Char('_') + symbol + QStringLiteral(".xml"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(xml.toUtf8());
    return path;
}

// Every row of a table as text, sorted, to tell whether anything changed.
inline QStringList tableRows(db::Database &db, const QString &table)
{
    QStringList out;
    auto q = db.query(QStringLiteral("SELECT * FROM {%1}").arg(table));
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.isNull(i) ? QStringLiteral("~") : q.value(i).toString());
        out << cells.join(u'|');
    }
    out.sort();
    return out;
}

} // namespace kovra::test
