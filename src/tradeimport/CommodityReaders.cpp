#include "tradeimport/CommodityReaders.h"

#include "core/LineReader.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "db/DbError.h"
#include "masters/ContractName.h"
#include "schema/Schema.h"
#include "tradeimport/FileLayout.h"
#include "tradeimport/LineReader.h"
#include "tradeimport/Readers.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <vector>

namespace kovra::tradeimport {

const CommodityRules &commodityRules(CommodityLayout layout)
{
    using Same = CommodityRules::Same;
    static const CommodityRules mcxCsv{QStringLiteral("MCX"), true, true, false, true, Same::TradeOrder};
    static const CommodityRules mcxText{QStringLiteral("MCX"), true, true, false, false, Same::TradeOrder, true};
    static const CommodityRules ncdexCsv{QStringLiteral("NCDEX"), false, false, false, false, Same::TradeOrderQuantitySellTime,
                                         false, QStringLiteral("Validate")};
    static const CommodityRules ncdexText{QStringLiteral("NCDEX"), false, false, true, false, Same::TradeOrderQuantity, true};
    static const CommodityRules nmce{QStringLiteral("NMCE"), true, true, false, false, Same::TradeOrder};
    switch (layout) {
    case CommodityLayout::McxCsv:
    case CommodityLayout::McxCsvBulk: return mcxCsv;
    case CommodityLayout::McxText: return mcxText;
    case CommodityLayout::NcdexCsv: return ncdexCsv;
    case CommodityLayout::NcdexText:
    case CommodityLayout::NcdexNeat: return ncdexText;
    case CommodityLayout::Nmce: return nmce;
    }
    return mcxCsv;
}

std::optional<CommodityLayout> commodityLayout(const QString &exchange, CommodityFileType type, bool bulkLoad)
{
    if (exchange == QLatin1String("MCX"))
        return type == CommodityFileType::Csv ? (bulkLoad ? CommodityLayout::McxCsvBulk : CommodityLayout::McxCsv)
                                              : CommodityLayout::McxText;
    if (exchange == QLatin1String("NCDEX"))
        return type == CommodityFileType::Csv    ? CommodityLayout::NcdexCsv
               : type == CommodityFileType::Text ? CommodityLayout::NcdexText
                                                 : CommodityLayout::NcdexNeat;
    if (exchange == QLatin1String("NMCE"))
        return CommodityLayout::Nmce;
    return std::nullopt;
}

namespace {

Refusal lineRefusal(qint64 line, const QString &what)
{
    return Refusal(QStringLiteral("Line %1 of the trade file: %2").arg(line).arg(what), QStringLiteral("Text2"));
}

// The texts a file repeats from line to line (instruments, symbols, ids,
// times, contracts) made once each and shared by every leg that names them;
// trade and order numbers, which differ on every line, are made each time.
class FileTexts {
public:
    static constexpr int kAsItStands = 15; // a way of its own for the untrimmed field
    // The value made by `make` from a field's bytes, the first time those
    // bytes come as field `field` read by way `way` (0: trimmed, else the
    // position its text starts from).
    template <typename Make>
    QString of(int field, int way, QByteArrayView bytes, Make make)
    {
        if (field < 0 || size_t(field) >= kFields || way < 0 || size_t(way) >= kWays)
            return make();
        auto &known = m_known[size_t(field) * kWays + size_t(way)];
        const auto it = known.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
        if (it != known.constEnd())
            return *it;
        QString value = make();
        known.insert(bytes.toByteArray(), value);
        return value;
    }
    // The contract a line names by instrument, symbol and expiry text.
    struct Contract {
        QDate expiry;
        QString name;
    };
    template <typename Make>
    Contract contract(const QString &instrument, const QString &symbol, QByteArrayView expiry, Make make)
    {
        m_key.clear();
        m_key += instrument.toLatin1();
        m_key += '|';
        m_key += symbol.toLatin1();
        m_key += '|';
        m_key += expiry;
        const auto it = m_contracts.constFind(m_key);
        if (it != m_contracts.constEnd())
            return *it;
        Contract c = make();
        m_contracts.insert(m_key, c);
        return c;
    }
    // The day text of the last line whose trade date was checked.
    std::optional<QByteArray> checkedDay;
    // The title a trade of another day is refused under.
    QString wrongDayTitle;

private:
    static constexpr size_t kWays = 16;
    static constexpr size_t kFields = 64;
    std::vector<QHash<QByteArray, QString>> m_known = std::vector<QHash<QByteArray, QString>>(kFields * kWays);
    QHash<QByteArray, Contract> m_contracts;
    QByteArray m_key;
};

QByteArrayView leftOf(QByteArrayView v, qsizetype n) { return v.first(std::min(n, v.size())); }

// One line of a trade file cut into its fields, read the way every map reads them.
class Line {
public:
    Line(const Fields &f, const CommodityImportRequest &r, bool first, FileTexts &texts)
        : m_f(f), m_r(r), m_first(first), m_texts(texts)
    {
    }

