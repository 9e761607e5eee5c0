#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <stdexcept>

namespace kovra::db {

class Database;

// A table a statement reads, as the engine names it.
struct ReadSource {
    bool ownSchema = false; // the company's own schema (not another owner's, not the engine's catalogue)
    QString table;          // upper case
};

// Why a typed statement was not run: it is not one statement, or it would
// change something (the engine says so, whatever its words).
class NotAQuery : public std::runtime_error {
public:
    explicit NotAQuery(const QString &why) : std::runtime_error(why.toStdString()), m_why(why) {}
    const QString &why() const { return m_why; }

private:
    QString m_why;
};

struct ReadOnlyResult {
    QStringList headings;
    QList<QVariantList> rows;
};

// Runs a statement typed by an operator, read-only by the engine's own
// rules: on SQLite on a connection of its own opened read-only, its
// statement checked read-only and one statement; on PostgreSQL in a
// READ ONLY transaction, prepared as one statement and rolled back. The
// tables it reads come from the engine (SQLite's authorizer, PostgreSQL's
// plan, and the tables the transaction actually scanned, also inside
// functions) and are handed to `allowed`, which throws to refuse them: the
// first time before any row is read, and on PostgreSQL again after the run,
// before any row is handed back. Throws NotAQuery, or DbError for a
// statement the engine cannot run. Nothing is written and nothing stays open.
ReadOnlyResult runReadOnly(Database &db, const QString &statement,
                           const std::function<void(const QList<ReadSource> &)> &allowed);

} // namespace kovra::db
