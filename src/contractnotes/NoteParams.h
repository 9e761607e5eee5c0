#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::contractnotes {

// The texts contract notes print about the firm that are not master data:
// columns of the exchange parameters (CUPARA), keyed by column name.
//
// These belong to one exchange's row (signatories, addresses, PAN, place,
// grievance mail) ...
const QStringList &exchangeNoteColumns();
// ... and these are the same on every exchange's row (compliance officer and
// corporate office).
const QStringList &companyNoteColumns();

// The stored values of an exchange; empty when the exchange has no row.
QMap<QString, QString> LoadNoteParams(db::Database &db, const QString &exchange);

// Saves the exchange's columns into its row and the company columns into
// every row, in one transaction; the texts are stored as given (an empty text
// stores nothing). Refused, before anything is written, when the exchange has
// no parameter row or a text is longer than its column (the refusal names the
// column).
void SaveNoteParams(db::Database &db, const QString &exchange, const QMap<QString, QString> &values);

} // namespace kovra::contractnotes
