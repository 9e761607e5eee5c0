#pragma once

#include "core/PlainFile.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace kovra::accounts {

// The first sheet of a workbook, by the file's kind: an Excel 97-2003 book
// (.xls) or an Office Open XML book (.xlsx). Cells come by position: numbers
// as Decimal, cells formatted as dates as QDate, text as QString, empty cells
// as a null QVariant; a row's trailing empty cells may be missing. Throws a
// Refusal naming the file (focus `fileBox`) when it cannot be read (one not
// there in the reader's `missing` words, what stands there in its place
// named after them), or when a cell holds more than market::kMaxCellText
// characters (naming the cell, before its text is held whole).
QList<QVariantList> readWorkbookFirstSheet(const QString &path, const MissingFileWords &missing, const QString &fileBox = QString());

} // namespace kovra::accounts
