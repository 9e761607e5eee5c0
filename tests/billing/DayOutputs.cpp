/*
 * Bills one seeded trading day on a database and turns what it leaves behind into rows of
 * comparable cells, then compares two such days or checks one against itself. billDay drives the
 * work: statements drawn from the trades come first, then the four bill runs and the interest run,
 * then the written tables and the reports built on them. What it collects goes into one BilledDay:
 * outputs, run outcomes and failures. Later steps read what earlier ones posted, so their order
 * matters. Each output carries the runs it depends on, which lets the comparing functions set
 * aside rows of a run that one engine refused. The sum checks query the database again, so they
 * need the same one the outputs came from.
 */
#include "DayOutputs.h"

#include "DecimalDigits.h"
#include "SeededDay.h"

#include "accounts/ClientLedger.h"
#include "accounts/TrialBalance.h"
#include "billing/BillRun.h"
#include "common/CompanySettings.h"
#include "core/Decimal.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/RowReader.h"
#include "db/DbError.h"
#include "exports/PositionExport.h"
#include "interest/InterestCalc.h"
#include "positions/NetPosReport.h"
#include "positions/OlderNetPosition.h"
#include "report/Report.h"
#include "reports/TopClientTurnover.h"
#include "reports/TurnoverStatement.h"
#include "schema/Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace kovra::test {

namespace {

// The earlier of the two start days that clientLedgers uses; a ledger from here has its lines
// where the later start has an opening balance.
const QDate kYearFrom(2025, 4, 1);

// A value as the outputs hold it: numbers (and texts that are numbers) as
// Decimal, dates as dates, other texts as they are, null as null.
QVariant cell(const QVariant &v)
{
    // Null is settled first and becomes an invalid QVariant, the form that shown and same test for
    // with isValid.
    if (v.isNull() || !v.isValid())
        return QVariant();
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v;
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v;
    // The time of day is dropped, so a column that one engine gives as a date and another as a
    // date with time compares equal.
    case QMetaType::QDateTime:
        return v.toDate();
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QVariant::fromValue(Decimal::fromVariant(v));
    default:
        break;
    }
    const QString text = v.toString();
    // A text that parses as a number becomes a Decimal, so an engine that hands back "12.50" as
    // text agrees with one that hands back a number. Blank text is kept out of this and stays
    // text.
    if (const auto d = Decimal::parse(text); d && !text.trimmed().isEmpty())
        return QVariant::fromValue(*d);
    // a company file's dates are ISO texts
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    // The pattern is anchored at the start alone, so a text such as "2025-06-03 00:00:00" is taken
    // for a date too.
    if (isoDate.match(text).hasMatch())
        return db::Query::toDate(v);
    return text;
}

// Puts a cell into words for messages, row keys and sorting. The three kinds stay apart: null is
// bare, numbers and dates are bare, and other text is quoted, so the text "null" is not mistaken
// for a null, nor the text "12" for the number 12.
QString shown(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("null");
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd-MM-yyyy"));
    return QLatin1Char('"') + v.toString() + QLatin1Char('"');
}

bool isNumber(const QVariant &v) { return v.metaType() == QMetaType::fromType<Decimal>(); }

// Two numbers are compared as Decimal values and not by their text. A number never equals a text,
// a date or a null. Whatever remains is compared through shown, so a date and a text differ even
// when they read alike, because the text has quotes.
bool same(const QVariant &a, const QVariant &b)
{
    if (isNumber(a) && isNumber(b))
        return a.value<Decimal>() == b.value<Decimal>();
    // This catches null against a value before the words are compared; two nulls pass on and are
    // equal as "null".
    if (isNumber(a) != isNumber(b) || a.isValid() != b.isValid())
        return false;
    return shown(a) == shown(b);
}

// ---- what the runs wrote ---------------------------------------------------

const db::Catalogue &catalogue()
{
    // Built and resolved on the first call and kept for the life of the process, so references and
    // pointers into it stay valid between calls.
    static const db::Catalogue c = schema::fullCatalogue().resolved();
    return c;
}

// Every row of a table, named by `key`, every column but its surrogate key,
// its stamps and the serials drawn from the company's sequence (unique, but
// not the same on two companies: TRN_SLNO and those of `serials`), each
// number exactly as the engine holds it.
DayOutput tableRows(db::Database &db, const QString &table, const QStringList &key, const QStringList &serials = {})
{
    // The table must be in the catalogue: the lookup below is dereferenced without a test. Rows
    // are read in whatever order the engine gives them, since byKey sorts them before a
    // comparison.
    DayOutput out;
    out.name = table;
    QList<db::ColumnType> types;
    for (const db::Column &c : catalogue().table(table)->columns) {
        // Serials, stamps and the sequence numbers would differ between two databases that hold
        // the same business data, so leaving them in would make equal rows look different.
        if (c.type == db::ColumnType::Serial || c.type == db::ColumnType::Timestamp || c.type == db::ColumnType::Blob
            || c.name == QLatin1String("TRN_SLNO") || serials.contains(c.name))
            continue;
        // fields and types grow together, so position i means the same column in both, in the
        // SELECT below and in each row.
        out.fields << c.name;
        types << c.type;
    }
    // The key is kept as positions in fields. A name that was left out above, or that the table
    // lacks, gives -1, which matches no cell in keyOf; a key column must therefore be one of the
    // kept columns.
    for (const QString &k : key)
        out.key << int(out.fields.indexOf(k));
    db::RowReader r(db, QStringLiteral("SELECT %1 FROM {%2}").arg(out.fields.join(QStringLiteral(", ")), table));
    while (r.next()) {
        QVariantList row;
        for (int i = 0; i < out.fields.size(); ++i) {
            // Tested before the typed read, because the number branch below dereferences the
            // optional that decimal returns.
            if (r.isNull(i)) {
                row << QVariant();
                continue;
            }
            switch (types.at(i)) {
            case db::ColumnType::Numeric:
            case db::ColumnType::Integer:
                // The number goes in as the reader gives it, without cell, so no digit is lost on
                // the way to the fifteen-digit and sum checks.
                row << QVariant::fromValue(*r.decimal(i));
                break;
            case db::ColumnType::Date:
                row << r.date(i);
                break;
            // Texts stay texts here even when they look like numbers; unlike cell, this branch
            // trusts the catalogue's column type.
            default:
                row << r.string(i);
            }
        }
        out.rows << row;
    }
    return out;
}

// A report's rows, named by the fields `key`.
DayOutput reportRows(const QString &name, const report::ReportTable &t, const QStringList &key)
{
    // the field names as the program declares them (a server gives them in lower case)
    DayOutput out{name, {}, {}, {}};
    // The key names passed in are in capitals, so without this the lookup below would miss
    // lower-case fields and give -1.
    for (const QString &f : t.fields)
        out.fields << f.toUpper();
    for (const QString &k : key)
        out.key << int(out.fields.indexOf(k));
    for (const QVariantList &r : t.rows) {
        QVariantList row;
        // Report cells come without a catalogue type, so cell works out the kind from the value
        // itself.
        for (const QVariant &v : r)
            row << cell(v);
        out.rows << row;
    }
    return out;
}

// ---- the runs ---------------------------------------------------------------

QString statusText(billing::DayOutcome::Status s)
{
    // The status's number picks the word, so this array has to follow the order of the enum and
    // have a word for each of its values.
    static const char *const names[] = {"Posted", "Deleted", "Refused", "Failed", "Stopped"};
    return QString::fromLatin1(names[int(s)]);
}

