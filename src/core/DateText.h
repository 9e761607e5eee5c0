#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace kovra {

// The "dd-mm-yyyy" text in which dates travel through the forms and files.
namespace DateText {

// Exactly two-digit day, two-digit month, four-digit year, "-" between; a real date.
std::optional<QDate> parse(QStringView text);
QString format(const QDate &date);
// The open end of a date range.
QDate openEnd();

// Who did something and when, as a refusal names them: "OP7 on 16-06-2025
// at 10:30:00"; "another operator" for no user, and no "on"/"at" part for
// an unknown date or time.
QString whoAndWhen(const QString &user, const QDate &date, const QTime &time = QTime());
QString whoAndWhen(const QString &user, const QDateTime &at);

} // namespace DateText
} // namespace kovra
