#pragma once

#include "exports/NetOpenPosition.h"

#include <QStringList>

namespace kovra::exports {

// The position list a terminal loads: one comma-separated line per client
// and contract with an open position on the day, sorted by the line's text.
struct PositionListChoice {
    QDate asOn;
    QString exchange;
    bool shortCode = false;        // "Short": the client's short code on the exchange, else his code
    bool inLots = false;           // "Qty. In Lot"
    bool withOrgClient = false;    // "Include Org. ClientId": one line per trade-file client id, with its average price
    bool includeCustodian = false; // "Include Custodian": the custodian's trades as well
    QStringList groups;            // "Only Group Client"; empty: every group
    QStringList ignore;            // "Ignore Client"
    ClientScope scope;             // the operator's reach
};

struct PositionFile {
    QString path;                  // as written, with ".txt"
    int lines = 0;
    QStringList withoutLot;        // "client contract" positions left out: their contract has no market lot
    QStringList cleaned;           // lines a separator inside a value was blanked in
};

// The path typed without its extension; its folder must exist. Refuses an
// empty name, a missing folder and a day without a position (no file then).
PositionFile exportPositionList(db::Database &db, const PositionListChoice &choice, const QString &pathWithoutExtension);

// Nothing typed on the window: the chosen folder and "Position_Exp" with the day.
QString defaultPositionPath(const QString &folder, const QDate &asOn);

} // namespace kovra::exports
