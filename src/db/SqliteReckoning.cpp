#include "db/SqliteReckoning.h"

#include "db/TableDecl.h"

#include "core/Decimal.h"

#include <QHash>
#include <QReadWriteLock>
#include <QSet>

#include <vector>

namespace kovra::db {

namespace {

// ---- the words of a statement ----------------------------------------------

enum class K { Word, Quoted, Str, Num, Param, Op, Open, Close, Comma, Semi, Dot };

struct Tok {
    K kind;
    qsizetype begin, end;
};

bool wordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() > 0x7f; }

// The statement's tokens, blanks and comments left out; false where the
// text ends inside a literal or comment (the engine's own error then).
bool tokens(const QString &s, std::vector<Tok> &out)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto at = [&](qsizetype k) { return k < n ? s[k] : QChar(); };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = s.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                return false;
            i = close + 2;
            continue;
        }
        const qsizetype b = i;
        auto quoted = [&](QChar closing, K kind) {
            ++i;
            for (;;) {
                if (i >= n)
                    return false;
                if (s[i] == closing) {
                    if (closing != QLatin1Char(']') && at(i + 1) == closing) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.push_back({kind, b, i});
            return true;
        };
        if (c == QLatin1Char('\'')) {
            if (!quoted(QLatin1Char('\''), K::Str))
                return false;
            continue;
        }
        if ((c == QLatin1Char('x') || c == QLatin1Char('X')) && at(i + 1) == QLatin1Char('\'')) {
            ++i;
            if (!quoted(QLatin1Char('\''), K::Str))
                return false;
            out.back().begin = b;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            if (!quoted(c == QLatin1Char('[') ? QLatin1Char(']') : c, K::Quoted))
                return false;
            continue;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && at(i + 1).isDigit())) {
            if (c == QLatin1Char('0') && (at(i + 1) == QLatin1Char('x') || at(i + 1) == QLatin1Char('X'))) {
                i += 2;
                while (i < n && wordChar(s[i]))
                    ++i;
            } else {
                while (i < n && s[i].isDigit())
                    ++i;
                if (at(i) == QLatin1Char('.')) {
                    ++i;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
                if ((at(i) == QLatin1Char('e') || at(i) == QLatin1Char('E'))
                    && (at(i + 1).isDigit() || ((at(i + 1) == QLatin1Char('+') || at(i + 1) == QLatin1Char('-')) && at(i + 2).isDigit()))) {
                    i += 2;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            out.push_back({K::Num, b, i});
            continue;
        }
        if (c == QLatin1Char('?')) {
            ++i;
            while (i < n && s[i].isDigit())
                ++i;
            out.push_back({K::Param, b, i});
            continue;
        }
        if ((c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$')) && wordChar(at(i + 1))) {
            ++i;
            while (i < n && wordChar(s[i]))
                ++i;
            out.push_back({K::Param, b, i});
            continue;
        }
        if (wordChar(c)) {
            while (i < n && wordChar(s[i]))
                ++i;
            out.push_back({K::Word, b, i});
            continue;
        }
        switch (c.unicode()) {
        case '(': out.push_back({K::Open, b, ++i}); continue;
        case ')': out.push_back({K::Close, b, ++i}); continue;
        case ',': out.push_back({K::Comma, b, ++i}); continue;
        case ';': out.push_back({K::Semi, b, ++i}); continue;
        case '.': out.push_back({K::Dot, b, ++i}); continue;
        default: break;
        }
        // operators of one, two or three characters
        static const char *const longOps[] = {"->>", "||", "<<", ">>", "<=", ">=", "==", "!=", "<>", "->"};
        qsizetype len = 1;
        for (const char *op : longOps) {
            const auto l = qsizetype(qstrlen(op));
            if (QStringView(s).mid(i, l) == QLatin1String(op)) {
                len = l;
                break;
            }
        }
        i += len;
        out.push_back({K::Op, b, i});
    }
    return true;
}

// ---- nested parts: ( ... ) and CASE ... END ----------------------------------

struct Node {
    enum class T { Leaf, Group, Case } t = T::Leaf;
    int tok = 0; // the leaf, the "(" or the CASE
    int end = 0; // the ")" or the END
    std::vector<Node> kids;
};

// The SQLite keywords that never stand for a value (a column, a literal, a
// function's name), so that a sign after one is a sign and a "*" after one
// is no product.
const QSet<QString> &keywords()
{
    static const QSet<QString> k = [] {
        QSet<QString> s;
        for (const char *w :
             {"ABORT", "ACTION", "ADD", "AFTER", "ALL", "ALTER", "ALWAYS", "ANALYZE", "AND", "AS", "ASC", "ATTACH",
              "AUTOINCREMENT", "BEFORE", "BEGIN", "BETWEEN", "BY", "CASCADE", "CASE", "CAST", "CHECK", "COLLATE",
              "COLUMN", "COMMIT", "CONFLICT", "CONSTRAINT", "CREATE", "CROSS", "DATABASE", "DEFAULT", "DEFERRABLE",
              "DEFERRED", "DELETE", "DESC", "DETACH", "DISTINCT", "DO", "DROP", "EACH", "ELSE", "END", "ESCAPE",
              "EXCEPT", "EXCLUDE", "EXCLUSIVE", "EXISTS", "EXPLAIN", "FAIL", "FILTER", "FIRST", "FOLLOWING", "FOR",
              "FOREIGN", "FROM", "FULL", "GENERATED", "GLOB", "GROUP", "GROUPS", "HAVING", "IF", "IGNORE",
              "IMMEDIATE", "IN", "INDEX", "INDEXED", "INITIALLY", "INNER", "INSERT", "INSTEAD", "INTERSECT", "INTO",
              "IS", "ISNULL", "JOIN", "KEY", "LAST", "LEFT", "LIKE", "LIMIT", "MATCH", "MATERIALIZED", "NATURAL",
              "NO", "NOT", "NOTHING", "NOTNULL", "NULLS", "OF", "OFFSET", "ON", "OR", "ORDER", "OTHERS", "OUTER",
              "OVER", "PARTITION", "PLAN", "PRAGMA", "PRECEDING", "PRIMARY", "QUERY", "RAISE", "RANGE", "RECURSIVE",
              "REFERENCES", "REGEXP", "REINDEX", "RELEASE", "RENAME", "REPLACE", "RESTRICT", "RETURNING", "RIGHT",
              "ROLLBACK", "ROW", "ROWS", "SAVEPOINT", "SELECT", "SET", "TABLE", "TEMP", "TEMPORARY", "THEN", "TIES",
              "TO", "TRANSACTION", "TRIGGER", "UNBOUNDED", "UNION", "UNIQUE", "UPDATE", "USING", "VACUUM", "VALUES",
              "VIEW", "VIRTUAL", "WHEN", "WHERE", "WINDOW", "WITH", "WITHOUT"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return k;
}

// Keywords that, followed by "(", are an expression of their own.
bool callingKeyword(const QString &w)
{
    return w == QLatin1String("CAST") || w == QLatin1String("EXISTS") || w == QLatin1String("REPLACE")
           || w == QLatin1String("RAISE") || w == QLatin1String("LIKE") || w == QLatin1String("GLOB")
           || w == QLatin1String("IF");
}

class Reckoner {
public:
    explicit Reckoner(const QString &sql) : m_s(sql) {}

    bool run(ReckonedStatement &out)
    {
        if (!tokens(m_s, m_t) || m_t.empty())
            return false;
        int pos = 0;
        std::vector<Node> top;
        if (!nest(pos, top, -1) || pos != int(m_t.size()))
            return false;
        // Statements the file keeps as they are: no number of theirs is reckoned.
        const QString first = word(top.front());
        static const QSet<QString> reckoned = {QStringLiteral("SELECT"), QStringLiteral("VALUES"), QStringLiteral("WITH"),
                                               QStringLiteral("INSERT"), QStringLiteral("REPLACE"), QStringLiteral("UPDATE"),
                                               QStringLiteral("DELETE")};
        if (!reckoned.contains(first))
            return false;
        m_out.reserve(m_s.size() + m_s.size() / 2);
        // twice: a name may be read before the part that works it out
        nameWorkedOut(top);
        nameWorkedOut(top);
        statements(top, 0, int(top.size()), true);
        out.text = m_out;
        out.writes = m_writes;
        m_cacheable = !m_unknownTable;
        return true;
    }
    bool cacheable() const { return m_cacheable; }

private:
    const QString &m_s;
    std::vector<Tok> m_t;
    QString m_out;
    QList<bool> m_writes;
    // The names of results worked out exactly (a sum, a product ...) by
    // any SELECT of the statement: a column of a derived table or of a WITH
    // that another part reads, or a result's alias. Where the statement
    // compares, sorts or groups by one it is made a number.
    QSet<QString> m_exactNames;
    bool m_unknownTable = false;
    bool m_cacheable = true;

    // -- the tree

    bool nest(int &pos, std::vector<Node> &into, int closing)
    {
        while (pos < int(m_t.size())) {
            const Tok &t = m_t[pos];
            if (t.kind == K::Close) {
                return closing == 0;
            }
            if (t.kind == K::Open) {
                Node g;
                g.t = Node::T::Group;
                g.tok = pos++;
                if (!nest(pos, g.kids, 0) || pos >= int(m_t.size()))
                    return false;
                g.end = pos++;
                into.push_back(std::move(g));
                continue;
            }
            if (t.kind == K::Word) {
                const QString w = upper(pos);
                if (w == QLatin1String("CASE")) {
                    Node c;
                    c.t = Node::T::Case;
                    c.tok = pos++;
                    if (!nest(pos, c.kids, 1) || pos >= int(m_t.size()))
                        return false;
                    c.end = pos++;
                    into.push_back(std::move(c));
                    continue;
                }
                if (w == QLatin1String("END") && closing == 1)
                    return true;
            }
            into.push_back(Node{Node::T::Leaf, pos, pos, {}});
            ++pos;
        }
        return closing == -1;
    }

    QString upper(int tok) const
    {
        return m_s.mid(m_t[tok].begin, m_t[tok].end - m_t[tok].begin).toUpper();
    }
    QStringView text(int tok) const { return QStringView(m_s).mid(m_t[tok].begin, m_t[tok].end - m_t[tok].begin); }
    const Tok &tok(const Node &n) const { return m_t[n.tok]; }
    bool leaf(const Node &n, K kind) const { return n.t == Node::T::Leaf && tok(n).kind == kind; }
    QString word(const Node &n) const { return leaf(n, K::Word) ? upper(n.tok) : QString(); }
    bool isWord(const Node &n, const char *w) const { return leaf(n, K::Word) && text(n.tok).compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }
    bool isOp(const Node &n, const char *op) const { return leaf(n, K::Op) && text(n.tok) == QLatin1String(op); }
    bool isKeyword(const Node &n) const { return leaf(n, K::Word) && keywords().contains(upper(n.tok)); }
    bool subquery(const Node &g) const
    {
        if (g.t != Node::T::Group || g.kids.empty())
            return false;
        const QString w = word(g.kids.front());
        return w == QLatin1String("SELECT") || w == QLatin1String("WITH") || w == QLatin1String("VALUES");
    }

    // Collects m_exactNames from every SELECT's results, at every depth: a
    // result named in the first arm of a compound is worked out where any
    // arm works it out.
    void nameWorkedOut(const std::vector<Node> &ns)
    {
        std::vector<std::pair<QString, bool>> named; // the compound's results so far: name, worked out
        int select = -1;
        bool compound = false;
        const auto endArm = [&](int end) {
            int k = 0;
            eachRange(ns, select, end, [&](int a, int b) {
                const int exprEnd = aliasStart(ns, a, b);
                const bool worked = exactlyWorkedOut(ns, a, exprEnd);
                if (!compound || size_t(k) >= named.size())
                    named.emplace_back(exprEnd < b ? columnName(ns[b - 1]) : QString(), worked);
                else
                    named[size_t(k)].second = named[size_t(k)].second || worked;
                ++k;
            });
            select = -1;
        };
        const auto endSelect = [&] {
            for (const auto &[name, worked] : named)
                if (worked && !name.isEmpty())
                    m_exactNames.insert(name);
            named.clear();
            compound = false;
        };
        for (int i = 0; i < int(ns.size()); ++i) {
            if (ns[i].t != Node::T::Leaf)
                nameWorkedOut(ns[i].kids);
            if (isWord(ns[i], "SELECT")) {
                select = i + 1;
                if (i + 1 < int(ns.size()) && (isWord(ns[i + 1], "DISTINCT") || isWord(ns[i + 1], "ALL")))
                    ++select;
            } else if (select >= 0 && (isWord(ns[i], "FROM") || isWord(ns[i], "WHERE") || isWord(ns[i], "GROUP") || isWord(ns[i], "ORDER")
                                       || isWord(ns[i], "LIMIT") || leaf(ns[i], K::Semi))) {
                endArm(i);
            } else if (isWord(ns[i], "UNION") || isWord(ns[i], "INTERSECT") || isWord(ns[i], "EXCEPT")) {
                if (select >= 0)
                    endArm(i);
                compound = true;
                continue;
            }
            if (leaf(ns[i], K::Semi))
                endSelect();
        }
        if (select >= 0)
            endArm(int(ns.size()));
        endSelect();
    }

    template <class F>
    void eachRange(const std::vector<Node> &ns, int lo, int hi, F f) const
    {
        int start = lo;
        for (int i = lo; i <= hi; ++i) {
            if (i == hi || leaf(ns[i], K::Comma)) {
                if (i > start)
                    f(start, i);
                start = i + 1;
            }
        }
    }

    // -- writing out

    void put(QStringView s)
    {
        if (!m_out.isEmpty() && !m_out.back().isSpace() && m_out.back() != QLatin1Char('(') && s != QLatin1String(")")
            && s != QLatin1String(",") && s != QLatin1String("."))
            m_out += QLatin1Char(' ');
        m_out += s;
    }
    void leafOut(const Node &n)
    {
        const Tok &t = tok(n);
        if (t.kind == K::Param && text(n.tok) == QLatin1String("?")) {
            // numbered, so that a part written twice binds the same value
            m_writes.append(false);
            put(QStringLiteral("?%1").arg(m_writes.size()));
            return;
        }
        if (t.kind == K::Dot) {
            m_out += QLatin1Char('.');
            return;
        }
        if (!m_out.isEmpty() && m_out.back() == QLatin1Char('.')) {
            m_out += text(n.tok);
            return;
        }
        put(text(n.tok));
    }
    // Everything of the nodes as it is, but for what lies inside their parts.
    void raw(const std::vector<Node> &ns, int lo, int hi)
    {
        for (int i = lo; i < hi; ++i)
            leafOrPart(ns[i]);
    }
    // Names in brackets (a column list, USING (...)), word for word.
    void verbatim(const std::vector<Node> &ns, int lo, int hi)
    {
        for (int i = lo; i < hi; ++i) {
            const Node &n = ns[i];
            if (n.t == Node::T::Leaf) {
                leafOut(n);
                continue;
            }
            leafOut(Node{Node::T::Leaf, n.tok, n.tok, {}});
            verbatim(n.kids, 0, int(n.kids.size()));
            leafOut(Node{Node::T::Leaf, n.end, n.end, {}});
        }
    }

    // -- statements

    // The statements among ns[lo, hi) (one, or several in a trigger's body).
    void statements(const std::vector<Node> &ns, int lo, int hi, bool reading)
    {
        int start = lo;
        for (int i = lo; i <= hi; ++i) {
            if (i == hi || leaf(ns[i], K::Semi)) {
                if (i > start)
                    statement(ns, start, i, reading);
                if (i < hi)
                    leafOut(ns[i]);
                start = i + 1;
            }
        }
    }

    void statement(const std::vector<Node> &ns, int lo, int hi, bool reading)
    {
        const QString w = word(ns[lo]);
        if (w == QLatin1String("SELECT") || w == QLatin1String("VALUES"))
            return select(ns, lo, hi, reading ? Results::Read : Results::Numbers, {});
        if (w == QLatin1String("WITH"))
            return statement(ns, with(ns, lo, hi), hi, reading);
        if (w == QLatin1String("INSERT") || w == QLatin1String("REPLACE"))
            return insert(ns, lo, hi);
        if (w == QLatin1String("UPDATE"))
            return update(ns, lo, hi);
        expressions(ns, lo, hi, false);
    }

    // WITH [RECURSIVE] name [(columns)] AS [[NOT] MATERIALIZED] (select), ...:
    // each part's results are read by what follows, exactly. Where the
    // statement after them begins.
    int with(const std::vector<Node> &ns, int lo, int hi)
    {
        int i = lo + 1;
        if (i < hi && isWord(ns[i], "RECURSIVE"))
            ++i;
        raw(ns, lo, i);
        while (i < hi) {
            int j = i;
            while (j < hi && !(subquery(ns[j]) && (isWord(ns[j - 1], "AS") || isWord(ns[j - 1], "MATERIALIZED"))))
                ++j;
            if (j >= hi) {
                verbatim(ns, i, hi);
                return hi;
            }
            verbatim(ns, i, j);
            put(QStringLiteral("("));
            select(ns[j].kids, 0, int(ns[j].kids.size()), Results::Exact, {});
            m_out += QLatin1Char(')');
            i = j + 1;
            if (i < hi && leaf(ns[i], K::Comma)) {
                leafOut(ns[i++]);
                continue;
            }
            break;
        }
        return i;
    }

    void leafOrPart(const Node &n)
    {
        if (n.t == Node::T::Leaf)
            leafOut(n);
        else
            part(n, false);
    }

    // -- the write rule's columns

    struct Target {
        bool number = false; // a number column of the file, kept as a double
        bool longWhole = false; // a long whole number's column (FileWholeNumber.h)
        int places = 0;
        int whole = 0;
        QString column;
    };
    std::vector<Target> targets(const QString &table, const QStringList &columns)
    {
        std::vector<Target> out;
        for (const QString &c : columns) {
            Target t;
            t.column = c.toUpper();
            if (const auto d = declaredNumber(table, c)) {
                t.number = !d->keptAsDigits();
                t.longWhole = d->keptAsDigits();
                t.places = d->places;
                t.whole = d->whole;
            }
            out.push_back(t);
        }
        return out;
    }
    // The bare name of a table written at ns[i] (schema.name or name).
    int tableName(const std::vector<Node> &ns, int i, int hi, QString &name) const
    {
        if (i >= hi || !(leaf(ns[i], K::Word) || leaf(ns[i], K::Quoted)))
            return i;
        int last = i;
        while (last + 2 < hi && leaf(ns[last + 1], K::Dot))
            last += 2;
        QString t = text(ns[last].tok).toString();
        if (leaf(ns[last], K::Quoted))
            t = t.mid(1, t.size() - 2);
        name = t.toUpper();
        return last + 1;
    }
    QString columnName(const Node &n) const
    {
        QString t = text(n.tok).toString();
        if (leaf(n, K::Quoted))
            t = t.mid(1, t.size() - 2);
        return t.toUpper();
    }

    // A value written to a column: through the write rule where it is a number column
    // (kovra_whole where it is a long whole number's, see FileWholeNumber.h).
    void written(const std::vector<Node> &ns, int lo, int hi, const Target *t)
    {
        if (!t || (!t->number && !t->longWhole)) {
            expressions(ns, lo, hi, false);
            return;
        }
        put(t->longWhole ? QStringLiteral("kovra_whole(") : QStringLiteral("kovra_put("));
        if (hi == lo + 1 && leaf(ns[lo], K::Param) && text(ns[lo].tok) == QLatin1String("?")) {
            leafOut(ns[lo]);
            m_writes.back() = true;
        } else {
            expressions(ns, lo, hi, true);
        }
        if (t->longWhole)
            m_out += QStringLiteral(", %1, '%2')").arg(t->whole).arg(t->column);
        else
            m_out += QStringLiteral(", %1, %2, '%3')").arg(t->places).arg(t->whole).arg(t->column);
    }

    void insert(const std::vector<Node> &ns, int lo, int hi)
    {
        int i = lo;
        while (i < hi && !isWord(ns[i], "INTO"))
            ++i;
        QString table;
        const int after = tableName(ns, i + 1, hi, table);
        if (i >= hi || table.isEmpty())
            return expressions(ns, lo, hi, false);
        raw(ns, lo, after);
        i = after;
        if (i + 1 < hi && isWord(ns[i], "AS")) {
            raw(ns, i, i + 2);
            i += 2;
        }
        QStringList columns;
        if (i < hi && ns[i].t == Node::T::Group && !subquery(ns[i])) {
            for (const Node &k : ns[i].kids)
                if (leaf(k, K::Word) || leaf(k, K::Quoted))
                    columns << columnName(k);
            verbatim(ns, i, i + 1);
            ++i;
        } else if (const auto declared = declaredColumns(table)) {
            columns = *declared;
        }
        if (!declaredColumns(table))
            m_unknownTable = true;
        const std::vector<Target> ts = targets(table, columns);
        // the rows: VALUES (...), ... or a SELECT; then an upsert's SET
        int end = i;
        while (end < hi && !(isWord(ns[end], "ON") && end + 1 < hi && isWord(ns[end + 1], "CONFLICT")) && !isWord(ns[end], "RETURNING"))
            ++end;
        if (i < end && isWord(ns[i], "VALUES")) {
            leafOut(ns[i]);
            for (int r = i + 1; r < end; ++r) {
                if (ns[r].t != Node::T::Group) {
                    leafOut(ns[r]);
                    continue;
                }
                put(QStringLiteral("("));
                eachItem(ns[r].kids, [&](int a, int b, int k) { written(ns[r].kids, a, b, k < int(ts.size()) ? &ts[size_t(k)] : nullptr); });
                m_out += QLatin1Char(')');
            }
        } else if (i < end && (isWord(ns[i], "SELECT") || isWord(ns[i], "WITH"))) {
            select(ns, i, end, Results::Written, ts);
        } else {
            raw(ns, i, end);
        }
        // ON CONFLICT (...) DO UPDATE SET col = value, ... WHERE ...
        int set = end;
        while (set < hi && !isWord(ns[set], "SET"))
            ++set;
        if (set < hi) {
            verbatim(ns, end, set + 1);
            assignments(ns, set + 1, hi, table);
        } else {
            expressions(ns, end, hi, false);
        }
    }

    void update(const std::vector<Node> &ns, int lo, int hi)
    {
        int i = lo + 1;
        if (i + 1 < hi && isWord(ns[i], "OR"))
            i += 2;
        QString table;
        const int after = tableName(ns, i, hi, table);
        if (table.isEmpty())
            return expressions(ns, lo, hi, false);
        if (!declaredColumns(table))
            m_unknownTable = true;
        int set = after;
        while (set < hi && !isWord(ns[set], "SET"))
            ++set;
        raw(ns, lo, std::min(set + 1, hi));
        if (set < hi)
            assignments(ns, set + 1, hi, table);
    }

    // col = value, (a, b) = (values), ... up to FROM, WHERE, RETURNING or the end.
    void assignments(const std::vector<Node> &ns, int lo, int hi, const QString &table)
    {
        int end = lo;
        while (end < hi && !isWord(ns[end], "FROM") && !isWord(ns[end], "WHERE") && !isWord(ns[end], "RETURNING"))
            ++end;
        eachItem(ns, lo, end, [&](int a, int b, int) {
            if (b - a >= 3 && isOp(ns[a + 1], "=") && (leaf(ns[a], K::Word) || leaf(ns[a], K::Quoted))) {
                const std::vector<Target> ts = targets(table, {columnName(ns[a])});
                raw(ns, a, a + 2);
                written(ns, a + 2, b, &ts.front());
            } else {
                expressions(ns, a, b, false);
            }
        });
        expressions(ns, end, hi, false);
    }

    // Calls f(lo, hi, index) for each comma-separated item of ns[lo, hi),
    // writing the commas between.
    template <class F>
    void eachItem(const std::vector<Node> &ns, int lo, int hi, F f)
    {
        int start = lo, k = 0;
        for (int i = lo; i <= hi; ++i) {
            if (i == hi || leaf(ns[i], K::Comma)) {
                f(start, i, k++);
                if (i < hi)
                    leafOut(ns[i]);
                start = i + 1;
            }
        }
    }
    template <class F>
    void eachItem(const std::vector<Node> &ns, F f)
    {
        eachItem(ns, 0, int(ns.size()), f);
    }

    // -- SELECT

    enum class Results {
        Read,    // the statement's own results, which the program reads: exact
        Exact,   // a single value a function of the file's takes: exact
        Numbers, // a part another statement compares, sorts or keeps: numbers
        Written, // the rows of an INSERT: each through the write rule
    };

    // A SELECT (or VALUES), compound or not, in ns[lo, hi).
    void select(const std::vector<Node> &ns, int lo, int hi, Results results, const std::vector<Target> &ts)
    {
        if (lo < hi && isWord(ns[lo], "WITH"))
            lo = with(ns, lo, hi);
        // the arms of a compound select share one ORDER BY and LIMIT at its end
        std::vector<int> arms{lo};
        bool compared = false;
        for (int i = lo; i < hi; ++i)
            if (isWord(ns[i], "UNION") || isWord(ns[i], "INTERSECT") || isWord(ns[i], "EXCEPT")) {
                arms.push_back(i);
                compared = compared || !(isWord(ns[i], "UNION") && i + 1 < hi && isWord(ns[i + 1], "ALL"));
            }
        if (compared && (results == Results::Read || results == Results::Exact))
            results = Results::Numbers; // UNION, INTERSECT and EXCEPT compare their arms' rows
        for (size_t a = 0; a < arms.size(); ++a) {
            int from = arms[a];
            const int to = a + 1 < arms.size() ? arms[a + 1] : hi;
            if (a > 0) {
                // UNION [ALL]
                int k = from + 1;
                if (k < to && isWord(ns[k], "ALL"))
                    ++k;
                raw(ns, from, k);
                from = k;
            }
            arm(ns, from, to, results, ts, a + 1 == arms.size());
        }
    }

    void arm(const std::vector<Node> &ns, int lo, int hi, Results results, const std::vector<Target> &ts, bool last)
    {
        if (lo < hi && isWord(ns[lo], "VALUES")) {
            leafOut(ns[lo]);
            for (int r = lo + 1; r < hi; ++r) {
                if (ns[r].t != Node::T::Group) {
                    expressions(ns, r, r + 1, false);
                    continue;
                }
                put(QStringLiteral("("));
                eachItem(ns[r].kids, [&](int a, int b, int k) { resultItem(ns[r].kids, a, b, k, results, ts, nullptr); });
                m_out += QLatin1Char(')');
            }
            return;
        }
        if (lo >= hi || !isWord(ns[lo], "SELECT"))
            return expressions(ns, lo, hi, false);
        int i = lo + 1;
        if (i < hi && (isWord(ns[i], "DISTINCT") || isWord(ns[i], "ALL")))
            ++i;
        raw(ns, lo, i);
        int end = i;
        static const char *const after[] = {"FROM", "WHERE", "GROUP", "HAVING", "WINDOW", "ORDER", "LIMIT"};
        while (end < hi) {
            bool stop = false;
            for (const char *w : after)
                stop = stop || isWord(ns[end], w);
            if (stop)
                break;
            ++end;
        }
        // the results, with what an ORDER BY may name them by
        std::vector<std::pair<int, int>> items;
        QHash<QString, int> aliases;
        eachItem(ns, i, end, [&](int a, int b, int k) {
            items.emplace_back(a, b);
            const int exprEnd = aliasStart(ns, a, b);
            if (exprEnd < b)
                aliases.insert(columnName(ns[b - 1]), k);
            resultItem(ns, a, b, k, results, ts, nullptr);
        });
        // the clauses after; ORDER BY of a result read exactly sorts its number
        int order = end;
        while (order < hi && !(isWord(ns[order], "ORDER") && order + 1 < hi && isWord(ns[order + 1], "BY")))
            ++order;
        int where = end;
        if (end < order && isWord(ns[end], "FROM")) {
            static const char *const clauses[] = {"WHERE", "GROUP", "HAVING", "WINDOW"};
            while (++where < order) {
                bool stop = false;
                for (const char *w : clauses)
                    stop = stop || isWord(ns[where], w);
                if (stop)
                    break;
            }
            fromClause(ns, end, where);
        }
        expressions(ns, where, order, false);
        if (order >= hi)
            return;
        raw(ns, order, order + 2);
        int orderEnd = order + 2;
        while (orderEnd < hi && !isWord(ns[orderEnd], "LIMIT"))
            ++orderEnd;
        eachItem(ns, order + 2, orderEnd, [&](int a, int b, int) {
            int named = -1;
            if ((results == Results::Read || results == Results::Exact) && last) {
                if (leaf(ns[a], K::Num))
                    named = text(ns[a].tok).toInt() - 1;
                else if (leaf(ns[a], K::Word) || leaf(ns[a], K::Quoted))
                    named = aliases.value(columnName(ns[a]), -1);
                // only the term itself, then ASC/DESC/COLLATE/NULLS
                if (a + 1 < b && !isKeyword(ns[a + 1]))
                    named = -1;
            }
            if (named >= 0 && named < int(items.size()) && exactlyWorkedOut(ns, items[size_t(named)].first, aliasStart(ns, items[size_t(named)].first, items[size_t(named)].second))) {
                const auto [ia, ib] = items[size_t(named)];
                put(QStringLiteral("kovra_num("));
                expressions(ns, ia, aliasStart(ns, ia, ib), true);
                m_out += QLatin1Char(')');
                raw(ns, a + 1, b);
            } else {
                expressions(ns, a, b, false);
            }
        });
        expressions(ns, orderEnd, hi, false);
    }

    // FROM ...: a derived table's results are read by the statement, exactly;
    // the names of tables and their aliases as they are, the conditions of
    // the joins (ON ...) as expressions.
    void fromClause(const std::vector<Node> &ns, int lo, int hi)
    {
        for (int i = lo; i < hi; ++i) {
            if (subquery(ns[i])) {
                put(QStringLiteral("("));
                select(ns[i].kids, 0, int(ns[i].kids.size()), Results::Exact, {});
                m_out += QLatin1Char(')');
                continue;
            }
            if (!isWord(ns[i], "ON")) {
                verbatim(ns, i, i + 1);
                continue;
            }
            leafOut(ns[i]);
            int end = i + 1;
            while (end < hi && !leaf(ns[end], K::Comma) && !isWord(ns[end], "JOIN") && !isWord(ns[end], "LEFT")
                   && !isWord(ns[end], "RIGHT") && !isWord(ns[end], "INNER") && !isWord(ns[end], "CROSS")
                   && !isWord(ns[end], "NATURAL") && !isWord(ns[end], "FULL"))
                ++end;
            expressions(ns, i + 1, end, false);
            i = end - 1;
        }
    }

    // Where a result's alias begins: "expr AS name" or "expr name".
    int aliasStart(const std::vector<Node> &ns, int a, int b) const
    {
        if (b - a >= 3 && isWord(ns[b - 2], "AS"))
            return b - 2;
        if (b - a >= 2 && (leaf(ns[b - 1], K::Word) || leaf(ns[b - 1], K::Quoted)) && !isKeyword(ns[b - 1])
            && !leaf(ns[b - 2], K::Dot) && !leaf(ns[b - 2], K::Op) && !isKeyword(ns[b - 2]))
            return b - 1;
        return b;
    }

    void resultItem(const std::vector<Node> &ns, int a, int b, int k, Results results, const std::vector<Target> &ts, void *)
    {
        const int exprEnd = aliasStart(ns, a, b);
        if (results == Results::Written) {
            written(ns, a, exprEnd, k < int(ts.size()) ? &ts[size_t(k)] : nullptr);
        } else {
            expressions(ns, a, exprEnd, results == Results::Read || results == Results::Exact);
        }
        raw(ns, exprEnd, b);
    }

    // Whether ns[lo, hi) is one value the file works out exactly (a sum,
    // product, rounding ...), which kovra_num makes a number.
    bool exactlyWorkedOut(const std::vector<Node> &ns, int lo, int hi) const
    {
        for (int i = lo; i < hi; ++i) {
            // a sign before a plain number is that number
            if (leaf(ns[i], K::Op) && QStringLiteral("+-*/").contains(text(ns[i].tok))
                && !(i + 1 < hi && leaf(ns[i + 1], K::Num) && (i == lo || leaf(ns[i - 1], K::Op) || leaf(ns[i - 1], K::Comma) || isKeyword(ns[i - 1]))))
                return true;
            if (i + 1 < hi && ns[i + 1].t == Node::T::Group && exactFunction(word(ns[i])))
                return true;
            if (ns[i].t != Node::T::Leaf && exactlyWorkedOut(ns[i].kids, 0, int(ns[i].kids.size())))
                return true;
            if ((leaf(ns[i], K::Word) || leaf(ns[i], K::Quoted)) && m_exactNames.contains(columnName(ns[i])))
                return true;
        }
        return false;
    }

    // -- expressions

    static bool exactFunction(const QString &w)
    {
        return w == QLatin1String("SUM") || w == QLatin1String("ROUND") || w == QLatin1String("TRUNC") || w == QLatin1String("ABS")
               || w.startsWith(QLatin1String("KOVRA_PLUS")) || w == QLatin1String("KOVRA_TIMES") || w == QLatin1String("KOVRA_MINUS")
               || w == QLatin1String("KOVRA_DIVIDED");
    }
    // Functions that take their first argument's exact digits (all of them for the file's own).
    static int exactArguments(const QString &w)
    {
        if (w == QLatin1String("SUM") || w == QLatin1String("ROUND") || w == QLatin1String("TRUNC") || w == QLatin1String("ABS")
            || w == QLatin1String("SIGN") || w == QLatin1String("KOVRA_NUM") || w == QLatin1String("KOVRA_PUT"))
            return 1;
        if (w == QLatin1String("KOVRA_PLUS") || w == QLatin1String("KOVRA_TIMES") || w == QLatin1String("KOVRA_MINUS")
            || w == QLatin1String("KOVRA_DIVIDED") || w == QLatin1String("GREATEST") || w == QLatin1String("LEAST"))
            return 1000;
        return 0;
    }
    // Functions that give back one of their arguments as it is.
    static bool passesOn(const QString &w)
    {
        return w == QLatin1String("COALESCE") || w == QLatin1String("IFNULL");
    }

    // An operand: [sign ...] primary [COLLATE name]; its end, or -1.
    struct Expr {
        enum class T { Prim, Unary, Bin } t = T::Prim;
        int lo = 0, hi = 0; // Prim: its nodes
        int op = -1;        // Unary, Bin: the operator's node
        int a = -1, b = -1; // children in m_exprs
    };
    std::vector<Expr> m_exprs;

    int primaryEnd(const std::vector<Node> &ns, int i, int hi) const
    {
        if (i >= hi)
            return -1;
        const Node &n = ns[i];
        int j = i + 1;
        if (n.t == Node::T::Group || n.t == Node::T::Case) {
        } else if (leaf(n, K::Num) || leaf(n, K::Str) || leaf(n, K::Param)) {
        } else if (leaf(n, K::Op) && text(n.tok) == QLatin1String("*")) {
            return -1; // "SELECT *", "COUNT(*)": no value
        } else if (leaf(n, K::Word) || leaf(n, K::Quoted)) {
            const bool word = leaf(n, K::Word);
            const QString w = word ? upper(n.tok) : QString();
            const bool call = j < hi && ns[j].t == Node::T::Group;
            if (word && keywords().contains(w) && !(call && callingKeyword(w)))
                return -1;
            if (call) {
                ++j;
                if (j + 1 < hi && isWord(ns[j], "FILTER") && ns[j + 1].t == Node::T::Group)
                    j += 2;
                if (j + 1 < hi && isWord(ns[j], "OVER"))
                    j += 2;
            } else {
                while (j + 1 < hi && leaf(ns[j], K::Dot)
                       && (leaf(ns[j + 1], K::Word) || leaf(ns[j + 1], K::Quoted) || isOp(ns[j + 1], "*")))
                    j += 2;
            }
        } else {
            return -1;
        }
        if (j + 1 < hi && isWord(ns[j], "COLLATE"))
            j += 2;
        return j;
    }

    static int precedence(QStringView op)
    {
        if (op == QLatin1String("||"))
            return 3;
        if (op == QLatin1String("*") || op == QLatin1String("/") || op == QLatin1String("%"))
            return 2;
        if (op == QLatin1String("+") || op == QLatin1String("-"))
            return 1;
        return 0;
    }

    // Parses an operand at i; its expression in m_exprs, or -1.
    int operand(const std::vector<Node> &ns, int &i, int hi)
    {
        if (i < hi && leaf(ns[i], K::Op)) {
            const QStringView op = text(ns[i].tok);
            if (op == QLatin1String("-") || op == QLatin1String("+") || op == QLatin1String("~")) {
                const int at = i++;
                const int inner = operand(ns, i, hi);
                if (inner < 0)
                    return -1;
                m_exprs.push_back({Expr::T::Unary, 0, 0, at, inner, -1});
                return int(m_exprs.size()) - 1;
            }
            return -1;
        }
        const int end = primaryEnd(ns, i, hi);
        if (end < 0)
            return -1;
        m_exprs.push_back({Expr::T::Prim, i, end, -1, -1, -1});
        i = end;
        return int(m_exprs.size()) - 1;
    }

    int binary(const std::vector<Node> &ns, int &i, int hi, int minPrec)
    {
        int left = operand(ns, i, hi);
        if (left < 0)
            return -1;
        while (i < hi && leaf(ns[i], K::Op)) {
            const int p = precedence(text(ns[i].tok));
            if (p == 0 || p < minPrec)
                break;
            const int at = i;
            int j = i + 1;
            const int right = binary(ns, j, hi, p + 1);
            if (right < 0)
                break;
            i = j;
            m_exprs.push_back({Expr::T::Bin, 0, 0, at, left, right});
            left = int(m_exprs.size()) - 1;
        }
        return left;
    }

    bool reckons(int e) const
    {
        const Expr &x = m_exprs[size_t(e)];
        if (x.t == Expr::T::Prim)
            return false;
        return true;
    }

    // Writes ns[lo, hi) with its arithmetic made the file's: `exact` where
    // the whole is one value a function of the file's takes as it is.
    void expressions(const std::vector<Node> &ns, int lo, int hi, bool exact)
    {
        int i = lo;
        // a single expression spanning the whole range may stay exact
        while (i < hi) {
            if (ns[i].t == Node::T::Group && i > 0 && isWord(ns[i - 1], "USING")) {
                verbatim(ns, i, i + 1);
                ++i;
                continue;
            }
            const int start = i;
            const size_t mark = m_exprs.size();
            const int e = binary(ns, i, hi, 1);
            if (e < 0 || i == start) {
                m_exprs.resize(mark);
                i = start;
                part(ns[i], false);
                ++i;
                continue;
            }
            const bool whole = start == lo && i == hi;
            emit(ns, e, exact && whole);
            m_exprs.resize(mark);
        }
    }

    // A node that is no operand (a keyword, an operator of comparison, a
    // comma), or a part whose insides are written on their own.
    void part(const Node &n, bool exact)
    {
        if (n.t == Node::T::Leaf)
            return leafOut(n);
        std::vector<Node> one{n};
        prim(one, 0, 1, exact);
    }

    static bool isSign(QStringView op) { return op == QLatin1String("-") || op == QLatin1String("+"); }

    void emit(const std::vector<Node> &ns, int e, bool exact)
    {
        const Expr x = m_exprs[size_t(e)];
        switch (x.t) {
        case Expr::T::Prim: return prim(ns, x.lo, x.hi, exact);
        case Expr::T::Unary: {
            const QStringView op = text(ns[x.op].tok);
            const Expr &inner = m_exprs[size_t(x.a)];
            // a signed number is a number
            if (isSign(op) && inner.t == Expr::T::Prim && inner.hi == inner.lo + 1 && leaf(ns[inner.lo], K::Num))
                return numberLiteral(text(ns[inner.lo].tok), op == QLatin1String("-"), exact);
            if (op == QLatin1String("+"))
                return emit(ns, x.a, exact);
            if (op == QLatin1String("~")) {
                leafOut(ns[x.op]);
                return emit(ns, x.a, false);
            }
            open(exact);
            put(QStringLiteral("kovra_minus("));
            emit(ns, x.a, true);
            m_out += QLatin1Char(')');
            return close(exact);
        }
        case Expr::T::Bin: {
            const QStringView op = text(ns[x.op].tok);
            // a binary double (CAST(... AS DOUBLE PRECISION)) reckons in doubles, as on the server
            if (op == QLatin1String("||") || op == QLatin1String("%") || binaryDouble(ns, x.a) || binaryDouble(ns, x.b)) {
                put(QStringLiteral("("));
                emit(ns, x.a, false);
                leafOut(ns[x.op]);
                emit(ns, x.b, false);
                m_out += QLatin1Char(')');
                return;
            }
            open(exact);
            if (isSign(op)) {
                // a + b - c: one exact sum of its terms
                std::vector<std::pair<int, bool>> terms; // expression, taken away
                flatten(ns, e, false, terms);
                if (terms.size() == 2 && !terms[0].second) {
                    // a + b, a - b
                    put(terms[1].second ? QStringLiteral("kovra_minus(") : QStringLiteral("kovra_plus("));
                    emit(ns, terms[0].first, true);
                    m_out += QStringLiteral(", ");
                    emit(ns, terms[1].first, true);
                    m_out += QLatin1Char(')');
                    return close(exact);
                }
                put(QStringLiteral("kovra_plus("));
                for (size_t k = 0; k < terms.size(); ++k) {
                    if (k)
                        m_out += QStringLiteral(", ");
                    if (terms[k].second) {
                        put(QStringLiteral("kovra_minus("));
                        emit(ns, terms[k].first, true);
                        m_out += QLatin1Char(')');
                    } else {
                        emit(ns, terms[k].first, true);
                    }
                }
                m_out += QLatin1Char(')');
            } else if (op == QLatin1String("*")) {
                // a * b * c: one exact product of its factors, taken in their order
                std::vector<int> fs;
                factors(ns, e, fs);
                put(QStringLiteral("kovra_times("));
                for (size_t k = 0; k < fs.size(); ++k) {
                    if (k)
                        m_out += QStringLiteral(", ");
                    emit(ns, fs[k], true);
                }
                m_out += QLatin1Char(')');
            } else {
                put(QStringLiteral("kovra_divided("));
                emit(ns, x.a, true);
                m_out += QStringLiteral(", ");
                emit(ns, x.b, true);
                m_out += QLatin1Char(')');
            }
            return close(exact);
        }
        }
    }

    // A number written in the statement: the engine reads one of more digits
    // than a double holds as the double nearest it, so it goes as its digits
    // (a number to the engine where it compares them).
    void numberLiteral(QStringView digits, bool negative, bool exact)
    {
        const QString signedText = (negative ? QStringLiteral("-") : QString()) + digits.toString();
        const auto d = digits.contains(QLatin1Char('e')) || digits.contains(QLatin1Char('E')) || digits.startsWith(QLatin1String("0x"))
                           ? std::nullopt
                           : Decimal::parse(signedText);
        if (!d || d->heldByDouble() || (d->scaled(0) && d->wholeDigits() <= 18)) {
            put(signedText);
            return;
        }
        open(exact);
        put(QString(QLatin1Char('\'') + signedText + QLatin1Char('\'')));
        close(exact);
    }

    // CAST(x AS REAL) or AS NUMERIC/DECIMAL, of no declared places: a number
    // of the file's (not a binary double, nor a rounding).
    bool numberCast(const Node &word, const Node &args) const
    {
        if (!isWord(word, "CAST") || args.t != Node::T::Group)
            return false;
        const auto &k = args.kids;
        for (size_t i = 0; i + 1 < k.size(); ++i)
            if (isWord(k[i], "AS"))
                return i + 2 == k.size() && (isWord(k[i + 1], "REAL") || isWord(k[i + 1], "NUMERIC") || isWord(k[i + 1], "DECIMAL"));
        return false;
    }

    bool binaryDouble(const std::vector<Node> &ns, int e) const
    {
        const Expr &x = m_exprs[size_t(e)];
        if (x.t != Expr::T::Prim || x.hi - x.lo < 2 || !isWord(ns[x.lo], "CAST") || ns[x.lo + 1].t != Node::T::Group)
            return false;
        const auto &k = ns[x.lo + 1].kids;
        for (size_t i = 0; i + 1 < k.size(); ++i)
            if (isWord(k[i], "AS"))
                return isWord(k[i + 1], "DOUBLE") || isWord(k[i + 1], "FLOAT");
        return false;
    }

    void flatten(const std::vector<Node> &ns, int e, bool away, std::vector<std::pair<int, bool>> &terms)
    {
        const Expr &x = m_exprs[size_t(e)];
        if (x.t == Expr::T::Bin && isSign(text(ns[x.op].tok))) {
            flatten(ns, x.a, away, terms);
            flatten(ns, x.b, away != (text(ns[x.op].tok) == QLatin1String("-")), terms);
            return;
        }
        terms.emplace_back(e, away);
    }

    // The factors of a product as the engine takes them, from the left: (a * b) * c is a, b, c.
    void factors(const std::vector<Node> &ns, int e, std::vector<int> &out)
    {
        const Expr &x = m_exprs[size_t(e)];
        if (x.t == Expr::T::Bin && text(ns[x.op].tok) == QLatin1String("*") && !binaryDouble(ns, x.a) && !binaryDouble(ns, x.b)) {
            factors(ns, x.a, out);
            out.push_back(x.b);
            return;
        }
        out.push_back(e);
    }

    void open(bool exact)
    {
        if (!exact)
            put(QStringLiteral("kovra_num("));
    }
    void close(bool exact)
    {
        if (!exact)
            m_out += QLatin1Char(')');
    }

    // A primary: a value, a column, a call, a part in brackets, a CASE.
    void prim(const std::vector<Node> &ns, int lo, int hi, bool exact)
    {
        const Node &n = ns[lo];
        if (n.t == Node::T::Group) {
            if (subquery(n)) {
                put(QStringLiteral("("));
                select(n.kids, 0, int(n.kids.size()), exact ? Results::Exact : Results::Numbers, {});
                m_out += QLatin1Char(')');
            } else {
                put(QStringLiteral("("));
                const bool one = std::none_of(n.kids.begin(), n.kids.end(), [&](const Node &k) { return leaf(k, K::Comma); });
                expressions(n.kids, 0, int(n.kids.size()), exact && one);
                m_out += QLatin1Char(')');
            }
            return raw(ns, lo + 1, hi);
        }
        if (n.t == Node::T::Case)
            return caseOf(n, exact, ns, lo, hi);
        if (exact && hi == lo + 2 && numberCast(n, ns[lo + 1])) {
            // CAST(x AS REAL): the portable numeric parameter; a function of the file's takes x as it is
            const auto &k = ns[lo + 1].kids;
            int as = 0;
            while (!isWord(k[size_t(as)], "AS"))
                ++as;
            put(QStringLiteral("("));
            expressions(k, 0, as, true);
            m_out += QLatin1Char(')');
            return;
        }
        if ((leaf(n, K::Word) || leaf(n, K::Quoted)) && lo + 1 < hi && ns[lo + 1].t == Node::T::Group) {
            const QString w = leaf(n, K::Word) ? upper(n.tok) : QString();
            const bool worked = exactFunction(w);
            if (worked)
                open(exact);
            leafOut(n);
            const Node &args = ns[lo + 1];
            m_out += QLatin1Char('(');
            if (subquery(args)) {
                select(args.kids, 0, int(args.kids.size()), Results::Numbers, {});
                m_out += QLatin1Char(')');
                return raw(ns, lo + 2, hi);
            }
            const int takes = exactArguments(w);
            eachItem(args.kids, [&](int a, int b, int k) {
                int from = a;
                if (from < b && (isWord(args.kids[from], "DISTINCT") || isWord(args.kids[from], "ALL"))) {
                    leafOut(args.kids[from]);
                    ++from;
                }
                const bool exactArg = k < takes || (passesOn(w) && exact);
                expressions(args.kids, from, b, exactArg);
            });
            m_out += QLatin1Char(')');
            raw(ns, lo + 2, hi); // FILTER (...), OVER (...), COLLATE
            if (worked)
                close(exact);
            return;
        }
        if (hi == lo + 1 && leaf(n, K::Num))
            return numberLiteral(text(n.tok), false, exact);
        if (hi == lo + 1 && leaf(n, K::Param)) {
            leafOut(n);
            if (exact && !m_writes.isEmpty() && text(n.tok) == QLatin1String("?"))
                m_writes.back() = true; // a function of the file's takes its exact digits
            return;
        }
        // a column of a derived table (or a result's alias) worked out exactly
        const bool named = !exact && !m_exactNames.isEmpty() && (leaf(n, K::Word) || leaf(n, K::Quoted))
                           && m_exactNames.contains(columnName(ns[hi - 1 - (hi - lo > 1 && isWord(ns[hi - 2], "COLLATE") ? 2 : 0)]));
        open(!named);
        for (int i = lo; i < hi; ++i)
            leafOrPart(ns[i]);
        close(!named);
    }

    // CASE [base] WHEN c THEN r ... [ELSE r] END: its results as exact as the CASE.
    void caseOf(const Node &c, bool exact, const std::vector<Node> &ns, int lo, int hi)
    {
        leafOut(Node{Node::T::Leaf, c.tok, c.tok, {}});
        const auto &k = c.kids;
        int start = 0;
        bool result = false;
        for (int i = 0; i <= int(k.size()); ++i) {
            const bool edge = i == int(k.size()) || isWord(k[i], "WHEN") || isWord(k[i], "THEN") || isWord(k[i], "ELSE");
            if (!edge)
                continue;
            expressions(k, start, i, result && exact);
            if (i < int(k.size())) {
                leafOut(k[i]);
                result = isWord(k[i], "THEN") || isWord(k[i], "ELSE");
            }
            start = i + 1;
        }
        leafOut(Node{Node::T::Leaf, c.end, c.end, {}});
        raw(ns, lo + 1, hi);
    }
};

struct Cache {
    QReadWriteLock lock;
    QHash<QString, std::shared_ptr<const ReckonedStatement>> statements;
};
Cache &cache()
{
    static Cache c;
    return c;
}

} // namespace

ReckonedStatement reckonStatement(const QString &sql)
{
    ReckonedStatement out;
    Reckoner r(sql);
    if (!r.run(out))
        return {sql, {}};
    return out;
}

std::shared_ptr<const ReckonedStatement> reckonedStatement(const QString &sql)
{
    Cache &c = cache();
    {
        const QReadLocker hold(&c.lock);
        if (const auto found = c.statements.constFind(sql); found != c.statements.cend())
            return *found;
    }
    ReckonedStatement out;
    Reckoner r(sql);
    if (!r.run(out))
        out = {sql, {}};
    if (qEnvironmentVariableIsSet("KOVRA_RECKON_DEBUG") && out.text != sql)
        qWarning("RECKON %s\n  => %s", qPrintable(sql), qPrintable(out.text));
    auto made = std::make_shared<const ReckonedStatement>(std::move(out));
    if (r.cacheable()) {
        const QWriteLocker hold(&c.lock);
        if (c.statements.size() >= 20000)
            c.statements.clear();
        c.statements.insert(sql, made);
    }
    return made;
}

} // namespace kovra::db
