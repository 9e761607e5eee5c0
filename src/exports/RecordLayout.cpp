/*
 * Turns the values of one record into one line of an export file, and the collected lines into the
 * file's bytes. Layout::compose asks each field for its text through FieldDef::valueOf, which
 * reads the Record by column name and puts dates and numbers into their written form. Each value
 * is cleaned before the fields are joined, so the separators in the line are the layout's own.
 * ExportText gathers the lines as text and encodes them when bytes is called.
 */
#include "exports/RecordLayout.h"

#include "db/Query.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kovra::exports {

namespace {

// Upper case is relied on: dateText lowers a letter by adding 'a' - 'A' to it.
const char *const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
QString four(int n) { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

// Years outside 0 to 9999, padded as the number prints.
QString slowDateText(const QDate &d, DateForm form)
{
    if (!d.isValid())
        return {};
    const QString month = QString::fromLatin1(kMonths[d.month() - 1]);
    switch (form) {
    case DateForm::DdMmYyyy:
        return two(d.day()) + two(d.month()) + four(d.year());
    case DateForm::YyyyMmDd:
        return four(d.year()) + two(d.month()) + two(d.day());
    case DateForm::DdMonYyyy:
        return two(d.day()) + QLatin1Char('-') + month + QLatin1Char('-') + four(d.year());
    case DateForm::DdMonYyyyLow:
        return two(d.day()) + QLatin1Char('-') + month.toLower() + QLatin1Char('-') + four(d.year());
    case DateForm::DdSlashMmYyyy:
        return two(d.day()) + QLatin1Char('/') + two(d.month()) + QLatin1Char('/') + four(d.year());
    case DateForm::DdMonYyyyTight:
        return two(d.day()) + month + four(d.year());
    case DateForm::DdMonYyyySpaced:
        return two(d.day()) + QLatin1Char(' ') + month + QLatin1Char(' ') + four(d.year());
    case DateForm::DdMonYyyySpacedMixed:
        return two(d.day()) + QLatin1Char(' ') + month.left(1) + month.mid(1).toLower() + QLatin1Char(' ') + four(d.year());
    }
    return {};
}

} // namespace

QString dateText(const QDate &d, DateForm form)
{
    if (!d.isValid())
        return {};
    struct {
        int year, month, day;
    } ymd{};
    d.getDate(&ymd.year, &ymd.month, &ymd.day);
    const char *const month = kMonths[ymd.month - 1];
    // Written character by character: a file of positions writes one date a line.
    char buf[16];
    // The longest form, such as 05-APR-2011, takes 11 of the 16 characters; no terminator is
    // written, as fromLatin1 is given the length n.
    int n = 0;
    const auto two = [&](int v) {
        buf[n++] = char('0' + v / 10 % 10);
        buf[n++] = char('0' + v % 10);
    };
    const auto four = [&](int v) {
        buf[n++] = char('0' + v / 1000);
        buf[n++] = char('0' + v / 100 % 10);
        buf[n++] = char('0' + v / 10 % 10);
        buf[n++] = char('0' + v % 10);
    };
    const auto mon = [&](bool lower, bool mixed) {
        for (int i = 0; i < 3; ++i) {
            const char c = month[i];
            // Mixed keeps the first letter and lowers the rest: APR becomes Apr.
            buf[n++] = (lower || (mixed && i > 0)) ? char(c - 'A' + 'a') : c;
        }
    };
    const auto sep = [&](char c) { buf[n++] = c; };
    // Must come before a digit is written: four gives the thousands one character, so for the year
    // 12011 it would compute '0' + 12, which is no digit.
    if (ymd.year < 0 || ymd.year > 9999)
        return slowDateText(d, form); // not a trading year: as the padded number prints it
    switch (form) {
    case DateForm::DdMmYyyy:
        // The comma operator runs these calls from left to right, so they fill buf in the order
        // written.
        two(ymd.day), two(ymd.month), four(ymd.year);
        break;
    case DateForm::YyyyMmDd:
        four(ymd.year), two(ymd.month), two(ymd.day);
        break;
    case DateForm::DdMonYyyy:
        two(ymd.day), sep('-'), mon(false, false), sep('-'), four(ymd.year);
        break;
    case DateForm::DdMonYyyyLow:
        two(ymd.day), sep('-'), mon(true, false), sep('-'), four(ymd.year);
        break;
    case DateForm::DdSlashMmYyyy:
        two(ymd.day), sep('/'), two(ymd.month), sep('/'), four(ymd.year);
        break;
    case DateForm::DdMonYyyyTight:
        two(ymd.day), mon(false, false), four(ymd.year);
        break;
    case DateForm::DdMonYyyySpaced:
        two(ymd.day), sep(' '), mon(false, false), sep(' '), four(ymd.year);
        break;
    case DateForm::DdMonYyyySpacedMixed:
        two(ymd.day), sep(' '), mon(false, true), sep(' '), four(ymd.year);
        break;
    default:
        return {};
    }
    return QString::fromLatin1(buf, n);
}

QString numberText(const Decimal &value)
{
    QString s = value.toString();
    // The test includes the point, so a plain 0 stays "0" and 10.5 is not touched.
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

QString Record::key(const QString &name)
{
    // A character beyond ASCII goes to toUpper as well, since this loop cannot tell its case.
    // Returned unchanged, the name shares its buffer with the caller's, which find relies on.
    for (const QChar c : name)
        if (c.unicode() >= 0x80 || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return name.toUpper();
    return name;
}

namespace {

bool sameName(const QString &a, const QString &b)
{
    // Shared strings have the same buffer and need no comparison of their characters.
    return a.size() == b.size()
           && (a.constData() == b.constData() || std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
}

} // namespace

const QVariant *Record::find(const QString &name) const
{
    // The few values of a line were all set under upper-case names, as the
    // layouts write them: a name is looked up as it stands first, and put in
    // upper case only when it is not found so.
    if (m_many.isEmpty()) {
        if (const QVariant *v = inFew(name))
            return v;
    }
    // A hash given to the constructor is taken with its keys as they are, so they must be in upper
    // case to be found here.
    const QString k = key(name);
    // The same buffer means key changed nothing, and inFew has already missed this name; a second
    // search would end the same.
    if (m_many.isEmpty())
        return k.constData() == name.constData() ? nullptr : inFew(k);
    const auto found = m_many.constFind(k);
    return found == m_many.cend() ? nullptr : &found.value();
}

const QVariant *Record::inFew(const QString &k) const
{
    for (const auto &[name, value] : m_few)
        if (sameName(name, k))
            return &value;
    return nullptr;
}

void Record::set(const QString &name, const QVariant &value)
{
    if (m_many.isEmpty()) {
        // Tried with the name as given first, so that setting a known upper-case name again skips
        // the conversion.
        for (auto &[n, v] : m_few)
            if (sameName(n, name)) {
                v = value;
                return;
            }
    }
    const QString k = key(name);
    if (m_many.isEmpty()) {
        for (auto &[n, v] : m_few)
            if (sameName(n, k)) {
                v = value;
                return;
            }
        // Up to 16 names stay in the list. The 17th new name moves them all to the hash, and from
        // then on m_many being non-empty sends find and set there.
        if (m_few.size() < kFew) {
            m_few.emplace_back(k, value);
            return;
        }
        for (auto &[n, v] : m_few)
            m_many.insert(std::move(n), std::move(v));
        m_few.clear();
    }
    m_many.insert(k, value);
}

QString Record::text(const QString &name) const
{
    const QVariant *v = find(name);
    return !v || v->isNull() ? QString() : v->toString();
}

QDate Record::date(const QString &name) const { return db::Query::toDate(value(name)); }

QString Record::number(const QString &name) const
{
    // A column the record lacks gives a null here too, so it is written as an empty field and not
    // converted.
    const QVariant v = value(name);
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
        return {};
    return numberText(Decimal::fromVariant(v));
}

QString FieldDef::valueOf(const Record &r) const
{
    switch (kind) {
    case Kind::Empty:
        return {};
    case Kind::Constant:
        return text;
    case Kind::Column:
        return r.text(text);
    case Kind::Date:
        return dateText(r.date(text), form);
    case Kind::Number:
        return r.number(text);
    case Kind::Derived:
        // The function must be set: calling an empty std::function throws.
        return derive(r);
    }
    return {};
}

Layout::Layout(QString name, QChar separator, int fields)
    : m_name(std::move(name)), m_separator(separator), m_fields(fields), m_set(fields, false)
{}

Layout &Layout::at(int position, FieldDef field)
{
    if (position < 1 || position > m_fields.size())
        throw std::logic_error(QStringLiteral("%1: no field %2").arg(m_name).arg(position).toStdString());
    // m_set is kept apart from the field's content, so a field set to an empty constant counts as
    // set too.
    if (m_set.at(position - 1))
        throw std::logic_error(QStringLiteral("%1: field %2 set twice").arg(m_name).arg(position).toStdString());
    m_fields[position - 1] = std::move(field);
    m_set[position - 1] = true;
    return *this;
}

QStringList Layout::values(const Record &r) const
{
    QStringList out;
    out.reserve(m_fields.size());
    for (const FieldDef &f : m_fields)
        out.append(f.valueOf(r));
    return out;
}

Layout::Line Layout::compose(const Record &r) const
{
    Line line;
    line.text.reserve(m_fields.size() * 8);
    // Separators go between fields, so 58 fields give 57 of them, and an empty last field leaves
    // the line ending in one.
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            line.text += m_separator;
        bool changed = false;
        line.text += cleanValue(m_fields.at(i).valueOf(r), m_separator, &changed);
        line.cleaned = line.cleaned || changed;
    }
    return line;
}

QString cleanValue(const QString &value, QChar separator, bool *changed)
{
    const auto unsafe = [separator](QChar c) { return c == separator || c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    // Nearly every value is clean: it is handed back shared, never copied.
    const bool any = std::any_of(value.cbegin(), value.cend(), unsafe);
    if (changed)
        *changed = any;
    if (!any)
        return value;
    QString out = value;
    // One blank for each character keeps the length: a CR LF pair becomes two blanks.
    for (QChar &c : out)
        if (unsafe(c))
            c = QLatin1Char(' ');
    return out;
}

void ExportText::addLine(const QString &line)
{
    m_text += line;
    m_text += QLatin1String("\r\n");
    ++m_lines;
}

QByteArray ExportText::bytes() const
{
    if (m_encoding == Encoding::SingleByte)
        return m_text.toLatin1();
    QByteArray out;
    out.reserve(2 + m_text.size() * 2);
    out.append(char(0xFF)).append(char(0xFE));
    for (const QChar c : m_text) {
        // Low byte first: U+20AC is written as AC 20. A character outside the 16-bit range is
        // already two units in the QString and goes out as two.
        const char16_t u = c.unicode();
        out.append(char(u & 0xFF)).append(char(u >> 8));
    }
    return out;
}

} // namespace kovra::exports
