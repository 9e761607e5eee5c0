#pragma once

#include "core/Decimal.h"

#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::span {

// One row of the exposure margin percentages as the grid shows it; id 0 for
// a row added in the grid and not saved yet.
struct ExposureRow {
    qint64 id = 0;
    QString instrument;
    QString lotSize;
    QString percent;
    QString type; // "FUTCUR" or "OPTCUR"
};

// The rows whose instrument begins with the filter (every row when empty), by instrument, type and key.
QList<ExposureRow> exposureRows(db::Database &db, const QString &filter);

struct ExposureSave {
    int inserted = 0;
    int updated = 0;
    int deleted = 0;
};

// Saves the grid in one transaction: new rows inserted, loaded rows updated by
// their key, the deleted keys removed. Rows without an instrument are passed
// over; a row without a type, or a value wider than its column, is refused
// (naming the row) before anything is written.
ExposureSave saveExposureRows(db::Database &db, const QList<ExposureRow> &rows, const QList<qint64> &deleted);

} // namespace kovra::span
