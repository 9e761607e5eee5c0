#pragma once

#include "core/Decimal.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// "Daily Margin Report(Commodity)": the margin due on each client's open
// commodity positions of a day. NCDEX takes the SPAN and exposure margins
// from the day's MG13 rows of NCDEX and works the pre-expiry and additional
// margins out of the position values at the DLYMGN rates, for the day and
// the previous margin date side by side; MCX works the exposure and
// additional margins out of the day's and the brought-forward positions at
// the DLYMGNMCX percentages.
struct CommodityMarginRequest {
    QString exchange;          // "NCDEX" or "MCX"
    QDate date;                // D
    QDate previous;            // P: NCDEX's second day, MCX's brought-forward day; may be empty
    QString clientFrom, clientTo; // either end may be empty: the range is open there
};

// One client's line of a margin date. Amounts are unrounded.
struct CommodityMarginRow {
    QString exchange;
    QDate marginDate;
    QString code, name;
    Decimal exposure, span, exposureMargin, preExpiry, addLong, addShort;
    QString flag; // "C" the day asked, "P" the previous margin date
    // What the figures lack: positions without a closing price (valued at
    // nothing) or without margin rates (no margin), no MG13 margin row, a
    // client the master does not know.
    int withoutPrice = 0, withoutRates = 0;
    bool withoutMg13 = false, unknownClient = false;

    // SPAN + exposure margin + additional long + additional short; the
    // pre-expiry margin is shown, not added.
    Decimal total() const { return span + exposureMargin + addLong + addShort; }
    QString missing() const;
};

// The previous margin date the window proposes: the latest margin date of
// the exchange before `date`; invalid when there is none.
QDate previousCommodityMarginDate(db::Database &db, const QString &exchange, const QDate &date);

// The rows by client, each client's day above its previous margin date. A
// missing date or an exchange other than NCDEX and MCX is refused.
QList<CommodityMarginRow> commodityMarginRows(db::Database &db, const CommodityMarginRequest &request);

// The report layout "codailymargin" (no query of its own) and its rows.
report::ReportLayout commodityMarginLayout(const CommodityMarginRequest &request);
report::ReportTable commodityMarginTable(const QList<CommodityMarginRow> &rows);

} // namespace kovra::margin
