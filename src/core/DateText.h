#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace kovra {

// The "dd-mm-yyyy" text in which dates travel through the forms and files.
namespace DateText {

// Exactly two-digit day, two-digit month, four-digit year, "-" between; a real date.
std::optional<QDate> parse(QStringView text);
QString format(const QDate &date);
// The open end of a date range.
QDate openEnd();

} // namespace DateText
} // namespace kovra
