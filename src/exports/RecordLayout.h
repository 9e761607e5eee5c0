#pragma once

#include "core/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>

namespace kovra::exports {

// The record writer of the export files that go to exchanges and terminals:
// a layout is a list of fields by position, each a constant, a column of the
// record, a date or number of a column in a set form, or a value derived from
// the record; fields are joined by the layout's separator without quoting.
// Lines are composed here from the values a query returned, never as text
// built in SQL, so that both engines write the same bytes.

// The date forms of the files. Months are English whatever the locale.
enum class DateForm {
    DdMmYyyy,     // 05042011
    YyyyMmDd,     // 20110405
    DdMonYyyy,    // 05-APR-2011
    DdMonYyyyLow, // 05-apr-2011
    DdSlashMmYyyy, // 05/04/2011
    DdMonYyyyTight, // 05APR2011
    DdMonYyyySpaced, // 05 APR 2011
    DdMonYyyySpacedMixed // 05 Apr 2011
};
// Empty for an invalid date.
QString dateText(const QDate &date, DateForm form);

// A number as the database writes it as text by default: no padding, no
// thousands separators, no trailing zeros, and a value below 1 without its
// leading zero (0.5 -> ".5", -0.25 -> "-.25").
QString numberText(const Decimal &value);

// One client's (or one header's) values: the columns a query returned, by
// upper-case name, and the values the exporter derives (the client code of
// the chosen code type, the parts of the name).
class Record {
public:
    Record() = default;
    explicit Record(QHash<QString, QVariant> values) : m_many(std::move(values)) {}

    void set(const QString &name, const QVariant &value);
    QVariant value(const QString &name) const
    {
        const QVariant *v = find(name);
        return v ? *v : QVariant();
    }
    bool has(const QString &name) const { return find(name) != nullptr; }
    // As stored; null reads as empty.
    QString text(const QString &name) const;
    // Leading and trailing blanks cut.
    QString trimmed(const QString &name) const { return text(name).trimmed(); }
    QDate date(const QString &name) const;
    // Null reads as an empty text.
    QString number(const QString &name) const;

private:
    // The name in upper case; a name already so (as the layouts write them) as it is.
    static QString key(const QString &name);
    const QVariant *find(const QString &name) const;
    const QVariant *inFew(const QString &key) const;

    // A record of a line's dozen values is searched through in a list (a
    // hash of each name would cost more); one of a whole table's columns by
    // a hash.
    static constexpr qsizetype kFew = 16;
    QList<std::pair<QString, QVariant>> m_few;
    QHash<QString, QVariant> m_many;
};

// A field of a layout.
struct FieldDef {
    enum class Kind { Empty, Constant, Column, Date, Number, Derived };
    Kind kind = Kind::Empty;
    QString text;   // the constant, or the column
    DateForm form = DateForm::DdMmYyyy;
    std::function<QString(const Record &)> derive;

    static FieldDef constant(const QString &text) { return {Kind::Constant, text, {}, {}}; }
    // The column's value as stored.
    static FieldDef column(const QString &name) { return {Kind::Column, name, {}, {}}; }
    static FieldDef date(const QString &name, DateForm form) { return {Kind::Date, name, form, {}}; }
    // The column's number in the database's default text form.
    static FieldDef number(const QString &name) { return {Kind::Number, name, {}, {}}; }
    static FieldDef derived(std::function<QString(const Record &)> fn) { return {Kind::Derived, {}, {}, std::move(fn)}; }

    QString valueOf(const Record &r) const;
};

// A line's layout: its fields by position, from 1, and its separator.
class Layout {
public:
    // A layout of `fields` fields, all empty until set.
    Layout(QString name, QChar separator, int fields);

    // Sets the field at `position` (1 to the field count); a position set
    // twice or outside the layout is a programming error and throws.
    Layout &at(int position, FieldDef field);
    // Convenience: a column or a constant by position.
    Layout &column(int position, const QString &name) { return at(position, FieldDef::column(name)); }
    Layout &constant(int position, const QString &text) { return at(position, FieldDef::constant(text)); }

    const QString &name() const { return m_name; }
    QChar separator() const { return m_separator; }
    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef &field(int position) const { return m_fields.at(position - 1); }

    // The values of a record's line, in order, as composed (before cleaning).
    QStringList values(const Record &r) const;

    struct Line {
        QString text;
        // A value held the separator or a line break, which would have shifted
        // the regulator's fields: each became a blank.
        bool cleaned = false;
    };
    Line compose(const Record &r) const;

private:
    QString m_name;
    QChar m_separator;
    QList<FieldDef> m_fields;
    QList<bool> m_set;
};

// A value made safe for a field: each separator, carriage return and line
// feed becomes a blank. `changed` tells whether any did.
QString cleanValue(const QString &value, QChar separator, bool *changed = nullptr);

// The bytes of a text file: lines ended by CR LF, in the system's single-byte
// code page (a character it lacks becomes "?") or in UTF-16, little-endian,
// with a byte-order mark.
enum class Encoding { SingleByte, Utf16LeBom };
class ExportText {
public:
    explicit ExportText(Encoding encoding = Encoding::SingleByte) : m_encoding(encoding) {}
    void addLine(const QString &line);
    int lineCount() const { return m_lines; }
    QByteArray bytes() const;

private:
    Encoding m_encoding;
    QString m_text;
    int m_lines = 0;
};

} // namespace kovra::exports
