/*
 * Works out SPAN and exposure margin per client and symbol for one exchange and day, stores the
 * results, and lays out the stored rows as a report. A run goes through two stages: a SpanPlan
 * reads positions, risk data and premium into memory, then a transaction deletes the old rows and
 * loads the new. The symbol rows are written first, because that step returns the client totals
 * from which the RS13 rows are posted. Between the stages a run counter decides whether the plan
 * must be built again. The report functions at the end take no part in the run and work from the
 * stored symbol rows.
 */
#include "span/ClientSpanRun.h"

#include "common/DayLock.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/LineReader.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/RowReader.h"
#include "span/RiskStore.h"
#include "span/SpanEngine.h"

#include <QSet>

#include <deque>
#include <map>
#include <optional>

namespace kovra::span {

namespace clientspanrun {

// Both amounts are kept unrounded here; rounding to two places happens only when the rows are
// written.
struct PairResult {
    QString client;
    QString symbol;
    Decimal span;
    Decimal exposure;
};

// A client's positions of one symbol carry SPAN only with a future or a short option.
bool carriesSpan(const QList<Position> &positions)
{
    // One match is enough: a future of either sign, or an option with a quantity such as -50. An
    // option of +50 alone does not match.
    for (const Position &p : positions)
        if (!p.option || p.quantity < Decimal(0))
            return true;
    return false;
}

} // namespace clientspanrun

// The four texts go in through one multi-argument arg() call, so a percent sign inside an inserted
// text is not taken for a place marker. The RS13 part appears only when posting wrote at least one
// row.
QString ClientSpanResult::summary() const
{
    return QStringLiteral("Margin Calculated Successfully\n%1 of %2 margined in %3%4.")
        .arg(counted(positions, QStringLiteral("position")), counted(clients, QStringLiteral("client")),
             counted(symbols, QStringLiteral("client symbol")),
             marginRows > 0 ? QStringLiteral("; %1").arg(counted(marginRows, QStringLiteral("RS13 margin row"))) : QString());
}

namespace clientspanrun {

// Refuses a run without its exchange or date, or with no risk parameters
// on or before the date; gives the risk set's date.
QDate checkSpanRequest(db::Database &db, const ClientSpanRequest &request)
{
    if (request.exchange.isEmpty())
        throw Refusal(QStringLiteral("Select the Exchange"));
    if (!request.asOn.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    // The set found may be older than the day asked for. Its own date, not the as-on date, is what
    // the risk rows are later looked up by.
    const QDate setDate = riskSetDate(db, request.exchange, request.asOn);
    if (!setDate.isValid())
        throw Refusal(QStringLiteral("No risk parameters of %1 are imported on or before %2")
                          .arg(request.exchange, DateText::format(request.asOn)),
                      QStringLiteral("Text1"));
    return setDate;
}

// "Y" when the run margins every client, else "N".
QString allClients(const ClientSpanRequest &request) { return request.client.isEmpty() ? QStringLiteral("Y") : QStringLiteral("N"); }

// The client travels with each row because Position is filled here without it, and marginPositions
// needs it to see where one client ends.
struct HeldRow {
    QString client;
    Position position;
};

// The open positions, netted per contract, in one read, in client order;
// the clearing member's own code never counts, and the contra group's
// clients count with their sign reversed.
std::deque<HeldRow> readOpenPositions(db::Database &db, const ClientSpanRequest &request)
{
    const QString clearingMember =
        db.scalar(QStringLiteral("SELECT MAX(COMCMID) FROM {CUPARA} WHERE EXCHANGE = ?"), {request.exchange}).toString();
    // A null bound to the <> test would make it unknown for every row and leave the read empty, so
    // a missing code is replaced by one blank.
    const QString clearing = clearingMember.isEmpty() ? QStringLiteral(" ") : clearingMember;
    // Stays empty when the request does not ask for the reversal, so the lookup per client below
    // then finds nobody and every sign stands.
    QSet<QString> contra;
    if (request.reverseContra) {
        auto g = db.query(QStringLiteral("SELECT DISTINCT CLIENTCD FROM {ACGROUP} WHERE GROUPID = 'CONTRA'"));
        while (g.next())
            contra.insert(g.text(0));
    }
    // Trades netting to nil drop out in HAVING; 100 bought and 40 sold of one contract come back
    // as 60. A contract traded under two multipliers gives two rows. A null TRADESTATUS is tested
    // for separately, since NOT IN alone would lose those trades. The order by client is a must
    // for marginPositions.
    static const QString positionsOf = QStringLiteral(
        "SELECT CLIENTCODE, SYMBOL, SUBSTR(INSTRUMENT_TYPE, 1, 3), EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, MULTIPLIER, "
        "SUM(TRN_QTY) FROM {CUTRNMAST} WHERE EXCHANGE = ? AND EXPIRYDATE >= ? AND TRADE_DATE <= ? "
        "AND (TRADESTATUS IS NULL OR TRADESTATUS NOT IN ('BF', 'CF')) AND CLIENTCODE <> ? %1"
        "GROUP BY CLIENTCODE, SYMBOL, SUBSTR(INSTRUMENT_TYPE, 1, 3), EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, MULTIPLIER "
        "HAVING SUM(TRN_QTY) <> 0 ORDER BY CLIENTCODE");
    static const QString everyClient = positionsOf.arg(QString());
    static const QString oneClient = positionsOf.arg(QStringLiteral("AND CLIENTCODE = ? "));
    // The as-on date is bound twice, first as the earliest expiry and then as the latest trade
    // date. The single client comes last, matching the place where its condition is put into the
    // text.
    QVariantList binds = {request.exchange, request.asOn, request.asOn, clearing};
    if (!request.client.isEmpty())
        binds.append(request.client);
    db::RowReader q(db, request.client.isEmpty() ? everyClient : oneClient, binds);
    std::deque<HeldRow> rows; // grows without moving what is read
    QString current;
    bool reversed = false;
    QByteArray lastClient;
    while (q.next()) {
        // The test for no rows yet makes the first row set the client even when its code equals
        // the empty starting value. After that the contra lookup and the text conversion are done
        // once per client, not per row.
        if (rows.empty() || q.text(0) != QByteArrayView(lastClient)) {
            lastClient = q.text(0).toByteArray();
            current = QString::fromUtf8(lastClient);
            reversed = contra.contains(current);
        }
        Position p;
        // The spelling ending in a zero is turned into the one ending in the letter O, so
        // positions under both fall under one symbol when they are grouped and margined.
        p.symbol = q.text(1) == QByteArrayView("HINDALC0") ? QStringLiteral("HINDALCO") : q.string(1);
        p.option = q.text(2) == QByteArrayView("OPT");
        p.expiry = q.date(3);
        p.strike = q.decimal(4).value_or(Decimal(0));
        const QByteArrayView type = q.text(5);
        // An option takes the first character of its option type; a future, or an option with no
        // type, gets F.
        p.callPut = p.option && !type.isEmpty() ? QLatin1Char(type.front()) : QLatin1Char('F');
        p.multiplier = q.decimal(6).value_or(Decimal(1));
        const Decimal quantity = q.decimal(7).value_or(Decimal(0));
        // Reversal happens before margining, so a contra client's long option of 50 becomes -50
        // and then carries SPAN.
        p.quantity = reversed ? -quantity : quantity;
        rows.push_back({current, std::move(p)});
    }
    return rows;
}

// Margins each client's symbols, one client's at a time; the symbol's risk
// rows, lot and rates are read once for the run.
class SymbolMargining {
public:
    SymbolMargining(db::Database &db, const ClientSpanRequest &request, const QDate &setDate)
        : m_db(db), m_request(request), m_setDate(setDate)
    {
    }

    // The SPAN (never below nil, nil without a future or short option) and
    // exposure of each symbol of the client's positions.
    void marginClient(const QString &client, const std::map<QString, QList<Position>> &held)
    {
        // The map runs in symbol order, so a client's results, and the rows written from them,
        // follow that order.
        for (const auto &[symbol, positions] : held) {
            // The facts depend on the symbol, exchange and dates but not on the client, so the
            // first client holding a symbol pays for the reads and later ones reuse them.
            auto f = m_facts.constFind(symbol);
            if (f == m_facts.cend())
                f = m_facts.insert(symbol, {riskRows(m_db, m_request.exchange, m_setDate, symbol),
                                            contractLot(m_db, m_request.exchange, symbol, m_request.asOn), exposureRates(m_db, symbol)});
            SpanInput in;
            in.exchange = m_request.exchange;
            in.symbol = symbol;
            in.lot = f->lot;
            in.nearExpiry = m_request.nearExpiry;
            in.risk = f->risk;
            in.positions = positions;
            // With long options only, spanMargin is not called and the SPAN is nil. Otherwise a
            // negative total, say -500, is raised to 0, so one symbol's credit cannot lower
            // another symbol's margin in the client's total.
            const Decimal span = carriesSpan(positions) ? std::max(Decimal(0), spanMargin(in, false).total) : Decimal(0);
            ExposureInput ex;
            ex.exchange = m_request.exchange;
            ex.symbol = symbol;
            ex.futuresRate = f->rates.futures;
            ex.optionsRate = f->rates.options;
            ex.nearExpiryGiven = m_request.nearExpiry.isValid();
            ex.risk = f->risk;
            ex.positions = positions;
            // Exposure is computed for every symbol held, also where the SPAN step was skipped.
            results.append({client, symbol, span, exposureMargin(ex)});
        }
        // This set later tells which clients with premium already have a symbol row. A call with
        // nothing held must leave it alone, as marginPositions starts with such a call.
        if (!held.empty())
            clients.insert(client);
    }

    // Grows by one entry per client and symbol, in the order the clients are passed in; its size
    // becomes the symbol count of the run's result.
    QList<PairResult> results;
    QSet<QString> clients;

private:
    struct SymbolFacts {
        QList<RiskRow> risk;
        Decimal lot;
        ExposureRates rates;
    };
    db::Database &m_db;
    // Held by reference, so the request and the database must outlive this object.
    const ClientSpanRequest &m_request;
    const QDate m_setDate;
    QHash<QString, SymbolFacts> m_facts;
};

// Every client margined over its run of rows (the rows are read whole
// first: a further statement would end the read on a server connection).
void marginPositions(std::deque<HeldRow> &rows, SymbolMargining &margining)
{
    // For rows of clients A, A, B the first row passes on an empty client with nothing held, which
    // adds nothing; the row of B margins A; the call after the loop margins B. A client whose rows
    // were not adjacent would be margined in separate pieces.
    QString current;
    std::map<QString, QList<Position>> held; // the current client's positions per symbol
    for (HeldRow &h : rows) {
        if (h.client != current) {
            margining.marginClient(current, held);
            held.clear();
            current = h.client;
        }
        // The positions are moved out, so the rows are spent once this loop has run.
        held[h.position.symbol].append(std::move(h.position));
    }
    margining.marginClient(current, held);
}

// The day's net option premium paid, per client (only clients who paid).
QHash<QString, Decimal> readPremiumPaid(db::Database &db, const ClientSpanRequest &request)
{
    // Grouping by price keeps each sum of quantities at one price. Buying 100 at 12.50 and selling
    // 50 at 20, with both factors 1, gives 1250 - 1000 = 250 paid.
    QHash<QString, Decimal> premium;
    auto pq = db.query(QStringLiteral("SELECT CLIENTCODE, TRADEPRICE, COALESCE(REF_PRICE, 1), COALESCE(MULTIPLIER, 1), "
                                      "SUM(TRN_QTY) FROM {CUTRNMAST} WHERE EXCHANGE = ? AND TRADE_DATE = ? "
                                      "AND SECURITYNAME LIKE 'OPT%' AND (? = 'Y' OR CLIENTCODE = ?) "
                                      "GROUP BY CLIENTCODE, TRADEPRICE, COALESCE(REF_PRICE, 1), COALESCE(MULTIPLIER, 1) "
                                      "ORDER BY 1"),
                       {request.exchange, request.asOn, allClients(request), request.client});
    // Price times reference price is rounded to four places before the quantity multiplies it;
    // rounding only at the end could give another amount.
    while (pq.next())
        premium[pq.text(0)] += pq.decimal(4) * (pq.decimal(1) * pq.decimal(2)).roundHalfAway(4) * pq.decimal(3);
    // Clients who received premium on balance, or came out at nil, are removed, since later steps
    // take mere presence in this hash to mean premium paid. erase returns the next entry, so the
    // loop has no step of its own.
    for (auto it = premium.begin(); it != premium.end();)
        it = it.value() > Decimal(0) ? std::next(it) : premium.erase(it);
    return premium;
}

// Sums of amounts already rounded to two places, not of the raw results.
struct ClientTotal {
    Decimal span;
    Decimal exposure;
};

// The day's symbol margins replaced: one row per client symbol with the
// client's premium, and one for a client with premium and no position;
// gives each client's totals, to the paisa.
std::map<QString, ClientTotal> writeSymbolMargins(db::Database &db, const ClientSpanRequest &request, const SymbolMargining &m,
                                                  const QHash<QString, Decimal> &premium, ClientSpanResult &result)
{
    const QString all = allClients(request);
    // The delete covers just what this run writes again: the whole day for all clients, or one
    // client's rows. Without it a repeated run would add a second set.
    db.exec(QStringLiteral("DELETE FROM {SYMBOLMARGIN} WHERE WDATE = ? AND EXCHANGE = ? AND (? = 'Y' OR CLIENTCD = ?)"),
            {request.asOn, request.exchange, all, request.client});
    db::BulkLoad load(db, QStringLiteral("SYMBOLMARGIN"),
                      {QStringLiteral("WDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CLIENTCD"), QStringLiteral("SYMBOL"),
                       QStringLiteral("SPAN"), QStringLiteral("MTMVALUE"), QStringLiteral("PREM_MARGIN")});
    qint64 line = 0;
    auto store = [&](const QString &client, const QString &symbol, const Decimal &span, const Decimal &exposure) {
        load.beginRow(++line);
        load.date(request.asOn);
        load.text(request.exchange);
        load.text(client);
        load.text(symbol);
        load.number(span.roundHalfEven(2));
        load.number(exposure.roundHalfEven(2));
        // A client without premium gets a null, not a zero. One with premium has the full amount
        // on each symbol row, so a reader must count it once per client.
        if (premium.contains(client))
            load.number(premium.value(client).roundHalfEven(2));
        else
            load.null();
    };
    std::map<QString, ClientTotal> totals;
    for (const PairResult &r : m.results) {
        store(r.client, r.symbol, r.span, r.exposure);
        // The rounded values are added so that the total agrees with the stored rows: two symbols
        // of 10.005 are stored as 10.00 each and total 20.00, where the raw sum would be 20.01.
        totals[r.client].span += r.span.roundHalfEven(2);
        totals[r.client].exposure += r.exposure.roundHalfEven(2);
    }
    for (auto it = premium.cbegin(); it != premium.cend(); ++it)
        if (!m.clients.contains(it.key())) {
            store(it.key(), QString(), Decimal(0), Decimal(0));
            // Looks like an idle statement, but the index operator creates a nil total for the
            // client. Without it postClientMargins would pass over a client who has premium and no
            // position.
            totals[it.key()];
            ++result.premiumOnly;
        }
    load.finish();
    return totals;
}

// The day's RS13 margin rows replaced: per client, its SPAN (never below
// nil), exposure and premium.
void postClientMargins(db::Database &db, const ClientSpanRequest &request, const std::map<QString, ClientTotal> &totals,
                       const QHash<QString, Decimal> &premium, ClientSpanResult &result)
{
    // Limited to RS13, so rows of other file types for the same day and client stay.
    db.exec(QStringLiteral("DELETE FROM {CUMARGIN} WHERE WDATE = ? AND EXCHANGE = ? AND FILETYPE = 'RS13' "
                           "AND (? = 'Y' OR CLIENTCD = ?)"),
            {request.asOn, request.exchange, allClients(request), request.client});
    db::BulkLoad rows(db, QStringLiteral("CUMARGIN"),
                      {QStringLiteral("WDATE"), QStringLiteral("CLIENTCD"), QStringLiteral("ACTUALCODE"),
                       QStringLiteral("MARGIN"), QStringLiteral("MTMVALUE"), QStringLiteral("FILETYPE"),
                       QStringLiteral("EXCHANGE"), QStringLiteral("TOTALMGN"), QStringLiteral("INITMARGIN")});
    for (const auto &[client, t] : totals) {
        // A client missing from the hash gives a default Decimal, so the sum below needs no test
        // for premium.
        const Decimal p = premium.value(client).roundHalfEven(2);
        const Decimal span = std::max(Decimal(0), t.span);
        const Decimal margin = span + t.exposure + p;
        rows.beginRow(++result.marginRows);
        rows.date(request.asOn);
        rows.text(client);
        rows.text(client);
        // With SPAN 1000, exposure 300 and premium 250, MARGIN and TOTALMGN are 1550, MTMVALUE is
        // 300, and INITMARGIN, which leaves exposure out, is 1250.
        rows.number(margin);
        rows.number(t.exposure);
        rows.text(u"RS13");
        rows.text(request.exchange);
        rows.number(margin);
        rows.number(t.span < Decimal(0) ? Decimal(0) : t.span + p);
    }
    rows.finish();
}

} // namespace clientspanrun

namespace clientspanrun {

// The day read and margined: what the run writes. The request is checked
// before anything is read.
struct SpanPlan {
    // The request check runs in the initialiser, so a refusal is thrown before the positions or
    // premium are read.
    SpanPlan(db::Database &db, const ClientSpanRequest &request) : margining(db, request, checkSpanRequest(db, request))
    {
        std::deque<HeldRow> rows = readOpenPositions(db, request);
        positions = int(rows.size());
        marginPositions(rows, margining);
        if (request.premium)
            premium = readPremiumPaid(db, request);
    }
    SymbolMargining margining;
    int positions = 0;
    QHash<QString, Decimal> premium;
};

} // namespace clientspanrun

ClientSpanResult runClientSpan(db::Database &db, const ClientSpanRequest &request)
{
    using namespace clientspanrun;
    // The day is read and margined before its hold is taken, so that it is
    // held only while its results are replaced.
    const qint64 runsSoFar = DayRunsSoFar(db, DayRun::Span, request.exchange, request.asOn);
    // The run count is taken before this read, so a run that ends while the read is going on shows
    // as a difference later. Refusals of the request also surface here, before the transaction
    // opens.
    std::optional<SpanPlan> plan(std::in_place, db, request);

    db::Transaction tx(db);
    // Another operator's run of the day, or an import of its risk
    // parameters, ended after the day was read: it is read again, held.
    if (TakeDay(db, DayRun::Span, request.exchange, request.asOn, request.user).runsBefore != runsSoFar)
        plan.emplace(db, request);
    // Filled only now, so that its counts come from the plan that is written, whether the first or
    // the rebuilt one.
    ClientSpanResult result;
    result.positions = plan->positions;
    const std::map<QString, ClientTotal> totals = writeSymbolMargins(db, request, plan->margining, plan->premium, result);
    result.symbols = int(plan->margining.results.size());
    result.clients = int(plan->margining.clients.size());
    if (request.posting)
        postClientMargins(db, request, totals, plan->premium, result);
    // The deletes and loads of both tables take effect together here; an exception on the way
    // leaves before this point.
    tx.commit();
    return result;
}

// Symbolwise gives a line per stored row; otherwise a client's rows are folded into one line. The
// sort by client is what makes the folding work.
QList<MarginLine> clientMarginLines(db::Database &db, const QString &exchange, const QDate &asOn, bool symbolwise)
{
    auto q = db.query(QStringLiteral("SELECT s.CLIENTCD, COALESCE(p.PAR_NAME, ''), COALESCE(s.SYMBOL, ''), s.SPAN, s.MTMVALUE, "
                                     "s.PREM_MARGIN FROM {SYMBOLMARGIN} s LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = s.CLIENTCD "
                                     "WHERE s.WDATE = ? AND s.EXCHANGE = ? ORDER BY s.CLIENTCD, 3, s.SYMBOLMARGIN_ID"),
                      {asOn, exchange});
    QList<MarginLine> lines;
    Decimal clientSpan;
    Decimal premium;
    // A client's SPAN is known only after its last row, so the line is completed here. SPAN 1000,
    // premium 250 and exposure 300 show as 1250 and a total of 1550.
    auto closeClient = [&] {
        if (symbolwise || lines.isEmpty())
            return;
        MarginLine &l = lines.last();
        l.span = std::max(Decimal(0), clientSpan) + premium;
        l.total = l.span + l.exposure;
    };
    while (q.next()) {
        const QString code = q.text(0);
        const Decimal span = q.decimal(3), exposure = q.decimal(4), p = q.decimal(5);
        if (symbolwise) {
            lines.append({code, q.text(1).left(25), q.text(2), span + p, exposure, span + exposure + p});
            continue;
        }
        if (lines.isEmpty() || lines.last().code != code) {
            closeClient();
            lines.append({code, q.text(1).left(25), QString(), {}, {}, {}});
            clientSpan = Decimal(0);
            // Taken from the client's first row only, because the same amount is stored on each of
            // its symbol rows.
            premium = p;
        }
        clientSpan += span;
        lines.last().exposure += exposure;
    }
    // No further row follows the last client to close its line, so it is closed here; with no rows
    // at all this does nothing.
    closeClient();
    return lines;
}

report::ReportTable marginLinesTable(const QDate &asOn, const QList<MarginLine> &lines)
{
    report::ReportTable t;
    // The names pair by position with the values appended below, so both lists must change
    // together.
    t.fields = {QStringLiteral("tdate"),      QStringLiteral("code"),       QStringLiteral("name"),
                QStringLiteral("symbol"),     QStringLiteral("spanmargin"), QStringLiteral("expomargin"),
                QStringLiteral("TotalMargin")};
    for (const MarginLine &l : lines)
        t.rows.append({asOn, l.code, l.name, l.symbol, l.span.toVariant(), l.exposure.toVariant(), l.total.toVariant()});
    return t;
}

report::ReportLayout marginLinesLayout(const QString &exchange, const QDate &asOn, bool symbolwise)
{
    using report::Align;
    report::ReportLayout l;
    l.name = QStringLiteral("SpanMarginRP");
    l.title = symbolwise ? QStringLiteral("Client Symbolwise Margin") : QStringLiteral("Clientwise Margin");
    l.setText(QStringLiteral("Exchange"), exchange);
    l.setText(QStringLiteral("As on Date"), DateText::format(asOn));
    // The column keys repeat field names of marginLinesTable. The symbol column stays in the
    // clientwise layout too, where its cells are empty.
    l.columns = {report::textColumn("code", "Code", 10), report::textColumn("name", "Name", 25),
                 report::textColumn("symbol", "Symbol", 10),
                 report::textColumn("spanmargin", "SPAN Margin", 14, QStringLiteral("0.00"), Align::Right),
                 report::textColumn("expomargin", "Exposure Margin", 14, QStringLiteral("0.00"), Align::Right),
                 report::textColumn("TotalMargin", "Total Margin", 14, QStringLiteral("0.00"), Align::Right)};
    // Columns 3 to 5 are the three amounts, counted from 0; a column added before them shifts
    // these bounds.
    for (int c = 3; c < 6; ++c)
        l.columns[c].total = true;
    return l;
}

} // namespace kovra::span
