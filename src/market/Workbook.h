#pragma once

#include "core/PlainFile.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace kovra::market {

// The first sheet of an Excel 97-2003 workbook (.xls) as typed cells: numbers
// as Decimal, dates as QDate (cells formatted as dates are dates, never text),
// text as QString, empty cells as a null QVariant. Throws a Refusal naming the
// file when it is not such a workbook, or one of its cells holds more than
// kMaxCellText characters (naming the cell).
//
// The workbook is read by the helper program kovra-xls-reader in a child
// process under a time and a memory limit, its cells handed back as data: a
// damaged file that crashes or stalls the .xls library, or makes it take too
// much memory, is refused and never reaches this program's memory. A file
// not there is refused in the reader's `missing` words.
QList<QVariantList> readFirstSheet(const QString &path, const MissingFileWords &missing, const QString &fileBox = QString());

// How a workbook is read: the helper program and its limits.
struct XlsReader {
    QString program;           // empty: xlsReaderProgram()
    int seconds = 60;          // wall-clock time the reading may take
    qint64 memoryBytes = qint64(1) << 30; // address space the helper may take
};
QList<QVariantList> readFirstSheet(const XlsReader &reader, const QString &path, const MissingFileWords &missing,
                                   const QString &fileBox = QString());

// The most characters a cell's text may hold as the workbook readers take
// cells: the bound of a line of the one line reader. A cell past it is
// refused, naming it, before its text is held whole.
inline constexpr qsizetype kMaxCellText = 64 * 1024;
// "B3" for the row 2 and the column 1, counted from 0.
QString cellName(qint64 row, qint64 column);
// "its cell B3 is longer than 65536 characters", why a workbook is not read.
QString cellTooLongReason(qint64 row, qint64 column);

// The helper: the one $KOVRA_XLS_READER names, else kovra-xls-reader beside
// the program, else the one this build made; empty when none is found.
QString xlsReaderProgram();

} // namespace kovra::market