// The tables a run of the day writes.
const QStringList &writtenTables()
{
    // fingerprint reads just these, so a change that a failed run leaves in a table not listed
    // here goes unnoticed by postingRun.
    static const QStringList tables = {
        QStringLiteral("CUBILL"),       QStringLiteral("CUBILL_LOG"),     QStringLiteral("PARTYTRN"),      QStringLiteral("CUSTOCKTRN"),
        QStringLiteral("CUTRNMAST"),    QStringLiteral("CUTRNMAST_SUMM"), QStringLiteral("SCRIPSUMCUR"),   QStringLiteral("DAYTASK"),
        QStringLiteral("CURRENT_STATUS"), QStringLiteral("BILLNOFILE"),   QStringLiteral("GSTBILLNOFILE"), QStringLiteral("INTRUN"),
        QStringLiteral("BALANCEFILE1"), QStringLiteral("CRUNBAL"),        QStringLiteral("INTDETAIL")};
    return tables;
}

// Every row of each of those tables, every column, as a digest.
QMap<QString, QByteArray> fingerprint(db::Database &db)
{
    QMap<QString, QByteArray> out;
    for (const QString &table : writtenTables()) {
        QStringList rows;
        // Serials and stamps are included here, unlike in tableRows, because the two digests
        // compared come from one database before and after a run.
        for (db::Query q = db.query(QStringLiteral("SELECT * FROM {%1}").arg(table)); q.next();) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("-") : q.text(i));
            rows << cells.join(QLatin1Char('|'));
        }
        // Sorting makes the digest independent of the order in which the engine returns rows;
        // without it an untouched table could seem changed.
        rows.sort();
        out.insert(table, QCryptographicHash::hash(rows.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1));
    }
    return out;
}

// Runs one posting run, recording what became of it: `run` posts, or
// throws, or returns the words of a run that did not post.
void postingRun(db::Database &db, BilledDay &day, const QString &name, const std::function<std::optional<QString>()> &run)
{
    // The digest has to be taken before the run starts, since it is the only record of what the
    // tables held. It is compared further down when the run did not post, to list the tables that
    // a refused or failed run still altered.
    const QMap<QString, QByteArray> before = fingerprint(db);
    RunOutcome r{name, false, QString(), {}};
    try {
        // An empty optional means posted; any words, even an empty text, mean not posted. A throw
        // leaves posted at the false it was given above.
        const std::optional<QString> refused = run();
        r.posted = !refused;
        r.message = refused.value_or(QString());
    } catch (const Refusal &e) {
        r.message = e.text();
    } catch (const std::exception &e) {
        r.message = QString::fromUtf8(e.what());
    }
    if (!r.posted) {
        const QMap<QString, QByteArray> after = fingerprint(db);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (after.value(it.key()) != it.value())
                r.changed << it.key();
    }
    // One outcome is added for each call, also after a throw, so runBills and interestRun can read
    // day.runs.last() straight afterwards as the outcome of their own run.
    day.runs << r;
}

// The day's four runs, each as the operator runs it: checked, worked, shown
// and kept. Returns the latest posting date.
QDate runBills(db::Database &db, BilledDay &day)
{
    // Rows are keyed by the run in column 0, and the same column is the run field, so dependsOn
    // ties each row to its own run and not to all five.
    DayOutput runs{QStringLiteral("bill runs"),
                   {QStringLiteral("run"), QStringLiteral("status"), QStringLiteral("message"), QStringLiteral("bills"),
                    QStringLiteral("net amount"), QStringLiteral("trial difference"), QStringLiteral("notices")},
                   {0},
                   {},
                   dayRuns(),
                   0};
    // Starts at the trading day, so the date returned is never earlier than it.
    QDate last = kSeededDay;
    // Each daily bill comes before the expiry bill of its kind, the order that runsBefore and
    // refusalChecks count on.
    for (const QString &type : {charges::kDlyMtm, charges::kDlyExp, charges::kOptDly, charges::kOptExp}) {
        billing::BillRunRequest r;
        r.exchange = QStringLiteral("NSE");
        r.tradeDate = kSeededDay;
        r.billType = type;
        const billing::DayDates dates = billing::DatesOf(db, r.exchange, r.tradeDate, type, CompanySettings::defaults(), false);
        r.postingDate = dates.postingDate;
        r.previousDay = dates.previousDay;
        r.user = QStringLiteral("OP1");
        r.loginId = QStringLiteral("op1");
        r.machine = QStringLiteral("10.0.0.7");
        r.appVersion = QStringLiteral("1.0.0");
        // Counted before the run and whatever its outcome, so the reports that use this date cover
        // the same period when a bill was refused.
        last = std::max(last, r.postingDate);
        postingRun(db, day, type, [&]() -> std::optional<QString> {
            const billing::DayQuestions q = billing::CheckDay(db, r);
            // A day that is not ready is noted as a failure, but the run goes on and its own
            // outcome is recorded as well.
            if (q.refRateMissing || !q.clientsWithoutBrokerage.isEmpty())
                day.failures << QStringLiteral("%1 is not ready to bill (a reference rate or a client's brokerage missing)").arg(type);
            // The check's count of runs so far is handed on to the posting, so CheckDay has to
            // come first. The callback answers true to whatever outcome it is shown.
            const billing::DayOutcome o = billing::PostDay(db, r, {}, [](const billing::DayOutcome &) { return true; }, q.runsSoFar);
            // (the words of a run that did not post are the run's, compared with the run)
            const bool posted = o.status == billing::DayOutcome::Status::Posted;
            // The row is added before the status is looked at, so a run that ends without posting
            // but without a throw still has its figures here. Its message is left null, as its
            // words travel through RunOutcome.
            runs.rows << QVariantList{type, statusText(o.status), posted ? QVariant(o.message) : QVariant(),
                                      QVariant::fromValue(Decimal(o.bills)), QVariant::fromValue(o.netAmount),
                                      QVariant::fromValue(o.trialDifference),
                                      o.notices.join(QStringLiteral("; "))};
            if (!posted)
                return o.message;
            return std::nullopt;
        });
        // A run that threw never reached its row. It is recognised by the last row belonging to
        // another type, or by there being no row yet: if the second bill throws, the last row is
        // still the first bill's, and a row of nulls is added for the second. This keeps one row
        // for each run.
        if (!day.runs.last().posted && (runs.rows.isEmpty() || runs.rows.last().value(0).toString() != type))
            runs.rows << QVariantList{type, QStringLiteral("Failed"), QVariant(), QVariant(), QVariant(), QVariant(), QString()};
    }
    day.outputs << runs;
    return last;
}

