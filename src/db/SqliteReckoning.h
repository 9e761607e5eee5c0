#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace kovra::db {

// The company file's statements, as the embedded engine runs them. The
// engine reckons amounts in binary doubles and compares a worked-out number
// that a double cannot hold (given as its digits) as a text, greater than
// every number; so each statement is written once more, word for word but
// for its numbers:
// - every +, - (also a sign before what is not a plain number), * and / is
//   the file's exact one (kovra_plus, kovra_minus, kovra_times,
//   kovra_divided), so a sum, difference, product or quotient is the
//   decimal the server works out, and a ROUND of it rounds once, from it;
// - a number worked out (those, and SUM, ROUND, TRUNC, ABS) is a number
//   wherever the engine compares, sorts, groups or keeps it (kovra_num: the
//   double nearest it), and keeps its exact digits only where another of the
//   file's own functions takes it, or as a column the program reads from the
//   statement's own result;
// - every value an INSERT or UPDATE writes to a number column passes the
//   write rule (kovra_put): rounded to the places the column declares as the
//   server rounds, and refused in the words of DbError::beyondFileLimit where
//   the file cannot keep it exactly, or where it is past the column's digits;
//   to a long whole number's column (an order or trade number), the rule of
//   kovra_whole (FileWholeNumber.h) in its place.
// Statements other than SELECT, VALUES, WITH, INSERT, REPLACE, UPDATE and
// DELETE (the schema's among them) are kept as they are.
struct ReckonedStatement {
    QString text;
    // For each positional parameter (in order): whether its exact digits
    // reach one of the file's functions (a value written to a number column,
    // an operand, a result read), rather than the engine's own comparison.
    QList<bool> writes;
};

// The statement as the file runs it (see above); cached by text.
std::shared_ptr<const ReckonedStatement> reckonedStatement(const QString &sql);
// The same, uncached (for the tests of the rewriting itself).
ReckonedStatement reckonStatement(const QString &sql);

} // namespace kovra::db
