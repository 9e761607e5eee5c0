#pragma once

#include <QList>
#include <QString>

#include <memory>

struct sqlite3;

namespace kovra::db {

// The company file's statements, as the embedded engine runs them. The
// engine reckons amounts in binary doubles, and orders a worked-out number
// that a double cannot hold (given as its digits) as a text, after every
// number; so each statement is parsed by the engine's own grammar and
// written once more, word for word but for its numbers (ReckonEmit.h):
// - each expression is typed as the server types it, from the columns the
//   file declares (a number column is NUMERIC REAL(precision, places)), the
//   numbers written in it, its casts and its functions: only decimals are
//   reckoned by the file's functions (SqliteExact.h), exactly and, for a
//   quotient, to the places the server's division gives; whole numbers,
//   texts, dates and binary doubles keep the engine's own reckoning;
// - a worked-out number is compared, sorted and grouped by the key of its
//   exact order (kovra_key), at every size;
// - every value an INSERT or UPDATE writes to a number column passes the
//   write rule (kovra_put): rounded to the places the column declares as
//   the server rounds, and refused in the words of DbError::beyondFileLimit
//   where the file cannot keep it exactly, or past the column's digits; to
//   a long whole number's column (an order or trade number), the rule of
//   kovra_whole (FileWholeNumber.h) in its place, and a whole number
//   written in the statement compared with such a column in the form the
//   file keeps it in.
// Statements other than SELECT, VALUES, WITH, INSERT, REPLACE, UPDATE,
// DELETE and EXPLAIN of them (the schema's among them) are kept as they are.
struct ReckonedStatement {
    QString text;
    // For each "?" of the text, in its order: the statement's parameter it
    // binds (from 0), where a part of the statement is written twice or
    // moved; empty where each binds its own, in order.
    QList<int> sources;
    // For each "?" of the text (in order): whether its exact digits reach
    // one of the file's functions (a value written to a number column, an
    // operand, a result read), rather than the engine's own comparison.
    QList<bool> writes;
    // Set where the statement is one the reckoning cannot write so that it
    // keeps its meaning: the words the statement is refused in.
    QString refusal;
};

// What a connection knows of its tables for its statements, and the
// statements it has written already: one for each connection, from its
// opening to its closing.
class Reckoner {
public:
    explicit Reckoner(sqlite3 *handle);
    ~Reckoner();
    Reckoner(const Reckoner &) = delete;
    Reckoner &operator=(const Reckoner &) = delete;

    // The statement as the file runs it (see above), written once: kept for
    // the connection until it changes its tables, and for the process's
    // other connections where each table the statement names is the same.
    std::shared_ptr<const ReckonedStatement> statement(const QString &sql);
    // The same, not kept (for the tests of the writing itself).
    ReckonedStatement reckon(const QString &sql);

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace kovra::db
