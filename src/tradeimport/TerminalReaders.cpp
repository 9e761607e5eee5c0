#include "tradeimport/ReaderSteps.h"

#include "tradeimport/Validation.h"

#include <QFileInfo>

namespace kovra::tradeimport {

namespace terminalreaders_detail {

FieldSpec terminalText(const char *name, int width, bool trim = true)
{
    return FieldSpec{QString::fromLatin1(name), FieldSpec::Kind::Text, width, 0, trim};
}
FieldSpec terminalNumber(const char *name, int precision, int scale, bool trim = true)
{
    return FieldSpec{QString::fromLatin1(name), FieldSpec::Kind::Number, precision, scale, trim};
}

} // namespace terminalreaders_detail

const FileLayout &adminNotisLayout()
{
    // Prices and strikes keep the places the trade table keeps: the terminal
    // writes four for a currency pair, and cutting them to two changed the
    // trade's value.
    static const FileLayout l(QStringLiteral("Admin NOTIS trade file"), [] {
        auto T = [](const char *n, int width, bool trim = true) { return terminalreaders_detail::terminalText(n, width, trim); };
        auto N = [](const char *n, int precision, int scale, bool trim = true) {
            return terminalreaders_detail::terminalNumber(n, precision, scale, trim);
        };
        return QList<FieldSpec>{
            T("TRADENO", 22), T("TRSTATUS", 2, false), T("INSTRUMENT_TYPE", 6), T("SYMBOL", 10), T("EXPIRYDATE", 12),
            N("STRIKEPRICE", 14, 4), T("OPTIONTYPE", 2), T("TEMP1", 50), T("TEMP2", 50), T("TEMP3", 50), T("TEMP4", 50),
            T("USERID", 10), T("TEMP5", 50), T("BUYSELLIND", 2), N("QTY", 10, 0), N("TRADEPRICE", 14, 6), T("TEMP6", 50),
            T("CLIENTCODE", 10), T("TMID", 20), T("TEMP7", 50), T("TEMP8", 50), T("TRADEDATE", 25, false),
            T("TRADETIME", 25, false), T("ORDERNO", 20, false), T("TEMP9", 50), T("ORDERTIME", 25, false),
            T("CTCLID", 25, false)};
    }());
    return l;
}

const FileLayout &webExportLayout()
{
    static const FileLayout l(QStringLiteral("web trade export"), [] {
        auto T = [](const char *n, int width, bool trim = true) { return terminalreaders_detail::terminalText(n, width, trim); };
        auto N = [](const char *n, int precision, int scale, bool trim = true) {
            return terminalreaders_detail::terminalNumber(n, precision, scale, trim);
        };
        return QList<FieldSpec>{T("TRADE_DATE", 11), T("ORDER_TIME", 8), T("TRADE_TIME", 8), T("TRADENO", 22),
                                T("ORDERNO", 20), T("CLIENTCODE", 20), T("CPCODE", 20), T("TMID", 10), T("SYMBOL", 25),
                                T("EXPIRYDATE", 11), N("STRIKEPRICE", 14, 4), T("OPTIONTYPE", 2), T("SECURITYNAME", 100),
                                N("TRN_QTY", 14, 0, false), N("TRADEPRICE", 14, 6, false), N("NETPRICE", 14, 6, false),
                                N("UNIT", 10, 0, false)};
    }());
    return l;
}

void readAdminNotisFile(ImportContext &ctx)
{
    const ImportRequest &req = ctx.req;
    if (req.fileName.trimmed().isEmpty())
        throw ImportRefusal(QStringLiteral("Specify the file to import."), QStringLiteral("Information"));
    const RequiredFile file = requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));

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
    w.apostrophesAsBlanks = true; // "O'NEIL" is the client O NEIL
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
        l.tradeNo = r.requiredTradeNumber(fTradeNo);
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
    walkFile(ctx, file, w);
    finishReader(ctx, {.box = ClientCountBox::Clients});
}


void readWebExportFile(ImportContext &ctx)
{
    const ImportRequest &req = ctx.req;
    if (req.fileName.trimmed().isEmpty())
        throw ImportRefusal(QStringLiteral("Specify the file to import."), QStringLiteral("Information"));
    const RequiredFile file = requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));

    const FileLayout &L = webExportLayout();
    const int fDate = L.at("TRADE_DATE"), fOrderTime = L.at("ORDER_TIME"), fTime = L.at("TRADE_TIME"),
              fTradeNo = L.at("TRADENO"), fOrder = L.at("ORDERNO"), fClient = L.at("CLIENTCODE"), fCp = L.at("CPCODE"),
              fTmid = L.at("TMID"), fSymbol = L.at("SYMBOL"), fExpiry = L.at("EXPIRYDATE"), fStrike = L.at("STRIKEPRICE"),
              fOption = L.at("OPTIONTYPE"), fName = L.at("SECURITYNAME"), fQty = L.at("TRN_QTY"),
              fPrice = L.at("TRADEPRICE"), fUnit = L.at("UNIT");

    ctx.contractValues = true; // DoValidate follows
    ctx.clientCodes = true;
    FileWalk w;
    w.layout = &L;
    w.fieldsNeeded = fUnit + 1;
    w.quotes = true;
    w.countRejects = true;
    w.mayHaveHeader = true;
    w.isHeader = [](const Record &) { return true; }; // the first line is always the heading
    w.recordDate = [=](const Record &r) { return r.date(fDate); };
    qint64 trades = 0;
    w.legs = [&](const Record &r, QList<Leg> &out) {
        ++trades;
        Leg l;
        l.tmid = r.text(fTmid);
        // A trade of no trading member is not imported.
        if (l.tmid.isEmpty())
            return;
        l.tradeDate = r.date(fDate);
        l.orderTime = r.text(fOrderTime);
        l.tradeTime = r.text(fTime);
        l.tradeNo = r.requiredTradeNumber(fTradeNo);
        l.orderNo = r.requiredLongWhole(fOrder, 20);
        l.orgClientId = r.text(fClient);
        l.clientCode = l.orgClientId; // the front end knows its clients
        l.cpCode = r.text(fCp);
        l.symbol = r.text(fSymbol);
        l.expiry = r.date(fExpiry);
        l.strike = r.numberOr(fStrike, 0);
        l.optionType = r.text(fOption); // as the front end writes it: XX is not turned into FX
        l.securityName = r.text(fName);
        l.instrumentType = l.securityName.left(6);
        // The file's quantity is in units already; its lots go to UNIT,
        // signed by the side as every reader's are, so that the duplicate
        // test knows the trade from any other file of the day.
        const Decimal units = r.requiredNumber(fQty);
        l.units = units;
        l.lotsBesideUnits = true;
        const qint64 lots = r.requiredWhole(fUnit);
        l.lots = units < Decimal(0) ? -std::abs(lots) : std::abs(lots);
        l.buySell = units < Decimal(0) ? QStringLiteral("2") : QStringLiteral("1");
        l.price = r.requiredNumber(fPrice);
        l.tradeStatus = QStringLiteral("11");
        l.exchange = QStringLiteral("NSE");
        l.sourceLine = r.line();
        out << std::move(l);
    };
    walkFile(ctx, file, w);
    // A heading without trades is no day's export.
    finishReader(ctx, {.box = ClientCountBox::Clients, .trades = trades});
}

} // namespace kovra::tradeimport
