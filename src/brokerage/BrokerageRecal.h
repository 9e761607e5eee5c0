#pragma once

#include "brokerage/BrokerageBasics.h"
#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::brokerage {

// The brokerage recalculation of the unposted normal trades of one exchange
// and range of trade dates: the run of the "Brokerage Recalculation" window,
// and the service the trade import calls after an import.
//
//   brokerage::RecalcRequest r;
//   r.exchange = "NSE";
//   r.from = r.to = tradeDate;
//   r.workTables = true;                     // the set-based slab step
//   r.user = session.LoginUser;
//   r.options = brokerage::companyRecalcOptions(session.CompPrefix);
//   brokerage::PrepareRecalcWorkTables(db);    // before any transaction opens
//   const brokerage::RecalcResult result = brokerage::BrokerageRecal(db, r, progress);
//   // after the commit: show result.passes[i].checks
//
// The whole request (one pass, or "NORMAL" then "SAME DAY") runs in one
// transaction: a failure leaves every trade as it was. Called with a
// transaction open (the trade import's), it runs inside it as a savepoint,
// and the work tables must have been prepared before that transaction began.
// Checks of the input (an empty exchange, a date range backwards, a locked
// date, an exchange without parameters) are refused before anything is
// written. Nothing is shown: the caller shows the success message (unless
// quiet) and the check lists after the commit. While it runs, the session
// value BROKRECALC is "Y", so that a trigger on the trade table can keep still
// for this session only ({SETTING:BROKRECALC}); no trigger is disabled.

enum class RecalcType { Normal, SameDay };

// Company settings that change the run (see Settings::flag).
struct RecalcOptions {
    bool ctclBrokDiscount = false;  // "CtclBrokDiscount": CTCL trades of entitled clients at 90%
    bool lenientChecks = false;     // "LenientBrokChecks"
};
RecalcOptions companyRecalcOptions(const QString &company);

struct RecalcRequest {
    QString exchange;
    QDate from, to;
    QString client;                 // "Selective Client": empty for all
    QString symbol;                 // "Selective Symbol": empty for all ("NORMAL" only)
    RecalcType type = RecalcType::Normal;
    bool bothTypes = false;         // "All Type Brokerage in Single Process": "NORMAL" then "SAME DAY"
    bool workTables = false;        // "New System1": the set-based slab step
    bool newSystem = false;         // "New System": client by client with the slab-group engine
    QString user;                   // the login user, for the data lock
    RecalcOptions options;
};

// A list for the operator: the rows of one check, with its column headings.
struct CheckList {
    QString title;        // "Brokerage Not Defined", "Zero Brokerage", "Wrong Brok Defined"
    QStringList headings;
    QList<QStringList> rows;
    bool isEmpty() const { return rows.isEmpty(); }
};

struct PassResult {
    RecalcType type = RecalcType::Normal;
    qint64 tradesWritten = 0;
    CheckList notDefined; // clients whose trades still have no brokerage
    CheckList zeroDays;   // client days whose brokerage sums to 0
    CheckList wrongSlabs; // "Value" slabs with a minimum or rate above 5
};

struct RecalcResult {
    QList<PassResult> passes;
    // The run's trades and their brokerage after it: what the operator is told.
    qint64 trades = 0;
    Decimal brokerage;
    qint64 billed = 0; // with no trade to price: the range's trades already billed
};

// What the operator reads after a run: the window's text with the run's
// trades and brokerage, or that the range held no trade.
QString recalcDoneText(const RecalcRequest &request, const RecalcResult &result);

// Told what the run is doing: a stage, and how far (total -1 when unknown).
using RecalcProgress = std::function<void(const QString &stage, qint64 done, qint64 total)>;

// The work tables of the set-based steps, for this session: call before the
// transaction in which BrokerageRecal will run.
void PrepareRecalcWorkTables(db::Database &db);

RecalcResult BrokerageRecal(db::Database &db, const RecalcRequest &request, const RecalcProgress &progress = {});

// The FUTIRT price conversion of the window: every unposted "FUTIRT" trade of
// the range (all exchanges) not yet converted gets TRADEPRICE and NETPRICE =
// 100 - (100 - price) x 0.25, cut to 6 places, and FUTFLAG "Y". One
// transaction; returns the trades converted.
int ConvertFutirtPrices(db::Database &db, const QDate &from, const QDate &to);

// The fixed texts of the run.
inline const QString kRecalcDone = QStringLiteral("Brokerage Calculated Successfully");
inline const QString kNotDefinedReason = QStringLiteral("Brokerage Not Defined");
inline const QString kWrongBrok = QStringLiteral("Wrong Brok Defined");

} // namespace kovra::brokerage
