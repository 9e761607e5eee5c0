/*
 * Replaces the stored additional margins of one exchange and day with those of a comma-separated
 * MCX or NCDEX file, and later lets clients be set on those rows by hand. An import checks the
 * request, reads the whole file into memory, and only then opens a transaction in which the old
 * rows go, the new ones are loaded and each is given a client. A refusal while checking or reading
 * is thrown before any stored row is touched. Clients set by hand survive a new import because
 * their codes are read before the delete and written back with the new rows.
 */
#include "margin/AdditionalMargin.h"

#include "common/DayLock.h"
#include "common/ExchangeParams.h"
#include "common/Lookups.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/LineReader.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <vector>

namespace kovra::margin {

// A named namespace: the folder is built as one unity source.
namespace additionalmargin {

// Where a layout keeps each value (fields from 1; 0: the margin date) and
// how many fields a margin line needs.
struct LayoutFields {
    // A position of 0 means that the layout has no such field. The positions count from 1, while
    // Fields counts from 0, so they are lowered by one wherever a field is read.
    int date, instrument, symbol, code, margin, fewest;
    bool title; // a title line comes first
};

// In each layout the margin is the last field needed, so its position is also the fewest fields a
// line may have: 9 for MCX, 15 for the new NCDEX layout and 7 for the old one.
LayoutFields fieldsOf(AdditionalLayout l)
{
    switch (l) {
    case AdditionalLayout::Mcx: return {0, 0, 2, 6, 9, 9, false};
    case AdditionalLayout::NcdexNew: return {0, 5, 6, 1, 15, 15, true};
    case AdditionalLayout::NcdexOld: return {1, 4, 5, 6, 7, 7, true};
    }
    return {};
}

// The line number travels with the values so that the bulk load, too, can be told which file line
// a row came from.
struct AdditionalLine {
    qint64 line = 0;
    QString instrument, symbol, code;
    Decimal margin;
};

Refusal lineRefusal(const QString &path, qint64 line, const QString &why)
{
    return Refusal(QStringLiteral("%1, line %2: %3. Nothing was imported.").arg(QDir::toNativeSeparators(path)).arg(line).arg(why),
                   QStringLiteral("TxtFileName"), QStringLiteral("Validate"));
}

// A value longer than its width is refused, not cut: a shortened client code could match another
// client. The width is measured after the blanks around the value are gone.
QString fieldText(const Fields &f, int i, int width, const char *what, const QString &path, qint64 line)
{
    const QString t = latin1(f.trimmed(i - 1));
    if (t.size() > width)
        throw lineRefusal(path, line, QStringLiteral("the %1 \"%2\" is longer than %3 characters").arg(QLatin1String(what), t).arg(width));
    return t;
}

// The old layout switch counts for NCDEX only. Every exchange other than MCX is taken as NCDEX
// here, which holds because checkRequest has refused the rest.
AdditionalLayout layoutOf(const AdditionalMarginRequest &r)
{
    if (r.exchange == QLatin1String("MCX"))
        return AdditionalLayout::Mcx;
    return r.oldLayout ? AdditionalLayout::NcdexOld : AdditionalLayout::NcdexNew;
}

// Everything that is refused before the file is read.
// "Missing or Invalid File!", said of an empty file box or a file not there.
MissingFileWords additionalMarginMissing() { return MissingFileWords(QStringLiteral("Missing or Invalid File!")); }

// Runs before the transaction and needs the database only for the member id in the file name. The
// order decides which message is seen when several things are wrong.
void checkRequest(db::Database &db, const AdditionalMarginRequest &r)
{
    if (r.exchange != QLatin1String("MCX") && r.exchange != QLatin1String("NCDEX"))
        throw Refusal(QStringLiteral("Additional margin files are imported for MCX and NCDEX only, not for \"%1\".").arg(r.exchange),
                      QStringLiteral("Combo1"));
    if (!r.marginDate.isValid())
        throw Refusal(QStringLiteral("Enter the Margin Date."), QStringLiteral("DTP1"));
    // A mere deletion needs only the exchange and the date, so the basis and the file box may hold
    // anything.
    if (r.deleteOnly)
        return;
    if (r.basis != QLatin1String("Actual") && r.basis != QLatin1String("Short"))
        throw Refusal(QStringLiteral("Choose the Import Basis: Actual or Short."), QStringLiteral("Combo2"));
    // An empty path gives an empty name, which passes both format checks below and is refused as
    // missing after them. The marks ADMG and CAM are matched in capitals only.
    const QString name = QFileInfo(r.path.trimmed()).fileName();
    if (r.exchange == QLatin1String("NCDEX")) {
        if (!r.oldLayout && name.contains(QLatin1String("ADMG")))
            throw Refusal(QStringLiteral("Plz Select New Format File!"), QStringLiteral("TxtFileName"), QStringLiteral("Message"));
        if (r.oldLayout && name.contains(QLatin1String("CAM")))
            throw Refusal(QStringLiteral("Plz Select Old Format File!"), QStringLiteral("TxtFileName"), QStringLiteral("Message"));
    }
    if (r.path.trimmed().isEmpty())
        throw Refusal(additionalMarginMissing().words(), QStringLiteral("TxtFileName"));
    if (auto refusal = fileToReadRefusal(r.path.trimmed(), additionalMarginMissing()))
        throw Refusal(refusal->text(nothingImported()), QStringLiteral("TxtFileName"));
    // The reader takes no date from the lines of this layout, so the file name is what ties the
    // file to the chosen day.
    if (layoutOf(r) == AdditionalLayout::NcdexNew) {
        const QDate named = additionalMarginDateOfName(r.path.trimmed(), GetTradingMemberId(db, r.exchange));
        if (!named.isValid())
            throw Refusal(QStringLiteral("%1 carries no date after the member id: it is no new-format NCDEX file. Nothing was imported.")
                              .arg(name),
                          QStringLiteral("TxtFileName"));
        if (named != r.marginDate)
            throw Refusal(QStringLiteral("%1 is the file of %2, not of %3. Nothing was imported.")
                              .arg(name, DateText::format(named), DateText::format(r.marginDate)),
                          QStringLiteral("TxtFileName"));
    }
}

// Returns the margin lines in file order, or throws at the first bad one, so a caller never gets
// part of a file.
std::vector<AdditionalLine> readFile(const AdditionalMarginRequest &r)
{
    const QString path = r.path.trimmed();
    const AdditionalLayout layout = layoutOf(r);
    const LayoutFields at = fieldsOf(layout);
    LineReader file(path, additionalMarginMissing());
    if (!file.isOpen())
        throw Refusal(notOpenedText(file.refusal(), nothingImported(),
                                    QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString())),
                      QStringLiteral("TxtFileName"));
    std::vector<AdditionalLine> lines;
    Fields f;
    bool title = at.title;
    const auto tooLong = [&](const LineTooLong &e) {
        throw Refusal(QStringLiteral("%1: %2. Nothing was imported.").arg(QDir::toNativeSeparators(path), e.message()), QStringLiteral("TxtFileName"),
                      QStringLiteral("Validate"));
    };
    while (file.next(tooLong)) {
        // The title is the first physical line. This test stands before the one for blank lines,
        // so an empty first line uses up the skip.
        if (title) {
            title = false;
            continue;
        }
        if (isBlank(file.line()))
            continue;
        f.split(file.line(), ',');
        const qint64 n = file.lineNumber();
        // The old layout's headings and totals carry no date in field 1.
        if (layout == AdditionalLayout::NcdexOld) {
            // A line without a date is passed over before its fields are counted, since a heading
            // or total may well be shorter than 7 fields. A line with another day's date stops the
            // whole import.
            const auto day = parseDate(f.trimmed(0));
            if (!day)
                continue;
            if (*day != r.marginDate)
                throw lineRefusal(path, n, QStringLiteral("the margin of %1, not of %2").arg(DateText::format(*day), DateText::format(r.marginDate)));
        }
        if (f.size() < at.fewest)
            throw lineRefusal(path, n, QStringLiteral("%1 fields, at least %2 expected").arg(f.size()).arg(at.fewest));
        AdditionalLine l;
        l.line = n;
        // MCX has no position for the instrument type, so its rows get this fixed one.
        l.instrument = at.instrument ? fieldText(f, at.instrument, 10, "instrument type", path, n) : QStringLiteral("FUTCOM");
        l.symbol = fieldText(f, at.symbol, 20, "symbol", path, n);
        l.code = fieldText(f, at.code, 20, "client code", path, n);
        if (l.code.isEmpty())
            throw lineRefusal(path, n, QStringLiteral("a margin without a client code (field %1)").arg(at.code));
        const auto margin = parseDecimal(f.trimmed(at.margin - 1));
        // The limit is on the size without the sign: 999999999999.99 and -500 pass, 1000000000000
        // does not.
        if (!margin || margin->abs() >= Decimal(1000000000000LL))
            throw lineRefusal(path, n, QStringLiteral("the margin \"%1\" (field %2) is no amount").arg(latin1(f.trimmed(at.margin - 1))).arg(at.margin));
        l.margin = *margin;
        lines.push_back(std::move(l));
    }
    return lines;
}

// The client codes set by hand on the day's rows, by their file codes.
QHash<QString, QString> handMappings(db::Database &db, const AdditionalMarginRequest &r)
{
    // Rows come in order of id and a later insert replaces an earlier one, so when a file code was
    // mapped by hand to two clients, the row with the highest id decides.
    QHash<QString, QString> out;
    auto q = db.query(QStringLiteral("SELECT ACTUALCODE, CLIENTCD FROM {ADDMARGIN} WHERE EXCHANGE = ? AND WDATE = ? "
                                     "AND HANDMAPPED = 'Y' AND ACTUALCODE IS NOT NULL AND CLIENTCD IS NOT NULL ORDER BY ADDMARGIN_ID"),
                      {r.exchange, r.marginDate});
    while (q.next())
        out.insert(q.text(0), q.text(1));
    return out;
}

// Gives the day's rows not mapped by hand their client: the file code
// itself when it is a client's code ("Actual"), else the client whose short
// code on the exchange it is (a short code is one client's on an exchange).
void mapClients(db::Database &db, const AdditionalMarginRequest &r)
{
    // A code that matches nothing makes the subquery NULL, which leaves CLIENTCD NULL; the import
    // counts those rows as unmapped.
    const QString found =
        r.basis == QLatin1String("Actual")
            ? QStringLiteral("(SELECT m.PAR_CODE FROM {CUPARTYMST} m WHERE m.PAR_CODE = {ADDMARGIN}.ACTUALCODE)")
            : QStringLiteral("(SELECT f.PARTY_CD FROM {CUPARTYMST_FIXES} f WHERE f.EXCHANGE = {ADDMARGIN}.EXCHANGE "
                             "AND f.SHORTCODE = {ADDMARGIN}.ACTUALCODE)");
    db.exec(QStringLiteral("UPDATE {ADDMARGIN} SET CLIENTCD = %1 WHERE EXCHANGE = ? AND WDATE = ? AND HANDMAPPED IS NULL").arg(found),
            {r.exchange, r.marginDate});
}

} // namespace additionalmargin

