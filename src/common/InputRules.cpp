#include "common/InputRules.h"

#include "core/DateText.h"
#include "core/Decimal.h"
#include "core/Refusal.h"

#include <QRegularExpression>
#include <QVariant>

namespace kovra {

namespace {
QString g_checkedDate;

QString twoDigits(const QString &s) { return s.size() == 1 ? QLatin1Char('0') + s : s; }
} // namespace

QString RebuildDateText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return text;
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression separated(QStringLiteral("^([0-9]{1,2})[-/.]([0-9]{1,2})[-/.]([0-9]{2}|[0-9]{4})$"));
    if (digitsOnly.match(t).hasMatch()) {
        if (t.size() == 6)
            return t.left(2) + QLatin1Char('-') + t.mid(2, 2) + QStringLiteral("-20") + t.mid(4);
        if (t.size() == 8)
            return t.left(2) + QLatin1Char('-') + t.mid(2, 2) + QLatin1Char('-') + t.mid(4);
        return text;
    }
    const auto m = separated.match(t);
    if (m.hasMatch()) {
        const QString year = m.captured(3).size() == 2 ? QStringLiteral("20") + m.captured(3) : m.captured(3);
        return twoDigits(m.captured(1)) + QLatin1Char('-') + twoDigits(m.captured(2)) + QLatin1Char('-') + year;
    }
    return text;
}

bool IsValidDate(QString &text)
{
    text = RebuildDateText(text);
    if (text.isEmpty() || DateText::parse(text)) {
        g_checkedDate = text;
        return true;
    }
    return false;
}

const QString &CheckedDate() { return g_checkedDate; }

QString CheckedDateText(const QString &text, const QString &field, const QString &invalid)
{
    QString t = text;
    if (!IsValidDate(t))
        throw Refusal(invalid, field);
    return t;
}

bool IsNumericText(const QString &text) { return text.trimmed().isEmpty() || Decimal::parse(text).has_value(); }

QString PadLong(qint64 value, int width)
{
    const QString s = QString::number(value);
    return QString(qMax(0, width - static_cast<int>(s.size()) + 1), QLatin1Char(' ')) + s;
}

QString PadDouble(double value, int width)
{
    const QString s = QString::number(value, 'g', 15);
    return QString(qMax(0, width - static_cast<int>(s.size()) + 1), QLatin1Char(' ')) + s;
}

QString PadText(QString &text, int width)
{
    text += QString(qMax(0, width - static_cast<int>(text.size()) + 1), QLatin1Char(' '));
    return text;
}

bool IsValidPan(const QVariant &pan)
{
    const QString raw = pan.toString();
    if (pan.isNull() || raw.trimmed().isEmpty() || raw.size() != 10)
        return false;
    for (int i = 0; i < 5; ++i)
        if (raw.at(i).isDigit())
            return false;
    if (raw.at(9).isDigit())
        return false;
    bool ok = false;
    raw.mid(5, 4).trimmed().toDouble(&ok);
    return ok;
}

} // namespace kovra
