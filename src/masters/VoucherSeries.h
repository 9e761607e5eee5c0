#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// The voucher types that number by series.
const QStringList &seriesVoucherTypes(); // "JV", "BPV", "BRV"

struct SeriesRow {
    QString series;
    QString monthly; // "N": one running number; "Y" or empty: restarts every month
};

// The series of a voucher type, by series name; an empty flag reads "Y".
QList<SeriesRow> seriesOf(db::Database &db, const QString &voucherType);

// Replaces the series of a voucher type by `rows`, in one transaction. Rows
// without a series are passed over (not the end of the list). A series must
// fit the voucher's series column and appear once; the flag is "Y", "N" or
// empty. A refusal names the grid line (1 = the first). Returns the rows saved.
int saveSeries(db::Database &db, const QString &voucherType, const QList<SeriesRow> &rows);

} // namespace kovra::masters
