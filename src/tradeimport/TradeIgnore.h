#pragma once

#include "db/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::tradeimport {

// One pair of the trade ignore list: the trades of a client code under a
// trading member that the BSE imports do not book.
struct IgnoredPair {
    QString tmid;
    QString code;
    QString exchange;
};

// Adds a pair (once: saving it again changes nothing). Refuses an empty
// member id ("TMID is Mandatory.") or client code ("Client Code is
// Mandatory.") and values longer than their columns, before any write.
void saveTradeIgnore(db::Database &db, const IgnoredPair &pair);
// The stored pairs, of one exchange or of all (empty).
QList<IgnoredPair> tradeIgnoreList(db::Database &db, const QString &exchange = QString());
// Removes a pair; returns whether it was there.
bool removeTradeIgnore(db::Database &db, const IgnoredPair &pair);

} // namespace kovra::tradeimport
