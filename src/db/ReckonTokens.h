#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// The words of a statement as the embedded engine reads them: its tokens,
// its keywords and which of them may stand for a name (the reckoning of
// SqliteReckoning.h).
namespace kovra::db::reckon {

enum class Tk : uint8_t {
    Word,   // a name or a keyword
    Quoted, // "name", [name], `name`
    String, // 'text'
    Blob,   // x'00ff'
    Number, // 12, 1.5, .5, 1e3, 0x1f
    Param,  // ?, ?3, :name, @name, $name
    Op,     // || -> ->> * / % + - << >> & | < <= > >= = == != <> ~
    LParen,
    RParen,
    Comma,
    Semi,
    Dot,
    End, // after the last token
};

// The engine's keywords (KwNone: a plain name).
enum Kw : uint16_t {
    KwNone,
    KwAbort, KwAction, KwAdd, KwAfter, KwAll, KwAlter, KwAlways, KwAnalyze, KwAnd, KwAs, KwAsc, KwAttach,
    KwAutoincrement, KwBefore, KwBegin, KwBetween, KwBy, KwCascade, KwCase, KwCast, KwCheck, KwCollate, KwColumn,
    KwCommit, KwConflict, KwConstraint, KwCreate, KwCross, KwCurrent, KwCurrentDate, KwCurrentTime,
    KwCurrentTimestamp, KwDatabase, KwDefault, KwDeferrable, KwDeferred, KwDelete, KwDesc, KwDetach, KwDistinct,
    KwDo, KwDrop, KwEach, KwElse, KwEnd, KwEscape, KwExcept, KwExclude, KwExclusive, KwExists, KwExplain, KwFail,
    KwFilter, KwFirst, KwFollowing, KwFor, KwForeign, KwFrom, KwFull, KwGenerated, KwGlob, KwGroup, KwGroups,
    KwHaving, KwIf, KwIgnore, KwImmediate, KwIn, KwIndex, KwIndexed, KwInitially, KwInner, KwInsert, KwInstead,
    KwIntersect, KwInto, KwIs, KwIsnull, KwJoin, KwKey, KwLast, KwLeft, KwLike, KwLimit, KwMatch, KwMaterialized,
    KwNatural, KwNo, KwNot, KwNothing, KwNotnull, KwNull, KwNulls, KwOf, KwOffset, KwOn, KwOr, KwOrder, KwOthers,
    KwOuter, KwOver, KwPartition, KwPlan, KwPragma, KwPreceding, KwPrimary, KwQuery, KwRaise, KwRange, KwRecursive,
    KwReferences, KwRegexp, KwReindex, KwRelease, KwRename, KwReplace, KwRestrict, KwReturning, KwRight,
    KwRollback, KwRow, KwRows, KwSavepoint, KwSelect, KwSet, KwTable, KwTemp, KwTemporary, KwThen, KwTies, KwTo,
    KwTransaction, KwTrigger, KwUnbounded, KwUnion, KwUnique, KwUpdate, KwUsing, KwVacuum, KwValues, KwView,
    KwVirtual, KwWhen, KwWhere, KwWindow, KwWith, KwWithout,
    KwCount_
};

struct Token {
    Tk kind = Tk::End;
    Kw kw = KwNone; // for a Word
    int begin = 0;  // offsets in the statement's text
    int end = 0;
};

// The tokens of `sql`, blanks and comments left out, closed by an End
// token at the text's end; false where the text ends inside a literal, a
// quoted name or a comment, or holds a character the engine refuses.
bool tokenize(QStringView sql, std::vector<Token> &out);

// A keyword the engine never takes for a name (SELECT, FROM, AND ...).
bool reserved(Kw kw);
// A join's keyword (LEFT, NATURAL ...): a name in an expression, never an
// alias a table or a result takes without AS.
bool joinKeyword(Kw kw);

} // namespace kovra::db::reckon
