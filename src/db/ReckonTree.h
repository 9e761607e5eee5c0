#pragma once

#include "db/ReckonTokens.h"

#include <QString>

#include <cstdint>
#include <vector>

// A statement of the embedded engine's grammar as a tree: every expression
// with its operators' precedence as the engine takes it, every SELECT,
// compound, WITH, FROM, INSERT, UPDATE and DELETE with its parts. Each node
// spans its tokens; its children lie inside, in the order of the text, so
// that the statement is written out again word for word but where a part
// of it is changed (ReckonEmit.h).
namespace kovra::db::reckon {

enum class N : uint8_t {
    // expressions
    Literal,  // tok: a number, text, blob, NULL or CURRENT_DATE ...
    Param,    // tok
    Column,   // names: [schema.][table.]column
    Unary,    // op, tok: the operator; kids: operand
    Binary,   // op, tok (and tok2: NOT of NOT LIKE, of IS NOT ...); kids: left, right[, escape]
    Between,  // kids: value, low, high (NotFlag)
    In,       // kids: value, then the list's items or a Select; tok: IN (NotFlag; TableFlag: IN table)
    Postfix,  // op: ISNULL / NOTNULL / NOT NULL; kids: operand
    Collate,  // kids: operand; tok: COLLATE
    Call,     // tok: the name; kids: arguments, [filter], [window]; count: arguments (StarFlag, DistinctFlag)
    Cast,     // kids: operand; tok: AS; names: the type's tokens
    Case,     // kids: [base], when, then, ..., [else] (BaseFlag, ElseFlag)
    Paren,    // kids: the one expression
    Row,      // kids: the items
    Subquery, // kids: a Select
    Exists,   // kids: a Select
    Raise,    // kept as it is
    Window,   // kids: PARTITION BY expressions then ORDER BY terms; count: partition expressions
    Term,     // an ORDER BY term: kids: the expression
    // statements and their parts
    Select,   // kids: [With], arms (Core) ..., order terms (Term) ..., limit expressions; see SelectParts
    Core,     // SELECT ... or VALUES ...; kids: results or rows, From, where, group ..., having, windows
    Result,   // kids: the expression (none for * and t.*); tok: the alias (-1: none)
    From,     // kids: Source ...
    Source,   // a table, a table's function, a derived table or joins in brackets; see SourceParts
    With,     // kids: Cte ...
    Cte,      // tok: its name; names: its columns; kids: the Select
    Insert,   // see WriteParts
    Update,
    Delete,
    Assign,   // names: the column or columns; kids: the value
    Upsert,   // kids: conflict target expressions, where, assignments, where
    Returning,// kids: Result ...
    Explain,  // kids: the statement explained
    Other,    // a statement the reckoning keeps as it is
};

enum Op : uint8_t {
    OpNone,
    // binary, by the engine's precedence from the loosest
    OpOr, OpAnd,
    OpEq, OpNe, OpIs, OpIsNot, OpIsDistinct, OpIsNotDistinct, OpLike, OpGlob, OpRegexp, OpMatch,
    OpLt, OpLe, OpGt, OpGe,
    OpBitAnd, OpBitOr, OpShl, OpShr,
    OpAdd, OpSub,
    OpMul, OpDiv, OpMod,
    OpConcat, OpPtr, OpPtr2,
    // unary
    OpNeg, OpPos, OpBitNot, OpNot,
    // postfix
    OpIsNull, OpNotNull,
};

enum Flag : uint16_t {
    NotFlag = 1,       // NOT BETWEEN, NOT IN, NOT LIKE
    TableFlag = 2,     // IN table
    StarFlag = 4,      // f(*)
    DistinctFlag = 8,  // f(DISTINCT x), SELECT DISTINCT
    BaseFlag = 16,     // CASE x WHEN ...
    ElseFlag = 32,     // CASE ... ELSE ...
    FilterFlag = 64,   // f(...) FILTER (WHERE ...)
    WindowFlag = 128,  // f(...) OVER (...)
    ValuesFlag = 256,  // a Core of VALUES
    StarResult = 512,  // a Result of * or t.*
    AllFlag = 1024,    // UNION ALL (on the arm after it)
    RecursiveFlag = 2048,
    DefaultValues = 4096,
    DescFlag = 8192,   // an ORDER BY term DESC
};

struct Node {
    N type = N::Other;
    Op op = OpNone;
    uint16_t flags = 0;
    int first = 0, last = 0; // its tokens: [first, last)
    int tok = -1, tok2 = -1;
    int count = 0;
    std::vector<int> kids;
    std::vector<int> names; // tokens
};

// What the kids of a Select are.
struct SelectParts {
    int with = -1;
    std::vector<int> arms;      // Core
    std::vector<int> armOps;    // the compound's operator before each arm but the first (token of UNION ...)
    std::vector<int> order;     // Term
    std::vector<int> limit;     // LIMIT's and OFFSET's expressions
    int orderTok = -1;          // ORDER of ORDER BY
};

struct CoreParts {
    std::vector<int> results;   // Result, or Row for VALUES
    int from = -1, where = -1, having = -1;
    std::vector<int> group;
    std::vector<int> windows;   // Window (named: Node::tok is the name)
};

struct SourceParts {
    int schemaTok = -1, nameTok = -1, aliasTok = -1;
    int select = -1;            // a derived table
    int from = -1;              // joins in brackets
    std::vector<int> args;      // a table's function
    int on = -1;                // ON's expression
    std::vector<int> usingNames;
    bool natural = false;
    int joinTok = -1;           // the first token of the join before it (-1: the first source, or a comma)
};

struct WriteParts {
    int with = -1;
    int schemaTok = -1, nameTok = -1, aliasTok = -1;
    std::vector<int> columns;   // INSERT's column tokens
    int select = -1;            // INSERT's rows: a Select (VALUES or SELECT)
    std::vector<int> upserts;   // Upsert
    std::vector<int> assigns;   // UPDATE's Assign
    int from = -1, where = -1;
    int returning = -1;
};

struct UpsertParts {
    std::vector<int> target;
    int targetWhere = -1;
    std::vector<int> assigns;
    int where = -1;
};

struct Tree {
    QStringView text;
    std::vector<Token> tokens;
    std::vector<Node> nodes;
    std::vector<SelectParts> selects;
    std::vector<CoreParts> cores;
    std::vector<SourceParts> sources;
    std::vector<WriteParts> writes;
    std::vector<UpsertParts> upserts;
    std::vector<int> statements; // the top level's, in order
    // per node: the index of its parts in the vector of its type
    std::vector<int> parts;

    QStringView tokenText(int t) const { return text.mid(tokens[t].begin, tokens[t].end - tokens[t].begin); }
    // A name as the engine compares it: unquoted, in upper case.
    QString nameOf(int t) const;
    int begin(int node) const { return tokens[nodes[node].first].begin; }
    int end(int node) const { return tokens[nodes[node].last - 1].end; }
    QStringView source(int node) const { return text.mid(begin(node), end(node) - begin(node)); }
    const SelectParts &select(int n) const { return selects[size_t(parts[size_t(n)])]; }
    const CoreParts &core(int n) const { return cores[size_t(parts[size_t(n)])]; }
    const SourceParts &sourceOf(int n) const { return sources[size_t(parts[size_t(n)])]; }
    const WriteParts &write(int n) const { return writes[size_t(parts[size_t(n)])]; }
    const UpsertParts &upsert(int n) const { return upserts[size_t(parts[size_t(n)])]; }
};

// Parses the statements of `text` (one, or several between ";"); false,
// with the place and words in `error`, where the text is no statement of
// the grammar read here.
bool parse(QStringView text, Tree &tree, QString &error);

} // namespace kovra::db::reckon
