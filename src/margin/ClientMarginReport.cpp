#include "margin/ClientMarginReport.h"

#include "margin/PostingCommon.h"

#include "core/Refusal.h"
#include "db/Database.h"

#include <map>
#include <tuple>

namespace kovra::margin {

namespace {

using Key = std::tuple<QDate, QString, QString>;

struct Collector {
    std::map<Key, ClientMarginRow> rows;
    ClientMarginRow &at(const QDate &d, const QString &code, const QString &name)
    {
        const QString shortName = name.left(25);
        auto [it, added] = rows.try_emplace(Key{d, code, shortName});
        if (added) {
            it->second.date = d;
            it->second.code = code;
            it->second.name = shortName;
        }
        return it->second;
    }
};

const QString Sundry = QStringLiteral("p.GROUPCODE LIKE 'Sundry%'");

void collectDay(db::Database &db, const ClientMarginRequest &r, const QDate &day, Collector &out)
{
    const QString clientOnly = r.client.isEmpty() ? QString() : QStringLiteral(" AND p.PAR_CODE = ?");
    auto withClient = [&](QVariantList binds) {
        if (!r.client.isEmpty())
            binds << r.client;
        return binds;
    };
    // Margins: MCX and USE report the whole margin; the other exchanges
    // report its initial and MTM parts.
    {
        auto q = db.query(QStringLiteral("SELECT p.PAR_CODE, p.PAR_NAME, m.EXCHANGE, m.MARGIN, m.INITMARGIN, m.MTMVALUE "
                                         "FROM {CUMARGIN} m JOIN {CUPARTYMST} p ON p.PAR_CODE = m.CLIENTCD "
                                         "WHERE m.WDATE = ? AND m.FILETYPE IN ('MG13', 'SH13') AND m.EXCHANGE = ? AND ") +
                              Sundry + clientOnly,
                          withClient({day, r.exchange}));
        while (q.next()) {
            const bool whole = q.text(2) == QLatin1String("MCX") || q.text(2) == QLatin1String("USE");
            out.at(day, q.text(0), q.text(1)).margin += whole ? q.decimal(3) : q.decimal(4) + q.decimal(5);
        }
    }
    // Ledger balances and cash-margin balances: summed here, a zero sum gives no row.
    auto balances = [&](const QString &sql, QVariantList binds, Decimal ClientMarginRow::*field) {
        std::map<std::pair<QString, QString>, Decimal> sums;
        auto q = db.query(sql, withClient(std::move(binds)));
        while (q.next())
            sums[{q.text(0), q.text(1)}] += q.decimal(2) - q.decimal(3);
        for (const auto &[who, sum] : sums)
            if (!sum.isZero())
                out.at(day, who.first, who.second).*field += sum;
    };
    const QString exchangeOnly = r.allExchanges ? QString() : QStringLiteral(" AND t.EXCHANGE = ?");
    QVariantList ledgerBinds{day};
    if (!r.allExchanges)
        ledgerBinds << r.exchange;
    balances(QStringLiteral("SELECT p.PAR_CODE, p.PAR_NAME, t.CREDIT, t.DEBIT FROM {PARTYTRN} t "
                            "JOIN {CUPARTYMST} p ON p.PAR_CODE = t.PARTY_CD WHERE t.WDATE <= ? "
                            "AND (t.BILLNO IS NULL OR t.BILLNO <> 'CDSMarg')") +
                 exchangeOnly + QStringLiteral(" AND ") + Sundry + clientOnly,
             ledgerBinds, &ClientMarginRow::financial);
    balances(QStringLiteral("SELECT p.PAR_CODE, p.PAR_NAME, t.CREDIT, t.DEBIT FROM {PARTYTRN} t "
                            "JOIN {CUPARTYMST_FIXES} f ON f.CASHMARGINACCOUNTCODE = t.PARTY_CD AND f.EXCHANGE = t.EXCHANGE "
                            "JOIN {CUPARTYMST} p ON p.PAR_CODE = f.PARTY_CD WHERE t.WDATE <= ?") +
                 exchangeOnly + QStringLiteral(" AND ") + Sundry + clientOnly,
             ledgerBinds, &ClientMarginRow::cash);
    // Deposited securities: quantity netted per client, price and percentage.
    {
        auto q = db.query(QStringLiteral("SELECT p.PAR_CODE, p.PAR_NAME, v.CLOSPRICE, s.VARIANCE, d.DQTYCREDIT, d.DQTYDEBIT "
                                         "FROM {SECURITYDEPOSIT} d JOIN {SECURITYVALUEPRICE} v ON v.SCRIPCD = d.SCRIPCD "
                                         "JOIN {SHAREMST} s ON s.SH_CODE = d.SCRIPCD JOIN {CUPARTYMST} p ON p.PAR_CODE = d.CLIENTCD "
                                         "WHERE d.TRXDATE <= ? AND ") +
                              Sundry + clientOnly,
                          withClient({day}));
        struct Group {
            QString code, name;
            Decimal price, percent, quantity;
        };
        std::map<std::tuple<QString, QString, QString, QString>, Group> groups;
        while (q.next()) {
            const Decimal price = q.decimal(2);
            const Decimal percent = q.value(3).isNull() ? Decimal(100) : q.decimal(3);
            Group &g = groups[{q.text(0), q.text(1), price.toString(), percent.toString()}];
            g.code = q.text(0);
            g.name = q.text(1);
            g.price = price;
            g.percent = percent;
            g.quantity += q.decimal(4) - q.decimal(5);
        }
        for (const auto &[key, g] : groups)
            if (!g.quantity.isZero())
                out.at(day, g.code, g.name).securities += g.quantity * g.price * g.percent / Decimal(100);
    }
}

} // namespace

QDate clientMarginPreviousDay(db::Database &db, const QDate &date, const QString &exchange, const QString &company)
{
    return previousWorkingDay(db, date, exchange, company);
}

QList<ClientMarginRow> clientMarginRows(db::Database &db, const ClientMarginRequest &r)
{
    if (!r.date.isValid() || !r.previous.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), r.date.isValid() ? QStringLiteral("Text4") : QStringLiteral("DTP1"));
    if (r.exchange.isEmpty())
        throw Refusal(QStringLiteral("Select the exchange of the report."), QStringLiteral("Combo1"));
    Collector c;
    collectDay(db, r, r.date, c);
    if (r.previous != r.date)
        collectDay(db, r, r.previous, c);
    QList<ClientMarginRow> out;
    for (const auto &[key, row] : c.rows)
        out << row;
    std::stable_sort(out.begin(), out.end(), [](const ClientMarginRow &a, const ClientMarginRow &b) {
        return std::tie(a.code, a.date) < std::tie(b.code, b.date);
    });
    return out;
}

} // namespace kovra::margin
