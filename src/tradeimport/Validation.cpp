#include "tradeimport/Validation.h"

#include "masters/ContractImport.h"
#include "tradeimport/NamedSql.h"

namespace kovra::tradeimport {

namespace validation_detail {

// The legs of the run still without a client code.
const QString kOpen = QStringLiteral(
    " W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND W.TRADE_DATE = :date AND W.EXCHANGE = :exchange "
    "AND W.IMP_FLAG IS NULL AND W.CLIENTCODE IS NULL ");
const QString kOwn = QStringLiteral(" (W.ORGCLIENTID = W.TMID OR W.ORGCLIENTID = 'OWN') ");
// The legs of the run waiting for transfer.
const QString kRunWaiting = QStringLiteral(" W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND W.IMP_FLAG IS NULL ");

// A user-id row of the terminal master.
const QString kUserRow = QStringLiteral(" B.RECORDTYPE IS NULL AND B.EXCHANGE = :exchange ");
const QString kTrimmedUser = QStringLiteral(" LTRIM(B.BRANCHCODE, '0') = W.USERID ");
const QString kExactUser = QStringLiteral(" B.BRANCHCODE = W.USERID ");
const QString kPrefix = QStringLiteral(" B.PREFIX = W.ORGCLIENTID ");
const QString kNoPrefix = QStringLiteral(" B.PREFIX IS NULL ");
const QString kRowCtcl = QStringLiteral(" B.CTCLID IS NOT NULL ");
const QString kRowNoCtcl = QStringLiteral(" B.CTCLID IS NULL ");
const QString kTradeCtcl = QStringLiteral(" W.CTCLID IS NOT NULL ");
const QString kTradeNoCtcl = QStringLiteral(" W.CTCLID IS NULL ");

QString ctclMatch(int n)
{
    return QStringLiteral(" B.CTCLID IS NOT NULL AND W.CTCLID IS NOT NULL AND SUBSTR(B.CTCLID, 1, %1) = SUBSTR(W.CTCLID, 1, %1) ")
        .arg(n);
}

QString all(std::initializer_list<QString> parts)
{
    QStringList list(parts.begin(), parts.end());
    return list.join(QStringLiteral(" AND "));
}

struct Steps {
    ImportContext &ctx;
    NamedSql v;
    int ctcl;
    // Some leg may still lack its client code (else no mapping step has a leg).
    bool open;

