#pragma once

#include "common/LedgerQuery.h"
#include "common/Mail.h"
#include "positions/PositionCommon.h"
#include "report/Report.h"

#include <memory>

namespace kovra::positions {

// The choices of the older net position form ("Net Position"), over the
// commodity segment's trades (COTRNMAST) and prices (CODAILYPRICE).
struct OlderNetPosArgs {
    enum class Mode { AsOn, Range, RangeNew } mode = Mode::AsOn;
    QDate from, to, closeDate, expiry;
    QString exchange = QStringLiteral("All");
    QString branch, contract, clientFrom, clientTo, userId, symbol, group;
    bool includeBfCf = false;
    bool includeCl = true;
    bool openOnly = false;
    bool zeroOnly = false;
    bool firstBf = false;   // range only
    bool lastCf = false;    // range only
    bool showExchange = false;
    bool mktRate = false;
    bool clientTotals = true;
    UserScope scope;
};

// Refuses missing or inverted dates, an exchange without parameters and
// "Open" with "Zero" positions.
void checkOlderNetPosArgs(db::Database &db, const OlderNetPosArgs &args);

// GetQuery: per client, symbol, expiry, exchange, multiplier, closing rate
// and fee rate: clfooter, CODE, NAME, symbol, EXPIRYDATE, EXCHANGE,
// MULTIPLIER, purqty, pur_value, saleqty, sale_value, net_qty, avgrate,
// net_value, close_rate, mtm, brok, stax, turnover, stamp, turnper, COMPANY,
// ADD1 to ADD4, PHNOS, expo, staxturn. The trades of the period, with the
// first day's BF and the last day's CF rows when asked; every part priced
// from the commodity prices; the average rate worked out once from the
// parts' sums.
BuiltQuery olderNetPosQuery(db::Database &db, const OlderNetPosArgs &args);
// GetQueryRange ("Date Range(New)"): see rangeStatement; "All" reports every exchange.
BuiltQuery olderNetPosRangeQuery(db::Database &db, const OlderNetPosArgs &args);

// The layouts COMNETPOS (as on, range) and CoNetPosDT (Date Range(New)),
// with the rows of the chosen statement: 60 lines a page.
std::shared_ptr<report::Report> olderNetPosReport(db::Database &db, const OlderNetPosArgs &args, const QString &company);

// E-mail: the distinct clients that take mail (EMAILENABLED "Y") with trades
// of the period in the chosen exchange; each gets its own statement file.
using OlderRecipient = MailRecipient;
QList<OlderRecipient> olderMailRecipients(db::Database &db, const OlderNetPosArgs &args);

struct OlderMailResult {
    int sent = 0, failed = 0;
    QStringList problems;
};
// Writes NetPos_<client>.txt in `folder` for each client and mails it; one
// DIGITAL_LOGFILE row per client; a statement is removed once its mail went out.
OlderMailResult mailOlderNetPositions(db::Database &db, const OlderNetPosArgs &args, const QString &company,
                                      const QString &folder, const QList<OlderRecipient> &to,
                                      const std::function<void(const MailMessage &)> &send, const QString &user);

} // namespace kovra::positions