QString AdditionalMarginResult::summary() const
{
    if (deleteOnly)
        return QStringLiteral("Import for this Date is Cancelled\n%1 removed").arg(counted(deleted, QStringLiteral("margin row")));
    QString text = QStringLiteral("Additional Margin File Imported Successfully!\n%1 stored, %2 given a client")
                       .arg(counted(stored, QStringLiteral("margin row")))
                       .arg(mapped);
    if (unmapped > 0)
        text += QStringLiteral("; %1 without a client: map them in \"Updation of Addtional Margin\"")
                    .arg(counted(unmapped, QStringLiteral("row")));
    return text;
}

// With no import folder set, the bare file name is returned. An exchange other than these two gets
// an empty path.
QString defaultAdditionalMarginPath(db::Database &db, const QString &exchange, const QDate &day)
{
    QString name;
    if (exchange == QLatin1String("NCDEX"))
        name = QStringLiteral("NCDEX_CAM10_%1_%2.CSV").arg(GetTradingMemberId(db, exchange), day.toString(QStringLiteral("ddMMyyyy")));
    else if (exchange == QLatin1String("MCX"))
        name = QStringLiteral("addmargin.txt");
    else
        return QString();
    const QString folder = GetImportFolder(db, exchange);
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

// Looks for the date in the piece right after the member id, or in the last piece when no id is
// given. NCDEX_CAM10_00123_05032024.CSV with member 00123 gives the key 05032024, read as day 05,
// month 03, year 2024. A missing piece, a key that is not eight digits or an impossible day such
// as 31022024 gives an invalid date.
QDate additionalMarginDateOfName(const QString &path, const QString &member)
{
    const QStringList parts = QFileInfo(path).completeBaseName().split(QLatin1Char('_'));
    QString key;
    if (member.isEmpty()) {
        key = parts.value(parts.size() - 1);
    } else {
        const qsizetype at = parts.indexOf(member);
        if (at < 0)
            return {};
        key = parts.value(at + 1);
    }
    if (key.size() != 8 || !std::all_of(key.begin(), key.end(), [](QChar c) { return c.isDigit(); }))
        return {};
    return QDate(key.mid(4, 4).toInt(), key.mid(2, 2).toInt(), key.left(2).toInt());
}

// The lock comes first in the transaction, then the hand mappings are read, then the rows are
// deleted. Reading them after the delete would find none. A deletion alone drops them for good, as
// the next import has no rows to take them from.
AdditionalMarginResult importAdditionalMargins(db::Database &db, const AdditionalMarginRequest &request)
{
    using namespace additionalmargin;
    checkRequest(db, request);
    std::vector<AdditionalLine> lines;
    if (!request.deleteOnly)
        lines = readFile(request);

    AdditionalMarginResult result;
    result.deleteOnly = request.deleteOnly;
    db::Transaction tx(db);
    // The day's margin files one at a time, with the day's margin posting:
    // another operator's import ends first and its rows go as an earlier one's.
    LockDay(db, DayRun::MarginImport, request.exchange, request.marginDate, request.user);
    const QHash<QString, QString> byHand = handMappings(db, request);
    result.deleted = db.exec(QStringLiteral("DELETE FROM {ADDMARGIN} WHERE EXCHANGE = ? AND WDATE = ?"), {request.exchange, request.marginDate});
    if (!request.deleteOnly) {
        // The values of each row below must be given in the order of these columns.
        db::BulkLoad load(db, QStringLiteral("ADDMARGIN"),
                          {QStringLiteral("EXCHANGE"), QStringLiteral("WDATE"), QStringLiteral("INSTRUMENT_TYPE"),
                           QStringLiteral("SYMBOL"), QStringLiteral("ACTUALCODE"), QStringLiteral("MARGIN"),
                           QStringLiteral("CLIENTCD"), QStringLiteral("HANDMAPPED")});
        for (const AdditionalLine &l : lines) {
            load.beginRow(l.line);
            load.text(request.exchange);
            load.date(request.marginDate);
            load.text(l.instrument);
            load.text(l.symbol);
            load.text(l.code);
            load.number(l.margin);
            // A hand mapping belongs to the file code, not to one row. If only one of two rows
            // with code C1 was set to A100, both have A100 after the next import.
            const auto hand = byHand.constFind(l.code);
            if (hand != byHand.constEnd()) {
                load.text(*hand);
                load.text(QStringLiteral("Y"));
            } else {
                // Both stay NULL here, and a NULL HANDMAPPED is what lets mapClients fill in the
                // client.
                load.null();
                load.null();
            }
        }
        result.stored = load.finish();
        // The load must be finished first, as the update works on the stored rows.
        mapClients(db, request);
        result.unmapped = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {ADDMARGIN} WHERE EXCHANGE = ? AND WDATE = ? AND CLIENTCD IS NULL"),
                                    {request.exchange, request.marginDate})
                              .toLongLong();
        // Rows mapped by hand count as mapped too: 12 stored and 2 without a client give 10.
        result.mapped = result.stored - result.unmapped;
    }
    tx.commit();
    return result;
}

