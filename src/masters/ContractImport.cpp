#include "masters/ContractImport.h"

#include "masters/ContractName.h"

#include "core/Decimal.h"
#include "db/Database.h"

#include <QFile>
#include <QSet>

namespace kovra::masters {

using db::Database;

namespace {

// A line that cannot be taken; turned into ContractImportError with its number.
struct ContractLineError {
    QString reason;
};

const QStringList kMonths = {QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"),
                             QStringLiteral("APR"), QStringLiteral("MAY"), QStringLiteral("JUN"),
                             QStringLiteral("JUL"), QStringLiteral("AUG"), QStringLiteral("SEP"),
                             QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};

// The columns every reader inserts, in this order; a reader leaves the ones it
// does not fill null.
enum Col {
    cExchange, cType, cSymbol, cExpiry, cName, cOption, cLot, cMultiplier, cMultiNum, cMultiDeno, cPriceUnit,
    cQty, cDelvLot, cDelvUnit, cMktType, cIntro, cMat, cStart, cExpFlag, cOpen, cHigh, cLow, cClose, cSettle,
    cUnder, cUnderCommodity, cUnderSeries, cCount
};
const char *const kColumns[cCount] = {
    "EXCHANGE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "CONTNAME", "OPTIONTYPE", "MKTLOT", "COMULTIPLIER",
    "MULTINUM", "MULTIDENO", "PRICEUNIT", "QTY", "DELVLOT", "DELVUNIT", "MKTTYPE", "CONTINTRODATE", "CONTMATDATE",
    "STARTDATE", "CONTEXPFLAG", "CONTOPENPRICE", "CONTHIGHPRICE", "CONTLOWPRICE", "CONTCLOSPRICE",
    "CONTSETTLEPRICE", "CONTUNDERPRICE", "CONTUNDERCOMMODITY", "CONTUNDERSERIES"};

QVariant decimalValue(const Decimal &d) { return QVariant::fromValue(d); }

// Optional sign, digits, optional point and digits; at least one digit.
bool plainDecimal(const QString &t)
{
    int i = 0, digits = 0;
    const int n = t.size();
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
        ++i, ++digits;
    if (i < n && t[i] == QLatin1Char('.'))
        ++i;
    while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
        ++i, ++digits;
    return digits > 0 && i == n;
}

class ContractLine {
public:
    ContractLine(const QStringList &fields, const char *layoutName) : f(fields), m_layout(layoutName) {}

    void need(int count) const
    {
        if (f.size() < count)
            throw ContractLineError{QStringLiteral("the line has %1 fields, the %2 layout needs at least %3")
                                .arg(f.size()).arg(QLatin1String(m_layout)).arg(count)};
    }
    QString raw(int i) const { return f.at(i); }
    QString trimmed(int i) const { return f.at(i).trimmed(); }
    // A number column's value: the field's text once it is known to be a
    // plain decimal (bound as text, as a Decimal would be).
    QVariant numeric(int i, const char *what) const
    {
        const QString t = f.at(i).trimmed();
        if (!plainDecimal(t))
            throw ContractLineError{QStringLiteral("field %1 (%2) is not a number: \"%3\"").arg(i).arg(QLatin1String(what), f.at(i))};
        return QVariant(t);
    }
    Decimal number(int i, const char *what) const
    {
        const auto d = Decimal::parse(f.at(i).trimmed());
        if (!d)
            throw ContractLineError{QStringLiteral("field %1 (%2) is not a number: \"%3\"").arg(i).arg(QLatin1String(what), f.at(i))};
        return *d;
    }
    QDate date(int i, const char *what) const
    {
        const auto d = parseFileDate(f.at(i));
        if (!d)
            throw ContractLineError{QStringLiteral("field %1 (%2) is not a date: \"%3\"").arg(i).arg(QLatin1String(what), f.at(i))};
        return *d;
    }
    Decimal quotient(int num, int den, const char *what) const
    {
        const Decimal n = number(num, what);
        const Decimal d = number(den, what);
        if (d.isZero())
            throw ContractLineError{QStringLiteral("field %1 (%2 denominator) is 0").arg(den).arg(QLatin1String(what))};
        return n / d;
    }

