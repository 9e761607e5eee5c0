#pragma once

#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::tradeimport {

// The masters whose duplicate rows make the import's single-row look-ups fail.
enum class DuplicateKind { Contract, ShortCode, ClosingRate, UserId };

struct DuplicateList {
    QStringList headings;
    QList<QStringList> rows;
};

// The duplicates of one exchange: every copy of a contract but one, every
// client holding a short code another client holds, each contract with two
// closing prices on the date, each terminal code stored twice with one
// record type.
DuplicateList duplicates(db::Database &db, DuplicateKind kind, const QString &exchange, const QDate &date = QDate());

} // namespace kovra::tradeimport
