#include "tradeimport/Validation.h"
#include "tradeimport/ReaderSteps.h"

#include "clients/CodeResolution.h"
#include "masters/ContractImport.h"
#include "tradeimport/NamedSql.h"

namespace kovra::tradeimport {

namespace validation_detail {

// The legs of the run waiting for transfer.
const QString kRunWaiting = QStringLiteral(" W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND ") + kWaitingLeg;

void refuse(const QString &text, const QStringList &grid = {})
{
    throw ImportRefusal(text, QStringLiteral("Validate"), Messages::Icon::Information, grid);
}

} // namespace validation_detail
using namespace validation_detail;

QStringList missingContracts(ImportContext &ctx, const QString &exchange)
{
    QStringList out;
    // Legs that all found their contract of the exchange as they were read
    // name none missing.
    if (exchange == ctx.req.exchange && ctx.everyLegHoldsItsContract())
        return out;
    auto q = ctx.db.query(QStringLiteral("SELECT DISTINCT W.SECURITYNAME FROM {IMPORTLEGS} W WHERE W.IMP_EXCHANGE = ? AND W.IMP_DATE = ? "
                                         "AND ") + kWaitingLegAt
                              + QStringLiteral("AND NOT EXISTS (SELECT 1 FROM {CUCONTRACTS} C "
                                               "WHERE C.CONTNAME = W.SECURITYNAME AND C.EXCHANGE = ?) ORDER BY 1"),
                          {ctx.sliceExchange, ctx.sliceDate, ctx.markedAfter(), exchange});
    while (q.next())
        out << q.text(0);
    return out;
}

void refuseMissingContracts(const QStringList &names)
{
    QString text = QStringLiteral("Trade Import is Cancelled,Some Contracts are Missing. ")
        + QStringLiteral("Import Contract Master then Import Trade File Again");
    QStringList shown = names.mid(0, 10);
    text += QStringLiteral("\n") + shown.join(QStringLiteral(", ")) + (names.size() > shown.size() ? QStringLiteral(", ...") : QString());
    throw ImportRefusal(text, QStringLiteral("Message"), Messages::Icon::Information);
}

int OpenCont(ImportContext &ctx)
{
    // Legs that all found their contract as they were read name none missing.
    if (ctx.everyLegHoldsItsContract())
        return 0;
    auto q = ctx.db.query(QStringLiteral("SELECT DISTINCT W.INSTRUMENT_TYPE, W.SYMBOL, W.EXPIRYDATE, W.SECURITYNAME FROM {IMPORTLEGS} W "
                                         "WHERE W.IMP_EXCHANGE = ? AND W.IMP_DATE = ? AND ") + kWaitingLegAt
                              + QStringLiteral("AND W.TRADE_DATE IS NOT NULL AND NOT EXISTS (SELECT 1 FROM {CUCONTRACTS} C "
                                               "WHERE C.CONTNAME = W.SECURITYNAME AND C.EXCHANGE = ?) ORDER BY 4"),
                          {ctx.sliceExchange, ctx.sliceDate, ctx.markedAfter(), ctx.req.exchange});
    struct Contract {
        QString type, symbol, name;
        QDate expiry;
    };
    QList<Contract> found;
    while (q.next())
        found.append({q.text(0), q.text(1), q.text(3), q.date(2)});
    for (const Contract &c : found) {
        const auto lot = masters::currencyLot(c.symbol);
        ctx.db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, "
                                   "COMULTIPLIER, MKTLOT) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {ctx.req.exchange, c.type, c.symbol, c.expiry, c.name,
                     QVariant::fromValue(Decimal::fromString(lot.multiplier)), QVariant::fromValue(Decimal(lot.lot))});
    }
    if (!found.isEmpty())
        ctx.out.notes << (found.size() == 1 ? QStringLiteral("1 new contract was added to the contract master.")
                                            : QStringLiteral("%1 new contracts were added to the contract master.").arg(found.size()));
    return int(found.size());
}