    qint64 number() const { return m_f.line(); }
    // The file's first line (blank lines aside), which names the file's day.
    bool first() const { return m_first; }
    int count() const { return int(m_f.size()); }
    void need(int n, const QString &what) const
    {
        if (count() < n)
            throw lineRefusal(number(), QStringLiteral("%1 fields where %2 has %3").arg(count()).arg(what).arg(n));
    }
    // The field's bytes as they stand; empty beyond the line's end.
    QByteArrayView bytes(int i) const { return m_f[i]; }
    // The field as it stands; empty beyond the line's end.
    QString raw(int i) const { return QString::fromLatin1(m_f[i]); }
    // The same, made once for the lines that repeat it.
    QString same(int i) const
    {
        return m_texts.of(i, FileTexts::kAsItStands, m_f[i], [&] { return raw(i); });
    }
    QString text(int i) const
    {
        return m_texts.of(i, 0, m_f[i], [&] { return raw(i).trimmed(); });
    }
    // Characters from the `position`-th (from 1) on, trimmed.
    QString from(int i, int position) const
    {
        return m_texts.of(i, position, m_f[i], [&] { return raw(i).mid(position - 1).trimmed(); });
    }

    // A trade or order number: digits kept as text, leading zeros dropped.
    QString digits(QByteArrayView value, const char *what, bool mayBeEmpty) const
    {
        const QByteArrayView t = value.trimmed();
        if (t.isEmpty() && mayBeEmpty)
            return QString();
        bool all = !t.isEmpty();
        for (char c : t)
            all = all && c >= '0' && c <= '9';
        if (!all)
            return digits(QString::fromLatin1(value), what, mayBeEmpty);
        qsizetype i = 0;
        while (i < t.size() - 1 && t[i] == '0')
            ++i;
        return QString::fromLatin1(t.sliced(i));
    }
    QString digits(const QString &value, const char *what, bool mayBeEmpty) const
    {
        const QString t = value.trimmed();
        if (t.isEmpty() && mayBeEmpty)
            return t;
        const bool all = !t.isEmpty() && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!all)
            throw lineRefusal(number(), QStringLiteral("the %1 \"%2\" is no number").arg(QLatin1String(what), value.trimmed()));
        int i = 0;
        while (i < t.size() - 1 && t.at(i) == QLatin1Char('0'))
            ++i;
        return t.mid(i);
    }
    // An exchange's trade number: its digits, as many as the trade tables hold.
    template <class Value>
    QString tradeNumber(const Value &value) const
    {
        static const int most = schema::column(QStringLiteral("COTRNMAST"), QStringLiteral("TRADENO")).length;
        const QString t = digits(value, "trade number", false);
        if (t.size() > most)
            throw lineRefusal(number(), QStringLiteral("the trade number %1 is not one of at most %2 digits").arg(t).arg(most));
        return t;
    }
    Decimal amount(int i, const char *what, bool emptyIsZero = false) const
    {
        if (emptyIsZero && text(i).isEmpty())
            return Decimal();
        const auto v = parseNumber(m_f[i]);
        if (!v)
            throw lineRefusal(number(), QStringLiteral("the %1 \"%2\" is no number").arg(QLatin1String(what), text(i)));
        return *v;
    }
    QDate date(QByteArrayView value, const char *what) const
    {
        const auto d = parseFileDate(value);
        if (!d)
            throw lineRefusal(number(), QStringLiteral("the %1 \"%2\" is no date").arg(QLatin1String(what), QString::fromLatin1(value).trimmed()));
        return *d;
    }
    QDate date(const QString &value, const char *what) const { return date(QByteArrayView(value.toLatin1()), what); }
    // Every trade of the file is of the window's day (a day text once checked
    // is not read again).
    void sameDay(QByteArrayView value) const
    {
        if (m_texts.checkedDay && value == *m_texts.checkedDay)
            return;
        if (date(value, "trade date") != m_r.tradeDate)
            throw Refusal(wrongDateText() + QStringLiteral(" (line %1)").arg(number()), QStringLiteral("Text2"), m_texts.wrongDayTitle);
        m_texts.checkedDay = value.toByteArray();
    }
    void sameDay(const QString &value) const { sameDay(QByteArrayView(value.toLatin1())); }
    // The contract of the line: its instrument, symbol and expiry field.
    FileTexts::Contract contract(const QString &instrument, const QString &symbol, int expiryField) const
    {
        return m_texts.contract(instrument, symbol, m_f[expiryField], [&] {
            const QDate expiry = date(m_f[expiryField], "expiry date");
            return FileTexts::Contract{expiry, masters::contractName(instrument, symbol, expiry)};
        });
    }

private:
    const Fields &m_f;
    const CommodityImportRequest &m_r;
    bool m_first;
    FileTexts &m_texts;
};

// The file, line after line, blank lines passed over; `seal` holds the file
// as read once the last line has been read.
void walkLines(const CommodityImportRequest &r, CommodityPlan &plan, char separator, bool quotes,
               const std::function<void(const Line &)> &each, const QString &wrongDayTitle = QStringLiteral("Message"))
{
    LineReader reader(r.fileName, commodityRules(plan.layout).missingFile());
    if (!reader.open(&plan.fileRead))
        throw Refusal(notOpenedText(reader.refusal(), nothingImported(), QStringLiteral("Missing or Invalid Trade File!")),
                      QStringLiteral("Text2"), QStringLiteral("Validate"));
    Fields fields;
    FileTexts texts;
    texts.wrongDayTitle = wrongDayTitle;
    QByteArrayView view;
    bool first = true;
    const auto next = [&] {
        try {
            return reader.next(view);
        } catch (const LineError &e) {
            // a line past the reader's bound, in the words every reader uses
            throw Refusal(e.message(), QStringLiteral("Text2"));
        }
    };
    try {
        while (next()) {
            if (trimmed(view).isEmpty())
                continue;
            fields.split(view, reader.lineNumber(), separator, quotes);
            each(Line(fields, r, first, texts));
            first = false;
        }
    } catch (const LineError &e) {
        throw lineRefusal(e.line(), e.reason());
    } catch (const std::exception &e) {
        // A value the reader's checks let through (a number past any amount,
        // a text that cannot be stored) is refused naming its line too.
        if (const auto why = db::lineFaultOf(e))
            throw lineRefusal(reader.lineNumber(), *why);
        throw;
    }
}

// The window's user id and the terminal's own: a trade without a user id
// belongs to no terminal, and with a user id chosen only its trades are taken.
void keep(CommodityLeg &&leg, const CommodityImportRequest &r, CommodityPlan &plan)
{
    if (leg.userId.isEmpty() || (!r.userIdFilter.trimmed().isEmpty() && leg.userId != r.userIdFilter.trimmed())) {
        ++plan.filtered;
        return;
    }
    plan.legs << std::move(leg);
}

Decimal signedBy(const Decimal &quantity, bool buy) { return buy ? quantity : Decimal() - quantity; }

Decimal wholeLotsOf(const QString &text) { return Decimal(wholeLots(masters::leadingNumber(text))); }
// The same of a field's bytes: a plain number read as it stands, anything
// else by its leading number.
Decimal wholeLotsOf(QByteArrayView field)
{
    if (const auto n = FixedDecimal::parse(field))
        return Decimal(wholeLots(n->toDecimal()));
    return wholeLotsOf(QString::fromLatin1(field));
}

// MCX's comma-separated file, a trade a line: row by row, and as the bulk
// load reads it (quoted fields, the file's trade status, missing trailing
// fields empty, a buy/sell mark of 1 or 2 only).
void readMcxCsv(const CommodityImportRequest &r, bool bulk, CommodityPlan &plan)
{
    static const QString futcom = QStringLiteral("FUTCOM");
    walkLines(r, plan, ',', bulk, [&](const Line &l) {
        const bool futures = l.bytes(3) == QByteArrayView("FUTCOM");
        if (!bulk)
            l.need(futures || l.first() ? 25 : 16, QStringLiteral("the MCX trade file"));
        if (futures || l.first())
            l.sameDay(leftOf(l.bytes(23), 11));
        if (!futures) {
            ++plan.otherInstruments;
            return;
        }
        if (bulk && l.text(14) != QLatin1String("1") && l.text(14) != QLatin1String("2"))
            throw lineRefusal(l.number(), QStringLiteral("the buy/sell mark \"%1\" is neither 1 nor 2").arg(l.text(14)));
        CommodityLeg leg;
        leg.line = int(l.number());
        leg.tradeNo = l.tradeNumber(l.bytes(0));
        leg.orderNo = l.digits(l.bytes(24), "order number", true);
        leg.instrumentType = futcom;
        leg.symbol = l.text(4);
        const FileTexts::Contract contract = l.contract(leg.instrumentType, leg.symbol, 5);
        leg.expiry = contract.expiry;
        leg.securityName = contract.name;
        leg.userId = l.text(13);
        leg.quantity = signedBy(wholeLotsOf(l.bytes(15)), bulk ? l.text(14) == QLatin1String("1") : l.bytes(14) == QByteArrayView("1"));
        leg.price = l.amount(16, "trade price");
        leg.orgClientId = l.text(18);
        leg.tmid = l.text(19);
        leg.tradeDate = r.tradeDate;
        leg.tradeTime = l.from(23, 13);
        if (bulk) {
            leg.buySell = l.text(14);
            if (!l.text(1).isEmpty())
                leg.tradeStatus = l.text(1);
        }
        keep(std::move(leg), r, plan);
    });
}

// MCX's text file: the user id one field earlier, the date, time and order
// number one later than in the comma-separated file.
void readMcxText(const CommodityImportRequest &r, CommodityPlan &plan)
{
    walkLines(r, plan, ',', false, [&](const Line &l) {
        const bool futures = l.bytes(3) == QByteArrayView("FUTCOM");
        l.need(futures ? 26 : l.first() ? 24 : 16, QStringLiteral("the MCX text trade file"));
        if (futures || l.first())
            l.sameDay(leftOf(l.bytes(23), 11));
        if (!futures) {
            ++plan.otherInstruments;
            return;
        }
        CommodityLeg leg;
        leg.line = int(l.number());
        leg.tradeNo = l.tradeNumber(l.bytes(0));
        leg.orderNo = l.digits(l.bytes(25), "order number", true);
        leg.instrumentType = l.text(3);
        leg.symbol = l.text(4);
        const FileTexts::Contract contract = l.contract(leg.instrumentType, leg.symbol, 5);
        leg.expiry = contract.expiry;
        leg.securityName = contract.name;
        leg.userId = l.text(12);
        leg.buySell = l.same(14);
        leg.quantity = signedBy(wholeLotsOf(l.bytes(15)), l.bytes(14) == QByteArrayView("1"));
        leg.price = l.amount(16, "trade price");
        leg.orgClientId = l.text(18);
        leg.tmid = l.text(19);
        leg.tradeDate = r.tradeDate;
        leg.tradeTime = l.from(24, 13);
        keep(std::move(leg), r, plan);
    });
}

// NCDEX's comma-separated file: a line holds a trade with its buy side, its
// sell side or both, each side a leg of its own; quantities are units. The
// older NCDEX file is this layout without its client code fields.
void readNcdexCsv(const CommodityImportRequest &r, const QString &memberId, CommodityPlan &plan)
{
    walkLines(r, plan, ',', false, [&](const Line &l) {
        l.need(12, QStringLiteral("the NCDEX trade file"));
        const bool buy = !l.raw(10).isEmpty(), sell = !l.raw(11).isEmpty();
        if (l.first() || buy || sell)
            l.sameDay(l.raw(1));
        if (!buy && !sell)
            return;
        l.need(36, QStringLiteral("a trade of the NCDEX trade file"));
        CommodityLeg common;
        common.line = int(l.number());
        common.tradeNo = l.tradeNumber(l.raw(0).mid(8));
        common.tradeDate = r.tradeDate;
        common.instrumentType = l.text(4);
        common.symbol = l.text(5);
        common.expiry = l.date(l.raw(6), "expiry date");
        common.securityName = masters::contractName(common.instrumentType, common.symbol, common.expiry);
        common.strike = l.amount(7, "strike price", true);
        if (!l.text(8).isEmpty())
            common.optionType = l.text(8);
        common.price = l.amount(12, "trade price");
        common.tradeTime = l.from(13, 12);
        const Decimal quantity = l.amount(14, "quantity");
        // The member's own trades carry its trading id as the client id.
        common.tmid = memberId;
        for (const bool buySide : {true, false}) {
            if (buySide ? !buy : !sell)
                continue;
            CommodityLeg leg = common;
            leg.quantity = signedBy(quantity, buySide);
            leg.branchId = l.text(buySide ? 16 : 19);
            leg.userId = l.text(buySide ? 30 : 31);
            leg.orderNo = l.digits(l.raw(buySide ? 32 : 33), "order number", true);
            leg.orgClientId = l.text(buySide ? 34 : 35);
            keep(std::move(leg), r, plan);
        }
    }, commodityRules(CommodityLayout::NcdexCsv).wrongDayTitle);
}

// NCDEX's text file, and its NEAT form whose first line names the day one
// field later: futures lines only, the file's trade status and buy/sell mark.
void readNcdexText(const CommodityImportRequest &r, bool neat, CommodityPlan &plan)
{
    walkLines(r, plan, ',', false, [&](const Line &l) {
        const bool futures = l.raw(2) == QLatin1String("FUTCOM");
        l.need(futures ? 24 : l.first() ? (neat ? 22 : 21) : 15, QStringLiteral("the NCDEX text trade file"));
        if (l.first())
            l.sameDay(l.raw(neat ? 21 : 20).left(11));
        if (!futures) {
            ++plan.otherInstruments;
            return;
        }
        l.sameDay(l.raw(21).left(11));
        CommodityLeg leg;
        leg.line = int(l.number());
        leg.tradeNo = l.tradeNumber(l.raw(0));
        if (!l.text(1).isEmpty())
            leg.tradeStatus = l.text(1);
        leg.instrumentType = l.text(2);
        leg.symbol = l.text(3);
        leg.expiry = l.date(l.raw(4), "expiry date");
        leg.securityName = masters::contractName(leg.instrumentType, leg.symbol, leg.expiry);
        leg.userId = l.text(11);
        leg.buySell = l.raw(13);
        leg.quantity = signedBy(wholeLotsOf(l.raw(14)), l.raw(13) == QLatin1String("1"));
        leg.price = l.amount(15, "trade price");
        leg.orgClientId = l.text(17);
        leg.tmid = l.text(18);
        leg.tradeDate = r.tradeDate;
        leg.tradeTime = l.from(22, 13);
        leg.orderNo = l.digits(l.raw(23), "order number", true);
        keep(std::move(leg), r, plan);
    });
}

int monthNumber(const QString &name)
{
    static const QStringList months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    return int(months.indexOf(name.toUpper())) + 1;
}

// NMCE's "|"-separated file: a heading block, then a trade a line naming its
// contract by symbol, month and year; the expiry is the contract master's.
void readNmce(const CommodityImportRequest &r, const QString &memberId, CommodityPlan &plan)
{
    bool trades = false;
    walkLines(r, plan, '|', false, [&](const Line &l) {
        if (!trades && l.count() < 2)
            return; // the heading block
        trades = true;
        l.need(18, QStringLiteral("the NMCE trade file"));
        l.sameDay(l.raw(13));
        const QString contract = l.text(6);
        const QString monthYear = contract.right(7);
        bool yearOk = false;
        const int year = monthYear.mid(3).toInt(&yearOk);
        if (contract.size() < 7 || !yearOk || monthNumber(monthYear.left(3)) == 0)
            throw lineRefusal(l.number(), QStringLiteral("the contract \"%1\" is no symbol, month and year").arg(contract));
        CommodityLeg leg;
        leg.line = int(l.number());
        leg.tradeNo = l.tradeNumber(l.raw(12));
        leg.orderNo = l.digits(l.raw(17), "order number", true);
        leg.instrumentType = QStringLiteral("FUTCOM");
        leg.symbol = contract.left(contract.size() - 7);
        leg.expiryMonth = monthNumber(monthYear.left(3));
        leg.expiryYear = year;
        leg.userId = l.text(2);
        leg.quantity = signedBy(wholeLotsOf(l.raw(8)), l.raw(7) == QLatin1String("B"));
        leg.price = masters::leadingNumber(l.raw(9));
        leg.orgClientId = l.text(10);
        leg.tmid = memberId;
        leg.tradeDate = r.tradeDate;
        leg.tradeTime = l.text(14);
        keep(std::move(leg), r, plan);
    });
    if (!trades)
        throw Refusal(QStringLiteral("The trade file holds no trade line (no line with \"|\")"), QStringLiteral("Text2"));
}

} // namespace

void readCommodityFile(const CommodityImportRequest &request, CommodityLayout layout, const QString &memberId,
                       CommodityPlan &plan)
{
    switch (layout) {
    case CommodityLayout::McxCsv: readMcxCsv(request, false, plan); break;
    case CommodityLayout::McxCsvBulk: readMcxCsv(request, true, plan); break;
    case CommodityLayout::McxText: readMcxText(request, plan); break;
    case CommodityLayout::NcdexCsv: readNcdexCsv(request, memberId, plan); break;
    case CommodityLayout::NcdexText: readNcdexText(request, false, plan); break;
    case CommodityLayout::NcdexNeat: readNcdexText(request, true, plan); break;
    case CommodityLayout::Nmce: readNmce(request, memberId, plan); break;
    }
}

} // namespace kovra::tradeimport
