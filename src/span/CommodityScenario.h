#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::span {

// A commodity client's worst scenario of one symbol: its futures of the
// symbol expiring after the date, each contract's net quantity (units times
// multiplier) against the contract's scenario values per unit, summed over
// the expiries scenario by scenario; the largest sum (the least negative one
// when every sum is a gain).
struct ScenarioLine {
    QString client;
    QString name;
    QString symbol;
    Decimal worst;
};

// From the NCDEX risk set of the date (the latest imported on or before
// it); an empty symbol takes every symbol of the client.
QList<ScenarioLine> commodityScenarioLines(db::Database &db, const QString &client, const QString &symbol, const QDate &date);

} // namespace kovra::span
