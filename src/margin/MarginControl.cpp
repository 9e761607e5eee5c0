/*
 * Finds the dates on which a control account's CDSMarg postings stay open, and reads and stores
 * the EXCL_ELM flag kept per exchange in CUPARA.
 */
#include "margin/MarginControl.h"

#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::margin {

using db::Database;

QList<OpenMargin> openMargins(Database &db, const QString &exchange, const QString &controlAccount, const QDate &upTo)
{
    QList<OpenMargin> out;
    if (!upTo.isValid())
        return out;
    // Netting is done per date: 500 credited and 500 debited on one day cancel and the day is left
    // out, while 500 against 450 is listed with 50.
    auto q = db.query(QStringLiteral("SELECT TR_DATE, PARTY_CD, SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) AS BAL "
                                     "FROM {PARTYTRN} WHERE TR_DATE <= ? AND PARTY_CD = ? AND EXCHANGE = ? AND BILLNO = 'CDSMarg' "
                                     "GROUP BY TR_DATE, PARTY_CD "
                                     "HAVING SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) <> 0 ORDER BY TR_DATE"),
                      {upTo, controlAccount, exchange});
    while (q.next())
        out << OpenMargin{q.date(0), q.text(1), q.decimal(2)};
    return out;
}

std::optional<QString> excludeElmFlag(Database &db, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT COALESCE(EXCL_ELM, 'N') FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    // No row is kept apart from a null flag, which reads as N.
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

void saveExcludeElmFlag(Database &db, const QString &exchange, const QString &flag)
{
    if (flag != QLatin1String("Y") && flag != QLatin1String("N"))
        throw Refusal(QStringLiteral("Choose Y or N."), QStringLiteral("Combo2"));
    db::Transaction tx(db);
    // The count of updated rows shows whether the exchange has a parameter row; none is created
    // here, and the refusal leaves before the commit.
    if (db.exec(QStringLiteral("UPDATE {CUPARA} SET EXCL_ELM = ? WHERE EXCHANGE = ?"), {flag, exchange}) == 0)
        throw Refusal(QStringLiteral("The exchange %1 has no parameters: nothing was saved.").arg(exchange), QStringLiteral("Combo5"));
    tx.commit();
}

} // namespace kovra::margin
