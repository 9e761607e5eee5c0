#include "exports/RecordLayout.h"

#include "db/Query.h"

#include <algorithm>
#include <stdexcept>

namespace kovra::exports {

namespace {

const char *const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
QString four(int n) { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

} // namespace

QString dateText(const QDate &d, DateForm form)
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

QString numberText(const Decimal &value)
{
    QString s = value.toString();
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

QString Record::text(const QString &name) const
{
    const QVariant v = value(name);
    return v.isNull() ? QString() : v.toString();
}

QDate Record::date(const QString &name) const { return db::Query::toDate(value(name)); }

QString Record::number(const QString &name) const
{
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
    const QStringList v = values(r);
    qsizetype length = v.size();
    for (const QString &s : v)
        length += s.size();
    line.text.reserve(length);
    for (int i = 0; i < v.size(); ++i) {
        if (i > 0)
            line.text += m_separator;
        bool changed = false;
        line.text += cleanValue(v.at(i), m_separator, &changed);
        line.cleaned = line.cleaned || changed;
    }
    return line;
}

QString cleanValue(const QString &value, QChar separator, bool *changed)
{
    const auto unsafe = [separator](QChar c) { return c == separator || c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    // Nearly every value is clean: it is handed back shared, never copied.
    const bool any = value.contains(separator) || value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
    if (changed)
        *changed = any;
    if (!any)
        return value;
    QString out = value;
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
        const char16_t u = c.unicode();
        out.append(char(u & 0xFF)).append(char(u >> 8));
    }
    return out;
}

} // namespace kovra::exports
