/*
 * Keeps the brokerage rates of clients and named slab sets as dated rows in CUBROKSLAB, and copies
 * row changes into CUBROKSLAB_LOG. A selection (owner, exchange, type, instrument, symbol) and a
 * period text become a WHERE clause with matching binds, which the reads, saves and deletes share.
 * Input is checked first and refused by throwing Refusal; the writes then run in one transaction,
 * so slab and log change together. Saving and copying also hold the owner through HoldMaster
 * before reading the rows they decide on, which keeps the periods of one selection from meeting.
 * The rest feeds grids, lists, a report and the password check.
 */
#include "brokerage/BrokerageSlabs.h"

#include "brokerage/BrokerageBasics.h"
#include "common/Lookups.h"
#include "common/MasterHold.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "schema/Schema.h"

#include <QCryptographicHash>

#include <utility>

namespace kovra::brokerage {

QStringList brokTypeCaptions() { return {QStringLiteral("Normal"), QStringLiteral("Delivery"), QStringLiteral("Same Day")}; }

// Turns a caption of brokTypeCaptions into the code stored in SLB_BROKTYPE. The texts must stay
// the same in both functions: an unknown caption gives an empty code, which saveSlab refuses as a
// missing brokerage type.
QString brokTypeCode(const QString &caption)
{
    if (caption == QLatin1String("Normal"))
        return QStringLiteral("NN");
    if (caption == QLatin1String("Delivery"))
        return QStringLiteral("DL");
    if (caption == QLatin1String("Same Day"))
        return QStringLiteral("SD");
    return QString();
}

QStringList slabInstruments()
{
    return {QStringLiteral("AllTyp"), QStringLiteral("FUTCUR"), QStringLiteral("OPTCUR"), QStringLiteral("FUTIRC")};
}

QStringList slabBases() { return {QStringLiteral("Value"), QStringLiteral("Unit"), QStringLiteral("Trade"), QStringLiteral("Order")}; }

// Words the minimum after the basis. "Value", and anything else not tested here, falls through to
// the fixed minimum in rupees.
QString minimumCaption(const QString &basis)
{
    if (basis == QLatin1String("Trade"))
        return QStringLiteral("Per Trade");
    if (basis == QLatin1String("Order"))
        return QStringLiteral("Per Order");
    if (basis == QLatin1String("Unit"))
        return QStringLiteral("Lot");
    return QStringLiteral("Fix Min(In Rs)");
}

QString SlabPeriod::text() const { return DateText::format(from) + QLatin1Char('-') + DateText::format(to); }

// Reads back what text() writes: two dates of ten characters with a dash at index 10, 21 in all.
// The order of the dates is not checked here; saveSlab does that before it inserts a first slab.
std::optional<SlabPeriod> SlabPeriod::parse(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() != 21 || t[10] != QLatin1Char('-'))
        return std::nullopt;
    const auto from = DateText::parse(t.left(10));
    const auto to = DateText::parse(t.mid(11, 10));
    if (!from || !to)
        return std::nullopt;
    return SlabPeriod{*from, *to};
}

// The dates also carry meaning for a reader: one slab from 2000 to the open end covers every trade
// date between, until a new period cuts it.
SlabPeriod defaultSlabPeriod() { return {QDate(2000, 1, 1), openSlabEnd()}; }

