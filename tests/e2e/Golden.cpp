/*
 * Compares lists of text lines with golden files and renders any mismatch as a unified diff. Both
 * the comparing and the reading function resolve a file name through the same path helper, so they
 * agree on the folder. A comparison either rewrites the file from the given lines or reads it and
 * hands both lists to the differ, whose empty result means a match.
 */
#include "Golden.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace kovra::e2e {

QString unifiedDiff(const QStringList &expected, const QStringList &actual, const QString &name)
{
    if (expected == actual)
        return {};
    // Longest common subsequence of the lines, then the edit script.
    const qsizetype n = expected.size(), m = actual.size();
    // Cell [i][j] holds the common subsequence length of the lines from i and from j onward. The
    // extra row and column stay 0 as the base case, so filling runs backwards from the ends.
    std::vector<std::vector<int>> lcs(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            lcs[size_t(i)][size_t(j)] = expected[i] == actual[j] ? lcs[size_t(i + 1)][size_t(j + 1)] + 1
                                                                 : std::max(lcs[size_t(i + 1)][size_t(j)], lcs[size_t(i)][size_t(j + 1)]);
    struct Op {
        char kind;
        qsizetype a, b;
    };
    std::vector<Op> ops;
    qsizetype i = 0, j = 0;
    // Walks the table forwards. On a tie the golden line goes first, so a replaced line shows as
    // "-" and then "+".
    while (i < n || j < m) {
        if (i < n && j < m && expected[i] == actual[j])
            ops.push_back({' ', i++, j++});
        else if (i < n && (j == m || lcs[size_t(i + 1)][size_t(j)] >= lcs[size_t(i)][size_t(j + 1)]))
            ops.push_back({'-', i++, j});
        else
            ops.push_back({'+', i, j++});
    }
    const int context = 3;
    QString out = QStringLiteral("--- %1 (golden)\n+++ %1 (this run)\n").arg(name);
    std::vector<size_t> changes;
    for (size_t t = 0; t < ops.size(); ++t)
        if (ops[t].kind != ' ')
            changes.push_back(t);
    for (size_t c = 0; c < changes.size();) {
        // changes closer than twice the context share a hunk
        size_t last = c;
        // Changes at ops 10 and 17 have six equal lines between them, so their contexts touch and
        // they share a hunk; at 10 and 18 they split.
        while (last + 1 < changes.size() && changes[last + 1] - changes[last] <= size_t(2 * context + 1))
            ++last;
        // The indexes are unsigned, so a change among the first three ops must start at 0 rather
        // than wrap around.
        const size_t start = changes[c] >= size_t(context) ? changes[c] - size_t(context) : 0;
        const size_t end = std::min(ops.size(), changes[last] + size_t(context) + 1);
        qsizetype aCount = 0, bCount = 0;
        for (size_t t = start; t < end; ++t) {
            aCount += ops[t].kind != '+';
            bCount += ops[t].kind != '-';
        }
        out += QStringLiteral("@@ -%1,%2 +%3,%4 @@\n").arg(ops[start].a + 1).arg(aCount).arg(ops[start].b + 1).arg(bCount);
        for (size_t t = start; t < end; ++t)
            out += QLatin1Char(ops[t].kind) + (ops[t].kind == '+' ? actual[ops[t].b] : expected[ops[t].a]) + QLatin1Char('\n');
        c = last + 1;
    }
    return out;
}

static QString goldenPath(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("e2e/") + name);
}

QString goldenDiff(const QString &name, const QStringList &lines)
{
    QFile f(goldenPath(name));
    if (qEnvironmentVariableIntValue("KOVRA_UPDATE_GOLDEN") == 1) {
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write %1").arg(f.fileName());
        f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return {};
    }
    // An unopened file leaves this empty, so every line of the run shows as added.
    QStringList expected;
    if (f.open(QIODevice::ReadOnly | QIODevice::Text))
        expected = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return unifiedDiff(expected, lines, name);
}

QStringList goldenLines(const QString &name)
{
    QFile f(goldenPath(name));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace kovra::e2e
