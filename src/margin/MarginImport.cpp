/*
 * Imports the exchanges' daily margin files, one reader at a time, and replaces what an earlier
 * import of the same day stored. readersFor turns the window's choices into reader calls, and
 * importMarginFile runs each: plan() reads and checks the whole file into memory and resolves the
 * client codes, then one transaction locks the day, deletes the old rows and loads the new ones.
 * The readers differ by their row in kReaders, by small switches (steps, own account, date rule,
 * table) and by a line parser. A file that does not suit ends as a Stopped outcome or as a thrown
 * Refusal, in both cases before that transaction opens.
 */
#include "margin/MarginImport.h"

#include "common/DayLock.h"
#include "core/Counted.h"
#include "core/LineReader.h"
#include "clients/CodeResolver.h"
#include "core/PlainFile.h"
#include "margin/MarginFile.h"
#include "margin/Serials.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <optional>
#include <variant>

namespace kovra::margin {

using db::Database;
using namespace clients;

namespace {

const QString NSE = QStringLiteral("NSE");
const QString BSE = QStringLiteral("BSE");
const QString MCX = QStringLiteral("MCX");
const QString USE = QStringLiteral("USE");

const QString ImportedText = QStringLiteral("Margin File Imported Successfully");
const QString DeletedText = QStringLiteral("Import Deleted Successfully");

// An amount as its column keeps it, or none: exact whole units of
// 10^-places with the fewest places. Every amount the reader keeps has two
// or four places at most and fewer than 18 digits (fit() sees to it), so a
// file's hundreds of thousands of amounts hold no number of their own.
class Amount {
public:
    // "No amount", which is stored as null. It differs from an amount of 0: Amount(Decimal()) is
    // present and stored as 0.
    Amount() = default;
    Amount(const Decimal &value)
    {
        // Gives none when the value does not fit the 64-bit units. Values from a file pass through
        // fit() first, so the throw below marks a mistake in the code, not a bad file.
        if (const auto f = FixedDecimal::fromDecimal(value)) {
            m_units = f->units;
            m_places = qint8(f->scale);
            m_present = true;
            return;
        }
        throw std::logic_error("an amount beyond the margin columns was kept");
    }
    // Units of 10^-places below 10^18 in size, kept with the fewest places.
    static Amount fromUnits(qint64 units, int places)
    {
        Amount a;
        // Takes off trailing zeros: 1250 with 2 places becomes 125 with 1, and 1200 becomes 12
        // with 0. The test on `places` comes first and also ends the loop for 0 units, which can
        // be divided by 10 for ever.
        while (places > 0 && units % 10 == 0) {
            units /= 10;
            --places;
        }
        a.m_units = units;
        a.m_places = qint8(places);
        a.m_present = true;
        return a;
    }
    // Tells whether an amount is there, not whether it differs from zero.
    explicit operator bool() const { return m_present; }
    Decimal operator*() const { return FixedDecimal{m_units, m_places}.toDecimal(); }
    // Writes the amount as the bulk load writes a Decimal of its value; null for none.
    void write(db::BulkLoad &load) const
    {
        if (m_present)
            load.number(FixedDecimal{m_units, m_places});
        else
            load.null();
    }

private:
    qint64 m_units = 0;
    qint8 m_places = 0;
    bool m_present = false;
};

// One line of a client margin file, as it is stored.
struct MarginRow : CodedRow {
    QByteArrayView recordMirror; // Latin-1, a view of the plan's file
    QString cmid;
    Amount margin, initMargin, mtmValue, totalMgn, splMgn, splMgn1, mtmLoss, peakMgn, netBuyPremium, regMgn;
};

// One line of the peak margin file.
struct PeakRow : CodedRow {
    QString cmCode;
    Amount peak;
    QString record;
};

// What sets a reader apart, as data.
struct ReaderDef {
    MarginReader reader;
    const char *exchange;  // the exchange its rows and look-ups belong to (null: the window's)
    const char *fileType;
    bool nameTest;         // a file named "F_..." is the clearing corporation's and is refused
    int headingLines;      // lines passed over unread
    bool codeList;         // the exchange's code list limits the lines stored
    bool quietable;        // the success message is left out while the unattended import runs
};

// Exchange and file type decide which rows an import replaces, so readers that share both and a
// table replace each other's rows, as the two NSE MG13 layouts do in CUMARGIN. The interest
// futures keep apart by their own table. BSE's MG02 shares MG13's scope too, and importScope
// narrows it to the "P" rows.
const ReaderDef kReaders[] = {
    {MarginReader::NseMg13, "NSE", "MG13", true, 0, true, true},
    {MarginReader::NseInterestFutures, "NSE", "MG13", true, 0, true, false},
    {MarginReader::NseMg18, "NSE", "MG18", true, 0, true, true},
    {MarginReader::NseMg12, "NSE", "MG12", true, 0, true, true},
    {MarginReader::NseMg17, "NSE", "MG17", true, 0, false, true},
    {MarginReader::NseMg16, "NSE", "MG16", true, 0, false, true},
    {MarginReader::NsePeak, "NSE", "PKM", true, 1, false, false},
    {MarginReader::NclMg13, "NSE", "MG13", true, 1, true, true},
    {MarginReader::NclMg18, "NSE", "MG18", true, 1, true, true},
    {MarginReader::BseMg01, "BSE", "MG01", true, 0, false, false},
    {MarginReader::Mcx, "MCX", "MG13", true, 0, true, false},
    {MarginReader::Use, "USE", "MG13", false, 0, true, false},
    {MarginReader::BseMg13, "BSE", "MG13", true, 0, true, false},
    {MarginReader::BseMg02, "BSE", "MG13", true, 0, false, false},
};

// Looks the row up by its reader, so the order of kReaders is free. A new MarginReader needs a row
// there, or it ends in the throw.
const ReaderDef &defOf(MarginReader r)
{
    for (const ReaderDef &d : kReaders)
        if (d.reader == r)
            return d;
    throw std::logic_error("unknown margin reader");
}

// How the first record's date is read and what a record of another date does.
enum class DateRule {
    None,       // the layout carries no date that is read
    Exchange,   // dd-mm-yyyy and the other forms; a first field that is no date: "another date"
    Strict,     // a first field that is no date refuses the line
    FirstLine,  // as Strict, on the first record alone: a later record's first field is no date
};

// What plan() hands to the writing half. One of `rows` and `peaks` is filled, by reader; both stay
// empty for a deletion, which needs just the scope.
struct Plan {
    const ReaderDef *def = nullptr;
    QString table;
    QString exchange;
    QDate date;
    QList<MarginRow> rows;
    QList<PeakRow> peaks;
    // Records read, counted before the code list passes any over, so it can exceed the rows
    // stored. It is the number that progress and the success message give.
    qint64 count = 0;
    OwnAccountRule own;
    QString proCode;
    QString bseOwnMember; // the MG01 reader's own member code
    QByteArray source;    // the file's bytes, which the rows' records view
};

// --- the line layouts ------------------------------------------------------------

// A code that must fit its column.
QString code(const Fields &f, int n, int length, const char *what, bool trimUpper = false)
{
    // Blanks are part of the code and count toward its length unless trimUpper is set. The USE
    // reader sets it, so " own " becomes "OWN", the code its own-account rule looks for.
    QString t = f.text(n);
    if (trimUpper)
        t = t.trimmed().toUpper();
    if (t.contains(QChar(0)))
        f.refuse(db::Database::nulText(QStringLiteral("field %1 (%2)").arg(n).arg(QLatin1String(what))));
    // A cut code could name another client, so a code that is too long refuses the line.
    if (t.size() > length)
        f.refuse(QStringLiteral("field %1 (%2) \"%3\" is longer than %4 characters").arg(n).arg(QLatin1String(what), t).arg(length));
    return t;
}

// An amount as its column stores it: two places, half away from zero, within its digits.
Amount fit(const Fields &f, std::optional<Decimal> v, int integerDigits = 12, int places = 2)
{
    // An empty optional, as Fields::converted gives for an empty field, passes through as "no
    // amount" and is stored as null.
    if (!v)
        return Amount();
    // 10^12, 10^14 and 10^16: the whole digits the amount columns hold.
    static const Decimal limits[] = {Decimal::fromString(u"1000000000000"), Decimal::fromString(u"100000000000000"),
                                     Decimal::fromString(u"10000000000000000")};
    static const Decimal negativeLimits[] = {-limits[0], -limits[1], -limits[2]};
    // Picks the limit for the column's whole digits: 12 gives 10^12, 14 gives 10^14 and 16 gives
    // 10^16. A size in between takes the next lower limit.
    const int k = integerDigits >= 16 ? 2 : integerDigits >= 14 ? 1 : 0;
    // A value the file gives with no more places than the column keeps needs no rounding.
    if (v->places() > places)
        v = v->roundHalfAway(places);
    // Tested after rounding, because rounding can carry into a new digit: 999999999999.995 becomes
    // 1000000000000.00 and is refused for a column of 12 digits.
    if (*v >= limits[k] || *v <= negativeLimits[k])
        f.refuse(QStringLiteral("the amount %1 is too large").arg(v->toString()));
    // 16 whole digits with 2 places, or 14 with 4, make 18 digits at most, which fit the 64-bit
    // units of Amount.
    return Amount(*v);
}
Amount fit16(const Fields &f, std::optional<Decimal> v) { return fit(f, std::move(v), 16); }

// A field written as plain digits, as fit() keeps it without rounding; none
// when the field needs the full reading (other forms, more places, too large).
std::optional<Amount> plainAmount(QByteArrayView field, int integerDigits, int places)
{
    // Entry n is 10^n, up to 10^18. The sum used as index is held to 18 by the test before it is
    // used.
    static constexpr qint64 kPow10[] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL,
                                        1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL,
                                        100000000000000LL, 1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
                                        1000000000000000000LL};
    const auto x = plainDigits(field);
    // More places than the column keeps would need rounding, so such a field goes back to the full
    // reading.
    if (!x || x->scale > places || integerDigits + x->scale > 18)
        return std::nullopt;
    // Moves the limit into the field's own units: "1234.56" for 12 whole digits is 123456 units
    // with 2 places, measured against 10^14.
    const qint64 limit = kPow10[integerDigits + x->scale];
    // Too large also gives none rather than refusing here; the full reading then refuses the line
    // through fit(), with the one message.
    if (x->units >= limit || x->units <= -limit)
        return std::nullopt;
    return Amount::fromUnits(x->units, x->scale);
}

// An amount read as the number the field begins with (Fields::amount), kept as fit() keeps it.
Amount lenient(const Fields &f, int n, int integerDigits = 12)
{
    // Tries the quick reading of plain digits first and falls back to the full one, with the same
    // result. An empty field or "abc" gives a stored 0 here, and "12abc" gives 12.
    if (const auto a = plainAmount(f.raw(n), integerDigits, 2))
        return *a;
    return fit(f, f.amount(n), integerDigits);
}

// A number the database converts (Fields::converted), kept as fit() keeps it.
Amount converted(const Fields &f, int n, const char *what, int integerDigits = 12, int places = 2)
{
    // Stricter than lenient(): an empty field is stored as null, and text such as "12abc" refuses
    // the line instead of counting as 12.
    if (const auto a = plainAmount(f.raw(n), integerDigits, places))
        return *a;
    return fit(f, f.converted(n, what), integerDigits, places);
}

// The NSE layouts that share one parser. An amount a layout does not set stays absent and is
// stored as null, such as totalMgn for the interest futures.
void parseNse(MarginRow &r, const Fields &f, MarginReader reader, bool newFormat)
{
    switch (reader) {
    case MarginReader::NseMg13:
    case MarginReader::NseMg18:
    case MarginReader::NseMg12: {
        // Needed before any field is read: a field beyond the last reads as empty, and lenient()
        // would turn a missing amount into 0 without a word.
        f.need(newFormat ? 8 : 7, reader == MarginReader::NseMg13 ? "MG13" : reader == MarginReader::NseMg18 ? "MG18" : "MG12");
        r.actualCode = code(f, 2, 20, "client code");
        // Field 2 serves as client code and as member code here. The member column takes 5
        // characters, so a longer code refuses an MG18 or MG12 line although the client code may
        // have 20.
        if (reader != MarginReader::NseMg13)
            r.tmid = code(f, 2, 5, "member code");
        r.initMargin = lenient(f, 3, 16);
        r.splMgn1 = converted(f, 4, "special margin");
        r.mtmValue = lenient(f, 5, 16);
        r.mtmLoss = converted(f, 6, "MTM loss");
        // One field fills both totals, so the two columns agree for these layouts.
        r.margin = r.totalMgn = lenient(f, 7, 16);
        if (newFormat)
            r.peakMgn = lenient(f, 8);
        break;
    }
    // One field fewer than MG13 in front of the total: the total is field 5, and the special
    // margin comes last, in field 6.
    case MarginReader::NseInterestFutures:
        f.need(6, "interest futures");
        r.actualCode = code(f, 2, 20, "client code");
        r.initMargin = lenient(f, 3, 16);
        r.mtmValue = lenient(f, 4, 16);
        r.margin = lenient(f, 5, 16);
        r.splMgn1 = converted(f, 6, "special margin");
        break;
    case MarginReader::NseMg17:
    case MarginReader::NseMg16:
        f.need(3, reader == MarginReader::NseMg17 ? "MG17" : "MG16");
        r.actualCode = code(f, 2, 20, "client code");
        if (reader == MarginReader::NseMg16)
            r.tmid = code(f, 2, 5, "member code");
        // These files carry a single amount, which serves as total and as initial margin.
        r.margin = r.initMargin = lenient(f, 3, 16);
        // A present 0, not an absent amount, so the column holds 0 and not null.
        r.mtmValue = Decimal();
        break;
    default: break;
    }
}

// Unlike MG13 and MG18, `margin` and `totalMgn` come from two different fields, 36 and 37. The
// special margin is set to 0, as this layout reads none.
void parseNclMg13(MarginRow &r, const Fields &f)
{
    f.need(37, "clearing corporation's MG13");
    r.actualCode = code(f, 10, 20, "client code");
    r.initMargin = lenient(f, 22, 16);
    r.mtmValue = lenient(f, 23, 16);
    r.mtmLoss = converted(f, 25, "MTM loss");
    r.peakMgn = lenient(f, 35);
    r.margin = lenient(f, 36, 16);
    r.totalMgn = lenient(f, 37, 16);
    r.splMgn1 = Decimal();
}

// Total and peak margin are fields 8 and 9, one further on than in the exchange's new MG18 layout,
// so the two parsers cannot stand in for each other.
void parseNclMg18(MarginRow &r, const Fields &f)
{
    f.need(9, "clearing corporation's MG18");
    r.actualCode = code(f, 2, 20, "client code");
    r.tmid = code(f, 2, 5, "member code");
    r.initMargin = lenient(f, 3, 16);
    r.mtmValue = lenient(f, 5, 16);
    r.mtmLoss = converted(f, 6, "MTM loss");
    r.margin = r.totalMgn = lenient(f, 8, 16);
    r.peakMgn = lenient(f, 9);
    r.splMgn1 = Decimal();
}

// The two layouts agree up to field 3 and then part. In the old one, total, MTM loss and peak
// margin stay null.
void parseBseMg01(MarginRow &r, const Fields &f, bool newFormat)
{
    f.need(newFormat ? 9 : 7, "MG01");
    r.actualCode = code(f, 2, 20, "member code");
    r.tmid = code(f, 2, 5, "member code");
    r.initMargin = lenient(f, 3, 16);
    if (newFormat) {
        // plain() demands a number, so an empty field 4 or 5 refuses the line, whereas the old
        // layout's converted() stores an empty one as null.
        r.netBuyPremium = fit(f, f.plain(4, "net buy premium"));
        r.mtmValue = fit16(f, f.plain(5, "MTM value"));
        r.mtmLoss = lenient(f, 6);
        r.peakMgn = lenient(f, 8);
        r.margin = r.totalMgn = lenient(f, 9, 16);
        r.splMgn1 = Decimal();
    } else {
        r.splMgn1 = converted(f, 4, "special margin");
        r.netBuyPremium = converted(f, 5, "net buy premium");
        r.mtmValue = lenient(f, 6, 16);
        r.margin = lenient(f, 7, 16);
    }
}

void parseMcx(MarginRow &r, const Fields &f, bool cir728, bool newFormat)
{
    // `newFormat` counts only together with `cir728`. The three layouts need 11, 13 and 14 fields
    // and take the total from field 11, from field 13, or from fields 13 and 14 together.
    const bool latest = cir728 && newFormat;
    f.need(!cir728 ? 11 : latest ? 14 : 13, !cir728 ? "MCX-SX" : latest ? "MCX-SX Cir.728 new" : "MCX-SX Cir.728");
    r.cmid = code(f, 2, 5, "clearing member");
    r.tmid = code(f, 3, 5, "trading member");
    r.actualCode = code(f, 5, 20, "client code");
    r.regMgn = lenient(f, 6);
    r.splMgn = lenient(f, 7, 16);
    if (!cir728) {
        r.margin = lenient(f, 11, 16);
    } else if (!latest) {
        r.netBuyPremium = lenient(f, 12);
        r.margin = lenient(f, 13, 16);
    } else {
        r.netBuyPremium = lenient(f, 12);
        r.totalMgn = lenient(f, 13, 16);
        r.mtmLoss = lenient(f, 14);
        // Adds the fields as read and rounds once: 100.004 and 0.004 give 100.01, while adding the
        // two stored amounts would give 100.00.
        r.margin = fit16(f, f.amount(13) + f.amount(14));
    }
}

// The total is field 8 plus the net buy premium of field 5, so 1000 and 250 are stored as a margin
// of 1250; the premium is also kept in its own column.
void parseUse(MarginRow &r, const Fields &f)
{
    f.need(8, "USE");
    r.actualCode = code(f, 2, 20, "client code", true);
    r.initMargin = lenient(f, 3, 16);
    r.mtmValue = lenient(f, 4, 16);
    r.netBuyPremium = lenient(f, 5);
    r.margin = fit16(f, f.amount(8) + f.amount(5));
}

// The total is field 7 in the new layout and field 9 in the old, while the peak margin is field 8
// in both. The MTM loss must be a number, so an empty field 6 refuses the line.
void parseBseMg13(MarginRow &r, const Fields &f, bool newFormat)
{
    f.need(newFormat ? 8 : 9, "BSE MG13");
    r.actualCode = code(f, 2, 20, "client code");
    r.initMargin = lenient(f, 3, 16);
    r.splMgn1 = converted(f, 5, "special margin");
    r.mtmLoss = fit(f, f.plain(6, "MTM loss"));
    r.peakMgn = lenient(f, 8);
    r.margin = r.totalMgn = lenient(f, newFormat ? 7 : 9, 16);
    r.mtmValue = Decimal();
}

void parseBseMg02(MarginRow &r, const Fields &f, bool newFormat)
{
    f.need(newFormat ? 9 : 7, "MG02");
    // plan() lets through just the lines whose field 2 is "P", so the code is set rather than
    // read. importScope and ownAccountOf rely on this same "P".
    r.actualCode = QStringLiteral("P");
    r.initMargin = lenient(f, 3, 16);
    if (newFormat) {
        r.netBuyPremium = fit(f, f.plain(4, "net buy premium"));
        r.mtmValue = lenient(f, 5, 16);
        r.mtmLoss = fit(f, f.plain(6, "MTM loss"));
        r.margin = lenient(f, 9, 16);
        // Reads field 9 a second time, strictly: a text that lenient() took as 0 for `margin`
        // refuses the line here.
        r.totalMgn = fit16(f, f.plain(9, "total margin"));
    } else {
        r.splMgn1 = converted(f, 4, "special margin");
        r.netBuyPremium = converted(f, 5, "net buy premium");
        r.mtmValue = lenient(f, 6, 16);
        r.margin = lenient(f, 7, 16);
    }
}

// --- the resolution of each reader ----------------------------------------------

QList<ResolveStep> stepsOf(MarginReader reader, const ImportRequest &r)
{
    using R = CodeRule;
    const Reach all = Reach::AllRows, open = Reach::Unresolved;
    // The step by the operator's chosen basis, short code or client code, which most of the lists
    // below place among their own.
    const ResolveStep basis = r.shortBasis ? ResolveStep{R::ShortCode, open} : ResolveStep{R::ClientCode, open};
    // Empty when the setting is off, so it can be appended to a list without a test.
    const QList<ResolveStep> member = r.settings.TmMasterMarginMap
                                          ? QList<ResolveStep>{{R::TradingMember, open, CodeKey::Tmid},
                                                               {R::DropOwnMember, open},
                                                               {R::CpCode, open}}
                                          : QList<ResolveStep>{};
    // The order within each list matters and differs by file: MG12 puts custodial and member steps
    // before the basis, MG17 and MG16 put the basis first.
    switch (reader) {
    case MarginReader::NseMg13:
    case MarginReader::NclMg13:
        return r.shortBasis ? QList<ResolveStep>{{R::CpCode, all}, {R::ShortCode, open}} : QList<ResolveStep>{{R::ClientCode, all}};
    case MarginReader::NseInterestFutures:
    case MarginReader::Use:
    case MarginReader::BseMg13:
        return {{r.shortBasis ? R::ShortCode : R::ClientCode, all}};
    case MarginReader::NseMg18:
    case MarginReader::NclMg18: {
        QList<ResolveStep> s;
        if (r.settings.TmCustMarginMap)
            s << ResolveStep{R::Custodial, open};
        return s << basis << member;
    }
    case MarginReader::NseMg12: return QList<ResolveStep>{{R::Custodial, open}} << member << basis;
    case MarginReader::NseMg17:
    case MarginReader::NseMg16: return QList<ResolveStep>{basis} << member;
    case MarginReader::NsePeak: return {{R::Custodial, open}, {R::TradingMember, open}, basis};
    case MarginReader::BseMg01: return {{R::TradingMember, open, CodeKey::Tmid}, {R::CpCode, open}};
    case MarginReader::Mcx: {
        QList<ResolveStep> s = r.shortBasis ? QList<ResolveStep>{{R::ShortCode, open}, {R::CpCode, open, CodeKey::Tmid}}
                                            : QList<ResolveStep>{{R::ClientCode, all}};
        if (r.settings.TmMasterMarginMap)
            s << ResolveStep{R::TradingMember, open, CodeKey::Tmid};
        return s;
    }
    // No step is needed: these rows all have the code "P", and applyOwnAccount gives them the
    // firm's own code afterwards.
    case MarginReader::BseMg02: return {};
    }
    return {};
}

// Says which codes are the firm's own account. The BSE, MCX and USE readers with an Equals rule
// compare one whole code; the readers left to the default go by a prefix.
OwnAccountRule ownAccountOf(MarginReader reader, const ImportRequest &r)
{
    using K = OwnAccountRule::Kind;
    switch (reader) {
    case MarginReader::NsePeak: return {K::None, QString()};
    case MarginReader::BseMg01: return {K::Equals, r.settings.BseOwnMemberCode};
    case MarginReader::Mcx: return {K::Equals, r.mcxMemberId};
    case MarginReader::Use: return {K::Equals, QStringLiteral("OWN")};
    case MarginReader::BseMg02: return {K::Equals, QStringLiteral("P")};
    default: return {K::ProPrefix, QString()};
    }
}

// A reader not named here falls to Exchange, which covers the NSE files, the peak file and the
// clearing corporation's MG18. Under None the file's contents are not compared with the trade
// date, and the rows take that date.
DateRule dateRuleOf(MarginReader reader)
{
    switch (reader) {
    case MarginReader::NclMg13: return DateRule::None;
    case MarginReader::Mcx:
    case MarginReader::Use: return DateRule::Strict;
    // The BSE MG13 file dates its first line only; MG01 and MG02 lines carry
    // no date that is read (their rows take the trade date).
    case MarginReader::BseMg13: return DateRule::FirstLine;
    case MarginReader::BseMg01:
    case MarginReader::BseMg02: return DateRule::None;
    default: return DateRule::Exchange;
    }
}

// Insert, delete and own-account update all use the table chosen here, so one import stays within
// one table. `agtm` moves the clearing corporation's files alone.
QString tableOf(MarginReader reader, const ImportRequest &r)
{
    switch (reader) {
    case MarginReader::NseInterestFutures: return QStringLiteral("CUMARGIN_INTFUT");
    case MarginReader::NsePeak: return QStringLiteral("CUPEAKMGN");
    case MarginReader::NclMg13:
    case MarginReader::NclMg18: return r.agtm ? QStringLiteral("CUMARGIN_AGTM") : QStringLiteral("CUMARGIN");
    default: return QStringLiteral("CUMARGIN");
    }
}

// The rows one import replaces.
QString importScope(const Plan &p, QVariantList &binds)
{
    binds << p.date << p.exchange << QString::fromLatin1(p.def->fileType);
    // The peak table names its date column TDATE, where the other margin tables have WDATE.
    if (p.def->reader == MarginReader::NsePeak)
        return QStringLiteral("TDATE = ? AND EXCHANGE = ? AND FILETYPE = ?");
    // Without the "P" test an MG02 import would delete the clients' MG13 rows, which share its
    // date, exchange and file type. The reverse holds: an MG13 import clears the "P" rows too.
    if (p.def->reader == MarginReader::BseMg02)
        return QStringLiteral("WDATE = ? AND EXCHANGE = ? AND FILETYPE = ? AND ACTUALCODE = 'P'");
    return QStringLiteral("WDATE = ? AND EXCHANGE = ? AND FILETYPE = ?");
}

// The scope has to cover the rows the insert writes, or a second import of the same file would
// double them.
int deleteImport(Database &db, const Plan &p)
{
    QVariantList binds;
    const QString where = importScope(p, binds);
    return db.exec(QStringLiteral("DELETE FROM {%1} WHERE %2").arg(p.table, where), binds);
}

QString rowsText(qint64 n, const char *done)
{
    return counted(n, QStringLiteral("margin row")) + QLatin1Char(' ') + QLatin1String(done);
}

// Ends this reader alone, so the run can go on with the next; a Refusal ends the run.
ImportOutcome stopped(const QString &text, const QString &title, Messages::Icon icon = Messages::Icon::Information)
{
    ImportOutcome o;
    o.kind = ImportOutcome::Kind::Stopped;
    o.text = text;
    o.title = title;
    o.icon = icon;
    return o;
}

ImportOutcome otherDate() { return stopped(QStringLiteral("File Does not Belong to Give Date!"), QStringLiteral("Validate")); }

// Checks a record's date where its layout carries one: the first record of
// another date stops the reader; any later one refuses the file.
std::optional<ImportOutcome> checkDate(const Fields &f, bool first, DateRule rule, const Plan &p, bool shortYear)
{
    if (rule == DateRule::None || (rule == DateRule::FirstLine && !first))
        return std::nullopt;
    const auto d = fileDate(f.raw(1), shortYear);
    // A first field that is no date means another day's file under the Exchange rule. Otherwise
    // f.date() is called for its refusal: the same text was just found to be no date, so `*d` is
    // not reached without a value.
    if (!d) {
        if (first && rule == DateRule::Exchange)
            return otherDate();
        f.date(1, "date", shortYear);
    }
    if (*d == p.date)
        return std::nullopt;
    // On the first record another date means the wrong file was picked, which stops this reader
    // quietly. Further down it means days mixed in one file, and the line is refused by number.
    if (first)
        return otherDate();
    f.refuse(QStringLiteral("the line is dated %1, not the trade date %2").arg(DateText::format(*d), DateText::format(p.date)));
}

// --- writing ---------------------------------------------------------------------

void number(db::BulkLoad &load, const Amount &v) { v.write(load); }

void insertMarginRows(Database &db, const Plan &p)
{
    // Counts the rows that will be written, so that as many serials are drawn as are used; dropped
    // rows take none.
    qsizetype n = 0;
    for (const MarginRow &r : p.rows)
        n += r.dropped ? 0 : 1;
    const QList<qint64> serials = drawSerials(db, n);
    // The calls below fill the columns by position, so this list and those calls must change
    // together.
    db::BulkLoad load(db, p.table,
                      {QStringLiteral("WDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("FILETYPE"), QStringLiteral("ACTUALCODE"),
                       QStringLiteral("CLIENTCD"), QStringLiteral("SLNO"), QStringLiteral("RECORDMIRROR"), QStringLiteral("MARGIN"),
                       QStringLiteral("INITMARGIN"), QStringLiteral("MTMVALUE"), QStringLiteral("TOTALMGN"), QStringLiteral("SPLMGN"),
                       QStringLiteral("SPLMGN1"), QStringLiteral("MTMLOSS"), QStringLiteral("PEAKMGN"),
                       QStringLiteral("NET_BUY_PREMIUM"), QStringLiteral("TMID"), QStringLiteral("CMID"), QStringLiteral("REGMGN")});
    const QString fileType = QString::fromLatin1(p.def->fileType);
    qsizetype i = 0;
    for (const MarginRow &r : p.rows) {
        if (r.dropped)
            continue;
        load.beginRow(r.line);
        load.date(p.date);
        load.text(p.exchange);
        load.text(fileType);
        load.text(r.actualCode);
        load.text(r.clientCd);
        // `i` moves on for written rows alone, so the serials follow the order of the file without
        // gaps from dropped rows.
        load.integer(serials.at(i++));
        load.text(r.recordMirror);
        number(load, r.margin);
        number(load, r.initMargin);
        number(load, r.mtmValue);
        number(load, r.totalMgn);
        number(load, r.splMgn);
        number(load, r.splMgn1);
        number(load, r.mtmLoss);
        number(load, r.peakMgn);
        number(load, r.netBuyPremium);
        load.text(r.tmid);
        load.text(r.cmid);
        number(load, r.regMgn);
    }
    load.finish();
}

void insertPeakRows(Database &db, const Plan &p)
{
    // Exchange comes before date here, the other way round from insertMarginRows; the calls below
    // follow this list.
    db::BulkLoad load(db, QStringLiteral("CUPEAKMGN"),
                      {QStringLiteral("EXCHANGE"), QStringLiteral("TDATE"), QStringLiteral("ACTUALCODE"), QStringLiteral("CLIENTCODE"),
                       QStringLiteral("PEAKMGN"), QStringLiteral("FILETYPE"), QStringLiteral("CMCODE"), QStringLiteral("FILERECORD")});
    for (const PeakRow &r : p.peaks) {
        load.beginRow(r.line);
        load.text(p.exchange);
        load.date(p.date);
        load.text(r.actualCode);
        load.text(r.clientCd);
        number(load, r.peak);
        // Must equal the file type of NsePeak in kReaders, because deleteImport finds the rows of
        // an earlier import by it.
        load.text(QStringLiteral("PKM"));
        load.text(r.cmCode);
        load.text(r.record);
    }
    load.finish();
}

// The member pointer picks the column. Absent amounts are passed over, and dropped rows are
// included, which addBseOwnMemberRow depends on.
Decimal sumOf(const QList<MarginRow> &rows, const QString &code, Amount MarginRow::*column)
{
    Decimal s;
    for (const MarginRow &r : rows)
        if (r.actualCode == code && r.*column)
            s += *(r.*column);
    return s;
}

// The firm's own margin at BSE: its member total in MG01 less the sum of its
// clients' rows in MG13, kept as one MG13 row of its own member code. The
// row a former run added is replaced, never counted among the clients.
void addBseOwnMemberRow(Database &db, const Plan &p)
{
    const QString own = p.bseOwnMember;
    // Has to run before the sums, or the row of an earlier run would be counted in. That row is
    // known by its empty RECORDMIRROR, which the INSERT at the end leaves out, while rows loaded
    // from a file carry their record.
    db.exec(QStringLiteral("DELETE FROM {CUMARGIN} WHERE WDATE = ? AND EXCHANGE = 'BSE' AND FILETYPE = 'MG13' "
                           "AND ACTUALCODE = ? AND RECORDMIRROR IS NULL"),
            {p.date, own});
    // Reads the MG13 rows already stored, so the MG13 file has to go in before MG01, as readersFor
    // orders them. A later MG13 import deletes the row made here with the rest, and MG01 must then
    // run again.
    auto q = db.query(QStringLiteral("SELECT COUNT(*), SUM(MARGIN), SUM(INITMARGIN), SUM(SPLMGN1), SUM(NET_BUY_PREMIUM) "
                                     "FROM {CUMARGIN} WHERE WDATE = ? AND EXCHANGE = 'BSE' AND FILETYPE = 'MG13'"),
                      {p.date});
    q.next();
    const qint64 clientRows = q.integer(0);
    qint64 memberRows = 0;
    // plan() marked the member's own lines as dropped, so they are not in the table, but they
    // remain in p.rows and are counted and summed from there.
    for (const MarginRow &r : p.rows)
        memberRows += r.actualCode == own ? 1 : 0;
    if (clientRows == 0 && memberRows == 0)
        return;
    // A member total of 5000 against client rows of 3200 gives 1800. The size of the difference is
    // kept, so 3000 against 3200 gives 200.
    const Decimal margin = (sumOf(p.rows, own, &MarginRow::margin) - q.decimal(1)).abs();
    const Decimal init = (sumOf(p.rows, own, &MarginRow::initMargin) - q.decimal(2)).abs();
    const Decimal mtm = (sumOf(p.rows, own, &MarginRow::mtmValue) - q.decimal(3)).abs();
    const Decimal nbp = (sumOf(p.rows, own, &MarginRow::netBuyPremium) - q.decimal(4)).abs();
    db.exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, ACTUALCODE, TMID, MARGIN, INITMARGIN, MTMVALUE, NET_BUY_PREMIUM, "
                           "SPLMGN1, SLNO, FILETYPE, EXCHANGE) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, 'MG13', 'BSE')"),
            {p.date, own, own, QVariant::fromValue(margin), QVariant::fromValue(init), QVariant::fromValue(mtm),
             QVariant::fromValue(nbp), db.nextSequence()});
}