    const QStringList &f;

private:
    const char *m_layout;
};

// What a reader makes of one line.
struct ContractAction {
    enum Kind { Skip, Insert, Update } kind = Skip;
    QVariant values[cCount];
    QString name;
    Decimal lot, multiplier; // Update
};

class ContractReader {
public:
    ContractReader(Database &db, ContractLayout layout, const QDate &business)
        : m_db(db), m_layout(layout), m_exchange(exchangeOf(layout)), m_business(business)
    {
        QStringList cols, marks;
        for (const char *c : kColumns) {
            cols << QLatin1String(c);
            marks << QStringLiteral("?");
        }
        m_insert = QStringLiteral("INSERT INTO {CUCONTRACTS} (%1) VALUES (%2)").arg(cols.join(u", "), marks.join(u", "));
        auto q = db.query(QStringLiteral("SELECT CONTNAME FROM {CUCONTRACTS} WHERE EXCHANGE = ?"), {m_exchange});
        while (q.next())
            m_known.insert(q.text(0));
    }

    bool hasHeader() const { return m_layout == ContractLayout::BseOld || m_layout == ContractLayout::BseNew; }
    QChar separator() const { return m_layout == ContractLayout::Nmce ? QLatin1Char('|') : QLatin1Char(','); }

    ContractAction read(const QString &text)
    {
        if (m_layout == ContractLayout::Nmce && !text.contains(QLatin1Char('|')))
            return {};
        ++m_taken;
        const QStringList fields = text.split(separator());
        switch (m_layout) {
        case ContractLayout::Ncdex: return ncdex(ContractLine(fields, "NCDEX"));
        case ContractLayout::Mcx: return mcx(ContractLine(fields, "MCX"));
        case ContractLayout::Nmce: return nmce(ContractLine(fields, "NMCE"));
        case ContractLayout::Nse: return nse(ContractLine(fields, "NSE"));
        case ContractLayout::BseOld: return bseOld(ContractLine(fields, "BSE"));
        case ContractLayout::BseNew: return bseNew(ContractLine(fields, "BSE"));
        }
        return {};
    }

    void apply(ContractAction &a, Database::Prepared &insert, ContractImportResult &result)
    {
        if (a.kind == ContractAction::Insert) {
            a.values[cExchange] = m_exchange;
            a.values[cName] = a.name;
            QVariantList binds;
            for (const auto &v : a.values)
                binds << v;
            insert.exec(binds);
            m_known.insert(a.name);
            ++result.inserted;
        } else if (a.kind == ContractAction::Update) {
            m_db.exec(QStringLiteral("UPDATE {CUCONTRACTS} SET COMULTIPLIER = ?, MKTLOT = ? WHERE CONTNAME = ? AND EXCHANGE = ?"),
                      {decimalValue(a.multiplier), decimalValue(a.lot), a.name, m_exchange});
            ++result.updated;
        }
    }

    // Corrections on the whole table once the file has been read.
    void finish()
    {
        if (m_layout == ContractLayout::Nse) {
            m_db.exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = 100000, COMULTIPLIER = 0.01 "
                                     "WHERE EXCHANGE = ? AND SYMBOL = 'USDJPY' AND MKTLOT = 1000"),
                      {m_exchange});
        } else if (hasHeader()) {
            m_db.exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = 100000, COMULTIPLIER = 0.01 "
                                     "WHERE EXCHANGE = 'BSE' AND SYMBOL = 'JPYINR' AND MKTLOT = 1000"));
            // Every BSE contract is also traded under NSE.
            m_db.exec(QStringLiteral(
                "INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, OPTIONTYPE, "
                "MKTLOT, MKTTYPE, COMULTIPLIER) "
                "SELECT 'NSE', b.INSTRUMENT_TYPE, b.SYMBOL, b.EXPIRYDATE, b.CONTNAME, b.OPTIONTYPE, b.MKTLOT, "
                "b.MKTTYPE, b.COMULTIPLIER FROM {CUCONTRACTS} b WHERE b.EXCHANGE = 'BSE' AND NOT EXISTS "
                "(SELECT 1 FROM {CUCONTRACTS} n WHERE n.EXCHANGE = 'NSE' AND n.CONTNAME = b.CONTNAME)"));
        }
    }

    // A file in which this reader found none of its lines is another exchange's.
    std::optional<QString> nothingTaken(int contentLines) const
    {
        if (contentLines == 0 || (m_taken > 0 && (m_layout != ContractLayout::Mcx || m_typed > 0)))
            return std::nullopt;
        if (m_layout == ContractLayout::Nmce)
            return QStringLiteral("no line of the file is in the NMCE layout (fields separated by \"|\")");
        if (m_layout == ContractLayout::Mcx)
            return QStringLiteral("no line of the file is an MCX contract (FUTCUR, OPTCUR, FUTIRF or FUTCOM in the first field)");
        return std::nullopt;
    }

    const QString &insertSql() const { return m_insert; }

