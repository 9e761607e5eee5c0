/*
 * Reads a currency stamp duty file into CUSTAMPFILE, cancels such an import, and compares the
 * file's stamp with the billed stamp. An import picks a layout, turns each record line into one or
 * two rows, gives each row its state code and client account, and bulk-loads it, all inside one
 * transaction that first deletes the rows of the same date, exchange and file type. Any refusal is
 * thrown as an exception before the commit. Codes without an account do not stop the import: they
 * are committed and returned as a list. The day lock must be held before the posted check is
 * repeated and anything is deleted.
 */
#include "charges/StampFiles.h"

#include "charges/BillRecord.h"
#include "clients/CodeResolution.h"
#include "clients/CodeResolver.h"
#include "common/DayLock.h"
#include "common/PostedBy.h"
#include "common/ExchangeParams.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/LineReader.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QHash>
#include <QSet>

#include <map>

namespace kovra::charges {

using db::Database;

namespace stampfiles_detail {

const QString WrongDateText = QStringLiteral("File Does not belong to Given Date!");
const QString ClientMissing = QStringLiteral("Client Code Missing");
const QString MemberMissing = QStringLiteral("TM Code Missing");

// One row of CUSTAMPFILE as a line of the file gives it.
struct StampRow {
    qint64 line = 0;
    QString recordType;
    // An invalid date means the field was empty or the layout has none; bindDate writes it as
    // null.
    QDate stampDate, dueDate, expiry;
    QString clg, tm, org, instrument, symbol, optionType, caLevel, state, stateCode, client;
    // An unset number is kept apart from zero, so that an empty field reaches the table as null
    // and not as 0.
    std::optional<Decimal> strike, buyQty, buyValue, total;
};

// The fields of one line, read with the line's number in every refusal.
class LineFields {
public:
    // Only a reference to the split fields is kept, so an object is good for one line: the next
    // split changes what it reads.
    LineFields(const Fields &f, qint64 line) : m_f(f), m_line(line) {}

