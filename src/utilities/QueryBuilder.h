#pragma once

#include "core/Refusal.h"
#include "db/Database.h"
#include "db/ReadOnlyQuery.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::utilities {

// "Query Builder": a look into the company's own tables.

// The company's tables the builder offers, by name: every one but the user
// table and the change logs (a name with "LOG" after its first character).
QStringList builderTables(db::Database &db);
bool isHiddenFromBuilder(const QString &table);

enum class TableView { Rows, Columns, Indexes };
// A table's rows, the dictionary's columns of it, or its indexes' columns.
// A table the builder does not offer is refused.
db::ReadOnlyResult tableView(db::Database &db, const QString &table, TableView view);

// A refusal of a typed query; some also empty the query window.
class QueryRefusal : public Refusal {
public:
    QueryRefusal(const QString &text, bool clearsText, Messages::Icon icon)
        : Refusal(text, QStringLiteral("Text1"), QStringLiteral("Error"), icon), m_clears(clearsText)
    {}
    bool clearsText() const { return m_clears; }

private:
    bool m_clears;
};

// Runs a typed query, read-only as the engine judges it: a text that is not
// one statement or would change anything is refused ("Only Queris Are
// Allowed"), one that reads another schema's or the engine's own tables
// ("Missing Expression!"), one that reads the user table or a change log
// ("Table or View does not Exist!"), whatever its words or their case.
// Nothing for an empty text. Errors of the engine reach the caller.
std::optional<db::ReadOnlyResult> runTypedQuery(db::Database &db, const QString &text);

// Saved queries (QUERYTABLE), by their name as typed.
enum class SaveOutcome { Inserted, Replaced, AlreadyThere };
// Saves the text under the name: a new name is inserted; a name saved
// before is replaced only with `replace` (else AlreadyThere, nothing
// written). An empty name is refused ("Unable to save Query").
SaveOutcome saveQuery(db::Database &db, const QString &name, const QString &text, bool replace);
// Name and text of the saved queries whose name begins with `prefix`
// (exactly, letter case included), by name.
QList<QPair<QString, QString>> savedQueries(db::Database &db, const QString &prefix = QString());

} // namespace kovra::utilities
