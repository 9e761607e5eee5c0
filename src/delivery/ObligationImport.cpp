/*
 * Turns an exchange's obligation file into CODELIVERY rows of record type '1', and deletes such
 * rows again. Both jobs run in two steps: a plan function checks without writing, then a second
 * function opens a transaction, takes the day's hold, repeats the checks another session could
 * have upset, writes, logs and commits. Two readers, one for each file layout, fill the same
 * ObligationPlan, so the storing code does not care which ran. Faults the checks find leave as a
 * Refusal, mostly naming the input box concerned, and a plan is returned only when the whole file
 * has passed.
 */
#include "delivery/ObligationImport.h"

#include "core/PlainFile.h"
#include "delivery/DeliveryBooks.h"
#include "delivery/ObligationPosting.h"

#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/Lookups.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/LineReader.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/DbError.h"

#include <QFileInfo>
#include <QHash>

namespace kovra::delivery {

namespace obligation_detail {

const QString kContractsMissing = QStringLiteral("Some Contracts Are Missing ! Please Import The Contract Master First");
const QString kPreviouslyImported = QStringLiteral("File Previously Imported");
const QString kOtherDate = QStringLiteral("File Doesn't Belongs To Given Date");

// Least number of fields a line must have, one more than the highest index its reader uses: the
// MCX reader goes up to f[13], hence 14. Longer lines pass and their extra fields are ignored.
// Reading a further field means raising the count too.
constexpr int kTitleFields = 5, kNcdexFields = 8, kMcxFields = 14;

// The match is exact and case-sensitive; every other exchange code takes the layout with a title
// line and needs an expiry date.
bool isMcx(const QString &exchange) { return exchange == QLatin1String("MCX"); }

// Never returns, so callers may go on as if the tested condition held: number() reads its optional
// right after. "Text3" is the box also used for a missing file name.
[[noreturn]] void refuseLine(qint64 line, const QString &why)
{
    throw Refusal(QStringLiteral("Line %1 of the file: %2").arg(line).arg(why), QStringLiteral("Text3"));
}

// A number field: a number as it stands, nothing else (no thousands
// separators, no trailing letters).
Decimal number(const Fields &f, qsizetype i, qint64 line)
{
    // The index counts from 0 but the message counts from 1, so a bad f[4] is reported as field 5.
    const QString text = latin1(f.trimmed(i));
    const auto d = Decimal::parse(text);
    if (!d)
        refuseLine(line, QStringLiteral("field %1 (\"%2\") is not a number").arg(i + 1).arg(text));
    return *d;
}

// Gives 1 to 12 for a month name in any case, "Dec" being index 11 plus 1. An unknown name gives
// -1 + 1 = 0, and a number is returned unchecked, so 13 stays 13; shortDate relies on QDate to
// turn down both.
int monthOf(const QString &text)
{
    static const QStringList names{QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
                                   QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
                                   QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok)
        return n;
    return int(names.indexOf(text.toUpper())) + 1;
}

// "16-Dec-26", "16-12-26" or with a four-digit year; a two-digit year is of this century.
QDate shortDate(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('-'));
    if (parts.size() != 3)
        return {};
    bool dayOk = false, yearOk = false;
    const int day = parts[0].toInt(&dayOk);
    int year = parts[2].toInt(&yearOk);
    // The year's width is tested on the text, because the number alone cannot tell "26" from
    // "0026". Only the two-digit form gets 2000 added: "26" becomes 2026.
    if (!dayOk || !yearOk || (parts[2].size() != 2 && parts[2].size() != 4))
        return {};
    if (parts[2].size() == 2)
        year += 2000;
    // QDate is invalid for a day or month that does not exist, such as 31-Feb-26, so callers need
    // a single isValid() test for every kind of bad date.
    return QDate(year, monthOf(parts[1]), day);
}

// The report date of an NCDEX title line: eight digits "ddmmyyyy".
QDate titleDate(QByteArrayView field)
{
    // "16122026" reads as 16 December 2026. Unreadable text gives a null date, which differs from
    // any valid report date, so the caller refuses it as a file of another date.
    const QString text = latin1(trimmedView(field));
    if (text.size() != 8)
        return {};
    return QDate::fromString(text, QStringLiteral("ddMMyyyy"));
}

// The master's figures for one symbol. A null column does not stop the lookup; its name is kept in
// "empty" so that price() can refuse the line with a precise message. The MCX reader does not look
// at it.
struct Contract {
    QString symbol;
    Decimal multiplier, marketLot;
    std::optional<Decimal> delvLot; // as the master holds it: maybe none
    QString empty;                  // the first of the three the master leaves empty
};

// The exchange's contracts by symbol, read once for the file.
class Contracts {
public:
    Contracts(db::Database &db, const QString &exchange) : m_db(db), m_exchange(exchange) {}
    // Returns a reference into the hash, good only until the next call, since an insert may move
    // the entries. Use it or copy from it before asking for another symbol. The line number serves
    // only the refusal message.
    const Contract &of(const QString &symbol, qint64 line)
    {
        // A symbol reaches the database once per file. One without a contract throws before the
        // insert, so the hash holds only symbols that were found.
        auto it = m_known.find(symbol);
        if (it != m_known.end())
            return *it;
        auto q = m_db.query(QStringLiteral("SELECT COMULTIPLIER, MKTLOT, DELVLOT FROM {COCONTRACTS} WHERE SYMBOL = ? AND EXCHANGE = ? "
                                           "ORDER BY EXPIRYDATE"),
                            {symbol, m_exchange});
        // Only the first row in expiry order is read, so one contract supplies the figures for
        // every line of the symbol, whatever expiry the line has.
        if (!q.next())
            throw Refusal(QStringLiteral("%1\n%2 of line %3 has no contract on %4.").arg(kContractsMissing, symbol).arg(line).arg(m_exchange),
                          QStringLiteral("Text3"), QStringLiteral("Validate"), Messages::Icon::Warning);
        QString empty;
        // The indexes follow the column order of the SELECT and must change with it. The first
        // null wins: with market lot and delivery lot both null, "market lot" is named.
        for (const auto &[i, name] : {std::pair{0, "multiplier"}, std::pair{1, "market lot"}, std::pair{2, "delivery lot"}})
            if (empty.isEmpty() && q.value(i).isNull())
                empty = QString::fromLatin1(name);
        return *m_known.insert(symbol, Contract{symbol, q.decimal(0), q.decimal(1),
                                                   q.value(2).isNull() ? std::nullopt : std::optional(q.decimal(2)), empty});
    }

private:
    db::Database &m_db;
    QString m_exchange;
    QHash<QString, Contract> m_known;
};

// The balance and the price per unit of an obligation line: the delivered
// side when it has a quantity (a value), else the received side.
void price(ObligationLine &o, const Contract &c)
{
    // An NCDEX obligation is delivered in the contract's lots: a contract
    // the master leaves without them refuses the file.
    if (!c.empty.isEmpty())
        throw Refusal(QStringLiteral("Line %1 of the file: the contract %2 has no %3").arg(o.line).arg(c.symbol, c.empty),
                      QStringLiteral("Text3"), QStringLiteral("Error"), Messages::Icon::Warning);
    // With 0 delivered and 40 received the balance is 40; with both zero it is zero, which is
    // accepted as long as there is no value either.
    o.balQty = !o.delvQty.isZero() ? o.delvQty : o.recvQty;
    const Decimal value = !o.delvValue.isZero() ? o.delvValue : o.recvValue;
    o.multiplier = c.multiplier;
    o.marketLot = c.marketLot;
    o.delvLot = c.delvLot;
    // Without a value there is nothing to divide, and the price keeps its default. Leaving here
    // also means that a zero multiplier is refused only on lines that carry a value.
    if (value.isZero())
        return;
    // This test and the next keep zero out of the two divisions below.
    if (o.balQty.isZero())
        refuseLine(o.line, QStringLiteral("a value of %1 without a quantity").arg(value.toString()));
    if (c.multiplier.isZero())
        refuseLine(o.line, QStringLiteral("the contract %1 has no multiplier").arg(o.symbol));
    // A value of 100000 for a quantity of 30 and a multiplier of 10 gives 333.3333..., stored as
    // 333.333333.
    o.price = (value / o.balQty / c.multiplier).roundHalfAway(6); // as the column holds it
}

// Fills the plan from a title line and the obligations after it. The title must come first, since
// its settlement type and number belong to the whole file and later decide whether it was already
// imported.
void readNcdex(db::Database &db, LineReader &in, ObligationPlan &p)
{
    Fields f;
    // Passes over blank lines ahead of the title and stops on the first line with content, or at
    // the end of the file.
    while (in.next() && isBlank(in.line())) {
    }
    // Line number 0 means that not a single line was read. A file of blank lines gets past this
    // and is refused by the title check below.
    if (in.lineNumber() == 0)
        throw Refusal(QStringLiteral("The file is empty"), QStringLiteral("Text3"));
    f.split(in.line(), ',');
    if (in.line().isEmpty() || f.size() < kTitleFields)
        refuseLine(in.lineNumber(), QStringLiteral("the title line needs %1 fields (date, settlement type and number in 3 to 5)")
                                        .arg(kTitleFields));
    if (titleDate(f[2]) != p.report)
        throw Refusal(kOtherDate, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Warning);
    p.settleType = latin1(f.trimmed(3));
    p.settNo = latin1(f.trimmed(4));
    Contracts contracts(db, p.request.exchange);
    while (in.next()) {
        if (isBlank(in.line()))
            continue;
        f.split(in.line(), ',');
        // Checked on each line before any field is taken, so the indexes 0 to 7 below exist.
        if (f.size() < kNcdexFields)
            refuseLine(in.lineNumber(), QStringLiteral("%1 fields where an obligation has %2").arg(f.size()).arg(kNcdexFields));
        ObligationLine o;
        o.line = in.lineNumber();
        o.delvRecvNo = latin1(f.trimmed(0));
        o.symbol = latin1(f.trimmed(1));
        o.warehouse = latin1(f.trimmed(2));
        o.isin = latin1(f.trimmed(3));
        o.delvQty = number(f, 4, o.line);
        o.recvQty = number(f, 5, o.line);
        o.delvValue = number(f, 6, o.line);
        o.recvValue = number(f, 7, o.line);
        // This layout has no expiry on the line; the date typed in the box is given to each
        // obligation.
        o.expiry = p.expiry;
        // Must follow the four number fields, because price() works out the balance and the price
        // from them.
        price(o, contracts.of(o.symbol, o.line));
        p.lines << o;
    }
}

// Fills the plan from a file without a title. Settlement type and number stay empty, and price()
// is not called, so delivered quantity, values and price keep their defaults.
void readMcx(db::Database &db, LineReader &in, ObligationPlan &p)
{
    Fields f;
    Contracts contracts(db, p.request.exchange);
    QList<std::pair<qint64, qsizetype>> shortLines; // a short line is fine only as the file's last
    while (in.next()) {
        if (isBlank(in.line()))
            continue;
        f.split(in.line(), ',');
        // Another non-blank line has followed a short one, so that one was no trailer. The refusal
        // names the earlier line, and since it throws, the list never holds more than one entry.
        if (!shortLines.isEmpty())
            refuseLine(shortLines[0].first, QStringLiteral("%1 fields where an obligation has %2").arg(shortLines[0].second).arg(kMcxFields));
        if (f.size() < kMcxFields) {
            // Put aside, not judged yet: after lines of 14, 14 and 3 fields the loop simply ends
            // and the third is passed over as the trailer.
            shortLines.append({in.lineNumber(), f.size()});
            continue;
        }
        ObligationLine o;
        o.line = in.lineNumber();
        // The list is still empty only at the first obligation, so its date is the one compared
        // with the report date.
        if (p.lines.isEmpty() && shortDate(latin1(f.trimmed(0))) != p.report)
            throw Refusal(kOtherDate, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Warning);
        o.clientCode = latin1(f.trimmed(7));
        o.symbol = latin1(f.trimmed(9));
        o.expiry = shortDate(latin1(f.trimmed(10)));
        // shortDate() reports unreadable text as an invalid date, which must not reach the EXPDATE
        // column.
        if (!o.expiry.isValid())
            refuseLine(o.line, QStringLiteral("field 11 (\"%1\") is not an expiry date").arg(latin1(f.trimmed(10))));
        if (!ClientExists(db, o.clientCode))
            refuseLine(o.line, QStringLiteral("the client %1 does not exist").arg(o.clientCode));
        o.recvQty = number(f, 13, o.line);
        // The balance is the received quantity with its sign turned: 50 received gives -50.
        o.balQty = -o.recvQty;
        const Contract &c = contracts.of(o.symbol, o.line);
        o.multiplier = c.multiplier;
        o.marketLot = c.marketLot;
        // A contract without a delivery lot is stored with a default Decimal here, not with a
        // null.
        o.delvLot = c.delvLot.value_or(Decimal());
        p.lines << o;
    }
    // A short line is a trailer only after at least one obligation. As the sole content it is
    // refused, while a file with no content at all gives an empty plan.
    if (p.lines.isEmpty() && !shortLines.isEmpty())
        refuseLine(shortLines[0].first, QStringLiteral("%1 fields where an obligation has %2").arg(shortLines[0].second).arg(kMcxFields));
}

// Needs the file read first, as the settlement comes from its title. MCX files carry none, so one
// import per date and exchange is the limit there; elsewhere several settlements of the same date
// can be imported side by side.
bool imported(db::Database &db, const ObligationPlan &p)
{
    if (p.mcx)
        return db.exists(QStringLiteral("SELECT 1 FROM {CODELIVERY} WHERE RECORDTYPE = '1' AND REPORTDATE = ? AND EXCHANGE = ?"),
                         {p.report, p.request.exchange});
    return db.exists(QStringLiteral("SELECT 1 FROM {CODELIVERY} WHERE RECORDTYPE = '1' AND SETTNO = ? AND SETTLETYPE = ? "
                                    "AND REPORTDATE = ? AND EXCHANGE = ?"),
                     {p.settNo, p.settleType, p.report, p.request.exchange});
}

void refuseLocked(db::Database &db, const QString &exchange, const QDate &day, const QString &user)
{
    QDate lock;
    if (IsVoucherLocked(db, exchange, day, user, lock))
        throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
}

// Empty and unreadable text are told apart, so the user learns whether the box was left out or
// mistyped. "box" is the name handed on with the refusal.
QDate dateBox(const QString &text, const QString &missing, const QString &box)
{
    if (text.trimmed().isEmpty())
        throw Refusal(missing, box, QStringLiteral("Validate"), Messages::Icon::Warning);
    const auto d = DateText::parse(text);
    if (!d)
        throw Refusal(QStringLiteral("%1 is not a date").arg(text.trimmed()), box, QStringLiteral("Validate"), Messages::Icon::Warning);
    return *d;
}

// Both writers call this before their commit, through the same database object, with the number of
// rows they touched.
void log(db::Database &db, const QString &action, const QString &exchange, const QDate &day, const QString &what, int rows,
         const QString &user, const QString &machine)
{
    logDelivery(db, {QVariant(), action, exchange, day, QString(), what, rows}, stampOf(db, user, machine));
}

// The obligation rows a removal deletes, by the one condition both its check and its delete use.
QString removalWhere(const ObligationRemoval &r, const QString &alias = QString())
{
    // arg() replaces every %1 at once. With "o." the columns are qualified, which the check needs
    // because it joins the table to itself; with the empty default they stay bare for the DELETE.
    QString where = QStringLiteral("%1RECORDTYPE = '1' AND %1REPORTDATE = ? AND %1EXCHANGE = ?");
    // An invalid expiry, as for MCX, leaves the condition out and widens the removal to the whole
    // date of the exchange.
    if (r.expiry.isValid())
        where += QStringLiteral(" AND %1EXPDATE = ?");
    return where.arg(alias);
}

// The values must match the question marks of removalWhere() in number and order, which is why the
// expiry hangs on the same test.
QVariantList removalBinds(const ObligationRemoval &r)
{
    QVariantList b{r.report, r.exchange};
    if (r.expiry.isValid())
        b << r.expiry;
    return b;
}

// Runs when the removal is planned and again inside its transaction. Locked date, posted
// deliveries and allocations are tested in that order, and the first that applies is reported.
void checkRemoval(db::Database &db, const ObligationRemoval &r)
{
    refuseLocked(db, r.exchange, r.report, r.loginUser);
    if (deliveriesPosted(db, r.exchange, r.report)) {
        const QString by = deliveriesPostedBy(db, r.exchange, r.report);
        throw Refusal(QStringLiteral("Delivery For This Date Is Posted, Please Delete Delevery Posting For That Date First")
                          + (by.isEmpty() ? QString() : QStringLiteral(" (posted by %1)").arg(by)),
                      QString(), QStringLiteral("Message"), Messages::Icon::Critical);
    }
    // An allocation names the obligation it was given from by its key.
    if (db.exists(QStringLiteral("SELECT 1 FROM {CODELIVERY} o JOIN {CODELIVERY} a ON a.RECORDTYPE = '2' "
                                 "AND a.OBLIGATION_ID = o.CODELIVERY_ID WHERE ")
                      + removalWhere(r, QStringLiteral("o.")),
                  removalBinds(r)))
        throw Refusal(QStringLiteral("Delivery Transfered To This Date ! Please Delete First"), QString(), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
}

} // namespace obligation_detail
using namespace obligation_detail;

ObligationPlan planObligationImport(db::Database &db, const ObligationRequest &request)
{
    ObligationPlan p;
    p.request = request;
    p.request.path = request.path.trimmed();
    // Decides which boxes are required, which reader runs and how imported() recognises the file,
    // so it is set before any of them.
    p.mcx = isMcx(request.exchange);
    p.report = dateBox(request.reportText, QStringLiteral("Report Date Missing!"), QStringLiteral("Text1"));
    if (!p.mcx) {
        p.expiry = dateBox(request.expiryText, QStringLiteral("Expiry Date Missing!"), QStringLiteral("Text2"));
        // Equal dates pass: a report on the expiry day itself is allowed.
        if (p.report > p.expiry)
            throw Refusal(QStringLiteral("Report Date Must Be Lower Or Equal Than Expiry Date"), QStringLiteral("Text1"), QString());
    }
    if (p.request.path.isEmpty())
        throw Refusal(QStringLiteral("File Name Missing!"), QStringLiteral("Text3"), QStringLiteral("Validate"), Messages::Icon::Warning);
    const MissingFileWords missing(QStringLiteral("File Doesn't Exist"));
    if (auto refusal = fileToReadRefusal(p.request.path, missing))
        throw Refusal(refusal->text(nothingImported()), QStringLiteral("Text3"), QStringLiteral("Validate"), Messages::Icon::Warning);
    refuseLocked(db, request.exchange, p.report, request.loginUser);
    LineReader in(p.request.path, missing);
    // The file can still fail to open after the check above, for instance when it was removed in
    // between.
    if (!in.isOpen())
        throw Refusal(notOpenedText(in.refusal(), nothingImported(), QStringLiteral("The file cannot be read: %1").arg(in.errorString())),
                      QStringLiteral("Text3"), QStringLiteral("Validate"), in.refusal() ? Messages::Icon::Warning : Messages::Icon::Information);
    try {
        if (p.mcx)
            readMcx(db, in, p);
        else
            readNcdex(db, in, p);
    } catch (const LineTooLong &e) {
        throw Refusal(e.message(), QStringLiteral("Text3"));
    } catch (const std::exception &e) {
        // A value the reader's checks let through (a text holding a NUL, a
        // number past any amount) is refused naming the line it was read from.
        if (const auto why = db::lineFaultOf(e))
            refuseLine(in.lineNumber(), *why);
        // An error that does not belong to a line's data goes on unchanged.
        throw;
    }
    // Stands after the reading because the settlement type and number are known only then.
    if (imported(db, p))
        throw Refusal(kPreviouslyImported, QStringLiteral("Text3"), QStringLiteral("Validate"), Messages::Icon::Warning);
    return p;
}

int importObligations(db::Database &db, const ObligationPlan &p)
{
    const ObligationRequest &r = p.request;
    db::Transaction t(db);
    // The hold comes before the checks, so that two runs for the same day cannot both find the
    // file not yet imported. Time may have passed since the plan was made, so its own answers are
    // not relied on.
    LockDay(db, DayRun::Delivery, r.exchange, p.report, r.loginUser);
    refuseLocked(db, r.exchange, p.report, r.loginUser);
    if (imported(db, p))
        throw Refusal(kPreviouslyImported, QStringLiteral("Text3"), QStringLiteral("Validate"), Messages::Icon::Warning);
    // The calls in the loop below give one value for each column in exactly this order. A column
    // added, dropped or moved here needs the same change there.
    db::BulkLoad load(db, QStringLiteral("CODELIVERY"),
                      {QStringLiteral("RECORDTYPE"), QStringLiteral("DELVRECVNO"), QStringLiteral("SYMBOL"), QStringLiteral("WAREHOUSEID"),
                       QStringLiteral("ISIN"), QStringLiteral("CLIENTCODE"), QStringLiteral("DELVQTY"), QStringLiteral("RECVQTY"),
                       QStringLiteral("DELV_VALUE"), QStringLiteral("RECV_VALUE"), QStringLiteral("EXCHANGE"), QStringLiteral("REPORTDATE"),
                       QStringLiteral("EXPDATE"), QStringLiteral("BALQTY"), QStringLiteral("DELVPRICE"), QStringLiteral("SETTNO"),
                       QStringLiteral("SETTLETYPE"), QStringLiteral("MULTIPLIER"), QStringLiteral("MKTLOT"), QStringLiteral("DELVLOT")});
    for (const ObligationLine &o : p.lines) {
        load.beginRow(o.line);
        // The record type by which imported() and removalWhere() find these rows again.
        load.text(QStringLiteral("1"));
        load.text(o.delvRecvNo);
        load.text(o.symbol);
        load.text(o.warehouse);
        load.text(o.isin);
        load.text(o.clientCode);
        load.number(o.delvQty);
        load.number(o.recvQty);
        load.number(o.delvValue);
        load.number(o.recvValue);
        load.text(r.exchange);
        load.date(p.report);
        load.date(o.expiry);
        load.number(o.balQty);
        load.number(o.price);
        load.text(p.settNo);
        load.text(p.settleType);
        load.number(o.multiplier);
        load.number(o.marketLot);
        load.numberOrNull(o.delvLot);
    }
    const int rows = int(load.finish());
    // Written even when the plan held no lines and the count is 0, unlike the removal, which logs
    // only real deletions.
    log(db, QStringLiteral("OBLIMPORT"), r.exchange, p.report, p.settleType + QLatin1Char(' ') + p.settNo, rows, r.loginUser, r.machine);
    t.commit();
    return rows;
}

QString obligationsImportedText(const ObligationPlan &p, int rows)
{
    if (rows == 0)
        return QStringLiteral("The file holds no obligation line: nothing imported.");
    return QStringLiteral("Import Successfully Completed\n%1 of %2 imported.")
        .arg(counted(rows, QStringLiteral("obligation")), DateText::format(p.report));
}

ObligationRemoval planObligationRemoval(db::Database &db, const ObligationRequest &request)
{
    ObligationRemoval r;
    r.exchange = request.exchange;
    r.loginUser = request.loginUser;
    r.machine = request.machine;
    r.report = dateBox(request.reportText, QStringLiteral("Report Date Missing!"), QStringLiteral("Text1"));
    // For MCX the expiry stays invalid, which removalWhere(), removalBinds() and the closing text
    // all read as "no expiry asked for".
    if (!isMcx(request.exchange))
        r.expiry = dateBox(request.expiryText, QStringLiteral("Expiry Date Missing!"), QStringLiteral("Text2"));
    checkRemoval(db, r);
    return r;
}

int removeObligations(db::Database &db, const ObligationRemoval &r)
{
    db::Transaction t(db);
    LockDay(db, DayRun::Delivery, r.exchange, r.report, r.loginUser);
    // Repeated under the hold, since deliveries may have been posted or allocated after the plan
    // was made.
    checkRemoval(db, r);
    // Condition and values come from the same helpers as the allocation check, so the rows deleted
    // are picked by the very condition that was checked.
    const int rows = db.exec(QStringLiteral("DELETE FROM {CODELIVERY} WHERE ") + removalWhere(r), removalBinds(r));
    if (rows > 0)
        log(db, QStringLiteral("OBLDELETE"), r.exchange, r.report, QString(), rows, r.loginUser, r.machine);
    t.commit();
    return rows;
}

QString obligationsRemovedText(const ObligationRemoval &r, int rows)
{
    const QString day = DateText::format(r.report);
    // Finding nothing is not an error. The text names the expiry only when the removal was limited
    // to one.
    if (rows == 0)
        return r.expiry.isValid() ? QStringLiteral("No obligations of %1 expiring %2 on %3: nothing deleted.")
                                        .arg(day, DateText::format(r.expiry), r.exchange)
                                  : QStringLiteral("No obligations of %1 on %2: nothing deleted.").arg(day, r.exchange);
    return QStringLiteral("Delivery Deleted\n%1 of %2 deleted.").arg(counted(rows, QStringLiteral("obligation")), day);
}

} // namespace kovra::delivery
