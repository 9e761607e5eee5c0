#pragma once

#include "exports/NetOpenPosition.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kovra::exports {

// The trades of one exchange over a range of days, as the exchange's trade
// file lays them out, so another system imports them as if they came from
// the exchange. Generated rows (BF, CF, close-out, exercise, assignment) and
// the clearing member's own trades are never written.
struct TradeFileChoice {
    QString exchange;          // "NSE", "USE", "BSE" or "MCX"
    QDate from, to;
    QString userId;            // terminal user id; empty: every one
    QString orgClientId;       // trade-file client id; trimmed; empty: every one
    QString client;            // trimmed; empty: every client
    QString group;             // client group; empty: every group
    bool clientCodeAsAccount = false; // the account field carries the client code
    bool custodian = false;    // the custodian trade table instead of the firm's
    bool ftpLayout = false;    // MCX: the 32-field layout instead of the 26-field one
    ClientScope scope;         // the operator's reach
};

struct TradeFile {
    int lines = 0;
    QStringList notWritten;    // trades left out, with the reason (an MCX contract without a market lot)
    QStringList cleaned;       // trades a separator inside a value was blanked in
};

// Refuses an exchange without a layout, an empty or inverted range, a folder
// that does not exist, a name that cannot be a file's, and a range without
// trades ("No Trades Found": an existing file is left as it was).
TradeFile exportTradeFile(db::Database &db, const TradeFileChoice &choice, const QString &path);

// The file the window proposes: the exchange and the first day in the folder.
QString defaultTradeFilePath(const QString &folder, const QString &exchange, const QDate &from);

// The terminal user ids that traded on the exchange on the day, for the picker.
QStringList tradeUserIds(db::Database &db, const QString &exchange, const QDate &day);

} // namespace kovra::exports
