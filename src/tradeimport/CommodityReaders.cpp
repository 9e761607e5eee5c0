#include "tradeimport/CommodityReaders.h"

#include "core/Refusal.h"
#include "masters/ContractName.h"
#include "tradeimport/FileLayout.h"
#include "tradeimport/LineReader.h"
#include "tradeimport/Readers.h"

namespace kovra::tradeimport {

const CommodityRules &commodityRules(CommodityLayout layout)
{
    using Same = CommodityRules::Same;
    static const CommodityRules mcxCsv{QStringLiteral("MCX"), true, true, false, true, Same::TradeOrder};
    static const CommodityRules mcxText{QStringLiteral("MCX"), true, true, false, false, Same::TradeOrder};
    static const CommodityRules ncdexCsv{QStringLiteral("NCDEX"), false, false, false, false, Same::TradeOrderQuantitySellTime};
    static const CommodityRules ncdexText{QStringLiteral("NCDEX"), false, false, true, false, Same::TradeOrderQuantity};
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

// One line of a trade file cut into its fields, read the way every map reads them.
class Line {
public:
    Line(const Fields &f, const CommodityImportRequest &r, bool first) : m_f(f), m_r(r), m_first(first) {}

    qint64 number() const { return m_f.line(); }
    // The file's first line (blank lines aside), which names the file's day.
    bool first() const { return m_first; }
    int count() const { return int(m_f.size()); }
    void need(int n, const QString &what) const
    {
        if (count() < n)
            throw lineRefusal(number(), QStringLiteral("%1 fields where %2 has %3").arg(count()).arg(what).arg(n));
    }
    // The field as it stands; empty beyond the line's end.
    QString raw(int i) const { return QString::fromLatin1(m_f[i]); }
    QString text(int i) const { return raw(i).trimmed(); }
    // Characters from the `position`-th (from 1) on, trimmed.
    QString from(int i, int position) const { return raw(i).mid(position - 1).trimmed(); }

    // A trade or order number: digits kept as text, leading zeros dropped.
    QString digits(const QString &value, const char *what, bool mayBeEmpty) const
    {
        QString t = value.trimmed();
        if (t.isEmpty() && mayBeEmpty)
            return t;
        for (QChar c : t)
            if (!c.isDigit())
                t.clear();
        if (t.isEmpty())
            throw lineRefusal(number(), QStringLiteral("the %1 \"%2\" is no number").arg(QLatin1String(what), value.trimmed()));
        int i = 0;
        while (i < t.size() - 1 && t.at(i) == QLatin1Char('0'))
            ++i;
        return t.mid(i);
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
    QDate date(const QString &value, const char *what) const
    {
        const auto d = parseFileDate(value.toLatin1());
        if (!d)
            throw lineRefusal(number(), QStringLiteral("the %1 \"%2\" is no date").arg(QLatin1String(what), value.trimmed()));
        return *d;
    }
    // Every trade of the file is of the window's day.
    void sameDay(const QString &value) const
    {
        if (date(value, "trade date") != m_r.tradeDate)
            throw Refusal(wrongDateText() + QStringLiteral(" (line %1)").arg(number()), QStringLiteral("Text2"), QStringLiteral("Message"));
    }

private:
    const Fields &m_f;
    const CommodityImportRequest &m_r;
    bool m_first;
};

// The file, line after line, blank lines passed over.
void walkLines(const CommodityImportRequest &r, char separator, bool quotes, const std::function<void(const Line &)> &each)
{
    LineReader reader(r.fileName);
    if (!reader.open())
        throw Refusal(QStringLiteral("Missing or Invalid Trade File!"), QStringLiteral("Text2"), QStringLiteral("Validate"));
    Fields fields;
    QByteArrayView view;
    bool first = true;
    try {
        while (reader.next(view)) {
            if (trimmed(view).isEmpty())
                continue;
            fields.split(view, reader.lineNumber(), separator, quotes);
            each(Line(fields, r, first));
            first = false;
        }
    } catch (const LineError &e) {
        throw lineRefusal(e.line(), e.reason());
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

// MCX's comma-separated file, a trade a line: row by row, and as the bulk
// load reads it (quoted fields, the file's trade status, missing trailing
// fields empty, a buy/sell mark of 1 or 2 only).
void readMcxCsv(const CommodityImportRequest &r, bool bulk, CommodityPlan &plan)
{
    walkLines(r, ',', bulk, [&](const Line &l) {
        const bool futures = l.raw(3) == QLatin1String("FUTCOM");
        if (!bulk)
            l.need(futures || l.first() ? 25 : 16, QStringLiteral("the MCX trade file"));
        if (futures || l.first())
            l.sameDay(l.raw(23).left(11));
        if (!futures) {
            ++plan.otherInstruments;
            return;
        }
        if (bulk && l.text(14) != QLatin1String("1") && l.text(14) != QLatin1String("2"))
            throw lineRefusal(l.number(), QStringLiteral("the buy/sell mark \"%1\" is neither 1 nor 2").arg(l.text(14)));
        CommodityLeg leg;
        leg.line = int(l.number());
        leg.tradeNo = l.digits(l.raw(0), "trade number", false);
        leg.orderNo = l.digits(l.raw(24), "order number", true);
        leg.instrumentType = l.raw(3);
        leg.symbol = l.text(4);
        leg.expiry = l.date(l.raw(5), "expiry date");
        leg.securityName = masters::contractName(leg.instrumentType, leg.symbol, leg.expiry);
        leg.userId = l.text(13);
        leg.quantity = signedBy(wholeLotsOf(l.raw(15)), (bulk ? l.text(14) : l.raw(14)) == QLatin1String("1"));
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
    walkLines(r, ',', false, [&](const Line &l) {
        const bool futures = l.raw(3) == QLatin1String("FUTCOM");
        l.need(futures ? 26 : l.first() ? 24 : 16, QStringLiteral("the MCX text trade file"));
        if (futures || l.first())
            l.sameDay(l.raw(23).left(11));
        if (!futures) {
            ++plan.otherInstruments;
            return;
        }
        CommodityLeg leg;
        leg.line = int(l.number());
        leg.tradeNo = l.digits(l.raw(0), "trade number", false);
        leg.orderNo = l.digits(l.raw(25), "order number", true);
        leg.instrumentType = l.raw(3);
        leg.symbol = l.text(4);
        leg.expiry = l.date(l.raw(5), "expiry date");
        leg.securityName = masters::contractName(leg.instrumentType, leg.symbol, leg.expiry);
        leg.userId = l.text(12);
        leg.buySell = l.raw(14);
        leg.quantity = signedBy(wholeLotsOf(l.raw(15)), l.raw(14) == QLatin1String("1"));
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
    walkLines(r, ',', false, [&](const Line &l) {
        l.need(12, QStringLiteral("the NCDEX trade file"));
        const bool buy = !l.raw(10).isEmpty(), sell = !l.raw(11).isEmpty();
        if (l.first() || buy || sell)
            l.sameDay(l.raw(1));
        if (!buy && !sell)
            return;
        l.need(36, QStringLiteral("a trade of the NCDEX trade file"));
        CommodityLeg common;
        common.line = int(l.number());
        common.tradeNo = l.digits(l.raw(0).mid(8), "trade number", false);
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
    });
}

// NCDEX's text file, and its NEAT form whose first line names the day one
// field later: futures lines only, the file's trade status and buy/sell mark.
void readNcdexText(const CommodityImportRequest &r, bool neat, CommodityPlan &plan)
{
    walkLines(r, ',', false, [&](const Line &l) {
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
        leg.tradeNo = l.digits(l.raw(0), "trade number", false);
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
    walkLines(r, '|', false, [&](const Line &l) {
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
        leg.tradeNo = l.digits(l.raw(12), "trade number", false);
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
