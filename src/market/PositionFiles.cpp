/*
 * Imports the exchanges' daily position files into CUPOSITION, deletes a day's positions and lays
 * out the report on them. An import has two steps: planPositionImport checks and parses the whole
 * file into rows without writing to the database, and applyPositionImport replaces the stored rows
 * in one transaction. The PositionPlan carries the state between them: scope, columns, rows, the
 * file's seal and the day's earlier runs. Both steps and deletePositions build their row filter
 * from the same PositionScope, so the rows looked for beforehand are chosen by the same condition
 * as those deleted. The last two act after a check that the day was not taken meanwhile.
 */
#include "market/PositionFiles.h"

#include "clients/CodeResolution.h"

#include "market/MarketFile.h"

#include "common/DayLock.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "masters/ContractName.h"

namespace kovra::market {

using db::Database;

namespace {

// The PS03 columns from the settlement type on, in the file's order.
const QStringList kNumbersFromBf = {
    QStringLiteral("BFLONGQTY"), QStringLiteral("BFLONGVAL"), QStringLiteral("BFSHORTQTY"), QStringLiteral("BFSHORTVAL"),
    QStringLiteral("BOPEN_QTY"), QStringLiteral("BOPEN_VAL"), QStringLiteral("SOPEN_QTY"), QStringLiteral("SOPEN_VAL"),
    QStringLiteral("PREEXAS_LONGQTY"), QStringLiteral("PREEXAS_LONGVAL"), QStringLiteral("PREEXAS_SHORTQTY"),
    QStringLiteral("PREEXAS_SHORTVAL"), QStringLiteral("EXQTY"), QStringLiteral("ASQTY"), QStringLiteral("POSTEXAS_LONGQTY"),
    QStringLiteral("POSTEXAS_LONGVAL"), QStringLiteral("POSTEXAS_SHORTQTY"), QStringLiteral("POSTEXAS_SHORTVAL"),
    QStringLiteral("SETTPRICE"), QStringLiteral("NETPREM"), QStringLiteral("MTMSETT_VAL"), QStringLiteral("FUTFINSETT_VAL"),
    QStringLiteral("EXASVAL")};

// These are fields 2 to 8 of the PS03-like files in file order; the row builder reads entry i from
// field 2 + i, so reordering the list would store values under the wrong column.
const QStringList kMembers = {QStringLiteral("SEG_IND"), QStringLiteral("SETT_TYPE"), QStringLiteral("CMCODE"),
                              QStringLiteral("MEMTYPE"), QStringLiteral("TMCODE"), QStringLiteral("ACTYPE"),
                              QStringLiteral("CLIENTCD")};

// Where each PS03-like layout keeps its fields.
struct Ps03Layout {
    const char *name;
    int header;      // lines before the first data line
    // In the layouts below this is also the place of the last number: firstBf + 23 - 1, so 15 + 22
    // = 37, 18 + 22 = 40 and 17 + 22 = 39. A change to firstBf or to kNumbersFromBf must be
    // carried over here.
    int fields;      // fields the layout needs
    int expiry;      // expiry date
    int strike;      // strike, option type follow
    // Field numbers in this struct count from 1, as Fields::raw does, which leaves 0 free to mean
    // that there is no such field.
    int calevel;     // 0: not read
    int firstBf;     // first of the 23 numbers
    bool storesPdate; // field 1 is stored as the position date
};

const Ps03Layout kNse{"NSE position file", 0, 37, 11, 12, 14, 15, true};
const Ps03Layout kNcl{"NCL position file", 1, 40, 12, 13, 15, 18, true};
const Ps03Layout kBse{"BSE position file", 0, 37, 11, 12, 14, 15, true};
const Ps03Layout kIccl{"ICCL position file", 1, 40, 12, 13, 0, 18, true};
const Ps03Layout kUse{"USE position file", 0, 39, 12, 13, 16, 17, false};

// A number field: empty stores nothing, anything else must read as a number.
QVariant numberValue(const Fields &f, int n, const QString &column)
{
    // An empty field becomes NULL and not 0, so the table keeps the difference between a value not
    // given and a zero.
    if (f.raw(n).trimmed().isEmpty())
        return QVariant();
    return QVariant::fromValue(f.number(n, column.toLatin1().constData()));
}

// The text is not trimmed: an empty field is stored as NULL, while one holding blanks is stored
// with its blanks.
QVariant textValue(const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); }

// The USE files write dates by position: day 1-2, month 4-6, year 8-11.
std::optional<QDate> useDate(const QString &t)
{
    // The characters between the parts are skipped, whatever they are, and so is what follows the
    // eleventh: "05/JAN/2013 00:00" becomes "05-JAN-2013". The text is not trimmed first, so a
    // leading blank shifts all the parts.
    if (t.size() < 11)
        return std::nullopt;
    return fileDate(t.mid(0, 2) + QLatin1Char('-') + t.mid(3, 3) + QLatin1Char('-') + t.mid(7, 4));
}

// The NCDEX expiry: day 1-2, month 4-6, year 8-11 with one separator between.
std::optional<QDate> ncdexExpiry(const QString &t) { return useDate(t); }

Refusal otherDate(const PositionRequest &r)
{
    return Refusal(QStringLiteral("File Doesn't Belong to given Date"), r.fileBox);
}

void checkDate(const Fields &f, const std::optional<QDate> &d, const PositionRequest &r, bool firstDataLine)
{
    // On the first data line a wrong or unreadable date means the wrong file was chosen, so the
    // refusal speaks of the file. On a later line the file has already matched the day, and the
    // refusal names the line.
    if (d && *d == r.date)
        return;
    if (firstDataLine)
        throw otherDate(r);
    if (!d)
        f.refuse(QStringLiteral("field 1 (position date) is not a date: \"%1\"").arg(f.raw(1)));
    f.refuse(QStringLiteral("the line is dated %1, not the chosen date %2").arg(DateText::format(*d), DateText::format(r.date)));
}

} // namespace