    // The width is that of the target column; a longer text is refused with its line and field
    // rather than cut short.
    QString text(int i, int width) const
    {
        const QString t = latin1(raw(i));
        if (t.size() > width)
            throw refuse(i, QStringLiteral("\"%1\" is longer than %2 characters").arg(t).arg(width));
        return t;
    }
    QDate date(int i) const
    {
        const auto d = parseDate(raw(i));
        if (!d)
            throw refuse(i, QStringLiteral("\"%1\" is no date").arg(latin1(raw(i))));
        return *d;
    }
    // Only a blank field gives the invalid date. Text that is present but does not parse is still
    // refused by date().
    QDate optionalDate(int i) const { return trimmedView(raw(i)).isEmpty() ? QDate() : date(i); }
    // A number kept to the column's places, rounded as the database rounds.
    // A number kept to the column's places, rounded as the database rounds;
    // one too large for the column's digits is refused.
    std::optional<Decimal> number(int i, int places = 2, int digits = 14) const
    {
        if (trimmedView(raw(i)).isEmpty())
            return std::nullopt;
        const auto v = parseDecimal(raw(i));
        if (!v)
            throw refuse(i, QStringLiteral("\"%1\" is no number").arg(latin1(raw(i))));
        // Rounding comes before the size check because it can add a digit: with 14 digits and 2
        // places, 12 whole digits fit, yet 999999999999.995 becomes 1000000000000.00, which has 13
        // and is refused.
        const Decimal kept = v->roundHalfAway(places);
        if (kept.wholeDigits() > digits - places)
            throw refuse(i, QStringLiteral("\"%1\" is too large").arg(latin1(raw(i))));
        return kept;
    }
    // An amount the line must give.
    Decimal amount(int i) const
    {
        // The same size as the optional totals, 18 digits with 4 places and so at most 14 whole
        // digits, but here an empty field is refused instead of stored as null.
        const auto v = number(i, 4, 18);
        if (!v)
            throw refuse(i, QStringLiteral("the stamp amount is empty"));
        return *v;
    }
    qint64 line() const { return m_line; }
    Refusal refuse(int i, const QString &why) const
    {
        // The reason is filled in last, so a percent marker inside text quoted from the file is
        // not taken for a placeholder of this message.
        return Refusal(QStringLiteral("Line %1 of the stamp file, field %2: %3. Nothing was imported.").arg(m_line).arg(i).arg(why),
                       QStringLiteral("Text1"));
    }

private:
    // Field numbers count from 1, as the refusals show them to the user, hence the i - 1 below. A
    // line that is too short is refused only when a field it lacks is asked for, so lines may end
    // early in fields no layout reads.
    QByteArrayView raw(int i) const
    {
        if (i > m_f.size())
            throw Refusal(QStringLiteral("Line %1 of the stamp file has %2 fields; field %3 is missing. Nothing was imported.")
                              .arg(m_line)
                              .arg(m_f.size())
                              .arg(i),
                          QStringLiteral("Text1"));
        return m_f[i - 1];
    }
    const Fields &m_f;
    qint64 m_line;
};

// The contract columns, fields `first` to `first` + 11 of the NSE layouts.
StampRow nseContract(const LineFields &f)
{
    StampRow r;
    r.recordType = QStringLiteral("30");
    r.stampDate = f.date(2);
    r.tm = f.text(3, 20);
    r.org = f.text(4, 18);
    r.instrument = f.text(5, 6);
    r.symbol = f.text(6, 10);
    r.expiry = f.optionalDate(7);
    r.strike = f.number(8, 2, 9);
    r.optionType = f.text(9, 2);
    r.caLevel = f.text(10, 6);
    r.buyQty = f.number(11);
    r.buyValue = f.number(12);
    r.total = f.number(13, 4, 18);
    return r;
}

// The rows of one line in a layout, into `out` (none for a record type it does not name).
int rowsOf(StampLayout layout, const QString &fileType, const QByteArrayView type, const LineFields &f, StampRow (&out)[2])
{
    int n = 0;
    StampRow r;
    switch (layout) {
    case StampLayout::Nse01:
        if (type == "10") {
            r.recordType = QStringLiteral("10");
            r.stampDate = f.date(2);
            r.tm = f.text(3, 20);
            r.total = f.amount(4);
        } else if (type == "20") {
            r.recordType = QStringLiteral("20");
            r.stampDate = f.date(2);
            r.tm = f.text(3, 20);
            r.org = f.text(4, 18);
            r.total = f.amount(5);
            r.state = f.text(6, 35).toUpper();
        } else if (type == "30") {
            r = nseContract(f);
        } else {
            return 0;
        }
        break;
    case StampLayout::Nse02:
        // Here the types are shifted by one level against the other NSE layout: line types 10, 20,
        // 30 and 40 are stored as 11, 10, 20 and 30.
        if (type == "10") {
            r.recordType = QStringLiteral("11");
            r.stampDate = f.date(2);
            r.dueDate = f.optionalDate(3);
            r.clg = f.text(4, 10);
            r.total = f.number(5, 4, 18);
        } else if (type == "20") {
            r.recordType = QStringLiteral("10");
            r.stampDate = f.date(2);
            r.tm = f.text(3, 20);
            r.total = f.number(4, 4, 18);
        } else if (type == "30") {
            r.recordType = QStringLiteral("20");
            r.stampDate = f.date(2);
            r.tm = f.text(3, 20);
            r.org = f.text(4, 18);
            r.total = f.number(5, 4, 18);
            r.state = f.text(6, 35).toUpper();
        } else if (type == "40") {
            r = nseContract(f);
        } else {
            return 0;
        }
        break;
    case StampLayout::Bse01:
    case StampLayout::Bse02:
        // A BSE member total is stored as record type 20 with no client code in `org`, so the
        // queries on the client level pick up member totals for BSE.
        if (type == "10") {
            r.recordType = QStringLiteral("20");
            r.stampDate = f.date(2);
            r.tm = f.text(3, 20);
            r.total = f.amount(5);
        } else if (type == "20") {
            r.recordType = QStringLiteral("30");
            r.stampDate = f.date(2);
            r.clg = f.text(3, 10);
            r.tm = f.text(4, 20);
            r.org = f.text(5, 18);
            r.instrument = f.text(7, 6);
            const QString symbolField = f.text(8, 16);
            // The last six characters of the field are cut off to leave the symbol, so fewer than
            // six cannot be split. A 12-character field leaves 6, and the full 16 leave 10, the
            // width the other layouts allow for a symbol. The expiry itself is taken from field 9.
            if (symbolField.size() < 6)
                throw f.refuse(8, QStringLiteral("\"%1\" holds no symbol and expiry").arg(symbolField));
            r.symbol = symbolField.left(symbolField.size() - 6);
            r.expiry = f.date(9);
            r.strike = f.number(10, 2, 9);
            r.optionType = f.text(11, 2);
            // BSE leaves the option type empty on some contracts; they are stored as FX so that
            // the column is filled.
            if (r.optionType.isEmpty())
                r.optionType = QStringLiteral("FX");
            r.buyQty = f.number(13);
            r.buyValue = f.number(14);
            r.total = f.number(19, 4, 18);
        } else {
            return 0;
        }
        break;
    case StampLayout::Standard: {
        // In the standard layout the member total has a different line type by file type: 10 for
        // CM, 20 for any other. The type that is not the chosen one falls through to the final
        // branch and gives no row.
        const QByteArrayView member = fileType == QLatin1String("CM") ? "10" : "20";
        if (type == member) {
            r.recordType = QStringLiteral("10");
            r.stampDate = f.date(8);
            r.tm = f.text(7, 20);
            r.total = f.amount(33);
        } else if (type == "30") {
            // One line of this type holds both levels, so it gives two rows: a client row (20)
            // with the state and a contract row (30) with the instrument. Both carry the full
            // amount of field 33, so a sum must be limited to one record type or it counts the
            // stamp twice.
            StampRow client;
            client.recordType = QStringLiteral("20");
            client.stampDate = f.date(8);
            client.tm = f.text(7, 20);
            client.org = f.text(10, 18);
            client.total = f.amount(33);
            client.state = f.text(11, 35).toUpper();
            client.line = f.line();
            // The client row goes out first; the contract row follows at the common end of the
            // function, which makes n 2.
            out[n++] = client;
            r.recordType = QStringLiteral("30");
            r.stampDate = client.stampDate;
            r.tm = client.tm;
            r.org = client.org;
            r.instrument = f.text(12, 6);
            r.symbol = f.text(15, 10);
            r.expiry = f.optionalDate(17);
            r.strike = f.number(18, 2, 9);
            r.optionType = f.text(19, 2);
            r.caLevel = f.text(13, 6);
            r.buyQty = f.number(20);
            r.buyValue = f.number(21);
            r.total = client.total;
        } else {
            return 0;
        }
        break;
    }
    }
    // Each slot of `out` is assigned as a whole row, so nothing of an earlier line stays behind
    // when the caller reuses the array.
    r.line = f.line();
    out[n++] = std::move(r);
    return n;
}

// These lines are skipped by their position in the file, so a blank line among them counts as one
// of them.
int headerLines(StampLayout layout)
{
    switch (layout) {
    case StampLayout::Bse01:
    case StampLayout::Bse02: return 1;
    case StampLayout::Standard: return 2;
    default: return 0;
    }
}

// Counts from 1 and must agree with the field rowsOf reads as the stamp date in the same layout,
// since the first record is checked through this number before its type is looked at.
int dateField(StampLayout layout) { return layout == StampLayout::Standard ? 8 : 2; }

// Reads the file line by line, handing each row to `sink`; refuses a file
// of another date and any bad line. With `firstLineOnly`, only the file's
// date is checked. Returns the record lines read.
qint64 readStampFile(const StampImportRequest &rq, StampLayout layout, bool firstLineOnly,
                     const std::function<void(StampRow &)> &sink)
{
    LineReader in(rq.path, MissingFileWords::named());
    if (!in.isOpen())
        throw Refusal(notOpenedText(in.refusal(), nothingImported(),
                                    QStringLiteral("The stamp file %1 cannot be opened: %2").arg(rq.path, in.errorString())),
                      QStringLiteral("Text1"));
    // Counts the non-blank lines after the headers, including those whose record type gives no
    // row, so it can differ from the number of rows loaded in either direction.
    qint64 lines = 0;
    Fields f;
    StampRow rows[2];
    const int headers = headerLines(layout);
    bool first = true;
    // A line beyond the reader's limit ends the whole import through this exception instead of
    // being skipped or cut.
    while (in.next([](const LineTooLong &e) {
        throw Refusal(QStringLiteral("%1. Nothing was imported.").arg(e.message()), QStringLiteral("Text1"));
    })) {
        if (in.lineNumber() <= headers)
            continue;
        if (isBlank(in.line()))
            continue; // a blank line (often the last) holds no record
        ++lines;
        f.split(in.line(), ',');
        const LineFields fields(f, in.lineNumber());
        if (first) {
            first = false;
            // The first record's date is the file's date, whatever its record type.
            if (f.size() >= dateField(layout)) {
                const auto d = parseDate(f[dateField(layout) - 1]);
                // Only a date that parses and differs is refused here. A missing or unreadable one
                // goes on to rowsOf, which names the line and field if the record type is one it
                // reads.
                if (d && *d != rq.tradeDate)
                    throw Refusal(WrongDateText, QStringLiteral("Text3"));
            }
            // A cancel stops here at the first record, so the sink is not called and may be empty.
            if (firstLineOnly)
                return lines;
        }
        const int n = rowsOf(layout, rq.fileType, f[0], fields, rows);
        for (int i = 0; i < n; ++i) {
            StampRow &r = rows[i];
            // Checked for each row and not just the first record: the delete and the later queries
            // go by trade date, so a row of another date would be left behind by a repeated import
            // or a cancel.
            if (r.stampDate != rq.tradeDate)
                throw Refusal(QStringLiteral("Line %1 of the stamp file is of %2, not of the trade date %3. Nothing was imported.")
                                  .arg(r.line)
                                  .arg(DateText::format(r.stampDate), DateText::format(rq.tradeDate)),
                              QStringLiteral("Text3"));
            sink(r);
        }
    }
    // An import of a file without records is refused, which keeps the earlier rows from being
    // replaced by nothing. In a date-only run the function returns 0 instead.
    if (first && !firstLineOnly)
        throw Refusal(QStringLiteral("The stamp file %1 holds no record.").arg(rq.path), QStringLiteral("Text1"));
    return lines;
}

// The two layouts whose rows are resolved through the trading member first, and where an account
// found that way is not overwritten by the pro account except for the firm's own NSE member code.
bool isMemberLayout(StampLayout layout) { return layout == StampLayout::Nse02 || layout == StampLayout::Bse02; }

// Looked up for one layout only; the others get an empty string, which StampCoder::code reads as
// no own member known.
QString nseOwnMember(Database &db, StampLayout layout)
{
    return layout == StampLayout::Nse02 ? GetTradingMemberId(db, QStringLiteral("NSE")).trimmed() : QString();
}

QList<clients::ResolveStep> resolveSteps(const StampImportRequest &rq, StampLayout layout)
{
    using namespace clients;
    const CodeRule byClient = rq.basis == ImportBasis::ShortCode ? CodeRule::ShortCode : CodeRule::ClientCode;
    if (isMemberLayout(layout))
        return {{CodeRule::TradingMember, Reach::AllRows, CodeKey::Tmid}, {byClient, Reach::Unresolved, CodeKey::ActualCode}};
    return {{byClient, Reach::AllRows, CodeKey::ActualCode}};
}

// The state code and client account of each row, with the masters read once
// before the import's transaction: through the trading members first for a
// clearing member's file, then the client codes (actual or short), then the
// firm's own rows (member code equal to client code) to the pro account. A
// state name of two states, or a code of two clients, refuses the import.
class StampCoder {
public:
    // The request is kept by reference and must outlive the coder. The resolver and the own member
    // are read here, so that coding a row later needs no query of its own for the states.
    StampCoder(Database &db, const StampImportRequest &rq, StampLayout layout)
        : m_rq(rq), m_layout(layout), m_resolver(db, rq.exchange, resolveSteps(rq, layout)), m_own(nseOwnMember(db, layout))
    {
        auto q = db.query(QStringLiteral("SELECT NAME, STATEID FROM {STATEMST} WHERE NAME IS NOT NULL"));
        while (q.next()) {
            const QString name = q.text(0);
            // A repeated name is a clash only when its state codes differ; two rows with the same
            // name and the same code are harmless. The clash is raised in code(), so a doubtful
            // name refuses the import only if a row of the file uses it.
            if (m_states.contains(name) && m_states.value(name) != q.text(1))
                m_twice.insert(name);
            m_states.insert(name, q.text(1));
        }
    }

