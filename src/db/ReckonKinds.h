#pragma once

#include "db/ReckonTree.h"

#include <QString>

#include <deque>
#include <vector>

// What each expression of a statement is, as the server would type it: an
// exact decimal (a number column of the file, a number written with a
// point), a whole number, a binary double (julianday, CAST AS DOUBLE
// PRECISION), a text, a date's text, or what only its value tells (a bound
// value, a column of a table's function); and, for a decimal, the places
// the server's value would show (its column's, a literal's as written, a
// sum's or product's from its terms', a quotient's as the division works
// them out), which a division takes its places from.
namespace kovra::db::reckon {

enum class Kind : uint8_t {
    Null,    // NULL itself: takes its kind from what it stands beside
    Integer, // a whole number of 64 bits
    Numeric, // an exact decimal
    Double,  // a binary double
    Text,    // a text (a date's among them)
    Blob,
    Dynamic, // as its value is at run time
};

enum class Scale : uint8_t {
    Fixed,  // `places`, known from the statement
    Shown,  // as the value shows them (a bound value's, a text's as written)
    Worked, // worked out at run time: shown only where a reckoning asks
};

struct Type {
    Kind kind = Kind::Dynamic;
    Scale scale = Scale::Shown;
    int places = 0;
    // A number the file works out: it may come as its digits (a text),
    // where the engine's own order of numbers does not hold.
    bool digits = false;

    bool number() const { return kind == Kind::Integer || kind == Kind::Numeric || kind == Kind::Double || kind == Kind::Dynamic || kind == Kind::Null; }
};

// A column as the company file declares it.
struct ColumnKind {
    QString name;     // upper case
    QString declared; // its name as the table declares it
    Type type;
    // A number column kept as a double (REAL): the write rule's places and
    // whole digits (-1 where the declaration gives none).
    bool real = false;
    int places = -1, whole = -1;
    // A long whole number's column (an order or trade number, FileWholeNumber.h):
    // its whole digits; -1 for any other.
    int longWhole = -1;
};

struct TableKinds {
    QString schema; // where the engine finds it (main, temp, an attached file's)
    QString name;   // upper case
    std::vector<ColumnKind> columns; // in the table's order
};

// The tables a statement may name, as the connection finds them: a bare
// name as the engine resolves it (temporary tables first, then the file's,
// then the attached files' in their order), a qualified one in its schema.
class Catalog {
public:
    virtual ~Catalog() = default;
    // Nothing where there is no such table.
    virtual const TableKinds *table(const QString &schema, const QString &name) = 0;
};

// A column of a derived table, of a WITH or of a compound: its kind, and
// the expression of each arm that gives it.
struct DerivedColumn {
    QString name;
    Type type;
    std::vector<int> items; // expression nodes, one an arm (a row of VALUES)
    bool shown = false;     // written to show the server's places
    bool keep = false;      // of a set that compares its rows: its values stay as they are
};

struct Analysis {
    std::vector<Type> type;         // per node
    std::vector<uint8_t> shown;     // per node: written so that its value shows the server's places
    std::vector<int> scaledTo;      // per node: shown with these places (kovra_scaled), -1 for none
    std::vector<DerivedColumn *> derived; // per Column node: the derived column it reads, if any
    std::vector<const ColumnKind *> column; // per Column node: the table's column it reads, if any
    std::vector<int> ordered;       // per Term: the result it orders by (-1: its own expression)
    std::vector<const ColumnKind *> written; // per node: the column a value is written to
    // per INSERT: the target's columns in the order its rows give them
    std::vector<std::vector<const ColumnKind *>> insertTargets;
    std::vector<int> insertOf;      // per node: index in insertTargets (-1)
    std::deque<DerivedColumn> derivedColumns;
    std::vector<std::vector<DerivedColumn *>> selectColumns; // per Select node (via selectOf)
    std::vector<int> selectOf;      // per node: index in selectColumns (-1)
    bool unknownTable = false;      // a table the catalogue does not have
    bool schemaChange = false;      // a statement that changes what tables there are
};

// Types every expression of the tree and asks the places of those a
// division (or an average) takes them from.
void analyze(const Tree &tree, Catalog &catalog, Analysis &out);

// The kind of a declared column type of the file ("REAL(18,4)", "INTEGER", "VARCHAR(20)").
ColumnKind columnKind(const QString &name, const QString &declaredType);

} // namespace kovra::db::reckon
