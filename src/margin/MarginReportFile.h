#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// "Export ": the exchange's client margin reporting file of a day, from the
// day's MG13 margin rows with the deposits worked out.
struct ReportFileInput {
    QDate marginDate;
    QString exchange;        // "NSE", "BSE", "USE"
    QString path;            // the file to write ("Export File")
    bool newFormat = true;   // "New Format"
    bool interestFutures = false;
};

// Rows the file reports whose deposit (negative as nil) is below their
// margin: what the "Short Margin Cases Exist!" question is about.
int shortReportRows(db::Database &db, const ReportFileInput &in);

// The file's bytes (Latin-1, CR LF lines), one line per reported row in the
// order of client code. Refuses an empty date, an exchange the layout has no
// lines for, an NSE layout without the trading member id it flags own-account
// lines by, and a day without rows to report: an empty file is never written.
QByteArray marginReportBytes(db::Database &db, const ReportFileInput &in, int *lines = nullptr);

struct ReportFileResult {
    int lines = 0;
    QString path;
    QString message() const;
};
// Writes a reporting file's bytes whole (replacing one of the name) through
// the document writer; an empty path is refused.
ReportFileResult writeReportFileBytes(const QString &path, const std::function<QByteArray(int *lines)> &bytes);
// Writes the file whole (replacing one of the name) through the document writer.
ReportFileResult writeMarginReportFile(db::Database &db, const ReportFileInput &in);

} // namespace kovra::margin