    void code(StampRow &r) const
    {
        if (!r.state.isEmpty()) {
            if (m_twice.contains(r.state))
                throw clients::MappingClash(QStringLiteral("The state %1 is named by more than one row of the state master").arg(r.state));
            // A state the master does not know gives an empty code and does not refuse the row.
            r.stateCode = m_states.value(r.state);
        }
        clients::CodedRow c;
        c.line = r.line;
        c.actualCode = r.org;
        c.tmid = r.tm.trimmed();
        m_resolver.resolve(c);
        r.client = c.clientCd;
        // A row is the firm's own when member code and client code are equal and not empty. BSE
        // member totals have no client code, so they never qualify.
        const bool ownRow = !r.org.isEmpty() && r.tm == r.org;
        if (m_rq.proCode.isEmpty() || !ownRow)
            return;
        // Example for this layout: with own member A1, a row with member and client A1 goes to the
        // pro account even if the resolver found another. A row with member and client B2 keeps
        // the account it was given and takes the pro account only if it has none.
        if (m_layout == StampLayout::Nse02 && !m_own.isEmpty() && r.org == m_own)
            r.client = m_rq.proCode;
        else if (!isMemberLayout(m_layout) || r.client.isEmpty())
            r.client = m_rq.proCode;
    }
    const QString &ownMember() const { return m_own; }

private:
    const StampImportRequest &m_rq;
    StampLayout m_layout;
    clients::CodeResolver m_resolver;
    QString m_own;
    QHash<QString, QString> m_states;
    QSet<QString> m_twice;
};

void bindText(db::BulkLoad &load, const QString &v) { load.text(v); }
void bindDate(db::BulkLoad &load, const QDate &d)
{
    if (d.isValid())
        load.date(d);
    else
        load.null();
}
void bindNumber(db::BulkLoad &load, const std::optional<Decimal> &v)
{
    if (v)
        LoadNumber(load, *v);
    else
        load.null();
}

// The order is tied to writeRow, which binds by position: a column added, dropped or moved here
// needs the same change there.
const QStringList StampColumns{QStringLiteral("RECORDTYPE"),      QStringLiteral("STAMPDATE"),     QStringLiteral("STAMPDUEDATE"),
                               QStringLiteral("CLGMEMBER_CODE"),  QStringLiteral("TRADINGMEM_CODE"), QStringLiteral("ORGCLIENTCODE"),
                               QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"),        QStringLiteral("EXPIRYDATE"),
                               QStringLiteral("STRIKEPRICE"),     QStringLiteral("OPTION_TYPE"),   QStringLiteral("CALEVEL"),
                               QStringLiteral("BUY_QTY"),         QStringLiteral("BUY_VALUE"),     QStringLiteral("TOTALSTAMP"),
                               QStringLiteral("CLIENTCODE"),      QStringLiteral("TYPE"),          QStringLiteral("EXCHANGE"),
                               QStringLiteral("STATECODE"),       QStringLiteral("STATE"),         QStringLiteral("FILE_FLAG")};

void writeRow(db::BulkLoad &load, const StampImportRequest &rq, const StampRow &r)
{
    // The row carries its line number in the file, not a running row count; the two rows of one
    // standard line therefore share a number.
    load.beginRow(r.line);
    bindText(load, r.recordType);
    bindDate(load, r.stampDate);
    bindDate(load, r.dueDate);
    bindText(load, r.clg);
    bindText(load, r.tm);
    bindText(load, r.org);
    bindText(load, r.instrument);
    bindText(load, r.symbol);
    bindDate(load, r.expiry);
    bindNumber(load, r.strike);
    bindText(load, r.optionType);
    bindText(load, r.caLevel);
    bindNumber(load, r.buyQty);
    bindNumber(load, r.buyValue);
    bindNumber(load, r.total);
    bindText(load, r.client);
    bindText(load, QStringLiteral("E"));
    bindText(load, rq.exchange);
    bindText(load, r.stateCode);
    bindText(load, r.state);
    bindText(load, rq.fileType);
}

// Takes trade date, exchange and file type, in that order. Rows with no FILE_FLAG count as type
// 01, so an import of 01 replaces them and an import of 02 leaves them alone.
const QString ThisImport = QStringLiteral("STAMPDATE = ? AND EXCHANGE = ? AND TYPE = 'E' AND COALESCE(FILE_FLAG, '01') = ?");

// The codes the import left without a client account: the client-level rows
// of the exchange, listed by client code or, lacking one, by member code; for
// BSE, whose client level holds the member totals, the contract rows.
QList<QPair<QString, QString>> unmappedCodes(Database &db, const StampImportRequest &rq, StampLayout layout)
{
    QString sql;
    QVariantList binds;
    if (layout == StampLayout::Bse01 || layout == StampLayout::Bse02) {
        // The contract rows of either file type; a member total left without an
        // account is not listed here (the client stamp posting refuses it).
        sql = QStringLiteral("SELECT DISTINCT ORGCLIENTCODE FROM {CUSTAMPFILE} "
                             "WHERE RECORDTYPE = '30' AND CLIENTCODE IS NULL AND STAMPDATE = ? AND EXCHANGE = ? "
                             "AND TYPE = 'E' ORDER BY 1");
        binds = {rq.tradeDate, rq.exchange};
    } else {
        // Every date: a code left over by an earlier import is named until that import is mended.
        sql = QStringLiteral("SELECT DISTINCT COALESCE(ORGCLIENTCODE, TRADINGMEM_CODE) FROM {CUSTAMPFILE} "
                             "WHERE RECORDTYPE = '20' AND CLIENTCODE IS NULL AND EXCHANGE = ? AND TYPE = 'E' "
                             "AND COALESCE(ORGCLIENTCODE, TRADINGMEM_CODE) IS NOT NULL ORDER BY 1");
        binds = {rq.exchange};
    }
    QList<QPair<QString, QString>> out;
    auto q = db.query(sql, binds);
    while (q.next())
        out.append({q.text(0), ClientMissing});
    return out;
}

// A clearing member's NSE file: the trading members of the file (the firm's
// own aside) that the trading-member master does not know.
QList<QPair<QString, QString>> unknownMembers(Database &db, const QSet<QString> &members, const QString &own)
{
    QSet<QString> known;
    // Both the master's codes and those of the file are trimmed before they are compared, so
    // padding does not make a known member look missing.
    auto q = db.query(QStringLiteral("SELECT TMID FROM {TMMASTER} WHERE EXCHANGE = 'NSE' AND UCC IS NULL AND TMID IS NOT NULL"));
    while (q.next())
        known.insert(q.text(0).trimmed());
    // The set of members has no fixed order; the map lists the missing codes sorted, so the same
    // file gives the same list each time.
    std::map<QString, bool> missing;
    for (const QString &tm : members)
        if (!tm.isEmpty() && tm != own && !known.contains(tm))
            missing[tm] = true;
    QList<QPair<QString, QString>> out;
    for (const auto &m : missing)
        out.append({m.first, MemberMissing});
    return out;
}

} // namespace stampfiles_detail

using namespace stampfiles_detail;

// Any exchange other than BSE gets the NCL caption, so the refusal in stampLayoutFor can always
// name one.
QString standardLayoutCaption(const QString &exchange)
{
    return exchange == QLatin1String("BSE") ? QStringLiteral("ICCL") : QStringLiteral("NCL");
}

StampLayout stampLayoutFor(const QString &exchange, const QString &fileType, bool standard)
{
    // The standard layout is chosen before exchange and file type are looked at, so it also
    // accepts file types that have no layout of their own, such as CM.
    if (standard)
        return StampLayout::Standard;
    if (exchange == QLatin1String("NSE") && fileType == QLatin1String("01"))
        return StampLayout::Nse01;
    if (exchange == QLatin1String("NSE") && fileType == QLatin1String("02"))
        return StampLayout::Nse02;
    if (exchange == QLatin1String("BSE") && fileType == QLatin1String("01"))
        return StampLayout::Bse01;
    if (exchange == QLatin1String("BSE") && fileType == QLatin1String("02"))
        return StampLayout::Bse02;
    throw Refusal(QStringLiteral("There is no %1 stamp file of type %2. NSE and BSE files of type 01 and 02 are read as they "
                                 "are; tick \"%3\" for a file in the clearing corporation's standard layout.")
                      .arg(exchange, fileType, standardLayoutCaption(exchange)),
                  QStringLiteral("Combo2"));
}

// A posting is recognised by the CURSTAMP prefix of its bill numbers, so whatever posts the client
// stamp must keep that prefix for the imports of the day to stay blocked.
bool clientStampPosted(Database &db, const QDate &tradeDate, const QString &exchange, const QString &fileType)
{
    return db.exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE TR_DATE = ? AND BILLNO LIKE 'CURSTAMP%' AND EXCHANGE = ? "
                                    "AND COALESCE(MARGINFLAG, '1') = ?"),
                     {tradeDate, exchange, fileType});
}

