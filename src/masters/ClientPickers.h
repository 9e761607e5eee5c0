#pragma once

#include <QList>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::masters::ClientPickers {

// The rows of the client form's pickers whose code begins with `prefix`, by
// code; each row is what the picker shows (code first).
QList<QStringList> clients(db::Database &db, const QString &prefix);  // code, name
QList<QStringList> branches(db::Database &db, const QString &prefix); // code, name
QList<QStringList> rms(db::Database &db, const QString &prefix);      // RM code, name
QList<QStringList> states(db::Database &db, const QString &prefix);   // state code, name, GST state id
QList<QStringList> banks(db::Database &db, const QString &prefix);    // bank name, address, MICR, IFSC

} // namespace kovra::masters::ClientPickers