private:
    bool known(const QString &name) const { return m_known.contains(name); }
    bool live(const QDate &expiry) const { return expiry > m_business; }

    ContractAction ncdex(const ContractLine &l)
    {
        l.need(4);
        const QDate expiry = l.date(3, "expiry date");
        ContractAction a;
        a.name = contractName(l.raw(1), l.raw(2), expiry);
        if (known(a.name) || !live(expiry))
            return {};
        l.need(29);
        auto &v = a.values;
        v[cType] = l.raw(1);
        v[cSymbol] = l.raw(2);
        v[cExpiry] = expiry;
        v[cOption] = QStringLiteral("FF");
        v[cMultiNum] = l.numeric(7, "multiplier numerator");
        v[cMultiDeno] = l.numeric(8, "multiplier denominator");
        v[cMultiplier] = decimalValue(l.quotient(7, 8, "multiplier"));
        v[cPriceUnit] = l.raw(9);
        v[cQty] = l.raw(10);
        v[cDelvLot] = l.numeric(11, "delivery lot");
        v[cDelvUnit] = l.raw(12);
        v[cLot] = l.numeric(13, "market lot");
        v[cIntro] = v[cStart] = l.date(14, "introduction date");
        v[cMat] = l.date(15, "maturity date");
        v[cExpFlag] = l.raw(18);
        v[cMktType] = l.raw(19);
        v[cOpen] = l.numeric(20, "open price");
        v[cHigh] = l.numeric(21, "high price");
        v[cLow] = l.numeric(22, "low price");
        v[cClose] = l.numeric(23, "close price");
        v[cSettle] = l.numeric(24, "settlement price");
        v[cUnder] = l.numeric(25, "underlying price");
        v[cUnderCommodity] = l.raw(27);
        v[cUnderSeries] = l.raw(28);
        a.kind = ContractAction::Insert;
        return a;
    }

    ContractAction mcx(const ContractLine &l)
    {
        l.need(10);
        const QString type = l.raw(0);
        const bool added = type == u"FUTCUR" || type == u"OPTCUR" || type == u"FUTIRF";
        if (!added && type != u"FUTCOM")
            return {};
        ++m_typed;
        const QDate expiry = l.date(9, "expiry date");
        ContractAction a;
        a.name = contractName(type, l.raw(4), expiry);
        if (!added) {
            // Commodity futures are only given the file's lot and multiplier.
            if (!known(a.name))
                return {};
            l.need(50);
            a.multiplier = l.quotient(48, 49, "multiplier");
            a.lot = l.number(18, "lot");
            a.kind = ContractAction::Update;
            return a;
        }
        if (known(a.name) || !live(expiry))
            return {};
        l.need(50);
        auto &v = a.values;
        v[cType] = type;
        v[cSymbol] = l.trimmed(4);
        v[cExpiry] = expiry;
        v[cOption] = QStringLiteral("FF");
        v[cMktType] = QStringLiteral("F");
        v[cPriceUnit] = l.trimmed(12);
        v[cQty] = v[cDelvUnit] = l.trimmed(13);
        v[cLot] = v[cDelvLot] = l.numeric(18, "lot");
        v[cMultiplier] = decimalValue(l.quotient(48, 49, "multiplier"));
        a.kind = ContractAction::Insert;
        return a;
    }

    ContractAction nmce(const ContractLine &l)
    {
        l.need(19);
        const QString code = l.trimmed(5);
        if (code.size() <= 7)
            throw ContractLineError{QStringLiteral("field 5 (contract code) \"%1\" holds no symbol before its month and year").arg(code)};
        const QDate expiry = l.date(18, "expiry date");
        const QString symbol = code.left(code.size() - 7);
        ContractAction a;
        a.name = contractName(QStringLiteral("FUTCOM"), symbol, expiry);
        if (known(a.name) || !live(expiry))
            return {};
        auto &v = a.values;
        v[cType] = QStringLiteral("FUTCOM");
        v[cSymbol] = symbol;
        v[cExpiry] = expiry;
        v[cOption] = QStringLiteral("FF");
        v[cMultiplier] = l.numeric(8, "multiplier");
        v[cLot] = l.numeric(10, "market lot");
        v[cMultiNum] = v[cMultiDeno] = decimalValue(Decimal(1));
        v[cMktType] = QStringLiteral("F");
        a.kind = ContractAction::Insert;
        return a;
    }

    ContractAction nse(const ContractLine &l)
    {
        l.need(4);
        const QDate expiry = l.date(3, "expiry date");
        ContractAction a;
        a.name = contractName(l.raw(1), l.raw(2), expiry);
        if (known(a.name) || !live(expiry))
            return {};
        auto &v = a.values;
        v[cType] = l.raw(1);
        v[cSymbol] = l.raw(2);
        v[cExpiry] = expiry;
        const CurrencyLot c = currencyLot(l.raw(2));
        v[cLot] = c.lot;
        v[cMultiplier] = decimalValue(Decimal::fromString(c.multiplier));
        a.kind = ContractAction::Insert;
        return a;
    }

    ContractAction bseOld(const ContractLine &l)
    {
        l.need(7);
        const QDate expiry = l.date(6, "expiry date");
        ContractAction a;
        a.name = contractName(l.raw(2), l.raw(3), expiry);
        if (known(a.name)) {
            l.need(52);
            a.multiplier = l.number(30, "multiplier");
            a.lot = l.number(51, "market lot");
            a.kind = ContractAction::Update;
            return a;
        }
        if (!live(expiry))
            return {};
        l.need(52);
        auto &v = a.values;
        v[cType] = l.raw(2);
        v[cSymbol] = l.trimmed(3);
        v[cExpiry] = expiry;
        v[cOption] = l.trimmed(8);
        v[cMultiplier] = l.numeric(30, "multiplier");
        v[cLot] = l.numeric(51, "market lot");
        v[cMktType] = QStringLiteral("F");
        a.kind = ContractAction::Insert;
        return a;
    }

    ContractAction bseNew(const ContractLine &l)
    {
        l.need(6);
        const QDate expiry = l.date(3, "expiry date");
        ContractAction a;
        a.name = contractName(l.raw(1), l.raw(2), expiry);
        if (known(a.name) || !live(expiry))
            return {};
        auto &v = a.values;
        v[cType] = l.raw(1);
        v[cSymbol] = l.trimmed(2);
        v[cExpiry] = expiry;
        v[cOption] = l.trimmed(5);
        v[cMktType] = QStringLiteral("F");
        const CurrencyLot c = currencyLot(l.raw(2));
        v[cLot] = c.lot;
        v[cMultiplier] = decimalValue(Decimal::fromString(c.multiplier));
        a.kind = ContractAction::Insert;
        return a;
    }

    Database &m_db;
    ContractLayout m_layout;
    QString m_exchange;
    QDate m_business;
    QString m_insert;
    QSet<QString> m_known;
    int m_taken = 0; // lines in the reader's shape
    int m_typed = 0; // MCX lines of the four instrument types
};

} // namespace