QString stampPostedText(Database &db, const QDate &tradeDate, const QString &exchange, const QString &fileType)
{
    // A posting replaces the day's lines whole: its lines share one stamp.
    const QString by = LatestPosterOf(db, QStringLiteral("TR_DATE = ? AND BILLNO LIKE 'CURSTAMP%' AND EXCHANGE = ? "
                                                         "AND COALESCE(MARGINFLAG, '1') = ?"),
                                      {tradeDate, exchange, fileType});
    // The name of the poster is added only when one is found; without it the message still stands
    // alone.
    QString text = QStringLiteral("STAMP Posted for this Date!,Changes Not Allowed");
    if (!by.isEmpty())
        text += QStringLiteral("\nPosted by ") + by + QLatin1Char('.');
    return text;
}

StampImportResult importStampFile(Database &db, const StampImportRequest &rq)
{
    const StampLayout layout = stampLayoutFor(rq.exchange, rq.fileType, rq.standard);
    if (rq.path.trimmed().isEmpty())
        throw Refusal(QStringLiteral("File Name is Missing!"), QStringLiteral("Text1"));
    // A cancel writes no rows and so needs no pro account.
    if (rq.proCode.isEmpty() && !rq.deleteOnly)
        throw Refusal(QStringLiteral("Pro Code is Missing!"), QStringLiteral("Text4"));
    if (!rq.tradeDate.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text3"));

    const auto refusePosted = [&] {
        if (clientStampPosted(db, rq.tradeDate, rq.exchange, rq.fileType))
            throw Refusal(stampPostedText(db, rq.tradeDate, rq.exchange, rq.fileType));
    };
    // Asked once before any file is read or lock taken, so that a posted day is refused at once;
    // the repeat under the lock is the one that decides.
    refusePosted();
    // Inside the transaction: the day's stamp runs one at a time, and a
    // posting that ended while this one waited refuses it as before.
    const auto lockDay = [&] {
        LockDay(db, DayRun::StampImport, rq.exchange, rq.tradeDate, rq.user);
        refusePosted();
    };

    StampImportResult result;
    const QVariantList thisImport{rq.tradeDate, rq.exchange, rq.fileType};
    if (rq.deleteOnly) {
        // Even a cancel opens the file, and a first record with another date stops it before the
        // transaction begins.
        result.lines = readStampFile(rq, layout, true, {});
        db::Transaction tx(db);
        lockDay();
        result.replaced = db.exec(QStringLiteral("DELETE FROM {CUSTAMPFILE} WHERE ") + ThisImport, thisImport);
        tx.commit();
    } else {
        const StampCoder coder(db, rq, layout);
        QSet<QString> members;
        // The earlier rows go only with the commit, once the whole file has been read.
        db::Transaction tx(db);
        lockDay();
        // Deleting comes before the load because the condition also fits the new rows; run
        // afterwards, it would remove them too.
        result.replaced = db.exec(QStringLiteral("DELETE FROM {CUSTAMPFILE} WHERE ") + ThisImport, thisImport);
        db::BulkLoad load(db, QStringLiteral("CUSTAMPFILE"), StampColumns);
        // Each row is coded and written as soon as it is read, so the file is not held in memory.
        // A refusal on a late line leaves this block by exception, past the commit.
        result.lines = readStampFile(rq, layout, false, [&](StampRow &r) {
            coder.code(r);
            if (layout == StampLayout::Nse02)
                members.insert(r.tm.trimmed());
            writeRow(load, rq, r);
        });
        // Must come before the checks below, as unmappedCodes queries the rows just loaded.
        result.rows = load.finish();
        if (layout == StampLayout::Nse02) {
            result.missing = unknownMembers(db, members, coder.ownMember());
            result.memberCheck = !result.missing.isEmpty();
        }
        // Missing members are reported alone: the client codes are listed only once no member is
        // missing. Either list is for information, and the commit follows in both cases.
        if (result.missing.isEmpty())
            result.missing = unmappedCodes(db, rq, layout);
        tx.commit();
    }

    if (rq.deleteOnly) {
        result.title = QStringLiteral("Message");
        result.message = QStringLiteral("STAMP Import for %1 Cancelled successfully!\n%2 removed.")
                             .arg(rq.tradeDate.toString(QStringLiteral("dd-MMM-yyyy")), counted(result.replaced, QStringLiteral("row")));
        if (result.replaced == 0)
            result.message = QStringLiteral("No STAMP Import of %1 to cancel.").arg(rq.tradeDate.toString(QStringLiteral("dd-MMM-yyyy")));
        return result;
    }

    // Lines and rows need not agree: a standard file with one member line and three client lines
    // gives 4 lines read and 7 rows loaded.
    const QString counts = QStringLiteral("%1 read, %2 loaded")
                               .arg(counted(result.lines, QStringLiteral("line")), counted(result.rows, QStringLiteral("row")));
    if (result.missing.isEmpty()) {
        result.title = QStringLiteral("Message");
        result.message = QStringLiteral("Stamp File Imported Successfully\n") + counts;
    } else {
        result.title = QStringLiteral("Validate");
        result.message = (result.memberCheck ? QStringLiteral("TM Code is Missing ") : QStringLiteral("ClientCode is null "))
            + QStringLiteral("\n") + counts;
    }
    return result;
}

QList<StampMatchRow> matchStamp(Database &db, const QDate &tradeDate, const QString &exchange)
{
    if (!tradeDate.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text3"));
    // Each half sets the other's amount to 0, so a client found on one side only still appears,
    // with its whole amount as the difference. Only record type 20 is summed, since the contract
    // rows repeat the same stamp. File rows without an account form one group, sorted last.
    auto q = db.query(
        QStringLiteral("SELECT CD, SUM(FILESTAMP), SUM(BILLSTAMP) FROM ("
                       " SELECT CLIENTCODE AS CD, SUM(COALESCE(TOTALSTAMP, 0)) AS FILESTAMP, 0 AS BILLSTAMP FROM {CUSTAMPFILE}"
                       " WHERE STAMPDATE = ? AND RECORDTYPE = '20' AND EXCHANGE = ?"
                       " GROUP BY CLIENTCODE"
                       " UNION ALL"
                       " SELECT CLIENTID, 0, SUM(COALESCE(STAMP, 0)) FROM {CUBILL} WHERE BDATE = ? AND EXCHANGE = ?"
                       " GROUP BY CLIENTID) S"
                       " GROUP BY CD ORDER BY CASE WHEN CD IS NULL THEN 1 ELSE 0 END, CD"),
        {tradeDate, exchange, tradeDate, exchange});
    QList<StampMatchRow> out;
    while (q.next()) {
        StampMatchRow r{q.text(0), q.decimal(1), q.decimal(2), Decimal()};
        // File minus bill: 150.00 against 148.50 gives 1.50, and a client billed but absent from
        // the file gives a negative figure. Clients whose two sums agree are left out, so an empty
        // list means a full match.
        r.diff = r.fileStamp - r.billStamp;
        if (!r.diff.isZero())
            out.append(r);
    }
    return out;
}

} // namespace kovra::charges
