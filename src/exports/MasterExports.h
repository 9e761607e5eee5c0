#pragma once

#include "db/Database.h"

#include <QString>
#include <QStringList>

namespace kovra::exports {

// Master tables dumped for other systems: comma-separated, UTF-16LE with a
// byte-order mark, the path typed without its extension.
struct MasterFile {
    QString path;          // with ".txt"
    int lines = 0;
    QStringList cleaned;   // records a comma or line break inside a value was blanked in
};

// Every terminal user id: exchange, user id, client id, record type, station, pro/client.
MasterFile exportUserIds(db::Database &db, const QString &pathWithoutExtension);

// The clients ("Sundry" groups, not the firm's "SM-"/"DM-" accounts): a
// record "1" per client, then a record "2" per exchange row of each.
MasterFile exportClientMaster(db::Database &db, const QString &pathWithoutExtension);

} // namespace kovra::exports
