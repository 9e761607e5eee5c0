#pragma once

#include "core/Decimal.h"
#include "margin/MarginDesk.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::penalties {

// The mark of every provisional penalty line of the ledger (SCRIPCD), and the
// prefix of the narration of the lines that take them back.
inline const QString ProvisionalScrip = QStringLiteral("CURPNL");
inline const QString ReversalPrefix = QStringLiteral("Rev-");

inline const QString ProvisionalPostedText = QStringLiteral("SuccessFully Posted Penalty On ShortFall Margin");
inline const QString ProvisionalDeletedText = QStringLiteral("Successfully  Deleted Posting");

// The rate in per cent: 5 for a client already charged on two or more
// earlier days of the month, else 1.
Decimal provisionalRate(int earlierDays);
// |shortfall| x rate / 100 as the ledger keeps it, to four places.
Decimal provisionalAmount(const Decimal &shortfall, const Decimal &rate);
// The combined-margin run's amount: |shortfall| x rate / 100 to the paisa,
// half to even. Its GST is taken on this amount and not rounded again.
Decimal combinedAmount(const Decimal &shortfall, const Decimal &rate);

// What covers a currency client's margin when the firm's other segments are
// set against it (missing rows count as 0).
struct CombinedMargins {
    Decimal deposit;    // the charged exchange's currency deposit
    Decimal margin;     // ... and its required margin
    Decimal foDeposit;  // the F&O segment's deposit
    Decimal foTotal;    // ... and its total margin
    Decimal nseDeposit; // BSE only: the NSE currency deposit
    Decimal nseTotal;   // ... and its total margin
};
// The shortfall left after the other segments' surplus (negative when short):
// NSE is covered by F&O, BSE by F&O and NSE currency; a negative cover counts
// as none.
Decimal combinedShortfall(const QString &exchange, const CombinedMargins &m);

// The ledger date the window proposes: six working days after the trade date.
QDate provisionalPostingDate(db::Database &db, const QDate &tradeDate, const QString &exchange);
// The exchange's penalty control account (SHORTCONTROLCD); empty without one.
QString penaltyControlAccount(db::Database &db, const QString &exchange);

struct ProvisionalRequest {
    QString exchange;
    QDate tradeDate;      // Text1
    QDate postingDate;    // Text3
    QString controlAccount; // Text2
    bool combine = false;   // Check2: set the other segments' surplus against the shortfall
    bool includeGst = false; // Check3 (with Check2): GST on the penalty as tax lines
    bool deleteOnly = false; // Check1
    margin::SegmentLink foLink; // the F&O segment's database, for `combine`
    QString user;      // the operator
    QString machineIp;
};

// One ledger line of the run; lines of one client share `group` (and so one
// control number).
struct ProvisionalLine {
    int group = 0;
    QString party;
    QString narr;
    Decimal debit;
    Decimal credit;
    QString billNo;
    QString etaxClient;
    QString segment;
    // the GST invoice columns of a client line that carries GST
    QString clientState, dealingState;
    std::optional<Decimal> taxable, cgst, sgst, igst, utt;
};

struct ProvisionalPlan {
    ProvisionalRequest request;
    QList<ProvisionalLine> lines;
    int clients = 0;
    int groups = 0;
    Decimal penalty; // sum of the penalties
    Decimal gst;     // sum of the GST on them
    QStringList skipped; // short clients missing from the client master: not charged
    qint64 runsSoFar = 0; // the day's penalty runs when the operator asked for this one
};

// Checks the request (a Refusal names the box) and works out the lines,
// reading what the run needs, before any transaction:
// the dates, the control account in the account master, the data lock of the
// posting date and of the earlier run's lines, the financial year; for the
// combined run the exchange (NSE or BSE) and the F&O database; for GST the
// rates of the posting date, the clients' states and the tax accounts. A
// short client missing from the client master is left out and listed in
// `skipped`; when none is in the master the run is refused.
ProvisionalPlan planProvisionalPenalty(db::Database &db, const ProvisionalRequest &request);

struct ProvisionalResult {
    int removed = 0; // lines of an earlier run of the date taken away
    int clients = 0;
    int lines = 0;
};
// One transaction: the earlier run's lines of the trade date and exchange go,
// the plan's lines come, numbered from the common sequence. A penalty run of
// the day that another operator ended since the plan was made stands: the
// run is refused, naming them.
ProvisionalResult applyProvisionalPenalty(db::Database &db, const ProvisionalPlan &plan);
// What the window says after a run.
QString provisionalResultText(const ProvisionalPlan &plan, const ProvisionalResult &result);

} // namespace kovra::penalties