std::optional<ContractLayout> layoutFor(const QString &exchange, bool bseNewLayout)
{
    if (exchange == u"NCDEX")
        return ContractLayout::Ncdex;
    if (exchange == u"MCX")
        return ContractLayout::Mcx;
    if (exchange == u"NMCE")
        return ContractLayout::Nmce;
    if (exchange == u"NSE")
        return ContractLayout::Nse;
    if (exchange == u"BSE")
        return bseNewLayout ? ContractLayout::BseNew : ContractLayout::BseOld;
    return std::nullopt;
}

QString exchangeOf(ContractLayout layout)
{
    switch (layout) {
    case ContractLayout::Ncdex: return QStringLiteral("NCDEX");
    case ContractLayout::Mcx: return QStringLiteral("MCX");
    case ContractLayout::Nmce: return QStringLiteral("NMCE");
    case ContractLayout::Nse: return QStringLiteral("NSE");
    case ContractLayout::BseOld:
    case ContractLayout::BseNew: return QStringLiteral("BSE");
    }
    return QString();
}

std::optional<QString> defaultContractFile(const QString &exchange, const QString &folder, const QDate &businessDate)
{
    if (exchange == u"NCDEX")
        return folder + QStringLiteral("/NCDEX_CN01_") + businessDate.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".CSV");
    if (exchange == u"MCX")
        return folder + QStringLiteral("/ContractMaster.csv");
    return std::nullopt;
}