// Puts the firm's own code on its own-account rows. The update goes by date and exchange without
// the file type, so it also reaches rows of the day that other files brought.
void applyOwnAccount(Database &db, const Plan &p)
{
    // The condition appends its own values to these three, so it has to stay the last part of the
    // WHERE.
    QVariantList binds{p.proCode, p.date, p.exchange};
    const QString condition = p.own.condition(binds);
    if (condition.isEmpty())
        return;
    db.exec(QStringLiteral("UPDATE {%1} SET CLIENTCD = ? WHERE WDATE = ? AND EXCHANGE = ? AND %2").arg(p.table, condition), binds);
}

// --- reading ---------------------------------------------------------------------

std::variant<Plan, ImportOutcome> plan(Database &db, const ReaderDef &def, const ImportRequest &r)
{
    // Settles the scope first, since a deletion needs nothing more, and then reads the file.
    // Whatever can be wrong with the file comes up here, before importMarginFile deletes a row.
    Plan p;
    p.def = &def;
    p.table = tableOf(def.reader, r);
    p.exchange = def.exchange ? QString::fromLatin1(def.exchange) : r.exchange;
    p.date = r.tradeDate;
    p.own = ownAccountOf(def.reader, r);
    p.proCode = r.proCode;
    p.bseOwnMember = r.settings.BseOwnMemberCode;

    // Stands before the deletion's return, so a path to an "F_" file stops a deletion too. The
    // test minds upper and lower case.
    if (def.nameTest && QFileInfo(r.path).fileName().startsWith(QLatin1String("F_")))
        return stopped(QStringLiteral("Wrong File Selected"), QStringLiteral("Alert"));
    if (!p.date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    // Returns before the path is looked at, so a day can be deleted when its file is gone.
    if (r.deleteOnly)
        return p;
    // The code marks the member's own lines and is written into the added row's member column,
    // held to 5 characters like the member codes read from files. A deletion does not need it and
    // has returned by now.
    if (def.reader == MarginReader::BseMg01 && (p.bseOwnMember.isEmpty() || p.bseOwnMember.size() > 5))
        throw Refusal(QStringLiteral("The firm's own member code at BSE (company setting BseOwnMemberCode) is %1; "
                                     "the MG01 file cannot be imported without it.")
                          .arg(p.bseOwnMember.isEmpty() ? QStringLiteral("not set") : QStringLiteral("longer than 5 characters")),
                      r.box);
    const MissingFileWords missing(QStringLiteral("File does not exist"));
    if (r.path.isEmpty())
        return stopped(missing.words(), QStringLiteral("Import"), Messages::Icon::Critical);
    if (auto refusal = fileToReadRefusal(r.path, missing)) {
        // nothing there stops this reader and the run goes on; what another
        // put in its place ends the run
        if (!QFileInfo::exists(r.path))
            return stopped(refusal->text(nothingImported()), QStringLiteral("Import"), Messages::Icon::Critical);
        throw Refusal(refusal->text(nothingImported()), r.box, QStringLiteral("Import"), Messages::Icon::Critical);
    }

    const MarginFile file = MarginFile::read(r.path, missing, r.box);
    // Keeps the bytes alive after `file` ends with this function. The copy shares the buffer, so
    // the rows' record views stay valid as long as the Plan does.
    p.source = file.bytes();
    // A file of nothing but its heading is refused like an empty one; going on would delete the
    // day's rows and load none.
    if (file.lineCount() <= def.headingLines)
        file.refuseFile(def.headingLines ? QStringLiteral("the file holds no record after its heading line")
                                         : QStringLiteral("the file is empty"));
    const DateRule dates = dateRuleOf(def.reader);
    const bool shortYear = r.settings.BseMarginShortDate && def.reader == MarginReader::BseMg13;
    // Empty when the reader has no code list or the exchange has none stored; in both cases no
    // line is passed over for its code.
    const QSet<QString> codes = def.codeList ? marginCodes(db, p.exchange) : QSet<QString>();
    const int codeField = def.reader == MarginReader::NclMg13 ? 10 : 2;
    const auto report = [&](const QString &status) {
        if (r.progress)
            r.progress(status, p.count);
    };

    if (def.reader == MarginReader::NsePeak)
        p.peaks.reserve(file.lineCount());
    else
        p.rows.reserve(file.lineCount());
    for (qint64 n = def.headingLines + 1; n <= file.lineCount(); ++n) {
        const Fields f(file, n);
        if (file.line(n).trimmed().isEmpty()) {
            // A blank line is no record; only the MGTM file has lines to pass over.
            if (def.reader == MarginReader::NclMg13)
                continue;
            f.refuse(QStringLiteral("the line is empty"));
        }
        if (def.reader == MarginReader::NclMg13) {
            // Only the records of kind "P" that name a client are margins of clients.
            if (f.raw(6) != "P" || f.raw(10).isEmpty())
                continue;
        } else if (def.reader == MarginReader::BseMg02) {
            // Without this a line of one field would count as "not P" and be passed over in
            // silence, since a field beyond the last reads as empty.
            f.need(2, "MG02");
        }
        if (const auto stop = checkDate(f, n == def.headingLines + 1, dates, p, shortYear))
            return *stop;
        if (def.reader == MarginReader::BseMg02 && f.raw(2) != "P")
            continue;
        ++p.count;
        // Reports once every 4096 records to keep the callback cheap on large files.
        if (p.count % 4096 == 0)
            report(QStringLiteral("IMPORTING FILE"));
        // Comes before the parsing, so a bad amount on a line of a code not in the list does not
        // refuse the file. The field is compared in upper case, so the stored codes have to be in
        // upper case to match.
        if (!codes.isEmpty() && !codes.contains(f.trimmed(codeField).toUpper()))
            continue;
        if (def.reader == MarginReader::NsePeak) {
            f.need(4, "peak margin");
            PeakRow row;
            row.line = n;
            row.cmCode = code(f, 2, 10, "clearing member");
            row.actualCode = code(f, 3, 20, "client code");
            // The peak column is wider than the others: 14 whole digits and 4 places.
            row.peak = converted(f, 4, "peak margin", 14, 4);
            row.record = QString::fromLatin1(file.line(n));
            if (row.record.size() > 500)
                f.refuse(QStringLiteral("the line is longer than 500 characters"));
            p.peaks.push_back(std::move(row));
            continue;
        }
        MarginRow &row = p.rows.emplace_back(); // built in place: its amounts are never copied
        row.line = n;
        row.recordMirror = file.line(n);
        switch (def.reader) {
        case MarginReader::NclMg13:
            parseNclMg13(row, f);
            // Keeps up to 120 bytes from offset 39: a line of 200 bytes gives 120 and one of 100
            // gives 61. The size test is needed because sliced() may not start or end beyond the
            // line.
            row.recordMirror = row.recordMirror.size() > 39
                                   ? row.recordMirror.sliced(39, std::min<qsizetype>(120, row.recordMirror.size() - 39))
                                   : QByteArrayView();
            break;
        case MarginReader::NclMg18: parseNclMg18(row, f); break;
        case MarginReader::BseMg01: parseBseMg01(row, f, r.newFormat); break;
        case MarginReader::Mcx: parseMcx(row, f, r.mcxCir728, r.newFormat); break;
        case MarginReader::Use: parseUse(row, f); break;
        case MarginReader::BseMg13: parseBseMg13(row, f, r.newFormat); break;
        case MarginReader::BseMg02: parseBseMg02(row, f, r.newFormat); break;
        default: parseNse(row, f, def.reader, r.newFormat); break;
        }
    }
    report(QStringLiteral("UPDATING CLIENT CODE"));
    const CodeResolver resolver(db, p.exchange, stepsOf(def.reader, r), r.settings.NseOwnMemberCode);
    // One of the two lists is empty, so the pair of calls serves both kinds of reader.
    resolver.resolveAll(p.rows);
    resolver.resolveAll(p.peaks);
    // The MG01 lines of the firm's own code become its own-member row.
    if (def.reader == MarginReader::BseMg01)
        for (MarginRow &row : p.rows)
            row.dropped = row.dropped || row.actualCode == p.bseOwnMember;
    return p;
}

} // namespace