std::optional<PositionFormat> positionFormatFor(const QString &exchange, bool clearingBox)
{
    // The names are compared exactly, case included. clearingBox matters for NSE and BSE alone,
    // where it picks the clearing corporation's layout.
    if (exchange == QLatin1String("MCX"))
        return PositionFormat::Mcx;
    if (exchange == QLatin1String("NCDEX"))
        return PositionFormat::Ncdex;
    if (exchange == QLatin1String("NSE"))
        return clearingBox ? PositionFormat::Ncl : PositionFormat::Nse;
    if (exchange == QLatin1String("USE"))
        return PositionFormat::Use;
    if (exchange == QLatin1String("BSE"))
        return clearingBox ? PositionFormat::Iccl : PositionFormat::Bse;
    return std::nullopt;
}

PositionScope positionScope(PositionFormat format, const PositionRequest &request)
{
    PositionScope s;
    s.date = request.date;
    switch (format) {
    case PositionFormat::Nse:
    case PositionFormat::Ncl:
        s.exchange = QStringLiteral("NSE");
        // NSE interest rate futures are imported apart from the other instruments, so replacing
        // one set must not delete the other. planPositionImport makes the same FUTIRC choice line
        // by line; the two tests have to change together.
        s.where = request.interestFutures ? QStringLiteral("INSTRUMENT_TYPE = 'FUTIRC'")
                                          : QStringLiteral("INSTRUMENT_TYPE <> 'FUTIRC'");
        break;
    case PositionFormat::Use: s.exchange = QStringLiteral("USE"); break;
    case PositionFormat::Bse:
    case PositionFormat::Iccl:
        // Both files give the BSE segment's positions of the day: one
        // replaces the other (after the operator's answer), never beside it.
        s.exchange = QStringLiteral("BSE");
        break;
    case PositionFormat::Mcx: s.exchange = QStringLiteral("MCX"); break;
    case PositionFormat::Ncdex: s.exchange = QStringLiteral("NCDEX"); break;
    }
    return s;
}

