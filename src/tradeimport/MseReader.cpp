/*
 * Reads an MSE trade file into legs and carries the import through to validation and brokerage.
 * The file and its name are checked first; then a FileWalk tells walkFile how to spot a heading,
 * find a record's day and turn a record into at most one leg. The steps after the walk work on the
 * legs it has written, so they cannot be moved before it: client codes are settled, missing
 * contracts refuse the import, and finishReader closes the run.
 */
#include "tradeimport/ReaderSteps.h"

#include "masters/ContractName.h"
#include "tradeimport/NamedSql.h"
#include "tradeimport/Validation.h"

#include <QFileInfo>

namespace kovra::tradeimport {

void readMseFile(ImportContext &ctx)
{
    const ImportRequest &req = ctx.req;
    const RequiredFile file = requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));
    // The format's mark in the file's name.
    if (!QFileInfo(req.fileName).fileName().contains(QLatin1String("MSE_CDS_TRD_MCX"), Qt::CaseInsensitive))
        throw ImportRefusal(QStringLiteral("Trade File is Invalid"), QStringLiteral("Information"));

    const FileLayout &L = mseTradeLayout();
    const int fTradeNo = L.at("TRADENO"), fStatus = L.at("TXTYPE"), fSymbol = L.at("SYMBOL"),
              fType = L.at("INSTRUMENT_TYPE"), fExpiry = L.at("EXPIRYDATE"), fStrike = L.at("STRIKEPRICE"),
              fOption = L.at("OPTIONTYPE"), fUser = L.at("USERID"), fSide = L.at("BUYSELL"), fQty = L.at("TRADEQTY"),
              fPrice = L.at("TRADEPRICE"), fAcType = L.at("ACTYPE"), fClient = L.at("TEMP9"), fCp = L.at("CPID"),
              fTime = L.at("TRADETIME"), fOrder = L.at("ORDERNO"), fOrderTime = L.at("ORDERTIME"), fCtcl = L.at("CTCL"),
              fTmid = L.at("TMID");
    const MemberLists lists = MemberLists::load(ctx.db, req.exchange, true);

    ctx.caption(QStringLiteral("Loading from File.."));
    FileWalk w;
    w.layout = &L;
    // TMID is the last field a leg takes, so a record may end right behind it.
    w.fieldsNeeded = fTmid + 1;
    w.quotes = true;
    w.mayHaveHeader = true;
    w.countRejects = true;
    // A heading names its fields; a trade begins with its number.
    w.isHeader = [=](const Record &r) { return !parseWhole(r.raw(fTradeNo)).has_value(); };
    w.recordDate = [=](const Record &r) { return r.date(fTime, 11); };
    w.legs = [&](const Record &r, QList<Leg> &out) {
        Leg l;
        l.tradeNo = r.requiredTradeNumber(fTradeNo);
        l.tradeStatus = r.text(fStatus);
        l.symbol = r.text(fSymbol).trimmed();
        l.instrumentType = r.text(fType);
        l.expiry = r.date(fExpiry);
        l.strike = r.numberOr(fStrike, 0);
        l.optionType = optionTypeOf(r.text(fOption), false);
        l.userId = r.text(fUser);
        const int side = sideOf(r, fSide);
        // The side goes into the sign of the lots and also picks the buySell code, so the two
        // cannot disagree.
        l.lots = r.requiredWhole(fQty) * side;
        l.buySell = side > 0 ? QStringLiteral("1") : QStringLiteral("2"); // without the blanks of the file
        l.price = r.requiredNumber(fPrice);
        l.orgClientId = r.text(fClient);
        if (r.text(fAcType) == QLatin1String("3"))
            l.cpCode = r.text(fCp);
        l.tradeDate = r.date(fTime, 11);
        l.tradeTime = r.from(fTime, 13);
        // The length limit comes from the layout, 20 for ORDERNO, so a change there is followed
        // here.
        l.orderNo = r.requiredLongWhole(fOrder, L[fOrder].width);
        l.orderTime = r.part(fOrderTime, 13, 8);
        l.ctclId = r.text(fCtcl);
        l.tmid = r.text(fTmid);
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        // A fixed MCX, not req.exchange; missingContracts below is asked for the same exchange.
        l.exchange = QStringLiteral("MCX");
        l.fileType = QStringLiteral("MSETRD");
        l.sourceLine = r.line();
        // These tests follow the parsing, so a cancelled record with an unreadable price is still
        // a reject, not skipped.
        if (l.tradeStatus.trimmed() == QLatin1String("16") || l.userId.isEmpty())
            return;
        if (!lists.passes(l.userId, l.orgClientId, QString(), false))
            return;
        out << l;
    };
    // Returns only when no record was rejected.
    walkFile(ctx, file, w);

    // Client codes of custodial participants' trades, by company setting.
    legResolver(ctx).custodial(ctx.settings.ClientCodeFromTmCust     ? clients::CustodialVariant::CustodianOfMember
                               : ctx.settings.ClientCodeFromCpTmMst ? clients::CustodialVariant::CpThenCustodian
                                                                    : clients::CustodialVariant::None);
    clientsFromTradingMembers(ctx, req.exchange);
    // Asked before finishReader, so a missing contract ends the import ahead of validation and
    // brokerage.
    const QStringList missing = missingContracts(ctx, QStringLiteral("MCX"));
    if (!missing.isEmpty())
        refuseMissingContracts(missing);
    finishReader(ctx, {.caption = ReaderTail::Caption::BeforeAndAfter});
}

} // namespace kovra::tradeimport