// Picks the readers from a table by exchange, ticked options and filled boxes, and gives them in
// the table's order, which the BSE files depend on.
QList<ReaderCall> readersFor(const ImportChoices &c)
{
    // Bits, so that one table row can ask for or bar several options at once.
    enum Flag { None = 0, Mg02 = 1, IntFut = 2, Ncl = 4 };
    struct Row {
        const char *exchange;
        int when;      // options that must be ticked
        int unless;    // options that must not be
        const char *box;
        bool needsPath; // runs only when its box holds a path
        MarginReader reader;
    };
    // In the order the readers run.
    static const Row table[] = {
        {"NSE", IntFut, None, "Text3", false, MarginReader::NseInterestFutures},
        {"NSE", Ncl, IntFut, "Text3", true, MarginReader::NclMg13},
        {"NSE", None, IntFut | Ncl, "Text3", true, MarginReader::NseMg13},
        {"NSE", Ncl, IntFut, "Text5", true, MarginReader::NclMg18},
        {"NSE", None, IntFut | Ncl, "Text5", true, MarginReader::NseMg18},
        {"NSE", None, IntFut, "Text7", true, MarginReader::NseMg17},
        {"NSE", None, IntFut, "Text6", true, MarginReader::NseMg16},
        {"NSE", None, IntFut, "Text8", true, MarginReader::NseMg12},
        {"NSE", None, IntFut, "Text9", true, MarginReader::NsePeak},
        {"MCX", None, None, "Text3", false, MarginReader::Mcx},
        {"USE", None, None, "Text3", false, MarginReader::Use},
        {"BSE", Mg02, None, "Text3", false, MarginReader::BseMg02},
        {"BSE", None, Mg02, "Text3", false, MarginReader::BseMg13},
        {"BSE", None, Mg02, "Text5", true, MarginReader::BseMg01},
    };
    const int ticked = (c.bseMg02 ? Mg02 : 0) | (c.interestFutures ? IntFut : 0) | (c.nclFormat ? Ncl : 0);
    QList<ReaderCall> out;
    for (const Row &row : table) {
        // With the clearing corporation's format ticked, `ticked` is 4: NclMg13 asks for 4 and
        // runs, NseMg13 bars it and does not. Interest futures (2) are barred by the other NSE
        // rows, so that reader then runs alone.
        if (c.exchange != QLatin1String(row.exchange) || (ticked & row.when) != row.when || (ticked & row.unless) != 0)
            continue;
        const QString box = QString::fromLatin1(row.box);
        // A reader that does not need its path is listed even with an empty box; plan() then
        // answers that the file does not exist instead of the run passing it over unnoticed.
        if (row.needsPath && c.paths.value(box).trimmed().isEmpty())
            continue;
        out << ReaderCall{row.reader, box};
    }
    return out;
}

