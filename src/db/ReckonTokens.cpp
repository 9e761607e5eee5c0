/*
 * Cuts the text of an SQL statement into tokens and settles which words are keywords. The scan is
 * a single pass from left to right: blanks and comments are passed over, the first character (at
 * times with the next) picks the kind of token, and a helper finds where it ends. Tokens hold
 * offsets, not text, so they mean something only beside the text they were cut from. Words are
 * matched to keywords whatever their ASCII case, and two predicates then sort those keywords for
 * callers deciding whether a word may be a name.
 */
#include "db/ReckonTokens.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace kovra::db::reckon {

namespace {

struct Named {
    const char *word;
    Kw kw;
};

// Must stay sorted by byte value, as strcmp orders it: a word put in the wrong place can make the
// search miss it or its neighbours. The underscore sorts after the capitals, and a prefix comes
// before the longer word, as GROUP before GROUPS.
constexpr Named kKeywords[] = {
    {"ABORT", KwAbort}, {"ACTION", KwAction}, {"ADD", KwAdd}, {"AFTER", KwAfter}, {"ALL", KwAll}, {"ALTER", KwAlter},
    {"ALWAYS", KwAlways}, {"ANALYZE", KwAnalyze}, {"AND", KwAnd}, {"AS", KwAs}, {"ASC", KwAsc}, {"ATTACH", KwAttach},
    {"AUTOINCREMENT", KwAutoincrement}, {"BEFORE", KwBefore}, {"BEGIN", KwBegin}, {"BETWEEN", KwBetween}, {"BY", KwBy},
    {"CASCADE", KwCascade}, {"CASE", KwCase}, {"CAST", KwCast}, {"CHECK", KwCheck}, {"COLLATE", KwCollate},
    {"COLUMN", KwColumn}, {"COMMIT", KwCommit}, {"CONFLICT", KwConflict}, {"CONSTRAINT", KwConstraint},
    {"CREATE", KwCreate}, {"CROSS", KwCross}, {"CURRENT", KwCurrent}, {"CURRENT_DATE", KwCurrentDate},
    {"CURRENT_TIME", KwCurrentTime}, {"CURRENT_TIMESTAMP", KwCurrentTimestamp}, {"DATABASE", KwDatabase},
    {"DEFAULT", KwDefault}, {"DEFERRABLE", KwDeferrable}, {"DEFERRED", KwDeferred}, {"DELETE", KwDelete},
    {"DESC", KwDesc}, {"DETACH", KwDetach}, {"DISTINCT", KwDistinct}, {"DO", KwDo}, {"DROP", KwDrop}, {"EACH", KwEach},
    {"ELSE", KwElse}, {"END", KwEnd}, {"ESCAPE", KwEscape}, {"EXCEPT", KwExcept}, {"EXCLUDE", KwExclude},
    {"EXCLUSIVE", KwExclusive}, {"EXISTS", KwExists}, {"EXPLAIN", KwExplain}, {"FAIL", KwFail}, {"FILTER", KwFilter},
    {"FIRST", KwFirst}, {"FOLLOWING", KwFollowing}, {"FOR", KwFor}, {"FOREIGN", KwForeign}, {"FROM", KwFrom},
    {"FULL", KwFull}, {"GENERATED", KwGenerated}, {"GLOB", KwGlob}, {"GROUP", KwGroup}, {"GROUPS", KwGroups},
    {"HAVING", KwHaving}, {"IF", KwIf}, {"IGNORE", KwIgnore}, {"IMMEDIATE", KwImmediate}, {"IN", KwIn},
    {"INDEX", KwIndex}, {"INDEXED", KwIndexed}, {"INITIALLY", KwInitially}, {"INNER", KwInner}, {"INSERT", KwInsert},
    {"INSTEAD", KwInstead}, {"INTERSECT", KwIntersect}, {"INTO", KwInto}, {"IS", KwIs}, {"ISNULL", KwIsnull},
    {"JOIN", KwJoin}, {"KEY", KwKey}, {"LAST", KwLast}, {"LEFT", KwLeft}, {"LIKE", KwLike}, {"LIMIT", KwLimit},
    {"MATCH", KwMatch}, {"MATERIALIZED", KwMaterialized}, {"NATURAL", KwNatural}, {"NO", KwNo}, {"NOT", KwNot},
    {"NOTHING", KwNothing}, {"NOTNULL", KwNotnull}, {"NULL", KwNull}, {"NULLS", KwNulls}, {"OF", KwOf},
    {"OFFSET", KwOffset}, {"ON", KwOn}, {"OR", KwOr}, {"ORDER", KwOrder}, {"OTHERS", KwOthers}, {"OUTER", KwOuter},
    {"OVER", KwOver}, {"PARTITION", KwPartition}, {"PLAN", KwPlan}, {"PRAGMA", KwPragma}, {"PRECEDING", KwPreceding},
    {"PRIMARY", KwPrimary}, {"QUERY", KwQuery}, {"RAISE", KwRaise}, {"RANGE", KwRange}, {"RECURSIVE", KwRecursive},
    {"REFERENCES", KwReferences}, {"REGEXP", KwRegexp}, {"REINDEX", KwReindex}, {"RELEASE", KwRelease},
    {"RENAME", KwRename}, {"REPLACE", KwReplace}, {"RESTRICT", KwRestrict}, {"RETURNING", KwReturning},
    {"RIGHT", KwRight}, {"ROLLBACK", KwRollback}, {"ROW", KwRow}, {"ROWS", KwRows}, {"SAVEPOINT", KwSavepoint},
    {"SELECT", KwSelect}, {"SET", KwSet}, {"TABLE", KwTable}, {"TEMP", KwTemp}, {"TEMPORARY", KwTemporary},
    {"THEN", KwThen}, {"TIES", KwTies}, {"TO", KwTo}, {"TRANSACTION", KwTransaction}, {"TRIGGER", KwTrigger},
    {"UNBOUNDED", KwUnbounded}, {"UNION", KwUnion}, {"UNIQUE", KwUnique}, {"UPDATE", KwUpdate}, {"USING", KwUsing},
    {"VACUUM", KwVacuum}, {"VALUES", KwValues}, {"VIEW", KwView}, {"VIRTUAL", KwVirtual}, {"WHEN", KwWhen},
    {"WHERE", KwWhere}, {"WINDOW", KwWindow}, {"WITH", KwWith}, {"WITHOUT", KwWithout},
};

// kKeywords is in the order of its words: a word is found by halving.
Kw keywordOf(QStringView word)
{
    // This length also sizes the buffer below, so a longer keyword added to the table needs it
    // raised, or the word is turned away before the search. No keyword has fewer than two letters.
    constexpr qsizetype longest = 17; // CURRENT_TIMESTAMP
    if (word.size() < 2 || word.size() > longest)
        return KwNone;
    char upper[longest + 1];
    for (qsizetype k = 0; k < word.size(); ++k) {
        const char16_t u = word[k].unicode();
        // Without this test the narrowing to char below could turn a foreign letter into an ASCII
        // one: U+0141 would become 'A'.
        if (u > 0x7f)
            return KwNone;
        upper[k] = char(u >= 'a' && u <= 'z' ? u - 32 : u);
    }
    upper[word.size()] = 0;
    const auto found = std::lower_bound(std::begin(kKeywords), std::end(kKeywords), upper,
                                        [](const Named &n, const char *w) { return std::strcmp(n.word, w) < 0; });
    return found != std::end(kKeywords) && std::strcmp(found->word, upper) == 0 ? found->kw : KwNone;
}

bool identifierChar(QChar c)
{
    // Digits and '$' count here although they may also start a number or a parameter, so tokenize
    // tests for those before it tries a word. Everything above ASCII counts, which keeps both
    // halves of a surrogate pair in the same word.
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' || u > 0x7f;
}

bool blank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}

