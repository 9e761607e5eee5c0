/*
 * Writes a day's CF trades as 30-field comma-separated lines and reads such lines back into the
 * trade table. The export queries the rows, sorts them in memory and passes each through one
 * shared layout before the file is written in a single step. The import runs in a fixed order:
 * readFile turns the text into checked CfLine values, checkMasters holds them against the client
 * master, the contract master and the data lock, and then a transaction opens. Inside it,
 * presentKeys and keyOf sort out the trades already stored, and a bulk load inserts the rest.
 */
#include "exports/CfTrades.h"
#include "common/Lookups.h"

#include "core/LineReader.h"
#include "exports/ExportFiles.h"
#include "exports/TradeFileFields.h"

#include "common/DataLocks.h"
#include "core/Refusal.h"
#include "core/WholeNumber.h"
#include "db/BulkLoad.h"
#include "db/Query.h"
#include "schema/Schema.h"

#include <QFile>
#include <QSet>
#include <QSqlRecord>

#include <algorithm>
#include <optional>

namespace kovra::exports {

namespace cf_detail {

using db::Database;

// Shared by the layout that writes and the parser that reads, so both sides agree on the width of
// a line.
constexpr int kFields = 30;

// The quantity goes out without its sign because field 15 carries the side: a stored -5 is written
// as 5 with side 2, and parseLine puts the minus back.
QString quantityText(const Record &r) { return numberText(Decimal::fromVariant(r.value(QStringLiteral("TRN_QTY"))).abs()); }

// Field numbers count from 1 here, while parseLine indexes the split line from 0, so column 28
// here is f.at(27) there. A field moved on one side must be moved on the other.
Layout makeLayout()
{
    Layout l(QStringLiteral("CF trades"), QLatin1Char(','), kFields);
    setExchangeTradeFields(l);
    l.column(2, QStringLiteral("TRADESTATUS"))
        .at(15, FieldDef::derived([](const Record &r) {
            // Only a negative quantity gives 2; a zero quantity gets side 1.
            return Decimal::fromVariant(r.value(QStringLiteral("TRN_QTY"))).sign() < 0 ? QStringLiteral("2") : QStringLiteral("1");
        }))
        .at(16, FieldDef::derived(quantityText))
        .column(19, QStringLiteral("ORGCLIENTID"))
        .column(28, QStringLiteral("EXCHANGE"))
        .column(29, QStringLiteral("CLIENTCODE"))
        .at(30, FieldDef::number(QStringLiteral("MULTIPLIER")));
    return l;
}

// ---- reading ---------------------------------------------------------------

// One line of the file, checked and converted.
struct CfLine {
    // Kept after parsing so that checkMasters can name the line in a refusal and the bulk load can
    // tag its row with it.
    int lineNo = 0;
    // Unset when the field is blank, which ends as a null in the table and as "-" in the key.
    std::optional<QString> tradeNo, orderNo; // their digits, however long
    QString status, instrumentType, symbol, securityName, optionType, userId, buySell, orgClientId, tmid;
    QString tradeTime, orderTime, exchange, client;
    QDate tradeDate, expiry;
    // The strike is zero when its field is blank. The quantity carries the side as its sign, below
    // zero for side 2.
    Decimal strike, quantity, price;
    // Unset for a blank field, so the table gets a null and not a multiplier of zero.
    std::optional<Decimal> multiplier;
};

// The place in the list gives the month number, index plus one, so the order matters. The match is
// by exact case and does not depend on the machine's language.
const char *const kCfMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// "27JAN2015" (gap "") or "27 JAN 2015" (gap " "), months in capitals.
QDate monthDate(const QString &text, const QString &gap)
{
    // With a gap of one character the text must be 11 long, with none 9. Length and gaps are
    // checked first, so the fixed positions read below are sure to exist.
    const int n = int(gap.size());
    if (text.size() != 9 + 2 * n || text.mid(2, n) != gap || text.mid(5 + n, n) != gap)
        return {};
    bool okDay = false, okYear = false;
    const int day = text.left(2).toInt(&okDay);
    const int year = text.right(4).toInt(&okYear);
    const QString month = text.mid(2 + n, 3);
    // Months count from 1, which leaves 0 free to mean that no name matched.
    int m = 0;
    for (int i = 0; i < 12; ++i)
        if (month == QLatin1String(kCfMonths[i]))
            m = i + 1;
    if (!okDay || !okYear || m == 0)
        return {};
    // A day the month does not have, such as 31 FEB, gets past the checks above and comes out as
    // an invalid QDate, so callers need only test isValid.
    return QDate(year, m, day);
}

// Callers rely on this never returning: after a failed check they go straight on to dereference
// the parsed value.
[[noreturn]] void refuseLine(int lineNo, const QString &what)
{
    // The description goes in last, so a percent sign in a value quoted from the file is not taken
    // for a placeholder.
    throw Refusal(QStringLiteral("Line %1 of the CF file: %2. Nothing was imported.").arg(lineNo).arg(what),
                  QStringLiteral("Text4"), QStringLiteral("Validate"));
}

// A trade or order number: its digits, as many as the trade table's column
// holds.
std::optional<QString> wholeField(const CfLine &l, const QStringList &f, int index, const QString &what, const QString &column)
{
    // The index is the file's own field number, counted from 1 as the messages show it, hence the
    // minus one.
    const QString t = f.at(index - 1).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const auto digits = wholeNumberDigits(t);
    if (!digits)
        refuseLine(l.lineNo, QStringLiteral("the %1 \"%2\" (field %3) is not a whole number").arg(what, t).arg(index));
    // The limit is read from the schema, so the check follows the column's length. Refusing here
    // catches a number too long for the column before any transaction is open.
    const int most = schema::column(QStringLiteral("CUTRNMAST"), column).length;
    if (wholeDigitCount(*digits) > most)
        refuseLine(l.lineNo, QStringLiteral("the %1 \"%2\" (field %3) has more than %4 digits").arg(what, t).arg(index).arg(most));
    return digits;
}

// With emptyIsZero a blank field gives zero, as for the strike price; otherwise blank text goes to
// the parser like any other.
Decimal numberField(const CfLine &l, const QStringList &f, int index, const QString &what, bool emptyIsZero)
{
    const QString t = f.at(index - 1).trimmed();
    if (t.isEmpty() && emptyIsZero)
        return Decimal();
    const auto v = Decimal::parse(t);
    if (!v)
        refuseLine(l.lineNo, QStringLiteral("the %1 \"%2\" (field %3) is not a number").arg(what, t).arg(index));
    return *v;
}

// Turns one line into a CfLine or throws; the first check that fails decides the message. The
// field count has to be tested first, because each f.at() after it relies on 30 parts being there.
// The split knows no quoting, so a comma inside a value makes a 31st field and the line is
// refused.
CfLine parseLine(const QString &text, int lineNo, const QDate &day)
{
    CfLine l;
    l.lineNo = lineNo;
    const QStringList f = text.split(QLatin1Char(','));
    if (f.size() != kFields)
        refuseLine(lineNo, QStringLiteral("%1 fields where the layout has %2").arg(f.size()).arg(kFields));
    l.tradeNo = wholeField(l, f, 1, QStringLiteral("trade number"), QStringLiteral("TRADENO"));
    // Any status is accepted; importCfTrades collects those that occur and looks up stored trades
    // under each of them.
    l.status = f.at(1);
    l.instrumentType = f.at(2).trimmed();
    l.symbol = f.at(3).trimmed();
    const QString expiry = f.at(4).trimmed();
    l.expiry = monthDate(expiry, QString());
    if (!l.expiry.isValid())
        refuseLine(lineNo, QStringLiteral("the expiry date \"%1\" (field 5) is not a date as DDMONYYYY").arg(expiry));
    // The contract's name as the trade imports write it: FUTCURUSDINR27JAN2015.
    l.securityName = f.at(2) + l.symbol + expiry;
    l.strike = numberField(l, f, 6, QStringLiteral("strike price"), true);
    l.optionType = f.at(6).trimmed();
    // The file's XX is stored as FX. The option type is not part of the duplicate key, so this has
    // no effect on matching.
    if (l.optionType == QLatin1String("XX"))
        l.optionType = QStringLiteral("FX");
    l.userId = f.at(12).trimmed();
    l.buySell = f.at(14);
    if (l.buySell != QLatin1String("1") && l.buySell != QLatin1String("2"))
        refuseLine(lineNo, QStringLiteral("the buy/sell mark \"%1\" (field 15) is neither 1 nor 2").arg(l.buySell));
    // Rounded to a whole number, halves away from zero, before the side sets the sign: 2.5 with
    // side 2 becomes 3 and then -3. The key uses this signed value, as the table's TRN_QTY is
    // signed too.
    const Decimal units = numberField(l, f, 16, QStringLiteral("quantity"), false).roundHalfAway(0);
    l.quantity = l.buySell == QLatin1String("2") ? -units : units;
    l.price = numberField(l, f, 17, QStringLiteral("price"), false);
    l.orgClientId = f.at(18).trimmed();
    l.tmid = f.at(19).trimmed().left(5); // a member id has five characters: 90011 of 9001122
    // Date and time share this field: in "27 JAN 2015 10:15:30" the first 11 characters are the
    // date, the next is the separator and the time starts at position 12. The text is not trimmed,
    // so a leading space shifts the date and the check below refuses the line.
    const QString when = f.at(22);
    l.tradeDate = monthDate(when.left(11), QStringLiteral(" "));
    if (!l.tradeDate.isValid())
        refuseLine(lineNo, QStringLiteral("the trade date \"%1\" (field 23) is not a date as DD MON YYYY").arg(when.left(11)));
    // presentKeys reads the stored trades of this one day only, which is enough because no line
    // with another date gets past here.
    if (l.tradeDate != day)
        refuseLine(lineNo, QStringLiteral("File Doesn't belong to given date (%1)").arg(when.left(11)));
    l.tradeTime = when.mid(12).trimmed();
    l.orderNo = wholeField(l, f, 25, QStringLiteral("order number"), QStringLiteral("ORDERNO"));
    // Only the time part is used. A text of 12 characters or fewer gives an empty order time, not
    // a refusal.
    l.orderTime = f.at(26).mid(12).trimmed();
    l.exchange = f.at(27);
    l.client = f.at(28).trimmed();
    if (l.exchange.trimmed().isEmpty())
        refuseLine(lineNo, QStringLiteral("no exchange (field 28)"));
    if (l.client.isEmpty())
        refuseLine(lineNo, QStringLiteral("no client code (field 29)"));
    if (!f.at(29).trimmed().isEmpty())
        l.multiplier = numberField(l, f, 30, QStringLiteral("multiplier"), false);
    return l;
}

// Returns either every line of the file, parsed, or nothing at all: the first bad line ends the
// reading with an exception.
QList<CfLine> readFile(const QString &path, const QDate &day)
{
    LineReader file(path, MissingFileWords::named());
    if (!file.isOpen())
        throw Refusal(notOpenedText(file.refusal(), nothingImported(),
                                    QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, file.errorString())),
                      QStringLiteral("Text4"));
    QList<CfLine> out;
    // The file ends with CR LF after its last line, which starts no other.
    while (file.next([](const LineTooLong &e) {
        throw Refusal(QStringLiteral("%1. Nothing was imported.").arg(e.message()), QStringLiteral("Text4"), QStringLiteral("Validate"));
    })) {
        const int lineNo = int(file.lineNumber());
        // A blank line is refused and not passed over, wherever it stands.
        if (file.line().isEmpty())
            refuseLine(lineNo, QStringLiteral("the line is empty"));
        // Single-byte code page: each byte one character.
        out << parseLine(latin1(file.line()), lineNo, day);
    }
    // Reached only by a file without any line, since a blank one has been refused above.
    if (out.isEmpty())
        throw Refusal(QStringLiteral("The file \"%1\" holds no trade.").arg(path), QStringLiteral("Text4"));
    return out;
}

// File lines and stored rows must both get their key here, or equal trades would not match. The
// separator keeps neighbouring values apart: without it "AB" and "C" would read the same as "A"
// and "BC". The date is left out because both sides are of one day.
QString keyOf(const QString &exchange, const QString &status, const std::optional<QString> &tradeNo,
              const std::optional<QString> &orderNo, const QString &client, const QString &contract, const QString &side,
              const Decimal &quantity, const Decimal &price)
{
    const auto num = [](const std::optional<QString> &v) { return v ? *v : QStringLiteral("-"); };
    return QStringList{exchange, status, num(tradeNo), num(orderNo), client, contract, side, quantity.toString(), price.toString()}
        .join(QChar(0x1f));
}

// A null column must stay unset, so that it gives the same "-" in the key as a blank field of the
// file.
std::optional<QString> wholeOf(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return kovra::wholeNumberText(v);
}

// The keys of the day's trades already in the table, in the statuses the file carries.
QSet<QString> presentKeys(Database &db, const QDate &day, const QStringList &statuses)
{
    QSet<QString> out;
    QStringList marks;
    // The day comes first because its placeholder does; the statuses follow in the order of their
    // marks, so two of them give IN (?, ?). The list cannot be empty here, as readFile refuses a
    // file without lines.
    QVariantList binds{day};
    for (const QString &s : statuses) {
        marks << QStringLiteral("?");
        binds << s;
    }
    // The positions passed to keyOf below refer to this column list, so a column moved here must
    // be moved there.
    auto q = db.query(QStringLiteral("SELECT EXCHANGE, TRADESTATUS, TRADENO, ORDERNO, CLIENTCODE, SECURITYNAME, BUYSELLIND, "
                                     "TRN_QTY, TRADEPRICE FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND TRADESTATUS IN (")
                          + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                      binds);
    while (q.next())
        out.insert(keyOf(q.text(0), q.text(1), wholeOf(q.value(2)), wholeOf(q.value(3)), q.text(4), q.text(5), q.text(6),
                         q.decimal(7), q.decimal(8)));
    return out;
}

// Each client, contract and exchange is looked up once and the answer kept, so 5,000 lines for 40
// clients cost 40 client lookups. Lines are taken in file order, and within a line the client is
// tested first, then the contract, then the lock.
void checkMasters(Database &db, const QList<CfLine> &lines, const QString &userId)
{
    QHash<QString, bool> clients, contracts, locks;
    for (const CfLine &l : lines) {
        if (!clients.contains(l.client))
            clients.insert(l.client, ClientExists(db, l.client));
        if (!clients.value(l.client))
            refuseLine(l.lineNo, QStringLiteral("the client \"%1\" is not in the client master").arg(l.client));
        // A contract is known by exchange and name together, so the same name on two exchanges is
        // looked up twice.
        const QString contract = l.exchange + QChar(0x1f) + l.securityName;
        if (!contracts.contains(contract))
            contracts.insert(contract, db.exists(QStringLiteral("SELECT 1 FROM {CUCONTRACTS} WHERE EXCHANGE = ? AND CONTNAME = ?"),
                                                 {l.exchange, l.securityName}));
        if (!contracts.value(contract))
            refuseLine(l.lineNo, QStringLiteral("the contract \"%1\" of %2 is not in the contract master").arg(l.securityName, l.exchange));
        // The lock also depends on day and user, but both are the same for every line by now, so
        // the exchange alone serves as the key.
        if (!locks.contains(l.exchange)) {
            // Only a refusal raised by the lock check itself is given the line number. A lock that
            // is in force is thrown outside this block and keeps its own message and icon.
            try {
                locks.insert(l.exchange, IsTradeLocked(db, l.tradeDate, userId, l.exchange));
            } catch (const Refusal &r) {
                refuseLine(l.lineNo, r.text());
            }
        }
        if (locks.value(l.exchange))
            throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    }
}

} // namespace cf_detail
using namespace cf_detail;

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for callers.
const Layout &cfTradeLayout()
{
    static const Layout layout = makeLayout();
    return layout;
}

