#pragma once

#include "positions/NetPosGrid.h"
#include "report/ColumnTable.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QString>

namespace kovra::reports {

// The two layouts of the confirmation grid. The client-block layout (each
// client's trades closed by "Client Net") is the company setting
// ConfGridClientNetFirms ("DORSY*" unless set); every other company gets the
// standard layout (a section per client and trade date, closed by
// "** G Client Totals", and "* Totals" at the end).
bool confGridClientBlocks(const QString &companyName, const QString &companyKey);

struct ConfGridTitles {
    QString company, add1, add2, add3, add4;
    QString exchange; // the confirmation's own exchange choice
};

// The grid of the confirmation rows (confirmationRows): six heading rows,
// then the body from row 6, the rows taken by client, trade date, time and
// serial so that a client is never split. Totals add the exact values; a
// missing value counts 0.
positions::NetPosSheet layConfGrid(const report::ColumnTable &rows, const ConfGridTitles &titles, bool clientBlocks);
positions::NetPosSheet layConfGrid(const report::ReportTable &rows, const ConfGridTitles &titles, bool clientBlocks);

// "DAV_Trade_Confirmation<ddmmyyyy>.csv" of the confirmation's first date.
QString confGridFileName(const QDate &from);
// The sheet as CSV (every row, the empty row-header column left out), written whole.
void writeConfGridCsv(const QString &path, const positions::NetPosSheet &sheet);

} // namespace kovra::reports
