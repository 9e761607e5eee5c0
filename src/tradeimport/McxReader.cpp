#include "tradeimport/ReaderSteps.h"

#include "masters/ContractName.h"
#include "tradeimport/NamedSql.h"
#include "tradeimport/Validation.h"

namespace kovra::tradeimport {

clients::LegResolver legResolver(ImportContext &ctx)
{
    const ImportRequest &r = ctx.req;
    return clients::LegResolver(ctx.db, {ctx.sliceExchange, ctx.sliceDate, r.tradeDate, r.exchange, r.memberId, r.proCode},
                                [&ctx](const QString &c) { ctx.caption(c); });
}

void clientsFromTradingMembers(ImportContext &ctx, const QString &exchange) { legResolver(ctx).tradingMembers(exchange); }


// The own trades of CTCL ids that the terminal master does not list are left
// out (a company's setting); the trades left out are listed for review.
void dropUnlistedOwnTrades(ImportContext &ctx)
{
    if (!ctx.settings.DeleteUnlistedCtclOwnTrades)
        return;
    NamedSql v;
    v.set(QStringLiteral("sx"), ctx.sliceExchange).set(QStringLiteral("sd"), ctx.sliceDate).set(QStringLiteral("exchange"), ctx.req.exchange);
    const QString unlisted = QStringLiteral(
        " W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND W.IMP_FLAG IS NULL AND W.CLIENTCODE IS NULL AND W.ORGCLIENTID = W.TMID "
        "AND W.CTCLID IS NOT NULL AND SUBSTR(W.CTCLID, 1, 12) NOT IN (SELECT SUBSTR(B.CTCLID, 1, 12) FROM {CUBRANCHFILE} B "
        "WHERE B.EXCHANGE = :exchange AND B.CTCLID IS NOT NULL) ");
    QStringList dropped;
    auto q = v.query(ctx.db, QStringLiteral("SELECT W.TRADENO, W.ORDERNO, W.USERID, W.CTCLID FROM {IMPORTLEGS} W WHERE ") + unlisted
                                 + QStringLiteral(" ORDER BY W.TRADENO, W.ORDERNO, W.IMP_ID"));
    while (q.next())
        dropped << QStringLiteral("  trade %1, order %2, user id %3, CTCL id %4").arg(q.text(0), q.text(1), q.text(2), q.text(3));
    if (dropped.isEmpty())
        return;
    v.exec(ctx.db, QStringLiteral("DELETE FROM {IMPORTLEGS} WHERE IMP_ID IN (SELECT W.IMP_ID FROM {IMPORTLEGS} W WHERE ") + unlisted
                       + QStringLiteral(")"));
    ctx.out.notes << QStringLiteral("%1 own trades of CTCL ids the terminal master does not list were left out:").arg(dropped.size());
    ctx.out.notes += dropped;
}

// The MCX readers map the clients themselves and transfer at once.
ValidationResult mapAndTransfer(ImportContext &ctx, bool speedy, clients::McxProAccount proAccount)
{
    // Legs that were all written with the client the steps would give them
    // (and alone in the slice) leave the steps nothing to do.
    if (ctx.mcxClientCodes && ctx.everyLegHasAClient())
        return contractValuesAndTransfer(ctx);
    dropUnlistedOwnTrades(ctx);
    legResolver(ctx).mcxTerminalClients(ctx.req.shortNameBasis, speedy, ctx.settings.ExtraProTmId, ctx.settings.ExtraProClientId,
                                        proAccount);
    return contractValuesAndTransfer(ctx);
}

ValidationResult contractValuesAndTransfer(ImportContext &ctx)
{
    const ImportRequest &r = ctx.req;
    const CompanySettings &s = ctx.settings;
    db::Database &db = ctx.db;
    NamedSql v;
    v.set(QStringLiteral("sx"), ctx.sliceExchange)
        .set(QStringLiteral("sd"), ctx.sliceDate)
        .set(QStringLiteral("date"), r.tradeDate)
        .set(QStringLiteral("exchange"), r.exchange);
    const QString waiting = QStringLiteral(" W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND W.IMP_FLAG IS NULL ");

    // Contract values. Legs written with their contract's values (and alone
    // in the slice) hold them already, unless a contract lacks its multiplier
    // (the legs were written with 1 for it, these steps give none).
    ctx.caption(QStringLiteral("Updating Multiplier"));
    if (!ctx.everyLegHoldsItsContract()
        || v.exists(db, QStringLiteral("SELECT 1 FROM {CUCONTRACTS} C WHERE C.EXCHANGE = :exchange AND C.COMULTIPLIER IS NULL"))) {
        v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET MULTIPLIER = (SELECT C.COMULTIPLIER FROM {CUCONTRACTS} C "
                                  "WHERE C.CONTNAME = W.SECURITYNAME AND C.EXCHANGE = :exchange) WHERE ")
                       + waiting + QStringLiteral(" AND W.TRADE_DATE = :date"));
        v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET TRN_QTY = W.UNIT * (SELECT COALESCE(C.MKTLOT, 1000) FROM {CUCONTRACTS} C "
                                  "WHERE C.CONTNAME = W.SECURITYNAME AND C.EXCHANGE = :exchange) WHERE ")
                       + waiting + QStringLiteral(" AND W.TRADE_DATE = :date AND W.UNIT IS NOT NULL"));
    }

    // The transfer.
    ValidationResult result;
    const QVariant trfmain = db.scalar(QStringLiteral("SELECT COALESCE(TRFMAIN, '-') FROM {CUPARA} WHERE EXCHANGE = ?"), {r.exchange});
    if (trfmain.isNull())
        throw ImportRefusal(QStringLiteral("The exchange %1 has no parameters").arg(r.exchange));
    if (trfmain.toString() != QLatin1String("Y")) {
        ctx.out.notes << QStringLiteral("The trades wait in the day's legs for transfer (\"Direct Transfer to MAIN\" is off).");
        return result;
    }
    ctx.caption(QStringLiteral("Transferring to Main"));
    QStringList blank;
    // Legs written with their clients, whose mapping steps were left out
    // (see mapAndTransfer), have none blank.
    if (!(ctx.mcxClientCodes && ctx.everyLegHasAClient())) {
        auto q = v.query(db, QStringLiteral("SELECT DISTINCT W.ORGCLIENTID, W.USERID FROM {IMPORTLEGS} W WHERE ") + waiting
                                 + QStringLiteral(" AND W.CLIENTCODE IS NULL ORDER BY 1, 2"));
        while (q.next())
            blank << q.text(0) + QLatin1Char('\t') + q.text(1);
    }
    if (!blank.isEmpty())
        throw ImportRefusal(QStringLiteral("Blank Client Code Exist! Transfer is Cancelled"), QStringLiteral("Validate"),
                            Messages::Icon::Information, blank);
    TransferArgs args;
    args.sliceExchange = ctx.sliceExchange;
    args.sliceDate = ctx.sliceDate;
    args.brokerCode = r.brokerCode;
    args.memberId = r.memberId;
    args.tradeDate = r.tradeDate;
    args.exchange = r.exchange;
    args.caption = [&ctx](const QString &c) { ctx.caption(c); };
    args.listClients = r.calculateBrokerage;
    args.priceBooked = ctx.priceAtTransfer();
    result.transfer = TransferImportedTrades(db, args, s);
    result.transferred = true;
    ctx.out.booked += result.transfer.booked();
    ctx.out.notes += result.transfer.notes;
    ctx.out.transferred = true;
    return result;
}


