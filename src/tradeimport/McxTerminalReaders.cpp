#include "tradeimport/ReaderSteps.h"
#include "tradeimport/TerminalLists.h"

#include "tradeimport/Validation.h"

namespace kovra::tradeimport {

namespace mcxterminal_detail {

FieldSpec mcxText(const char *name, int width, bool trim = true)
{
    return FieldSpec{QString::fromLatin1(name), FieldSpec::Kind::Text, width, 0, trim};
}
FieldSpec mcxNumber(const char *name, int precision, int scale, bool trim = true)
{
    return FieldSpec{QString::fromLatin1(name), FieldSpec::Kind::Number, precision, scale, trim};
}
constexpr bool kMcxAsRead = false;

// A field's texts kept while the records repeat them: a day's file repeats
// its contracts, trade status and member line after line (its few symbols in
// turn), and the legs then share one copy of each instead of a copy a leg.
// A text is taken (and checked) afresh when the field holds none of the
// last few kept.
class RepeatedText {
public:
    const QString &text(const Record &r, int field) { return get(r, field, false); }
    // The text without its surrounding blanks.
    const QString &trimmedText(const Record &r, int field) { return get(r, field, true); }

private:
    static constexpr int kKept = 8;
    const QString &get(const Record &r, int field, bool trim)
    {
        const QByteArrayView raw = r.raw(field);
        for (int i = 0; i < m_count; ++i)
            if (raw == QByteArrayView(m_kept[i].raw))
                return m_kept[i].text;
        QString t = trim ? r.text(field).trimmed() : r.text(field);
        Kept &k = m_count < kKept ? m_kept[m_count++] : m_kept[m_next++ % kKept];
        k.raw = raw.toByteArray();
        k.text = std::move(t);
        return k.text;
    }
    struct Kept {
        QByteArray raw;
        QString text;
    };
    Kept m_kept[kKept];
    int m_count = 0;
    unsigned m_next = 0;
};

// A field's date, kept while the records repeat it (a file's expiries are few).
class RepeatedDate {
public:
    QDate date(const Record &r, int field)
    {
        const QByteArrayView raw = r.raw(field);
        if (!m_held || raw != QByteArrayView(m_raw)) {
            const QDate d = r.date(field);
            m_raw = raw.toByteArray();
            m_date = d;
            m_held = true;
        }
        return m_date;
    }

private:
    QByteArray m_raw;
    QDate m_date;
    bool m_held = false;
};

// The trade text file of the MCX terminals: one layout, with the TM id in
// field 20 (ODIN) or 22 (TWS); the single terminal writes none.
const FileLayout &mcxTerminalTextLayout()
{
    static const FileLayout l(QStringLiteral("MCX terminal trade file"), [] {
        QList<FieldSpec> f;
        for (int i = 0; i < 27; ++i)
            f << FieldSpec{QStringLiteral("FIELD%1").arg(i), FieldSpec::Kind::Text, 0, 0, true};
        f[0] = mcxNumber("TRADENO", 22, 0);
        f[3] = mcxText("INSTRUMENT_TYPE", 6);
        f[4] = mcxText("SYMBOL", 15);
        f[5] = mcxText("EXPIRYDATE", 11);
        f[7] = mcxNumber("STRIKEPRICE", 14, 4);
        f[8] = mcxText("OPTIONTYPE", 2);
        f[13] = mcxText("USERID", 12);
        f[15] = mcxText("BUYSELLIND", 1, kMcxAsRead);
        f[16] = mcxNumber("QTY", 12, 0);
        f[17] = mcxNumber("TRADEPRICE", 14, 4);
        f[19] = mcxText("ORGCLIENTID", 15);
        f[20] = mcxText("ODIN_TMID", 15);
        f[22] = mcxText("TWS_TMID", 15);
        f[24] = mcxText("TRADEDATE", 25, kMcxAsRead);
        f[26] = mcxText("ORDERNO", 25);
        return f;
    }());
    return l;
}

// The Greek terminal's MCX trade file (the bulk load's 27 columns; the last,
// the CTCL id, is absent from the terminal's file).
const FileLayout &mcxGreekLayout()
{
    static const FileLayout l(QStringLiteral("MCX Greek trade file"), [] {
        return QList<FieldSpec>{
            mcxNumber("TRADENO", 22, 0), mcxText("TRADESTATUS", 5, kMcxAsRead), mcxText("INSTRUMENT_TYPE", 6), mcxText("SYMBOL", 15),
            mcxText("EXPIRYDATE", 10), mcxText("TEMP1", 10), mcxText("TEMP2", 10), mcxText("TEMP3", 35), mcxText("TEMP4", 30),
            mcxText("TEMP5", 10), mcxText("TEMP6", 10), mcxText("USERID", 12), mcxText("TEMP7", 20), mcxText("BUYSELLIND", 1, kMcxAsRead),
            mcxNumber("TRN_QTY", 12, 0, kMcxAsRead), mcxNumber("TRADEPRICE", 14, 4, kMcxAsRead), mcxText("TEMP8", 10),
            mcxText("ORGCLIENTID", 15), mcxText("TMID", 15), mcxText("TEMP9", 15), mcxText("TEMP10", 15), mcxText("TRADEDATE", 25, kMcxAsRead),
            mcxText("TRADETIME", 25, kMcxAsRead), mcxText("ORDERNO", 25, kMcxAsRead), mcxText("TEMP11", 10), mcxText("ORDERDATE", 25, kMcxAsRead),
            mcxText("CTCLID", 16)};
    }());
    return l;
}

// "Blank Client Codes Exist. ..." when the day's MCX trades hold one without
// a client: a notice, the import goes on.
void noteBlankTradeCodes(ImportContext &ctx)
{
    if (ctx.db.exists(QStringLiteral("SELECT 1 FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = 'MCX' AND CLIENTCODE IS NULL"),
                      {ctx.req.tradeDate}))
        ctx.out.notes << QStringLiteral("Blank Client Codes Exist. To Change Blank Codes Goto Trade Edit ");
}

// The end the row-by-row MCX terminal readers share: the contract check, the
// clients by their terminal, the contract values, the transfer, brokerage.
void mapTerminalTrades(ImportContext &ctx, bool byPrefix)
{
    const QStringList missing = missingContracts(ctx, QStringLiteral("MCX"));
    if (!missing.isEmpty())
        refuseMissingContracts(missing);
    legResolver(ctx).terminalTextClients(ctx.req.shortNameBasis, byPrefix);
    const ValidationResult v = contractValuesAndTransfer(ctx);
    importBrokerage(ctx, v, ClientCountBox::Priced);
    noteBlankTradeCodes(ctx);
}

RequiredFile requireMcxFileName(ImportContext &ctx)
{
    if (ctx.req.fileName.trimmed().isEmpty())
        throw ImportRefusal(QStringLiteral("Specify the file to import."), QStringLiteral("Information"));
    return requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));
}

} // namespace mcxterminal_detail
using namespace mcxterminal_detail;

