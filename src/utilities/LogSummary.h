#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

namespace kovra::db {
class Database;
}

namespace kovra::utilities {

// The kinds of change the client and voucher change logs record, in the order
// the log summary shows them: "New", "Change", "Deleted".
enum class LogChange { New = 0, Change = 1, Deleted = 2 };
// The log's STATUS word of a kind: "ADD", "CHANGE", "DELETE".
QString logStatus(LogChange change);

// The six counts of one day: clients' logged saves over every exchange, and
// vouchers (distinct control and voucher number pairs) of one exchange, each
// by kind.
struct LogCounts {
    std::array<qint64, 3> clients{};
    std::array<qint64, 3> vouchers{};
};
// No day (an empty summary date) counts nothing.
LogCounts logCounts(db::Database &db, const QDate &day, const QString &exchange);

// A list's range: both days given, the last not before the first; a Refusal
// naming the box at fault otherwise. Checked before a list is read.
void checkLogRange(const QDate &from, const QDate &to, const QString &fromBox, const QString &toBox);

// The columns of the three lists: headings and display patterns.
struct LogColumn {
    QString heading;
    QString pattern;
};
QList<LogColumn> clientLogColumns();
QList<LogColumn> voucherLogColumns();
QList<LogColumn> clientDetailColumns();

// The logged client saves of the kind whose day lies in the range, of every
// exchange, by name (then code and instant).
QList<QVariantList> clientLogRows(db::Database &db, const QDate &from, const QDate &to, LogChange change);
// The logged voucher lines of the exchange and kind in the range, by day,
// voucher and control number.
QList<QVariantList> voucherLogRows(db::Database &db, const QString &exchange, const QDate &from, const QDate &to,
                                   LogChange change);
// One client's logged saves of the kind in the range that logged its settings
// of the exchange at the same instant, earliest first. Refuses a missing code.
QList<QVariantList> clientDetailRows(db::Database &db, const QString &code, const QString &exchange, const QDate &from,
                                     const QDate &to, LogChange change);

// The cells a save changed against the one before it: (row, column) from 0,
// every cell of a row whose shown text differs from the cell above. The first
// row, and rows without a code (column 0), are never marked.
QList<QPair<int, int>> changedCells(const QList<QStringList> &shownRows);

} // namespace kovra::utilities
