#pragma once

// A list bound as one PostgreSQL array's text ("{1,NULL,-2.5}", "{\"BPV\"}"),
// for a statement that reads a whole list through one bound value
// (CAST(? AS BIGINT[])) instead of a work table loaded for it.

#include "core/Decimal.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kovra::db {

class ArrayText {
public:
    void add(qint64 v) { next().append(QString::number(v)); }
    void add(const Decimal &v) { next().append(v.toString()); }
    void add(const std::optional<Decimal> &v) { v ? add(*v) : void(next().append(QStringLiteral("NULL"))); }
    // Quoted whatever it holds, so that a comma, brace, space or the word NULL stays text.
    void add(const QString &v)
    {
        QString &t = next();
        t.append(QLatin1Char('"'));
        for (const QChar c : v) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                t.append(QLatin1Char('\\'));
            t.append(c);
        }
        t.append(QLatin1Char('"'));
    }
    void add(const QDate &v) { v.isValid() ? void(next().append(v.toString(Qt::ISODate))) : void(next().append(QStringLiteral("NULL"))); }
    QString text() const { return m_text.isEmpty() ? QStringLiteral("{}") : m_text + QLatin1Char('}'); }

private:
    QString &next()
    {
        m_text.append(m_text.isEmpty() ? QLatin1Char('{') : QLatin1Char(','));
        return m_text;
    }
    QString m_text;
};

} // namespace kovra::db
