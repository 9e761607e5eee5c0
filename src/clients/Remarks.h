#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::clients {

// A standard remark: a number the operator chooses and its narration (CUREMARKMST).
struct RemarkSeries {
    qint64 number = 0;
    QString narration;
};

// A client's remark of one series on one day, with a copy of the series'
// narration and of the client's name as they stood (CUREMARK_DETAIL).
struct DatedRemark {
    QString code;
    QString name;
    QDate date;
    qint64 number = 0;
    QString narration;
    QString note;
};

// A series number typed into `field`: empty gives nothing; text that is not
// a whole number is refused naming the box.
std::optional<qint64> seriesNumber(const QString &typed, const QString &field);

// The series by number; only `number`'s when given.
QList<RemarkSeries> remarkSeries(db::Database &db, std::optional<qint64> number = std::nullopt);
std::optional<RemarkSeries> seriesOf(db::Database &db, qint64 number);
// Adds a series. Refuses a blank narration and a number already used
// ("Remark Record Exist!"), naming `numberField` / `narrationField`.
void saveSeries(db::Database &db, const RemarkSeries &s, const QString &numberField = {}, const QString &narrationField = {});
// Removes the series (its dated remarks keep their copies); the rows removed.
int deleteSeries(db::Database &db, qint64 number);

// The dated remarks of a client (of every client when `code` is empty), by
// date, then series.
QList<DatedRemark> datedRemarks(db::Database &db, const QString &code);
// Adds a dated remark. Refuses a missing code, date or series number, and a
// remark of that series already saved for the client on that day ("Remark
// Record Exist!"), also when another operator saved it a moment before.
void saveRemark(db::Database &db, const DatedRemark &r);
// Removes the client's remark of that series on that day; the rows removed.
int deleteRemark(db::Database &db, const QString &code, const QDate &date, qint64 number);

} // namespace kovra::clients