// The interest of every client from the daily bills' posting day to the
// month's end, on credit balances too, with its taxes; then the run's rows.
void interestRun(db::Database &db, BilledDay &day)
{
    // Built like the table of bill runs: keyed by its first column, which also names the run that
    // a row depends on.
    DayOutput outcome{QStringLiteral("interest run"),
                      {QStringLiteral("run"), QStringLiteral("message"), QStringLiteral("clients"), QStringLiteral("client-days"),
                       QStringLiteral("interest")},
                      {0},
                      {},
                      dayRuns(),
                      0};
    postingRun(db, day, QStringLiteral("interest"), [&]() -> std::optional<QString> {
        interest::InterestInputs in;
        // The dates and the rate go in as texts, and checkInterest turns them into what
        // calculateInterest takes. A refusal by either reaches postingRun as a throw, since this
        // lambda has no words of its own to return.
        in.dateFrom = kSeededPosting.toString(QStringLiteral("dd-MM-yyyy"));
        in.dateTo = QStringLiteral("30-06-2025");
        in.rate = QStringLiteral("18");
        in.creditToo = true;
        in.stax = QStringLiteral("Y");
        in.user = QStringLiteral("OP1");
        const interest::InterestCount c = interest::calculateInterest(db, interest::checkInterest(db, in));
        outcome.rows << QVariantList{QStringLiteral("interest"), interest::calculatedText(c), QVariant::fromValue(Decimal(c.clients)),
                                     QVariant::fromValue(Decimal(c.rows)), QVariant::fromValue(c.interest)};
        return std::nullopt;
    });
    // The row above is added after the calculation has succeeded, so a run that threw has none
    // yet; this one stands in with nulls for its figures.
    if (!day.runs.last().posted)
        outcome.rows << QVariantList{QStringLiteral("interest"), QVariant(), QVariant(), QVariant(), QVariant()};
    day.outputs << outcome;
    // The run number is treated as a serial and left out by tableRows, as two databases may draw
    // different ones.
    const QStringList serials{QStringLiteral("RUNNO")};
    for (const auto &[table, key] :
         {std::pair{"INTRUN", QStringList{QStringLiteral("DATEFROM")}},
          std::pair{"BALANCEFILE1", QStringList{QStringLiteral("PARTY_CODE"), QStringLiteral("BDATE"), QStringLiteral("EXCHANGE")}},
          std::pair{"CRUNBAL", QStringList{QStringLiteral("PARTY_CODE"), QStringLiteral("BDATE")}},
          std::pair{"INTDETAIL", QStringList{QStringLiteral("CODE"), QStringLiteral("DT")}}}) {
        DayOutput rows = tableRows(db, QString::fromLatin1(table), key, serials);
        // Interest is worked out from what the bills posted, so these rows depend on the bills as
        // well as on the interest run itself.
        rows.runs = dayRuns();
        day.outputs << rows;
    }
}

// ---- the books --------------------------------------------------------------

void trialBalance(db::Database &db, const QDate &asOn, BilledDay &day)
{
    // The same arguments serve the report and the grid, which trialSums relies on when it holds
    // one against the other.
    accounts::TrialArgs a;
    a.asOnDate = asOn;
    day.outputs << reportRows(QStringLiteral("trial balance report"), accounts::trialReport(db, a, kSeededCompany)->table(),
                              {QStringLiteral("CODE")});
    // the kind of line, its ten cells and the sums of a total
    DayOutput grid{QStringLiteral("trial balance grid"),
                   {QStringLiteral("kind"), QStringLiteral("group"), QStringLiteral("sub group"), QStringLiteral("sub sub group"),
                    QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("op balance"), QStringLiteral("debit"),
                    QStringLiteral("credit"), QStringLiteral("debit closing"), QStringLiteral("credit closing")},
                   {0, 4, 5},
                   {}};
    // These six follow the eleven fields above, so they take positions 11 to 16: the opening
    // balance's sum is at 11, the credit closing's at 15 and the difference at 16. trialSums reads
    // them by these numbers, so a field added before them moves its indexes.
    for (const QString &sum : {QStringLiteral("op balance"), QStringLiteral("debit"), QStringLiteral("credit"),
                               QStringLiteral("debit closing"), QStringLiteral("credit closing"), QStringLiteral("difference")})
        grid.fields << sum + QStringLiteral(" sum");
    for (const accounts::TrialGridRow &r : accounts::trialGridRows(db, a, kSeededCompany)) {
        // Blank lines carry nothing to compare and would share one key.
        if (r.kind == accounts::TrialGridRow::Blank)
            continue;
        QVariantList row{QVariant::fromValue(Decimal(int(r.kind)))};
        // Reading with value and the size test below pad short lines with nulls, so each row is 1
        // + 10 + 6 = 17 cells wide.
        for (int i = 0; i < 10; ++i)
            row << cell(r.cells.value(i));
        for (int i = 0; i < 6; ++i)
            row << (i < r.sums.size() ? QVariant::fromValue(r.sums.at(i)) : QVariant());
        grid.rows << row;
    }
    day.outputs << grid;
}

// Each client's ledger as the ledger window shows it, from the year's first
// day and from `from` (with its opening balance), and as its statement
// prints it.
void clientLedgers(db::Database &db, int clients, const QDate &from, const QDate &to, BilledDay &day)
{
    // Lines are keyed by client, start day and a line number that begins again at 1 for each
    // ledger. A line missing on one side therefore shifts the ones after it, and they too are
    // reported as different.
    DayOutput lines{QStringLiteral("client ledgers"),
                    {QStringLiteral("client"), QStringLiteral("from"), QStringLiteral("line"), QStringLiteral("date"),
                     QStringLiteral("narration"), QStringLiteral("bill"), QStringLiteral("value date"), QStringLiteral("debit"),
                     QStringLiteral("credit"), QStringLiteral("balance")},
                    {0, 1, 2},
                    {}};
    DayOutput totals{QStringLiteral("client ledger totals"),
                     {QStringLiteral("client"), QStringLiteral("from"), QStringLiteral("opening"), QStringLiteral("debit"),
                      QStringLiteral("credit"), QStringLiteral("closing")},
                     {0, 1},
                     {}};
    DayOutput statements{QStringLiteral("client ledger statements"), {}, {0, 1}, {}};
    for (int c = 0; c < clients; ++c) {
        // The seeded client codes are K and six digits counted from zero: with clients at 3 these
        // are K000000, K000001 and K000002.
        const QString code = QStringLiteral("K%1").arg(c, 6, 10, QLatin1Char('0'));
        for (const QDate &start : {kYearFrom, from}) {
            accounts::ClientLedgerArgs a;
            a.code = code;
            a.from = start;
            a.to = to;
            const accounts::ClientLedger l = accounts::clientLedger(db, a);
            int n = 0;
            for (const accounts::ClientLedgerLine &x : l.lines)
                lines.rows << QVariantList{code, start, QVariant::fromValue(Decimal(++n)), x.date, x.narr, x.billNo, x.valueDate,
                                           QVariant::fromValue(x.debit), QVariant::fromValue(x.credit),
                                           QVariant::fromValue(x.balance)};
            totals.rows << QVariantList{code, start, QVariant::fromValue(l.opening), QVariant::fromValue(l.totalDebit),
                                        QVariant::fromValue(l.totalCredit), QVariant::fromValue(l.closing)};
            // The statement is drawn once for each client, for the later start day; the ledger
            // from the year's first day stops here.
            if (start != from)
                continue;
            const DayOutput s = reportRows(QString(), accounts::ledgerStatement(db, a, kSeededCompany)->table(), {});
            // The fields come from the report itself, with two columns put in front. They are set
            // anew for each client, which needs the report to declare the same fields every time.
            statements.fields = QStringList{QStringLiteral("client"), QStringLiteral("line")} + s.fields;
            int line = 0;
            for (const QVariantList &r : s.rows)
                statements.rows << (QVariantList{code, QVariant::fromValue(Decimal(++line))} + r);
        }
    }
    day.outputs << lines << totals << statements;
}

