/*
 * Swaps each character for another by its place in the text, using eight fixed permutations built
 * once on first use. Scrambling reverses the text and then substitutes; unscrambling substitutes
 * back and then reverses, so the two steps must stay in opposite order.
 */
#include "app/Scrambler.h"

#include <array>
#include <algorithm>

namespace kovra::app {

namespace {

constexpr int kPositions = 8;

struct Tables {
    QString set;
    std::array<QString, kPositions> forward;
    std::array<QString, kPositions> inverse;
};

// The permutations are fixed: a shuffle of the set driven by a constant seed per
// position, so every installation that shares a database computes the same tables.
Tables makeTables()
{
    Tables t;
    for (int c = 32; c <= 126; ++c)
        if (c != 96 && (c < 'a' || c > 'z'))
            t.set.append(QChar(c));
    for (int p = 0; p < kPositions; ++p) {
        QString perm = t.set;
        // Unsigned arithmetic wraps at 32 bits alike on every platform. Changing a constant here,
        // or the order of the set, changes the tables, and scrambled texts already stored would no
        // longer match.
        quint32 state = 0x9E3779B9u * static_cast<quint32>(p + 1) + 12345u;
        for (qsizetype i = perm.size() - 1; i > 0; --i) {
            state = state * 1664525u + 1013904223u;
            const qsizetype j = static_cast<qsizetype>((state >> 8) % static_cast<quint32>(i + 1));
            std::swap(perm[i], perm[j]);
        }
        t.forward[p] = perm;
        QString inv(t.set.size(), QChar());
        // If perm has "Q" where the set has "A", the inverse gets "A" at the set's place of "Q".
        for (qsizetype i = 0; i < t.set.size(); ++i)
            inv[t.set.indexOf(perm[i])] = t.set[i];
        t.inverse[p] = inv;
    }
    return t;
}

const Tables &tables()
{
    static const Tables t = makeTables();
    return t;
}

QString substitute(QChar c, int position, bool forward)
{
    if (position < 1 || position > kPositions)
        return QString();
    const Tables &t = tables();
    const qsizetype i = t.set.indexOf(c);
    if (i < 0)
        return QString();
    // both tables are indexed by the character's place in the set
    return QString(forward ? t.forward[position - 1][i] : t.inverse[position - 1][i]);
}

} // namespace

QString ReverseText(const QString &text)
{
    QString r = text;
    std::reverse(r.begin(), r.end());
    return r;
}

QString ScrambleChar(QChar c, int position) { return substitute(c, position, true); }

QString UnscrambleChar(QChar c, int position) { return substitute(c, position, false); }

QString ScrambleText(const QString &text)
{
    const QString r = ReverseText(text);
    QString out;
    // Positions count from 1 in the reversed text: "AB" becomes "BA", with "B" scrambled at 1 and
    // "A" at 2. A character without a substitute adds nothing, nor does one past the eighth.
    for (qsizetype i = 0; i < r.size(); ++i)
        out += ScrambleChar(r[i], static_cast<int>(i + 1));
    return out;
}

QString UnscrambleText(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i)
        out += UnscrambleChar(text[i], static_cast<int>(i + 1));
    return ReverseText(out);
}

} // namespace kovra::app
