#pragma once

#include "common/Mail.h"
#include "core/Decimal.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// "Trade Confirmation(Contract-Date wise)" of the commodity segment: the
// clients' trades of one exchange over a range of dates.
struct CoConfArgs {
    QDate from, to;
    QString exchange;
    QString branch;
    QString clientFrom, clientTo;   // a range of codes when clientFrom is given
    QString contract, group;
    bool ignoreBfCf = false;        // "Ignore BF/CF"
    bool includeCl = false;         // "Include CL Trxn."
    bool showExchange = false;      // "Show Exchange": the clearing member's own trades too
};

// One trade's figures. V = price x quantity x multiplier, B its brokerage:
// a purchase's PValue is |V - B| for a "Pay" client, |V + B| for "Charge",
// |V| otherwise (SVALUE likewise for a sale); the service tax is B x rate /
// 100 for a "Charge" client, -B x rate / 100 for "Pay", 0 otherwise.
struct CoConfValues {
    Decimal pValue, sValue, stax;
};
CoConfValues coConfValues(const Decimal &qty, const Decimal &price, const Decimal &multiplier, const Decimal &brokerage,
                          const QString &brokerageMethod, const QString &staxMethod, const Decimal &staxPercent);

// Refuses missing or inverted dates, an exchange without parameters and a
// client code of the range that does not exist.
void checkCoConfArgs(db::Database &db, const CoConfArgs &args);
// The rows of COCONFIRMDATE, by client, contract, date, time and serial:
// clnt, PAR_NAME, ins_typ, SYMBOL, EXPIRYDATE, TRADE_DATE, tr_st,
// MULTIPLIER, TRN_QTY, TRADEPRICE, NETPRICE, brok, PValue, SVALUE,
// OPTIONTYPE, contract, GROUPCLIENT, COMPANY, ADD1 to ADD4, PHNOS,
// BRANCHIND, trade_time, EXCHANGE, Stax. The service tax rate is the
// exchange's rate in force on each trade date.
report::ReportTable coConfRows(db::Database &db, const CoConfArgs &args);
// COCONFIRMDATE: the firm's name and address, a section per client with the
// trades contract-wise then date-wise, totals exact.
report::ReportLayout coConfLayout(db::Database &db, const CoConfArgs &args);

// The clients the mail run goes through: those that take mail (EMAILENABLED
// "Y") with a trade of the confirmation, narrowed as the report is; a client
// without an address is listed with an empty one, so that the run names it.
struct CoConfClient {
    QString code, email;
};
QList<CoConfClient> coConfMailClients(db::Database &db, const CoConfArgs &args);

struct CoConfMailResult {
    int sent = 0, failed = 0, noAddress = 0, empty = 0;
    QStringList problems;
    // "Confirmation Report Emailed to Clients Successfully" only when every
    // client was mailed; the counts and what went wrong otherwise.
    QString message() const;
};
// Writes each client's own confirmation into `folder` (COCONF_<code>_<ddmmyyyy>.txt)
// and mails it; one DIGITAL_LOGFILE row per client ("TradeConfirmation"),
// written before the mail leaves. A client whose confirmation is empty is not
// mailed; one without an address is logged refused and named.
CoConfMailResult mailCoConfirmations(db::Database &db, const CoConfArgs &args, const QString &folder,
                                     const QList<CoConfClient> &clients, const std::function<void(const MailMessage &)> &send,
                                     const QString &user);

} // namespace kovra::positions