ValidationResult DoValidate(ImportContext &ctx, bool bse, bool alwaysTransfer)
{
    const ImportRequest &r = ctx.req;
    const CompanySettings &s = ctx.settings;
    NamedSql v;
    v.set(QStringLiteral("sx"), ctx.sliceExchange)
        .set(QStringLiteral("sd"), ctx.sliceDate)
        .set(QStringLiteral("date"), r.tradeDate)
        .set(QStringLiteral("exchange"), r.exchange)
        .set(QStringLiteral("member"), r.memberId)
        .set(QStringLiteral("pro"), r.proCode)
        .set(QStringLiteral("markedafter"), ctx.markedAfter());
    clients::LegResolver resolver = legResolver(ctx);
    // Some leg may still lack its client code (else no mapping step has a leg).
    const bool open = !ctx.everyLegHasAClient();
    db::Database &db = ctx.db;

    // 1 and 2. The contracts' multipliers, and the quantities in units: lots
    // times the contract's market lot (legs that came in units keep theirs).
    // One pass over the legs does both.
    ctx.caption(QStringLiteral("Updating Multiplier"));
    const bool lots = quantitiesInLots(r, bse);
    const QString multiplier = QStringLiteral(
        "CASE WHEN W.EXCHANGE = :exchange THEN (SELECT COALESCE(C.COMULTIPLIER, 1) "
        "FROM {CUCONTRACTS} C WHERE C.CONTNAME = W.SECURITYNAME AND C.EXCHANGE = :exchange) ELSE W.MULTIPLIER END");
    const QString units = QStringLiteral("CASE WHEN W.UNIT IS NULL THEN W.TRN_QTY ELSE W.UNIT * "
                                         "(SELECT COALESCE(C.MKTLOT, 1000) FROM {CUCONTRACTS} C "
                                         "WHERE C.CONTNAME = W.SECURITYNAME AND C.EXCHANGE = :exchange) END");
    // The readers write most legs with these values already: only the others
    // are rewritten. A leg that holds its (one) contract's values is left out
    // at once, in one pass over the contracts rather than a look-up per leg.
    const QString holdsItsValues = QStringLiteral(
        " NOT EXISTS (SELECT 1 FROM {CUCONTRACTS} C WHERE C.CONTNAME = W.SECURITYNAME AND C.EXCHANGE = :exchange "
        "AND W.EXCHANGE = :exchange AND W.MULTIPLIER = COALESCE(C.COMULTIPLIER, 1)%1) ")
                                       .arg(lots ? QStringLiteral(" AND (W.UNIT IS NULL OR W.TRN_QTY = W.UNIT * COALESCE(C.MKTLOT, 1000))")
                                                 : QString());
    const QString others = QStringLiteral(" W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND W.TRADE_DATE = :date AND ") + kWaitingLeg
        + QStringLiteral(" AND ") + holdsItsValues;
    // Most often every leg holds its values: then the contracts are not
    // looked up for each leg at all (a planner may test the look-ups before
    // it leaves those legs out).
    if (!ctx.everyLegHoldsItsContract() && v.exists(db, QStringLiteral("SELECT 1 FROM {IMPORTLEGS} W WHERE ") + others))
        v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET MULTIPLIER = ") + multiplier
                       + (lots ? QStringLiteral(", TRN_QTY = ") + units : QString()) + QStringLiteral(" WHERE ") + others
                       + QStringLiteral(" AND (W.MULTIPLIER IS DISTINCT FROM ") + multiplier
                       + (lots ? QStringLiteral(" OR W.TRN_QTY IS DISTINCT FROM ") + units : QString()) + QStringLiteral(")"));
    ctx.caption(QStringLiteral("Updating Mktlot"));

    // 3. Custodial participant codes of other members' trades.
    if (!bse && s.CustodialChecks && !r.memberId.isEmpty()) {
        ctx.caption(QStringLiteral("Missing CP Code Checking"));
        if (v.exists(db, QStringLiteral("SELECT 1 FROM {IMPORTLEGS} W WHERE ") + kRunWaiting
                             + QStringLiteral("AND W.TMID <> :member AND W.CPCODE IS NOT NULL AND W.CPCODE NOT IN "
                                              "(SELECT T.CPCODE FROM {TM_CUST} T WHERE T.EXCHANGE = :exchange AND T.CPCODE IS NOT NULL)")))
            refuse(QStringLiteral("CP Code is Missing! Transfer is Cancelled"));
    }

    // 4 to 17. The client of each trade from the masters, and the terminal
    // user id of its CTCL id.
    resolver.terminalClients(terminalRules(s, r, bse), open);
    if (s.CtclIdMapping)
        resolver.terminalOfCtcl(bse);

    // 18. Reference rates of the cross-currency pairs.
    if (!bse && ctx.mayHaveCrossCurrencyLegs()) {
        auto q = v.query(db, QStringLiteral("SELECT DISTINCT W.SYMBOL FROM {IMPORTLEGS} W WHERE ") + kRunWaiting
                                 + QStringLiteral("AND W.TRADE_DATE = :date AND W.SYMBOL IN ('EURUSD', 'GBPUSD', 'USDJPY') "
                                                  "AND NOT EXISTS (SELECT 1 FROM {RBIREFRATE} R WHERE R.TRDATE = :date "
                                                  "AND R.SYMB = W.SYMBOL AND R.REF_RATE <> 0) ORDER BY 1"));
        QStringList missing;
        while (q.next())
            missing << q.text(0);
        if (!missing.isEmpty())
            refuse(QStringLiteral("RBI Ref. Rate not defined in RBI Rate Master! Transfer is Cancelled"));
    }

    // 19. The transfer, when the exchange transfers validated trades at once.
    ValidationResult result;
    const QVariant trfmain = db.scalar(QStringLiteral("SELECT COALESCE(TRFMAIN, '-') FROM {CUPARA} WHERE EXCHANGE = ?"), {r.exchange});
    if (trfmain.isNull())
        throw ImportRefusal(QStringLiteral("The exchange %1 has no parameters").arg(r.exchange));
    if (trfmain.toString() != QLatin1String("Y") && !alwaysTransfer) {
        ctx.out.notes << QStringLiteral("The trades wait in the day's legs for transfer (\"Direct Transfer to MAIN\" is off).");
        return result;
    }
    ctx.caption(QStringLiteral("Transferring to Main"));
    if (open) {
        const QStringList grid = resolver.unresolved(bse);
        if (!grid.isEmpty())
            refuse(QStringLiteral("Blank Client Code Exist! Transfer is Cancelled"), grid);
    }
    const QString missingTm = QStringLiteral(
        "SELECT DISTINCT W.TMID FROM {IMPORTLEGS} W WHERE ") + kRunWaiting
        + QStringLiteral("AND W.TMID <> :member AND NOT EXISTS (SELECT 1 FROM {TMMASTER} T WHERE T.TMID = W.TMID "
                         "AND T.EXCHANGE = W.EXCHANGE) ORDER BY 1");
    if (bse) {
        if (!r.memberId.isEmpty()) {
            QStringList grid;
            auto q = v.query(db, missingTm);
            while (q.next())
                grid << q.text(0);
            if (!grid.isEmpty())
                refuse(QStringLiteral("Missing TM Found ! Transfer is Cancelled"), QStringList{QStringLiteral("Missing TM ")} + grid);
        }
    } else if (s.CustodialChecks) {
        // Each code without its blanks ("A1, B2" names B2 too); the run
        // refused a code that names no custodian before it began, so a typing
        // slip never deletes a custodian's trades.
        const QStringList codes = custodianCodes(r.custodianCodes);
        if (!codes.isEmpty()) {
            QStringList marks;
            NamedSql w = v;
            for (int i = 0; i < codes.size(); ++i) {
                w.set(QStringLiteral("c%1").arg(i), codes[i]);
                marks << QStringLiteral(":c%1").arg(i);
            }
            const int left = w.exec(db, QStringLiteral("DELETE FROM {IMPORTLEGS} WHERE IMP_ID IN (SELECT W.IMP_ID FROM {IMPORTLEGS} W WHERE ")
                                            + kRunWaiting + QStringLiteral("AND W.ORGCLIENTID IS NOT NULL AND W.ORGCLIENTID NOT IN (")
                                            + marks.join(QStringLiteral(", ")) + QStringLiteral("))"));
            if (left > 0)
                ctx.out.notes << QStringLiteral("%1 trades of clients outside the custodian codes were left out.").arg(left);
        } else if (!r.memberId.isEmpty()) {
            QStringList grid;
            auto q = v.query(db, missingTm);
            while (q.next())
                grid << q.text(0);
            if (!grid.isEmpty())
                refuse(QStringLiteral("Missing TM Found ! Transfer is Cancelled"), grid);
        }
    }

    const TransferArgs args = transferArgs(ctx);
    result.transfer = r.userIdWiseTransfer ? TransferImportedTrades2(db, args) : TransferImportedTrades(db, args, s);
    noteTransfer(ctx, result);
    return result;
}