CfExported exportCfTrades(Database &db, const QDate &day, const QString &exchange, const QString &path,
                          const ClientScope &scope)
{
    if (!day.isValid())
        throw Refusal(QStringLiteral("Specify the Trade date"), QStringLiteral("Text1"));
    if (path.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Specify the file to import."), QStringLiteral("Text4"), QStringLiteral("Information"));
    // The inner join leaves out trades whose client has no master row, and it provides the alias P
    // that the scope condition filters on.
    QString sql = QStringLiteral("SELECT T.TRN_SLNO, T.TRADENO, T.TRADESTATUS, T.INSTRUMENT_TYPE, T.SYMBOL, T.EXPIRYDATE, "
                                 "T.STRIKEPRICE, T.OPTIONTYPE, T.USERID, T.TRN_QTY, T.TRADEPRICE, T.ORGCLIENTID, T.TMID, "
                                 "T.TRADE_DATE, T.TRADE_TIME, T.ORDER_TIME, T.ORDERNO, T.EXCHANGE, T.CLIENTCODE, T.SECURITYNAME, "
                                 "T.MULTIPLIER FROM {CUTRNMAST} T JOIN {CUPARTYMST} P ON P.PAR_CODE = T.CLIENTCODE "
                                 "WHERE T.TRADE_DATE = ? AND T.TRADESTATUS = 'CF'");
    QVariantList binds{day};
    if (!exchange.isEmpty() && exchange != QLatin1String("All")) {
        sql += QStringLiteral(" AND T.EXCHANGE = ?");
        binds << exchange;
    }
    // Text and binds must grow in step: the day, then the exchange if one is chosen, then the
    // scope.
    sql += scope.condition(QStringLiteral("P"), binds);
    QList<Record> rows;
    auto q = db.query(sql, binds);
    while (q.next()) {
        // The layout asks for values by column name, so the names are brought to upper case
        // whatever case the driver reports.
        QHash<QString, QVariant> values;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            values.insert(rec.fieldName(i).toUpper(), q.value(i));
        rows << Record(std::move(values));
    }
    // Thrown before anything is written, so a file already at this path stays as it was.
    if (rows.isEmpty())
        throw Refusal(QStringLiteral("No Trades Found"), QString(), QStringLiteral("Message"));
    // Sorted here: the engines' text orders differ.
    const auto key = [](const Record &r) {
        return QStringList{r.text(QStringLiteral("EXCHANGE")), r.text(QStringLiteral("CLIENTCODE")),
                           r.text(QStringLiteral("SECURITYNAME"))};
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const Record &a, const Record &b) {
        const QStringList ka = key(a), kb = key(b);
        if (ka != kb)
            return ka < kb;
        // The serial decides only between rows alike in exchange, client and contract. It is
        // compared as a number, since as text 10 would come before 9.
        return db::Query::toInteger(a.value(QStringLiteral("TRN_SLNO"))) < db::Query::toInteger(b.value(QStringLiteral("TRN_SLNO")));
    });
    CfExported out;
    ExportText text;
    for (const Record &r : rows) {
        const Layout::Line line = cfTradeLayout().compose(r);
        text.addLine(line.text);
        // Counted before the cleaned test, so the number noted is the line's own place in the
        // file, from 1.
        ++out.lines;
        if (line.cleaned)
            out.cleaned << QStringLiteral("line %1").arg(out.lines);
    }
    writeExportFile(path, text.bytes());
    return out;
}

