#include "masters/ClientDelete.h"

#include "db/Database.h"

namespace kovra::masters::ClientDelete {

bool remove(db::Database &db, const QString &shownCode, const QString &cashMarginAccount, const QString &dailyMarginAccount,
            Messages &messages)
{
    const QString code = shownCode.trimmed();
    if (code.isEmpty())
        return false;
    if (db.exists(QStringLiteral("SELECT 1 FROM {CUTRNMAST} WHERE CLIENTCODE = ?"), {code})) {
        messages.validation(QStringLiteral("Transactions Exists for this client!"));
        return false;
    }
    // The margin heads go with the client, so their own entries block the delete as well.
    const QString ledger = QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE PARTY_CD = ? AND COALESCE(NARR, ' ') <> 'Op.Balance'");
    for (const QString &party : {code, cashMarginAccount, dailyMarginAccount})
        if (!party.isEmpty() && db.exists(ledger, {party})) {
            messages.validation(QStringLiteral("Financial Entries Exists for this client!"));
            return false;
        }
    if (!messages.ask(QStringLiteral("Are you sure to delete?"), QStringLiteral("Confirmation")))
        return false;

    db::Transaction transaction(db);
    for (const QString &party : {code, cashMarginAccount, dailyMarginAccount}) {
        if (party.isEmpty())
            continue;
        db.exec(QStringLiteral("DELETE FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {party});
        db.exec(QStringLiteral("DELETE FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = ?"), {party});
        db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE PARTY_CD = ? AND NARR = 'Op.Balance'"), {party});
    }
    db.exec(QStringLiteral("DELETE FROM {CUPARTYMST_STATUS} WHERE CODE = ?"), {code});
    db.exec(QStringLiteral("DELETE FROM {BANKDETAILS} WHERE CLIENTCODE = ?"), {code});
    db.exec(QStringLiteral("DELETE FROM {CLIENT_LIST} WHERE CODE = ?"), {code});
    transaction.commit();
    messages.information(QStringLiteral("Client Details Removed Successfully"));
    return true;
}

} // namespace kovra::masters::ClientDelete
