#include "common/OpeningBalance.h"
#include "core/Refusal.h"

#include "common/Lookups.h"
#include "db/Dialect.h"

namespace kovra {

void SaveOpeningBalance(db::Database &db, const QString &exchange, const QString &account, const Decimal &amount,
                        const QDate &finYrFrom)
{
    using db::DbError;
    if (!finYrFrom.isValid())
        throw Refusal(QStringLiteral("The financial year is not known"));
    if (exchange.isEmpty())
        throw Refusal(QStringLiteral("No exchange given for the opening balance"));
    if (!ClientExists(db, account))
        throw Refusal(QStringLiteral("The account code \"%1\" does not exist; the opening balance is not saved").arg(account));
    const Decimal debit = amount.sign() < 0 ? -amount : Decimal(0);
    const Decimal credit = amount.sign() > 0 ? amount : Decimal(0);
    const QVariant d = QVariant::fromValue(debit), c = QVariant::fromValue(credit);
    db::Transaction tx(db);
    const int changed = db.exec(QStringLiteral("UPDATE {PARTYTRN} SET DEBIT = ?, CREDIT = ? "
                                               "WHERE PARTY_CD = ? AND NARR = 'Op.Balance' AND EXCHANGE = ?"),
                                {d, c, account, exchange});
    if (changed == 0) {
        const QDate day = finYrFrom.addDays(-1);
        const QString dp = db.dialect().dateParam();
        db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (WDATE, PARTY_CD, NARR, DEBIT, CREDIT, TRN_TYPE, VALUE_DATE, CONTROLNO, "
                               "EXCHANGE, BILLNO, SEGMENT) VALUES (%1, ?, 'Op.Balance', ?, ?, 'O', %1, {NEXTVAL}, ?, 'OPN', ?)")
                    .arg(dp),
                {day, account, d, c, day, exchange, QString(exchange + QStringLiteral("-SX"))});
    }
    tx.commit();
}

} // namespace kovra