bool digit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// The end of a quoted part that begins at i (its quote), or -1 where the
// text ends first.
int quotedEnd(QStringView s, int i, char16_t closing)
{
    const int n = int(s.size());
    for (int k = i + 1; k < n; ++k) {
        if (s[k].unicode() != closing)
            continue;
        // A doubled closing quote stands for one quote inside the text. In 'it''s' the pair at 3
        // and 4 is stepped over and the quote at 6 closes, giving 7. Brackets have no such escape:
        // the first ] ends the name.
        if (closing != ']' && k + 1 < n && s[k + 1].unicode() == closing) {
            ++k;
            continue;
        }
        return k + 1;
    }
    return -1;
}

int numberEnd(QStringView s, int i)
{
    const int n = int(s.size());
    // Past the end this gives the null character, which equals none of the characters looked for,
    // so looking ahead needs no bounds check of its own.
    auto at = [&](int k) { return k < n ? s[k] : QChar(); };
    // At least one character must follow the x; otherwise only the 0 is taken as the number and
    // the x starts the next token.
    if (s[i].unicode() == '0' && (at(i + 1).unicode() == 'x' || at(i + 1).unicode() == 'X') && identifierChar(at(i + 2))) {
        i += 2;
        while (i < n && identifierChar(s[i]))
            ++i;
        return i;
    }
    while (i < n && digit(s[i]))
        ++i;
    // The digits before and after the point may each be missing, so "1." and ".5" both pass
    // through here.
    if (at(i).unicode() == '.') {
        ++i;
        while (i < n && digit(s[i]))
            ++i;
    }
    // The e belongs to the number only when a digit follows, directly or after a sign. In "1e+5"
    // the step of two passes "e+" and the loop takes the 5, ending at 4; in "1e" the number ends
    // at 1 and the e becomes a word.
    if ((at(i).unicode() == 'e' || at(i).unicode() == 'E')
        && (digit(at(i + 1)) || ((at(i + 1).unicode() == '+' || at(i + 1).unicode() == '-') && digit(at(i + 2))))) {
        i += 2;
        while (i < n && digit(s[i]))
            ++i;
    }
    return i;
}