TransferArgs transferArgs(ImportContext &ctx)
{
    const ImportRequest &r = ctx.req;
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
    // The question's pass counts what it would book, and so leaves the
    // trade tables as they were: the pass that books then meets no rows a
    // rollback left (the server's tables and indexes keep those until their
    // upkeep). Not when a step after the transfer reads the booked rows:
    // the brokerage prices them, and the terminal master's remarks are
    // checked on them.
    args.countOnly = ctx.beforeQuestion && !r.calculateBrokerage && !ctx.settings.RemarkFromTerminalMaster;
    return args;
}

void noteTransfer(ImportContext &ctx, ValidationResult &result)
{
    result.transferred = true;
    ctx.out.booked += result.transfer.booked();
    ctx.out.notes += result.transfer.notes;
    ctx.out.transferred = true;
}

QStringList custodianCodes(const QString &text)
{
    QStringList out;
    for (const QString &part : text.split(QLatin1Char(',')))
        if (const QString code = part.trimmed(); !code.isEmpty())
            out << code;
    return out;
}

QString unknownCustodian(db::Database &db, const QString &exchange, const QStringList &codes)
{
    for (const QString &code : codes)
        if (!db.exists(QStringLiteral("SELECT 1 FROM {TM_CUST} T WHERE T.EXCHANGE = ? AND (T.UCC = ? OR T.CLIENTID = ? OR T.CPCODE = ?)"),
                       {exchange, code, code, code})
            && !db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST_FIXES} F WHERE F.EXCHANGE = ? AND F.CUSTODIAN = 'Y' "
                                         "AND (F.PARTY_CD = ? OR F.SHORTCODE = ?)"),
                          {exchange, code, code}))
            return code;
    return QString();
}

} // namespace kovra::tradeimport
