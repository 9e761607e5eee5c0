#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// A row of the state master. `stateId` is the state's GST state code.
struct StateRow {
    QString code;
    QString name;
    QString ut; // "Y" for a union territory; empty counts as "N"
    QString stateId;
    QString gstin;
};

std::optional<StateRow> loadState(db::Database &db, const QString &code);
enum class Saved { Inserted, Updated };
// One row per code: an unknown code inserts, a known one updates.
Saved saveState(db::Database &db, const StateRow &row);
// Refused for an unknown code and for a state that clients (their state
// code) or branches (their dealing state, its GST state code) still name.
void deleteState(db::Database &db, const QString &code);

// A row of the GST states: the codes that bills split their tax by.
struct GstStateRow {
    QString code;
    QString name;
    QString ut;
    QString gstin;
};
std::optional<GstStateRow> loadGstState(db::Database &db, const QString &code);
Saved saveGstState(db::Database &db, const GstStateRow &row);
// The GST states as list items, "code-name", in code order.
QStringList gstStateItems(db::Database &db);

// Picker rows whose name begins with `prefix` (in capitals), by name.
QList<QStringList> statePickRows(db::Database &db, const QString &prefix);    // code, name, UT, GST state code
QList<QStringList> gstStatePickRows(db::Database &db, const QString &prefix); // GST state code, name, UT

} // namespace kovra::masters
