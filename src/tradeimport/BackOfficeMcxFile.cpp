/*
 * Reads an MCX back-office export, one leg per record, and hands the legs to the mapping and
 * transfer steps shared with the row-by-row clearing reader. The walk first writes the legs that
 * pass the terminal filter; the contract check and the mapping then work on what was stored. A
 * refusal for a missing contract therefore comes after the walk.
 */
#include "tradeimport/TextTradeFiles.h"

#include "tradeimport/ReaderSteps.h"
#include "tradeimport/Validation.h"

namespace kovra::tradeimport {

void readMcxBackOfficeFile(ImportContext &ctx)
{
    const ImportRequest &req = ctx.req;
    if (req.proCode.isEmpty())
        throw ImportRefusal(QStringLiteral("Missing or Invalid Trade File!"), QStringLiteral("Validate"));
    const RequiredFile file = requireFile(ctx, QStringLiteral("Missing or Invalid Trade File!"), QStringLiteral("Validate"));

    static const FileLayout L(QStringLiteral("MCX back-office export"), [] {
        QList<FieldSpec> f;
        // All 26 columns start as FIELD1 to FIELD26, and those the reader uses are then renamed.
        // Positions in the list below count from 1, so {4, "INSTRUMENT_TYPE"} renames f[3]. The
        // L.at() look-ups depend on these names.
        for (int i = 1; i <= 26; ++i)
            f << FieldSpec{QStringLiteral("FIELD%1").arg(i), FieldSpec::Kind::Text, 0, 0, true};
        const QList<QPair<int, const char *>> names = {{1, "TRADENO"}, {4, "INSTRUMENT_TYPE"}, {5, "SYMBOL"}, {6, "EXPIRYDATE"},
                                                       {7, "STRIKEPRICE"}, {8, "OPTIONTYPE"}, {14, "USERID"}, {16, "BUYSELLIND"},
                                                       {17, "QTY"}, {18, "TRADEPRICE"}, {20, "ORGCLIENTID"}, {22, "TMID"},
                                                       {25, "TRADEDATE"}, {26, "ORDERNO"}};
        for (const auto &[position, name] : names)
            f[position - 1].name = QString::fromLatin1(name);
        return f;
    }());
    const int fTradeNo = L.at("TRADENO"), fType = L.at("INSTRUMENT_TYPE"), fSymbol = L.at("SYMBOL"),
              fExpiry = L.at("EXPIRYDATE"), fStrike = L.at("STRIKEPRICE"), fOption = L.at("OPTIONTYPE"),
              fUser = L.at("USERID"), fSide = L.at("BUYSELLIND"), fQty = L.at("QTY"), fPrice = L.at("TRADEPRICE"),
              fClient = L.at("ORGCLIENTID"), fTmid = L.at("TMID"), fDate = L.at("TRADEDATE"), fOrder = L.at("ORDERNO");
    // The lists of MCX, user ids compared with the codes as stored.
    const TerminalFilter filter = TerminalFilter::load(ctx.db, QStringLiteral("MCX"), false);

    ctx.contractValues = true;
    ctx.caption(QStringLiteral("Importing From File"));
    FileWalk w;
    w.layout = &L;
    // All 26 fields are required because the order number is the last of them.
    w.fieldsNeeded = L.size();
    w.recordDate = [=](const Record &r) { return r.date(fDate, 11); };
    w.legs = [&](const Record &r, QList<Leg> &out) {
        Leg l;
        l.userId = r.text(fUser);
        l.orgClientId = r.text(fClient);
        // The filter runs before the numbers are parsed, so a malformed quantity or price in a
        // record of another terminal does not stop the import.
        if (l.userId.isEmpty() || !filter.passes(l.userId, l.orgClientId))
            return;
        l.tradeNo = r.requiredTradeNumber(fTradeNo);
        l.instrumentType = r.text(fType);
        l.symbol = r.text(fSymbol);
        l.expiry = r.date(fExpiry);
        l.strike = r.numberOr(fStrike, 0);
        l.optionType = r.text(fOption); // as the back office writes it
        const auto lots = lotsOfText(r.raw(fQty));
        if (!lots)
            r.fail(fQty, QStringLiteral("\"%1\" is no number of lots").arg(shownValue(r.raw(fQty))));
        // Exactly "1" is a buy and any other value a sale. Lots carry the sign: 5 lots bought are
        // 5, 5 lots sold are -5, and buySell says the same as "1" or "2".
        const bool buy = r.raw(fSide) == "1";
        l.lots = buy ? *lots : -*lots;
        l.buySell = buy ? QStringLiteral("1") : QStringLiteral("2");
        l.price = r.requiredNumber(fPrice);
        l.tmid = r.text(fTmid);
        l.tradeDate = r.date(fDate, 11);
        // One column holds both date and time: its first 11 characters are the date, and the time
        // starts at the 13th. The file's single time also serves as the order time.
        l.tradeTime = r.from(fDate, 13);
        l.orderTime = l.tradeTime;
        l.orderNo = r.requiredLongWhole(fOrder, 21);
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        l.tradeStatus = QStringLiteral("11");
        l.brokFlag = QStringLiteral("NN");
        l.exchange = QStringLiteral("MCX");
        l.sourceLine = r.line();
        out << std::move(l);
    };
    walkFile(ctx, file, w);

    // A contract the master lacks refuses the import; the day's earlier legs stay.
    const QStringList missing = missingContracts(ctx, QStringLiteral("MCX"));
    if (!missing.isEmpty())
        refuseMissingContracts(missing);
    // A blank client code with a transfer asked for keeps the legs waiting,
    // mapped as far as the rules went, for the trade editing screens.
    mapTerminalUsersAndTransfer(ctx, ctx.settings.ExtraProTmId, ctx.settings.ExtraProClientId, ClientCountBox::Priced);
}

} // namespace kovra::tradeimport
