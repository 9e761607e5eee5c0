#include "masters/ContractSpec.h"

#include "masters/ContractName.h"

#include "core/DateText.h"
#include "db/Database.h"

namespace kovra::masters {

using db::Database;

MasterCheck saveContract(Database &db, const ContractEntry &e)
{
    if (e.symbol.isEmpty())
        return MasterRefusal{QStringLiteral("Symbol is Missing!"), QStringLiteral("Text1")};
    if (e.expiry.isEmpty())
        return MasterRefusal{QStringLiteral("Expiry Date is Missing!"), QStringLiteral("Text2")};
    if (e.lot.isEmpty())
        return MasterRefusal{QStringLiteral("Multiplier is Missing!"), QStringLiteral("Text3")};
    const Decimal lot = leadingNumber(e.lot);
    if (lot.isZero())
        return MasterRefusal{QStringLiteral("Invalid Multiplier!"), QStringLiteral("Text3")};
    const QDate expiry = db.toDbDate(e.expiry);
    db::Transaction tx(db);
    if (db.exists(QStringLiteral("SELECT 1 FROM {CUCONTRACTS} WHERE INSTRUMENT_TYPE = ? AND SYMBOL = ? AND EXPIRYDATE = ? "
                                 "AND EXCHANGE = ?"),
                  {e.instrumentType, e.symbol, expiry, e.exchange}))
        return MasterRefusal{QStringLiteral("Contract Master Can't be Edited"), QString()};
    db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, COMULTIPLIER, MKTLOT, "
                           "CONTNAME, STRIKEPRICE) VALUES (?, ?, ?, ?, 1, ?, ?, 0)"),
            {e.exchange, e.instrumentType, e.symbol, expiry, QVariant::fromValue(lot),
             contractName(e.instrumentType, e.symbol, expiry)});
    tx.commit();
    return std::nullopt;
}

MasterCheck checkContractDelete(const ContractEntry &e)
{
    if (e.symbol.isEmpty())
        return MasterRefusal{QStringLiteral("Symbol is Missing!"), QStringLiteral("Text1")};
    if (e.expiry.isEmpty())
        return MasterRefusal{QStringLiteral("Expiry Date is Missing!"), QStringLiteral("Text2")};
    return std::nullopt;
}

int deleteContracts(Database &db, const ContractEntry &e)
{
    return db.exec(QStringLiteral("DELETE FROM {CUCONTRACTS} WHERE EXCHANGE = ? AND SYMBOL = ? AND EXPIRYDATE = ?"),
                   {e.exchange, e.symbol, db.toDbDate(e.expiry)});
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
    if (!q.isNull(4))
        d.lot = q.decimal(4).toString();
    return d;
}

} // namespace kovra::masters