// The left join keeps rows that have no client yet, so they are listed and their margins are in
// the total.
AdditionalMarginDay additionalMarginRows(db::Database &db, const QString &exchange, const QDate &day)
{
    AdditionalMarginDay out;
    auto q = db.query(QStringLiteral("SELECT a.ADDMARGIN_ID, a.CLIENTCD, m.PAR_NAME, a.ACTUALCODE, a.INSTRUMENT_TYPE, a.SYMBOL, a.MARGIN "
                                     "FROM {ADDMARGIN} a LEFT JOIN {CUPARTYMST} m ON m.PAR_CODE = a.CLIENTCD "
                                     "WHERE a.WDATE = ? AND a.EXCHANGE = ? ORDER BY a.ADDMARGIN_ID"),
                      {day, exchange.trimmed()});
    while (q.next()) {
        AdditionalMarginRow r{q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.decimal(6)};
        out.total += r.margin;
        out.rows << r;
    }
    return out;
}

// Returns how many entries differed from what was stored, which may be 0. An empty client is
// accepted without a lookup.
int updateAdditionalMargins(db::Database &db, const QString &exchange, const QList<AdditionalMarginEntry> &entries)
{
    if (entries.isEmpty())
        throw Refusal(QStringLiteral("No record for updation."), QStringLiteral("MSF"), QStringLiteral("Message"));
    const QString x = exchange.trimmed();
    // Checked whole first: every code a client, every row still stored.
    QList<QPair<qint64, QString>> changes;
    int row = 0;
    for (const AdditionalMarginEntry &e : entries) {
        ++row;
        const QString code = e.client.trimmed();
        if (!code.isEmpty() && !ClientExists(db, code))
            throw Refusal(QStringLiteral("Row %1: \"%2\" is no client code. Nothing was updated.").arg(row).arg(code), QStringLiteral("MSF"));
        auto q = db.query(QStringLiteral("SELECT CLIENTCD FROM {ADDMARGIN} WHERE ADDMARGIN_ID = ? AND EXCHANGE = ?"), {e.id, x});
        if (!q.next())
            throw Refusal(QStringLiteral("Row %1 is no longer stored for %2: press Display again. Nothing was updated.").arg(row).arg(x),
                          QStringLiteral("MSF"));
        // An unchanged row is left out, so it is not marked as mapped by hand and the next import
        // is free to map it anew.
        if (q.text(0) != code)
            changes << qMakePair(e.id, code);
    }
    db::Transaction tx(db);
    // An import between the check and this update deletes the rows shown, so the id no longer
    // matches and the count is not 1. The throw then leaves before the commit.
    for (const auto &[id, code] : changes)
        if (db.exec(QStringLiteral("UPDATE {ADDMARGIN} SET CLIENTCD = ?, HANDMAPPED = 'Y' WHERE ADDMARGIN_ID = ? AND EXCHANGE = ?"),
                    {code, id, x}) != 1)
            throw Refusal(QStringLiteral("The rows of %1 were imported again meanwhile: press Display again. Nothing was updated.").arg(x),
                          QStringLiteral("MSF"));
    tx.commit();
    return int(changes.size());
}

} // namespace kovra::margin