namespace {

const QString kSlabTable = QStringLiteral("CUBROKSLAB");

// The condition on a selection (symbol blank: the slab of every symbol).
QString selectionWhere(const SlabSelection &s, QVariantList &binds, bool withSymbol = true)
{
    // The binds are appended in the order of the question marks, so a caller that adds periodWhere
    // must add its text after this one and pass the same list.
    QString w = QStringLiteral("SLB_CLIENTCD = ? AND EXCHANGE = ? AND SLB_BROKTYPE = ? AND SLB_INSTRUMENT = ?");
    binds << s.owner.trimmed() << s.exchange << s.brokType << s.instrument;
    // Without the symbol the condition takes in the rows of every symbol, which is what
    // deleteSlabs wants.
    if (withSymbol) {
        if (s.symbol.trimmed().isEmpty()) {
            // A blank symbol selects only the rows stored without one. An "=" comparison would
            // never match NULL, hence the separate clause without a bind.
            w += QStringLiteral(" AND SLB_SYMBOL IS NULL");
        } else {
            w += QStringLiteral(" AND SLB_SYMBOL = ?");
            binds << s.symbol.trimmed();
        }
    }
    return w;
}

// Matches one stored period by both its ends, not the periods that merely touch it; overlapRefusal
// does the latter.
QString periodWhere(const SlabPeriod &p, QVariantList &binds)
{
    binds << p.from << p.to;
    return QStringLiteral(" AND SLBFROM = ? AND SLBTO = ?");
}

// A missing rate becomes an empty grid cell, so it can be told apart from a stored 0.
QString fixed(const std::optional<Decimal> &d) { return d ? d->toString() : QString(); }

// Ties a rate to its column, its input box and its caption. The member pointer lets checkRates
// walk all the rates in one loop; a new rate needs an entry here to be checked at all.
struct RateBox {
    const char *column;
    const char *box;
    const char *caption;
    std::optional<Decimal> SlabRates::*member;
};

const QList<RateBox> &rateBoxes()
{
    static const QList<RateBox> boxes{
        {"FIXEDBROK", "Text4", "Fixed Brok*", &SlabRates::fixedBrok},
        {"FIXMIN", "Text5", "Fix Min(In Rs.)", &SlabRates::fixMin},
        {"OPTIONEXPIRY", "Text6", "Expiry Brok.", &SlabRates::optionExpiry},
        {"FIXEDBROKSALE", "Text7", "Fixed Brok Sale", &SlabRates::fixedBrokSale},
        {"FIXBROK_NEW", "Text11", "Fixed Brok", &SlabRates::fixBrokNew},
        {"FIXMIN_NEW", "Text12", "Fixed Min", &SlabRates::fixMinNew},
        {"SHARERATE", "Text13", "Share Rate", &SlabRates::shareRate}};
    return boxes;
}

// A rate must be a number the column holds: not negative, no more places and
// no more whole digits than it has.
void checkRates(const SlabRates &r)
{
    // Stops at the first bad rate in the order of rateBoxes. A rate left empty passes; the one
    // that is required, the fixed brokerage, is tested in saveSlab.
    for (const RateBox &b : rateBoxes()) {
        const std::optional<Decimal> &v = r.*(b.member);
        if (!v)
            continue;
        const QString caption = QString::fromLatin1(b.caption);
        const QString box = QString::fromLatin1(b.box);
        // The limits come from the schema, so widening a column there also widens what is accepted
        // here.
        const db::Column &c = schema::column(kSlabTable, QString::fromLatin1(b.column));
        if (*v < Decimal())
            throw Refusal(QStringLiteral("%1 cannot be negative!").arg(caption), box);
        // A value that rounding to the column's scale leaves unchanged has no places too many.
        // With a scale of 2, 1.25 stays 1.25 and passes, while 1.255 becomes 1.26 and is refused.
        if (v->roundHalfAway(c.scale) != *v)
            throw Refusal(QStringLiteral("%1 takes at most %2 decimals!").arg(caption).arg(c.scale), box);
        // Counts the whole digits against those the column has: length 10 and scale 2 leave 8, so
        // a nine-digit amount is refused. Values below 1 are let through because their single "0"
        // would count as a digit, and a column with length equal to scale has room for none.
        if (v->abs().toFixed(0).size() > c.length - c.scale && v->abs() >= Decimal(1))
            throw Refusal(QStringLiteral("%1 is too large!").arg(caption), box);
    }
}

// Gives the address, or address(host), cut to the width of MACHINEIP so that a long host name
// cannot overfill the column.
QString machine(const Workstation &by, bool withHost)
{
    QString m = by.address;
    if (withHost)
        m += QLatin1Char('(') + by.hostName + QLatin1Char(')');
    return m.left(schema::column(kSlabTable, QStringLiteral("MACHINEIP")).length);
}

QString user(const Workstation &by) { return by.user.toUpper().left(schema::column(kSlabTable, QStringLiteral("LOGIN_USERID")).length); }

// The time is the database's, kept as text. overlapRefusal and copySlabSets parse it with the same
// "HH:mm:ss", so the format must change in all these places together.
QString clockTime(db::Database &db) { return db::Clock::now(db).time().toString(QStringLiteral("HH:mm:ss")); }

// Rows of the same owner, exchange, type, instrument and symbol whose period
// meets [from, to], other than the rows of `except`.
// The refusal of a period that meets another slab of the selection, naming
// who saved that slab and when; none when it meets no other.
std::optional<QString> overlapRefusal(db::Database &db, const SlabSelection &s, const QDate &from, const QDate &to,
                                      const std::optional<SlabPeriod> &except)
{
    QVariantList binds;
    // Two periods meet when each starts no later than the other ends, both ends counting. A stored
    // 01-04 to 30-06 meets an asked 30-06 to 31-07, as 01-04 <= 31-07 and 30-06 >= 30-06. The end
    // is therefore bound before the start.
    QString sql = QStringLiteral("SELECT LOGIN_USERID, CHNGDATE, CHNGTIME FROM {CUBROKSLAB} WHERE ") + selectionWhere(s, binds)
        + QStringLiteral(" AND SLBFROM <= ? AND SLBTO >= ?");
    binds << to << from;
    // Leaves out the slab being changed, which would otherwise always meet itself.
    if (except) {
        sql += QStringLiteral(" AND NOT (SLBFROM = ? AND SLBTO = ?)");
        binds << except->from << except->to;
    }
    // One row is enough to refuse; the order makes it the earliest slab met.
    db::Query q = db.query(sql + QStringLiteral(" ORDER BY SLBFROM, SLBTO, SLB_ID LIMIT 1"), binds);
    if (!q.next())
        return std::nullopt;
    return SavedByText(QStringLiteral("The date range overlaps another slab of the same client, exchange, type, instrument and symbol!"),
                       q.text(0), q.date(1), QTime::fromString(q.text(2), QStringLiteral("HH:mm:ss")));
}

// The SELECT in logRows lists its values in exactly this order. A column added here needs its
// value at the same place there, or the log takes values under the wrong headings.
const QString kLogColumns = QStringLiteral("SLBFROM, SLBTO, SLB_CLIENTCD, SLB_BROKTYPE, FIXEDBROK, FIXMIN, OPTIONEXPIRY, "
                                           "SLB_INSTRUMENT, FIXEDBROKSALE, FIXBROK_NEW, FIXMIN_NEW, SHARERATE, SLB_SYMBOL, "
                                           "SLB_SIDEFLAG, BROKTYPE, EXCHANGE");

// Copies the rows matching `where` into the log with a status.
// What a log copy keeps of the slab rows: every column, the symbol without
// the side, or neither (the delete's copy).
enum class LogCopy { Whole, WithoutSide, WithoutSymbolOrSide };

// Copies the rows as they stand at the moment of the call: called before a change it keeps the old
// values, after it the new ones. It opens no transaction of its own; its callers have one open.
void logRows(db::Database &db, const QString &where, const QVariantList &binds, const QString &status,
             const Workstation &by, LogCopy copy)
{
    // The marks of the SELECT list come before those of the WHERE clause, so these four values
    // must precede the caller's binds. The date has no bind, as {TODAY} supplies it.
    QVariantList all{status, user(by), clockTime(db), machine(by, false)};
    all += binds;
    db.exec(QStringLiteral("INSERT INTO {CUBROKSLAB_LOG} (") + kLogColumns
                + QStringLiteral(", STATUS, LOGIN_USERID, CHNGDATE, CHNGTIME, MACHINEIP) "
                                 "SELECT SLBFROM, SLBTO, SLB_CLIENTCD, SLB_BROKTYPE, FIXEDBROK, FIXMIN, OPTIONEXPIRY, "
                                 "SLB_INSTRUMENT, FIXEDBROKSALE, FIXBROK_NEW, FIXMIN_NEW, SHARERATE, ")
                + (copy == LogCopy::WithoutSymbolOrSide ? QStringLiteral("NULL, ") : QStringLiteral("SLB_SYMBOL, "))
                + (copy == LogCopy::Whole ? QStringLiteral("SLB_SIDEFLAG") : QStringLiteral("NULL"))
                + QStringLiteral(", COALESCE(BROKTYPE, 'Value'), EXCHANGE, ?, ?, {TODAY}, ?, ? FROM {CUBROKSLAB} WHERE ") + where,
            all);
}

// For the columns where a rate left empty counts as 0.
QVariant orZero(const std::optional<Decimal> &d) { return (d ? *d : Decimal()).toVariant(); }
// Keeps a rate left empty as NULL; insertSlab uses it for the expiry brokerage.
QVariant orNull(const std::optional<Decimal> &d) { return d ? d->toVariant() : QVariant(); }

// Inserts a slab row and its log row (status "INSERT" or "ADD").
void insertSlab(db::Database &db, const SlabSave &save, const SlabPeriod &period, const QString &status, const Workstation &by)
{
    const SlabSelection &s = save.selection;
    const SlabRates &r = save.rates;
    const QString symbol = s.symbol.trimmed();
    // The side is kept for "Same Day" slabs only; for the other types whatever the caller sent is
    // dropped.
    const QString side = s.brokType == QLatin1String("SD") ? save.sideFlag : QString();
    const QString time = clockTime(db);
    // The fixed brokerage is read without a test, so the caller must have refused a missing one,
    // as saveSlab does. The order follows the first sixteen names in the column list below.
    QVariantList values{s.exchange, s.owner.trimmed(), period.from, period.to, s.brokType, r.fixedBrok->toVariant(),
                        orZero(r.fixMin), s.instrument, symbol, side, orNull(r.optionExpiry), r.basis,
                        orZero(r.fixedBrokSale), orZero(r.fixBrokNew), orZero(r.fixMinNew), orZero(r.shareRate)};
    const QString columns = QStringLiteral("EXCHANGE, SLB_CLIENTCD, SLBFROM, SLBTO, SLB_BROKTYPE, FIXEDBROK, FIXMIN, "
                                           "SLB_INSTRUMENT, SLB_SYMBOL, SLB_SIDEFLAG, OPTIONEXPIRY, BROKTYPE, FIXEDBROKSALE, "
                                           "FIXBROK_NEW, FIXMIN_NEW, SHARERATE, LOGIN_USERID, MACHINEIP, CHNGDATE, CHNGTIME");
    // The sixteen shared values, the user and the machine fill the first eighteen marks; the date
    // comes from {TODAY} and the time takes the last mark. CODETYPE or STATUS then gets the mark
    // added by each statement.
    const QString marks = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, {TODAY}, ?");
    QVariantList slab = values;
    // The code type "SLAB" makes the owner a named set, which slabSetNames offers for copying.
    slab << user(by) << machine(by, true) << time << (save.slabId ? QStringLiteral("SLAB") : QString());
    db.exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (") + columns + QStringLiteral(", CODETYPE) VALUES (") + marks
                + QStringLiteral(", ?)"),
            slab);
    QVariantList log = values;
    log << user(by) << machine(by, true) << time << status;
    db.exec(QStringLiteral("INSERT INTO {CUBROKSLAB_LOG} (") + columns + QStringLiteral(", STATUS) VALUES (") + marks
                + QStringLiteral(", ?)"),
            log);
}

} // namespace