int operatorLength(QStringView s, int i)
{
    // The first match wins, so "->>" has to stand before "->", and all of these come before the
    // single characters below, or "<=" would be read as "<" and "=".
    static const char *const longOps[] = {"->>", "||", "<<", ">>", "<=", ">=", "==", "!=", "<>", "->"};
    for (const char *op : longOps) {
        const auto l = int(qstrlen(op));
        if (s.mid(i, l) == QLatin1String(op))
            return l;
    }
    switch (s[i].unicode()) {
    case '*': case '/': case '%': case '+': case '-': case '&': case '|': case '<': case '>': case '=': case '~':
        return 1;
    // A lone '!' also ends here, since it is an operator only as part of "!=".
    default:
        return 0;
    }
}

} // namespace

// When this returns false, `out` still holds the tokens found before the failure and has no End
// token, so the result has to be checked before the list is used.
bool tokenize(QStringView s, std::vector<Token> &out)
{
    out.clear();
    const int n = int(s.size());
    int i = 0;
    auto at = [&](int k) { return k < n ? s[k] : QChar(); };
    while (i < n) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        if (blank(c)) {
            ++i;
            continue;
        }
        // Comments are tested before operators, or "--" would come out as two minus signs. The
        // line feed is left for the blank test to pass over.
        if (u == '-' && at(i + 1).unicode() == '-') {
            while (i < n && s[i].unicode() != '\n')
                ++i;
            continue;
        }
        if (u == '/' && at(i + 1).unicode() == '*') {
            const auto close = s.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : int(close) + 2;
            continue;
        }
        Token t;
        t.begin = i;
        if (u == '\'') {
            t.kind = Tk::String;
            t.end = quotedEnd(s, i, '\'');
        } else if ((u == 'x' || u == 'X') && at(i + 1).unicode() == '\'') {
            t.kind = Tk::Blob;
            t.end = quotedEnd(s, i + 1, '\'');
        } else if (u == '"' || u == '`' || u == '[') {
            t.kind = Tk::Quoted;
            t.end = quotedEnd(s, i, u == '[' ? ']' : u);
        } else if (digit(c) || (u == '.' && digit(at(i + 1)))) {
            t.kind = Tk::Number;
            t.end = numberEnd(s, i);
        } else if (u == '?') {
            t.kind = Tk::Param;
            t.end = i + 1;
            while (t.end < n && digit(s[t.end]))
                ++t.end;
        } else if ((u == ':' || u == '@' || u == '$') && identifierChar(at(i + 1))) {
            t.kind = Tk::Param;
            t.end = i + 1;
            while (t.end < n && identifierChar(s[t.end]))
                ++t.end;
        } else if (identifierChar(c)) {
            t.kind = Tk::Word;
            t.end = i + 1;
            while (t.end < n && identifierChar(s[t.end]))
                ++t.end;
            // Only bare words are looked up. A quoted "select" keeps KwNone and so stays a name.
            t.kw = keywordOf(s.mid(i, t.end - i));
        } else {
            t.end = i + 1;
            switch (u) {
            case '(': t.kind = Tk::LParen; break;
            case ')': t.kind = Tk::RParen; break;
            case ',': t.kind = Tk::Comma; break;
            case ';': t.kind = Tk::Semi; break;
            case '.': t.kind = Tk::Dot; break;
            default: {
                const int len = operatorLength(s, i);
                if (len == 0)
                    return false;
                t.kind = Tk::Op;
                t.end = i + len;
            }
            }
        }
        // quotedEnd gave -1: the text ran out before the closing quote.
        if (t.end < 0)
            return false;
        out.push_back(t);
        // Each branch ends its token past where it began, so the loop always moves forward.
        i = t.end;
    }
    // Kind End is the default of Token. Its span is empty and lies at the text's end; empty or
    // blank text yields this token alone.
    Token end;
    end.begin = end.end = n;
    out.push_back(end);
    return true;
}

