#pragma once

#include "brokerage/RateChain.h"
#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::brokerage {

// The charge per order of a terminal (CTCL id) of an exchange, by period.
RateChain callTradeChain(db::Database &db, const QString &exchange, const QString &ctclId);
struct CallTradeEntry {
    QString exchange, ctclId;
    Period chosen;
    std::optional<QDate> newStart; // a new period from this day
    std::optional<Decimal> amount;
    QString narration;
};
// Returns what the operator is told.
QString saveCallTrade(db::Database &db, const CallTradeEntry &e);

// The rates of a scheme, for a client or all clients ("ZZZZZZ") and a
// calculation type ("Value" or "Unit"), by period; a period may hold several
// turnover bands.
inline const QString kAllClients = QStringLiteral("ZZZZZZ");
RateChain adhocChain(db::Database &db, const QString &client, const QString &scheme, const QString &calcType);
inline const QStringList kAdhocColumns{QStringLiteral("TURNOVERFROM"), QStringLiteral("TURNOVERTO"), QStringLiteral("FIXAMT"),
                                       QStringLiteral("FIXPER"),       QStringLiteral("FIXPEROPT"),  QStringLiteral("CATG"),
                                       QStringLiteral("UNLIMITFLAG")};
struct AdhocBand {
    std::optional<Decimal> turnoverFrom, turnoverTo, fixedAmount, futRate, optRate;
    QString category; // "Lower" or "Higher"
};
struct AdhocEntry {
    QString client, scheme, calcType, unlimited;
    Period chosen;
    std::optional<QDate> newStart;
    QList<AdhocBand> bands;
};
// Saves the grid's rows into the chosen range or a new one; returns the
// operator's message, or nothing when the first row has no fixed amount (then
// nothing is written).
QString saveAdhoc(db::Database &db, const AdhocEntry &e);

// The introducer's percentage of a client on an exchange, by period: the
// whole list is replaced by a save.
struct IntroRange {
    QDate from, to;
    std::optional<Decimal> percent;
};
QList<IntroRange> loadIntro(db::Database &db, const QString &client, const QString &exchange);
void saveIntro(db::Database &db, const QString &client, const QString &exchange, const QList<IntroRange> &ranges);
int deleteIntro(db::Database &db, const QString &client, const QString &exchange);

} // namespace kovra::brokerage
