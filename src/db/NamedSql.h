#pragma once

#include "db/Database.h"

#include <QHash>
#include <QString>
#include <QVariant>

namespace kovra::db {

// SQL written with named values (":member", ":exchange"), each bound in
// place of its name, so that long statements keep their values straight.
// Names may repeat; text in quotes is left alone.
class NamedSql {
public:
    NamedSql &set(const QString &name, const QVariant &value)
    {
        m_values.insert(name, value);
        return *this;
    }
    // The statement with "?" marks and its values in order; an unknown name throws.
    std::pair<QString, QVariantList> expand(const QString &text) const;

    int exec(Database &db, const QString &text) const;
    Query query(Database &db, const QString &text) const;
    bool exists(Database &db, const QString &text) const;
    QVariant scalar(Database &db, const QString &text) const;

private:
    QHash<QString, QVariant> m_values;
};

// Runs a look-up that answers a row when some trade would find two rows where
// it must find one; throws DbError(TooManyRows) naming `what` when it does.
void requireSingle(Database &db, const NamedSql &values, const QString &duplicateQuery, const QString &what);

} // namespace kovra::db
