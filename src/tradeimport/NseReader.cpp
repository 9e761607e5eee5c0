#include "tradeimport/ReaderSteps.h"

#include "masters/ContractName.h"
#include "tradeimport/NamedSql.h"
#include "tradeimport/Validation.h"

namespace kovra::tradeimport {

void readNseFile(ImportContext &ctx, bool speedy)
{
    const ImportRequest &req = ctx.req;
    // The speedy path counts only the clients it prices.
    ctx.out.rowCountsShown = !speedy;
    if (!speedy && req.fileName.trimmed().isEmpty())
        throw ImportRefusal(QStringLiteral("Specify the file to import."), QStringLiteral("Information"));
    const RequiredFile file = requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));

    const FileLayout &L = nseTradeLayout();
    const int fTradeNo = L.at("TRADENO"), fStatus = L.at("TRSTATUS"), fSymbol = L.at("SYMBOL"),
              fType = L.at("INSTRUMENT_TYPE"), fExpiry = L.at("EXPIRYDATE"), fStrike = L.at("STRIKEPRICE"),
              fOption = L.at("OPTIONTYPE"), fUser = L.at("USERID"), fSide = L.at("BUYSELLIND"), fQty = L.at("QTY"),
              fPrice = L.at("TRADEPRICE"), fClient = L.at("CLIENTCODE"), fTmid = L.at("TMID"), fTime = L.at("TEMP7"),
              fDate = L.at("TRADEDATE"), fOrder = L.at("ORDERNO"), fOrderDate = L.at("ORDERDATE"), fCtcl = L.at("CTCLID");
    const MemberLists lists = MemberLists::load(ctx.db, req.exchange, false);

    ctx.contractValues = true; // DoValidate follows
    ctx.clientCodes = true;
    ctx.caption(speedy ? QStringLiteral("Loading from File..") : QStringLiteral("Importing From File"));
    FileWalk w;
    w.layout = &L;
    // Row by row a trade is the whole record, its CTCL id included; the
    // loader of the speedy path takes a record without its last field.
    w.fieldsNeeded = speedy ? fOrderDate + 1 : fCtcl + 1;
    w.countRejects = speedy;
    // The file names its day by the first record's order date and time (the
    // date in its first 11 characters). Every record's own trade date must be
    // that day too: a file that mixes days is refused whole rather than
    // booking some of its trades under another day than the one imported.
    w.firstRecordDate = [=](const Record &r) { return r.date(fOrderDate, 11); };
    w.recordDate = [=](const Record &r) { return r.date(fDate, 11); };
    w.legs = [&, speedy](const Record &r, QList<Leg> &out) {
        Leg l;
        l.tradeNo = r.requiredTradeNumber(fTradeNo);
        l.tradeStatus = r.text(fStatus);
        l.symbol = r.text(fSymbol);
        l.instrumentType = r.text(fType);
        l.expiry = r.date(fExpiry);
        l.strike = r.numberOr(fStrike, 0);
        l.optionType = optionTypeOf(r.text(fOption), true);
        l.userId = r.text(fUser);
        const int side = sideOf(r, fSide);
        l.lots = r.requiredWhole(fQty) * side;
        l.buySell = side > 0 ? QStringLiteral("1") : QStringLiteral("2"); // without the blanks of the file
        l.price = r.requiredNumber(fPrice);
        l.orgClientId = r.text(fClient);
        l.tmid = r.text(fTmid);
        l.tradeTime = r.from(fTime, 13);
        l.tradeDate = r.date(fDate, 11);
        l.orderNo = r.requiredWhole(fOrder);
        l.orderTime = r.from(fOrderDate, 13);
        l.ctclId = r.count() > fCtcl ? r.text(fCtcl) : QString();
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        l.exchange = req.exchange;
        // The speedy path leaves the flag empty, as its loader does; nothing
        // that prices the day's legs reads it.
        if (!speedy)
            l.brokFlag = QStringLiteral("NN");
        l.sourceLine = r.line();
        if (speedy)
            l.reverseCode = req.brokerCode;
        // Cancelled trades and trades without a terminal user id are not
        // imported; nor are those the member lists leave out.
        if (l.tradeStatus.trimmed() == QLatin1String("16") || l.userId.isEmpty())
            return;
        if (!lists.passes(l.userId, l.orgClientId, withoutLeadingZeros(l.ctclId), true))
            return;
        out << std::move(l);
    };
    walkFile(ctx, file, w);

    if (speedy && ctx.settings.ReverseCodeFromBranchFile)
        reverseCodesFromBranchFile(ctx);
    finishReader(ctx, {.box = speedy ? ClientCountBox::Given : ClientCountBox::Imported,
                       .caption = ReaderTail::Caption::BeforeAndAfter});
}

} // namespace kovra::tradeimport