// Both dates are the trading day, and finbal and taxes are switched on. A row is named by client,
// contract and user together, since a client can hold several contracts.
void netPositions(db::Database &db, BilledDay &day)
{
    positions::NetPosArgs a;
    a.from = a.closeDate = kSeededDay;
    a.exchange = QStringLiteral("NSE");
    a.includeFinbal = true;
    a.includeTaxes = true;
    const positions::PreparedNetPos p = positions::prepareNetPos(db, a, {kSeededCompany, QStringLiteral("KSB"), QString()});
    day.outputs << reportRows(QStringLiteral("net position"), p.report->table(),
                              {QStringLiteral("CODE"), QStringLiteral("SYMBOL"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("EXPIRYDATE"),
                               QStringLiteral("OPTIONTYPE"), QStringLiteral("STRIKEPRICE"), QStringLiteral("USERID")});
}

// The commodity net position of the day as on it, with the positions
// brought forward, at the trades' own prices and at the market's.
void commodityNetPositions(db::Database &db, BilledDay &day)
{
    // The two passes differ in the rate alone, and they need different names because differences
    // matches outputs by name.
    for (const bool market : {false, true}) {
        positions::OlderNetPosArgs a;
        a.from = a.closeDate = kSeededDay;
        a.exchange = QStringLiteral("NSE");
        a.includeBfCf = true;
        a.mktRate = market;
        const QString name = market ? QStringLiteral("commodity net position at market rates") : QStringLiteral("commodity net position");
        day.outputs << reportRows(name, positions::olderNetPosReport(db, a, kSeededCompany)->table(),
                                  {QStringLiteral("CODE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"), QStringLiteral("MULTIPLIER"),
                                   QStringLiteral("CLOSE_RATE"), QStringLiteral("TURNPER")});
    }
}

// Every turnover statement of the day's trades, with its totals, by the
// rule's opening choices and by the strike and premium in lakhs with the
// positions brought and carried forward; and the top clients by turnover,
// and by symbol. `when` names the outputs; `runs`, what they depend on.
void turnoverStatements(db::Database &db, const QString &when, const QStringList &runs, BilledDay &day)
{
    // billDay calls this twice, before and after the bills, so `when` has to be part of every
    // name; otherwise the second set would collide with the first. With `runs` empty the rows
    // depend on nothing and are compared even when runs were refused.
    DayOutput totals{QStringLiteral("turnover totals ") + when,
                     {QStringLiteral("statement"), QStringLiteral("brokerage"), QStringLiteral("turnover"), QStringLiteral("active"),
                      QStringLiteral("passive")},
                     {0},
                     {},
                     runs};
    for (const bool lakhs : {false, true}) {
        reports::TurnoverRequest r;
        // The period runs from the previous trading day to two days past the seeded day, so it
        // reaches beyond both ends of the day itself.
        r.from = kSeededPrevious;
        r.to = kSeededDay.addDays(2);
        if (lakhs) {
            r.includeBfCf = true;
            r.rule.basis = reports::PriceBasis::StrikePlusPremium;
            r.rule.scale = reports::TurnoverScale::Lakh;
        }
        for (const QString &type : reports::turnoverReportTypes()) {
            const QString name =
                QStringLiteral("turnover statement %1%2 %3").arg(type, lakhs ? QStringLiteral(" in lakhs") : QString(), when);
            const reports::TurnoverResult t = reports::runTurnoverStatement(db, r, reports::turnoverQueryNumber(type, false));
            // No key is given, so keyOf names each row by its cells that are not numbers, and the
            // amounts are then compared within that name.
            DayOutput rows = reportRows(name, t.table, {});
            rows.runs = runs;
            day.outputs << rows;
            totals.rows << QVariantList{name, QVariant::fromValue(t.brokerage), QVariant::fromValue(t.turnover),
                                        QVariant::fromValue(t.active), QVariant::fromValue(t.passive)};
        }
    }
    day.outputs << totals;
    for (const bool symbols : {false, true}) {
        reports::TopClientRequest r;
        r.from = kSeededPrevious;
        r.to = kSeededDay.addDays(2);
        r.symbolWise = symbols;
        // ranked: a row is named by its place
        DayOutput rows = reportRows(QStringLiteral("top clients%1 %2").arg(symbols ? QStringLiteral(" by symbol") : QString(), when),
                                    reports::topClientTurnover(db, r), {QStringLiteral("SRNO")});
        rows.runs = runs;
        day.outputs << rows;
    }
}

// The net open position files of the day: each line's fields.
void positionFiles(db::Database &db, const QString &folder, BilledDay &day)
{
    using exports::PositionLayout;
    // The layout decides the separator, and the lines are split by hand below, so a pair that does
    // not match would give one wide field for each line.
    for (const auto &[layout, name, separator] :
         {std::tuple{PositionLayout::List, "position list", ','}, std::tuple{PositionLayout::Ps03, "PS03 position file", ','},
          std::tuple{PositionLayout::Terminal, "terminal position file", '|'}}) {
        exports::PositionListChoice c;
        c.layout = layout;
        c.asOn = kSeededDay;
        c.exchange = QStringLiteral("NSE");
        c.clearingMember = QStringLiteral("CM01");
        c.tradingMember = QStringLiteral("41207");
        // The name becomes the file name with underscores, such as PS03_position_file. The file is
        // read back from the path that the export returns, not from the one asked for.
        const exports::PositionFile f = exports::exportPositionList(db, c, QDir(folder).filePath(QString::fromLatin1(name).replace(u' ', u'_')));
        QFile file(f.path);
        // The throw ends the remaining layouts too; attempt records it, and the files already read
        // stay in the day's outputs.
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the file was not written");
        DayOutput out{QString::fromLatin1(name), {}, {}, {}};
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            QVariantList row;
            // Trimming the line first removes a carriage return that would otherwise cling to the
            // last field and keep it from being read as a number.
            for (const QByteArray &field : line.trimmed().split(separator))
                row << cell(QString::fromLatin1(field));
            // The files have no declared fields, so numbered names are added up to the widest line
            // met so far; a narrower line simply has fewer cells.
            while (out.fields.size() < row.size())
                out.fields << QStringLiteral("field %1").arg(out.fields.size() + 1);
            out.rows << row;
        }
        day.outputs << out;
    }
}

// Runs `step`; a step that throws is one failure of the day, named.
void attempt(BilledDay &day, const QString &what, const std::function<void()> &step)
{
    // Outputs that the step added before it threw are kept, and the next step still runs, so one
    // broken report does not hide the rest. Refusals are caught apart, which gives them their own
    // wording.
    try {
        step();
    } catch (const Refusal &e) {
        day.failures << QStringLiteral("%1 was refused: %2").arg(what, e.text());
    } catch (const std::exception &e) {
        day.failures << QStringLiteral("%1 failed: %2").arg(what, QString::fromUtf8(e.what()));
    }
}

// ---- comparing ----------------------------------------------------------------

// The run a row stands for by its run cell; "" when the cell names none (the
// row depends on every run of its output).
QString runOfRow(const DayOutput &o, const QVariantList &row)
{
    // The run is the part before the first slash: a cell of "interest/17" gives "interest". A cell
    // without a slash is taken whole, and a word that is not in dayRuns counts as no run.
    const QString run = o.runField < 0 ? QString() : row.value(o.runField).toString().section(QLatin1Char('/'), 0, 0);
    return dayRuns().contains(run) ? run : QString();
}

