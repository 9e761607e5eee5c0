#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// The margin check: the margin dates (TR_DATE) up to a date on which the
// control account's margin rows of the exchange do not net to zero, oldest
// first; the balance is credit less debit.
struct OpenMargin {
    QDate date;
    QString account;
    Decimal balance;
};
QList<OpenMargin> openMargins(db::Database &db, const QString &exchange, const QString &controlAccount, const QDate &upTo);

// The posting parameter of the margin edit forms: EXCL_ELM of the exchange
// ("N" when empty); none when the exchange has no parameter row.
std::optional<QString> excludeElmFlag(db::Database &db, const QString &exchange);
// Stores "Y" or "N"; refuses an exchange without a parameter row.
void saveExcludeElmFlag(db::Database &db, const QString &exchange, const QString &flag);

} // namespace kovra::margin
