/*
 * Turns a trade file that holds buyer and seller on one line into the day's legs, for the BSE and
 * the USE family alike. The family picks a layout, the field positions are looked up once, and the
 * walk's callback builds the common part of the trade and copies it for each side that names a
 * trading member. A speedy BSE run then works on the stored legs: trading members' clients, the
 * ignore list, reverse codes and the check for missing contracts. Every run that gets through ends
 * in finishReader.
 */
#include "tradeimport/ReaderSteps.h"

#include "masters/ContractName.h"
#include "tradeimport/NamedSql.h"
#include "tradeimport/Validation.h"

namespace kovra::tradeimport {

namespace twosidedreader_detail {

// The fields of one side of a two-sided line.
struct Side {
    // Positions of the side's fields in the layout, not their values. A cp of -1 means that the
    // layout has no participant code, so it must be tested before the record is read with it.
    int tmid, user, order, client, ctcl, cp = -1;
    // 1 for the buyer and -1 for the seller; the quantity is multiplied by it.
    int sign;
};

// The USE product code's instrument kind, its characters 4 to 6.
QString useInstrument(const QString &productCode) { return masters::useInstrumentType(productCode.mid(3, 3)); }

// Trades of a trading member's client code on the trade ignore list: kept in
// the day's legs, marked as ignored, and reported.
void applyIgnoreList(ImportContext &ctx)
{
    NamedSql v;
    v.set(QStringLiteral("sx"), ctx.sliceExchange)
        .set(QStringLiteral("sd"), ctx.sliceDate)
        .set(QStringLiteral("exchange"), ctx.req.exchange)
        .set(QStringLiteral("markedafter"), ctx.markedAfter());
    // One condition serves both the count and the update, so the note reports the same legs that
    // get the flag. It refers to the table as W, which is why the UPDATE needs that alias too.
    const QString ignored = QStringLiteral(" W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND ") + kWaitingLeg + QStringLiteral(
        "AND EXISTS (SELECT 1 FROM {TRADEIGNORE} T WHERE T.EXCHANGE = :exchange AND T.TMID = W.TMID AND T.CODE = W.ORGCLIENTID) ");
    QStringList pairs;
    auto q = v.query(ctx.db, QStringLiteral("SELECT W.TMID, W.ORGCLIENTID, COUNT(*) FROM {IMPORTLEGS} W WHERE ") + ignored
                                 + QStringLiteral(" GROUP BY W.TMID, W.ORGCLIENTID ORDER BY 1, 2"));
    qint64 n = 0;
    while (q.next()) {
        n += q.integer(2);
        pairs << QStringLiteral("%1/%2").arg(q.text(0), q.text(1));
    }
    // With nothing to ignore, neither the update nor the note is made.
    if (n == 0)
        return;
    v.exec(ctx.db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET IMP_FLAG = 'I' WHERE ") + ignored);
    ctx.out.notes << QStringLiteral("%1 trades on the trade ignore list were not booked (member/client %2); they are kept "
                                    "in the day's legs, marked as ignored.")
                         .arg(n)
                         .arg(pairs.join(QStringLiteral(", ")));
}

} // namespace twosidedreader_detail
using namespace twosidedreader_detail;

void readTwoSidedFile(ImportContext &ctx, TwoSided family, bool speedy)
{
    const ImportRequest &req = ctx.req;
    const bool bse = family == TwoSided::Bse;
    const RequiredFile file = requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));

    const FileLayout &L = bse ? bseTradeLayout() : useTradeLayout();
    const int fTradeNo = L.at("TRADENO"), fDate = L.at("TRADEDATE"), fStatus = L.at("TRADESTATUS"),
              fSymbol = L.at("ASSET_CODE"), fExpiry = L.at("EXPIRYDATE"), fStrike = L.at("STRIKEPRICE"),
              fOption = L.at("OPTIONTYPE"), fPrice = L.at("TRADEPRICE"), fQty = L.at("TRADEQTY");
    const int fType = bse ? L.at("PROD_TYPE") : L.at("PROD_CODE");
    // USE has no separate time field: trade time and order time both come from the date field,
    // from character 13 on, behind the 11 characters of the date.
    const int fTime = bse ? L.at("TRADE_TIME") : fDate;
    const int fOrderTime = bse ? L.at("ORDTIME") : fDate;
    const int fPassive = bse ? L.at("TEMP20") : -1;
    const Side buy = bse ? Side{L.at("BUYTMID"), L.at("BUY_USERID"), L.at("BUY_ORDERNO"), L.at("BUY_CLIENTCODE"),
                                L.at("BUY_CTCL_ID"), L.at("TEMP4"), 1}
                         : Side{L.at("BUYTMID"), L.at("BUY_TERMID"), L.at("BUY_ORDERNO"), L.at("BUY_CLIENTCODE"),
                                L.at("BUY_LOC_ID"), -1, 1};
    const Side sell = bse ? Side{L.at("SELLTMID"), L.at("SELL_USERID"), L.at("SELL_ORDERNO"), L.at("SELL_CLIENTCODE"),
                                 L.at("SELL_CTCL_ID"), L.at("TEMP6"), -1}
                          : Side{L.at("SELLTMID"), L.at("SELL_TERMID"), L.at("SELL_ORDERNO"), L.at("SELL_CLIENTCODE"),
                                 L.at("SELL_LOC_ID"), -1, -1};
    const MemberLists lists = MemberLists::load(ctx.db, bse ? QStringLiteral("BSE") : QStringLiteral("USE"), false);
    const QString exchange = bse ? QStringLiteral("BSE") : QStringLiteral("USE");