CfImported importCfTrades(Database &db, const QString &path, const QDate &day, const QString &userId)
{
    if (!day.isValid())
        throw Refusal(QStringLiteral("Specify the Trade date"), QStringLiteral("Text1"));
    if (path.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Specify the file to import."), QStringLiteral("Text4"), QStringLiteral("Information"));

    // Everything that can refuse is settled before the transaction opens.
    const QList<CfLine> lines = readFile(path, day);
    checkMasters(db, lines, userId);

    CfImported out;
    // Opened before the stored trades are read, so that lookup and insert belong to one
    // transaction. An exception from here on never reaches the commit.
    db::Transaction tx(db);
    // Each status is taken once, so a thousand CF lines still need a single placeholder in the
    // query.
    QStringList statuses;
    for (const CfLine &l : lines)
        if (!statuses.contains(l.status))
            statuses << l.status;
    QSet<QString> present = presentKeys(db, day, statuses);
    // These point into the list of lines, which is const and lives until the function returns.
    QList<const CfLine *> fresh;
    for (const CfLine &l : lines) {
        const QString key = keyOf(l.exchange, l.status, l.tradeNo, l.orderNo, l.client, l.securityName, l.buySell, l.quantity, l.price);
        if (present.contains(key)) {
            ++out.skipped;
            continue;
        }
        // Added at once, so a line repeated within the file is caught too: of two identical lines
        // the first is inserted and the second counts as skipped.
        present.insert(key);
        fresh << &l;
    }
    // When every line is already stored, no serials are drawn and no load is started; inserted
    // stays 0 and skipped equals the number of lines.
    if (!fresh.isEmpty()) {
        const QList<qint64> serials = db.nextSequences(fresh.size());
        // The loader takes values by position, so the calls in the loop must follow this list
        // exactly, one for each column, with null() for a missing value.
        db::BulkLoad load(db, QStringLiteral("CUTRNMAST"),
                          {QStringLiteral("TRN_SLNO"), QStringLiteral("TRADENO"), QStringLiteral("TRADE_DATE"),
                           QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"),
                           QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"), QStringLiteral("TRADEPRICE"),
                           QStringLiteral("TRADE_TIME"), QStringLiteral("TRN_QTY"), QStringLiteral("USERID"),
                           QStringLiteral("ORDERNO"), QStringLiteral("ORGCLIENTID"), QStringLiteral("CLIENTCODE"),
                           QStringLiteral("SECURITYNAME"), QStringLiteral("BOOKTYPE"), QStringLiteral("BOOKTYPENAME"),
                           QStringLiteral("MKT_TYPE"), QStringLiteral("OPENCLOSFLAG"), QStringLiteral("NETPRICE"),
                           QStringLiteral("TRADESTATUS"), QStringLiteral("BROKFLAG"), QStringLiteral("TMID"),
                           QStringLiteral("BUYSELLIND"), QStringLiteral("TRN_BROK"), QStringLiteral("ORDER_TIME"),
                           QStringLiteral("EXCHANGE"), QStringLiteral("MULTIPLIER")});
        for (int i = 0; i < fresh.size(); ++i) {
            const CfLine &l = *fresh.at(i);
            // Tagged with the line number of the file and not with i, because skipped lines make
            // the two drift apart.
            load.beginRow(l.lineNo);
            load.integer(serials.at(i));
            l.tradeNo ? load.text(*l.tradeNo) : load.null();
            load.date(l.tradeDate);
            load.text(l.instrumentType);
            load.text(l.symbol);
            load.date(l.expiry);
            load.number(l.strike);
            load.text(l.optionType);
            load.number(l.price);
            load.text(l.tradeTime);
            load.number(l.quantity);
            load.text(l.userId);
            l.orderNo ? load.text(*l.orderNo) : load.null();
            load.text(l.orgClientId);
            load.text(l.client);
            load.text(l.securityName);
            // This and the next three values are fixed and fill BOOKTYPE, BOOKTYPENAME, MKT_TYPE
            // and OPENCLOSFLAG; the file does not supply them.
            load.text(QStringLiteral("RL"));
            load.text(QStringLiteral("RL"));
            load.text(QStringLiteral("01"));
            load.text(QStringLiteral("OPEN"));
            // NETPRICE gets the trade price unchanged, and TRN_BROK below is loaded as zero.
            load.number(l.price);
            load.text(l.status);
            load.text(QStringLiteral("NN"));
            load.text(l.tmid);
            load.text(l.buySell);
            load.number(Decimal());
            load.text(l.orderTime);
            load.text(l.exchange);
            l.multiplier ? load.number(*l.multiplier) : load.null();
        }
        out.inserted = int(load.finish());
    }
    tx.commit();
    return out;
}

} // namespace kovra::exports
