#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::utilities {

// The choices of the master log viewer. A table, column or activity of
// "All" (or empty) narrows nothing; an activity is "Delete", "Insert" or
// "Update", standing for its first letter.
struct MasterLogFilter {
    QDate from, to;      // whole days, both included
    QString table;
    QString column;
    QString activity;
};

struct MasterLogEntry {
    qint64 id = 0;
    QString user, machine, action;
    QDateTime at;
    QString program, client, table;
    // The database login that made the change and the address the server
    // saw it from ("local": its socket), as the server recorded them;
    // empty on a company file.
    QString role, address;
};

struct MasterLogLine {
    qint64 id = 0;
    QString column, oldValue, newValue;
};

// The activities the viewer offers.
QStringList masterLogActivities();
// The audited tables found in the log, in order.
QStringList masterLogTables(db::Database &db);
// The changed columns of the entries in the range (of every table) with the
// filter's activity, in order.
QStringList masterLogColumns(db::Database &db, const MasterLogFilter &filter);
// The entries the filter chooses, by id; a first day after the last gives none.
QList<MasterLogEntry> masterLogEntries(db::Database &db, const MasterLogFilter &filter);
// The old and new values of one entry.
QList<MasterLogLine> masterLogLines(db::Database &db, qint64 id);

} // namespace kovra::utilities
