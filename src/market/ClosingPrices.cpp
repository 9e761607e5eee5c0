#include "market/ClosingPrices.h"

#include "market/MarketFile.h"
#include "market/Workbook.h"

#include "common/DayLock.h"
#include "common/ExchangeParams.h"
#include "core/DateText.h"
#include "core/Counted.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/TableDecl.h"
#include "masters/ContractName.h"
#include "schema/Schema.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

namespace kovra::market {

using db::Database;

namespace {

const QString NSE = QStringLiteral("NSE");

Refusal missingFile(const PriceRequest &r)
{
    return Refusal(QStringLiteral("Missing or Invalid File!"), r.fileBox);
}

Refusal otherDate(const PriceRequest &r)
{
    return Refusal(QStringLiteral("File doesn't Belong to Given Date"), r.fileBox, QStringLiteral("Error"),
                   Messages::Icon::Critical);
}

// Every record's own date must be the trade date: the first line's date
// refuses the file in the reader's words, a later one names its line.
void checkRecordDate(const Fields &f, const QDate &date, const QDate &trade, const Refusal &firstLineRefusal)
{
    if (date == trade)
        return;
    if (f.line() == 1)
        throw firstLineRefusal;
    f.refuse(QStringLiteral("the line is dated %1, not the trade date %2")
                 .arg(DateText::format(date), DateText::format(trade)));
}

TextFile readNonEmpty(const PriceRequest &r, const MissingFileWords &missing)
{
    TextFile t = TextFile::read(r.path, missing, r.fileBox);
    if (t.isEmpty())
        throw fileRefusal(QStringLiteral("The file is empty"), r.fileBox);
    return t;
}

// The prices of a day outside the company's year would sit where no bill or
// report of the year reads them.
void refuseOutsideYear(Database &db, const QString &exchange, const QDate &date)
{
    auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    if (!q.next())
        return;
    const QDate from = q.date(0), to = q.date(1);
    if ((from.isValid() && date < from) || (to.isValid() && date > to))
        throw Refusal(QStringLiteral("Trade Date should be in Financial Year!\nThe year runs from %1 to %2.")
                          .arg(DateText::format(from), DateText::format(to)),
                      QStringLiteral("Text4"), QStringLiteral("Validate"));
}

// A file whose name carries its day (FUT_SETTLE_16062025.csv, BC20250616.CSV)
// is the prices of that day only: another day's file would price this day's
// trades with the wrong prices.
void refuseFileOfAnotherDay(const PriceRequest &r)
{
    static const QRegularExpression eightDigits(QStringLiteral("(?<!\\d)(\\d{8})(?!\\d)"));
    QList<QDate> named;
    auto it = eightDigits.globalMatch(QFileInfo(r.path).fileName());
    while (it.hasNext()) {
        const QString digits = it.next().captured(1);
        for (const QString &pattern : {QStringLiteral("ddMMyyyy"), QStringLiteral("yyyyMMdd")}) {
            const QDate d = QDate::fromString(digits, pattern);
            if (d.isValid() && d.year() >= 2000 && d.year() < 2100)
                named << d;
        }
    }
    if (!named.isEmpty() && !named.contains(r.tradeDate))
        throw Refusal(QStringLiteral("File doesn't Belong to Given Date\nThe file is of %1, the trade date %2.")
                          .arg(DateText::format(named.first()), DateText::format(r.tradeDate)),
                      r.fileBox, QStringLiteral("Error"), Messages::Icon::Critical);
}

bool dayHasPrices(Database &db, const QString &exchange, const QDate &date)
{
    return db.exists(QStringLiteral("SELECT 1 FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ?"), {date, exchange});
}

QString contract(const QString &instrument, const QString &symbol, const QDate &expiry)
{
    return masters::contractName(instrument, symbol, expiry);
}

// A file the operator named that must exist and hold lines.
TextFile readNamedFile(const PriceRequest &r)
{
    return readNonEmpty(r, requireFile(r.path, Refusal(QStringLiteral("File Name is Missing or Invalid!"), r.fileBox,
                                                       QStringLiteral("Validate"), Messages::Icon::Warning)));
}

// An NSE currency price file: its first line's instrument is a currency or
// interest-rate future.
TextFile readNseCurrencyFile(const PriceRequest &r)
{
    TextFile file = readNamedFile(r);
    const Fields first(file.lines().first(), QLatin1Char(','), r.fileBox);
    const QString type = first.trimmed(2);
    if (type != QLatin1String("FUTCUR") && type != QLatin1String("FUTIRD"))
        throw Refusal(QStringLiteral("This is not a Valid NSE Currency Closing Rate File!"), r.fileBox);
    return file;
}

// The row of a line whose instrument, symbol and expiry stand in fields 2 to 4.
PriceRow contractRow(const Fields &f, const FileLine &l, const PriceRequest &r)
{
    PriceRow row;
    row.line = l.number;
    row.wdate = r.tradeDate;
    row.expiry = f.date(4, "expiry date");
    row.contname = contract(f.trimmed(2), f.trimmed(3), row.expiry);
    row.symbolField = 3;
    return row;
}

// --- the NSE readers -------------------------------------------------------------

void planCn(PricePlan &p, const PriceRequest &r)
{
    const TextFile file = readNseCurrencyFile(r);
    const Refusal wrongDate(QStringLiteral("File Dosn't Belongs To Given Date"), r.fileBox, QStringLiteral("Validate"),
                            Messages::Icon::Warning);
    for (const FileLine &l : file.lines()) try {
        const Fields f(l, QLatin1Char(','), r.fileBox);
        const auto d = fileDate(f.raw(1));
        if (!d) {
            if (l.number == 1)
                throw wrongDate;
            f.date(1, "trade date");
        }
        checkRecordDate(f, *d, r.tradeDate, wrongDate);
        f.need(19, "CN file");
        PriceRow row = contractRow(f, l, r);
        row.strike = f.optionalNumber(5, "strike price");
        const QString option = f.trimmed(6);
        row.optionType = option == QLatin1String("FF") ? QStringLiteral("FX") : option;
        row.close = leadingValue(f.raw(19));
        p.rows << row;
    } catch (...) {
        refuseLineFault(l.number, r.fileBox);
    }
}

void planMd(PricePlan &p, const PriceRequest &r)
{
    const TextFile file = readNseCurrencyFile(r);
    // The file's name carries the day and month: ...ddmmXXXXXXX (the last 11 characters).
    const QString ddmm = r.tradeDate.toString(QStringLiteral("ddMM"));
    if (r.path.size() < 11 || r.path.right(11).left(4) != ddmm)
        throw Refusal(QStringLiteral("Not a Valid Date File!"), r.fileBox);
    for (const FileLine &l : file.lines()) try {
        if (l.text.isEmpty())
            continue;
        const Fields f(l, QLatin1Char(','), r.fileBox);
        f.need(11, "MD file");
        PriceRow row = contractRow(f, l, r);
        row.strike = f.optionalNumber(5, "strike price").value_or(Decimal());
        const QString option = f.trimmed(6);
        row.optionType = option.isEmpty() ? QStringLiteral("FX") : option;
        row.close = leadingValue(f.raw(11));
        p.rows << row;
    } catch (...) {
        refuseLineFault(l.number, r.fileBox);
    }
}

void planCsv(PricePlan &p, const PriceRequest &r, bool futures)
{
    const TextFile file = readNamedFile(r);
    const QLatin1String kind = futures ? QLatin1String("FUT") : QLatin1String("OPT");
    for (const FileLine &l : file.lines().mid(1)) try {
        const Fields f(l, QLatin1Char(','), r.fileBox);
        f.need(6, futures ? "CSV(FUT)" : "CSV(OPT)");
        const Decimal close = leadingValue(f.raw(6));
        if (close.isZero())
            continue;
        const QString d = f.trimmed(1);
        if (d.size() < (futures ? 23 : 26))
            f.refuse(QStringLiteral("the contract \"%1\" is shorter than its layout").arg(d));
        if (!d.startsWith(kind))
            f.refuse(QStringLiteral("the contract \"%1\" is not %2").arg(d, futures ? QStringLiteral("a future")
                                                                             : QStringLiteral("an option")));
        const auto expiry = fileDate(d.mid(12, 11));
        if (!expiry)
            f.refuse(QStringLiteral("the contract \"%1\" carries no expiry date").arg(d));
        PriceRow row;
        row.line = l.number;
        row.wdate = r.tradeDate;
        row.expiry = *expiry;
        row.contname = contract(d.left(6), d.mid(6, 6), row.expiry);
        row.symbolField = 1;
        row.close = close;
        if (futures) {
            row.strike = Decimal();
            row.optionType = QStringLiteral("FX");
        } else {
            row.optionType = d.mid(23, 2);
            const auto strike = Decimal::parse(d.mid(25));
            if (!strike)
                f.refuse(QStringLiteral("the contract \"%1\" carries no strike price").arg(d));
            row.strike = *strike;
        }
        p.rows << row;
    } catch (...) {
        refuseLineFault(l.number, r.fileBox);
    }
}

void planPs03(PricePlan &p, const PriceRequest &r, bool nse)
{
    const TextFile file = readNonEmpty(r, requireFile(r.path, Refusal(QStringLiteral("Missing or Invalid File Name!"), r.fileBox)));
    const Refusal wrongDate(QStringLiteral("File Does not Belong to Given Date!"), r.fileBox);
    QSet<QString> seen;
    for (const FileLine &l : file.lines()) try {
        const Fields f(l, QLatin1Char(','), r.fileBox);
        const auto d = fileDate(f.raw(1));
        if (!d && l.number == 1)
            throw wrongDate;
        checkRecordDate(f, d ? *d : f.date(1, "position date"), r.tradeDate, wrongDate);
        if (nse && l.number == 1) {
            QString seg = f.raw(2), type = f.raw(9);
            seg.remove(QLatin1Char(' '));
            type.remove(QLatin1Char(' '));
            if (seg != QLatin1String("X")
                || (type != QLatin1String("FUTCUR") && type != QLatin1String("FUTIRD") && type != QLatin1String("OPTCUR")))
                throw Refusal(QStringLiteral("Not a Valid NSE Currency Position File!"), r.fileBox);
        }
        f.need(33, "position file");
        if (!nse && !f.raw(9).startsWith(QLatin1String("FUT")))
            continue;
        PriceRow row;
        row.line = l.number;
        row.wdate = r.tradeDate;
        row.expiry = f.date(11, "expiry date");
        row.contname = contract(f.trimmed(9), f.trimmed(10), row.expiry);
        row.symbolField = 10;
        row.close = leadingValue(f.raw(33));
        if (nse) {
            row.strike = leadingValue(f.raw(12));
            row.optionType = f.raw(13) == QLatin1String("FF") ? QStringLiteral("FX") : f.raw(13);
        } else {
            row.strike = Decimal();
        }
        // The first line of a contract sets its price.
        const QString key = nse ? row.contname + QLatin1Char('|') + row.strike->toString() + QLatin1Char('|') + row.optionType
                                : row.contname;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        p.rows << row;
    } catch (...) {
        refuseLineFault(l.number, r.fileBox);
    }
}

// --- BSE, USE, MCX ---------------------------------------------------------------

void planBse(PricePlan &p, Database &db, const PriceRequest &r, bool daily)
{
    const TextFile file = readNonEmpty(r, requireFile(r.path, missingFile(r)));
    // Field positions: MS/BC, then SETT.
    const int fInstr = daily ? 2 : 3, fSymbol = daily ? 3 : 4, fExpiry = daily ? 4 : 5, fStrike = daily ? 5 : 6,
              fOption = daily ? 6 : 7, fClose = daily ? 19 : 8;
    // A record replaces the stored row of its contract, option type and strike:
    // a contract listed twice keeps the later line.
    QHash<QString, int> at;
    for (const FileLine &l : file.lines()) try {
        const Fields f(l, QLatin1Char(','), r.fileBox);
        const auto d = fileDate(f.raw(1));
        if (!d && l.number == 1)
            throw otherDate(r);
        checkRecordDate(f, d ? *d : f.date(1, "trade date"), r.tradeDate, otherDate(r));
        f.need(fClose, daily ? "MS/BC" : "SETT");
        PriceRow row;
        row.line = l.number;
        row.wdate = r.tradeDate;
        row.expiry = f.date(fExpiry, "expiry date");
        row.contname = contract(f.trimmed(fInstr), f.trimmed(fSymbol), row.expiry);
        row.symbolField = fSymbol;
        QString option = f.trimmed(fOption);
        if (option.isEmpty() || (daily && option == QLatin1String("FF")))
            option = QStringLiteral("FX");
        row.optionType = option;
        row.strike = f.number(fStrike, "strike price");
        row.close = f.number(fClose, "closing price");
        const QString key = row.contname + QLatin1Char('|') + option + QLatin1Char('|') + row.strike->toString();
        if (at.contains(key)) {
            p.rows[at.value(key)] = row;
        } else {
            at.insert(key, int(p.rows.size()));
            p.rows << row;
        }
    } catch (...) {
        refuseLineFault(l.number, r.fileBox);
    }
    if (daily && db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = 'NSE'"))) {
        QString house;
        p.copyToNse = CheckClearingHouse(db, r.tradeDate, house) && house == NSE;
    }
}

void planUseCsv(PricePlan &p, const PriceRequest &r)
{
    const TextFile file = readNonEmpty(r, requireFile(r.path, missingFile(r)));
    for (const FileLine &l : file.lines()) try {
        const Fields f(l, QLatin1Char(','), r.fileBox);
        const auto d = fileDate(f.raw(1));
        if (!d && l.number == 1)
            throw otherDate(r);
        checkRecordDate(f, d ? *d : f.date(1, "trade date"), r.tradeDate, otherDate(r));
        f.need(15, "USE price file");
        if (f.trimmed(15).isEmpty())
            continue;
        if (f.raw(5) == QLatin1String("CF") && f.raw(4).size() > 10)
            continue;
        PriceRow row;
        row.line = l.number;
        row.wdate = r.tradeDate;
        row.expiry = f.date(8, "expiry date");
        // The instrument's last three characters are its kind: the same
        // instrument type as the USE trades' (FUTCUR, OPTCUR), so that they are priced.
        row.contname = contract(masters::useInstrumentType(f.trimmed(6).right(3)), f.trimmed(7), row.expiry);
        row.symbolField = 7;
        row.close = f.number(15, "closing price");
        const QString option = f.trimmed(10);
        row.optionType = option.isEmpty() ? QStringLiteral("FX") : option;
        row.strike = leadingValue(f.raw(9));
        p.rows << row;
    } catch (...) {
        refuseLineFault(l.number, r.fileBox);
    }
}

// A workbook cell read as a date: a date cell as it is; text as month/day/year,
// or as one of the files' date forms.
std::optional<QDate> cellDate(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    const QString t = v.toString().trimmed();
    const QDate us = QDate::fromString(t, QStringLiteral("M/d/yyyy"));
    if (us.isValid())
        return us;
    return fileDate(t);
}

std::optional<Decimal> cellNumber(const QVariant &v, bool *ok)
{
    *ok = true;
    if (v.isNull())
        return std::nullopt;
    if (v.canConvert<Decimal>() && v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    const auto d = Decimal::parse(v.toString().trimmed());
    if (!d)
        *ok = false;
    return d;
}

void planUseWorkbook(PricePlan &p, const PriceRequest &r)
{
    const QList<QVariantList> sheet = readFirstSheet(r.path, requireFile(r.path, missingFile(r)), r.fileBox);
    for (int i = 1; i < sheet.size(); ++i) {
        const QVariantList &cells = sheet.at(i);
        const qint64 line = i + 1;
        const auto cell = [&](int n) { return n <= cells.size() ? cells.at(n - 1) : QVariant(); };
        const auto refuse = [&](const QString &why) {
            return Refusal(QStringLiteral("Row %1 of the workbook: %2.\nNothing was imported.").arg(line).arg(why), r.fileBox);
        };
        const QString product = cell(3).toString().trimmed();
        const auto expiry = cellDate(cell(4));
        if (!expiry)
            throw refuse(QStringLiteral("column 4 (expiry date) is not a date: \"%1\"").arg(cell(4).toString()));
        bool ok = true;
        PriceRow row;
        row.line = line;
        row.wdate = r.tradeDate;
        row.expiry = *expiry;
        row.contname = contract(masters::useInstrumentType(product.right(3)), product.left(3), row.expiry);
        row.symbolField = 3;
        row.close = cellNumber(cell(5), &ok);
        if (!ok)
            throw refuse(QStringLiteral("column 5 (closing price) is not a number: \"%1\"").arg(cell(5).toString()));
        row.strike = cellNumber(cell(6), &ok).value_or(Decimal());
        if (!ok)
            throw refuse(QStringLiteral("column 6 (strike price) is not a number: \"%1\"").arg(cell(6).toString()));
        const QString option = cell(7).toString().trimmed();
        row.optionType = option.isEmpty() ? QStringLiteral("FX") : option + QStringLiteral("E");
        p.rows << row;
    }
}

void planMcx(PricePlan &p, Database &db, const PriceRequest &r)
{
    const TextFile file = readNonEmpty(r, requireFile(r.path, missingFile(r)));
    for (const FileLine &l : file.lines()) try {
        const Fields f(l, QLatin1Char(','), r.fileBox);
        const QString d1 = f.raw(1).trimmed();
        const auto date = fileDate(d1.left(2) + QLatin1Char('-') + d1.mid(2, 3) + QLatin1Char('-') + d1.mid(5, 4));
        const QString type = f.raw(5);
        const bool mcxKind = type == QLatin1String("FUTCUR") || type == QLatin1String("OPTCUR") || type == QLatin1String("FUTIRF")
                             || type.startsWith(QLatin1String("FUT")) || type.startsWith(QLatin1String("OPT"));
        // A first line with neither the MCX date nor an instrument where MCX
        // puts them is another exchange's file, whatever its day.
        if (l.number == 1 && !date && !mcxKind)
            throw Refusal(QStringLiteral("File doesn't Belong to Given Exchange"), r.fileBox, QStringLiteral("Error"),
                          Messages::Icon::Critical);
        if (l.number == 1 && (!date || *date != r.tradeDate))
            throw otherDate(r);
        f.need(21, "MCX price file");
        if (type != QLatin1String("FUTCUR") && type != QLatin1String("OPTCUR") && type != QLatin1String("FUTIRF"))
            continue;
        if (!date)
            f.refuse(QStringLiteral("field 1 (trade date) is not a date: \"%1\"").arg(f.raw(1)));
        checkRecordDate(f, *date, r.tradeDate, otherDate(r));
        PriceRow row;
        row.line = l.number;
        row.wdate = r.tradeDate;
        row.expiry = f.date(7, "expiry date");
        row.contname = contract(f.trimmed(5), f.trimmed(6), row.expiry);
        row.symbolField = 6;
        row.close = f.number(21, "closing price");
        if (f.raw(10).isEmpty()) {
            row.optionType = QStringLiteral("FX");
            row.strike = Decimal();
        } else {
            row.optionType = f.raw(10);
            row.strike = f.number(9, "strike price");
        }
        p.rows << row;
    } catch (...) {
        refuseLineFault(l.number, r.fileBox);
    }
    // Every MCX import fills the day's NSE prices with the MCX contracts NSE
    // lacks, whoever clears the day (the BSE prices only under the NSE
    // clearing house).
    Q_UNUSED(db);
    p.copyToNse = true;
}

// --- the commodity exchanges --------------------------------------------------

void planNcdex(PricePlan &p, const PriceRequest &r)
{
    if (r.path.isEmpty())
        throw Refusal(QStringLiteral("Specify the file to import."), r.fileBox, QStringLiteral("Information"));
    // the file is opened as named, never looked for first
    const TextFile file = readNonEmpty(r, MissingFileWords::named());
    const Fields first(file.lines().first(), QLatin1Char(','), r.fileBox);
    const auto d = fileDate(first.raw(1));
    if (!d || *d != r.tradeDate)
        throw otherDate(r);
    if (first.raw(2) != QLatin1String("FUTCOM"))
        throw Refusal(QStringLiteral("File doesn't Belong to Given Exchange"), r.fileBox, QStringLiteral("Error"),
                      Messages::Icon::Critical);
    for (const FileLine &l : file.lines()) try {
        const Fields f(l, QLatin1Char(','), r.fileBox);
        f.need(26, "NCDEX price file");
        checkRecordDate(f, f.date(1, "trade date"), r.tradeDate, otherDate(r));
        PriceRow row = contractRow(f, l, r);
        row.close = f.number(25, "closing price");
        row.optionType = QStringLiteral("FF");
        p.rows << row;
        if (row.expiry == r.tradeDate)
            p.settlementRows << SymbolPriceRow{l.number, r.tradeDate, f.trimmed(3), leadingValue(f.raw(26))};
    } catch (...) {
        refuseLineFault(l.number, r.fileBox);
    }
}

void planNmce(PricePlan &p, Database &db, const PriceRequest &r)
{
    static const QStringList months = {QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"),
                                       QStringLiteral("APR"), QStringLiteral("MAY"), QStringLiteral("JUN"),
                                       QStringLiteral("JUL"), QStringLiteral("AUG"), QStringLiteral("SEP"),
                                       QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};
    const TextFile file = readNonEmpty(r, requireFile(r.path, missingFile(r)));
    // A header of free lines; its third line carries the file's date; the
    // first line with a "|" is the first contract line.
    int firstContract = -1;
    std::optional<QDate> fileDay;
    for (int i = 0; i < file.lines().size(); ++i) {
        const QString &t = file.lines().at(i).text;
        if (t.contains(QLatin1Char('|'))) {
            firstContract = i;
            break;
        }
        if (i == 2)
            fileDay = fileDate(t.mid(3, 11));
    }
    if (firstContract < 0)
        throw fileRefusal(QStringLiteral("The file holds no contract line (fields separated by \"|\")"), r.fileBox);
    if (!fileDay || *fileDay != r.tradeDate)
        throw otherDate(r);
    // The contract master's expiries of each symbol.
    QHash<QString, QList<QDate>> expiries;
    for (const FileLine &l : file.lines().mid(firstContract)) try {
        const Fields f(l, QLatin1Char('|'), r.fileBox);
        f.need(8, "NMCE price file");
        QString code = f.raw(4);
        code.remove(QLatin1Char(' '));
        if (code.size() < 8)
            f.refuse(QStringLiteral("field 4 (contract) \"%1\" is not a symbol followed by its month and year").arg(f.raw(4)));
        const QString symbol = code.left(code.size() - 7);
        const int month = months.indexOf(code.mid(code.size() - 7, 3).toUpper()) + 1;
        if (!expiries.contains(symbol)) {
            QList<QDate> list;
            auto q = db.query(QStringLiteral("SELECT EXPIRYDATE FROM {COCONTRACTS} WHERE SYMBOL = ? ORDER BY EXPIRYDATE"), {symbol});
            while (q.next())
                list << q.date(0);
            expiries.insert(symbol, list);
        }
        // The expiry in that month: the first on or after the trade date, else the latest before it.
        std::optional<QDate> expiry;
        for (const QDate &e : expiries.value(symbol))
            if (e.month() == month && (!expiry || *expiry < r.tradeDate))
                expiry = e;
        // A contract the master lacks stops the file there: the lines
        // before it are imported.
        if (!expiry) {
            if (p.rows.isEmpty())
                throw Refusal(QStringLiteral("Contract Master not Updated!"), r.fileBox);
            p.stopped = QStringLiteral("Contract Master not Updated!");
            break;
        }
        PriceRow row;
        row.line = l.number;
        row.wdate = r.tradeDate;
        row.expiry = *expiry;
        row.contname = contract(QStringLiteral("FUTCOM"), symbol, row.expiry);
        row.symbolField = 4;
        row.close = f.number(8, "closing price");
        row.strike = Decimal();
        row.optionType = QStringLiteral("FF");
        p.rows << row;
    } catch (...) {
        refuseLineFault(l.number, r.fileBox);
    }
    // The NMCE count goes on from the header lines: after the file's line n
    // the box shows n + 1.
    if (!p.rows.isEmpty())
        p.shownCount = p.rows.last().line + 1;
}

// --- the symbols' closing prices ------------------------------------------------

// The day's rows of the contracts expiring on it give their symbols' closing
// prices. Which rows each reader takes is said here once, for the statement
// that copies them and for the check of the file's lines before anything is
// written.
struct SymbolPrices {
    enum class Rows { None, Futures, ZeroStrike, ZeroOrNoStrike, All };
    Rows rows = Rows::None;
    QString table;
    bool grouped = false; // one row per distinct price of a symbol
};

SymbolPrices symbolPricesOf(const PricePlan &p)
{
    using Rows = SymbolPrices::Rows;
    const QString currency = QStringLiteral("CUSYMBOLCLOSPRICE");
    switch (p.format) {
    case PriceFormat::CnFile:
        return p.symbolPriceFromAllExpiring ? SymbolPrices{Rows::All, currency, true} : SymbolPrices{Rows::Futures, currency};
    case PriceFormat::Md:
    case PriceFormat::CsvFut:
    case PriceFormat::BseDaily:
    case PriceFormat::BseSett: return {Rows::Futures, currency};
    case PriceFormat::UseCsv: return {Rows::ZeroOrNoStrike, currency};
    case PriceFormat::UseWorkbook: return {Rows::All, currency};
    case PriceFormat::Mcx: return {Rows::ZeroStrike, currency};
    // A file stopped part-way gives none.
    case PriceFormat::Nmce: return p.stopped.isEmpty() ? SymbolPrices{Rows::All, QStringLiteral("COSYMBOLCLOSPRICE")} : SymbolPrices{};
    case PriceFormat::CsvOpt:
    case PriceFormat::Ps03Nse:
    case PriceFormat::Ps03:
    case PriceFormat::Ncdex: return {};
    }
    return {};
}

QString symbolPart() { return QStringLiteral("SUBSTR(CONTNAME, 7, LENGTH(CONTNAME) - 15)"); }

// The symbol of a contract's name as symbolPart() takes it: the name less its
// instrument's six characters and its expiry's nine.
QString symbolOfName(const QString &contname) { return contname.mid(6, qMax(0, contname.size() - 15)); }

// Whether a row of the file gives its symbol's price, as the statement's
// condition (symbolPriceCondition) takes its stored row.
bool givesSymbolPrice(SymbolPrices::Rows rows, const PriceRow &r)
{
    using Rows = SymbolPrices::Rows;
    if (rows == Rows::None || r.expiry != r.wdate)
        return false;
    switch (rows) {
    case Rows::Futures: return r.optionType.startsWith(QLatin1Char('F'));
    case Rows::ZeroStrike: return r.strike && r.strike->isZero();
    case Rows::ZeroOrNoStrike: return !r.strike || r.strike->isZero();
    case Rows::All: return true;
    case Rows::None: break;
    }
    return false;
}

QString symbolPriceCondition(SymbolPrices::Rows rows)
{
    switch (rows) {
    case SymbolPrices::Rows::Futures: return QStringLiteral(" AND OPTIONTYPE LIKE 'F%'");
    case SymbolPrices::Rows::ZeroStrike: return QStringLiteral(" AND STRIKEPRICE = 0");
    case SymbolPrices::Rows::ZeroOrNoStrike: return QStringLiteral(" AND (STRIKEPRICE = 0 OR STRIKEPRICE IS NULL)");
    case SymbolPrices::Rows::All:
    case SymbolPrices::Rows::None: break;
    }
    return QString();
}

// A symbol's price keeps as many characters of the symbol as its column: the
// line of an expiring contract whose symbol is longer is refused by its
// number before anything is written, as a line with any other field too
// long (the server would refuse the whole import naming no line, SQLite keep
// the symbol whole).
void refuseSymbolsPastTheirColumn(const PricePlan &p, const QString &fileBox)
{
    const auto refuse = [&fileBox](qint64 line, int field, const QString &symbol, const QString &table) {
        const int width = schema::column(table, QStringLiteral("SYMBOL")).length;
        if (width > 0 && symbol.size() > width)
            throw lineRefusal(line, QStringLiteral("field %1 (symbol) \"%2\" is longer than %3 characters").arg(field).arg(symbol).arg(width),
                              fileBox);
    };
    const SymbolPrices s = symbolPricesOf(p);
    for (const PriceRow &r : p.rows)
        if (givesSymbolPrice(s.rows, r))
            refuse(r.line, r.symbolField, symbolOfName(r.contname), s.table);
    // NCDEX's settlement prices, of the symbol in field 3 of their lines.
    for (const SymbolPriceRow &r : p.settlementRows)
        refuse(r.line, 3, r.symbol, QStringLiteral("COSYMBOLCLOSPRICE"));
}

// --- writing --------------------------------------------------------------------

// The symbols' prices of the day's expiring rows of the plan's exchange.
void deriveSymbolPrices(Database &db, const PricePlan &p)
{
    const SymbolPrices s = symbolPricesOf(p);
    if (s.rows == SymbolPrices::Rows::None)
        return;
    QString sql = QStringLiteral("INSERT INTO {%1} (WDATE, SYMBOL, CLOSPRICE, EXCHANGE) SELECT WDATE, %2, CLOSPRICE, EXCHANGE "
                                 "FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ? AND EXPIRYDATE = WDATE "
                                 "AND COPIED_FROM IS NULL")
                      .arg(s.table, symbolPart())
                  + symbolPriceCondition(s.rows);
    if (s.grouped)
        sql += QStringLiteral(" GROUP BY WDATE, %1, CLOSPRICE, EXCHANGE").arg(symbolPart());
    db.exec(sql, {p.tradeDate, p.exchange});
}

void deleteSymbolPrices(Database &db, const QString &table, const QString &exchange, const QDate &date)
{
    db.exec(QStringLiteral("DELETE FROM {%1} WHERE WDATE = ? AND EXCHANGE = ?").arg(table), {date, exchange});
}

// The copies of one exchange's prices under NSE, for the contracts that NSE
// lacks (option types compare by their first letter). Of the exchange's rows
// of one contract, strike and option letter, those of the greatest option
// type are copied (of FX and FF, the FX ones), and none where NSE has a row
// of the three. Each row learns both from one sorted pass over the day's rows
// of the two exchanges, its contract's rows partitioned together: a look-up
// per row went through every row of its contract, so that a file of one
// contract's many lines took the square of its lines.
void copyUnderNse(Database &db, const QString &from, const QDate &date)
{
    db.exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = 'NSE' AND COPIED_FROM = ?"), {date, from});
    db.exec(QStringLiteral(
                "INSERT INTO {CUDAILYPRICE} (WDATE, CONTNAME, CLOSPRICE, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, EXCHANGE, COPIED_FROM) "
                "SELECT WDATE, CONTNAME, CLOSPRICE, EXPIRYDATE, STRIKEPRICE, "
                "CASE WHEN OPTIONTYPE = 'FF' THEN 'FX' ELSE OPTIONTYPE END, 'NSE', EXCHANGE "
                "FROM (SELECT WDATE, CONTNAME, CLOSPRICE, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, EXCHANGE, "
                "MAX(CASE WHEN EXCHANGE = ? THEN OPTIONTYPE END) OVER w AS TOPTYPE, "
                "COUNT(CASE WHEN EXCHANGE = 'NSE' THEN 1 END) OVER w AS NSEROWS "
                "FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE IN (?, 'NSE') AND OPTIONTYPE IS NOT NULL "
                "AND STRIKEPRICE IS NOT NULL "
                "WINDOW w AS (PARTITION BY CONTNAME, STRIKEPRICE, SUBSTR(OPTIONTYPE, 1, 1))) k "
                // A row without a contract matches no other row: it is copied.
                "WHERE EXCHANGE = ? AND (CONTNAME IS NULL OR (OPTIONTYPE = TOPTYPE AND NSEROWS = 0))"),
            {from, date, from, from});
}

// The contracts, option types and strikes of a file whose rows replace the
// day's rows of the same three (the BSE files): made before the import's
// transaction, its index built once the file's rows are in.
const QString kFileKeys = QStringLiteral("PRICE_FILE_KEYS");

db::TableDecl fileKeysTable()
{
    using db::Column;
    db::TableDecl t;
    t.name = kFileKeys;
    t.columns = {Column::text(QStringLiteral("CONTNAME"), 0), Column::text(QStringLiteral("OPTIONTYPE"), 2),
                 Column::numeric(QStringLiteral("STRIKEPRICE"))};
    t.indexes = {{QStringLiteral("PRICE_FILE_KEYS_IDX"),
                  {QStringLiteral("CONTNAME"), QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE")}}};
    return t;
}

bool replacesItsContracts(PriceFormat format) { return format == PriceFormat::BseDaily || format == PriceFormat::BseSett; }

// Deletes the exchange's rows of the day that the file's rows replace: those
// of a contract, option type (none stands for FX) and strike of the file. The
// file's three go to the work table, then one pass over the day's rows
// decides each: a delete per line looked through every row of its contract,
// so that a file of one contract's many lines took the square of its lines.
// The day's first import has nothing to replace.
void deleteReplacedRows(Database &db, const PricePlan &p)
{
    if (!dayHasPrices(db, p.exchange, p.tradeDate))
        return;
    {
        // The load names the work table while it writes.
        db.stageTable(kFileKeys, kFileKeys);
        const auto unstage = qScopeGuard([&db] { db.stageTable(kFileKeys, QString()); });
        db::BulkLoad keys(db, kFileKeys, {QStringLiteral("CONTNAME"), QStringLiteral("OPTIONTYPE"), QStringLiteral("STRIKEPRICE")});
        for (const PriceRow &r : p.rows) {
            keys.beginRow(r.line);
            keys.text(r.contname);
            keys.text(r.optionType);
            keys.number(r.strike.value_or(Decimal()));
        }
        keys.finish();
    }
    db.indexWorkTable(fileKeysTable());
    db.refreshWorkTableStatistics(kFileKeys);
    db.exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ? AND EXISTS (SELECT 1 FROM %1 k "
                           "WHERE k.CONTNAME = {CUDAILYPRICE}.CONTNAME AND k.STRIKEPRICE = {CUDAILYPRICE}.STRIKEPRICE "
                           "AND k.OPTIONTYPE = COALESCE({CUDAILYPRICE}.OPTIONTYPE, 'FX'))")
                .arg(kFileKeys),
            {p.tradeDate, p.exchange});
}

void insertRows(Database &db, const PricePlan &p, const PriceProgress &progress)
{
    constexpr qint64 kProgressRows = 1000;
    qint64 written = 0;
    db::BulkLoad load(db, QStringLiteral("CUDAILYPRICE"),
                      {QStringLiteral("WDATE"), QStringLiteral("CONTNAME"), QStringLiteral("STRIKEPRICE"),
                       QStringLiteral("CLOSPRICE"), QStringLiteral("EXPIRYDATE"), QStringLiteral("OPTIONTYPE"),
                       QStringLiteral("EXCHANGE")});
    for (const PriceRow &r : p.rows) {
        load.beginRow(r.line);
        load.date(r.wdate);
        load.text(r.contname);
        r.strike ? load.number(*r.strike) : load.null();
        r.close ? load.number(*r.close) : load.null();
        load.date(r.expiry);
        load.text(r.optionType);
        load.text(p.exchange);
        if (progress && ++written % kProgressRows == 0)
            progress(written);
    }
    load.finish();
    if (progress)
        progress(p.rows.size());
}

} // namespace

std::optional<PriceFormat> priceFormatFor(const QString &exchange, PriceOption option)
{
    if (exchange == QLatin1String("NSE")) {
        switch (option) {
        case PriceOption::CnFile: return PriceFormat::CnFile;
        case PriceOption::Md: return PriceFormat::Md;
        case PriceOption::CsvFut: return PriceFormat::CsvFut;
        case PriceOption::CsvOpt: return PriceFormat::CsvOpt;
        case PriceOption::Ps03: return PriceFormat::Ps03Nse;
        default: return std::nullopt;
        }
    }
    if (exchange == QLatin1String("BSE")) {
        if (option == PriceOption::MsBc)
            return PriceFormat::BseDaily;
        if (option == PriceOption::Sett)
            return PriceFormat::BseSett;
        return std::nullopt;
    }
    if (exchange == QLatin1String("USE"))
        return option == PriceOption::Cp ? PriceFormat::UseWorkbook : PriceFormat::UseCsv;
    if (exchange == QLatin1String("MCX"))
        return PriceFormat::Mcx;
    return std::nullopt;
}

QString exchangeOf(PriceFormat format, const QString &windowExchange)
{
    switch (format) {
    case PriceFormat::CnFile:
    case PriceFormat::Md:
    case PriceFormat::CsvFut:
    case PriceFormat::CsvOpt:
    case PriceFormat::Ps03Nse: return QStringLiteral("NSE");
    case PriceFormat::BseDaily:
    case PriceFormat::BseSett: return QStringLiteral("BSE");
    case PriceFormat::UseCsv:
    case PriceFormat::UseWorkbook: return QStringLiteral("USE");
    case PriceFormat::Mcx: return QStringLiteral("MCX");
    case PriceFormat::Ncdex: return QStringLiteral("NCDEX");
    case PriceFormat::Nmce: return QStringLiteral("NMCE");
    case PriceFormat::Ps03: return windowExchange;
    }
    return windowExchange;
}

bool deletesInsteadOfImport(PriceFormat format, bool deletePrevious)
{
    if (!deletePrevious)
        return false;
    switch (format) {
    case PriceFormat::BseDaily:
    case PriceFormat::BseSett:
    case PriceFormat::UseCsv:
    case PriceFormat::UseWorkbook:
    case PriceFormat::Mcx:
    case PriceFormat::Ncdex:
    case PriceFormat::Nmce: return true;
    default: return false;
    }
}

PricePlan planPriceImport(Database &db, PriceFormat format, const PriceRequest &request)
{
    if (!request.tradeDate.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text4"));
    PricePlan p;
    p.format = format;
    p.exchange = exchangeOf(format, request.exchange);
    p.tradeDate = request.tradeDate;
    p.symbolPriceFromAllExpiring = request.symbolPriceFromAllExpiring;
    p.user = request.user;
    if (p.exchange.isEmpty())
        throw Refusal(QStringLiteral("Select the exchange."), QStringLiteral("Combo1"));
    refuseOutsideYear(db, p.exchange, request.tradeDate);
    // counted before the day is read: a run of its prices after this is one
    // the question never saw
    p.dayRuns = DayRunsSoFar(db, DayRun::Prices, p.exchange, p.tradeDate);
    p.nseRuns = DayRunsSoFar(db, DayRun::Prices, QStringLiteral("NSE"), p.tradeDate);
    refuseFileOfAnotherDay(request);
    p.file = CountedFile::sealedWhole(QStringLiteral("price file"), request.path, request.fileBox);
    switch (format) {
    case PriceFormat::CnFile: planCn(p, request); break;
    case PriceFormat::Md: planMd(p, request); break;
    case PriceFormat::CsvFut: planCsv(p, request, true); break;
    case PriceFormat::CsvOpt: planCsv(p, request, false); break;
    case PriceFormat::Ps03Nse: planPs03(p, request, true); break;
    case PriceFormat::Ps03: planPs03(p, request, false); break;
    case PriceFormat::BseDaily: planBse(p, db, request, true); break;
    case PriceFormat::BseSett: planBse(p, db, request, false); break;
    case PriceFormat::UseCsv: planUseCsv(p, request); break;
    case PriceFormat::UseWorkbook: planUseWorkbook(p, request); break;
    case PriceFormat::Mcx: planMcx(p, db, request); break;
    case PriceFormat::Ncdex: planNcdex(p, request); break;
    case PriceFormat::Nmce: planNmce(p, db, request); break;
    }
    if (p.rows.isEmpty())
        throw fileRefusal(QStringLiteral("The file holds no price to import"), request.fileBox);
    refuseSymbolsPastTheirColumn(p, request.fileBox);
    switch (format) {
    case PriceFormat::UseCsv:
    case PriceFormat::UseWorkbook:
    case PriceFormat::Mcx:
    case PriceFormat::Ncdex:
    case PriceFormat::Nmce: p.askReimport = dayHasPrices(db, p.exchange, p.tradeDate); break;
    default: break;
    }
    return p;
}

namespace {

// The day's prices of an exchange, with NSE's where its rows are copied
// there (NSE last, so that no two runs wait for each other in a ring).
// The runs seen at the question refuse the run when another came since.
void holdPriceDay(Database &db, const QString &exchange, const QDate &day, bool copiesUnderNse, const QString &user, qint64 dayRuns,
                  qint64 nseRuns, const QString &again)
{
    RefuseIfTakenSince(TakeDay(db, DayRun::Prices, exchange, day, user), dayRuns, DayRun::Prices, exchange, day, again);
    if (copiesUnderNse && exchange != QLatin1String("NSE"))
        RefuseIfTakenSince(TakeDay(db, DayRun::Prices, QStringLiteral("NSE"), day, user), nseRuns, DayRun::Prices, QStringLiteral("NSE"), day,
                           again);
}

} // namespace

int applyPriceImport(Database &db, const PricePlan &p, const PriceProgress &progress)
{
    const QDate &d = p.tradeDate;
    const QString &x = p.exchange;
    if (replacesItsContracts(p.format))
        db.createWorkTable(fileKeysTable(), Database::WorkIndexes::AfterFill);
    db::Transaction tx(db);
    holdPriceDay(db, x, d, p.copyToNse, p.user, p.dayRuns, p.nseRuns,
                 QStringLiteral("Look at the day's closing prices first; import again only to replace them."));
    p.file.refuseIfChanged();
    switch (p.format) {
    case PriceFormat::CnFile:
    case PriceFormat::Md:
        db.exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ?"), {d, x});
        deleteSymbolPrices(db, QStringLiteral("CUSYMBOLCLOSPRICE"), x, d);
        insertRows(db, p, progress);
        deriveSymbolPrices(db, p);
        break;
    case PriceFormat::CsvFut:
        db.exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ? AND CONTNAME LIKE 'FUT%'"), {d, x});
        deleteSymbolPrices(db, QStringLiteral("CUSYMBOLCLOSPRICE"), x, d);
        insertRows(db, p, progress);
        deriveSymbolPrices(db, p);
        break;
    case PriceFormat::CsvOpt:
        db.exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ? AND CONTNAME LIKE 'OPT%'"), {d, x});
        insertRows(db, p, progress);
        break;
    case PriceFormat::Ps03Nse:
    case PriceFormat::Ps03:
        db.exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ?"), {d, x});
        insertRows(db, p, progress);
        break;
    case PriceFormat::BseDaily:
    case PriceFormat::BseSett: {
        deleteReplacedRows(db, p);
        insertRows(db, p, progress);
        deleteSymbolPrices(db, QStringLiteral("CUSYMBOLCLOSPRICE"), x, d);
        deriveSymbolPrices(db, p);
        if (p.copyToNse)
            copyUnderNse(db, x, d);
        break;
    }
    case PriceFormat::UseCsv:
    case PriceFormat::UseWorkbook:
    case PriceFormat::Mcx:
        db.exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ?"), {d, x});
        deleteSymbolPrices(db, QStringLiteral("CUSYMBOLCLOSPRICE"), x, d);
        insertRows(db, p, progress);
        deriveSymbolPrices(db, p);
        if (p.copyToNse)
            copyUnderNse(db, x, d);
        break;
    case PriceFormat::Ncdex: {
        db.exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ?"), {d, x});
        deleteSymbolPrices(db, QStringLiteral("COSYMBOLCLOSPRICE"), x, d);
        insertRows(db, p, progress);
        db::BulkLoad load(db, QStringLiteral("COSYMBOLCLOSPRICE"),
                          {QStringLiteral("WDATE"), QStringLiteral("SYMBOL"), QStringLiteral("CLOSPRICE"), QStringLiteral("EXCHANGE")});
        for (const SymbolPriceRow &s : p.settlementRows) {
            load.beginRow(s.line);
            load.date(s.wdate);
            load.text(s.symbol);
            load.number(s.close);
            load.text(x);
        }
        load.finish();
        break;
    }
    case PriceFormat::Nmce:
        db.exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ?"), {d, x});
        deleteSymbolPrices(db, QStringLiteral("COSYMBOLCLOSPRICE"), x, d);
        insertRows(db, p, progress);
        deriveSymbolPrices(db, p);
        break;
    }
    tx.commit();
    return int(p.rows.size());
}

PriceDeletion planPriceDeletion(Database &db, PriceFormat format, const QDate &tradeDate)
{
    PriceDeletion p;
    p.format = format;
    p.tradeDate = tradeDate;
    if (!tradeDate.isValid())
        return p;
    const QString x = exchangeOf(format, QString());
    p.dayRuns = DayRunsSoFar(db, DayRun::Prices, x, tradeDate);
    p.nseRuns = DayRunsSoFar(db, DayRun::Prices, QStringLiteral("NSE"), tradeDate);
    p.prices = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ?"), {tradeDate, x}).toInt();
    return p;
}

QString deleteQuestion(PriceFormat format, const QDate &tradeDate, int prices)
{
    return QStringLiteral("Delete the %1 of %2 of %3?")
        .arg(counted(prices, QStringLiteral("closing price")),
             exchangeOf(format, QString()), DateText::format(tradeDate));
}

QString nothingToDeleteText(PriceFormat format, const QDate &tradeDate)
{
    return QStringLiteral("No closing prices of %1 of %2: nothing to delete")
        .arg(exchangeOf(format, QString()), DateText::format(tradeDate));
}

int deleteDayPrices(Database &db, const PriceDeletion &plan, const QString &user)
{
    const PriceFormat format = plan.format;
    const QDate &tradeDate = plan.tradeDate;
    if (!tradeDate.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text4"));
    const QString x = exchangeOf(format, QString());
    const bool commodity = format == PriceFormat::Ncdex || format == PriceFormat::Nmce;
    db::Transaction tx(db);
    holdPriceDay(db, x, tradeDate, true, user, plan.dayRuns, plan.nseRuns,
                 QStringLiteral("Look at the day's closing prices first; delete again only to remove them."));
    const int deleted = db.exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ?"), {tradeDate, x});
    deleteSymbolPrices(db, commodity ? QStringLiteral("COSYMBOLCLOSPRICE") : QStringLiteral("CUSYMBOLCLOSPRICE"), x, tradeDate);
    db.exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = 'NSE' AND COPIED_FROM = ?"), {tradeDate, x});
    tx.commit();
    return deleted;
}

Notice importedNotice(PriceFormat format, int prices)
{
    const QString count = QLatin1Char('\n') + counted(prices, QStringLiteral("price")) + QStringLiteral(" imported");
    switch (format) {
    case PriceFormat::CnFile:
    case PriceFormat::CsvFut:
    case PriceFormat::CsvOpt:
        return {QStringLiteral("Closing Price Successfully Imported") + count, QStringLiteral("Message"), Messages::Icon::Information, true};
    case PriceFormat::Md:
        return {QStringLiteral("Closing Price Successfully Imported") + count, QStringLiteral("Message"), Messages::Icon::Information, false};
    case PriceFormat::Ps03Nse:
    case PriceFormat::Ps03:
        return {QStringLiteral("File Imported Successfully!") + count, QStringLiteral("Message"), Messages::Icon::Information, false};
    default:
        return {QStringLiteral("File Successfully Imported") + count, QString(), Messages::Icon::None, false};
    }
}

Notice stoppedNotice(const PricePlan &plan, int prices)
{
    return {plan.stopped + QLatin1Char('\n') + counted(prices, QStringLiteral("price")) + QStringLiteral(" imported before it"),
            QStringLiteral("Validate"), Messages::Icon::Information, false};
}

Notice deletedNotice(int prices)
{
    return {QStringLiteral("Closing Rates Successfully Deleted\n%1 deleted").arg(counted(prices, QStringLiteral("price"))),
            QStringLiteral("Information"), Messages::Icon::Information, false};
}

} // namespace kovra::market
