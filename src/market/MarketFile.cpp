/*
 * Reads a text file whole into numbered lines, cuts a line into typed fields and turns faults into
 * a Refusal. A reader first calls requireFile and hands the words it returns to TextFile::read,
 * which keeps the lines together with the file's seal. It then builds a Fields from a line, whose
 * typed reads throw a refusal carrying the line number and file box. refuseLineFault belongs in
 * the reader's catch block and gives database faults the same form.
 */
#include "market/MarketFile.h"

#include "core/DateText.h"
#include "core/LineReader.h"
#include "core/PlainFile.h"
#include "db/DbError.h"
#include "masters/ContractImport.h"
#include "masters/ContractName.h"


namespace kovra::market {

TextFile TextFile::read(const QString &path, const MissingFileWords &missing, const QString &fileBox)
{
    TextFile t;
    // The reader is handed m_seal itself, so the result carries the lines and the seal of one and
    // the same read.
    LineReader in(path, missing, &t.m_seal);
    if (!in.isOpen())
        throw Refusal(in.whyNot(nothingImported()), fileBox);
    try {
        while (in.next())
            t.m_lines.append({in.lineNumber(), QString::fromLatin1(in.line())});
    } catch (const LineTooLong &e) {
        throw Refusal(QStringLiteral("%1.\nNothing was imported.").arg(e.message()), fileBox);
    }
    return t;
}

MissingFileWords requireFile(const QString &path, const Refusal &noName)
{
    const MissingFileWords missing(noName.text());
    if (path.trimmed().isEmpty())
        throw noName;
    if (const auto refusal = fileToReadRefusal(path, missing))
        throw Refusal(refusal->text(nothingImported()), noName.field(), noName.title(), noName.icon());
    return missing;
}

QString lineRefusalText(qint64 line, const QString &reason)
{
    return QStringLiteral("Line %1 of the file: %2.\nNothing was imported.").arg(line).arg(reason);
}

Refusal lineRefusal(qint64 line, const QString &reason, const QString &fileBox)
{
    return Refusal(lineRefusalText(line, reason), fileBox);
}

void refuseLineFault(qint64 line, const QString &fileBox)
{
    // The bare throw raises again the exception being handled, so this must run inside a catch
    // block; anywhere else it ends the program through std::terminate. An exception not derived
    // from std::exception passes straight out.
    try {
        throw;
    } catch (const std::exception &e) {
        if (const auto why = db::lineFaultOf(e))
            throw lineRefusal(line, *why, fileBox);
        throw;
    }
}

Refusal fileRefusal(const QString &reason, const QString &fileBox)
{
    return Refusal(QStringLiteral("%1.\nNothing was imported.").arg(reason), fileBox);
}

Fields::Fields(const FileLine &line, QChar separator, const QString &fileBox)
    : m_f(splitFields(line.text, separator)), m_line(line.number), m_fileBox(fileBox)
{
    // Nothing of a line holding one could be stored or looked up.
    if (line.text.contains(QChar(0)))
        refuse(QStringLiteral("the line holds a NUL character (code 0)"));
}

void Fields::refuse(const QString &reason) const { throw lineRefusal(m_line, reason, m_fileBox); }

void Fields::need(int n, const char *layout) const
{
    // raw() gives an empty text past the last field, so without this check a short line would read
    // like one with blank fields.
    if (m_f.size() < n)
        refuse(QStringLiteral("the line has %1 fields, the %2 layout needs at least %3")
                   .arg(m_f.size()).arg(QLatin1String(layout)).arg(n));
}

QDate Fields::date(int n, const char *what) const
{
    const auto d = fileDate(raw(n));
    if (!d)
        refuse(QStringLiteral("field %1 (%2) is not a date: \"%3\"").arg(n).arg(QLatin1String(what), raw(n)));
    return *d;
}

Decimal Fields::number(int n, const char *what) const
{
    const auto d = Decimal::parse(raw(n).trimmed());
    if (!d)
        refuse(QStringLiteral("field %1 (%2) is not a number: \"%3\"").arg(n).arg(QLatin1String(what), raw(n)));
    return *d;
}

std::optional<Decimal> Fields::optionalNumber(int n, const char *what) const
{
    if (raw(n).trimmed().isEmpty())
        return std::nullopt;
    return number(n, what);
}

std::optional<QDate> fileDate(const QString &text)
{
    static const QStringList months = {QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"),
                                       QStringLiteral("APR"), QStringLiteral("MAY"), QStringLiteral("JUN"),
                                       QStringLiteral("JUL"), QStringLiteral("AUG"), QStringLiteral("SEP"),
                                       QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};
    const QString t = text.trimmed();
    // The compact form: 05JAN2013 gives day 05, month JAN, year 2013. The letter test at the third
    // place keeps 05-JAN-13, also nine characters, out of this branch and leaves it to
    // parseFileDate.
    if (t.size() == 9 && t.at(0).isDigit() && t.at(1).isDigit() && t.at(2).isLetter()) {
        bool okDay = false, okYear = false;
        const int day = t.left(2).toInt(&okDay);
        const int year = t.mid(5, 4).toInt(&okYear);
        // An unknown month name gives index -1, so month 0, which the test below turns away.
        const int month = months.indexOf(t.mid(2, 3).toUpper()) + 1;
        const QDate d(year, month, day);
        if (okDay && okYear && month > 0 && d.isValid())
            return d;
        return std::nullopt;
    }
    return masters::parseFileDate(t);
}

Decimal leadingValue(const QString &text) { return masters::leadingNumber(text); }

Decimal compactLeadingValue(const QString &text)
{
    QString t = text;
    // Traced with "- 12.5e2x": blanks out gives "-12.5e2x", the mantissa is "-12.5", the exponent
    // 2, the result -1250, and the x is ignored.
    t.remove(QLatin1Char(' '));
    int i = 0;
    const int n = t.size();
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    int digits = 0;
    while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
        ++i, ++digits;
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
            ++i, ++digits;
    }
    // A sign or point alone is no number: "", "-" and "." all end here.
    if (digits == 0)
        return Decimal();
    QString mantissa = t.left(i);
    if (mantissa.startsWith(QLatin1Char('+')))
        mantissa.remove(0, 1);
    if (mantissa.endsWith(QLatin1Char('.')))
        mantissa.chop(1);
    Decimal value = Decimal::fromString(mantissa);
    // An exponent: e, optional sign, digits.
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        int j = i + 1;
        bool negative = false;
        if (j < n && (t[j] == QLatin1Char('-') || t[j] == QLatin1Char('+')))
            negative = t[j++] == QLatin1Char('-');
        // Stopping at four exponent digits keeps exp at 9999 or less, which bounds the loop below.
        // An e with no digit after it changes nothing: "3e-" stays 3.
        int exp = 0, expDigits = 0;
        while (j < n && t[j] >= QLatin1Char('0') && t[j] <= QLatin1Char('9') && expDigits < 4)
            exp = exp * 10 + (t[j++].unicode() - '0'), ++expDigits;
        if (expDigits > 0)
            for (int k = 0; k < exp; ++k)
                value = negative ? value / Decimal(10) : value * Decimal(10);
    }
    return value;
}

} // namespace kovra::market