void readMcxTerminalText(ImportContext &ctx, McxTerminalLayout layout)
{
    const RequiredFile file = requireMcxFileName(ctx);
    const FileLayout &L = mcxTerminalTextLayout();
    const int fTradeNo = L.at("TRADENO"), fType = L.at("INSTRUMENT_TYPE"), fSymbol = L.at("SYMBOL"),
              fExpiry = L.at("EXPIRYDATE"), fStrike = L.at("STRIKEPRICE"), fOption = L.at("OPTIONTYPE"),
              fUser = L.at("USERID"), fSide = L.at("BUYSELLIND"), fQty = L.at("QTY"), fPrice = L.at("TRADEPRICE"),
              fClient = L.at("ORGCLIENTID"), fDate = L.at("TRADEDATE"), fOrder = L.at("ORDERNO");
    // The single terminal's file carries no TM id: its trades are the firm's
    // own exchange trades, and none is an own-account trade by that test
    // (taking the client account for the TM id booked every trade to the pro
    // account, and as a custodial one).
    const int fTmid = layout == McxTerminalLayout::Odin ? L.at("ODIN_TMID")
        : layout == McxTerminalLayout::Tws             ? L.at("TWS_TMID")
                                                       : -1;
    const TerminalLists lists = TerminalLists::load(ctx.db, QStringLiteral("MCX"));

    FileWalk w;
    w.layout = &L;
    w.fieldsNeeded = L.size();
    w.recordDate = [=](const Record &r) { return r.date(fDate, 11); };
    w.legs = [&](const Record &r, QList<Leg> &out) {
        Leg l;
        l.userId = r.text(fUser);
        l.orgClientId = r.text(fClient);
        const int side = rowByRowSide(r, fSide);
        l.lots = r.requiredWhole(fQty) * side;
        l.buySell = QString::fromLatin1(trimmed(r.raw(fSide)));
        l.tradeNo = r.requiredTradeNumber(fTradeNo);
        l.instrumentType = r.text(fType);
        l.symbol = r.text(fSymbol);
        l.expiry = r.date(fExpiry);
        const QString option = r.text(fOption);
        l.optionType = optionTypeOf(option, false);
        l.strike = option.isEmpty() ? Decimal(0) : r.numberOr(fStrike, 0);
        l.price = r.requiredNumber(fPrice);
        if (fTmid >= 0)
            l.tmid = r.text(fTmid);
        l.tradeDate = r.date(fDate, 11);
        l.tradeTime = r.from(fDate, 13);
        l.orderNo = r.requiredLongWhole(fOrder, 21);
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        l.tradeStatus = QStringLiteral("11");
        l.brokFlag = QStringLiteral("NN");
        l.exchange = QStringLiteral("MCX");
        l.sourceLine = r.line();
        if (!l.userId.isEmpty() && lists.passes(l.userId, l.orgClientId))
            out << std::move(l);
    };
    walkFile(ctx, file, w);
    mapTerminalTrades(ctx, false);
}

