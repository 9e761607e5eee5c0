#include "tradeimport/ReaderSteps.h"

#include "masters/ContractName.h"
#include "tradeimport/NamedSql.h"
#include "tradeimport/Validation.h"

namespace kovra::tradeimport {

void readMcxFile(ImportContext &ctx, bool speedy)
{
    const ImportRequest &req = ctx.req;
    // The speedy path counts only the clients it prices.
    ctx.out.rowCountsShown = !speedy;
    if (req.proCode.isEmpty())
        throw ImportRefusal(QStringLiteral("Missing or Invalid Trade File!"), QStringLiteral("Validate"));
    const RequiredFile file = requireFile(ctx, QStringLiteral("Missing or Invalid Trade File!"), QStringLiteral("Validate"));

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
        l.tradeNo = r.requiredTradeNumber(fTradeNo);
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
    walkFile(ctx, file, w);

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
