#pragma once

#include "core/Decimal.h"
#include "fifo/FifoSheet.h"
#include "positions/PositionCommon.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::fifo {

// The three reports of Show(F8), by the report boxes: "All Client With
// Taxes" first, else "IntraDay Jobbing Report", else the profit and loss.
enum class ReportKind { ProfitLoss, AllClientTaxes, Intraday };
ReportKind reportKindFor(bool allClientTaxes, bool intraday);

// The boxes the reports read, as typed.
struct ReportRequest {
    QString exchange;          // "Exchange": closing prices, bills, clearing member, service tax
    QString closingDateText;   // "Closing Rate Date": closing prices and reference rates
    QString fromText, toText;  // "Date From", "To Date": the bills of the charges
    QString client;            // "Client"
    QString selectiveClient;   // "Selective Client": narrows the rows
    QString branch;            // "Branch"
    bool summary = true;       // "Summary"
    bool marketRate = true;    // "MktRate" (the net price); else "TradePrice"
    QString bfDateText;        // the day of the brought-forward rows of the last Proceed
    positions::UserScope scope;
    // The pairs quoted in another currency than the rupee, whose values the
    // reference rates turn into rupees (the company setting of the bills).
    QStringList crossCurrency = {QStringLiteral("EURUSD"), QStringLiteral("GBPUSD"), QStringLiteral("USDJPY")};
};

// The names of the three further taxes: TAX1NARR to TAX3NARR of the
// exchange's parameters, "TAX1" to "TAX3" where empty.
struct TaxNames {
    QString tax1 = QStringLiteral("TAX1"), tax2 = QStringLiteral("TAX2"), tax3 = QStringLiteral("TAX3");
};
TaxNames taxNames(db::Database &db, const QString &exchange);

// The charges of bills over a period.
struct BillCharges {
    Decimal brok, stax, nsetax, stamp, tax1, tax2, tax3, cgst, sgst, igst, utt;
    Decimal total() const { return brok + stax + nsetax + stamp + tax1 + tax2 + tax3 + cgst + sgst + igst + utt; }
};

// The profit and loss: the summary grid (one line per client and contract,
// the totals, the charges) and the charges grid.
struct ProfitLossReport {
    FifoSheet grid;
    FifoSheet charges;
    std::optional<BillCharges> bills; // none: no bill of the client in the period
    Decimal realised, unrealised;
    Decimal net;                      // with bills only
};
ProfitLossReport profitLossReport(db::Database &db, const ReportRequest &request, const TaxNames &names);

// Every client of the work table (or the selective client), its contracts,
// its totals and the charges of its bills, and the grand totals.
FifoSheet allClientReport(db::Database &db, const ReportRequest &request);

// The jobbing rows by day, client and contract, with the charges worked out
// from the turnover at the rates of each line's day.
FifoSheet intradayReport(db::Database &db, const ReportRequest &request);

// The latest closing-price day of the exchange; invalid without one.
QDate latestPriceDate(db::Database &db, const QString &exchange);
// The branches of the clients (not empty), in order.
QStringList clientBranches(db::Database &db);

// The summary grid before any report: headings only.
FifoSheet emptyProfitLossGrid();
FifoSheet emptyChargesGrid(const TaxNames &names);

// The grid of a kind of report for the request; for one client alone when
// `client` is given (the rows and the charges of that client only).
FifoSheet reportGrid(db::Database &db, ReportKind kind, const ReportRequest &request, const QString &client = QString());

} // namespace kovra::fifo