    ctx.caption(speedy ? QStringLiteral("Loading from File..") : QStringLiteral("Importing From File"));
    FileWalk w;
    w.layout = &L;
    // Reaches up to the later of the two client codes: with positions 20 and 30, 31 fields are
    // needed. The order time and TEMP20 are not part of this sum, so their reads test the record's
    // field count first.
    w.fieldsNeeded = std::max(buy.client, sell.client) + 1;
    w.countRejects = speedy;
    w.recordDate = [=](const Record &r) { return r.date(fDate, 11); };
    // Captures by reference, so it may only run while this function's variables live, which the
    // walkFile call below ensures.
    w.legs = [&](const Record &r, QList<Leg> &out) {
        // The trade's own fields.
        Leg t;
        t.tradeNo = r.requiredTradeNumber(fTradeNo);
        t.tradeDate = r.date(fDate, 11);
        t.instrumentType = bse ? r.text(fType) : useInstrument(r.text(fType));
        t.symbol = r.text(fSymbol);
        t.expiry = r.date(fExpiry);
        t.strike = r.numberOr(fStrike, 0);
        t.optionType = optionTypeOf(r.text(fOption), false);
        t.price = r.requiredNumber(fPrice);
        // Still without a sign; each side applies its own below. A line of 5 lots with both
        // members filled in gives a leg of 5 with side "1" and a leg of -5 with side "2", under
        // one trade number.
        const qint64 qty = r.requiredWhole(fQty);
        t.tradeTime = r.from(fTime, 13);
        t.orderTime = r.count() > fOrderTime ? r.from(fOrderTime, 13) : QString();
        t.tradeStatus = statusAsNumber(r.text(fStatus), QStringLiteral("11"));
        // Needs the instrument, symbol and expiry set above, so it must stay behind them.
        t.securityName = ctx.contractName(t.instrumentType, t.symbol, t.expiry);
        t.exchange = exchange;
        // The speedy path leaves the flag empty, as its loader does.
        if (!speedy)
            t.brokFlag = QStringLiteral("NN");
        t.sourceLine = r.line();
        if (bse) {
            // A record too short to hold TEMP20 counts as "A", as does any value other than "1".
            t.apFlag = r.count() > fPassive && r.text(fPassive) == QLatin1String("1") ? QStringLiteral("P") : QStringLiteral("A");
            t.fileType = QStringLiteral("TR01");
        }
        // Every side that the exchange filled in is a leg.
        for (const Side &s : {buy, sell}) {
            const QString tmid = r.text(s.tmid);
            if (tmid.isEmpty())
                continue;
            // A fresh copy for each side, so nothing of the buyer's, such as the participant code,
            // carries over to the seller's leg.
            Leg l = t;
            l.tmid = tmid;
            l.lots = qty * s.sign;
            l.buySell = s.sign > 0 ? QStringLiteral("1") : QStringLiteral("2");
            l.userId = r.text(s.user);
            // The order number of its field's width (20 digits on BSE), kept exactly.
            l.orderNo = r.longWhole(s.order, L[s.order].width).value_or(0);
            l.orgClientId = r.upper(s.client);
            l.ctclId = r.text(s.ctcl);
            if (s.cp >= 0)
                l.cpCode = r.text(s.cp);
            // The test sees the CTCL id without leading zeros, while the leg keeps it as read.
            // Each side is tested alone, so one leg of a trade can be kept and the other left out.
            if (!lists.passes(l.userId, l.orgClientId, withoutLeadingZeros(l.ctclId), bse))
                continue;
            out << l;
        }
    };
    walkFile(ctx, file, w);

    if (bse && speedy) {
        ctx.caption(QStringLiteral("Checking Duplicated Trades"));
        clientsFromTradingMembers(ctx, QStringLiteral("BSE"));
        applyIgnoreList(ctx);
        if (ctx.settings.ReverseCodeFromBranchFile)
            reverseCodesFromBranchFile(ctx);
        // Refusing throws, so finishReader is not reached while a contract of the stored legs is
        // missing from the master.
        const QStringList missing = missingContracts(ctx, QStringLiteral("BSE"));
        if (!missing.isEmpty())
            refuseMissingContracts(missing);
    }
    finishReader(ctx, {.bse = bse && req.exchange == QLatin1String("BSE"), .caption = ReaderTail::Caption::BeforeAndAfter});
}

} // namespace kovra::tradeimport
