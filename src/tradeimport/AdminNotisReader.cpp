#include "tradeimport/ReaderSteps.h"

#include "tradeimport/Validation.h"

namespace kovra::tradeimport {

const FileLayout &adminNotisLayout()
{
    // Prices and strikes keep the places the trade table keeps: the terminal
    // writes four for a currency pair, and cutting them to two changed the
    // trade's value.
    static const FileLayout l(QStringLiteral("Admin NOTIS trade file"), [] {
        auto T = [](const char *name, int width, bool trim = true) {
            return FieldSpec{QString::fromLatin1(name), FieldSpec::Kind::Text, width, 0, trim};
        };
        auto N = [](const char *name, int precision, int scale) {
            return FieldSpec{QString::fromLatin1(name), FieldSpec::Kind::Number, precision, scale, true};
        };
        return QList<FieldSpec>{
            T("TRADENO", 20), T("TRSTATUS", 2, false), T("INSTRUMENT_TYPE", 6), T("SYMBOL", 10), T("EXPIRYDATE", 12),
            N("STRIKEPRICE", 14, 4), T("OPTIONTYPE", 2), T("TEMP1", 50), T("TEMP2", 50), T("TEMP3", 50), T("TEMP4", 50),
            T("USERID", 10), T("TEMP5", 50), T("BUYSELLIND", 2), N("QTY", 10, 0), N("TRADEPRICE", 14, 6), T("TEMP6", 50),
            T("CLIENTCODE", 10), T("TMID", 20), T("TEMP7", 50), T("TEMP8", 50), T("TRADEDATE", 25, false),
            T("TRADETIME", 25, false), T("ORDERNO", 20, false), T("TEMP9", 50), T("ORDERTIME", 25, false),
            T("CTCLID", 25, false)};
    }());
    return l;
}

void readAdminNotisFile(ImportContext &ctx)
{
    const ImportRequest &req = ctx.req;
    if (req.fileName.trimmed().isEmpty())
        throw ImportRefusal(QStringLiteral("Specify the file to import."), QStringLiteral("Information"));
    requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));

    const FileLayout &L = adminNotisLayout();
    const int fTradeNo = L.at("TRADENO"), fStatus = L.at("TRSTATUS"), fType = L.at("INSTRUMENT_TYPE"),
              fSymbol = L.at("SYMBOL"), fExpiry = L.at("EXPIRYDATE"), fStrike = L.at("STRIKEPRICE"),
              fOption = L.at("OPTIONTYPE"), fUser = L.at("USERID"), fSide = L.at("BUYSELLIND"), fQty = L.at("QTY"),
              fPrice = L.at("TRADEPRICE"), fClient = L.at("CLIENTCODE"), fTmid = L.at("TMID"),
              fDate = L.at("TRADEDATE"), fTime = L.at("TRADETIME"), fOrder = L.at("ORDERNO"),
              fOrderTime = L.at("ORDERTIME"), fCtcl = L.at("CTCLID");
    // The terminal lists are the NSE segment's: this file is read for NSE only.
    const MemberLists lists = MemberLists::load(ctx.db, QStringLiteral("NSE"), false);

    ctx.contractValues = true; // DoValidate follows
    ctx.clientCodes = true;
    FileWalk w;
    w.layout = &L;
    // The terminal leaves trailing fields out when they are empty; a trade
    // needs its order number.
    w.fieldsNeeded = fOrder + 1;
    w.quotes = true;
    w.countRejects = true;
    // The file names its day by the first trade's date and time; every trade's
    // own date must be that day too.
    w.firstRecordDate = [=](const Record &r) { return r.date(fTime, 11); };
    w.recordDate = [=](const Record &r) { return r.date(fDate, 11); };
    w.legs = [&](const Record &r, QList<Leg> &out) {
        Leg l;
        l.tradeStatus = r.text(fStatus);
        l.userId = r.text(fUser);
        // Cancelled trades and trades of no terminal are not imported.
        if (l.tradeStatus == QLatin1String("16") || l.userId.isEmpty())
            return;
        l.tradeNo = r.requiredWhole(fTradeNo);
        l.instrumentType = r.text(fType);
        l.symbol = r.text(fSymbol);
        l.expiry = r.date(fExpiry);
        l.strike = r.numberOr(fStrike, 0);
        l.optionType = optionTypeOf(r.text(fOption), true);
        const int side = sideOf(r, fSide);
        l.lots = r.requiredWhole(fQty) * side;
        l.buySell = side > 0 ? QStringLiteral("1") : QStringLiteral("2");
        l.price = r.requiredNumber(fPrice);
        l.orgClientId = r.text(fClient);
        l.tmid = r.text(fTmid);
        l.tradeDate = r.date(fDate, 11);
        l.tradeTime = r.from(fTime, 13);
        l.orderNo = r.requiredLongWhole(fOrder, 20);
        l.orderTime = r.count() > fOrderTime ? r.from(fOrderTime, 13) : QString();
        l.ctclId = r.count() > fCtcl ? r.text(fCtcl).trimmed() : QString();
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        l.exchange = QStringLiteral("NSE");
        l.reverseCode = req.brokerCode;
        l.sourceLine = r.line();
        // The file's CTCL id as written; the list's without its leading zeros.
        if (!lists.passes(l.userId, l.orgClientId, l.ctclId, true))
            return;
        out << std::move(l);
    };
    walkFile(ctx, w);

    OpenCont(ctx);
    const ValidationResult v = DoValidate(ctx, false);
    ctx.caption(QStringLiteral("Opening New Contracts"));
    importBrokerage(ctx, v, ClientCountBox::Clients);
}

} // namespace kovra::tradeimport