// Tells whether a row may be affected by the given runs. A row that names its run depends on that
// one alone; a row that names none depends on every run of its output. With one expiry bill in the
// set, a table's row billed by the daily run stays in the comparison, while a trial balance line,
// which sums several bills, is set aside.
bool dependsOn(const DayOutput &o, const QVariantList &row, const QSet<QString> &runs)
{
    if (runs.isEmpty())
        return false;
    const QString run = runOfRow(o, row);
    if (!run.isEmpty())
        return runs.contains(run);
    return std::any_of(o.runs.cbegin(), o.runs.cend(), [&](const QString &r) { return runs.contains(r); });
}

QString keyOf(const DayOutput &o, const QVariantList &row)
{
    QStringList parts;
    for (int i = 0; i < row.size(); ++i)
        if (o.key.isEmpty() ? !isNumber(row.at(i)) : o.key.contains(i))
            parts << o.fields.value(i) + QLatin1Char(' ') + shown(row.at(i));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString rowText(const QVariantList &row)
{
    QStringList parts;
    for (const QVariant &v : row)
        parts << shown(v);
    return parts.join(QLatin1Char('|'));
}

// Groups the rows under their names after dropping those that depend on a run in `apart`. Several
// rows may share a name, so a name holds a list.
QMap<QString, QList<QVariantList>> byKey(const DayOutput &o, const QSet<QString> &apart)
{
    QMap<QString, QList<QVariantList>> out;
    for (const QVariantList &row : o.rows)
        if (!dependsOn(o, row, apart))
            out[keyOf(o, row)] << row;
    // differences pairs rows of one name by position, so both sides have to be in the same order
    // whatever order the engines read them in.
    for (auto &rows : out)
        std::sort(rows.begin(), rows.end(), [](const QVariantList &a, const QVariantList &b) { return rowText(a) < rowText(b); });
    return out;
}


const DayOutput *outputNamed(const DayOutputs &outputs, const QString &name)
{
    for (const DayOutput &o : outputs)
        if (o.name == name)
            return &o;
    return nullptr;
}

// A position of -1, a null or a text counts as zero, so a line with a null debit adds nothing to a
// sum.
Decimal numberAt(const QVariantList &row, int i) { return i >= 0 && isNumber(row.value(i)) ? row.value(i).value<Decimal>() : Decimal(); }

// The rows of sums of a statement, read through each of the program's
// readers, with the texts before them (its first columns).
struct ReadSums {
    QList<QStringList> keys;
    // Both lists run parallel to keys: row i of either one belongs to the texts in keys at i. They
    // are filled by two separate passes over the same statement.
    QList<QList<Decimal>> query, reader;
};

// The last `sums` columns are taken as numbers and those before them as texts: with four columns
// and `sums` at 3, column 0 is the key. A statement that returns several rows needs an ORDER BY
// covering its keys, or the two passes could pair different rows.
ReadSums readSums(db::Database &db, const QString &sql, int sums)
{
    ReadSums out;
    for (db::Query q = db.query(sql); q.next();) {
        QStringList key;
        QList<Decimal> row;
        for (int i = 0; i < q.columnCount(); ++i)
            if (i < q.columnCount() - sums)
                key << q.text(i);
            else
                row << q.decimal(i);
        out.keys << key;
        out.query << row;
    }
    db::RowReader r(db, sql);
    while (r.next()) {
        QList<Decimal> row;
        // A sum over no rows is null, which counts as zero here.
        for (int i = r.columnCount() - sums; i < r.columnCount(); ++i)
            row << r.decimal(i).value_or(Decimal());
        out.reader << row;
    }
    return out;
}

// The engine's sums of a ledger table's lines against the lines themselves.
void ledgerSums(db::Database &db, const DayOutput &lines, const QString &party, QStringList &out)
{
    // The positions are looked up in the output, so `lines` must hold the party column, DEBIT and
    // CREDIT of the table it is named after.
    const int who = int(lines.fields.indexOf(party)), dr = int(lines.fields.indexOf(QStringLiteral("DEBIT"))),
              cr = int(lines.fields.indexOf(QStringLiteral("CREDIT")));
    Decimal debit, credit;
    QMap<QString, Decimal> balance;
    for (const QVariantList &row : lines.rows) {
        debit += numberAt(row, dr);
        credit += numberAt(row, cr);
        // Balances are credit less debit, so an account that owes is negative: a credit of 100.25
        // and a debit of 40 give 60.25. The queries below use the same sign.
        balance[row.value(who).toString()] += numberAt(row, cr) - numberAt(row, dr);
    }
    // false when a reader's sum is not the exact one
    auto check = [&](const QString &what, const ReadSums &s, int row, int column, const Decimal &exact) {
        bool right = true;
        // The same exact figure is held against both readers, so a message tells which of them
        // lost digits when the other did not.
        for (const auto &[reader, rows] : {std::pair{"db::Query", &s.query}, std::pair{"db::RowReader", &s.reader}}) {
            const Decimal engine = rows->value(row).value(column);
            if (engine != exact) {
                out << QStringLiteral("%1 read through %2: %3, the exact sum of its lines %4")
                           .arg(what, QLatin1String(reader), engine.toString(), exact.toString());
                right = false;
            }
        }
        return right;
    };
    const QString table = lines.name;
    const ReadSums all = readSums(db,
                                  QStringLiteral("SELECT SUM(COALESCE(DEBIT, 0)), SUM(COALESCE(CREDIT, 0)), "
                                                 "SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {%1}")
                                      .arg(table),
                                  3);
    check(table + QStringLiteral(" SUM(DEBIT)"), all, 0, 0, debit);
    check(table + QStringLiteral(" SUM(CREDIT)"), all, 0, 1, credit);
    check(table + QStringLiteral(" SUM(CREDIT - DEBIT)"), all, 0, 2, credit - debit);
    // One row for each account, ordered by it, so that the two passes of readSums line up by
    // index.
    const ReadSums each =
        readSums(db, QStringLiteral("SELECT %2, SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {%1} GROUP BY %2 ORDER BY %2").arg(table, party),
                 1);
    for (int i = 0; i < each.keys.size(); ++i)
        check(QStringLiteral("%1 SUM(CREDIT - DEBIT) of %2").arg(table, each.keys.at(i).value(0)), each, i, 0,
              balance.value(each.keys.at(i).value(0)));
    // a running balance: each line's sum over its account's lines so far
    const QString order = party + QStringLiteral(", WDATE, BILLNO, NARR, COALESCE(DEBIT, 0), COALESCE(CREDIT, 0)");
    const ReadSums running =
        readSums(db,
                 QStringLiteral("SELECT %2, COALESCE(DEBIT, 0), COALESCE(CREDIT, 0), SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) "
                                "OVER (PARTITION BY %2 ORDER BY %3 ROWS UNBOUNDED PRECEDING) FROM {%1} ORDER BY %3")
                     .arg(table, party, order),
                 3);
    // The balance is added up again from the debit and credit that came back with the row, columns
    // 0 and 1, and held against the engine's sum in column 2. It restarts at zero when the account
    // changes: a credit of 100 and a debit of 30 give 100, then 70, and the next account begins
    // anew.
    Decimal so;
    for (int i = 0; i < running.keys.size(); ++i) {
        if (i == 0 || running.keys.at(i) != running.keys.at(i - 1))
            so = Decimal();
        so += running.reader.at(i).value(1) - running.reader.at(i).value(0);
        // Stops at the first wrong line, as the later balances of the account are built on it and
        // would repeat the same error. The line number counts through the whole table, not within
        // the account.
        if (!check(QStringLiteral("%1 running SUM(CREDIT - DEBIT) OVER its lines of %2, at line %3").arg(table, running.keys.at(i).value(0)).arg(i + 1),
                   running, i, 2, so))
            break;
    }
}

// The trial balance's grand totals and difference against its accounts.
void trialSums(const DayOutputs &outputs, QStringList &out)
{
    const DayOutput *report = outputNamed(outputs, QStringLiteral("trial balance report"));
    const DayOutput *grid = outputNamed(outputs, QStringLiteral("trial balance grid"));
    // A report that could not be drawn has its failure recorded by attempt already, so there is
    // nothing to compare here.
    if (!report || !grid)
        return;
    // The order has to match the first five sums of the grid, as amount k is compared with grid
    // position 11 + k: OPBAL with 11, FINALCREDIT with 15.
    const QStringList amounts{QStringLiteral("OPBAL"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("FINALDEBIT"),
                              QStringLiteral("FINALCREDIT")};
    QList<Decimal> accounts(amounts.size());
    for (const QVariantList &row : report->rows)
        for (int k = 0; k < amounts.size(); ++k)
            accounts[k] += numberAt(row, int(report->fields.indexOf(amounts.at(k))));
    for (const QVariantList &row : grid->rows) {
        // The kind was stored as a Decimal in the first cell by trialBalance and is turned back
        // into the enum's number here.
        const int kind = int(row.value(0).value<Decimal>().toLongLong());
        if (kind == accounts::TrialGridRow::GrandTotal) {
            for (int k = 0; k < amounts.size(); ++k)
                if (numberAt(row, 11 + k) != accounts.at(k))
                    out << QStringLiteral("trial balance grid: grand total of %1 %2, its accounts' %3")
                               .arg(amounts.at(k), numberAt(row, 11 + k).toString(), accounts.at(k).toString());
        } else if (kind == accounts::TrialGridRow::Difference && !numberAt(row, 11).isZero()) {
            // A difference line keeps its amount in the first of its sums, position 11, and what
            // the window shows of it in the last cell, position 10. Any amount but zero means that
            // debits and credits do not meet.
            out << QStringLiteral("trial balance grid: a trial difference of %1 (shown %2)").arg(numberAt(row, 11).toString(), shown(row.value(10)));
        }
    }
}

// Each client ledger's opening, totals and closing against its ledger lines.
void ledgerBalances(const DayOutputs &outputs, QStringList &out)
{
    const DayOutput *lines = outputNamed(outputs, QStringLiteral("PARTYTRN"));
    const DayOutput *totals = outputNamed(outputs, QStringLiteral("client ledger totals"));
    if (!lines || !totals)
        return;
    const int who = int(lines->fields.indexOf(QStringLiteral("PARTY_CD"))), on = int(lines->fields.indexOf(QStringLiteral("WDATE"))),
              dr = int(lines->fields.indexOf(QStringLiteral("DEBIT"))), cr = int(lines->fields.indexOf(QStringLiteral("CREDIT")));
    // Positions follow the fields of the ledger totals: client 0, start day 1, then opening,
    // debit, credit and closing at 2 to 5.
    for (const QVariantList &t : totals->rows) {
        const QString code = t.value(0).toString();
        const QDate from = t.value(1).toDate();
        Decimal before, debit, credit;
        for (const QVariantList &row : lines->rows) {
            if (row.value(who).toString() != code)
                continue;
            // Lines before the start day form the opening balance and the rest form the totals. No
            // end day is tested, so this holds while the ledgers reach to the last line of
            // PARTYTRN; billDay draws them up to the latest posting date.
            if (row.value(on).toDate() < from) {
                before += numberAt(row, cr) - numberAt(row, dr);
            } else {
                debit += numberAt(row, dr);
                credit += numberAt(row, cr);
            }
        }
        const QString name = QStringLiteral("ledger of %1 from %2").arg(code, from.toString(QStringLiteral("dd-MM-yyyy")));
        // Opening, debit and credit have to match to the last digit, while the closing is compared
        // after rounding half to even: an opening of 10.125 and a credit of 5 make 15.125, which
        // has to be shown as 15.12.
        const QList<std::pair<QString, std::pair<Decimal, Decimal>>> checks{
            {QStringLiteral("opening"), {numberAt(t, 2), before}},
            {QStringLiteral("debit"), {numberAt(t, 3), debit}},
            {QStringLiteral("credit"), {numberAt(t, 4), credit}},
            {QStringLiteral("closing"), {numberAt(t, 5), (before + credit - debit).roundHalfEven(2)}}};
        for (const auto &[what, values] : checks)
            if (values.first != values.second)
                out << QStringLiteral("%1: %2 %3, its lines' %4").arg(name, what, values.first.toString(), values.second.toString());
    }
}

} // namespace

// The order is part of the meaning: the four bills come first, which the calls to mid(0, 4) count
// on, and a run stands after the ones that runsBefore names for it, which lets refusalChecks and
// runDifferences work in a single pass.
const QStringList &dayRuns()
{
    static const QStringList runs{charges::kDlyMtm, charges::kDlyExp, charges::kOptDly, charges::kOptExp, QStringLiteral("interest")};
    return runs;
}

// Names the runs whose failure may be the cause of this one's. The daily bills depend on none and
// give an empty list.
QStringList runsBefore(const QString &run)
{
    // an expiry bill follows its kind's daily bill; the interest reads every bill's lines
    if (run == charges::kDlyExp)
        return {charges::kDlyMtm};
    if (run == charges::kOptExp)
        return {charges::kOptDly};
    if (run == QLatin1String("interest"))
        return dayRuns().mid(0, 4);
    return {};
}

BilledDay billDay(db::Database &db, const QString &folder, int clients)
{
    BilledDay day;
    // what the trades alone show, whatever becomes of the runs
    attempt(day, QStringLiteral("the turnover statements before the bills"),
            [&] { turnoverStatements(db, QStringLiteral("before the bills"), {}, day); });
    attempt(day, QStringLiteral("the commodity net position"), [&] { commodityNetPositions(db, day); });
    // The two runs are not wrapped in attempt, because postingRun turns what a posting throws into
    // the run's outcome.
    const QDate last = runBills(db, day);
    interestRun(db, day);
    // The flag tells whether BILLNO names the run that wrote the row. Where it is false a row is
    // not tied to one bill, so it is set aside as soon as any of the four is.
    const QList<std::tuple<const char *, QStringList, bool>> tables{
        {"CUBILL", {QStringLiteral("CLIENTID"), QStringLiteral("BILLNO")}, true},
        {"PARTYTRN", {QStringLiteral("PARTY_CD"), QStringLiteral("BILLNO"), QStringLiteral("ETAX_CLIENT"), QStringLiteral("NARR")}, true},
        {"CUSTOCKTRN",
         {QStringLiteral("CLIENTCODE"), QStringLiteral("BILLNO"), QStringLiteral("SYMBOL"), QStringLiteral("INSTRUMENT_TYPE"),
          QStringLiteral("EXPIRYDATE"), QStringLiteral("NARR")},
         true},
        {"CUTRNMAST",
         {QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"), QStringLiteral("TRADESTATUS"), QStringLiteral("SECURITYNAME"),
          QStringLiteral("OPTIONTYPE"), QStringLiteral("STRIKEPRICE"), QStringLiteral("TRADENO")},
         false},
        {"CUTRNMAST_SUMM",
         {QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"), QStringLiteral("TRADESTATUS"), QStringLiteral("SECURITYNAME"),
          QStringLiteral("OPTIONTYPE"), QStringLiteral("STRIKEPRICE")},
         false},
        {"SCRIPSUMCUR",
         {QStringLiteral("CLIENTID"), QStringLiteral("BILLNO"), QStringLiteral("C_TRADESTATUS"), QStringLiteral("C_SECURITYNAME"),
          QStringLiteral("C_OPTIONTYPE"), QStringLiteral("C_STRIKEPRICE")},
         true}};
    const QStringList bills = dayRuns().mid(0, 4);
    for (const auto &[table, key, byBill] : tables)
        attempt(day, QString::fromLatin1(table), [&] {
            // A table that cannot be read is recorded as one failure, and the others are still
            // collected.
            DayOutput rows = tableRows(db, QString::fromLatin1(table), key);
            rows.runs = bills;
            if (byBill)
                rows.runField = int(rows.fields.indexOf(QStringLiteral("BILLNO")));
            day.outputs << rows;
        });
    // Marks where the reports begin, so that the loop at the end can tie them to the bills in one
    // go without each function knowing the runs. Outputs added before this point keep the runs
    // they were given.
    const qsizetype firstReport = day.outputs.size();
    // The latest posting date serves as the closing day, so that bills posted after the trading
    // day are inside the balance and the ledgers.
    attempt(day, QStringLiteral("the trial balance"), [&] { trialBalance(db, last, day); });
    attempt(day, QStringLiteral("the client ledgers"), [&] { clientLedgers(db, clients, last, last, day); });
    attempt(day, QStringLiteral("the clientwise net position"), [&] { netPositions(db, day); });
    attempt(day, QStringLiteral("the net open position files"), [&] { positionFiles(db, folder, day); });
    attempt(day, QStringLiteral("the turnover statements after the bills"),
            [&] { turnoverStatements(db, QStringLiteral("after the bills"), bills, day); });
    // This overwrites the runs of whatever was added since the mark, so an output that depends on
    // other runs must be added before it.
    for (qsizetype i = firstReport; i < day.outputs.size(); ++i)
        day.outputs[i].runs = bills;
    return day;
}

// Returns one text for each difference, or an empty list when the outputs agree. Outputs are
// matched by name, rows by keyOf and cells by position, so both sides need the same column order.
// Rows that depend on a run in `apart` are dropped from both sides first.
QStringList differences(const DayOutputs &first, const QString &firstName, const DayOutputs &second, const QString &secondName,
                        const QSet<QString> &apart, int most)
{
    QStringList out;
    int more = 0;
    // Differences past the limit are counted and not kept. With `most` at 2 and five differences
    // the result is two texts and then "... and 3 more", so the list can be one longer than
    // `most`.
    auto note = [&](const QString &text) {
        if (out.size() < most)
            out << text;
        else
            ++more;
    };
    // Holds pointers into `second`, which has to outlive it. Names must be unique within a day: a
    // repeated one would replace the earlier entry.
    QHash<QString, const DayOutput *> seconds;
    for (const DayOutput &o : second)
        seconds.insert(o.name, &o);
    for (const DayOutput &a : first) {
        const DayOutput *b = seconds.value(a.name);
        if (!b) {
            note(QStringLiteral("%1: only on %2").arg(a.name, firstName));
            continue;
        }
        const auto rowsA = byKey(a, apart), rowsB = byKey(*b, apart);
        for (auto it = rowsA.cbegin(); it != rowsA.cend(); ++it) {
            const QList<QVariantList> &ra = it.value(), rb = rowsB.value(it.key());
            // Rows of one name are paired in sorted order. Three on the first side and two on the
            // second compare as two pairs, and the third is reported as being on the first side
            // only.
            for (int n = 0; n < std::max(ra.size(), rb.size()); ++n) {
                if (n >= rb.size()) {
                    note(QStringLiteral("%1 %2: only on %3: %4").arg(a.name, it.key(), firstName, rowText(ra.at(n))));
                    continue;
                }
                if (n >= ra.size()) {
                    note(QStringLiteral("%1 %2: only on %3: %4").arg(a.name, it.key(), secondName, rowText(rb.at(n))));
                    continue;
                }
                for (int i = 0; i < std::max(ra.at(n).size(), rb.at(n).size()); ++i)
                    if (!same(ra.at(n).value(i), rb.at(n).value(i)))
                        note(QStringLiteral("%1 %2: %3 %4 %5 %6 %7")
                                 .arg(a.name, it.key(), a.fields.value(i), firstName, shown(ra.at(n).value(i)), secondName,
                                      shown(rb.at(n).value(i))));
            }
        }
        // The loop above walks the names of the first side, so names that occur on the second side
        // alone are picked up here.
        for (auto it = rowsB.cbegin(); it != rowsB.cend(); ++it)
            if (!rowsA.contains(it.key()))
                for (const QVariantList &row : it.value())
                    note(QStringLiteral("%1 %2: only on %3: %4").arg(a.name, it.key(), secondName, rowText(row)));
    }
    // The same for whole outputs: those that only the second day has were not met in the loop over
    // the first.
    for (const DayOutput &b : second)
        if (std::none_of(first.cbegin(), first.cend(), [&](const DayOutput &a) { return a.name == b.name; }))
            note(QStringLiteral("%1: only on %2").arg(b.name, secondName));
    if (more > 0)
        out << QStringLiteral("... and %1 more").arg(more);
    return out;
}

} // namespace kovra::test

