/*
 * Charges clients short of currency margin a provisional penalty, in two steps joined by a plan.
 * planProvisionalPenalty checks the request, finds the short clients and works out their ledger
 * lines in memory. applyProvisionalPenalty then replaces the day's CURPNL lines with them in one
 * transaction, and provisionalResultText words the outcome. The plan carries the number of runs
 * the day had when it was made, so that applying it can refuse if the day was taken since. An
 * empty plan still removes the earlier lines when applied.
 */
#include "penalties/ProvisionalPenalty.h"
#include "common/Lookups.h"

#include "penalties/ProvisionalChecks.h"

#include "charges/BillCalc.h"
#include "charges/BillGst.h"
#include "charges/BillRecord.h"
#include "charges/TaxMasters.h"
#include "charges/WorkingDays.h"
#include "common/DayLock.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/DataSource.h"
#include "db/Database.h"

#include <QSet>

namespace kovra::penalties {

using db::Database;

// Percent of the shortfall, by the number of days already charged this month: 0 or 1 earlier days
// give 1, and from 2 on, that is from the third charged day, it is 5.
Decimal provisionalRate(int earlierDays) { return Decimal(earlierDays >= 2 ? 5 : 1); }

// The shortfall comes in negative, hence abs(). At rate 5 a shortfall of -1234.5678 gives
// 61.72839, kept as 61.7284.
Decimal provisionalAmount(const Decimal &shortfall, const Decimal &rate)
{
    // Not rounded to the paisa: the ledger keeps its four places (123.4567).
    return (shortfall.abs() * rate / Decimal(100)).roundHalfAway(4);
}

// Rounds to two places with ties to the even digit, unlike provisionalAmount: at rate 1 a
// shortfall of -250.50 gives 2.505 and becomes 2.50, while -251.50 gives 2.515 and becomes 2.52.
Decimal combinedAmount(const Decimal &shortfall, const Decimal &rate)
{
    return (shortfall.abs() * rate / Decimal(100)).roundHalfEven(2);
}

// A negative result means short, by that amount; zero or more means covered. With deposit 100, F&O
// deposit 50 and total 30, the cover is 120, so a margin of 80 leaves 40 and no penalty.
Decimal combinedShortfall(const QString &exchange, const CombinedMargins &m)
{
    Decimal cover = m.deposit + m.foDeposit - m.foTotal;
    if (exchange == QLatin1String("BSE"))
        cover += m.nseDeposit - m.nseTotal;
    // A deficit elsewhere can use up the client's own deposit but not add to the shortfall:
    // deposit 100, F&O deposit 50 and total 200 make -50, taken as 0, so a margin of 80 is short
    // by 80 and not 130.
    if (cover.sign() < 0)
        cover = Decimal();
    return cover - m.margin;
}

QDate provisionalPostingDate(Database &db, const QDate &tradeDate, const QString &exchange)
{
    // Steps one working day at a time, six times. An invalid date ends the loop and is returned as
    // it is, so the caller has to test the result.
    QDate d = tradeDate;
    for (int i = 0; i < 6 && d.isValid(); ++i)
        d = charges::NextWorkingDay(db, d, exchange, 1);
    return d;
}

// Gives an empty text when the exchange has no account set; planProvisionalPenalty refuses a
// request whose control account is empty.
QString penaltyControlAccount(Database &db, const QString &exchange)
{
    return db.scalar(QStringLiteral("SELECT SHORTCONTROLCD FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toString().trimmed();
}

namespace {

struct ShortClient {
    QString code;
    QString name;
    // Negative for a short client; the amount functions take its absolute value.
    Decimal shortfall;
};

// The day's short clients, each once however many file types it is short
// under (its largest shortfall is charged), the named clients by name first.
QList<ShortClient> shortClients(Database &db, const ProvisionalRequest &r)
{
    QList<ShortClient> out;
    // Since shortfalls are negative, MIN picks the largest: rows of -100 and -300 give -300, not
    // -400. Missing amounts count as 0 and a missing file type as MG13. The LEFT JOIN keeps a
    // client without a CUPARTYMST row, so the plan can still deal with its code.
    auto q = db.query(QStringLiteral("SELECT s.CLIENTCD, p.PAR_NAME, s.SHORTFALL FROM "
                                     "(SELECT m.CLIENTCD, MIN(COALESCE(m.DEPOSITMARGIN, 0) - COALESCE(m.MARGIN, 0)) AS SHORTFALL "
                                     "FROM {CUMARGIN} m WHERE m.WDATE = ? AND m.EXCHANGE = ? AND m.CLIENTCD IS NOT NULL "
                                     "AND COALESCE(m.FILETYPE, 'MG13') NOT IN ('MG17', 'MG16') "
                                     "AND COALESCE(m.DEPOSITMARGIN, 0) - COALESCE(m.MARGIN, 0) < 0 GROUP BY m.CLIENTCD) s "
                                     "LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = s.CLIENTCD "
                                     "ORDER BY CASE WHEN p.PAR_NAME IS NULL THEN 1 ELSE 0 END, p.PAR_NAME, s.CLIENTCD"),
                      {r.tradeDate, r.exchange});
    while (q.next())
        out << ShortClient{q.text(0), q.text(1), q.decimal(2)};
    return out;
}

using Sums = QHash<QString, std::pair<Decimal, Decimal>>;

// Maps the first column to the next two. The SQL must give one row per key, because a second row
// with the same key would replace the first instead of adding to it.
Sums sumsBy(Database &db, const QString &sql, const QVariantList &binds)
{
    Sums out;
    auto q = db.query(sql, binds);
    while (q.next())
        out.insert(q.text(0), {q.decimal(1), q.decimal(2)});
    return out;
}

// The clients short once the other segments' surplus is set against their
// currency shortfall (MG13 rows only).
QList<ShortClient> combinedShortClients(Database &db, const ProvisionalRequest &r)
{
    // One query text for two uses: the exchange's own rows sum MARGIN, the NSE rows set against a
    // BSE shortfall sum TOTALMGN. The column name is filled in as text, while the date and
    // exchange are bound.
    const QString currency = QStringLiteral(
        "SELECT CLIENTCD, SUM(COALESCE(DEPOSITMARGIN, 0)), SUM(COALESCE(%1, 0)) FROM {CUMARGIN} "
        "WHERE WDATE = ? AND EXCHANGE = ? AND COALESCE(FILETYPE, 'MG13') = 'MG13' AND CLIENTCD IS NOT NULL GROUP BY CLIENTCD");
    const Sums own = sumsBy(db, currency.arg(QStringLiteral("MARGIN")), {r.tradeDate, r.exchange});
    // The link name becomes part of the SQL text and cannot be bound, which is why
    // planProvisionalPenalty checks that it is a plain identifier before coming here.
    const Sums fo = sumsBy(db,
                           QStringLiteral("SELECT CLIENTCD, SUM(COALESCE(DEPOSITMARGIN, 0)), SUM(COALESCE(TOTALMGN, 0)) "
                                          "FROM {FOMARGIN@%1} WHERE WDATE = ? AND EXCHANGE = 'NFO' "
                                          "AND COALESCE(FILETYPE, 'MG13') = 'MG13' AND (TYPE IS NULL OR TYPE = 'MG13') "
                                          "AND CLIENTCD IS NOT NULL GROUP BY CLIENTCD")
                               .arg(r.foLink.linkName),
                           {r.tradeDate});
    Sums nse;
    if (r.exchange == QLatin1String("BSE"))
        nse = sumsBy(db, currency.arg(QStringLiteral("TOTALMGN")), {r.tradeDate, QStringLiteral("NSE")});
    QList<ShortClient> out;
    // Goes by the exchange's own clients: one with margins only in the other segments is not
    // charged here. A client missing from the other sums keeps the default values of
    // CombinedMargins for them.
    for (auto it = own.cbegin(); it != own.cend(); ++it) {
        CombinedMargins m;
        m.deposit = it->first;
        m.margin = it->second;
        if (const auto f = fo.constFind(it.key()); f != fo.cend()) {
            m.foDeposit = f->first;
            m.foTotal = f->second;
        }
        if (const auto n = nse.constFind(it.key()); n != nse.cend()) {
            m.nseDeposit = n->first;
            m.nseTotal = n->second;
        }
        const Decimal s = combinedShortfall(r.exchange, m);
        if (s.sign() < 0)
            out << ShortClient{it.key(), QString(), s};
    }
    // A QHash has no fixed order. Sorting by code makes the bills, and the control numbers they
    // take by position, come out in the same order for the same data.
    std::sort(out.begin(), out.end(), [](const ShortClient &a, const ShortClient &b) { return a.code < b.code; });
    return out;
}

// Days of the month before the trade date on which the client was charged
// (its debit lines; reversals and GST lines add no day).
QHash<QString, int> earlierDays(Database &db, const ProvisionalRequest &r)
{
    QHash<QString, int> out;
    // The range runs from the first of the month up to, but not including, the trade date: for 15
    // March it is 1 to 14 March. Leaving the trade date out keeps a repeated run from counting the
    // lines it is about to replace. For the first of a month the range is empty.
    const QDate first(r.tradeDate.year(), r.tradeDate.month(), 1);
    auto q = db.query(QStringLiteral("SELECT PARTY_CD, COUNT(DISTINCT VALUE_DATE) FROM {PARTYTRN} "
                                     "WHERE SCRIPCD = 'CURPNL' AND EXCHANGE = ? AND VALUE_DATE >= ? AND VALUE_DATE < ? "
                                     "AND DEBIT > 0 GROUP BY PARTY_CD"),
                      {r.exchange, first, r.tradeDate});
    // Clients without a charged day get no entry, and the lookup in the plan then yields 0.
    while (q.next())
        out.insert(q.text(0), q.value(1).toInt());
    return out;
}

// Day and month without the year: 5 March gives "0503".
QString ddmm(const QDate &d) { return d.toString(QStringLiteral("ddMM")); }

struct GstContext {
    charges::GstRates rates;
    charges::GstMasters masters;
    QHash<QString, charges::ClientMaster> clients;
};

// Collects the missing accounts, each named once, before refusing, so that the operator sees them
// all in one message. `what` opens that message and `field` is where the refusal points.
void requireAccounts(Database &db, const QStringList &accounts, const QString &what, const QString &field)
{
    QStringList missing;
    for (const QString &a : accounts)
        if (!missing.contains(a) && !ClientExists(db, a))
            missing << a;
    if (!missing.isEmpty())
        throw Refusal(QStringLiteral("%1 not in the account master: %2").arg(what, missing.join(QStringLiteral(", "))), field);
}

} // namespace

// Refuses by throwing, and returns a plan without lines in two cases: a delete-only request, and a
// day with no short client. The order matters: request fields first, then dates and locks, then
// accounts and margins, so later steps can rely on valid dates and a control account.
ProvisionalPlan planProvisionalPenalty(Database &db, const ProvisionalRequest &r)
{
    if (!r.tradeDate.isValid())
        throw Refusal(QStringLiteral("Enter the Trade Date"), QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Warning);
    if (!r.postingDate.isValid())
        throw Refusal(QStringLiteral("Posting Date is Missing"), QStringLiteral("Text3"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    // These three fields are required for a deletion too, as the delete-only return comes further
    // down.
    if (r.controlAccount.isEmpty())
        throw Refusal(QStringLiteral("Penalty Control Code Not defined"), QStringLiteral("Text2"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    // What the day holds now is what the run replaces (read before anything of it).
    const qint64 runsSoFar = DayRunsSoFar(db, DayRun::Penalty, r.exchange, r.tradeDate);
    // The earlier run's lines go: their dates must be open too.
    checkPostingDate(db, r.exchange, r.postingDate, r.user, QStringLiteral("Text3"));
    checkLinesOpen(db, r.exchange, r.tradeDate, r.user, false, QStringLiteral("Text1"));

    ProvisionalPlan p;
    p.request = r;
    p.runsSoFar = runsSoFar;
    // A deletion needs no clients, rates or accounts; the run count taken above is what
    // applyProvisionalPenalty still needs from the plan.
    if (r.deleteOnly)
        return p;
    requireAccounts(db, {r.controlAccount}, QStringLiteral("Control A/c"), QStringLiteral("Text2"));

    QList<ShortClient> clients;
    QString segment;
    if (r.combine) {
        if (r.exchange != QLatin1String("NSE") && r.exchange != QLatin1String("BSE"))
            throw Refusal(QStringLiteral("Combined margins are set off for NSE and BSE only, not for %1.").arg(r.exchange),
                          QStringLiteral("Combo1"));
        // The three link checks build on one another: the link must be set up, then its name must
        // be a plain identifier, and only then is the other database asked for its margins table.
        if (!r.foLink.configured())
            throw Refusal(QStringLiteral("The F&O segment's database is not set up (no NSE link with a separate database "
                                         "in the list of segment databases): the margins cannot be combined."),
                          QStringLiteral("Check2"));
        if (!db::isIdentifier(r.foLink.linkName))
            throw Refusal(QStringLiteral("The F&O segment's link \"%1\" is no plain name.").arg(r.foLink.linkName),
                          QStringLiteral("Check2"));
        if (!margin::linkAnswers(db, r.foLink, QStringLiteral("FOMARGIN")))
            throw Refusal(QStringLiteral("The F&O segment's database (link %1) does not answer or has no margins table.")
                              .arg(r.foLink.linkName),
                          QStringLiteral("Check2"));
        clients = combinedShortClients(db, r);
        // Marks the lines of a combined run, for example "NSE-SX"; in a plain run the segment
        // stays empty.
        segment = r.exchange + QStringLiteral("-SX");
    } else {
        clients = shortClients(db, r);
    }
    // Not a refusal: applying this plan still removes what an earlier run posted for the day.
    if (clients.isEmpty())
        return p;

    QStringList codes;
    for (const ShortClient &c : clients)
        codes << c.code;
    // Loaded in one call for all the codes, so the loop below needs no lookup of its own per
    // client.
    const QHash<QString, charges::ClientMaster> masters = charges::LoadClientMasters(db, r.exchange, codes);
    {
        // A short client missing from the client master gets no penalty (its
        // ledger line would have no account); the others are charged and the
        // run names it. When no short client is in the master nothing is posted.
        QList<ShortClient> known;
        for (const ShortClient &c : clients) {
            if (masters.contains(c.code))
                known << c;
            else if (!p.skipped.contains(c.code))
                p.skipped << c.code;
        }
        if (known.isEmpty())
            throw Refusal(QStringLiteral("These short clients are not in the client master, so no penalty can be "
                                         "posted to them: %1")
                              .arg(p.skipped.join(QStringLiteral(", "))),
                          QStringLiteral("Text1"));
        clients = known;
    }

    // GST belongs to the combined run; includeGst without combine has no effect.
    const bool withGst = r.combine && r.includeGst;
    GstContext gst;
    if (withGst) {
        // Rates are those of the posting date, not of the trade date, and their absence stops the
        // run instead of posting penalties without GST.
        gst.rates = charges::GstRates::load(db, r.postingDate, r.exchange);
        if (!gst.rates.any())
            throw Refusal(QStringLiteral("No GST rate of %1 is defined for %2: the penalty cannot carry GST.")
                              .arg(r.exchange, DateText::format(r.postingDate)),
                          QStringLiteral("Text3"));
        gst.masters = charges::GstMasters::load(db, r.exchange);
    }

    const QHash<QString, int> days = earlierDays(db, r);
    QStringList stateless, taxAccounts;
    for (const ShortClient &c : clients) {
        // `masters` is const, so [] inserts nothing and returns a copy, which the reference keeps
        // alive for this pass. Clients without a master were dropped above, so the entry exists.
        const charges::ClientMaster &m = masters[c.code];
        // The group number ties the lines of one bill together and is later the index of its
        // control number. It is counted before the state check, but a client failing that check
        // refuses the whole plan, so no unused group reaches the ledger.
        const int g = p.groups++;
        const QString dm = ddmm(r.tradeDate);
        const QString narr = QStringLiteral("CURPNL - ") + c.code + QLatin1Char('-') + dm;
        const QString billNo = QStringLiteral("CURPNL/") + c.code + QLatin1Char('-') + dm;
        // A client with no charged day this month is not in the hash and counts as 0 days, hence
        // rate 1.
        const Decimal rate = provisionalRate(days.value(c.code));
        const Decimal amount = r.combine ? combinedAmount(c.shortfall, rate) : provisionalAmount(c.shortfall, rate);
        // The client is debited and the control account credited with the same amount under the
        // same bill number. The contra line names the client in its tax client field, since its
        // party is the control account.
        ProvisionalLine client{g, c.code, narr, amount, Decimal(), billNo, QString(), segment};
        ProvisionalLine contra{g, r.controlAccount, QStringLiteral("CLNT:") + m.name, Decimal(), amount, billNo, c.code, segment};
        QList<ProvisionalLine> taxLines;
        Decimal tax;
        if (withGst) {
            charges::ClientMaster branchOf = m;
            if (branchOf.branch.trimmed().isEmpty())
                branchOf.branch = QStringLiteral("HO");
            charges::GstMasters::States s = gst.masters.statesOf(branchOf);
            // The default state stands in for a missing dealing state only; a missing client state
            // has no fallback at this point.
            if (s.dealingState.trimmed().isEmpty())
                s.dealingState = gst.masters.defaultState;
            if (s.clientState.trimmed().isEmpty() || s.dealingState.trimmed().isEmpty()) {
                // Goes on to the next client instead of refusing at once, so that the refusal
                // after the loop can name all clients without a state.
                stateless << c.code;
                continue;
            }
            // The GST on the amount as it stands, not rounded again; the
            // invoice columns hold it to the paisa.
            const charges::GstSplit split =
                charges::SplitGst(amount, gst.rates, s.clientState, s.dealingState, s.utState, charges::GstRounding::None);
            client.clientState = s.clientState;
            client.dealingState = s.dealingState;
            client.taxable = amount;
            // Each head is rounded on its own for the invoice columns, while the tax lines below
            // take the unrounded value: a head of 11.1105 is 11.11 here and 11.1105 in its credit
            // line.
            client.cgst = split.cgst.roundHalfEven(2);
            client.sgst = split.sgst.roundHalfEven(2);
            client.igst = split.igst.roundHalfEven(2);
            client.utt = split.utt.roundHalfEven(2);
            const std::pair<const char *, Decimal> heads[] = {
                {"CGST-", split.cgst}, {"SGST-", split.sgst}, {"IGST-", split.igst}, {"UTT-", split.utt}};
            // A head that is zero gets no line and its account is not required to exist. The
            // account is the head followed by the dealing state, so it depends on where the client
            // is dealt from, not on the client's own state.
            for (const auto &[head, value] : heads) {
                if (value.isZero())
                    continue;
                const QString account = QString::fromLatin1(head) + s.dealingState;
                taxAccounts << account;
                taxLines << ProvisionalLine{g, account, QStringLiteral("CLNT: ") + c.code, Decimal(), value, billNo, c.code, segment};
                // Summing the very values credited makes the client's GST debit equal to the tax
                // credits, with no rounding difference.
                tax += value;
            }
        }
        // Each bill balances: with an amount of 100 and two heads of 9, the client is debited 100
        // and 18, the control account credited 100 and the two tax accounts 9 each. Without tax
        // the GST debit is left out.
        p.lines << client;
        if (!tax.isZero())
            p.lines << ProvisionalLine{g, c.code, narr + QStringLiteral("-GST"), tax, Decimal(), billNo, QString(), segment};
        p.lines << contra;
        p.lines += taxLines;
        p.penalty += amount;
        p.gst += tax;
        ++p.clients;
    }
    if (!stateless.isEmpty())
        throw Refusal(QStringLiteral("No GST state is known for these clients (nor a default state of %1): %2")
                          .arg(r.exchange, stateless.join(QStringLiteral(", "))),
                      QStringLiteral("Check3"));
    // Left until after the loop because the accounts follow from the states and the heads in use.
    // A missing one refuses the plan before anything is written.
    if (!taxAccounts.isEmpty())
        requireAccounts(db, taxAccounts, QStringLiteral("GST accounts"), QStringLiteral("Check3"));
    return p;
}

namespace {

// Loads the plan's lines in their order. `numbers` must hold one control number for each group of
// the plan, as the lines index into it.
void writeLines(Database &db, const ProvisionalPlan &p, const QList<qint64> &numbers)
{
    const ProvisionalRequest &r = p.request;
    // The clock is read once, so all lines of the run carry the same stamp. checkLinesOpen reads
    // user, date and time back to tell who posted them, and parses the time in this same HH:mm:ss
    // form.
    const QDateTime now = db::Clock::now(db);
    const QString user = r.user.toUpper(), time = now.time().toString(QStringLiteral("HH:mm:ss"));
    // The values below are given by position: their order must match this column list, and a
    // column added here needs its call at the same place in the loop.
    db::BulkLoad load(db, QStringLiteral("PARTYTRN"),
                      {QStringLiteral("PARTY_CD"), QStringLiteral("WDATE"), QStringLiteral("NARR"), QStringLiteral("DEBIT"),
                       QStringLiteral("CREDIT"), QStringLiteral("BILLNO"), QStringLiteral("SCRIPCD"), QStringLiteral("TRN_TYPE"),
                       QStringLiteral("VALUE_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("USERID"),
                       QStringLiteral("CHNGDATE"), QStringLiteral("CHNGTIME"), QStringLiteral("MACHINEIP"),
                       QStringLiteral("ETAX_CLIENT"), QStringLiteral("CONTROLNO"), QStringLiteral("SEGMENT"),
                       QStringLiteral("CLIENT_STATECD"), QStringLiteral("DEALING_STATECD"), QStringLiteral("GST_TAXABLE_AMT"),
                       QStringLiteral("P_CGST"), QStringLiteral("P_SGST"), QStringLiteral("P_IGST"), QStringLiteral("P_UTT")},
                      db::BulkLoad::Mode::Staged);
    // Writes NULL for an absent value, which keeps a line without GST details distinct from one
    // whose tax is zero.
    const auto optional = [&load](const std::optional<Decimal> &v) {
        if (v)
            charges::LoadNumber(load, *v);
        else
            load.null();
    };
    qint64 n = 0;
    for (const ProvisionalLine &l : p.lines) {
        load.beginRow(++n);
        load.text(l.party);
        load.date(r.postingDate);
        load.text(l.narr);
        charges::LoadNumber(load, l.debit);
        charges::LoadNumber(load, l.credit);
        load.text(l.billNo);
        load.text(ProvisionalScrip);
        load.text(QStringLiteral("P"));
        // VALUE_DATE holds the trade date and WDATE the posting date. The deletion, the lock check
        // and the count of earlier days all find the lines by VALUE_DATE.
        load.date(r.tradeDate);
        load.text(r.exchange);
        load.text(user);
        load.date(now.date());
        load.text(time);
        load.text(r.machineIp);
        load.text(l.etaxClient);
        // All lines of one client's bill share this number.
        load.integer(numbers.at(l.group));
        load.text(l.segment);
        load.text(l.clientState);
        load.text(l.dealingState);
        optional(l.taxable);
        optional(l.cgst);
        optional(l.sgst);
        optional(l.igst);
        optional(l.utt);
    }
    load.finish();
}

} // namespace

ProvisionalResult applyProvisionalPenalty(Database &db, const ProvisionalPlan &p)
{
    const ProvisionalRequest &r = p.request;
    ProvisionalResult result;
    db::Transaction tx(db);
    // Another operator's posting of the day ends first. One that ended after
    // this run was asked for stands: it is not replaced unseen.
    const DayTaken taken = TakeDay(db, DayRun::Penalty, r.exchange, r.tradeDate, r.user);
    // Comes after the day is taken and before the deletion: checked earlier, another run could
    // still slip in between; checked later, its lines would already be deleted.
    RefuseIfTakenMeanwhile(taken, p.runsSoFar, DayRun::Penalty, r.exchange, r.tradeDate,
                       r.deleteOnly ? QStringLiteral("Look at the day's provisional penalties first; delete again only to remove them.")
                                    : QStringLiteral("Look at the day's provisional penalties first; proceed again only to replace them."));
    // Goes by trade date and exchange, so it takes all CURPNL lines of the day, reversals and
    // those with another posting date included. It must run before the load, or it would delete
    // the new lines as well.
    result.removed = db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE SCRIPCD = 'CURPNL' AND VALUE_DATE = ? AND EXCHANGE = ?"),
                             {r.tradeDate, r.exchange});
    // A plan without lines draws no numbers and leaves the counts of the result as they were,
    // which provisionalResultText reads as nobody charged.
    if (!r.deleteOnly && !p.lines.isEmpty()) {
        const QList<qint64> numbers = db.nextSequences(p.groups);
        writeLines(db, p, numbers);
        result.clients = p.clients;
        result.lines = int(p.lines.size());
    }
    // Deletion and new lines are committed together, so the day is not left with its old lines
    // gone and the new ones absent.
    tx.commit();
    return result;
}

QString provisionalResultText(const ProvisionalPlan &p, const ProvisionalResult &result)
{
    // Needs the plan and the result of the same run: counts of what was removed and written come
    // from the result, amounts and skipped clients from the plan.
    const QString date = DateText::format(p.request.tradeDate);
    const QString removed = counted(result.removed, QStringLiteral("earlier line")) + QStringLiteral(" removed");
    if (p.request.deleteOnly) {
        if (result.removed == 0)
            return QStringLiteral("There was no provisional penalty of %1 (%2) to delete.").arg(date, p.request.exchange);
        return ProvisionalDeletedText + QStringLiteral("\n%1 of %2 (%3).").arg(removed, date, p.request.exchange);
    }
    if (result.clients == 0)
        return QStringLiteral("No client was short of margin on %1 (%2): nothing posted, %3.").arg(date, p.request.exchange, removed);
    // Amounts are shown with two places, though the total of a plain run may carry four. The
    // placeholders are filled in a single arg() call, so a percent sign inside one value is not
    // taken for another placeholder.
    QString text = ProvisionalPostedText
        + QStringLiteral("\n%1 charged %2 in %3 for %4, posted on %5; %6.")
              .arg(counted(result.clients, QStringLiteral("client")), p.penalty.toFixed(2), counted(result.lines, QStringLiteral("ledger line")),
                   date, DateText::format(p.request.postingDate), removed);
    if (!p.gst.isZero())
        text += QStringLiteral("\nGST on the penalties: %1.").arg(p.gst.toFixed(2));
    // The run succeeds although these clients were left out, so this message is where the operator
    // learns of them.
    if (!p.skipped.isEmpty())
        text += QStringLiteral("\nNot charged, not in the client master: %1.").arg(p.skipped.join(QStringLiteral(", ")));
    return text;
}

} // namespace kovra::penalties
