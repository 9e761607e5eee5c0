#pragma once

#include <QString>

#include <optional>

namespace kovra::db {

enum class Engine { Sqlite, Postgres };

// Where a company's data lives: a SQLite file, or a PostgreSQL database whose
// schema `schema` belongs to the company.
//
// As text (the data source field of the company list):
//   postgres://host[:port]/database   a server; empty host means the local socket
//   anything else                      a SQLite file, relative to the program folder
struct DataSource {
    Engine engine = Engine::Sqlite;
    QString path;      // SQLite: absolute file path
    QString host;      // PostgreSQL
    int port = 0;
    QString database;
    QString schema;    // PostgreSQL: the company's schema (lower case)

    static std::optional<DataSource> parse(const QString &text, const QString &baseFolder);
    QString toText() const;
};

// Names that go into SQL text unbound (schemas, owners, links, tables, columns)
// must be plain identifiers.
bool isIdentifier(QStringView name);
// Throws DbError(BadInput) unless `name` is an identifier.
void requireIdentifier(QStringView name);

} // namespace kovra::db
