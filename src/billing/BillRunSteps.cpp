#include "billing/BillRunSteps.h"

#include "brokerage/ExpiryBrokerage.h"
#include "charges/BillRecord.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Database.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kovra::billing {

using namespace charges;

namespace billrun_detail {

// The slab brokerage of the closing rows; tests may stand another in.
ExpiryBrokerage &expiryEngine()
{
    static ExpiryBrokerage engine = [](db::Database &db, const QDate &date, const QString &exchange,
                                       const QStringList &clients) { brokerage::CalcExpiryBrokerage(db, date, exchange, clients); };
    return engine;
}

QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }

QStringList prefixesOf(const QString &billType)
{
    if (billType == kDlyExp)
        return {kDlyExp, kOldExpiryPrefix};
    if (billType == kOptExp)
        return {kOptExp, kOldOptionExpiryPrefix};
    return {billType};
}

// The condition on a bill-number column that selects the run's bills: every
// bill of the type, or the selected client's bill numbers.
QString billCondition(const QString &column, const BillRunRequest &r, QVariantList &binds)
{
    QStringList parts;
    for (const QString &prefix : prefixesOf(r.billType)) {
        if (r.client.isEmpty()) {
            parts.append(column + QStringLiteral(" LIKE ?"));
            binds.append(QString(prefix + QLatin1Char('%')));
        } else {
            parts.append(column + QStringLiteral(" = ?"));
            binds.append(billNumber(prefix, r.client, r.tradeDate));
        }
    }
    return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString clientCondition(const QString &column, const QString &client, QVariantList &binds)
{
    if (client.isEmpty())
        return QString();
    binds.append(client);
    return QStringLiteral(" AND ") + column + QStringLiteral(" = ?");
}

QString paraText(db::Database &db, const QString &exchange, const char *column)
{
    return db.scalar(QStringLiteral("SELECT %1 FROM {CUPARA} WHERE EXCHANGE = ?").arg(QLatin1String(column)), {exchange}).toString();
}

void RunContext::status(const QString &text)
{
    if (progress)
        progress(dateText(r.tradeDate) + QStringLiteral(": ") + text);
}

void markDayTask(db::Database &db, const QString &exchange, const QDate &day, const char *column)
{
    const QString flag = QLatin1String(column);
    if (db.exec(QStringLiteral("UPDATE {DAYTASK} SET %1 = 'OK' WHERE EXCHANGE = ? AND DDATE = ?").arg(flag), {exchange, day}) == 0)
        db.exec(QStringLiteral("INSERT INTO {DAYTASK} (EXCHANGE, DDATE, %1) VALUES (?, ?, 'OK')").arg(flag), {exchange, day});
}

void markDeletion(db::Database &db, const BillRunRequest &r, const QString &remark)
{
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CURRENT_STATUS} WHERE STATUS = 'DELETION' AND REMARK = ? "
                                  "AND TRADEDATE = ? AND EXCHANGE = ?"),
                   {remark, r.tradeDate, r.exchange}))
        db.exec(QStringLiteral("INSERT INTO {CURRENT_STATUS} (CHNGDATE, CHNGTIME, USERID, MACHINEIP, REMARK, TRADEDATE, STATUS, "
                               "EXCHANGE) VALUES (?, ?, ?, ?, ?, ?, 'DELETION', ?)"),
                {db::Clock::today(db), db::Clock::now(db).time().toString(QStringLiteral("HH:mm:ss")), r.user.toUpper(),
                 r.machine, remark, r.tradeDate, r.exchange});
}

// The day's summary rows come in the order of a key that joins a group's
// fields with U+001F between them. The groups are ordered field by field as
// that joined text orders them, without making it: where one field is the
// start of the other, the shorter's next character is the separator (or its
// end, after the last field). A group with the separator in a field, which
// the rule cannot follow, is compared by the joined text itself.
namespace {

constexpr char16_t kKeySeparator = 0x1f;
constexpr int kKeyParts = 16;

struct SummaryKey {
    std::array<QStringView, kKeyParts> parts;
    bool plain = true; // no part holds the separator
    const TradeGroup *group = nullptr;

