/*
 * Turns integers, doubles, texts and blobs into the one form a long whole number has in the file,
 * and reads that form back. Writes from SQL enter at fnWhole, go through fileWholeForValue and,
 * for texts, fileWholeForText, and end in fileWholeFor, which tests the column's digits and then
 * lets FileWhole::of choose integer or blob. The column's CHECK text repeats these limits in SQL,
 * and other functions recognise a column by rebuilding that text, so the limits, the text and the
 * parsing have to change together.
 */
#include "db/FileWholeNumber.h"

#include "db/DataSource.h"
#include "db/DbError.h"
#include "db/SqliteNumbers.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace kovra::db {

namespace {

// Used as the bound on both sides of zero, which leaves -9223372036854775808 without a form.
constexpr LongWhole kMostInteger = std::numeric_limits<qint64>::max();

// 10^n for n up to 38.
LongWhole tenTo(int n)
{
    LongWhole p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

int digitCount(LongWhole v)
{
    // Adding 1 before negating keeps the lowest 128-bit value from overflowing: -100 becomes 99,
    // then 100, so 3 digits.
    unsigned __int128 u = v < 0 ? (unsigned __int128)(-(v + 1)) + 1 : (unsigned __int128)v;
    int n = 1;
    while (u >= 10) {
        u /= 10;
        ++n;
    }
    return n;
}

// For error messages: Latin-1 gives each byte one character, so blobs can be shown too, and the
// cut keeps a huge value from filling the message.
QString shownText(QByteArrayView text)
{
    const QString t = QString::fromLatin1(text.trimmed());
    return t.size() > 40 ? t.left(40) + QStringLiteral("...") : t;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number's text as the whole number it rounds to, half away from zero:
// blanks around it, a sign, digits with a point and places, an exponent.
enum class TextNumber { Whole, NoNumber, TooLong };
// Works on the digits, not through a double, so none are lost. Sets `out` only when it returns
// Whole.
TextNumber wholeOfText(QByteArrayView text, LongWhole &out)
{
    const QByteArrayView t = text.trimmed();
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    const qsizetype intFrom = i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    const qsizetype intTo = i;
    qsizetype fracFrom = i, fracTo = i;
    if (i < t.size() && t[i] == '.') {
        fracFrom = ++i;
        while (i < t.size() && isDigit(t[i]))
            ++i;
        fracTo = i;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
    if (intTo == intFrom && fracTo == fracFrom)
        return TextNumber::NoNumber;
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool down = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '-' || t[i] == '+'))
            ++i;
        if (i == t.size() || !isDigit(t[i]))
            return TextNumber::NoNumber;
        // The cap keeps a long run of exponent digits from overflowing; the loop still reads them
        // all, so that the end-of-text test below holds.
        for (; i < t.size() && isDigit(t[i]); ++i)
            exponent = std::min(exponent * 10 + (t[i] - '0'), 100000LL);
        exponent = down ? -exponent : exponent;
    }
    if (i != t.size())
        return TextNumber::NoNumber;
    // The digits, the point moved by the exponent: those before it make the
    // number, the first after it rounds it.
    QByteArray digits;
    digits.reserve(intTo - intFrom + fracTo - fracFrom);
    digits.append(t.sliced(intFrom, intTo - intFrom)).append(t.sliced(fracFrom, fracTo - fracFrom));
    // For "1.25e1" the digits are "125" and the point is 1 + 1 = 2: 12 is kept, the next 5 rounds
    // it to 13.
    const long long point = (intTo - intFrom) + exponent; // digits before the point
    LongWhole v = 0;
    int kept = 0;
    for (long long k = 0; k < point; ++k) {
        // An exponent may move the point past the written digits; the gap counts as zeros, so
        // "12e3" gives 12000.
        const char d = k < digits.size() ? digits[k] : '0';
        // Leading zeros do not count towards the 38 digits, however many there are.
        if (kept == 0 && d == '0')
            continue;
        if (++kept > 38)
            return TextNumber::TooLong;
        v = v * 10 + (d - '0');
    }
    // With a negative point, as in "5e-2", the first digit dropped is an unwritten zero, so the
    // result stays 0.
    if (point >= 0 && point < digits.size() && digits[point] >= '5')
        ++v;
    // Rounding can add a digit: 38 nines followed by ".5" become 10^38, which has 39.
    if (kept == 38 && digitCount(v) > 38)
        return TextNumber::TooLong;
    // The sign comes last, so that rounding up the magnitude moves away from zero: "-2.5" gives
    // -3.
    out = negative ? -v : v;
    return TextNumber::Whole;
}

} // namespace

std::optional<FileWhole> FileWhole::of(LongWhole v)
{
    FileWhole w;
    if (v <= kMostInteger && v >= -kMostInteger) {
        w.m_integer = qint64(v);
        return w;
    }
    if (v < 0 || v >= tenTo(kFileWholeDigits))
        return std::nullopt;
    // Fills from the last digit back, so the front is padded: 9223372036854775808 becomes
    // "0009223372036854775808". The first character is then never a null byte, which is how
    // isInteger tells the two forms apart.
    for (int i = kFileWholeDigits - 1; i >= 0; --i) {
        w.m_digits[i] = char('0' + int(v % 10));
        v /= 10;
    }
    return w;
}

