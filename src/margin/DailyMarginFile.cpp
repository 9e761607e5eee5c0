/*
 * Brings one day's NCDEX margin rates from a comma-separated file into the DLYMGN table, replacing
 * what the table held for that date. The import first checks the request and the date in the
 * file's name, then reads the file into memory as rows, and only then opens a transaction to
 * delete and reload the date. Bad input is thrown as a Refusal that carries the name of the input
 * field concerned, so a faulty line stops the import before the table is touched. The date helpers
 * are shared: one takes the date out of a file name for the check, another builds a name with the
 * date in the same place.
 */
#include "margin/DailyMarginFile.h"

#include "common/DayLock.h"
#include "common/ExchangeParams.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/LineReader.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <optional>
#include <vector>

namespace kovra::margin {

// A named namespace: the folder is built as one unity source.
namespace dailymargin {

const QString Exchange = QStringLiteral("NCDEX");

// One contract line as it is stored; an empty field is an empty value.
struct DailyMarginRow {
    // Kept from the reader so that the load can hand it to beginRow with the row's values.
    qint64 line = 0;
    QString instrument, symbol;
    std::optional<QDate> expiry;
    // Empty means that the field was blank or left off, and it is stored as null; a rate of 0 in
    // the file stays 0.
    std::optional<Decimal> initial, exposure, preExpiry, total, addLong, addShort;
};

// Builds the refusal without throwing it, so each caller writes the throw itself and the compiler
// sees the path end there.
Refusal lineRefusal(const QString &path, qint64 line, const QString &why)
{
    return Refusal(QStringLiteral("%1, line %2: %3. Nothing was imported.").arg(QDir::toNativeSeparators(path)).arg(line).arg(why),
                   QStringLiteral("Text1"), QStringLiteral("Information"));
}

// dd-mm-yyyy, dd-MON-yyyy and the other dates of exchange files, or the
// contract's own 20JAN2010.
std::optional<QDate> expiryOf(QByteArrayView field)
{
    if (const auto d = parseDate(field))
        return d;
    // The contract's own form is brought to the spelling of the C locale's short month names:
    // 20JAN2010 becomes 20jan2010, then 20Jan2010. The length test keeps the index 2 within the
    // text.
    QString text = latin1(field).toLower();
    if (text.size() == 9)
        text[2] = text[2].toUpper();
    const QDate d = QLocale::c().toDate(text, QStringLiteral("ddMMMyyyy"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// The file box's path followed at once by "doesn't exist", when nothing is there.
MissingFileWords dailyMarginMissing(const DailyMarginRequest &in) { return MissingFileWords(in.path + QStringLiteral("doesn't exist")); }

// Turns every contract line into a row or throws at the first bad one, so the caller never
// receives part of a file.
std::vector<DailyMarginRow> readDailyMarginFile(const DailyMarginRequest &in)
{
    LineReader file(in.path, dailyMarginMissing(in));
    if (!file.isOpen())
        throw Refusal(notOpenedText(file.refusal(), nothingImported(),
                                    QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(in.path), file.errorString())),
                      QStringLiteral("Text1"), QStringLiteral("Information"));
    // Field 6 is the pre-expiry rate when the file carries it; the two
    // additional rates at the end may be left off.
    const qsizetype shift = in.preExpiry ? 1 : 0;
    // Fields count from 0 and the total margin is the last one required. Without the pre-expiry
    // rate it is field 6, so 7 to 9 fields pass; with it the total moves to field 7, so 8 to 10
    // pass.
    const qsizetype fewest = 7 + shift, most = 9 + shift;
    std::vector<DailyMarginRow> rows;
    Fields f;
    bool title = true;
    // Throws rather than returns, so an overlong line ends the import instead of being skipped or
    // cut.
    const auto tooLong = [&](const LineTooLong &e) {
        throw Refusal(QStringLiteral("%1: %2. Nothing was imported.").arg(QDir::toNativeSeparators(in.path), e.message()), QStringLiteral("Text1"),
                      QStringLiteral("Information"));
    };
    while (file.next(tooLong)) {
        // The first line is dropped whatever it holds, before the blank test, so a file without a
        // title line would lose its first contract.
        if (title) {
            title = false;
            continue;
        }
        // A blank line holds no contract; the lines after it still count.
        if (isBlank(file.line()))
            continue;
        f.split(file.line(), ',');
        const qint64 n = file.lineNumber();
        if (f.size() < fewest)
            throw lineRefusal(in.path, n, QStringLiteral("%1 fields, at least %2 expected").arg(f.size()).arg(fewest));
        if (f.size() > most)
            throw lineRefusal(in.path, n,
                              in.preExpiry ? QStringLiteral("%1 fields, at most %2 expected").arg(f.size()).arg(most)
                                           : QStringLiteral("%1 fields: a file with the pre-expiry rate is imported with \"Pre Expiry\" ticked")
                                                 .arg(f.size()));
        DailyMarginRow r;
        r.line = n;
        r.instrument = latin1(f.trimmed(1));
        r.symbol = latin1(f.trimmed(2));
        // Lengths are measured after trimming, so padding around a value doesn't count against the
        // limit.
        if (r.instrument.size() > 6)
            throw lineRefusal(in.path, n, QStringLiteral("the instrument type \"%1\" is longer than 6 characters").arg(r.instrument));
        if (r.symbol.size() > 10)
            throw lineRefusal(in.path, n, QStringLiteral("the symbol \"%1\" is longer than 10 characters").arg(r.symbol));
        // A blank expiry is accepted and stays empty; only text that can't be read as a date is
        // refused.
        if (!f.trimmed(3).isEmpty()) {
            r.expiry = expiryOf(f.trimmed(3));
            if (!r.expiry)
                throw lineRefusal(in.path, n, QStringLiteral("the expiry date \"%1\" is no date").arg(latin1(f.trimmed(3))));
        }
        // An index past the end of the line counts as blank, which lets the additional rates be
        // left off. The size limit applies to the absolute value: 999999999999 passes,
        // 1000000000000 is refused, and a negative rate within the limit is kept.
        const auto rate = [&](qsizetype i, const char *what) -> std::optional<Decimal> {
            if (i >= f.size() || f.trimmed(i).isEmpty())
                return std::nullopt;
            const auto d = parseDecimal(f.trimmed(i));
            if (!d || d->abs() >= Decimal(1000000000000LL))
                throw lineRefusal(in.path, n, QStringLiteral("the %1 \"%2\" is no rate").arg(QLatin1String(what), latin1(f.trimmed(i))));
            return d;
        };
        r.initial = rate(4, "initial margin");
        r.exposure = rate(5, "exposure margin");
        if (in.preExpiry)
            r.preExpiry = rate(6, "pre-expiry margin");
        r.total = rate(6 + shift, "total margin");
        r.addLong = rate(7 + shift, "additional long margin");
        r.addShort = rate(8 + shift, "additional short margin");
        rows.push_back(std::move(r));
    }
    // Refusing an empty result here also protects the stored rates: the import would otherwise
    // delete the date's rows and put nothing in their place.
    if (rows.empty())
        throw Refusal(QStringLiteral("%1 holds no margin lines. Nothing was imported.").arg(QDir::toNativeSeparators(in.path)),
                      QStringLiteral("Text1"), QStringLiteral("Information"));
    return rows;
}

// The date and path are tested before the disk is looked at, and the name before the content is
// read.
void checkDailyMarginName(const DailyMarginRequest &in)
{
    if (!in.marginDate.isValid())
        throw Refusal(QStringLiteral("Enter the margin date."), QStringLiteral("TxtDate"));
    if (in.path.isEmpty())
        throw Refusal(QStringLiteral("Enter the file name."), QStringLiteral("Text1"));
    if (auto refusal = fileToReadRefusal(in.path, dailyMarginMissing(in)))
        throw Refusal(refusal->text(nothingImported()), QStringLiteral("Text1"), QStringLiteral("Information"));
    const QDate named = dailyMarginDateOfName(in.path);
    if (!named.isValid())
        throw Refusal(QStringLiteral("%1 is no daily margin file: its name carries no date after \"DLYMGN_\".")
                          .arg(QFileInfo(in.path).fileName()),
                      QStringLiteral("Text1"), QStringLiteral("Information"));
    // Rows are stored under the requested date, not one read from the lines, so this comparison is
    // what ties the file's content to that date.
    if (named != in.marginDate)
        throw Refusal(QStringLiteral("%1 is the file of %2, not of %3. Nothing was imported.")
                          .arg(QFileInfo(in.path).fileName(), DateText::format(named), DateText::format(in.marginDate)),
                      QStringLiteral("Text1"), QStringLiteral("Information"));
}

} // namespace dailymargin

QString DailyMarginResult::summary() const
{
    return QStringLiteral("File Imported Successfully\n%1 of %2 stored")
        .arg(counted(stored, QStringLiteral("margin row")), DateText::format(marginDate));
}

QDate dailyMarginDateOfName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // For DLYMGN_20012010_01.CSV the key is 20012010, giving 20 January 2010. A shorter name
    // yields fewer than 8 characters and an invalid date.
    const QString key = name.mid(7, 8);
    if (key.size() != 8 || !std::all_of(key.begin(), key.end(), [](QChar c) { return c.isDigit(); }))
        return {};
    // Eight digits that form no calendar date, such as 31022010, also give an invalid QDate, which
    // the caller tests for.
    return QDate(key.mid(4, 4).toInt(), key.mid(2, 2).toInt(), key.left(2).toInt());
}

QString defaultDailyMarginPath(db::Database &db, const QDate &day)
{
    const QString name = QStringLiteral("DLYMGN_") + day.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral("_01.CSV");
    const QString folder = GetImportFolder(db, dailymargin::Exchange);
    // Without an import folder the bare name is proposed. Nothing here looks whether the file
    // exists.
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

DailyMarginResult importDailyMargins(db::Database &db, const DailyMarginRequest &request)
{
    using namespace dailymargin;
    checkDailyMarginName(request);
    const std::vector<DailyMarginRow> rows = readDailyMarginFile(request);

    db::Transaction tx(db);
    // One import of the day's rates at a time: another operator's ends first
    // and its rows go as an earlier import's do.
    LockDay(db, DayRun::MarginImport, QStringLiteral("NCDEX"), request.marginDate, request.user);
    // The date is the only condition, so contracts absent from the new file go too.
    db.exec(QStringLiteral("DELETE FROM {DLYMGN} WHERE MDATE = ?"), {request.marginDate});
    db::BulkLoad load(db, QStringLiteral("DLYMGN"),
                      {QStringLiteral("MDATE"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"),
                       QStringLiteral("EXPIRYDATE"), QStringLiteral("INITMARGIN"), QStringLiteral("EXPMARGIN"),
                       QStringLiteral("PREEXP"), QStringLiteral("TOTMARGIN"), QStringLiteral("ADDMARGL"),
                       QStringLiteral("ADDMARGS")});
    // Values are positional: the calls must follow the column list above, and the rates in the
    // inner loop its last six columns.
    for (const DailyMarginRow &r : rows) {
        load.beginRow(r.line);
        load.date(request.marginDate);
        load.text(r.instrument);
        load.text(r.symbol);
        load.dateOrNull(r.expiry);
        for (const auto *v : {&r.initial, &r.exposure, &r.preExpiry, &r.total, &r.addLong, &r.addShort})
            load.numberOrNull(*v);
    }
    DailyMarginResult result;
    result.marginDate = request.marginDate;
    // The load is finished before the commit, so the deletion and the new rows take effect
    // together.
    result.stored = load.finish();
    tx.commit();
    return result;
}

} // namespace kovra::margin
