#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include "margin/MarginReportFile.h"

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// "Export ": the MCX (MSEI) client margin reporting file of a day, one line
// per MG13 margin row of exchange MCX with the deposit worked out.
struct MseiFileInput {
    QDate marginDate;
    QString path;           // "Export File"
    bool newFormat = false; // "New Format": 16 fields, else 14
};

// Rows of the day whose stored deposit (a negative one as it is) is below
// their margin, of every file type but MG16 and MG17: what the "Short Margin
// Cases Exist!" question is about.
int mseiShortRows(db::Database &db, const MseiFileInput &in);

// The file's bytes (Latin-1, CR LF lines, no header), one line per MG13 row
// in the order the rows were imported. Refuses an empty date, an exchange
// without its member id (own-account lines are told by it) and a day
// without rows: an empty file is never written.
QByteArray mseiMarginFileBytes(db::Database &db, const MseiFileInput &in, int *lines = nullptr);

using MseiFileResult = ReportFileResult;
// Writes the file whole, replacing one of the name, through the document writer.
MseiFileResult writeMseiMarginFile(db::Database &db, const MseiFileInput &in);

} // namespace kovra::margin