    QString joined() const
    {
        QString key;
        for (int i = 0; i < kKeyParts; ++i) {
            if (i)
                key += QChar(kKeySeparator);
            key += parts[size_t(i)];
        }
        return key;
    }
};

int compareSummaryKeys(const SummaryKey &a, const SummaryKey &b)
{
    if (!a.plain || !b.plain)
        return QStringView(a.joined()).compare(QStringView(b.joined()));
    for (int i = 0; i < kKeyParts; ++i) {
        const QStringView x = a.parts[size_t(i)], y = b.parts[size_t(i)];
        const qsizetype n = qMin(x.size(), y.size());
        qsizetype p = 0;
        while (p < n && x[p] == y[p])
            ++p;
        if (p < n)
            return x[p].unicode() < y[p].unicode() ? -1 : 1;
        if (x.size() == y.size())
            continue;
        const bool xShorter = x.size() < y.size();
        if (i == kKeyParts - 1)
            return xShorter ? -1 : 1;
        const char16_t next = xShorter ? y[p].unicode() : x[p].unicode();
        return xShorter == (kKeySeparator < next) ? -1 : 1;
    }
    return 0;
}

} // namespace

void writeTradeSummary(db::Database &db, const BillRunRequest &r, const QMap<QString, charges::ClientGroups> &groups,
                       const QString &instrumentPrefix)
{
    struct Summary {
        const TradeGroup *sample = nullptr;
        Decimal units, qty, brok, priceQty, netQty;
        bool anyUnit = false; // the sum of lot counts none of which is known is none
    };
    std::optional<db::BulkLoad> load;
    qint64 line = 0;
    // The texts of the key made from values (few distinct ones), made once:
    // node-based, so the parts that view them stay valid.
    std::unordered_map<qint64, QString> expiryTexts;
    std::unordered_map<int, QString> sideTexts;
    const QString executedDefault = QStringLiteral("NSE");
    // One client at a time (the groups come by client code): its rows in the
    // order of their keys.
    std::vector<SummaryKey> keys;
    std::vector<int> order;
    std::vector<Summary> sums;
    for (const charges::ClientGroups &list : groups) {
        keys.clear();
        for (const TradeGroup &g : list) {
            if (!g.instrument.startsWith(instrumentPrefix))
                continue;
            const qint64 day = g.expiry.isValid() ? g.expiry.toJulianDay() : std::numeric_limits<qint64>::min();
            auto expiry = expiryTexts.find(day);
            if (expiry == expiryTexts.end())
                expiry = expiryTexts.emplace(day, g.expiry.toString(Qt::ISODate)).first;
            auto side = sideTexts.find(g.side);
            if (side == sideTexts.end())
                side = sideTexts.emplace(g.side, QString::number(g.side)).first;
            SummaryKey &k = keys.emplace_back();
            k.group = &g;
            k.parts = {g.status, g.instrument, g.symbol, expiry->second, g.strikeText, g.optionType, g.securityName,
                       g.userId, g.orgClientId, side->second, g.bookType, g.bookTypeName, g.multiplierText,
                       g.ctclId, g.remark, g.exchNew.isEmpty() ? QStringView(executedDefault) : QStringView(g.exchNew)};
            for (const QStringView part : k.parts)
                k.plain = k.plain && !part.contains(QChar(kKeySeparator));
        }
        if (keys.empty())
            continue;
        order.resize(keys.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = int(k);
        // Stable: a key's groups are summed in the order they came, as before.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return compareSummaryKeys(keys[size_t(a)], keys[size_t(b)]) < 0; });
        sums.clear();
        for (size_t k = 0; k < order.size(); ++k) {
            const SummaryKey &key = keys[size_t(order[k])];
            if (k == 0 || compareSummaryKeys(keys[size_t(order[k - 1])], key) != 0)
                sums.emplace_back();
            Summary &s = sums.back();
            const TradeGroup &g = *key.group;
            s.sample = &g;
            s.units += g.units;
            s.anyUnit = s.anyUnit || g.rowsWithoutUnit < g.rows;
            s.qty += g.qty;
            s.brok += g.brokerage;
            s.priceQty += g.priceQty;
            s.netQty += g.netPriceQty;
        }
        if (!load)
            load.emplace(db, QStringLiteral("CUTRNMAST_SUMM"),
                         QStringList{QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CLIENTCODE"),
                                     QStringLiteral("TRADESTATUS"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"),
                                     QStringLiteral("EXPIRYDATE"), QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"),
                                     QStringLiteral("SECURITYNAME"), QStringLiteral("USERID"), QStringLiteral("ORGCLIENTID"),
                                     QStringLiteral("BOOKTYPE"), QStringLiteral("BOOKTYPENAME"), QStringLiteral("UNIT"),
                                     QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"), QStringLiteral("NETPRICE"),
                                     QStringLiteral("TRN_BROK"), QStringLiteral("MULTIPLIER"), QStringLiteral("CTCLID"),
                                     QStringLiteral("REMARK"), QStringLiteral("EXCH_NEW")},
                         db::BulkLoad::Mode::Staged);
        for (const Summary &s : sums) {
            const TradeGroup &g = *s.sample;
            load->beginRow(++line);
            load->date(r.tradeDate);
            load->text(r.exchange);
            load->text(g.client);
            load->text(g.status);
            load->text(g.instrument);
            load->text(g.symbol);
            load->date(g.expiry);
            LoadNumber(*load, g.strike);
            load->text(g.optionType);
            load->text(g.securityName);
            load->text(g.userId);
            load->text(g.orgClientId);
            load->text(g.bookType);
            load->text(g.bookTypeName);
            if (s.anyUnit)
                LoadNumber(*load, s.units);
            else
                load->null();
            LoadNumber(*load, s.qty);
            // Averages weighted by quantity; a group whose quantities add up to 0 has none.
            LoadNumber(*load, s.qty.isZero() ? Decimal() : roundAway(s.priceQty / s.qty, 9));
            LoadNumber(*load, s.qty.isZero() ? Decimal() : roundAway(s.netQty / s.qty, 9));
            LoadNumber(*load, s.brok);
            LoadNumber(*load, g.multiplier);
            load->text(g.ctclId);
            load->text(g.remark);
            load->text(g.executedOn());
        }
    }
    if (load)
        load->finish();
}

Decimal trialDifference(db::Database &db, const BillRunRequest &r)
{
    Decimal sum;
    for (const char *table : {"PARTYTRN", "CUSTOCKTRN"}) {
        QVariantList binds{r.tradeDate, r.exchange};
        const QString cond = billCondition(QStringLiteral("BILLNO"), r, binds);
        sum += Decimal::fromVariant(db.scalar(QStringLiteral("SELECT SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {%1} "
                                                             "WHERE VALUE_DATE = ? AND EXCHANGE = ? AND ")
                                                  .arg(QLatin1String(table))
                                                  + cond,
                                              binds));
    }
    return sum;
}

std::function<QMap<QString, charges::ClientGroups>()> dayLoader(db::Database &db, RunContext &run, bool markTrnx, const QString &marking,
                                                                charges::RowsBesideGroups &beside)
{
    // The first read marks the day's rows of the bill posted as it reads them;
    // a read again (after the rows' rates or lots were filled) reads them as
    // they stand. Marked early or at the end, the rows are the same: the run
    // adds its own rows marked already, and the day is locked.
    auto marked = std::make_shared<bool>(false);
    return [&db, &run, markTrnx, marking, marked, &beside] {
        const BillRunRequest &r = run.r;
        if (*marked)
            return charges::LoadTradeGroups(db, r.tradeDate, r.exchange, r.billType, r.client, markTrnx, run.company.CrossCurrencySymbols);
        *marked = true;
        return charges::LoadAndMarkTradeGroups(db, r.tradeDate, r.exchange, r.billType, r.client, markTrnx, run.company.CrossCurrencySymbols,
                                               marking, &beside);
    };
}

} // namespace billrun_detail

} // namespace kovra::billing
