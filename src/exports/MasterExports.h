#pragma once

#include "db/Database.h"

#include <QDate>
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

// The ledger balance (credits less debits) of every account and exchange on
// or before `asOn`, of one exchange or of all ("All"): a line "As On Date  "
// and the date, then "code,balance,exchange" per account and exchange, by
// code, the balance as the database writes a number (".5", "-12.25", "0").
MasterFile exportFinancialBalances(db::Database &db, const QString &exchange, const QDate &asOn, const QString &pathWithoutExtension);

// The party master of a linked company of the firm, picked by its link name
// (its connection and credentials are the link's, never typed here): 11
// comma-separated fields, apostrophes and commas taken out of the values.
// The file gets ".txt" unless its name ends so.
MasterFile exportLinkedPartyMaster(db::Database &db, const QString &link, const QString &path);

// The linked companies the operator may pick from: the links of the system
// schema's database list, when it can be read.
QStringList linkedCompanies(db::Database &db);

// The e-sign profile of the parties whose accounts opened in the range: 15
// tab-separated fields, the path as typed.
MasterFile exportEsignProfiles(db::Database &db, const QDate &from, const QDate &to, const QString &path);

} // namespace kovra::exports