QString fileTypeOf(MarginReader reader) { return QString::fromLatin1(defOf(reader).fileType); }

// The codes are taken as stored. An empty set tells plan() to limit nothing, not to store nothing.
QSet<QString> marginCodes(Database &db, const QString &exchange)
{
    QSet<QString> out;
    auto q = db.query(QStringLiteral("SELECT BRANCHCODE FROM {CUBRANCHFILE} WHERE RECORDTYPE = 'M' AND EXCHANGE = ? "
                                     "AND BRANCHCODE IS NOT NULL"),
                      {exchange});
    while (q.next())
        out.insert(q.text(0));
    return out;
}

// Works in two halves: plan() reads without the day's lock, so a long file keeps no other operator
// waiting, and the transaction then replaces the day's rows as a whole. An exception in the second
// half leaves the earlier import in place.
ImportOutcome importMarginFile(Database &db, MarginReader reader, const ImportRequest &request)
{
    const ReaderDef &def = defOf(reader);
    auto planned = plan(db, def, request); // NOLINT: the plan is moved out, never copied
    if (auto *o = std::get_if<ImportOutcome>(&planned))
        return *o;
    // Refers into `planned`, which must live to the end of the function because the load reads the
    // record views from it.
    const Plan &p = std::get<Plan>(planned);

    ImportOutcome out;
    if (request.deleteOnly) {
        db::Transaction tx(db);
        // Takes the same day lock as an import, so a deletion does not run in the middle of one.
        LockDay(db, DayRun::MarginImport, p.exchange, p.date, request.user);
        const int deleted = deleteImport(db, p);
        tx.commit();
        out.kind = ImportOutcome::Kind::Deleted;
        out.count = deleted;
        // An empty day was once "deleted successfully" too.
        out.text = deleted == 0 ? QStringLiteral("No %1 margin rows of %2 of %3: nothing to delete")
                                      .arg(QString::fromLatin1(def.fileType), p.exchange, DateText::format(p.date))
                                : DeletedText + QLatin1Char('\n') + rowsText(deleted, "deleted");
        out.title = QStringLiteral("Message");
        return out;
    }

    db::Transaction tx(db);
    // The day's margin runs one at a time: another operator's import of the
    // day ends first and its rows go as an earlier import's do.
    LockDay(db, DayRun::MarginImport, p.exchange, p.date, request.user);
    // After the lock, so that rows another operator's import has just committed are deleted as
    // well, not doubled.
    deleteImport(db, p);
    if (reader == MarginReader::NsePeak) {
        insertPeakRows(db, p);
    } else {
        // The order counts: the rows first, then the BSE member row made from stored sums, then
        // the own-account update, which has to find that row to give it a client code.
        insertMarginRows(db, p);
        if (reader == MarginReader::BseMg01)
            addBseOwnMemberRow(db, p);
        applyOwnAccount(db, p);
    }
    // The day's rows are new to the planner; the posting that follows reads them.
    db.refreshStatistics(p.table);
    // Read back after the load, in the same transaction. For CUMARGIN, blankClientCodes answers
    // the same question.
    if (reader == MarginReader::NsePeak) {
        auto q = db.query(QStringLiteral("SELECT ACTUALCODE FROM {CUPEAKMGN} WHERE TDATE = ? AND EXCHANGE = ? "
                                         "AND CLIENTCODE IS NULL ORDER BY ACTUALCODE"),
                          {p.date, p.exchange});
        while (q.next())
            out.missingCodes << q.text(0);
    }
    tx.commit();

    out.text = ImportedText + QLatin1Char('\n') + rowsText(p.count, "imported");
    out.title = QStringLiteral("Message");
    out.quietable = def.quietable;
    out.count = p.count;
    return out;
}

