#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// The choices of the client-wise margin report: one exchange, the report
// date and a second date (normally the working day before it).
struct ClientMarginRequest {
    QString exchange;
    QDate date;
    QDate previous;
    QString client;            // empty: every sundry client
    bool allExchanges = false; // ledger balances of every exchange
    bool cashMargin = false;   // the cash-margin balance counts in the total
};

struct ClientMarginRow {
    QDate date;
    QString code, name; // the name cut to 25 characters
    Decimal margin, financial, securities, cash;
    Decimal marginAmount(bool cashMargin) const { return cashMargin ? cash : Decimal(); }
    Decimal total(bool cashMargin) const { return financial + securities + marginAmount(cashMargin); }
};

// The report's second date when the report date is `date`: the working day
// before it on the exchange, reckoned from the exchange's holidays, never a
// fixed date.
QDate clientMarginPreviousDay(db::Database &db, const QDate &date, const QString &exchange, const QString &company);

// One row per sundry client and date with something to report, ordered by
// client and date. The margin is MARGIN on MCX and USE and the initial margin
// plus the MTM on every other exchange; the ledger leaves out the daily
// margin postings; amounts are summed exactly.
QList<ClientMarginRow> clientMarginRows(db::Database &db, const ClientMarginRequest &r);

} // namespace kovra::margin
