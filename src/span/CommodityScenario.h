#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::span {

// A commodity client's margin of one symbol: its futures of the symbol
// traded up to the date and expiring after it, each expiry's net quantity
// (units times multiplier) against the expiry's scenario values per unit,
// summed over the expiries scenario by scenario; the worst scenario is the
// largest sum (the least negative one when every sum is a gain). The
// exposure margin is the SPAN engine's on the same positions at the
// symbol's futures exposure percentage; the total adds the worst scenario
// when it is a loss.
struct ScenarioLine {
    QString client;
    QString name;
    QString symbol;
    Decimal worst;
    Decimal exposure;
    Decimal total;
};

// From the commodity trades (COTRNMAST) of NCDEX and NCDEX's risk set of the
// date (the latest imported on or before it) only; an empty symbol takes
// every symbol of the client. A symbol the risk set holds no future of the
// client's expiries for is left out.
QList<ScenarioLine> commodityScenarioLines(db::Database &db, const QString &client, const QString &symbol, const QDate &date);

} // namespace kovra::span