namespace {

QString scopeSql(const PositionScope &s, QVariantList &binds)
{
    // The binds must follow the order of the question marks: date, exchange, then those of the
    // scope's own condition. Whatever the caller had in the list is overwritten.
    binds = {s.date, s.exchange};
    binds += s.binds;
    return QStringLiteral("PDATE = ? AND EXCHANGE = ?") + (s.where.isEmpty() ? QString() : QStringLiteral(" AND ") + s.where);
}

} // namespace

PositionsFound positionsFound(Database &db, const PositionScope &scope)
{
    PositionsFound found;
    // Without a valid day there is nothing to look up, and the result stays as constructed. The
    // callers that go on to change data refuse such a date themselves.
    if (!scope.date.isValid())
        return found;
    // The day's runs are read before the rows, so an import that lands between the two reads is
    // not counted among the runs already known.
    found.dayRuns = DayRunsSoFar(db, DayRun::Positions, scope.exchange, scope.date);
    QVariantList binds;
    const QString where = scopeSql(scope, binds);
    found.imported = db.exists(QStringLiteral("SELECT 1 FROM {CUPOSITION} WHERE ") + where, binds);
    return found;
}

void deletePositions(Database &db, const PositionScope &scope, const PositionsFound &found, const QString &user)
{
    if (!scope.date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    QVariantList binds;
    const QString where = scopeSql(scope, binds);
    // The day is taken inside the transaction and before the delete. If it was taken again since
    // found was filled, the refusal leaves the function before a row is touched.
    db::Transaction tx(db);
    RefuseIfTakenSince(TakeDay(db, DayRun::Positions, scope.exchange, scope.date, user), found.dayRuns, DayRun::Positions, scope.exchange,
                       scope.date, QStringLiteral("Look at the day's positions first; delete again only to remove them."));
    db.exec(QStringLiteral("DELETE FROM {CUPOSITION} WHERE ") + where, binds);
    tx.commit();
}

PositionPlan planPositionImport(Database &db, PositionFormat format, const PositionRequest &r)
{
    if (!r.date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    // The file is checked before the database is asked, so a missing or mistyped path is refused
    // at once.
    const MissingFileWords missing = requireFile(r.path, Refusal(QStringLiteral("Invalid or Missing File!"), r.fileBox));
    PositionPlan p;
    p.format = format;
    p.scope = positionScope(format, r);
    p.found = positionsFound(db, p.scope);
    // Client mapping is kept for the two NSE formats; for the others the request's wish is dropped
    // without a message.
    p.mapClients = r.mapClients && (format == PositionFormat::Nse || format == PositionFormat::Ncl);
    p.user = r.user;
    const TextFile file = TextFile::read(r.path, missing, r.fileBox);
    // The seal goes into the plan so that applyPositionImport can tell whether the file still is
    // the one these rows came from.
    p.file = {QStringLiteral("position file"), r.path, r.fileBox, file.seal()};

    const bool ps03 = format != PositionFormat::Mcx && format != PositionFormat::Ncdex;
    const Ps03Layout *layout = nullptr;
    switch (format) {
    case PositionFormat::Nse: layout = &kNse; break;
    case PositionFormat::Ncl: layout = &kNcl; break;
    case PositionFormat::Bse: layout = &kBse; break;
    case PositionFormat::Iccl: layout = &kIccl; break;
    case PositionFormat::Use: layout = &kUse; break;
    default: break;
    }
    // MCX and NCDEX have no layout entry and count as having no header. With a header of 1, a file
    // of one line is refused here, since 1 <= 1.
    const int header = layout ? layout->header : 0;
    if (file.lines().size() <= header)
        throw fileRefusal(header ? QStringLiteral("The file holds no position line after its header")
                                 : QStringLiteral("The file is empty"),
                          r.fileBox);

    if (ps03) {
        // The row built in the loop must give its values in exactly this order: 1 date, 7 member
        // fields, 6 contract fields, 23 numbers and 3 closing columns, 40 in all.
        p.columns = QStringList{QStringLiteral("PDATE")} + kMembers
                    + QStringList{QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRY_DATE"),
                                  QStringLiteral("STRIKE_PRICE"), QStringLiteral("OPTIONTYPE"), QStringLiteral("CALEVEL")}
                    + kNumbersFromBf
                    + QStringList{QStringLiteral("CONTNAME"), QStringLiteral("EXCHANGE"), QStringLiteral("CLEARING_CORP")};
    } else {
        // The shorter row of MCX and NCDEX has 26 values, again matched to the columns by position
        // alone.
        p.columns = {QStringLiteral("PDATE"), QStringLiteral("SEG_IND"), QStringLiteral("SETT_TYPE"), QStringLiteral("CMCODE"),
                     QStringLiteral("MEMTYPE"), QStringLiteral("TMCODE"), QStringLiteral("ACTYPE"), QStringLiteral("CLIENTCD"),
                     QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRY_DATE"),
                     QStringLiteral("STRIKE_PRICE"), QStringLiteral("OPTIONTYPE"), QStringLiteral("BFLONGQTY"),
                     QStringLiteral("BFLONGVAL"), QStringLiteral("BFSHORTQTY"), QStringLiteral("BFSHORTVAL"),
                     QStringLiteral("BOPEN_QTY"), QStringLiteral("BOPEN_VAL"), QStringLiteral("SOPEN_QTY"),
                     QStringLiteral("SOPEN_VAL"), QStringLiteral("SETTPRICE"), QStringLiteral("MTMSETT_VAL"),
                     QStringLiteral("CLOSPRICE"), QStringLiteral("CONTNAME"), QStringLiteral("EXCHANGE")};
    }

    bool firstData = true;
    // The try block is the whole loop body, so a fault in one line reaches the catch below with
    // that line's number still at hand. One bad line refuses the whole import, as no plan is
    // returned.
    for (const FileLine &l : file.lines().mid(header)) try {
        const Fields f(l, QLatin1Char(','), r.fileBox);
        // Counted before the instrument choice, so the message about a file without fitting lines
        // gives the number of lines looked at, not of those kept.
        ++p.linesRead;
        QVariantList row;
        if (ps03) {
            // The date test reads field 1 of every data line; the first names the file's day.
            const std::optional<QDate> pdate = format == PositionFormat::Use ? useDate(f.raw(1)) : fileDate(f.raw(1));
            // The date is tested before the field count and before the FUTIRC choice. A file of
            // another day is therefore reported as such even if its lines are short, and skipped
            // lines must carry the right date too.
            checkDate(f, pdate, r, firstData);
            firstData = false;
            f.need(layout->fields, layout->name);
            QString instrument = f.raw(9);
            int symbolField = 10;
            if (format == PositionFormat::Use) {
                const QString t = f.raw(10);
                // USE gives no instrument type in the stored form, so it is derived from field 10:
                // six characters with FUT in the last three, such as "ABCFUT", give FUTCUR, and
                // anything else gives OPTCUR. The symbol then stands one field later than in the
                // other layouts.
                instrument = t.size() == 6 && t.mid(3, 3) == QLatin1String("FUT") ? QStringLiteral("FUTCUR") : QStringLiteral("OPTCUR");
                symbolField = 11;
            }
            if (format == PositionFormat::Nse || format == PositionFormat::Ncl) {
                const bool futIrc = instrument == QLatin1String("FUTIRC");
                // A line of the other NSE set is passed over without a refusal; if none is left,
                // the check after the loop refuses the file.
                if (futIrc != r.interestFutures)
                    continue;
            }
            const std::optional<QDate> expiry = format == PositionFormat::Use ? useDate(f.raw(layout->expiry))
                                                                              : fileDate(f.raw(layout->expiry));
            if (!expiry)
                f.refuse(QStringLiteral("field %1 (expiry date) is not a date: \"%2\"").arg(layout->expiry).arg(f.raw(layout->expiry)));
            row << r.date;
            for (int i = 0; i < kMembers.size(); ++i)
                row << textValue(f.raw(2 + i));
            row << textValue(instrument) << textValue(f.raw(symbolField)) << *expiry
                << numberValue(f, layout->strike, QStringLiteral("strike price"));
            // The option type stands right after the strike: field 13 for a strike in 12, field 14
            // for one in 13.
            QString option = f.raw(layout->strike + 1);
            if (format == PositionFormat::Use && option.isEmpty())
                option = QStringLiteral("FX");
            row << textValue(option);
            // A layout without CALEVEL still adds a NULL, since leaving the value out would move
            // the 23 numbers one column to the left.
            row << (layout->calevel ? numberValue(f, layout->calevel, QStringLiteral("CALEVEL")) : QVariant());
            for (int i = 0; i < kNumbersFromBf.size(); ++i)
                row << numberValue(f, layout->firstBf + i, kNumbersFromBf.at(i));
            // checkDate has thrown unless pdate holds a value equal to r.date, so the dereference
            // is covered and the row's day is the chosen one either way.
            if (format != PositionFormat::Use && layout->storesPdate)
                row[0] = *pdate;
            // positionReportLayout joins to the contracts on this name and the exchange, so it has
            // to be built the way the contract master builds it.
            row << masters::contractName(instrument, f.raw(symbolField), *expiry) << p.scope.exchange;
            // The clearing corporation whose file gave the row.
            row << (format == PositionFormat::Iccl ? QVariant(QStringLiteral("ICCL"))
                    : format == PositionFormat::Bse ? QVariant(QStringLiteral("BSE"))
                                                    : QVariant());
        } else {
            const bool mcx = format == PositionFormat::Mcx;
            // The first line names the file's day; every row is stored under
            // the chosen day (PDATE), so a later line's date plays no part.
            if (firstData) {
                std::optional<QDate> fdate;
                if (mcx) {
                    // MCX writes the day without separators. "05JAN2013" is cut into 05, JAN and
                    // 2013 and put together as "05-JAN-2013"; text after the ninth character is
                    // ignored.
                    const QString d = f.raw(1).trimmed();
                    fdate = fileDate(d.left(2) + QLatin1Char('-') + d.mid(2, 3) + QLatin1Char('-') + d.mid(5, 4));
                } else {
                    fdate = fileDate(f.raw(1));
                }
                checkDate(f, fdate, r, true);
            }
            firstData = false;
            f.need(mcx ? 31 : 35, mcx ? "MCX position file" : "NCDEX position file");
            // Field numbers of the two layouts, MCX first. The eight quantities and values from bf
            // on are fields 11 to 18 for MCX and 15 to 22 for NCDEX.
            const int cm = mcx ? 2 : 4, tm = mcx ? 3 : 6, ac = mcx ? 4 : 7, cl = mcx ? 5 : 8, in = mcx ? 6 : 9,
                      sy = mcx ? 7 : 10, ex = mcx ? 8 : 11, bf = mcx ? 11 : 15;
            const std::optional<QDate> expiry = mcx ? fileDate(f.raw(ex)) : ncdexExpiry(f.raw(ex));
            if (!expiry)
                f.refuse(QStringLiteral("field %1 (expiry date) is not a date: \"%2\"").arg(ex).arg(f.raw(ex)));
            // Segment, settlement type, member type, strike and option type are not read from
            // these files but stored as the fixed values F, C, M, 0 and FF.
            row << r.date << QStringLiteral("F") << QStringLiteral("C") << textValue(f.raw(cm)) << QStringLiteral("M")
                << textValue(f.raw(tm)) << textValue(f.raw(ac)) << textValue(f.raw(cl)) << textValue(f.raw(in))
                << textValue(f.raw(sy)) << *expiry << QVariant::fromValue(Decimal()) << QStringLiteral("FF");
            // Unlike numberValue in the PS03 branch, this neither refuses a field without a number
            // nor stores NULL for it: the value becomes 0.
            for (int i = 0; i < 8; ++i)
                row << QVariant::fromValue(compactLeadingValue(f.raw(bf + i)));
            const Decimal sett = compactLeadingValue(f.raw(mcx ? 30 : 33));
            // The order is settlement price, MTM value, closing price. NCDEX repeats its
            // settlement price as the closing price, while MCX leaves that column NULL.
            row << QVariant::fromValue(sett) << QVariant::fromValue(compactLeadingValue(f.raw(mcx ? 31 : 35)))
                << (mcx ? QVariant() : QVariant::fromValue(sett))
                << masters::contractName(f.raw(in), f.raw(sy), *expiry) << p.scope.exchange;
        }
        // rows and lines grow together, so entry i of one belongs to entry i of the other;
        // applyPositionImport relies on that.
        p.rows << row;
        p.lines << l.number;
    } catch (...) {
        refuseLineFault(l.number, r.fileBox);
    }
    // Without this refusal an empty plan would go on to delete the day's stored positions and load
    // nothing in their place.
    if (p.rows.isEmpty())
        throw fileRefusal(QStringLiteral("No line of the file belongs to this import (%1 lines read)").arg(p.linesRead),
                          r.fileBox);
    return p;
}

int applyPositionImport(Database &db, const PositionPlan &p)
{
    QVariantList binds;
    const QString where = scopeSql(p.scope, binds);
    db::Transaction tx(db);
    // One import of the exchange's day at a time: another operator's ends
    // first, and one since the question stands.
    RefuseIfTakenSince(TakeDay(db, DayRun::Positions, p.scope.exchange, p.scope.date, p.user), p.found.dayRuns, DayRun::Positions,
                       p.scope.exchange, p.scope.date, QStringLiteral("Look at the day's positions first; import again only to replace them."));
    // The file is compared with its seal once the day is taken and before the delete, so a file
    // changed since the plan was made stops the import while the old rows still stand.
    p.file.refuseIfChanged();
    db.exec(QStringLiteral("DELETE FROM {CUPOSITION} WHERE ") + where, binds);
    db::BulkLoad load(db, QStringLiteral("CUPOSITION"), p.columns);
    for (int i = 0; i < p.rows.size(); ++i) {
        load.beginRow(p.lines.at(i));
        for (const QVariant &v : p.rows.at(i)) {
            // NULL is tested first, because an empty QVariant has no type to choose by. What is
            // neither a date nor a Decimal is loaded as text.
            if (v.isNull())
                load.null();
            else if (v.metaType().id() == QMetaType::QDate)
                load.date(v.toDate());
            else if (v.metaType() == QMetaType::fromType<Decimal>())
                load.number(v.value<Decimal>());
            else
                load.text(v.toString());
        }
    }
    // The load is finished before the mapping, which works on the rows in the table, and the
    // commit comes last so that delete, load and mapping take effect together.
    load.finish();
    if (p.mapClients) {
        // The custodial participants' codes become the firm's clients, then the
        // rows left without a client take the trading member's.
        clients::mapPositionClients(db, p.scope.date, p.scope.exchange);
    }
    tx.commit();
    return int(p.rows.size());
}

report::ReportLayout positionReportLayout(const QDate &date, const QString &exchange, bool mtmSummary)
{
    report::ReportLayout l;
    l.name = QStringLiteral("PS03RP");
    l.title = QStringLiteral("Position Report(PS03)");
    l.setText(QStringLiteral("Date"), DateText::format(date));
    l.setText(QStringLiteral("Exchange"), exchange);
    l.paperCode = report::PaperA3;
    // Net quantity is long minus short, brought forward plus the day's: 100 + 50 - (30 + 20) =
    // 100. COALESCE counts a missing part as 0; without it one NULL would make the whole sum NULL.
    const QString net = QStringLiteral("((COALESCE(P.BFLONGQTY, 0) + COALESCE(P.BOPEN_QTY, 0)) - "
                                       "(COALESCE(P.BFSHORTQTY, 0) + COALESCE(P.SOPEN_QTY, 0)))");
    // arg() fills both places of %1 with the net expression. A net of 100 at a price of 250,
    // multiplier 1 and lot 2 gives a value of 50000.
    const QString select = QStringLiteral(
        "SELECT P.PDATE AS FDATE, P.SYMBOL, P.EXPIRY_DATE, SUM(%1) AS QTY, "
        "SUM(%1 * COALESCE(P.SETTPRICE, 0) * COALESCE(C.COMULTIPLIER, 0) * COALESCE(C.MKTLOT, 0)) AS VALUE, ")
                               .arg(net);
    // The inner join leaves out positions whose contract name and exchange are not found in
    // CUCONTRACTS.
    const QString from = QStringLiteral("FROM {CUPOSITION} P JOIN {CUCONTRACTS} C ON P.CONTNAME = C.CONTNAME AND P.EXCHANGE = C.EXCHANGE "
                                        "WHERE P.PDATE = ? AND P.EXCHANGE = ? ");
    if (mtmSummary) {
        // The summary by client keeps contracts with a net of zero, since they can still carry an
        // MTM amount.
        l.sql = select + QStringLiteral("SUM(COALESCE(P.MTMSETT_VAL, 0)) AS MTM, P.CLIENTCD AS CODE ") + from
                + QStringLiteral("GROUP BY P.PDATE, P.CLIENTCD, P.SYMBOL, P.EXPIRY_DATE ORDER BY P.CLIENTCD, P.SYMBOL, P.EXPIRY_DATE");
        l.groups = {{QStringLiteral("CODE"), QStringLiteral("Client {value}"), QStringLiteral("Total {value}"), QString()}};
    } else {
        // Across all clients, contracts that net to zero are dropped. The constant MTM and CODE
        // give both queries the same result columns, so one column list serves both.
        l.sql = select + QStringLiteral("0 AS MTM, '' AS CODE ") + from
                + QStringLiteral("GROUP BY P.PDATE, P.SYMBOL, P.EXPIRY_DATE HAVING SUM(%1) <> 0 ORDER BY P.SYMBOL, P.EXPIRY_DATE").arg(net);
    }
    // The order follows the two question marks in the shared FROM part: date, then exchange.
    l.binds = {date, exchange};
    l.columns = {{QStringLiteral("CODE"), QStringLiteral("Client"), 10, report::Align::Left, QString(), false},
                 {QStringLiteral("SYMBOL"), QStringLiteral("Symbol"), 12, report::Align::Left, QString(), false},
                 {QStringLiteral("EXPIRY_DATE"), QStringLiteral("Expiry Date"), 11, report::Align::Left, QStringLiteral("dd-MM-yyyy"), false},
                 {QStringLiteral("QTY"), QStringLiteral("Quantity"), 14, report::Align::Right, QStringLiteral("0"), true},
                 {QStringLiteral("VALUE"), QStringLiteral("Value"), 18, report::Align::Right, QStringLiteral("0.00"), true},
                 {QStringLiteral("MTM"), QStringLiteral("MTM"), 16, report::Align::Right, QStringLiteral("0.00"), true}};
    return l;
}

} // namespace kovra::market