ContractImportError::ContractImportError(int line, const QString &reason)
    : std::runtime_error(QStringLiteral("Line %1: %2").arg(line).arg(reason).toStdString()), m_line(line), m_reason(reason)
{
}

QString ContractImportError::message() const
{
    if (m_line <= 0)
        return m_reason + QStringLiteral("\nNothing was imported.");
    return QStringLiteral("Line %1 of the file: %2.\nNothing was imported.").arg(m_line).arg(m_reason);
}

CurrencyLot currencyLot(const QString &symbolField)
{
    const QString c = symbolField.left(3);
    if (c == u"JPY")
        return {100000, QStringLiteral("0.01")};
    if (c == u"USD" || c == u"EUR" || c == u"GBP")
        return {1000, QStringLiteral("1")};
    return {2000, QStringLiteral("1")};
}

std::optional<QDate> parseFileDate(const QString &text)
{
    const QString t = text.trimmed();
    QStringList parts;
    QString cur;
    for (QChar ch : t) {
        if (ch == QLatin1Char('-') || ch == QLatin1Char('/') || ch == QLatin1Char(' ') || ch == QLatin1Char('.')) {
            if (!cur.isEmpty())
                parts << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.isEmpty())
        parts << cur;
    if (parts.size() != 3)
        return std::nullopt;
    QString dayText = parts[0], monthText = parts[1], yearText = parts[2];
    if (dayText.size() == 4) // yyyy-mm-dd
        std::swap(dayText, yearText);
    bool okDay = false, okYear = false, okMonth = false;
    const int day = dayText.toInt(&okDay);
    int year = yearText.toInt(&okYear);
    int month = monthText.toInt(&okMonth);
    if (!okMonth) {
        month = kMonths.indexOf(monthText.left(3).toUpper()) + 1;
        okMonth = month > 0 && (monthText.size() == 3 || monthText.size() > 3);
    }
    if (!okDay || !okYear || !okMonth || dayText.size() > 2 || (yearText.size() != 2 && yearText.size() != 4))
        return std::nullopt;
    if (yearText.size() == 2)
        year += year < 50 ? 2000 : 1900;
    const QDate d(year, month, day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

ContractImportResult importContracts(Database &db, ContractLayout layout, const QString &path,
                                     const QDate &businessDate, const ContractImportProgress &progress)
{
    if (!businessDate.isValid())
        throw ContractImportError(0, QStringLiteral("The business date is not a valid date."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ContractImportError(0, QStringLiteral("The file \"%1\" cannot be opened: %2").arg(path, file.errorString()));
    const qint64 total = file.size();

    ContractImportResult result;
    db::Transaction tx(db);
    ContractReader reader(db, layout, businessDate);
    auto insert = db.prepare(reader.insertSql());
    int lineNo = 0;
    int content = 0;
    bool headerSkipped = !reader.hasHeader();
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        ++lineNo;
        // Exchange files are plain ASCII/Latin-1.
        QString text = QString::fromLatin1(bytes);
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (!headerSkipped) {
            headerSkipped = true;
            continue;
        }
        if (text.trimmed().isEmpty())
            continue;
        ++content;
        try {
            ContractAction a = reader.read(text);
            reader.apply(a, insert, result);
        } catch (const ContractLineError &e) {
            throw ContractImportError(lineNo, e.reason);
        } catch (const db::DbError &e) {
            throw ContractImportError(lineNo, e.text());
        } catch (const std::exception &e) {
            throw ContractImportError(lineNo, QString::fromUtf8(e.what()));
        }
        if (progress && lineNo % 500 == 0)
            progress(file.pos(), total, result.inserted);
    }
    if (lineNo == 0 && reader.hasHeader())
        throw ContractImportError(0, QStringLiteral("The file is empty: a BSE contract file begins with a header line."));
    if (auto why = reader.nothingTaken(content))
        throw ContractImportError(0, QStringLiteral("The file is not an %1 contract master: %2.").arg(exchangeOf(layout), *why));
    reader.finish();
    tx.commit();
    if (progress)
        progress(total, total, result.inserted);
    return result;
}

} // namespace kovra::masters
