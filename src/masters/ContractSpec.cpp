/*
 * Adds, deletes and looks up contracts in CUCONTRACTS from the texts of an entry form. Input that
 * cannot be used is turned away by throwing a Refusal that carries the message and the column
 * concerned. Saving only ever inserts: a contract that already exists is refused, not updated.
 * Names come from contractName, so a saved contract can be found again by the name built from the
 * same parts.
 */
#include "masters/ContractSpec.h"

#include "masters/ContractName.h"

#include "common/MasterHold.h"
#include "core/DateText.h"
#include "db/Database.h"

namespace kovra::masters {

using db::Database;

namespace contract_spec {

// Throws instead of returning an invalid date, so callers use the result unchecked.
QDate expiryOf(const ContractEntry &e)
{
    const auto d = DateText::parse(e.expiry);
    if (!d)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("EXPIRYDATE"));
    return *d;
}

} // namespace contract_spec

void saveContract(Database &db, const ContractEntry &e)
{
    if (e.symbol.isEmpty())
        throw Refusal(QStringLiteral("Symbol is Missing!"), QStringLiteral("SYMBOL"));
    if (e.expiry.isEmpty())
        throw Refusal(QStringLiteral("Expiry Date is Missing!"), QStringLiteral("EXPIRYDATE"));
    if (e.lot.isEmpty())
        throw Refusal(QStringLiteral("Multiplier is Missing!"), QStringLiteral("MKTLOT"));
    // Text after the number is ignored: "1000 units" gives 1000. Text without a leading number
    // gives 0, which the sign check below refuses.
    const Decimal lot = leadingNumber(e.lot);
    // A lot is a count of units: zero or less is no lot.
    if (lot.sign() <= 0)
        throw Refusal(QStringLiteral("Invalid Multiplier!"), QStringLiteral("MKTLOT"));
    const QDate expiry = contract_spec::expiryOf(e);
    const QString name = contractName(e.instrumentType, e.symbol, expiry);
    const QString found = QStringLiteral("SELECT 1 FROM {CUCONTRACTS} WHERE INSTRUMENT_TYPE = ? AND SYMBOL = ? AND EXPIRYDATE = ? "
                                         "AND EXCHANGE = ?");
    const QVariantList binds{e.instrumentType, e.symbol, expiry, e.exchange};
    // as committed before the hold: a contract found only under it came meanwhile
    const bool before = db.exists(found, binds);
    // The order matters: the transaction opens, the master is held, and only then is the contract
    // looked for again, since another user may have added it after the first look.
    db::Transaction tx(db);
    // Built ahead because two places throw it: the repeated look and the duplicate-key handler. It
    // needs the earlier result to tell a contract that was there before from one saved meanwhile.
    const Refusal stored(SavedMeanwhileText(QStringLiteral("Contract Master Can't be Edited"), before,
                                            HoldMaster(db, QStringLiteral("CUCONTRACTS"), {e.exchange, name})));
    if (db.exists(found, binds))
        throw stored;
    try {
        // The entered lot goes to MKTLOT, while COMULTIPLIER is fixed at 1 and STRIKEPRICE at 0.
        db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, COMULTIPLIER, MKTLOT, "
                               "CONTNAME, STRIKEPRICE) VALUES (?, ?, ?, ?, 1, ?, ?, 0)"),
                {e.exchange, e.instrumentType, e.symbol, expiry, QVariant::fromValue(lot), name});
    } catch (const db::DbError &error) {
        // The exchange's contract of that name came from its contract file meanwhile.
        if (error.kind() == db::DbError::Kind::DuplicateKey)
            throw stored;
        // Other database errors pass through unchanged, and the commit is not reached.
        throw;
    }
    tx.commit();
}

void checkContractDelete(const ContractEntry &e)
{
    if (e.symbol.isEmpty())
        throw Refusal(QStringLiteral("Symbol is Missing!"), QStringLiteral("SYMBOL"));
    if (e.expiry.isEmpty())
        throw Refusal(QStringLiteral("Expiry Date is Missing!"), QStringLiteral("EXPIRYDATE"));
    // Called only for its throw on an unreadable date; the result is dropped.
    contract_spec::expiryOf(e);
}

int deleteContracts(Database &db, const ContractEntry &e)
{
    // Runs the checks first, so an incomplete entry throws before anything is deleted.
    checkContractDelete(e);
    // Rows are matched on the four key fields, not on CONTNAME, and the lot plays no part.
    return db.exec(QStringLiteral("DELETE FROM {CUCONTRACTS} WHERE EXCHANGE = ? AND INSTRUMENT_TYPE = ? AND SYMBOL = ? "
                                  "AND EXPIRYDATE = ?"),
                   {e.exchange, e.instrumentType, e.symbol, contract_spec::expiryOf(e)});
}

std::optional<ContractDetails> findContract(Database &db, const QString &exchange, const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    auto q = db.query(QStringLiteral("SELECT SYMBOL, EXPIRYDATE, INSTRUMENT_TYPE, CONTNAME, MKTLOT FROM {CUCONTRACTS} "
                                     "WHERE CONTNAME = ? AND EXCHANGE = ?"),
                      {name, exchange});
    if (!q.next())
        return std::nullopt;
    ContractDetails d{q.text(0), DateText::format(q.date(1)), q.text(2), q.text(3), QString()};
    // A NULL lot leaves the text empty instead of showing a number.
    if (!q.isNull(4))
        d.lot = q.decimal(4).toString();
    return d;
}

} // namespace kovra::masters
