#pragma once

#include "span/SpanEngine.h"

#include <QDate>
#include <QIODevice>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::span {

// The exchange's reader: BSE and USE files differ from the others in a few
// element names (chosen by the exchange exactly as written).
enum class RiskReader { Standard, Bse, Use };
RiskReader readerFor(const QString &exchange);

// What a risk parameter file gave, in the file's order.
struct RiskFile {
    QList<RiskRow> rows;
    int spreadRatesRead = 0; // every calendar spread rate met, stored or not
};

// Reads a risk parameter file as a stream. A document type declaration is
// refused before anything past it is read, so no entity of the file is ever
// resolved; a file that is not well-formed, not in the exchange's layout, or
// whose values do not fit is refused (Refusal) naming what is wrong.
RiskFile readRiskFile(QIODevice &in, RiskReader reader, const QString &chosenExchange);

struct RiskImportRequest {
    QString exchange;   // as chosen on the screen
    QDate fileDate;     // the business date of the set
    QString path;
    QString user{};     // the operator, who holds the exchanges' day while their sets are replaced
};

struct RiskImportResult {
    QDate fileDate;
    QStringList exchanges; // the exchange codes whose set was replaced
    int futuresPrices = 0;
    int futuresArrays = 0;
    int optionArrays = 0;
    int underlyingPrices = 0;
    int shortOptionMinimums = 0;
    int spreadRates = 0;
    int spreadRatesRead = 0;
    int stored() const;
    // The lines of the run's closing message.
    QString summary() const;
};

// Reads the whole file, then in one transaction replaces the set of each
// exchange the file carries (and of the chosen exchange) for the date. A file
// that is refused, or that holds no risk parameters, changes nothing. The
// transaction holds each exchange's day, shared with its SPAN margin run.
RiskImportResult importRiskParameters(db::Database &db, const RiskImportRequest &request);

} // namespace kovra::span
