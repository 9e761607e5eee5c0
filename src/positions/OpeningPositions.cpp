/*
 * Turns an exchange's daily position file into POS_OPN rows and, when asked, paired trades in
 * COTRNMAST, working in two passes around a question to the user. The first pass checks the
 * request, counts what the day already holds, parses the file and works out the pairs before
 * anything is stored; the question is worded from that plan. The second pass takes the day, makes
 * the plan again inside a transaction and writes only if the file and the counts still match. Both
 * bulk loads take their values by position, so the calls must follow the column lists exactly.
 */
#include "positions/OpeningPositions.h"

#include "clients/CodeResolver.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/ExchangeParams.h"
#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "market/MarketFile.h"
#include "masters/ContractName.h"

#include <QHash>

namespace kovra::positions {

namespace {

const QString kFileBox = QStringLiteral("Text1");
// Shared by the count in the plan and the DELETE in the apply step; both bind the date, then the
// exchange. storePairs has to write the same status and remark, or a second run would not find the
// earlier pairs and would add new ones beside them.
const QString kOpeningTrades = QStringLiteral("TRADE_DATE = ? AND EXCHANGE = ? AND TRADESTATUS = 'CF' AND REMARK = 'PS03'");

// Where each exchange's file keeps its fields (from 1).
struct PositionLayout {
    const char *name;
    int fields;
    int cm, tm, ac, client, instrument, symbol, expiry, firstOpening, mtm, close, sett; // sett 0: none
    int longQty, shortQty; // the net quantity is the one less the other
};
const PositionLayout kMcx{"MCX position file", 32, 2, 3, 4, 5, 6, 7, 8, 11, 32, 29, 29, 11, 13};
// The eight opening figures run from field 15 to field 22, and the net quantity is field 29 less
// field 31. With sett at 0, settPrice stays unset and SETTPRICE is stored as null.
const PositionLayout kNcdex{"NCDEX position file", 35, 4, 6, 7, 8, 9, 10, 11, 15, 35, 33, 0, 29, 31};

// The date is checked ahead of the field count, so a file of another day is told as such even when
// its lines are also too short. The dereferences of date and expiry rely on refuse not returning.
PositionLine readLine(const market::Fields &f, const PositionLayout &l, const QDate &day)
{
    const auto date = market::fileDate(f.raw(1));
    if (!date)
        f.refuse(QStringLiteral("field 1 (position date) is not a date: \"%1\"").arg(f.raw(1)));
    if (*date != day) {
        if (f.line() == 1)
            throw Refusal(QStringLiteral("File Doesn't Belong to given Date"), kFileBox, QStringLiteral("Validate"));
        f.refuse(QStringLiteral("the line is dated %1, not the chosen date %2").arg(DateText::format(*date), DateText::format(day)));
    }
    f.need(l.fields, l.name);
    PositionLine p;
    p.line = f.line();
    p.cmCode = f.raw(l.cm);
    p.tmCode = f.raw(l.tm);
    p.acType = f.raw(l.ac);
    p.client = f.raw(l.client);
    p.instrument = f.raw(l.instrument);
    p.symbol = f.raw(l.symbol);
    const auto expiry = market::fileDate(f.raw(l.expiry));
    if (!expiry)
        f.refuse(QStringLiteral("field %1 (expiry date) is not a date: \"%2\"").arg(l.expiry).arg(f.raw(l.expiry)));
    p.expiry = *expiry;
    // The contract name is built from three fields, not read from the file. planPairs looks it up
    // as CONTNAME, so it must be spelled as the contract master spells it.
    p.contract = masters::contractName(p.instrument, p.symbol, p.expiry);
    // The order read here is the order storeLines writes, from BFLONGQTY to SOPEN_VAL; there must
    // be exactly eight values or the later columns would shift.
    for (int i = 0; i < 8; ++i)
        p.openings << market::compactLeadingValue(f.raw(l.firstOpening + i));
    p.mtm = market::compactLeadingValue(f.raw(l.mtm));
    p.closePrice = market::compactLeadingValue(f.raw(l.close));
    if (l.sett)
        p.settPrice = market::compactLeadingValue(f.raw(l.sett));
    // A short position comes out negative: 5 long and 8 short give -3. planPairs and storePairs
    // depend on this sign.
    p.netQty = market::compactLeadingValue(f.raw(l.longQty)) - market::compactLeadingValue(f.raw(l.shortQty));
    return p;
}

// NCDEX's file gives the member's own positions as account type "P" and may
// give a client by its short code: the pro code, then the short code's client.
void mapNcdexClients(db::Database &db, const QString &proCode, QList<PositionLine> &lines)
{
    const clients::CodeResolver resolver(db, QStringLiteral("NCDEX"), {{clients::CodeRule::ShortCode}});
    for (PositionLine &p : lines) {
        clients::CodedRow row;
        row.line = p.line;
        // For own-account lines the file's client field is ignored and the pro code takes its
        // place, which then goes through the resolver like any other code.
        row.actualCode = p.acType == QLatin1String("P") ? proCode : p.client;
        resolver.resolve(row);
        // A code the resolver finds no client for is kept as it stands. It is checked against the
        // client master only when pairs are generated; a plain load stores it unchecked.
        p.client = row.clientCd.isEmpty() ? row.actualCode : row.clientCd;
    }
}

// Works out which lines give a pair. The clearing member is required before any line is looked at,
// and the exchange's multipliers are read once into a hash, so the loop needs no contract query
// per line.
void planPairs(db::Database &db, OpeningPlan &plan)
{
    const OpeningRequest &r = plan.request;
    plan.clearingMember = GetClearingMemberId(db, r.exchange);
    if (plan.clearingMember.isEmpty())
        throw Refusal(QStringLiteral("The exchange %1 has no clearing member code in its parameters: the reverse trades would have no client")
                          .arg(r.exchange),
                      QStringLiteral("Combo1"));
    QHash<QString, Decimal> multipliers;
    auto q = db.query(QStringLiteral("SELECT CONTNAME, COMULTIPLIER FROM {COCONTRACTS} WHERE EXCHANGE = ?"), {r.exchange});
    while (q.next())
        multipliers.insert(q.text(0), q.decimal(1));
    for (const PositionLine &p : plan.lines) {
        // A flat line gives no pair, so neither its contract nor its client is checked; storeLines
        // still loads it.
        if (p.netQty.isZero())
            continue;
        const auto m = multipliers.constFind(p.contract);
        // An unknown contract is counted and passed over, not refused. As this comes before the
        // client check, a line lacking both contract and client does not stop the run.
        if (m == multipliers.constEnd()) {
            ++plan.withoutContract;
            continue;
        }
        if (p.client.isEmpty() || !ClientExists(db, p.client))
            throw market::lineRefusal(p.line, QStringLiteral("no client has the code \"%1\"").arg(p.client), kFileBox);
        plan.pairs << OpeningPair{p.line, p.client, p.symbol, p.contract, p.expiry, p.closePrice, p.netQty, *m};
    }
}

void storeLines(db::Database &db, const OpeningPlan &plan)
{
    db::BulkLoad load(db, QStringLiteral("POS_OPN"),
                      {"PDATE", "EXCHANGE", "SEG_IND", "SETT_TYPE", "CMCODE", "MEMTYPE", "TMCODE", "ACTYPE", "CLIENTCD",
                       "INSTRUMENT_TYPE", "SYMBOL", "EXPIRY_DATE", "CONTNAME", "STRIKE_PRICE", "OPTIONTYPE", "BFLONGQTY",
                       "BFLONGVAL", "BFSHORTQTY", "BFSHORTVAL", "BOPEN_QTY", "BOPEN_VAL", "SOPEN_QTY", "SOPEN_VAL",
                       "MTMSETT_VAL", "CLOSPRICE", "SETTPRICE", "NETQTY"});
    for (const PositionLine &p : plan.lines) {
        load.beginRow(p.line);
        load.date(plan.request.date);
        load.text(plan.request.exchange);
        load.text(QStringLiteral("F"));
        load.text(QStringLiteral("C"));
        load.text(p.cmCode);
        load.text(QStringLiteral("M"));
        load.text(p.tmCode);
        load.text(p.acType);
        load.text(p.client);
        load.text(p.instrument);
        load.text(p.symbol);
        load.date(p.expiry);
        load.text(p.contract);
        // Each row gets a strike price of zero and the same option type, whatever the file's
        // instrument field says.
        load.number(Decimal());
        load.text(QStringLiteral("FF"));
        for (const Decimal &d : p.openings)
            load.number(d);
        load.number(p.mtm);
        load.number(p.closePrice);
        // Null tells "the file gives no settlement price" apart from a price of zero.
        if (p.settPrice)
            load.number(*p.settPrice);
        else
            load.null();
        load.number(p.netQty);
    }
    load.finish();
}

// The client row closes the position at the close; the reverse row, on the
// clearing member, carries the client row's serial.
void storePairs(db::Database &db, const OpeningPlan &plan)
{
    // Two serials a pair are reserved in one span. If it starts at 101, two pairs take 101 and
    // 102, then 103 and 104; row 102 carries 101 as its PAIR_SLNO and row 104 carries 103.
    const auto serials = db.nextSequenceSpan(2 * plan.pairs.size());
    qint64 serial = serials.first;
    db::BulkLoad load(db, QStringLiteral("COTRNMAST"),
                      {"TRN_SLNO", "PAIR_SLNO", "TRADE_DATE", "TRADENO", "TRADESTATUS", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE",
                       "OPTIONTYPE", "SECURITYNAME", "BOOKTYPE", "BOOKTYPENAME", "MKT_TYPE", "BUYSELLIND", "TRN_QTY",
                       "TRADEPRICE", "NETPRICE", "CLIENTCODE", "ORGCLIENTID", "OPENCLOSFLAG", "EXCHANGE", "REMARK", "MULTIPLIER"});
    for (const OpeningPair &p : plan.pairs) {
        const qint64 clientSerial = serial;
        const bool isLong = p.netQty > Decimal();
        // The client row must come first, since the reverse row refers back to its serial.
        // PAIR_SLNO is null on the client row, which tells the two apart.
        for (const bool reverse : {false, true}) {
            load.beginRow(p.line);
            load.integer(serial++);
            if (reverse)
                load.integer(clientSerial);
            else
                load.null();
            load.date(plan.request.date);
            load.integer(0);
            // openPositionQuery leaves out rows of this status, so the generated pairs do not
            // change the open net position report.
            load.text(QStringLiteral("CF"));
            load.text(QStringLiteral("FUTCOM"));
            load.text(p.symbol);
            load.date(p.expiry);
            load.text(QStringLiteral("FF"));
            load.text(p.contract);
            load.text(QStringLiteral("RL"));
            load.text(QStringLiteral("RL"));
            load.text(QStringLiteral("01"));
            load.text(isLong != reverse ? QStringLiteral("1") : QStringLiteral("2"));
            // The two rows cancel out: a net quantity of 5 gives the client -5 and the clearing
            // member 5, and one of -3 gives 3 and -3. Zero does not reach this point, as planPairs
            // skips it.
            load.number(reverse ? p.netQty : Decimal() - p.netQty);
            load.number(p.closePrice);
            load.number(p.closePrice);
            load.text(reverse ? plan.clearingMember : p.client);
            load.text(reverse ? plan.clearingMember : p.client);
            load.text(QStringLiteral("OPEN"));
            load.text(plan.request.exchange);
            load.text(QStringLiteral("PS03"));
            load.number(p.multiplier);
        }
    }
    load.finish();
}

} // namespace

// Runs once for the question and again within applyOpeningPositions, so its checks, the data lock
// among them, hold at the time of writing too. They also apply to a run that only deletes.
OpeningPlan planOpeningPositions(db::Database &db, const OpeningRequest &r)
{
    if (r.proCode.trimmed().isEmpty() || r.exchangeCode.trimmed().isEmpty())
        throw Refusal(QStringLiteral("PRO Code or Exchange Code is Missing!"), r.proCode.trimmed().isEmpty() ? QStringLiteral("Text3") : QStringLiteral("Text4"),
                      QStringLiteral("Validate"));
    const bool mcx = r.exchange == QLatin1String("MCX");
    if (!mcx && r.exchange != QLatin1String("NCDEX"))
        throw Refusal(QStringLiteral("The position files of MCX and NCDEX only are read here"), QStringLiteral("Combo1"));
    if (!r.date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    if (IsTradeLocked(db, r.date, r.loginUser, r.exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("DTP1"), QStringLiteral("Validate"), Messages::Icon::Critical);

    OpeningPlan plan;
    plan.request = r;
    // The runs are counted before the rows, so an import that lands while the plan is being made
    // shows up later as a higher run count and can be named in the refusal.
    plan.dayRuns = DayRunsSoFar(db, DayRun::TradeImport, r.exchange, r.date);
    plan.earlierRows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {POS_OPN} WHERE PDATE = ? AND EXCHANGE = ?"), {r.date, r.exchange}).toLongLong();
    plan.earlierTrades = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {COTRNMAST} WHERE ") + kOpeningTrades, {r.date, r.exchange}).toLongLong();
    // Returns before the file is looked at, so no path is needed. The lines and pairs stay empty,
    // which is what keeps the apply step from storing anything after its deletes.
    if (r.deleteOnly) {
        if (plan.earlierRows == 0 && plan.earlierTrades == 0)
            throw Refusal(QStringLiteral("No position rows of %1 %2 to delete").arg(r.exchange, DateText::format(r.date)), QStringLiteral("Check1"));
        return plan;
    }
    const MissingFileWords missing = market::requireFile(r.path, Refusal(QStringLiteral("Invalid or Missing File!"), kFileBox, QStringLiteral("Validate")));
    const market::TextFile file = market::TextFile::read(r.path, missing, kFileBox);
    if (file.isEmpty())
        throw market::fileRefusal(QStringLiteral("The file is empty"), kFileBox);
    plan.fileRead = file.seal();
    // The try block is the loop's whole body, so whatever a line throws is handed on with that
    // line's number. Blank lines give no row.
    for (const market::FileLine &l : file.lines()) try {
        if (!l.text.trimmed().isEmpty())
            plan.lines << readLine(market::Fields(l, QLatin1Char(','), kFileBox), mcx ? kMcx : kNcdex, r.date);
    } catch (...) {
        market::refuseLineFault(l.number, kFileBox);
    }
    // The short codes must be replaced before planPairs, which refuses a position whose client
    // code is not in the client master.
    if (!mcx)
        mapNcdexClients(db, r.proCode.trimmed(), plan.lines);
    if (r.generate)
        planPairs(db, plan);
    return plan;
}

// The first sentence depends on position rows alone, while the "in place of" part also appears
// when only trades are left: 0 rows and 4 opening trades are still named, because the run will
// delete them.
QString openingQuestion(const OpeningPlan &plan)
{
    const OpeningRequest &r = plan.request;
    QString text = plan.earlierRows > 0 ? QStringLiteral("Position File Already Imported for this Date!\n") : QString();
    const QString day = r.exchange + QLatin1Char(' ') + DateText::format(r.date);
    if (r.deleteOnly)
        return text + QStringLiteral("Delete the %1 position rows and %2 opening trades of %3?").arg(plan.earlierRows).arg(plan.earlierTrades).arg(day);
    text += QStringLiteral("Load %1 position lines of %2").arg(plan.lines.size()).arg(day);
    if (plan.earlierRows > 0 || plan.earlierTrades > 0)
        text += QStringLiteral(" in place of its %1 rows and %2 opening trades").arg(plan.earlierRows).arg(plan.earlierTrades);
    if (r.generate)
        text += QStringLiteral(" and generate %1 opening trades with their reverse trades on %2").arg(plan.pairs.size()).arg(plan.clearingMember);
    return text + QLatin1Char('?');
}

// The day is taken before the plan is made again, so the counts compared are read under the hold.
// Every refusal is thrown ahead of the first DELETE, and nothing is committed until both loads
// have finished.
OpeningResult applyOpeningPositions(db::Database &db, const OpeningPlan &plan)
{
    const OpeningRequest &r = plan.request;
    db::Transaction tx(db);
    const DayTaken taken = TakeDay(db, DayRun::TradeImport, r.exchange, r.date, r.loginUser);
    // The file changed since the question is told as changed, before it is
    // read again (a line cut short would be told as a bad line).
    const QString what = QStringLiteral("position file");
    refuseIfChangedSinceQuestion(what, r.path, plan.fileRead, kFileBox);
    const OpeningPlan again = planOpeningPositions(db, r);
    // Compares the seal of the file as just read again, which catches a change made between the
    // check above and this second reading.
    if (const QString changed = fileChangedText(what, r.path, plan.fileRead, again.fileRead); !changed.isEmpty())
        throw Refusal(changed, kFileBox, QStringLiteral("Message"));
    // With the file the same, the pairs can still differ through the masters: a contract added
    // since the question turns 50 pairs into 51, which the user has not agreed to. A higher run
    // count means another import of the day came between, and the message then tells of it.
    if (again.earlierRows != plan.earlierRows || again.earlierTrades != plan.earlierTrades || again.lines.size() != plan.lines.size()
        || again.pairs.size() != plan.pairs.size())
        throw Refusal(taken.runsBefore > plan.dayRuns
                          ? QStringLiteral("The positions of %1 %2 changed meanwhile: ").arg(r.exchange, DateText::format(r.date))
                                + TakenSinceText(DayRun::TradeImport, r.exchange, r.date, taken, QStringLiteral("Look at the day's positions first; import again only to replace them."))
                          : QStringLiteral("The positions of %1 %2 changed meanwhile. Import again.").arg(r.exchange, DateText::format(r.date)));
    OpeningResult result;
    // The deletes must come before the loads: the new rows match the same conditions and would be
    // removed too. Other trades of the day stay, since kOpeningTrades also asks for the remark.
    result.deletedRows = db.exec(QStringLiteral("DELETE FROM {POS_OPN} WHERE PDATE = ? AND EXCHANGE = ?"), {r.date, r.exchange});
    result.deletedTrades = db.exec(QStringLiteral("DELETE FROM {COTRNMAST} WHERE ") + kOpeningTrades, {r.date, r.exchange});
    if (!again.lines.isEmpty())
        storeLines(db, again);
    // An empty list is skipped, so no serials are asked for when there are no pairs.
    if (!again.pairs.isEmpty())
        storePairs(db, again);
    result.rows = again.lines.size();
    result.pairs = again.pairs.size();
    tx.commit();
    return result;
}

QString openingDone(const OpeningPlan &plan, const OpeningResult &result)
{
    if (plan.request.deleteOnly)
        return QStringLiteral("Import Cancelled Successfully\n%1 position rows and %2 opening trades deleted")
            .arg(result.deletedRows)
            .arg(result.deletedTrades);
    QString text = QStringLiteral("Open Position Generated Successfully\n%1 position rows loaded").arg(result.rows);
    // The pair count fills both %1 places, as each pair is two trades: 12 pairs read as 12 opening
    // trades with 12 reverse trades.
    if (plan.request.generate)
        text += QStringLiteral(", %1 opening trades with %1 reverse trades, %2 positions without a contract (no trade)")
                    .arg(result.pairs)
                    .arg(plan.withoutContract);
    return text;
}

} // namespace kovra::positions
