#pragma once

#include "exports/NetOpenPosition.h"

#include <QStringList>

namespace kovra::exports {

// The open positions of a day, one line per client and contract: the
// position list a terminal loads (sorted by the line's text), the
// exchange's PS03 position file, or the terminal's own layout.
enum class PositionLayout {
    List,     // comma-separated position list
    Ps03,     // the exchange's 37-field position file, units only
    Terminal  // "|"-separated for the trading terminal, lots and values at the closing price
};

struct PositionListChoice {
    PositionLayout layout = PositionLayout::List;
    QDate asOn;
    QString exchange;
    bool shortCode = false;        // "Short": the client's short code on the exchange, else his code
    bool inLots = false;           // "Qty. In Lot"
    bool withOrgClient = false;    // "Include Org. ClientId": one line per trade-file client id, with its average price
    bool includeCustodian = false; // "Include Custodian": the custodian's trades as well
    QStringList groups;            // "Only Group Client"; empty: every group
    QStringList ignore;            // "Ignore Client"
    ClientScope scope;             // the operator's reach
    // The PS03 layout's member codes.
    QString clearingMember, tradingMember;
    // The terminal layout's company variant: the client's remarks for his
    // code, and the closing price of each side in two more fields.
    bool remarksVariant = false;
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

// The exchange's trading member id, for the PS03 layout.
QString tradingMemberOf(db::Database &db, const QString &exchange);

// Nothing typed on the window: the chosen folder and "Position_Exp" with the day.
QString defaultPositionPath(const QString &folder, const QDate &asOn);

} // namespace kovra::exports