// Covers every file type of the day in CUMARGIN, in serial order. A code with several open rows
// appears once for each of them.
QStringList blankClientCodes(Database &db, const QDate &tradeDate, const QString &exchange)
{
    return db.texts(QStringLiteral("SELECT ACTUALCODE FROM {CUMARGIN} WHERE WDATE = ? AND EXCHANGE = ? AND CLIENTCD IS NULL "
                                   "ORDER BY SLNO"),
                    {tradeDate, exchange});
}

// The keys are the box names that readersFor looks up. An exchange without a branch here, such as
// USE, gets no proposals.
QHash<QString, QString> defaultMarginPaths(const QString &exchange, const QDate &date, const MarginSettings &s)
{
    QString folder = s.folderOf(exchange);
    // Adds a separator where the folder lacks one, so "D:/in" becomes "D:/in/". An empty folder
    // stays empty; a slash there would point the bare file name at the root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    const QString ddmmyyyy = date.toString(QStringLiteral("ddMMyyyy"));
    const QString yyyymmdd = date.toString(QStringLiteral("yyyyMMdd"));
    QHash<QString, QString> out;
    if (exchange == NSE) {
        // Shared end of the NSE names: with member code 12345 the MG13 box gets X_MG13_12345_
        // followed by day, month and year and ".lis".
        const QString tail = QLatin1Char('_') + s.NseOwnMemberCode + QLatin1Char('_') + ddmmyyyy + QStringLiteral(".lis");
        out.insert(QStringLiteral("Text3"), folder + QStringLiteral("X_MG13") + tail);
        out.insert(QStringLiteral("Text5"), folder + QStringLiteral("X_MG18") + tail);
        out.insert(QStringLiteral("Text7"), folder + QStringLiteral("X_MG17") + tail);
        out.insert(QStringLiteral("Text6"), folder + QStringLiteral("X_MG16") + tail);
    } else if (exchange == BSE) {
        const QString tail = QLatin1Char('_') + s.BseOwnMemberCode + QLatin1Char('_') + ddmmyyyy + QStringLiteral(".CSV");
        out.insert(QStringLiteral("Text3"), folder + QStringLiteral("BFX_MGTM") + tail);
        out.insert(QStringLiteral("Text5"), folder + QStringLiteral("BFX_MG01") + tail);
    } else if (exchange == MCX) {
        // These names carry the date with the year first and no member code, unlike the NSE and
        // BSE names.
        out.insert(QStringLiteral("Text3"), folder + QStringLiteral("MSEI_MARGIN_4_") + yyyymmdd + QStringLiteral(".CSV"));
        out.insert(QStringLiteral("Text5"), folder + QStringLiteral("MSEI_MSC_") + yyyymmdd + QStringLiteral(".CSV"));
    }
    return out;
}

ExchangeImportDefaults importDefaults(Database &db, const QString &exchange)
{
    ExchangeImportDefaults d;
    auto q = db.query(QStringLiteral("SELECT PROCODE, COALESCE(DEFTRADEIMPORTBASIS, 'A') FROM {CUPARA} WHERE EXCHANGE = ?"),
                      {exchange});
    // An exchange without a row keeps the defaults of the struct.
    if (q.next()) {
        d.proCode = q.text(0);
        // Any stored basis other than "A" selects the short codes; the COALESCE makes an empty one
        // count as "A".
        d.shortBasis = q.text(1) != QLatin1String("A");
    }
    return d;
}

} // namespace kovra::margin
