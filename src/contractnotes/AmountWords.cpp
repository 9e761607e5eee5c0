/*
 * Spells an amount out in words for a contract note. The amount is split into whole rupees and
 * paise; the rupees are divided by falling group sizes, and each count below a hundred goes
 * through one two-digit routine. The words are gathered in a list and joined once at the end, so a
 * group without a count leaves no stray blank.
 */
#include "contractnotes/AmountWords.h"

#include <QStringList>

namespace kovra::contractnotes {

namespace {

const char *const kOnes[20] = {"",        "One",     "Two",       "Three",    "Four",     "Five",    "Six",
                               "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
                               "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen"};
const char *const kTens[10] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// The words of a whole number of rupees, grouped the Indian way; an amount of
// a hundred arab or more words its arabs by the same grouping.
void wordRupees(unsigned long long n, QStringList &words)
{
    struct Group {
        unsigned long long size;
        const char *word;
    };
    static const Group groups[] = {{1000000000ULL, "Arab"}, {10000000ULL, "Crore"}, {100000ULL, "Lakh"},
                                   {1000ULL, "Thousand"},   {100ULL, "Hundred"}};
    for (const Group &g : groups) {
        const unsigned long long count = n / g.size;
        n %= g.size;
        if (count == 0)
            continue;
        // Only the arab count can get this high, as each later one is bounded by the remainder
        // before it: 250 arab recurses to "Two Hundred Fifty" and then takes "Arab".
        if (count >= 100)
            wordRupees(count, words);
        else
            words << AmountWordsUnder100(int(count));
        words << QString::fromLatin1(g.word);
    }
    // A zero remainder must add nothing, since an empty entry would still be joined with a blank.
    if (n > 0)
        words << AmountWordsUnder100(int(n));
}

} // namespace

QString AmountWordsUnder100(int n)
{
    if (n < 0 || n > 99)
        return QString();
    if (n < 20)
        return QString::fromLatin1(kOnes[n]);
    QString w = QString::fromLatin1(kTens[n / 10]);
    if (n % 10)
        w += QLatin1Char(' ') + QString::fromLatin1(kOnes[n % 10]);
    return w;
}

QString AmountInWords(const Decimal &amount)
{
    // Rounding comes before the split so that paise can carry: 99.999 becomes 100 rupees and no
    // paise.
    const Decimal rounded = amount.abs().roundHalfAway(2);
    const Decimal rupees = rounded.truncate(0);
    const int paise = int(((rounded - rupees) * Decimal(100)).toLongLong());
    QStringList words;
    wordRupees(static_cast<unsigned long long>(rupees.toLongLong()), words);
    if (paise > 0)
        words << QStringLiteral("And") << AmountWordsUnder100(paise) << QStringLiteral("Paisa");
    words << QStringLiteral("Only");
    return words.join(QLatin1Char(' ')).toUpper();
}

} // namespace kovra::contractnotes
