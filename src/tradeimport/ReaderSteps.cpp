#include "tradeimport/ReaderSteps.h"

#include "tradeimport/NamedSql.h"
#include "tradeimport/Validation.h"

namespace kovra::tradeimport {

int sideOf(const Record &rec, int field)
{
    const QByteArrayView v = trimmed(rec.raw(field));
    if (v == "1")
        return 1;
    if (v == "2")
        return -1;
    rec.fail(field, QStringLiteral("\"%1\" is neither 1 (buy) nor 2 (sell)").arg(shownValue(v)));
}

QString optionTypeOf(const QString &optionType, bool xxIsFuture)
{
    if (optionType.isEmpty() || (xxIsFuture && optionType == QLatin1String("XX")))
        return QStringLiteral("FX");
    return optionType;
}

QString statusAsNumber(const QString &status, const QString &empty)
{
    const QString t = status.trimmed();
    if (t.isEmpty())
        return empty;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok ? QString::number(n) : t;
}

void reverseCodesFromBranchFile(ImportContext &ctx) { legResolver(ctx).reverseCodes(); }

clients::LegResolver legResolver(ImportContext &ctx)
{
    const ImportRequest &r = ctx.req;
    clients::LegSlice slice{ctx.sliceExchange, ctx.sliceDate, r.tradeDate, r.exchange, r.memberId, r.proCode};
    slice.markedAfter = ctx.markedAfter();
    return clients::LegResolver(ctx.db, slice, [&ctx](const QString &c) { ctx.caption(c); });
}

void clientsFromTradingMembers(ImportContext &ctx, const QString &exchange) { legResolver(ctx).tradingMembers(exchange); }

// The own trades of CTCL ids that the terminal master does not list are left
// out (a company's setting); the trades left out are listed for review.
void dropUnlistedOwnTrades(ImportContext &ctx)
{
    if (!ctx.settings.DeleteUnlistedCtclOwnTrades)
        return;
    NamedSql v;
    v.set(QStringLiteral("sx"), ctx.sliceExchange)
        .set(QStringLiteral("sd"), ctx.sliceDate)
        .set(QStringLiteral("exchange"), ctx.req.exchange)
        .set(QStringLiteral("markedafter"), ctx.markedAfter());
    const QString unlisted = QStringLiteral(" W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND ") + kWaitingLeg + QStringLiteral(
        "AND W.CLIENTCODE IS NULL AND W.ORGCLIENTID = W.TMID AND W.CTCLID IS NOT NULL AND SUBSTR(W.CTCLID, 1, 12) NOT IN (SELECT SUBSTR(B.CTCLID, 1, 12) FROM {CUBRANCHFILE} B "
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

namespace {

// Legs that were all written with the client the mapping would give them
// (and alone in the slice) leave the mapping nothing to do.
bool clientsWritten(const ImportContext &ctx) { return ctx.mcxClientCodes && ctx.everyLegHasAClient(); }

// Legs written with their contract's values (and alone in the slice) hold
// them already, unless a contract lacks its multiplier (the legs were
// written with 1 for it, the contract steps give none).
bool contractValuesWritten(ImportContext &ctx)
{
    return ctx.everyLegHoldsItsContract()
        && !ctx.db.exists(QStringLiteral("SELECT 1 FROM {CUCONTRACTS} C WHERE C.EXCHANGE = ? AND C.COMULTIPLIER IS NULL"),
                          {ctx.req.exchange});
}

// The exchange's "Direct Transfer to MAIN": 'Y', another mark ('-' for
// none), or null where the exchange has no parameters.
QVariant directTransfer(db::Database &db, const QString &exchange)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(TRFMAIN, '-') FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
}

} // namespace

bool mapAndTransferReadsTheLegs(ImportContext &ctx)
{
    return !clientsWritten(ctx) || !contractValuesWritten(ctx) || directTransfer(ctx.db, ctx.req.exchange).toString() == QLatin1String("Y");
}

// The MCX readers map the clients themselves and transfer at once.
ValidationResult mapAndTransfer(ImportContext &ctx, bool speedy, clients::McxProAccount proAccount)
{
    if (clientsWritten(ctx))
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
        .set(QStringLiteral("exchange"), r.exchange)
        .set(QStringLiteral("markedafter"), ctx.markedAfter());
    const QString waiting = QStringLiteral(" W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND ") + kWaitingLeg;

    // Contract values, unless the legs were written with them.
    ctx.caption(QStringLiteral("Updating Multiplier"));
    if (!contractValuesWritten(ctx)) {
        v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET MULTIPLIER = (SELECT C.COMULTIPLIER FROM {CUCONTRACTS} C "
                                  "WHERE C.CONTNAME = W.SECURITYNAME AND C.EXCHANGE = :exchange) WHERE ")
                       + waiting + QStringLiteral(" AND W.TRADE_DATE = :date"));
        v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET TRN_QTY = W.UNIT * (SELECT COALESCE(C.MKTLOT, 1000) FROM {CUCONTRACTS} C "
                                  "WHERE C.CONTNAME = W.SECURITYNAME AND C.EXCHANGE = :exchange) WHERE ")
                       + waiting + QStringLiteral(" AND W.TRADE_DATE = :date AND W.UNIT IS NOT NULL"));
    }

    // The transfer.
    ValidationResult result;
    const QVariant trfmain = directTransfer(db, r.exchange);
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
    if (!clientsWritten(ctx)) {
        auto q = v.query(db, QStringLiteral("SELECT DISTINCT W.ORGCLIENTID, W.USERID FROM {IMPORTLEGS} W WHERE ") + waiting
                                 + QStringLiteral(" AND W.CLIENTCODE IS NULL ORDER BY 1, 2"));
        while (q.next())
            blank << q.text(0) + QLatin1Char('\t') + q.text(1);
    }
    if (!blank.isEmpty())
        throw ImportRefusal(QStringLiteral("Blank Client Code Exist! Transfer is Cancelled"), QStringLiteral("Validate"),
                            Messages::Icon::Information, blank);
    const TransferArgs args = transferArgs(ctx);
    result.transfer = TransferImportedTrades(db, args, s);
    noteTransfer(ctx, result);
    return result;
}

} // namespace kovra::tradeimport
