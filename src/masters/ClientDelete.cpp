/*
 * Deletes one client together with up to two margin accounts, once no trades or real ledger
 * entries stand in the way. `check` only reads and throws a Refusal at the first obstacle.
 * `remove` repeats those checks itself, copies the client's rows to the logs, then deletes table
 * by table and commits last.
 */
#include "masters/ClientDelete.h"

#include "db/Database.h"

namespace kovra::masters::ClientDelete {

void check(db::Database &db, const QString &shownCode, const QString &cashMarginAccount, const QString &dailyMarginAccount)
{
    const QString code = shownCode.trimmed();
    if (code.isEmpty())
        throw Refusal(QStringLiteral("Enter Client Code"), QStringLiteral("PAR_CODE"));
    // Trades are looked up under the client code alone; the margin accounts are tested only
    // against the ledger below.
    if (db.exists(QStringLiteral("SELECT 1 FROM {CUTRNMAST} WHERE CLIENTCODE = ?"), {code}))
        throw Refusal(QStringLiteral("Transactions Exists for this client!"));
    // The margin heads go with the client, so their own entries block the delete as well.
    const QString ledger = QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE PARTY_CD = ? AND COALESCE(NARR, ' ') <> 'Op.Balance'");
    // An empty margin account means there is none and is skipped. COALESCE makes a ledger row with
    // a null NARR count as a real entry; a plain `<>` would pass over it.
    for (const QString &party : {code, cashMarginAccount, dailyMarginAccount})
        if (!party.isEmpty() && db.exists(ledger, {party}))
            throw Refusal(QStringLiteral("Financial Entries Exists for this client!"));
}

void remove(db::Database &db, const QString &shownCode, const QString &cashMarginAccount, const QString &dailyMarginAccount,
            const ClientSaveContext &context)
{
    check(db, shownCode, cashMarginAccount, dailyMarginAccount);
    const QString code = shownCode.trimmed();
    db::Transaction transaction(db);
    // Logging comes before the deletes, while the rows to be copied still exist.
    ClientSave::logClientRows(db, code, QString(), QStringLiteral("DELETE"), context);
    for (const QString &party : {code, cashMarginAccount, dailyMarginAccount}) {
        if (party.isEmpty())
            continue;
        db.exec(QStringLiteral("DELETE FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {party});
        db.exec(QStringLiteral("DELETE FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = ?"), {party});
        db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE PARTY_CD = ? AND NARR = 'Op.Balance'"), {party});
    }
    // These three tables are cleared for the client's own code only, so they stand outside the
    // loop.
    db.exec(QStringLiteral("DELETE FROM {CUPARTYMST_STATUS} WHERE CODE = ?"), {code});
    db.exec(QStringLiteral("DELETE FROM {BANKDETAILS} WHERE CLIENTCODE = ?"), {code});
    db.exec(QStringLiteral("DELETE FROM {CLIENT_LIST} WHERE CODE = ?"), {code});
    transaction.commit();
}

} // namespace kovra::masters::ClientDelete
