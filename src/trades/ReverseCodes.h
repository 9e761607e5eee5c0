#pragma once

#include "db/Database.h"

#include <QList>
#include <QString>

#include <optional>

namespace kovra::trades {

// The reverse-code master: the code that receives the contra trades of a
// client code's trades, or of a terminal user id's, on one exchange.
enum class MappingKind { Code, UserId };

struct ReverseMapping {
    QString code, userId, reverse, exchange;
};

// The mappings of an exchange, by client code then user id.
QList<ReverseMapping> reverseMappings(db::Database &db, const QString &exchange);
// The reverse code of a client code (or user id) on the exchange.
std::optional<QString> reverseOf(db::Database &db, MappingKind kind, const QString &value, const QString &exchange);

enum class MappingSaved { Inserted, Updated };
// Keeps one mapping per kind, value and exchange: saving a pair that exists
// replaces its reverse code. Refuses an empty value or reverse code
// ("Please Enter All Details ") and values longer than their columns.
MappingSaved saveReverseCode(db::Database &db, MappingKind kind, const QString &value, const QString &reverse,
                             const QString &exchange);
// Removes the mapping; returns the rows removed.
int deleteReverseCode(db::Database &db, MappingKind kind, const QString &value, const QString &exchange);

// Whether a client-code mapping of that code exists on the exchange (the
// grid's "Code Alrady Exist!").
bool reverseCodeExists(db::Database &db, const QString &code, const QString &exchange);

} // namespace kovra::trades