    // One mapping step: legs that match a row of the terminal master take its
    // code; a leg that would match two rows stops the run as the database's
    // single-row look-up does.
    // checkOnly: a later step maps the same legs from the same rows to the
    // same value (its legs include these), so this step only keeps its
    // refusal of a leg that would match two rows, in its turn.
    void map(const QString &value, const QString &rows, const QString &legs, bool checkOnly = false)
    {
        if (!open)
            return;
        // A step for which the terminal master has no row at all is skipped:
        // the leg-side tests replaced by what they ask of the row.
        QString rowsOnly = rows;
        rowsOnly.replace(kTrimmedUser, QStringLiteral(" B.BRANCHCODE IS NOT NULL "))
            .replace(kExactUser, QStringLiteral(" B.BRANCHCODE IS NOT NULL "))
            .replace(kPrefix, QStringLiteral(" B.PREFIX IS NOT NULL "))
            .replace(ctclMatch(ctcl), kRowCtcl);
        const bool rowsAlone = !rowsOnly.contains(QLatin1String("W."));
        if (rowsAlone && !v.exists(ctx.db, QStringLiteral("SELECT 1 FROM {CUBRANCHFILE} B WHERE ") + rowsOnly))
            return;
        // A leg matches rows of its own terminal user id only: when no two
        // rows of the step share one, no leg can match two of them.
        const QString user = rows.contains(kTrimmedUser) ? QStringLiteral("LTRIM(B.BRANCHCODE, '0')")
            : rows.contains(kExactUser)                 ? QStringLiteral("B.BRANCHCODE")
                                                        : QString();
        const bool single = rowsAlone && !user.isEmpty()
            && !v.exists(ctx.db, QStringLiteral("SELECT 1 FROM {CUBRANCHFILE} B WHERE ") + rowsOnly + QStringLiteral(" GROUP BY ")
                                     + user + QStringLiteral(" HAVING COUNT(*) > 1"));
        if (!single)
            requireSingle(ctx.db, v,
                          QStringLiteral("SELECT W.IMP_ID FROM {IMPORTLEGS} W JOIN {CUBRANCHFILE} B ON ") + rows
                              + QStringLiteral(" WHERE ") + legs + QStringLiteral(" GROUP BY W.IMP_ID HAVING COUNT(*) > 1"),
                          QStringLiteral("two terminal records for one trade (step \"%1\")").arg(ctx.lastCaption));
        if (checkOnly)
            return;
        v.exec(ctx.db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = B.%1 FROM {CUBRANCHFILE} B WHERE ").arg(value)
                           + rows + QStringLiteral(" AND ") + legs);
    }
    void pro(const QString &rows, const QString &legs, bool checkOnly = false)
    {
        map(QStringLiteral("PROCLIENT"), rows, legs, checkOnly);
    }
    void client(const QString &rows, const QString &legs, bool checkOnly = false)
    {
        map(QStringLiteral("CLIENTID"), rows + QStringLiteral(" AND B.CLIENTID IS NOT NULL"), legs, checkOnly);
    }
    void say(const QString &caption) { ctx.caption(caption); }
};

void refuse(const QString &text, const QStringList &grid = {})
{
    throw ImportRefusal(text, QStringLiteral("Validate"), Messages::Icon::Information, grid);
}

} // namespace validation_detail
using namespace validation_detail;

QStringList missingContracts(ImportContext &ctx, const QString &exchange)
{
    QStringList out;
    auto q = ctx.db.query(QStringLiteral("SELECT DISTINCT W.SECURITYNAME FROM {IMPORTLEGS} W WHERE W.IMP_EXCHANGE = ? AND W.IMP_DATE = ? "
                                         "AND W.IMP_FLAG IS NULL AND NOT EXISTS (SELECT 1 FROM {CUCONTRACTS} C "
                                         "WHERE C.CONTNAME = W.SECURITYNAME AND C.EXCHANGE = ?) ORDER BY 1"),
                          {ctx.sliceExchange, ctx.sliceDate, exchange});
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
                                         "WHERE W.IMP_EXCHANGE = ? AND W.IMP_DATE = ? AND W.IMP_FLAG IS NULL "
                                         "AND W.TRADE_DATE IS NOT NULL AND NOT EXISTS (SELECT 1 FROM {CUCONTRACTS} C "
                                         "WHERE C.CONTNAME = W.SECURITYNAME AND C.EXCHANGE = ?) ORDER BY 4"),
                          {ctx.sliceExchange, ctx.sliceDate, ctx.req.exchange});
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
    Steps st{ctx, {}, bse ? 13 : 12, !ctx.everyLegHasAClient()};
    st.v.set(QStringLiteral("sx"), ctx.sliceExchange)
        .set(QStringLiteral("sd"), ctx.sliceDate)
        .set(QStringLiteral("date"), r.tradeDate)
        .set(QStringLiteral("exchange"), r.exchange)
        .set(QStringLiteral("member"), r.memberId)
        .set(QStringLiteral("pro"), r.proCode);
    db::Database &db = ctx.db;
    const NamedSql &v = st.v;
    const QString ctcl = ctclMatch(st.ctcl);

    // 1 and 2. The contracts' multipliers, and the quantities in units: lots
    // times the contract's market lot (legs that came in units keep theirs).
    // One pass over the legs does both.
    st.say(QStringLiteral("Updating Multiplier"));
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
    const QString others = QStringLiteral(" W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND W.TRADE_DATE = :date "
                                          "AND W.IMP_FLAG IS NULL AND ") + holdsItsValues;
    // Most often every leg holds its values: then the contracts are not
    // looked up for each leg at all (a planner may test the look-ups before
    // it leaves those legs out).
    if (!ctx.everyLegHoldsItsContract() && v.exists(db, QStringLiteral("SELECT 1 FROM {IMPORTLEGS} W WHERE ") + others))
        v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET MULTIPLIER = ") + multiplier
                       + (lots ? QStringLiteral(", TRN_QTY = ") + units : QString()) + QStringLiteral(" WHERE ") + others
                       + QStringLiteral(" AND (W.MULTIPLIER IS DISTINCT FROM ") + multiplier
                       + (lots ? QStringLiteral(" OR W.TRN_QTY IS DISTINCT FROM ") + units : QString()) + QStringLiteral(")"));
    st.say(QStringLiteral("Updating Mktlot"));

    // 3. Custodial participant codes of other members' trades.
    if (!bse && s.CustodialChecks && !r.memberId.isEmpty()) {
        st.say(QStringLiteral("Missing CP Code Checking"));
        if (v.exists(db, QStringLiteral("SELECT 1 FROM {IMPORTLEGS} W WHERE ") + kRunWaiting
                             + QStringLiteral("AND W.TMID <> :member AND W.CPCODE IS NOT NULL AND W.CPCODE NOT IN "
                                              "(SELECT T.CPCODE FROM {TM_CUST} T WHERE T.EXCHANGE = :exchange AND T.CPCODE IS NOT NULL)")))
            refuse(QStringLiteral("CP Code is Missing! Transfer is Cancelled"));
    }

    const QString ownOpen = kOpen + QStringLiteral(" AND ") + kOwn;

    // 4 to 8. The pro client of the terminal for the firm's own trades.
    st.say(QStringLiteral("Updating Pro Client(1)"));
    if (bse && s.BseProByCtcl) {
        st.pro(all({kUserRow, kTrimmedUser, ctcl}), all({ownOpen, kTradeCtcl}));
        st.pro(all({kUserRow, QStringLiteral(" B.BRANCHCODE IS NULL "), ctcl}), all({ownOpen, kTradeCtcl}));
    } else if (!bse && s.CtclIdMapping) {
        st.pro(all({kUserRow, kRowCtcl, ctcl}), all({ownOpen, kTradeCtcl}));
    } else {
        st.pro(all({kUserRow, kTrimmedUser, kPrefix, kRowCtcl, ctcl}), all({ownOpen, kTradeCtcl}));
        st.pro(all({kUserRow, kTrimmedUser, kPrefix, kRowNoCtcl}), ownOpen);
    }
    if (!(bse ? s.BseProByCtcl : s.CtclIdMapping)) {
        st.say(QStringLiteral("Updating Pro Client(2)"));
        st.pro(all({kUserRow, kTrimmedUser, kNoPrefix, kRowCtcl, ctcl}), all({ownOpen, kTradeCtcl}));
    }
    st.say(QStringLiteral("Updating Pro Client(3)"));
    // Outside BSE, step 5 maps the firm's own legs from these same rows.
    st.pro(all({kUserRow, kTrimmedUser, kRowNoCtcl, kNoPrefix}), all({ownOpen, kTradeNoCtcl}), !bse);
    const QString proAccountUnless = QStringLiteral(
        " NOT EXISTS (SELECT 1 FROM {CUBRANCHFILE} B WHERE ") + all({kUserRow, kTrimmedUser, kRowNoCtcl, kNoPrefix,
                                                                     QStringLiteral(" B.PROCLIENT IS NOT NULL) ")});
    st.say(QStringLiteral("Updating Pro Client(4)"));
    if (bse && st.open)
        v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = :pro WHERE ") + ownOpen + QStringLiteral(" AND ")
                       + proAccountUnless);
    st.say(QStringLiteral("Updating Pro Client(5)"));
    if (bse)
        st.pro(all({kUserRow, kTrimmedUser}), ownOpen);
    else
        st.pro(all({kUserRow, kTrimmedUser, kRowNoCtcl, kNoPrefix}), ownOpen);

    // 9 to 13. The client of the terminal, for every trade.
    st.say(QStringLiteral("Updating Clients (1)"));
    if (bse && s.BseClientByUserCtcl) {
        st.client(all({kUserRow, kTrimmedUser, ctcl}), all({kOpen, kTradeCtcl}));
    } else if (!bse && s.CtclIdMapping) {
        st.client(all({kUserRow, kRowCtcl, ctcl}), all({kOpen, kTradeCtcl}));
    } else {
        st.client(all({kUserRow, kExactUser, kPrefix, kRowCtcl, ctcl}), all({kOpen, kTradeCtcl}));
        st.client(all({kUserRow, kExactUser, kPrefix, kRowNoCtcl}), kOpen);
    }
    if (!(bse ? s.BseClientByUserCtcl : s.CtclIdMapping)) {
        st.say(QStringLiteral("Updating Clients (2)"));
        st.client(all({kUserRow, kExactUser, kNoPrefix, kRowCtcl, ctcl}), all({kOpen, kTradeCtcl}));
    }
    st.say(QStringLiteral("Updating Clients (3)"));
    if (bse)
        st.client(all({kUserRow, QStringLiteral(" B.BRANCHCODE IS NULL "), kNoPrefix, ctcl}), all({kOpen, kTradeCtcl}));
    const QString terminalOnly = all({kUserRow, kExactUser, kRowNoCtcl, kNoPrefix});
    // Steps 3 (outside BSE) and 4 map legs from the rows of step 5 to the same
    // value: step 5 writes them all.
    if (!bse)
        st.client(terminalOnly, all({kOpen, kTradeNoCtcl}), true);
    st.say(QStringLiteral("Updating Clients (4)"));
    st.client(terminalOnly, all({kOpen, QStringLiteral(" (W.CTCLID IS NULL OR COALESCE(LTRIM(W.CTCLID, '0'), '') = '') ")}), true);
    st.say(QStringLiteral("Updating Clients (5)"));
    st.client(terminalOnly, kOpen);

    // 14. Client-code prefixes.
    st.say(QStringLiteral("Updating Clients(Prefix)"));
    const QString prefixRows = QStringLiteral(" B.RECORDTYPE = 'P' AND B.EXCHANGE = :exchange AND B.CLIENTID IS NOT NULL "
                                              "AND B.BRANCHCODE IS NOT NULL "
                                              "AND SUBSTR(W.ORGCLIENTID, 1, LENGTH(B.BRANCHCODE)) = B.BRANCHCODE ");
    // A join on a prefix of the client code cannot use an index: it runs only
    // when the exchange has prefix rows at all.
    if (st.open && v.exists(db, QStringLiteral("SELECT 1 FROM {CUBRANCHFILE} B WHERE B.RECORDTYPE = 'P' AND B.EXCHANGE = :exchange "
                                    "AND B.CLIENTID IS NOT NULL AND B.BRANCHCODE IS NOT NULL")))
        st.map(QStringLiteral("CLIENTID"), prefixRows, kOpen);

    // 15. The client master, for trades of terminals without a client.
    const QString noTerminalClient = QStringLiteral(" NOT EXISTS (SELECT 1 FROM {CUBRANCHFILE} B WHERE ")
        + all({kUserRow, kExactUser, QStringLiteral(" B.CLIENTID IS NOT NULL) ")});
    if (!r.shortNameBasis) {
        if (st.open)
            v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = P.PAR_CODE FROM {CUPARTYMST} P "
                                      "WHERE P.PAR_CODE = W.ORGCLIENTID AND ")
                           + kOpen + QStringLiteral(" AND ") + noTerminalClient);
    } else {
        requireSingle(db, v,
                      QStringLiteral("SELECT F.SHORTCODE FROM {CUPARTYMST_FIXES} F WHERE F.EXCHANGE = :exchange "
                                     "AND F.SHORTCODE IS NOT NULL GROUP BY F.SHORTCODE HAVING COUNT(*) > 1"),
                      QStringLiteral("one short code of two clients"));
        v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = F.PARTY_CD FROM {CUPARTYMST_FIXES} F "
                                  "WHERE F.EXCHANGE = :exchange AND F.SHORTCODE = W.ORGCLIENTID AND ")
                       + kOpen + QStringLiteral(" AND ") + noTerminalClient);
    }

    // 16. The pro account for the firm's own trades still without a code.
    if (!bse && st.open)
        v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = :pro WHERE ") + ownOpen + QStringLiteral(" AND ")
                       + proAccountUnless);

    // 17. The terminal user id to which a trade's CTCL id belongs.
    if (s.CtclIdMapping) {
        const QString rows = all({kUserRow, ctcl});
        requireSingle(db, v,
                      QStringLiteral("SELECT W.IMP_ID FROM {IMPORTLEGS} W JOIN {CUBRANCHFILE} B ON ") + rows + QStringLiteral(" WHERE ")
                          + kRunWaiting + QStringLiteral(" GROUP BY W.IMP_ID HAVING COUNT(*) > 1"),
                      QStringLiteral("two terminal records for one CTCL id"));
        v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET USERID = B.BRANCHCODE FROM {CUBRANCHFILE} B WHERE ") + rows
                       + QStringLiteral(" AND ") + kRunWaiting);
    }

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
    st.say(QStringLiteral("Transferring to Main"));
    if (st.open) {
        QStringList grid;
        auto q = v.query(db, bse ? QStringLiteral("SELECT DISTINCT W.TMID, W.ORGCLIENTID, W.CPCODE FROM {IMPORTLEGS} W WHERE ")
                                        + kRunWaiting + QStringLiteral("AND W.CLIENTCODE IS NULL ORDER BY 1, 2, 3")
                                 : QStringLiteral("SELECT DISTINCT W.ORGCLIENTID, W.CPCODE FROM {IMPORTLEGS} W WHERE ")
                                        + kRunWaiting + QStringLiteral("AND W.CLIENTCODE IS NULL ORDER BY 1, 2"));
        while (q.next())
            grid << (bse ? QStringList{q.text(0), q.text(1), q.text(2)} : QStringList{q.text(0), q.text(1)}).join(QLatin1Char('\t'));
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
    result.transfer = r.userIdWiseTransfer ? TransferImportedTrades2(db, args) : TransferImportedTrades(db, args, s);
    result.transferred = true;
    ctx.out.booked += result.transfer.booked();
    ctx.out.notes += result.transfer.notes;
    ctx.out.transferred = true;
    return result;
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
