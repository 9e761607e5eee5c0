#include "tradeimport/ReaderSteps.h"
#include "schema/TradeTables.h"

#include "common/ExchangeParams.h"
#include "db/DbError.h"
#include "masters/ContractName.h"
#include "tradeimport/Validation.h"

namespace kovra::tradeimport {

void readPositionFile(ImportContext &ctx)
{
    const ImportRequest &req = ctx.req;
    db::Database &db = ctx.db;
    // Exercise and assignment rows are booked in the trade table at once,
    // whatever "Direct Transfer to MAIN" says: their legs are a slice of
    // their own, so that no other waiting trade of the day goes with them.
    ctx.setSlice(ImportContext::exerciseSlice(req.exchange));
    if (req.fileName.trimmed().isEmpty())
        throw ImportRefusal(QStringLiteral("Specify the file to import."), QStringLiteral("Information"));
    const RequiredFile file = requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));

    // Exercise and assignment trades of the day are booked once: in the trade
    // table, or waiting among the day's legs.
    ctx.caption(QStringLiteral("Checking Duplicate Trades"));
    if (db.exists(QStringLiteral("SELECT 1 FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND TRADESTATUS IN ('EX', 'AS') AND ")
                                  + schema::positionRowsSql()
                                  + QStringLiteral(" AND (EXPIRYDATE IS NULL OR EXPIRYDATE <> TRADE_DATE)"),
                  {req.tradeDate})
        || db.exists(QStringLiteral("SELECT 1 FROM {STORED:IMPORTLEGS} W WHERE ") + ctx.slice(QStringLiteral("W"))
                         + QStringLiteral("AND W.TRADESTATUS IN ('EX', 'AS') AND COALESCE(W.IMP_FLAG, 'Y') = 'Y'"),
                     ctx.sliceBinds()))
        throw ImportRefusal(QStringLiteral("Trade File Already Imported!"));

    // The valid client codes and the broker code of each for the mirrored rows.
    QHash<QString, QString> valid;
    bool listed = false;
    {
        auto q = db.query(QStringLiteral("SELECT BRANCHCODE, BROKERCODE FROM {CUBRANCHFILE} WHERE RECORDTYPE = 'V' AND EXCHANGE = ?"),
                          {req.exchange});
        while (q.next()) {
            listed = true;
            if (valid.contains(q.text(0)) && valid.value(q.text(0)) != q.text(1))
                throw db::DbError(db::DbError::Kind::TooManyRows,
                                  QStringLiteral("single-row subquery returns more than one row: two valid-code records of %1").arg(q.text(0)));
            valid.insert(q.text(0), q.text(1));
        }
    }
    QString clearingMember = GetClearingMemberId(db, req.exchange);
    if (clearingMember.isEmpty())
        clearingMember = req.brokerCode;
    // The clients by code, or by short name.
    QHash<QString, QString> clients;
    QSet<QString> sharedShortNames;
    {
        auto q = db.query(req.shortNameBasis ? QStringLiteral("SELECT SHORTNM, PAR_CODE FROM {CUPARTYMST} WHERE SHORTNM IS NOT NULL")
                                             : QStringLiteral("SELECT PAR_CODE, PAR_CODE FROM {CUPARTYMST}"));
        while (q.next()) {
            if (clients.contains(q.text(0)))
                sharedShortNames.insert(q.text(0));
            clients.insert(q.text(0), q.text(1));
        }
    }

    const FileLayout &L = ps03Layout();
    const int fDate = L.at("POSITIONDATE"), fTmid = L.at("TMID"), fClient = L.at("CLIENTCODE"), fType = L.at("INSTRUMENT_TYPE"),
              fSymbol = L.at("SYMBOL"), fExpiry = L.at("EXPIRYDATE"), fStrike = L.at("STRIKEPRICE"), fOption = L.at("OPTIONTYPE"),
              fExercised = L.at("EXERCISEDQTY"), fAssigned = L.at("ASSIGNEDQTY"), fSettle = L.at("SETTLEMENTPRICE"),
              fValue = L.at("EXASVALUE");
    qint64 mirrors = 0;
    FileWalk w;
    w.layout = &L;
    w.fieldsNeeded = 37;
    w.duplicateTest = false;
    w.recordDate = [=](const Record &r) { return r.date(fDate); };
    w.legs = [&](const Record &r, QList<Leg> &out) {
        const QDate expiry = r.date(fExpiry);
        const Decimal value = r.requiredNumber(fValue);
        const Decimal exercised = r.numberOr(fExercised, 0);
        const Decimal assigned = r.numberOr(fAssigned, 0);
        const Decimal strike = r.numberOr(fStrike, 0);
        const Decimal settle = r.numberOr(fSettle, 0);
        // Exercise and assignment on the expiry date itself are not taken from the file.
        if (expiry == ctx.req.tradeDate || value.isZero())
            return;
        // One serial for each line taken, drawn whether or not the line is
        // listed: the row and its mirror share it.
        const qint64 serial = db.nextSequences(1).first();
        const QString client = r.text(fClient);
        if (listed && !valid.contains(client))
            return;
        Leg l;
        l.tradeNo = 0;
        l.orderNo = 0;
        l.tradeDate = r.date(fDate);
        l.instrumentType = r.text(fType);
        l.symbol = r.text(fSymbol);
        l.expiry = expiry;
        l.strike = strike;
        l.optionType = r.text(fOption);
        l.price = (strike - settle).abs();
        l.tradeTime = QStringLiteral("00:00:00");
        const Decimal qty = (assigned - exercised).roundHalfEven(0);
        l.units = qty;
        l.tradeStatus = qty.sign() < 0 ? QStringLiteral("EX") : QStringLiteral("AS");
        l.tmid = r.text(fTmid);
        l.orgClientId = client;
        if (!client.isEmpty()) {
            if (sharedShortNames.contains(client))
                throw db::DbError(db::DbError::Kind::TooManyRows,
                                  QStringLiteral("single-row subquery returns more than one row: the short name %1 of two clients").arg(client));
            l.clientCode = clients.value(client);
        }
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        l.bookTypeName = QStringLiteral("03");
        l.openClose.clear();
        l.brokFlag = QStringLiteral("NN");
        l.exchange = req.exchange;
        l.sourceLine = r.line();
        l.serial = serial;
        l.pairSerial = serial;
        out << l;
        // The mirrored row on the broker's side.
        Leg m = l;
        m.tradeStatus = qty.sign() < 0 ? QStringLiteral("AS") : QStringLiteral("EX");
        m.units = Decimal(0) - qty;
        m.tmid.clear();
        m.brokFlag.clear();
        m.serial.reset(); // a serial of its own: the table's key; the pair's in PAIR_SLNO
        const QString broker = valid.value(client);
        m.clientCode = broker.isEmpty() ? clearingMember : broker;
        out << m;
        ++mirrors;
    };
    ctx.caption(QStringLiteral("Importing From File"));
    walkFile(ctx, file, w);
    ctx.out.imported -= mirrors;
    ctx.counts();

    ctx.caption(QStringLiteral("Opening New Contracts"));
    OpenCont(ctx);
    ctx.pricesBooked = false; // its trades are booked unpriced
    // The validation still refuses rows without a client code (as for every
    // booking of this program) rather than book a trade of nobody.
    DoValidate(ctx, false, true);
}

} // namespace kovra::tradeimport