// KwNone and the keywords not listed, such as KwLike or KwKey, give false. The join words are
// absent here as well, LEFT among them, so a caller that must keep them from being aliases has to
// ask joinKeyword too.
bool reserved(Kw kw)
{
    switch (kw) {
    case KwAdd: case KwAll: case KwAlter: case KwAnd: case KwAs: case KwAutoincrement: case KwBetween: case KwCase:
    case KwCheck: case KwCollate: case KwCommit: case KwConstraint: case KwCreate: case KwDefault: case KwDeferrable:
    case KwDelete: case KwDistinct: case KwDrop: case KwElse: case KwEscape: case KwExcept: case KwExists:
    case KwForeign: case KwFrom: case KwGroup: case KwHaving: case KwIn: case KwIndex: case KwIndexed: case KwInsert:
    case KwIntersect: case KwInto: case KwIs: case KwIsnull: case KwJoin: case KwLimit: case KwNot: case KwNothing:
    case KwNotnull: case KwNull: case KwOn: case KwOr: case KwOrder: case KwPrimary: case KwReferences:
    case KwReturning: case KwSelect: case KwSet: case KwTable: case KwThen: case KwTo: case KwTransaction:
    case KwUnion: case KwUnique: case KwUpdate: case KwUsing: case KwValues: case KwWhen: case KwWhere:
        return true;
    default:
        return false;
    }
}

// JOIN itself is not in this list, as reserved already covers it; no keyword is in both.
bool joinKeyword(Kw kw)
{
    switch (kw) {
    case KwCross: case KwFull: case KwInner: case KwLeft: case KwNatural: case KwOuter: case KwRight:
        return true;
    default:
        return false;
    }
}

} // namespace kovra::db::reckon