QList<SlabPeriod> slabPeriods(db::Database &db, const SlabSelection &s)
{
    QVariantList binds;
    // Several rows may share a period, so DISTINCT offers it once.
    auto q = db.query(QStringLiteral("SELECT DISTINCT SLBFROM, SLBTO FROM {CUBROKSLAB} WHERE ") + selectionWhere(s, binds)
                          + QStringLiteral(" ORDER BY SLBFROM, SLBTO"),
                      binds);
    QList<SlabPeriod> out;
    while (q.next())
        out.append({q.date(0), q.date(1)});
    return out;
}

std::optional<StoredSlab> loadSlab(db::Database &db, const SlabSelection &s, const SlabPeriod &period)
{
    QVariantList binds;
    QString where = selectionWhere(s, binds);
    where += periodWhere(period, binds);
    // The seven rates are read by position, so the order here must match the reads below. Should
    // more than one row match, the one with the lowest SLB_ID is loaded.
    auto q = db.query(QStringLiteral("SELECT ")
                          + QStringList{exactSql(QStringLiteral("FIXEDBROK")), exactSql(QStringLiteral("FIXMIN")),
                                        exactSql(QStringLiteral("OPTIONEXPIRY")), exactSql(QStringLiteral("FIXEDBROKSALE")),
                                        exactSql(QStringLiteral("FIXBROK_NEW")), exactSql(QStringLiteral("FIXMIN_NEW")),
                                        exactSql(QStringLiteral("SHARERATE"))}
                                .join(QStringLiteral(", "))
                          + QStringLiteral(", BROKTYPE, SLB_CLIENTCD, LOGIN_USERID, CHNGDATE, CHNGTIME FROM {CUBROKSLAB} WHERE ")
                          + where + QStringLiteral(" ORDER BY SLB_ID"),
                      binds);
    if (!q.next())
        return std::nullopt;
    StoredSlab out;
    out.rates.fixedBrok = exactNumber(q.value(0));
    out.rates.fixMin = exactNumber(q.value(1));
    out.rates.optionExpiry = exactNumber(q.value(2));
    out.rates.fixedBrokSale = exactNumber(q.value(3));
    out.rates.fixBrokNew = exactNumber(q.value(4));
    out.rates.fixMinNew = exactNumber(q.value(5));
    out.rates.shareRate = exactNumber(q.value(6));
    // A row without a basis counts as "Value", the same default the log copy writes.
    out.rates.basis = q.text(7).isEmpty() ? QStringLiteral("Value") : q.text(7);
    const QDate changed = q.date(10);
    out.lastChange = q.text(8) + QStringLiteral(" Code ") + QStringLiteral("UPDATE by ") + q.text(9) + QStringLiteral(" on ")
        + (changed.isValid() ? DateText::format(changed) : QString()) + QLatin1Char('(') + q.text(11) + QStringLiteral(") ");
    return out;
}

