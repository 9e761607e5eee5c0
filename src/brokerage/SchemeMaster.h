#pragma once

#include "charges/RatePeriods.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::brokerage {

using charges::Period;

// The schemes a client may be on, in the order the master lists them.
struct SchemeKind {
    QString code, description;
};
const QList<SchemeKind> &schemeKinds();
// The billing schedules by name; a scheme row stores the first letter.
const QStringList &scheduleNames();
QString scheduleName(const QString &letter); // "" and unknown letters: "MONTHLY"

// The sets of a client's schemes: the rows of one client sharing their
// dates. A new set closes the schemes it carries over on the day before it;
// the chosen set's other schemes run on, so sets may overlap.
//
// Who saved, for the log of every change.
struct ChangeStamp {
    QString user;
    QString machineIp;
};

// The client's sets by start date; the default period for a client without rows.
QList<Period> schemeSets(db::Database &db, const QString &client);
// The set's schemes: code -> schedule letter.
QMap<QString, QString> loadSchemeSet(db::Database &db, const QString &client, const Period &set);
// The new set offered after the chosen one: from today to the open end.
// Refuses any set but the latest.
Period proposeSchemeSet(db::Database &db, const QString &client, const Period &chosen);

// Saves the ticked schemes (code -> schedule letter) into the chosen set,
// or, with a new start, closes the ticked schemes of the chosen (latest) set
// on the day before and opens the new set with them. One transaction, logged
// row by row: "ADD" for each scheme saved, "DEL" for each scheme the set held
// and no longer does. Refuses, before anything is written: OB with LOT, a new
// start on or before the chosen set's, a set that is not the latest.
void saveSchemeSet(db::Database &db, const QString &client, const Period &chosen, const std::optional<QDate> &newStart,
                   const QMap<QString, QString> &ticked, const ChangeStamp &stamp);
// Deletes the set, logging a "DEL" row per scheme; returns the rows deleted.
int deleteSchemeSet(db::Database &db, const QString &client, const Period &set, const ChangeStamp &stamp);

} // namespace kovra::brokerage
