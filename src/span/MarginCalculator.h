#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::span {

// One row of the calculator's grid, as typed: "FUTURE"/"OPTION", the
// instrument, the expiry "dd-mm-yyyy", the strike, "CAL"/"PUT"/"FUT" and the
// signed net quantity in units.
struct CalculatorRow {
    QString instrumentType;
    QString instrument;
    QString expiry;
    QString strike;
    QString optionType;
    QString netPosition;
};

struct InstrumentMargin {
    QString instrument;
    Decimal span;
    Decimal exposure;
};

struct CalculatorResult {
    Decimal span;
    Decimal exposure;
    QList<InstrumentMargin> instruments; // by instrument
    int rowsTaken = 0;                   // grid rows with every cell filled
};

struct CalculatorRequest {
    QString exchange;
    QDate positionDate;      // picks the risk set: the latest on or before it
    QString nearExpiry;      // "dd-mm-yyyy" or empty
    QList<CalculatorRow> rows;
};

// What-if margins of the typed positions. Nothing is written: the positions
// are margined where they are. Refuses (naming the field or the contract) an
// unreadable date, an exchange without risk parameters, a contract without a
// lot, an option without a price. A month or an underlying without a price
// adds no exposure.
CalculatorResult calculateMargins(db::Database &db, const CalculatorRequest &request);

// The client's net positions on the date (open contracts, brought and
// carried forward rows aside), one row per contract, by symbol; "All" or an
// empty symbol loads every symbol.
QList<CalculatorRow> clientNetPositions(db::Database &db, const QString &client, const QString &exchange,
                                        const QDate &date, const QString &symbol);

// The symbols of the exchange's contracts, in order.
QStringList contractSymbols(db::Database &db, const QString &exchange);

} // namespace kovra::span
