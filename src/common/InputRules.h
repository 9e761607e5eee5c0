#pragma once

#include <QString>

class QVariant;

namespace kovra {

// Rebuilds what an operator typed into a date box as "dd-mm-yyyy":
// 010424 -> 01-04-2024, 01042024 -> 01-04-2024, 1-4-24 and 1/4/2024 -> 01-04-2024.
// Text that cannot be read as day, month and year comes back unchanged.
QString RebuildDateText(const QString &text);

// Rebuilds `text` in place; true when it is empty or a real date, in which case
// CheckedDate() holds it. On false CheckedDate() keeps its previous value.
bool IsValidDate(QString &text);
// The normalised text left by the last successful IsValidDate.
const QString &CheckedDate();
// A date box checked as it is left: its text rebuilt as "dd-mm-yyyy" (empty
// stays empty); a text that is no date is refused with `invalid` ("Invalid
// Date!" unless told) under "Validate", focusing `field`, and the box keeps
// it as typed.
QString CheckedDateText(const QString &text, const QString &field, const QString &invalid = QStringLiteral("Invalid Date!"));

// Empty, or a plain decimal number ("12.50", "-3", ".5").
bool IsNumericText(const QString &text);

// Fixed-width columns of text reports: a number right-aligned in width + 1
// characters, a text left-aligned in width + 1 (nothing is ever cut).
QString PadLong(qint64 value, int width);
QString PadDouble(double value, int width);
QString PadText(QString &text, int width);

// Ten characters: a non-digit in positions 1 to 5 and 10, a number in 6 to 9.
bool IsValidPan(const QVariant &pan);

} // namespace kovra