QVariant FileWhole::bindable() const
{
    return isInteger() ? QVariant(m_integer) : QVariant(QByteArray(m_digits, kFileWholeDigits));
}

std::optional<LongWhole> fileWholeOfDigits(QByteArrayView bytes)
{
    if (bytes.size() != kFileWholeDigits)
        return std::nullopt;
    LongWhole v = 0;
    for (const char c : bytes) {
        if (!isDigit(c))
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    // Digits that would fit an integer are refused, as accepting them would give one number two
    // forms.
    if (v <= kMostInteger)
        return std::nullopt;
    return v;
}

QByteArrayView fileWholeShown(QByteArrayView bytes)
{
    if (!fileWholeOfDigits(bytes))
        return bytes;
    qsizetype i = 0;
    // Needs no end test: fileWholeOfDigits accepted the bytes, so a digit other than zero is among
    // them.
    while (bytes[i] == '0')
        ++i;
    return bytes.sliced(i);
}

QVariant fileWholeRead(const QVariant &v)
{
    if (v.typeId() != QMetaType::QByteArray)
        return v;
    const QByteArray *bytes = static_cast<const QByteArray *>(v.constData());
    if (const auto w = fileWholeOfDigits(*bytes))
        return QVariant(longWholeText(*w));
    return v;
}

FileWhole fileWholeFor(LongWhole v, int whole, const QString &column)
{
    // The column's limit goes first, so a 23-digit number gets the column's message in a column of
    // 20 digits and the file's message in one of 30. A `whole` of 0 or less skips this test.
    if (whole > 0 && digitCount(v) > whole)
        throw DbError(DbError::Kind::BadInput, beyondColumnText(column, longWholeText(v), whole, 0));
    const auto kept = FileWhole::of(v);
    if (!kept)
        throw DbError(DbError::Kind::BadInput, DbError::beyondFileLimit(column, longWholeText(v), DbError::FileKeeps::WholeNumber));
    return *kept;
}

FileWhole fileWholeForText(QByteArrayView text, int whole, const QString &column)
{
    if (const auto digits = parseLongWhole(text, kLongWholeDigits))
        return fileWholeFor(*digits, whole, column);
    LongWhole v = 0;
    switch (wholeOfText(text, v)) {
    case TextNumber::Whole: return fileWholeFor(v, whole, column);
    case TextNumber::NoNumber: throw DbError(DbError::Kind::BadInput, DbError::noNumber(column, shownText(text)));
    case TextNumber::TooLong: break;
    }
    // No number was built for a text this long, so the message quotes the text itself.
    throw DbError(DbError::Kind::BadInput, beyondColumnText(column, shownText(text), whole, 0));
}

FileWhole fileWholeForValue(sqlite3_value *v, int whole, const QString &column)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return fileWholeFor(LongWhole(sqlite3_value_int64(v)), whole, column);
    case SQLITE_FLOAT: {
        const double r = std::round(sqlite3_value_double(v)); // half away from zero
        if (!std::isfinite(r))
            throw DbError(DbError::Kind::BadInput, DbError::noNumber(column, QString::number(sqlite3_value_double(v))));
        // The cast to 128 bits below is undefined past about 1.7e38, so larger doubles have to
        // stop here.
        if (std::fabs(r) >= 1e38)
            throw DbError(DbError::Kind::BadInput, beyondColumnText(column, QString::number(r, 'g', 17), whole, 0));
        return fileWholeFor(LongWhole(r), whole, column);
    }
    case SQLITE_BLOB: {
        const QByteArrayView bytes(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        if (const auto w = fileWholeOfDigits(bytes))
            return fileWholeFor(*w, whole, column);
        throw DbError(DbError::Kind::BadInput, DbError::noNumber(column, shownText(bytes)));
    }
    default: {
        // The text is fetched before its length, because sqlite3_value_text may convert the value
        // and so change the byte count.
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
        return fileWholeForText(QByteArrayView(p ? p : "", sqlite3_value_bytes(v)), whole, column);
    }
    }
}

bool isNumberText(QByteArrayView text)
{
    LongWhole v = 0;
    // A number too long to hold still counts as one: "1e50" gives true.
    return wholeOfText(text, v) != TextNumber::NoNumber;
}

namespace {
const QLatin1String kCheckWord("_WHOLE_");
} // namespace

