/*
 * Turns a signed opening amount into a debit or credit ledger row and stores it.
 * SaveOpeningBalance checks its input first, then updates the account's existing row or, when the
 * update touches none, inserts a new one in the same transaction.
 */
#include "common/OpeningBalance.h"
#include "core/Refusal.h"

#include "common/Lookups.h"
#include "db/Dialect.h"

namespace kovra {

OpeningEntry openingEntry(const QString &exchange, const Decimal &amount, const QDate &finYrFrom)
{
    OpeningEntry e;
    e.date = finYrFrom.addDays(-1);
    // The amount lands on one side without its sign: -250 gives debit 250 and credit 0. Zero
    // leaves both sides 0, and such a row is still written.
    e.debit = amount.sign() < 0 ? -amount : Decimal(0);
    e.credit = amount.sign() > 0 ? amount : Decimal(0);
    e.billNo = QStringLiteral("OPN");
    e.segment = exchange + QStringLiteral("-SX");
    return e;
}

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
    const OpeningEntry e = openingEntry(exchange, amount, finYrFrom);
    const QVariant d = QVariant::fromValue(e.debit), c = QVariant::fromValue(e.credit);
    db::Transaction tx(db);
    // The row is found by account, narration and exchange, not by date, so a row dated for another
    // financial year is changed too.
    const int changed = db.exec(QStringLiteral("UPDATE {PARTYTRN} SET DEBIT = ?, CREDIT = ? "
                                               "WHERE PARTY_CD = ? AND NARR = 'Op.Balance' AND EXCHANGE = ?"),
                                {d, c, account, exchange});
    if (changed == 0) {
        const QString dp = db.dialect().dateParam();
        // The entry's date is bound twice, as WDATE and as VALUE_DATE.
        db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (WDATE, PARTY_CD, NARR, DEBIT, CREDIT, TRN_TYPE, VALUE_DATE, CONTROLNO, "
                               "EXCHANGE, BILLNO, SEGMENT) VALUES (%1, ?, 'Op.Balance', ?, ?, 'O', %1, {NEXTVAL}, ?, ?, ?)")
                    .arg(dp),
                {e.date, account, d, c, e.date, exchange, e.billNo, e.segment});
    }
    tx.commit();
}

} // namespace kovra
