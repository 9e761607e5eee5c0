#pragma once

#include "common/BranchScope.h"
#include "common/Mail.h"
#include "core/Decimal.h"
#include "core/WholeNumber.h"
#include "report/Report.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace kovra::db {
class Database;
}

namespace kovra::reports {

// The trade confirmation's choices, as its window holds them.
struct ConfArgs {
    QDate from, to;
    QString exchange = QStringLiteral("All");
    QString clientFrom, clientTo; // a range of client codes when clientFrom is given
    QString branch, group, contract, userId, ctclId;
    QString clientGroup;          // ACGROUP's GROUPID: the file exports' clients
    QDate expiry;                 // invalid: every expiry
    bool ignoreBfCf = true;
    bool includeCl = false;
    bool exchangeTrades = false;  // keep the clearing member's own trades
    bool actualQty = true;        // quantities in lots
    bool withoutTaxes = false;
    bool merge = false;           // "Merge Same Mkt Rate"
    bool outstanding = false;     // only trades without a posting flag
    bool contractWise = true;     // "Date ContractWise" (COCONFIRM); else "Contract DateWise"
    QString tradeTable = QStringLiteral("CUTRNMAST");
    BranchScope scope;
};

// The trade tables a confirmation may read.
const QStringList &confTradeTables();

// Refuses an empty or inverted date pair and an unknown trade table.
void checkConfArgs(const ConfArgs &args);

// The confirmation statement with its bound values: one row per trade of
// the trade table with the columns TRADE_TIME, CLNT, INS_TYP, STK, SYMBOL,
// EXPIRYDATE, TRADE_DATE, TR_ST, MULTIPLIER, TRN_QTY (as traded, not in
// lots), TRADEPRICE, NETPRICE, BROK, OPTIONTYPE, CONTRACT, EXCHANGE (the
// trade's effective one), TRN_SLNO, USERID, TRADENO, ORDERNO, narrowed by
// the choices that lie on the trade. readConfirmation narrows it to the
// clients chosen, values the trades (price × quantity × multiplier, with
// the brokerage for clients who pay it: "Pay", "Charge"), merges and sorts.
struct ConfQuery {
    QString sql;
    QVariantList binds;
};
ConfQuery GetConfQry(db::Database &db, const ConfArgs &args);

// The confirmation's rows: the statement's, numbers exact and ORDERNO as
// text of at most 19 characters, with the firm's lines of the row's exchange
// (COMPANY, ADD1..ADD4, PHNOS), the client's daily and expiry bill charges of
// the range on the exchange (STAX, NSETAX, STAMP, STAX_TURN; 0 "Without
// Taxes"), RW 1 and CLIENT ("<code>  <name>"), in the columns' order of the
// confirmation. The charges stand on the first row of each client and
// exchange only, so that a report adding them shows them once per client.
// Ordered by client, then by day and contract ("Date ContractWise") or by
// contract and day, then by time, exchange, serial and price; a missing
// value comes first.
report::ColumnTable confirmationRows(db::Database &db, const ConfArgs &args);

// The same rows as they are read, before they are laid out as a table: one
// value of its own type each. What a run of trades has in common (client,
// exchange, day, contract, status, user) is held once as a ConfHead, a
// repeated text once in Confirmation::texts, each named by its index there
// (a text's 0: missing), and the client's lines once per client. A missing
// number is 0 (and counted missing where the rows are merged).
struct ConfHead {
    quint32 instrument = 0, symbol = 0, status = 0, optionType = 0, contract = 0, exchange = 0, userId = 0;
    int client = 0; // Confirmation::clients
    int firm = -1;  // the exchange's lines in Confirmation::firms; -1: none
    int missing = 0; // strike 1, multiplier 2
    QDate expiry, day;
    Decimal strike, multiplier;
};
struct ConfTrade {
    quint32 head = 0;    // Confirmation::heads
    quint32 time = 0;    // Confirmation::texts
    quint32 orderNo = 0; // Confirmation::orderNos; 0: none
    int charges = -1;    // the client's charges in Confirmation::charges; -1: none on this row
    Decimal qty, price, netPrice, brok, pValue, sValue;
    qint64 serial = 0;
    LongWhole tradeNo = 0; // up to 22 digits
    bool hasSerial = false, hasTradeNo = false;
    quint8 missing = 0; // the rate 4 and the net rate 8, as the rows are merged
};
struct ConfClientLines {
    QString code, name, group, branch;
    QString line; // CLIENT: "<code>  <name>"
};
struct Confirmation {
    std::vector<ConfTrade> trades;
    std::vector<ConfHead> heads;
    QStringList texts{QString()};                // the rows' texts; the first is the missing one
    QStringList orderNos{QString()};             // ORDERNO as text of at most 19 characters; the first is none
    std::vector<ConfClientLines> clients;
    QList<QVariantList> firms;                   // COMPANY, ADD1..ADD4, PHNOS
    std::vector<std::array<Decimal, 4>> charges; // STAX, NSETAX, STAMP, STAX_TURN
    const QString &text(quint32 i) const { return texts[qsizetype(i)]; }
    const ConfHead &head(const ConfTrade &t) const { return heads[t.head]; }
    const ConfClientLines &client(const ConfTrade &t) const { return clients[size_t(head(t).client)]; }
};
Confirmation readConfirmation(db::Database &db, const ConfArgs &args);
// The rows `which` (every row when empty) in confirmationRows' columns.
report::ColumnTable confirmationTable(const Confirmation &c, const std::vector<qsizetype> *which = nullptr);

// COCONFIRM ("Date ContractWise") or COCONFIRMDATE ("Contract DateWise"),
// a section per client; DRANGE "From <from> To <to>". 60 lines a page.
std::shared_ptr<report::Report> confirmationReport(db::Database &db, const ConfArgs &args, const QString &company);

// Directs a prepared confirmation to the last dot-matrix printer among the
// installed ones, on paper 4000 x 2400 ("Date ContractWise") or 3500 x 2400
// ("Contract DateWise"); the company setting ConfSkipPrinterSelect leaves the
// "Date ContractWise" layout on the program's printer. Returns the printer
// chosen (empty: none).
QString chooseConfirmationPrinter(report::ReportLayout &layout, bool contractWise, bool skipPrinterSelect,
                                  const QStringList &installedPrinters);

// "<code>_<exch>_CONF_DAV_<ddmmyyyy>" (".pdf" for a PDF), the code and the
// exchange checked as file names.
QString confFileName(const QString &code, const QString &exchange, const QDate &from, bool pdf);

// The clients (with their addresses) and the groups of the file exports and
// the mail run: those with trades in the range, narrowed as the window is.
struct ConfClient {
    QString code, email;
};
QList<ConfClient> confExportClients(db::Database &db, const ConfArgs &args);
QStringList confExportGroups(db::Database &db, const ConfArgs &args, const QStringList &groups);
QList<ConfClient> confMailClients(db::Database &db, const ConfArgs &args);

// Writes one file per client (text, or PDF) or per group (text) into
// `folder`; a client or group whose confirmation has no trade gets none.
// Returns the files written.
QStringList exportConfirmations(db::Database &db, const ConfArgs &args, const QString &company, const QString &folder,
                                bool byGroup, bool pdf, const QStringList &groups = {});

struct ConfMailResult {
    int sent = 0, failed = 0, noAddress = 0, noTrades = 0;
    QStringList problems;
    QString message() const;
};
// Mails each client its confirmation, the file this run wrote into
// `folder` (the PDF when `pdf`), subject "Trade Confirmation"; one log row
// per client ("TradeConfirmation"); a client without a trade of the
// confirmation is not mailed, one without an address is named.
ConfMailResult mailConfirmations(db::Database &db, const ConfArgs &args, const QString &company, const QString &folder,
                                 const QList<ConfClient> &clients, bool pdf, const QString &body,
                                 const std::function<void(const MailMessage &)> &send, const QString &user);

} // namespace kovra::reports

namespace kovra::reports {
// FINYRFROM and FINYRTO of the first parameter row (invalid when absent).
QPair<QDate, QDate> financialYearDates(db::Database &db);
} // namespace kovra::reports
