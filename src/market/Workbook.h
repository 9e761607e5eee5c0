#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace kovra::market {

// The first sheet of an Excel 97-2003 workbook (.xls) as typed cells: numbers
// as Decimal, dates as QDate (cells formatted as dates are dates, never text),
// text as QString, empty cells as a null QVariant. Throws a Refusal naming the
// file when it is not such a workbook.
QList<QVariantList> readFirstSheet(const QString &path, const QString &fileBox = QString());

} // namespace kovra::market
