#pragma once

#include "db/DataSource.h"
#include "db/TableDecl.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kovra::db {

class Database;

// What differs between the engines. Nothing outside this folder asks which
// engine it runs on; callers ask the dialect for the piece of SQL instead.
class Dialect {
public:
    virtual ~Dialect() = default;
    virtual Engine engine() const = 0;

    // --- DDL from declarations ---
    virtual QString columnType(const Column &c) const = 0;
    QString columnDefinition(const Column &c) const;
    virtual QStringList createTable(const TableDecl &t, const QString &qualified, bool temporary) const;
    virtual QString addColumn(const QString &qualified, const Column &c) const;
    virtual QString createIndex(const Index &i, const QString &schema, const QString &qualifiedTable) const = 0;
    virtual QStringList createSequence(const QString &schema, const SequenceDecl &s) const = 0;
    // Body statements arrive already expanded ({NAME} and {SETTING:key} replaced).
    virtual QStringList createTrigger(const QString &schema, const TriggerDecl &t, const QString &qualifiedTable,
                                      const QStringList &body, const QString &when) const = 0;
    virtual QString createView(const QString &qualified, const QString &select) const = 0;

    // --- expressions ---
    virtual QString nextval(const QString &schema, const QString &sequence) const = 0;
    virtual QString serverDate() const = 0;
    // The server's date and time of day, to the second.
    virtual QString serverTimestamp() const = 0;
    virtual QString sessionValue(const QString &key) const = 0;
    // date + n days, whole days between two dates, a bound date parameter
    virtual QString addDays(const QString &dateExpr, const QString &daysExpr) const = 0;
    virtual QString daysBetween(const QString &later, const QString &earlier) const = 0;
    virtual QString dateParam() const = 0;
    // A bound parameter used as a number in arithmetic.
    virtual QString numericParam() const = 0;
    // INSERT ... ON CONFLICT (keys) DO UPDATE: one statement that inserts or
    // updates a row, with one "?" per column in `columns`.
    QString upsert(const QString &qualified, const QStringList &columns, const QStringList &keys) const;

    // --- dictionary look-ups: SQL and binds answering "is there a row" ---
    struct Lookup {
        QString sql;
        QVariantList binds;
    };
    virtual Lookup tableExists(const QString &schema, const QString &name) const = 0;
    virtual Lookup columnExists(const QString &schema, const QString &table, const QString &column) const = 0;
    virtual Lookup indexExists(const QString &schema, const QString &name) const = 0;
    virtual Lookup triggerExists(const QString &schema, const QString &name) const = 0;
    virtual Lookup viewExists(const QString &schema, const QString &name) const = 0;
    virtual Lookup procedureExists(const QString &schema, const QString &name) const = 0;
    virtual bool sequenceExists(Database &db, const QString &schema, const QString &name) const = 0;

    // Work done right after the connection opens (pragmas, search path, functions).
    virtual void onOpen(Database &db) const = 0;
    // Makes the server's date and time expressions answer the fixed clock
    // ("yyyy-MM-dd HH:mm:ss"), or the real one for an empty value. Runs no
    // statement of the caller's (it is neither counted nor failed by tests).
    virtual void applyClock(Database &db, const QString &fixed) const = 0;
    // Called when a session value changes.
    virtual void setSessionValue(Database &db, const QString &key, const QString &value) const = 0;
    virtual qint64 nextSequence(Database &db, const QString &schema, const QString &sequence) const = 0;
};

std::unique_ptr<Dialect> makeDialect(Engine engine);

} // namespace kovra::db