// Ends in one of three ways: the selected period is cut and a new one added, a first slab is
// inserted, or the stored slab of exactly that period is updated. The checks stop at the first
// failure and name the input box concerned.
SlabSaved saveSlab(db::Database &db, const SlabSave &save, const Workstation &by)
{
    const SlabSelection &s = save.selection;
    if (s.exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Exchange is Missing!"), QStringLiteral("Combo4"));
    if (s.owner.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("Text1"));
    if (save.periodText.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Date Range is Missing!"), QStringLiteral("Combo5"));
    if (!save.rates.fixedBrok)
        throw Refusal(QStringLiteral("Fixed Brokerage is Missing!"), QStringLiteral("Text4"));
    // A text that is present but does not parse is refused with the same message as an empty one.
    const auto period = SlabPeriod::parse(save.periodText);
    if (!period)
        throw Refusal(QStringLiteral("Date Range is Missing!"), QStringLiteral("Combo5"));
    const bool newPeriod = save.newPeriod;
    if (newPeriod) {
        if (!save.newFrom.isValid())
            throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text9"));
        // The new start must lie after the old one, so that the old period keeps at least one day:
        // with a start of 01-04 the earliest new start is 02-04, and the old slab then ends on
        // 01-04.
        if (save.newFrom <= period->from)
            throw Refusal(QStringLiteral("Invalid Date Entered!"), QStringLiteral("Text9"));
    }
    checkRates(save.rates);
    if (s.brokType.isEmpty())
        throw Refusal(QStringLiteral("Brokerage Type is Missing!"), QStringLiteral("Combo1"));

    // The key holds the period as it was selected, before any cut. The existence test, the log
    // copies and the updates all find their rows through it.
    QVariantList keyBinds;
    QString keyWhere = selectionWhere(s, keyBinds);
    keyWhere += periodWhere(*period, keyBinds);
    if (newPeriod && (!save.newTo.isValid() || save.newTo < save.newFrom))
        throw Refusal(QStringLiteral("The new period must end on or after its start!"), QStringLiteral("Text9"));
    db::Transaction tx(db);
    // The owner's slabs held, and read inside the save:
    // another operator's slab saved a moment ago is seen, and is never met.
    HoldMaster(db, QStringLiteral("CUBROKSLAB"), {s.owner.trimmed()});
    // Read only after the hold, since the answer decides between insert and update.
    const bool exists = db.exists(QStringLiteral("SELECT 1 FROM {CUBROKSLAB} WHERE ") + keyWhere, keyBinds);
    // For a slab of 01-01 to 31-12 and a new start of 01-07, the old row ends on 30-06 and the new
    // one runs from 01-07. A new start beyond the old end stretches the old row up to the day
    // before, which is why the whole resulting range is checked and not just the new period.
    if (newPeriod) {
        // The selected period, cut at the new start, and the new period may
        // not meet any other period of the slab.
        std::optional<QString> met = exists ? overlapRefusal(db, s, period->from, save.newFrom.addDays(-1), period) : std::nullopt;
        // The old row is exempt here because it still carries its uncut end and would meet the new
        // period.
        if (!met)
            met = overlapRefusal(db, s, save.newFrom, save.newTo, exists ? period : std::nullopt);
        if (met)
            throw Refusal(*met, QStringLiteral("Text9"));
        // Must come before the cut: it keeps the old end date, and once SLBTO has changed the key
        // no longer finds the row. If the selected period is not stored, log and cut match nothing
        // and only the new slab is added.
        logRows(db, keyWhere, keyBinds, QStringLiteral("UPDATE"), by, LogCopy::Whole);
        // The values of SET come first and the key binds after them, in the order of the marks.
        QVariantList cut{save.newFrom.addDays(-1), user(by), machine(by, true), clockTime(db)};
        cut += keyBinds;
        db.exec(QStringLiteral("UPDATE {CUBROKSLAB} SET SLBTO = ?, LOGIN_USERID = ?, MACHINEIP = ?, CHNGDATE = {TODAY}, "
                               "CHNGTIME = ? WHERE ")
                    + keyWhere,
                cut);
        insertSlab(db, save, SlabPeriod{save.newFrom, save.newTo}, QStringLiteral("ADD"), by);
        tx.commit();
        return SlabSaved::Added;
    }
    // A first slab for this period: nothing is exempt from the overlap check, as no stored row is
    // being replaced.
    if (!exists) {
        if (period->to < period->from)
            throw Refusal(QStringLiteral("The date range ends before it starts!"), QStringLiteral("Combo5"));
        if (const auto met = overlapRefusal(db, s, period->from, period->to, std::nullopt))
            throw Refusal(*met, QStringLiteral("Combo5"));
        insertSlab(db, save, *period, QStringLiteral("INSERT"), by);
        tx.commit();
        return SlabSaved::Added;
    }
    const SlabRates &r = save.rates;
    QVariantList update{r.fixedBrok->toVariant(), orZero(r.fixMin), orZero(r.optionExpiry), r.basis, orZero(r.fixedBrokSale),
                        orZero(r.fixBrokNew), orZero(r.fixMinNew), orZero(r.shareRate), user(by), machine(by, true),
                        clockTime(db)};
    update += keyBinds;
    // Period and selection stay as they are, so no overlap check is needed. CODETYPE is only ever
    // set to "SLAB" here; saving without the slab mark leaves the stored value alone.
    db.exec(QStringLiteral("UPDATE {CUBROKSLAB} SET FIXEDBROK = ?, FIXMIN = ?, OPTIONEXPIRY = ?, BROKTYPE = ?, FIXEDBROKSALE = ?, "
                           "FIXBROK_NEW = ?, FIXMIN_NEW = ?, SHARERATE = ?, LOGIN_USERID = ?, MACHINEIP = ?, CHNGDATE = {TODAY}, "
                           "CHNGTIME = ?")
                + (save.slabId ? QStringLiteral(", CODETYPE = 'SLAB'") : QString()) + QStringLiteral(" WHERE ") + keyWhere,
            update);
    // Logged after the update, so the log shows the new rates; the key still matches because none
    // of its columns changed.
    logRows(db, keyWhere, keyBinds, QStringLiteral("UPDATE"), by, LogCopy::WithoutSide);
    tx.commit();
    return SlabSaved::Updated;
}

// A blank owner or an unreadable period deletes nothing and returns 0 instead of refusing.
// Otherwise the result is the number of rows deleted.
int deleteSlabs(db::Database &db, const SlabSelection &s, const QString &periodText, const Workstation &by)
{
    const auto period = SlabPeriod::parse(periodText);
    if (s.owner.trimmed().isEmpty() || !period)
        return 0;
    // The slab goes for every symbol of its owner, exchange, type, period and
    // instrument: the rows of other symbols than the one shown go with it.
    QVariantList binds;
    QString where = selectionWhere(s, binds, false);
    where += periodWhere(*period, binds);
    db::Transaction tx(db);
    // The log copies from the table itself, so it has to run while the rows still exist.
    logRows(db, where, binds, QStringLiteral("DELETE"), by, LogCopy::WithoutSymbolOrSide);
    const int n = db.exec(QStringLiteral("DELETE FROM {CUBROKSLAB} WHERE ") + where, binds);
    tx.commit();
    return n;
}

// Only proposes the dates, from the server's today to the open end; nothing is written until
// saveSlab gets them.
SlabPeriod proposeNewPeriod(db::Database &db, const SlabSelection &s, const QString &periodText)
{
    QVariantList binds{s.owner.trimmed(), s.exchange};
    // The latest end is sought across all types and instruments of the owner, exchange and symbol,
    // not just the selected ones.
    QString sql = QStringLiteral("SELECT MAX(SLBTO) FROM {CUBROKSLAB} WHERE SLB_CLIENTCD = ? AND EXCHANGE = ?");
    if (s.symbol.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND SLB_SYMBOL IS NULL");
    } else {
        sql += QStringLiteral(" AND SLB_SYMBOL = ?");
        binds << s.symbol.trimmed();
    }
    const QDate latest = db::Query::toDate(db.scalar(sql, binds));
    // Characters 11 to 20 of the period text are its end date. With no slab stored there is no
    // latest end, and any selection is accepted.
    if (latest.isValid() && DateText::format(latest) != periodText.trimmed().mid(11, 10))
        throw Refusal(QStringLiteral("Latest Date Range Must Be Selected"), QString(), QStringLiteral("Error"));
    return {db.serverDate(), openSlabEnd()};
}

QList<DuplicateSlabKey> duplicateSlabKeys(db::Database &db)
{
    QList<DuplicateSlabKey> out;
    // Grouped by end date too, though it is not returned, so a key can appear once for each end
    // date it repeats. Symbol and start date take no part: slabs for two symbols with the same end
    // count as duplicates.
    auto q = db.query(QStringLiteral("SELECT EXCHANGE, SLB_CLIENTCD, SLB_INSTRUMENT, SLB_BROKTYPE FROM {CUBROKSLAB} "
                                     "GROUP BY SLB_CLIENTCD, SLBTO, EXCHANGE, SLB_INSTRUMENT, SLB_BROKTYPE HAVING COUNT(*) > 1 "
                                     "ORDER BY EXCHANGE, SLB_CLIENTCD, SLB_INSTRUMENT, SLB_BROKTYPE"));
    while (q.next())
        out.append({q.text(0), q.text(1), q.text(2), q.text(3)});
    return out;
}

bool advanceBrokerageEnabled(db::Database &db)
{
    // Only the first exchange in name order decides; with no parameter row the answer is no.
    auto q = db.query(QStringLiteral("SELECT COALESCE(ADV_BROK_ENABLE, 'N') FROM {CUPARA} ORDER BY EXCHANGE"));
    return q.next() && q.text(0) == QLatin1String("Y");
}

QList<SlabListRow> slabList(db::Database &db, const QString &exchange, const QString &ownerPrefix)
{
    QString sql = QStringLiteral("SELECT SLB_CLIENTCD, SLBFROM, SLBTO, SLB_BROKTYPE, SLB_SYMBOL, ")
        + QStringList{exactSql(QStringLiteral("FIXEDBROK")), exactSql(QStringLiteral("FIXMIN")),
                      exactSql(QStringLiteral("FIXEDBROKSALE"))}
              .join(QStringLiteral(", "))
        + QStringLiteral(" FROM {CUBROKSLAB} WHERE SLB_CLIENTCD <> 'COMMON' AND EXCHANGE = ?");
    QVariantList binds{exchange};
    if (!ownerPrefix.isEmpty()) {
        // Comparing the leading characters, rather than using LIKE, keeps "%" and "_" in the typed
        // prefix as ordinary characters.
        sql += QStringLiteral(" AND SUBSTR(SLB_CLIENTCD, 1, ?) = ?");
        binds << int(ownerPrefix.size()) << ownerPrefix;
    }
    auto q = db.query(sql + QStringLiteral(" ORDER BY SLB_CLIENTCD, SLBFROM, SLB_ID"), binds);
    QList<SlabListRow> out;
    while (q.next())
        out.append({q.text(0), q.date(1), q.date(2), q.text(3), q.text(4), exactNumber(q.value(5)), exactNumber(q.value(6)),
                    exactNumber(q.value(7))});
    return out;
}

report::ReportLayout slabListReport(const QString &exchange)
{
    report::ReportLayout l;
    l.name = QStringLiteral("Cl_Brok");
    l.title = QStringLiteral("Brokerage List");
    l.setText(QStringLiteral("Exchange"), exchange);
    l.grandTotal = false;
    using report::Align;
    l.columns = {{QStringLiteral("CLIENT"), QStringLiteral("CLIENT"), 12, Align::Left, {}, false},
                 {QStringLiteral("DATEFROM"), QStringLiteral("DATEFROM"), 10, Align::Left, QStringLiteral("dd-MM-yyyy"), false},
                 {QStringLiteral("DATETO"), QStringLiteral("DATETO"), 10, Align::Left, QStringLiteral("dd-MM-yyyy"), false},
                 {QStringLiteral("BROKTYPE"), QStringLiteral("BROKTYPE"), 8, Align::Left, {}, false},
                 {QStringLiteral("SYMBOL"), QStringLiteral("SYMBOL"), 10, Align::Left, {}, false},
                 {QStringLiteral("FIXED"), QStringLiteral("FIXED"), 12, Align::Right, {}, false},
                 {QStringLiteral("MINIMUM"), QStringLiteral("MINIMUM"), 12, Align::Right, {}, false}};
    // The aliases are the column names of the layout above, so both must be renamed together.
    // Owner "COMMON" is left out, as in slabList.
    l.sql = QStringLiteral("SELECT SLB_CLIENTCD AS CLIENT, SLBFROM AS DATEFROM, SLBTO AS DATETO, SLB_BROKTYPE AS BROKTYPE, "
                           "SLB_SYMBOL AS SYMBOL, CAST(FIXEDBROK AS TEXT) AS FIXED, CAST(FIXMIN AS TEXT) AS MINIMUM "
                           "FROM {CUBROKSLAB} WHERE SLB_CLIENTCD <> 'COMMON' AND EXCHANGE = ? ORDER BY SLB_CLIENTCD, SLBFROM, SLB_ID");
    l.binds = {exchange};
    return l;
}

QStringList slabSetNames(db::Database &db)
{
    QStringList out;
    // Copies made for a client carry the set's name in CODETYPE instead of "SLAB", so ordinary
    // clients do not show up as sets.
    auto q = db.query(QStringLiteral("SELECT DISTINCT SLB_CLIENTCD FROM {CUBROKSLAB} WHERE CODETYPE = 'SLAB' ORDER BY 1"));
    while (q.next())
        out << q.text(0);
    return out;
}

namespace {

// Slabs for all instruments ("AllTyp") go with the futures part. The two conditions share no row,
// so a copy that takes both parts from one set takes no row twice.
const QString kPartFuture = QStringLiteral("SUBSTR(SLB_INSTRUMENT, 1, 3) IN ('All', 'FUT')");
const QString kPartOption = QStringLiteral("SUBSTR(SLB_INSTRUMENT, 1, 3) = 'OPT'");

// The condition and the order are joined in as SQL text and must be fixed strings of the code;
// values typed by an operator belong in the binds.
QList<QStringList> gridRows(db::Database &db, const QString &where, const QVariantList &binds, const QString &order)
{
    QList<QStringList> out;
    auto q = db.query(QStringLiteral("SELECT EXCHANGE, SLB_INSTRUMENT, BROKTYPE, SLBFROM, SLBTO, ")
                          + exactSql(QStringLiteral("FIXEDBROK")) + QStringLiteral(", ") + exactSql(QStringLiteral("FIXMIN"))
                          + QStringLiteral(" FROM {CUBROKSLAB} WHERE ") + where + QStringLiteral(" ORDER BY ") + order,
                      binds);
    while (q.next())
        out.append({q.text(0), q.text(1), q.text(2), DateText::format(q.date(3)), DateText::format(q.date(4)),
                    fixed(exactNumber(q.value(5))), fixed(exactNumber(q.value(6)))});
    return out;
}

} // namespace

QList<QStringList> slabSetRows(db::Database &db, const QString &set, bool optionPart)
{
    return gridRows(db, QStringLiteral("SLB_CLIENTCD = ? AND ") + (optionPart ? kPartOption : kPartFuture), {set},
                    QStringLiteral("SLB_ID"));
}

QList<QStringList> clientSlabRows(db::Database &db, const QString &client)
{
    return gridRows(db, QStringLiteral("SLB_CLIENTCD = ?"), {client}, QStringLiteral("SLBFROM, SLB_ID"));
}

// Gives a client the futures slabs of one set and the option slabs of another, and ends the slabs
// that started last on the day before. Returns the rows copied, not counting those ended.
int copySlabSets(db::Database &db, const QString &futureSet, const QString &optionSet, const QString &client,
                 const Workstation &by)
{
    if (client.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Code is Missing!"), QStringLiteral("Text2"));
    if (futureSet.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Code is Missing!"), QStringLiteral("Combo1"));
    if (optionSet.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Code is Missing!"), QStringLiteral("Combo2"));
    if (!ClientExists(db, client.trimmed()))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text2"));
    const QDate today = db.serverDate();
    const QString time = clockTime(db);
    db::Transaction tx(db);
    // The client's slabs held, and their latest start read inside the copy:
    // another operator's copy a moment ago is seen, and not made again.
    HoldMaster(db, QStringLiteral("CUBROKSLAB"), {client.trimmed()});
    QDate latest;
    {
        // The latest start decides how the copies are dated, and its user and time go into the
        // refusal.
        db::Query q = db.query(QStringLiteral("SELECT SLBFROM, LOGIN_USERID, CHNGDATE, CHNGTIME FROM {CUBROKSLAB} WHERE SLB_CLIENTCD = ? "
                                              "ORDER BY SLBFROM DESC, SLB_ID DESC LIMIT 1"),
                               {client.trimmed()});
        if (q.next())
            latest = q.date(0);
        // Slabs that start today or later cannot be ended yesterday.
        if (latest.isValid() && latest >= today)
            throw Refusal(SavedByText(QStringLiteral("The client's slabs already start on %1: copy them from a later day!")
                                          .arg(DateText::format(latest)),
                                      q.text(1), q.date(2), QTime::fromString(q.text(3), QStringLiteral("HH:mm:ss"))),
                          QStringLiteral("Text2"));
    }
    int copied = 0;
    for (const auto &kind : {std::pair{futureSet.trimmed(), kPartFuture}, std::pair{optionSet.trimmed(), kPartOption}}) {
        // Named copies: a lambda below reads the set, and a structured binding cannot be captured everywhere.
        const QString set = kind.first;
        const auto part = kind.second;
        // A client who already has slabs gets copies starting today; for a client without any they
        // keep the set's own start. Column name or mark, the choice must agree with the bind list,
        // which adds today only in the first case.
        const QString from = latest.isValid() ? QStringLiteral("?") : QStringLiteral("SLBFROM");
        copied += db.exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, SLBFROM, SLBTO, SLB_BROKTYPE, FIXEDBROK, FIXMIN, "
                                         "SLB_SIDEFLAG, OPTIONEXPIRY, SLB_INSTRUMENT, FIXEDBROKSALE, SLB_SYMBOL, BROKTYPE, EXCHANGE, "
                                         "FIXBROK_NEW, FIXMIN_NEW, SHARERATE, CODETYPE, LOGIN_USERID, MACHINEIP, CHNGDATE, CHNGTIME) "
                                         "SELECT ?, ")
                              + from
                              + QStringLiteral(", SLBTO, SLB_BROKTYPE, FIXEDBROK, FIXMIN, SLB_SIDEFLAG, OPTIONEXPIRY, SLB_INSTRUMENT, "
                                               "FIXEDBROKSALE, SLB_SYMBOL, BROKTYPE, EXCHANGE, FIXBROK_NEW, FIXMIN_NEW, SHARERATE, ?, "
                                               "?, ?, {TODAY}, ? FROM {CUBROKSLAB} WHERE SLB_CLIENTCD = ? AND ")
                              + part,
                          [&] {
                              QVariantList b{client.trimmed()};
                              if (latest.isValid())
                                  b << today;
                              // The set is bound twice: first as CODETYPE, recording where the
                              // copy came from, and last as the owner whose rows are read.
                              b << set << user(by) << machine(by, true) << time << set;
                              return b;
                          }());
    }
    // With a latest start of 01-04 and today 15-06, the old slabs end on 14-06 and the copies
    // start on 15-06. The refusal above guarantees a start before today, so an ended slab keeps at
    // least one day.
    if (latest.isValid()) {
        // Takes only the slabs of the latest start that still run today. The copies just made
        // start today, later than that start, and are not caught.
        const QString closing = QStringLiteral("SLB_CLIENTCD = ? AND SLBFROM = ? AND SLBTO >= ?");
        const QVariantList binds{client.trimmed(), latest, today};
        // Before the update, so the log keeps the former end; afterwards the condition on SLBTO
        // would find none of these rows.
        logRows(db, closing, binds, QStringLiteral("UPDATE"), by, LogCopy::Whole);
        QVariantList close{today.addDays(-1), user(by), machine(by, true), time};
        close += binds;
        db.exec(QStringLiteral("UPDATE {CUBROKSLAB} SET SLBTO = ?, LOGIN_USERID = ?, MACHINEIP = ?, CHNGDATE = {TODAY}, "
                               "CHNGTIME = ? WHERE ")
                    + closing,
                close);
    }
    // The copies as inserted, into the log.
    QVariantList copies{client.trimmed(), futureSet.trimmed(), optionSet.trimmed()};
    QString copiesWhere = QStringLiteral("SLB_CLIENTCD = ? AND CODETYPE IN (?, ?)");
    // Earlier copies of the same sets carry the same code type. As every older slab starts before
    // today, the start date singles out the new ones.
    if (latest.isValid()) {
        copiesWhere += QStringLiteral(" AND SLBFROM = ?");
        copies << today;
    }
    logRows(db, copiesWhere, copies, QStringLiteral("INSERT"), by, LogCopy::Whole);
    tx.commit();
    return copied;
}

bool brokerageMasterGated(const QString &company) { return Settings::flag(QStringLiteral("BrokMasterGate"), company); }

bool brokeragePasswordMatches(const QString &typed, const QString &company)
{
    const QString secret = Settings::secret(QStringLiteral("BrokMasterPassword"), company);
    // With no password set for the company nothing matches, not even an empty entry.
    if (secret.isEmpty())
        return false;
    // Digests of equal length, compared without an early exit.
    const QByteArray a = QCryptographicHash::hash(typed.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256);
    // Collects the differing bits of every byte pair, so it stays 0 only when all bytes agree; one
    // differing byte leaves a bit that later bytes cannot clear.
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace kovra::brokerage
