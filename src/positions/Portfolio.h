#pragma once

#include "common/BranchScope.h"
#include "common/Mail.h"
#include "report/Report.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// The exposure and portfolio report's choices, as its window holds them.
struct PortfolioArgs {
    QDate onDate, closeDate;
    QString exchange = QStringLiteral("All");
    QString branch, group;
    QString clientFrom, clientTo; // a range of client codes when clientFrom is given
    bool showExchange = false;    // keep the exchange's clearing member
    bool originalCode = false;    // by the trades' original client code
    BranchScope scope;
};

// The guards of every output (view, text, mail): both dates given ("Date is
// Missing! "), and no contract priced twice on the closing-price date
// ("Double Closing Rates Exist for This Date!", every exchange).
void checkPortfolio(db::Database &db, const PortfolioArgs &args);

// "portfolio": per client (or original code), symbol with its option label,
// expiry, exchange and closing price, the open lots (Qty) and units (QTY1),
// the closing price (0 without one) and the exposure, Σ TRN_QTY ×
// (CLOSPRICE + strike) × MULTIPLIER (empty without a price). Positions that
// net to nothing, BF/CF rows and contracts expired before the closing-price
// date are left out. Ordered by client, then contract.
std::shared_ptr<report::Report> portfolioReport(db::Database &db, const PortfolioArgs &args, const QString &company);

// "Portfolio_<code>.txt" (the code checked as a file name).
QString portfolioFileName(const QString &client);

struct PortfolioRecipient {
    QString code, name, email;
};
// The clients with an open contract on the date (of every exchange with
// "All"), those without a mail address included so that the run names them.
QList<PortfolioRecipient> portfolioRecipients(db::Database &db, const PortfolioArgs &args);

struct PortfolioMailResult {
    int sent = 0, failed = 0, noAddress = 0, noRows = 0;
    QStringList problems;
    QString message() const;
};
using PortfolioSender = std::function<void(const MailMessage &)>;
// One text per recipient in `folder`, mailed with the subject "Portfolio
// Report" and logged (DIGITAL_LOGFILE, "Portfolio"); a client whose report
// has no row is not mailed; a file is removed only once its mail went out.
PortfolioMailResult mailPortfolios(db::Database &db, const PortfolioArgs &args, const QString &company, const QString &folder,
                                   const QList<PortfolioRecipient> &recipients, const PortfolioSender &send, const QString &user);

} // namespace kovra::positions
