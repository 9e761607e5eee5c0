#pragma once

#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QString>

namespace kovra {

// The opening-balance ledger row of an account's amount on an exchange:
// dated the day before the financial year begins (both dates), a negative
// amount a debit balance and a positive one a credit balance, bill number
// "OPN", segment the exchange and "-SX".
struct OpeningEntry {
    QDate date;
    Decimal debit, credit;
    QString billNo, segment;
};
OpeningEntry openingEntry(const QString &exchange, const Decimal &amount, const QDate &finYrFrom);

// Creates or changes the opening-balance ledger row ("Op.Balance") of an
// account on an exchange, dated the day before the financial year begins. A
// negative amount is a debit balance, a positive one a credit balance. An
// existing row keeps its date and control number; only its amounts change.
// An account that is not in the account master is refused (a Refusal)
// and nothing is written.
void SaveOpeningBalance(db::Database &db, const QString &exchange, const QString &account, const Decimal &amount,
                        const QDate &finYrFrom);

} // namespace kovra
