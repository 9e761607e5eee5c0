#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::demo {

// The demo day of a new company, and the scenario of the day's tests.
//
// A broker's day made from a seed: branches, clients, contracts, the day's
// trades of NSE and MCX, closing prices, reference rates and margin files.
// The same seed gives the same day, row for row, on every machine.
struct ScenarioSize {
    quint32 seed = 20250616;
    int clients = 50;
    int tradesPerExchange = 240;
    // The day's trades are numbered from the one after this (the exchanges'
    // own numbers run to 9 and 10 digits).
    qint64 tradeNumbersAfter = 100000;
};

struct ScenarioTrade {
    QString exchange;
    QString client;
    QString instrument;     // FUTCUR or OPTCUR
    QString symbol;
    QDate expiry;
    QString optionType;     // CE, PE; FX for futures
    Decimal strike;
    QString contract;       // the security name the bill run prices
    int lots = 0;           // bought when positive, sold when negative
    Decimal price;
    qint64 tradeNo = 0;
    qint64 orderNo = 0;
};

struct ScenarioPrice {
    QString exchange;
    QString instrument;
    QString symbol;
    QDate expiry;
    QString optionType;
    Decimal strike;
    Decimal close;
};

// One client's line of the exchange's end-of-day margin file.
struct ScenarioMargin {
    QString client;
    Decimal initial, special, mtm, mtmLoss, total, peak;
};

class Scenario {
public:
    explicit Scenario(const ScenarioSize &size = {});

    // The dates of the day.
    static QDate previousDay() { return {2025, 6, 13}; }   // Friday
    static QDate tradeDate() { return {2025, 6, 16}; }     // Monday
    static QDate postingDate() { return {2025, 6, 17}; }
    static QStringList exchanges() { return {QStringLiteral("NSE"), QStringLiteral("MCX")}; }

    const QList<ScenarioTrade> &trades() const { return m_trades; }
    const QList<ScenarioPrice> &prices() const { return m_prices; }
    const QStringList &clients() const { return m_clients; }
    const QList<ScenarioMargin> &nseMargins() const { return m_margins; }

    // The masters (parameters, taxes, branches, states, clients and their
    // settings, brokerage slabs, contracts, payment reasons), in one
    // transaction of bulk loads.
    void writeMasters(db::Database &db) const;
    // The day's files into `folder`; returns their names by use:
    // "nse-fut-prices", "nse-opt-prices", "mcx-prices", "nse-trades", "mcx-trades",
    // "nse-margins", "ref-rates", "nse-risk" (NSE's risk parameter file),
    // "nse-penalty" (NSE's short-margin penalty file).
    QStringList writeDayFiles(const QString &folder) const;
    // The lines of NSE's risk parameter file of the day.
    QStringList riskParameterFile() const;

    static QString fileName(const QString &use);

private:
    ScenarioSize m_size;
    QStringList m_clients;
    QList<ScenarioTrade> m_trades;
    QList<ScenarioPrice> m_prices;
    QList<ScenarioMargin> m_margins;
};

} // namespace kovra::demo