namespace kovra::test {

// Looks through the rows of catalogue tables for numbers of more than fifteen significant digits.
// Such a number is expected where the company file refused the run, so rows that depend on those
// runs are passed over; any other is a number the file should have refused and did not.
// 569676967236.0421 has 12 + 4 = 16 digits and is reported.
QStringList beyondWhatAFileHolds(const DayOutputs &outputs, const QSet<QString> &refusedOnFile)
{
    QStringList out;
    for (const DayOutput &o : outputs) {
        // Reports and files have names that are no table's; their figures are not held in a column
        // and are left out.
        if (!catalogue().table(o.name))
            continue;
        for (const QVariantList &row : o.rows) {
            if (dependsOn(o, row, refusedOnFile))
                continue;
            for (int i = 0; i < row.size(); ++i)
                if (isNumber(row.at(i)) && significantDigits(row.at(i).value<Decimal>()) > 15)
                    out << QStringLiteral("%1 %2: %3 %4 has more digits than a company file holds, in a run the company file did not refuse")
                               .arg(o.name, keyOf(o, row), o.fields.value(i), row.at(i).value<Decimal>().toString());
        }
    }
    return out;
}

namespace {

// "column DEBIT: 569676967236.0421" of a refusal: the column and the value.
std::optional<std::pair<QString, Decimal>> refusedNumber(const QString &message)
{
    // A column name in capitals, digits or underscores has to stand before the colon, and the
    // value may have a sign and decimals. The first match in the message counts.
    static const QRegularExpression named(QStringLiteral("column ([A-Z0-9_]+): (-?[0-9]+(\\.[0-9]+)?)"));
    const QRegularExpressionMatch m = named.match(message);
    if (!m.hasMatch())
        return std::nullopt;
    return std::pair{m.captured(1), Decimal::fromString(m.captured(2))};
}

// Gives null when the day has no such run. The pointer leads into day.runs and is valid while that
// list is unchanged.
const RunOutcome *runNamed(const BilledDay &day, const QString &name)
{
    for (const RunOutcome &r : day.runs)
        if (r.name == name)
            return &r;
    return nullptr;
}

// Whether the server's rows of `run` hold `value` in `column`, in a row of
// a client or account that `message` names.
bool serverHolds(const BilledDay &server, const QString &run, const QString &column, const Decimal &value, const QString &message)
{
    static const QStringList parties{QStringLiteral("PARTY_CD"), QStringLiteral("CLIENTCODE"), QStringLiteral("CLIENTID"),
                                     QStringLiteral("PARTY_CODE"), QStringLiteral("CODE")};
    for (const DayOutput &o : server.outputs) {
        const int at = int(o.fields.indexOf(column));
        // An output counts if it is a catalogue table, has the column and lists the run among
        // those it depends on.
        if (!catalogue().table(o.name) || at < 0 || !o.runs.contains(run))
            continue;
        for (const QVariantList &row : o.rows) {
            const QString of = runOfRow(o, row);
            // A row that names another run is skipped, while one that names none may still belong
            // to this run. The value has to be equal as a Decimal, not merely close.
            if ((!of.isEmpty() && of != run) || !isNumber(row.value(at)) || row.value(at).value<Decimal>() != value)
                continue;
            // The empty test is needed because every text contains the empty one, so a row without
            // a client would match any message.
            for (const QString &p : parties)
                if (const int i = int(o.fields.indexOf(p)); i >= 0 && !row.value(i).toString().isEmpty()
                                                           && message.contains(row.value(i).toString()))
                    return true;
        }
    }
    return false;
}

} // namespace

// Checks the refusals of one day on their own. A run that did not post must have been stopped by a
// number too large to keep, must name the column and the value, and must have left the written
// tables as they were.
QStringList refusalChecks(const BilledDay &day)
{
    QStringList out;
    QStringList notPosted;
    for (const RunOutcome &r : day.runs) {
        if (r.posted)
            continue;
        notPosted << r.name;
        // a run that follows one that did not post may be refused for it
        const QStringList before = runsBefore(r.name);
        // Any message is accepted after an earlier refusal, but a change to the tables is not.
        // notPosted gathers in the order of the runs: if a daily bill was refused, its expiry bill
        // and the interest both come through here.
        if (std::any_of(before.cbegin(), before.cend(), [&](const QString &b) { return notPosted.contains(b); })) {
            if (!r.changed.isEmpty())
                out << QStringLiteral("%1 did not post and still changed %2").arg(r.name, r.changed.join(QStringLiteral(", ")));
            continue;
        }
        const bool number = r.message.contains(QLatin1String(db::DbError::kFileLimitReached))
                            || r.message.contains(QLatin1String("is too large a number (the column holds"));
        // The words alone are not enough: without a readable column and value, runDifferences
        // could not look the number up on the server.
        if (!number || !refusedNumber(r.message))
            out << QStringLiteral("%1 did not post: %2").arg(r.name, r.message);
        if (!r.changed.isEmpty())
            out << QStringLiteral("%1 did not post and still changed %2").arg(r.name, r.changed.join(QStringLiteral(", ")));
    }
    return out;
}

// Compares how each run ended on the two engines and adds to `apart` the runs whose rows cannot be
// compared, the set that differences takes. The one accepted disagreement is a run refused on the
// company file for a number that the server did keep and that has more than fifteen digits.
QStringList runDifferences(const BilledDay &file, const BilledDay &server, QSet<QString> &apart)
{
    QStringList out;
    for (const QString &name : dayRuns()) {
        const QStringList before = runsBefore(name);
        // A run set aside takes its followers with it, even if both engines posted them, since
        // they worked from different earlier postings. dayRuns lists the earlier runs first, so
        // one pass is enough.
        if (std::any_of(before.cbegin(), before.cend(), [&](const QString &r) { return apart.contains(r); })) {
            apart << name;
            continue;
        }
        const RunOutcome *a = runNamed(file, name), *b = runNamed(server, name);
        if (!a || !b) {
            out << QStringLiteral("%1 was run on one engine only").arg(name);
            continue;
        }
        if (a->posted == b->posted) {
            // (the file may come to a number past what it keeps before the one past its column that the server refuses)
            const auto beyond = refusedNumber(a->message);
            // Both engines refused, each for its own limit: the file must name a number of more
            // than fifteen digits, the server a column too small. `beyond` is tested before it is
            // dereferenced.
            const bool limits = a->message.contains(QLatin1String(db::DbError::kFileLimitReached)) && beyond
                                && significantDigits(beyond->second) > 15
                                && b->message.contains(QLatin1String("is too large a number (the column holds"));
            if (!a->posted && a->message != b->message && !limits)
                out << QStringLiteral("%1 was refused in other words: company file \"%2\", server \"%3\"").arg(name, a->message, b->message);
            continue;
        }
        if (a->posted) {
            out << QStringLiteral("%1 posted on the company file, not on the server: %2").arg(name, b->message);
            continue;
        }
        // refused on the file alone: for a number of the server's rows past what the file keeps
        const auto refused = refusedNumber(a->message);
        // A refusal for any other reason is reported, and the run is not set aside, so its rows
        // still take part in the comparison.
        if (!a->message.contains(QLatin1String(db::DbError::kFileLimitReached)) || !refused) {
            out << QStringLiteral("%1 posted on the server, not on the company file: %2").arg(name, a->message);
            continue;
        }
        const auto &[column, value] = *refused;
        // The file's claim is tested twice: 569676967236.0421 has sixteen digits and passes here,
        // while 1234.50 would be reported. Then the server must hold that value, in that column,
        // for a client that the message names.
        if (significantDigits(value) <= 15)
            out << QStringLiteral("%1 was refused on the company file for %2 %3, which has no more than fifteen digits: %4")
                       .arg(name, column, value.toString(), a->message);
        else if (!serverHolds(server, name, column, value, a->message))
            out << QStringLiteral("%1 was refused on the company file for %2 %3, which no row of the server's run holds for the "
                                  "line or client it names: %4")
                       .arg(name, column, value.toString(), a->message);
        // Set aside even when one of the two tests reported it, because the file has no rows of
        // this run and listing each one as missing would add nothing.
        apart << name;
    }
    return out;
}

// The outputs must come from this database in its present state: ledgerSums has the engine sum the
// tables again and compares that with the rows collected earlier, so anything posted in between
// would show as a wrong sum.
QStringList sumChecks(db::Database &db, const DayOutputs &outputs)
{
    QStringList out;
    // The two ledger tables name their account in different columns. A table whose output is
    // absent is skipped.
    for (const auto &[table, party] : {std::pair{"PARTYTRN", "PARTY_CD"}, std::pair{"CUSTOCKTRN", "CLIENTCODE"}})
        if (const DayOutput *lines = outputNamed(outputs, QString::fromLatin1(table)))
            ledgerSums(db, *lines, QString::fromLatin1(party), out);
    trialSums(outputs, out);
    ledgerBalances(outputs, out);
    return out;
}

} // namespace kovra::test
