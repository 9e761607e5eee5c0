#pragma once

#include "core/Decimal.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::span {

struct ClientSpanRequest {
    QString exchange;
    QDate asOn;
    QString client;        // empty: every client
    QDate nearExpiry;      // positions of this expiry are margined apart
    bool premium = false;  // add the day's net option premium paid
    bool posting = false;  // write the day's "RS13" margin rows
    bool reverseContra = false; // positions of the "CONTRA" group count with their sign reversed
    QString user{};        // the operator, who holds the day while its margins are replaced
};

struct ClientSpanResult {
    int positions = 0;
    int clients = 0;
    int symbols = 0;       // client and symbol rows stored
    int premiumOnly = 0;   // clients with a premium and no position
    int marginRows = 0;    // "RS13" rows written
    QString summary() const;
};

// The client-wise SPAN run of one exchange and date: open positions gathered
// per client and symbol in one aggregate read, each client and symbol
// margined by the SPAN arithmetic (scan risk, net option value, calendar
// spread, exposure), the results stored for the exchange and date, and
// optionally the day's "RS13" margin rows, all in one transaction that
// replaces the earlier results of the date (of the client when one is given).
// The transaction holds the exchange's day: another operator's run of it, or
// an import of its risk parameters, waits and is then told who holds it; when
// one ended after this run read the day, the day is read again under the hold.
ClientSpanResult runClientSpan(db::Database &db, const ClientSpanRequest &request);

// The stored margins of an exchange and date, one line per client (its SPAN
// floored at zero over its symbols, plus its premium once) or per client and
// symbol (the premium on each of the client's lines). The grid, the report
// and the text print all show these lines.
struct MarginLine {
    QString code;
    QString name;
    QString symbol;
    Decimal span;
    Decimal exposure;
    Decimal total;
};
QList<MarginLine> clientMarginLines(db::Database &db, const QString &exchange, const QDate &asOn, bool symbolwise);
report::ReportTable marginLinesTable(const QDate &asOn, const QList<MarginLine> &lines);
report::ReportLayout marginLinesLayout(const QString &exchange, const QDate &asOn, bool symbolwise);

} // namespace kovra::span