void readMcxFile(ImportContext &ctx, bool speedy)
{
    const ImportRequest &req = ctx.req;
    // The speedy path counts only the clients it prices.
    ctx.out.rowCountsShown = !speedy;
    if (req.proCode.isEmpty())
        throw ImportRefusal(QStringLiteral("Missing or Invalid Trade File!"), QStringLiteral("Validate"));
    requireFile(ctx, QStringLiteral("Missing or Invalid Trade File!"), QStringLiteral("Validate"));

    const FileLayout &L = mcxTradeLayout();
    const int fTradeNo = L.at("TRADENO"), fStatus = L.at("TRADESTATUS"), fType = L.at("INSTRUMENT_TYPE"),
              fSymbol = L.at("SYMBOL"), fExpiry = L.at("EXPIRYDATE"), fStrike = L.at("TEMP2"), fOption = L.at("TEMP3"),
              fUser = L.at("USERID"), fSide = L.at("BUYSELLIND"), fQty = L.at("TRN_QTY"), fPrice = L.at("TRADEPRICE"),
              fClient = L.at("ORGCLIENTID"), fTmid = L.at("TMID"), fDate = L.at("TRADEDATE"), fOrder = L.at("ORDERNO"),
              fOrderDate = L.at("ORDERDATE"), fCtcl = L.at("CTCLID");
    const MemberLists lists = MemberLists::load(ctx.db, QStringLiteral("MCX"), true);
    // Row by row the terminal user id is compared with the 'A' rows' codes as
    // the file and the master write them, leading zeros included.
    QSet<QString> listedUsers;
    bool userFilter = false;
    if (!speedy) {
        auto q = ctx.db.query(QStringLiteral("SELECT BRANCHCODE FROM {CUBRANCHFILE} WHERE RECORDTYPE = 'A' AND EXCHANGE = 'MCX'"));
        while (q.next()) {
            userFilter = true;
            listedUsers.insert(q.text(0).trimmed());
        }
    }

    ctx.caption(speedy ? QStringLiteral("Loading from File..") : QStringLiteral("Importing From File"));
    FileWalk w;
    w.layout = &L;
    // Row by row a trade is the whole record of 35 fields; the loader of the
    // speedy path takes a record that ends after its order date.
    w.fieldsNeeded = speedy ? fOrderDate + 1 : fCtcl + 1;
    w.countRejects = speedy;
    w.recordDate = [=](const Record &r) { return r.date(fDate, 11); };
    w.legs = [&, speedy](const Record &r, QList<Leg> &out) {
        Leg l;
        l.tradeNo = r.requiredWhole(fTradeNo);
        l.tradeStatus = r.text(fStatus).trimmed();
        l.instrumentType = r.text(fType);
        l.symbol = r.text(fSymbol);
        l.expiry = r.date(fExpiry);
        const QString option = r.text(fOption);
        l.optionType = optionTypeOf(option, false);
        // Row by row a future's strike is 0; the speedy path keeps the
        // strike field as the file gives it, 0 only when it is empty.
        l.strike = option.isEmpty() && !speedy ? Decimal(0) : r.numberOr(fStrike, 0);
        l.userId = r.text(fUser);
        if (speedy) {
            const int side = sideOf(r, fSide);
            l.lots = r.requiredWhole(fQty) * side;
            l.buySell = side > 0 ? QStringLiteral("1") : QStringLiteral("2"); // without the blanks of the file
        } else {
            // Row by row only an indicator of exactly "1" buys: "2", a blank
            // and " 1" (with its blank) sell, and the indicator is kept
            // trimmed, so " 1" is a sale stored with the indicator "1". Any
            // other value is no side at all and refuses the file.
            const QByteArrayView side = r.raw(fSide);
            const QByteArrayView bare = trimmed(side);
            if (!(bare.isEmpty() || bare == "1" || bare == "2"))
                r.fail(fSide, QStringLiteral("\"%1\" is neither 1 (buy) nor 2 (sell)").arg(QString::fromLatin1(bare)));
            l.lots = side == "1" ? r.requiredWhole(fQty) : -r.requiredWhole(fQty);
            l.buySell = QString::fromLatin1(bare);
        }
        l.price = r.requiredNumber(fPrice);
        l.orgClientId = r.text(fClient);
        l.tmid = r.text(fTmid);
        l.tradeDate = r.date(fDate, 11);
        l.tradeTime = r.from(fDate, 13);
        // Row by row the order number keeps every one of its up to 21
        // digits; the speedy path's loader takes 16.
        l.orderNo = speedy ? LongWhole(r.requiredWhole(fOrder)) : r.requiredLongWhole(fOrder, 21);
        l.orderTime = r.from(fOrderDate, 13);
        l.ctclId = r.count() > fCtcl ? r.text(fCtcl) : QString();
        // The speedy path's loader stores the CTCL id as a number of at most
        // 16 digits: leading zeros go, and a text that is no number is refused.
        if (speedy && !l.ctclId.trimmed().isEmpty())
            l.ctclId = longWholeText(r.requiredLongWhole(fCtcl, 16));
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        l.exchange = QStringLiteral("MCX");
        // The speedy path leaves the flag empty, as its loader does; nothing
        // that prices the day's legs reads it.
        if (!speedy)
            l.brokFlag = QStringLiteral("NN");
        l.sourceLine = r.line();
        // The speedy path leaves out trades of status 16; row by row they
        // are imported like any other.
        if ((speedy && l.tradeStatus == QLatin1String("16")) || l.userId.isEmpty())
            return;
        if (speedy ? !lists.passes(l.userId, l.orgClientId, QString(), false)
                   : ((userFilter && !listedUsers.contains(l.userId)) || (lists.hasClients && !lists.clients.contains(l.orgClientId))))
            return;
        out << l;
    };
    walkFile(ctx, w);

    if (speedy)
        clientsFromTradingMembers(ctx, req.exchange);
    const QStringList missing = missingContracts(ctx, QStringLiteral("MCX"));
    if (!missing.isEmpty())
        refuseMissingContracts(missing);
    const ValidationResult v = mapAndTransfer(ctx, speedy);
    // Row by row the box keeps the imported count unless a client was priced.
    importBrokerage(ctx, v, speedy ? ClientCountBox::Clients : ClientCountBox::Priced);
}

} // namespace kovra::tradeimport
