// Internal to the custodial run: what it read of the day before anything
// changes, held in one place for the run and its posting. Built in place and
// never moved, so that the parts that point into it stay valid.
#pragma once

#include "billing/CustodialChargeRows.h"

#include <optional>

namespace kovra::billing::custodial {

struct CustodialPlan {
    explicit CustodialPlan(const CustodialRequest &r) : dayTrades(r) {}
    CustodialPlan(const CustodialPlan &) = delete;
    CustodialPlan &operator=(const CustodialPlan &) = delete;

    ExchangeParams ex;
    qint64 runsBefore = 0;   // the day's runs when it was read
    Rates rates;
    DayTrades dayTrades;
    std::optional<brokerage::SameDayDayRead> day;
    QMap<QString, Client> clients;
    QHash<QString, Slab> slabs;
    Lots lots;
    std::optional<TaxStage> tax;
};

} // namespace kovra::billing::custodial