void readMcxGreekFile(ImportContext &ctx, bool speedy)
{
    const ImportRequest &req = ctx.req;
    if (speedy && req.proCode.isEmpty())
        throw ImportRefusal(QStringLiteral("Missing or Invalid Trade File!"), QStringLiteral("Validate"));
    const RequiredFile file = speedy ? requireFile(ctx, QStringLiteral("Missing or Invalid Trade File!"), QStringLiteral("Validate"))
                                     : requireMcxFileName(ctx);
    const FileLayout &L = mcxGreekLayout();
    const int fTradeNo = L.at("TRADENO"), fStatus = L.at("TRADESTATUS"), fType = L.at("INSTRUMENT_TYPE"),
              fSymbol = L.at("SYMBOL"), fExpiry = L.at("EXPIRYDATE"), fStrike = L.at("TEMP1"), fOption = L.at("TEMP2"),
              fUser = L.at("USERID"), fSide = L.at("BUYSELLIND"), fQty = L.at("TRN_QTY"), fPrice = L.at("TRADEPRICE"),
              fClient = L.at("ORGCLIENTID"), fTmid = L.at("TMID"), fDate = L.at("TRADEDATE"), fOrder = L.at("ORDERNO"),
              fCtcl = L.at("CTCLID");
    const TerminalLists rowLists = TerminalLists::load(ctx.db, QStringLiteral("MCX"));
    // The speedy path's user list also admits the user ids of the mapping
    // rows, compared without their leading zeros.
    const MemberLists lists = MemberLists::load(ctx.db, QStringLiteral("MCX"), true);

    if (speedy) {
        ctx.caption(QStringLiteral("Loading from File.."));
        // The legs are written with their contract's values and, where the
        // masters make it certain, their client (see mapAndTransfer).
        ctx.contractValues = true;
        ctx.mcxClientCodes = true;
    }
    RepeatedText type, status, symbol, tmid;
    RepeatedDate expiry;
    FileWalk w;
    w.layout = &L;
    // Every trade up to its order number; the order date may be left out.
    w.fieldsNeeded = fOrder + 1;
    w.quotes = speedy;
    w.countRejects = speedy;
    w.statisticsLater = speedy;
    w.recordDate = [=](const Record &r) { return r.date(fDate, 11); };
    w.legs = [&](const Record &r, QList<Leg> &out) {
        Leg l;
        l.instrumentType = type.text(r, fType);
        l.tradeStatus = status.trimmedText(r, fStatus);
        // Row by row only the file's currency trades are read.
        if (!speedy && l.instrumentType != QLatin1String("FUTCUR") && l.instrumentType != QLatin1String("OPTCUR"))
            return;
        l.userId = r.text(fUser);
        l.orgClientId = r.text(fClient);
        if (speedy) {
            const int side = sideOf(r, fSide);
            l.lots = r.requiredWhole(fQty) * side;
            l.buySell = side > 0 ? QStringLiteral("1") : QStringLiteral("2");
        } else {
            l.lots = r.requiredWhole(fQty) * rowByRowSide(r, fSide);
            l.buySell = QString::fromLatin1(trimmed(r.raw(fSide)));
        }
        l.tradeNo = r.requiredTradeNumber(fTradeNo);
        l.symbol = symbol.text(r, fSymbol);
        l.expiry = expiry.date(r, fExpiry);
        l.strike = r.numberOr(fStrike, 0);
        l.optionType = optionTypeOf(r.text(fOption), false);
        l.price = r.requiredNumber(fPrice);
        l.tmid = tmid.text(r, fTmid);
        // The record's date, which the walk has found to be the day's.
        l.tradeDate = req.tradeDate;
        l.tradeTime = r.from(fDate, 13);
        l.orderNo = r.requiredLongWhole(fOrder, 21);
        l.ctclId = r.count() > fCtcl ? r.text(fCtcl) : QString();
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        l.exchange = QStringLiteral("MCX");
        l.sourceLine = r.line();
        // A cancelled trade is never imported, read either way.
        if (l.tradeStatus == QLatin1String("16"))
            return;
        if (speedy) {
            if (l.userId.isEmpty() || !lists.passes(l.userId, l.orgClientId, QString(), false))
                return;
        } else {
            if (l.userId.isEmpty() || !rowLists.passes(l.userId, l.orgClientId))
                return;
            l.tradeStatus = QStringLiteral("11");
            l.brokFlag = QStringLiteral("NN");
        }
        out << std::move(l);
    };
    walkFile(ctx, file, w);

    if (!speedy) {
        mapTerminalTrades(ctx, true);
        return;
    }
    const QStringList missing = missingContracts(ctx, QStringLiteral("MCX"));
    if (!missing.isEmpty())
        refuseMissingContracts(missing);
    // Where no step after the load reads the legs as a set, their
    // statistics can wait for the server's own upkeep.
    if (ctx.req.calculateBrokerage || mapAndTransferReadsTheLegs(ctx))
        refreshLegStatistics(ctx);
    // An unmapped user's own trade waits to be mapped unless the exchange has
    // no mapping row at all.
    const ValidationResult v = mapAndTransfer(ctx, true, clients::McxProAccount::NoMappingRows);
    importBrokerage(ctx, v, ClientCountBox::Clients);
}

} // namespace kovra::tradeimport
