#pragma once

#include <QString>
#include <QVariantList>

#include <utility>

namespace kovra {

// SQL text with its bound values, built piece by piece and kept in step.
struct Sql {
    QString text;
    QVariantList binds;
    Sql() = default;
    Sql(QString t, QVariantList b = {}) : text(std::move(t)), binds(std::move(b)) {}
    Sql &add(const QString &t, const QVariantList &b = {})
    {
        text += t;
        binds += b;
        return *this;
    }
    Sql &add(const Sql &o) { return add(o.text, o.binds); }
};

} // namespace kovra