QString fileWholeColumnType(const QString &column, int whole)
{
    const QString name = column.toUpper();
    // The name is pasted into the SQL text, so it must be an identifier.
    requireIdentifier(name);
    const int top = std::min(whole, kFileWholeDigits);
    // The largest blob allowed: for 20 digits, two zeros and twenty nines. From 22 digits up it is
    // all nines.
    const QString most = QString(kFileWholeDigits - top, QLatin1Char('0')) + QString(top, QLatin1Char('9'));
    // fileWholeDigitsOf and fileWholeDeclared compare this text exactly, so a changed character
    // makes them miss columns already declared with the old one.
    return QStringLiteral("INTEGER CONSTRAINT %1%2%3 CHECK (%1 IS NULL OR typeof(%1) = 'integer' AND %1 >= -9223372036854775807 "
                          "OR typeof(%1) = 'blob' AND length(%1) = %4 AND %1 > CAST('%5' AS BLOB) AND %1 <= CAST('%6' AS BLOB) "
                          "AND CAST(%1 AS TEXT) NOT GLOB '*[^0-9]*')")
        .arg(name, kCheckWord)
        .arg(whole)
        .arg(kFileWholeDigits)
        .arg(QStringLiteral("%1").arg(QLatin1String("9223372036854775807"), kFileWholeDigits, QLatin1Char('0')), most);
}

std::optional<std::pair<QString, int>> fileWholeCheckOf(const QString &checkName)
{
    // Searches from the end, since a column's name may hold the word too: "A_WHOLE_B_WHOLE_20"
    // gives "A_WHOLE_B" and 20.
    const qsizetype at = checkName.lastIndexOf(kCheckWord);
    if (at <= 0)
        return std::nullopt;
    bool ok = false;
    const int whole = checkName.mid(at + kCheckWord.size()).toInt(&ok);
    if (!ok || whole <= 18)
        return std::nullopt;
    return std::pair{checkName.left(at), whole};
}

int fileWholeDigitsOf(const QString &type, const QString &column)
{
    const QString name = column.toUpper();
    const QString lead = QStringLiteral("INTEGER CONSTRAINT ") + name + kCheckWord;
    if (!isIdentifier(name) || !type.startsWith(lead))
        return -1;
    qsizetype end = lead.size();
    while (end < type.size() && type.at(end).isDigit())
        ++end;
    bool ok = false;
    const int whole = type.mid(lead.size(), end - lead.size()).toInt(&ok);
    // The digits read are only a candidate; the type counts if the text rebuilt from them is equal
    // to the last character.
    return ok && type == fileWholeColumnType(name, whole) ? whole : -1;
}

QString fileWholeDeclared(const QString &tableSql, const QString &column)
{
    const QString name = column.toUpper();
    if (!isIdentifier(name))
        return QString();
    const QString lead = QStringLiteral("CONSTRAINT ") + name + kCheckWord;
    // A hit may lie in other text or carry another check, so the search goes on until a rebuilt
    // type is found in full.
    for (qsizetype at = tableSql.indexOf(lead); at >= 0; at = tableSql.indexOf(lead, at + 1)) {
        qsizetype end = at + lead.size();
        while (end < tableSql.size() && tableSql.at(end).isDigit())
            ++end;
        bool ok = false;
        const int whole = tableSql.mid(at + lead.size(), end - at - lead.size()).toInt(&ok);
        if (!ok)
            continue;
        const QString type = fileWholeColumnType(name, whole);
        if (tableSql.contains(type))
            return type;
    }
    return QString();
}

// Converts nothing: a double or a text gives false even if it shows a whole number, and `out` is
// then left as it was.
bool sqliteWholeOf(sqlite3_value *v, LongWhole &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: out = sqlite3_value_int64(v); return true;
    case SQLITE_BLOB:
        if (const auto w = fileWholeOfDigits(QByteArrayView(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)))) {
            out = *w;
            return true;
        }
        return false;
    default: return false;
    }
}

void sqliteWholeResult(sqlite3_context *ctx, const FileWhole &w)
{
    // SQLITE_TRANSIENT makes SQLite copy the digits, which lie inside `w` and may be gone once the
    // caller returns.
    if (w.isInteger())
        sqlite3_result_int64(ctx, w.integer());
    else
        sqlite3_result_blob(ctx, w.digits().data(), kFileWholeDigits, SQLITE_TRANSIENT);
}

namespace {

void fnWhole(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // most values: an integer of 64 bits, as it is
    if (type == SQLITE_INTEGER && sqlite3_value_int64(argv[0]) != std::numeric_limits<sqlite3_int64>::min()) {
        // Skipping the digit test is right for columns of 19 digits or more, as no 64-bit integer
        // has more than 19. The lowest one is left to fileWholeForValue, which refuses it.
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    try {
        const auto *column = reinterpret_cast<const char *>(sqlite3_value_text(argv[2]));
        sqliteWholeResult(ctx, fileWholeForValue(argv[0], sqlite3_value_int(argv[1]), QString::fromUtf8(column ? column : "")));
    } catch (const DbError &e) {
        // A C++ exception must not pass through SQLite's C code, so a DbError becomes the
        // statement's error; SQLite copies the words.
        const QByteArray words = e.text().toUtf8();
        sqlite3_result_error(ctx, words.constData(), int(words.size()));
    }
}

} // namespace

void addFileWholeFunctions(sqlite3 *handle)
{
    // SQLITE_DETERMINISTIC requires that equal arguments give equal results; fnWhole would break
    // it by reading a setting or the connection's state.
    sqlite3_create_function_v2(handle, "kovra_whole", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnWhole, nullptr, nullptr, nullptr);
}

} // namespace kovra::db
