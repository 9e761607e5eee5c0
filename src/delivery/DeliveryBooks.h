#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace kovra::db {
class Database;
}

namespace kovra::delivery {

// The accounts of an exchange that the delivery postings write to.
struct ExchangeAccounts {
    QString clearingMember, clearingBank, premium, serviceTax, lst, cst, brokerage;
};
// The exchange's accounts; refuses an exchange without its parameters row.
ExchangeAccounts exchangeAccounts(db::Database &db, const QString &exchange);
// The code, or a refusal naming the account the exchange lacks.
QString requireAccount(const QString &code, const QString &what, const QString &exchange);

// Who wrote a row and when: the stamp of ledger lines and log rows.
struct Stamp {
    QDate date;
    QString time, user, machine;
};
Stamp stampOf(db::Database &db, const QString &user, const QString &machine);

// A row of the delivery log: what was done (ACTION) to which delivery, and
// how many rows it wrote or removed.
struct DeliveryLogRow {
    QVariant controlNo; // null: none
    QString action, exchange;
    QDate day;
    QString clientCode, billNo;
    qint64 rows = 0;
};
void logDelivery(db::Database &db, const DeliveryLogRow &row, const Stamp &stamp);
// Who last deleted or changed the delivery or allocation of a control number
// and when, as the delivery log has it: " (deleted by OP2 on 16-06-2025 at
// 10:30:00)"; empty when the log has no such row.
QString removedBy(db::Database &db, const QVariant &controlNo);

inline QVariant amount(const Decimal &d) { return QVariant::fromValue(d); }

} // namespace kovra::delivery
