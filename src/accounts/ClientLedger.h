#pragma once

#include "accounts/VoucherBasics.h"
#include "common/LedgerQuery.h"
#include "report/Report.h"

#include <memory>

namespace kovra::accounts {

// The financial year of an exchange's parameter row and whether the ledger
// hides the value date (VALDATEINFIN "N").
struct LedgerYear {
    QDate from, to;
    bool hideValueDate = false;
};
LedgerYear ledgerYear(db::Database &db, const QString &exchange);

// The link to the equity segment's database (the setting EquityLink, "NSE"
// when unset), or empty when no such database is reachable.
QString equityLink(db::Database &db);

// --- the client financial ledger ---------------------------------------------------

struct ClientLedgerArgs {
    QString code;
    QDate from, to;
    QString exchange = QStringLiteral("All");
    QString selection;    // the Selection list's text ("Daily MTM Bills", ...); empty or "All": every line
    QString orderBy = QStringLiteral("Date"); // "Date", "Narration", "Value Date", "Bill No"
    QString narrPrefix;
    bool realDate = false;
    bool ignoreOpening = false;
    bool includeEquity = false;
    bool excludeOptMtm = false;
    bool showMargin = true;
    bool includeUnreleased = false;
};

// The ledger type code of a Selection text ("Margin" -> "MARG"); empty for none.
QString ledgerTypeOf(const QString &selection);
QStringList ledgerSelections();

struct ClientLedgerLine {
    QDate date;
    QString narr, billNo, chqNo;
    QDate valueDate;
    Decimal debit, credit;
    Decimal balance;     // running balance, half to even at two places
    qint64 key = 0;      // PARTYTRN_ID of a line of this ledger; 0 for others
    QString trnType;
    QString exchange, user; // what the hover shows
    QChar source;        // 'L' this ledger, 'E' the equity segment, 'V' an unreleased voucher
    bool openable = false; // a voucher or a bill that can be opened from the line
};

struct ClientLedger {
    Decimal opening;
    QList<ClientLedgerLine> lines;
    Decimal totalDebit, totalCredit;
    Decimal closing;          // rounded half to even at two places
    Decimal dailyMargin, cashMargin, mtm; // mtm: never computed (always 0)
    Decimal closingPlusOther;
    Decimal unreleased;
    bool equityIncluded = false;
};

// Refuses a missing code or date and an inverted range, naming the box.
void checkLedgerArgs(const ClientLedgerArgs &args);
ClientLedger clientLedger(db::Database &db, const ClientLedgerArgs &args);

// The value of the client's deposited securities on a day: each scrip at its
// price of the day (the latest price on or before it) and its percentage.
Decimal securityValue(db::Database &db, const QString &client, const QDate &date);

// The export sheet of the ledger as a workbook: the company, the period, the
// client, then the opening row and the lines.
void writeLedgerWorkbook(const QString &path, const ClientLedger &ledger, const ClientLedgerArgs &args,
                         const QString &company, const QString &clientName);

// What a drill-down opens for a ledger line.
struct DrillTarget {
    enum Kind { None, Voucher, Bill } kind = None;
    QString billNo, exchange, vouType;
    qint64 controlNo = 0;
    bool expiryDay = false; // "MTMEDY": the bill view's caption "Client Expiry Bill"
};
DrillTarget drillTarget(db::Database &db, qint64 key);

// The ledger statement of one client as the layout ComFinled shows it (the
// filters of the last Show), for Print and Export.
std::shared_ptr<report::Report> ledgerStatement(db::Database &db, const ClientLedgerArgs &args, const QString &company);

// --- the bill view ------------------------------------------------------------------

struct BillLine {
    QString contract, optionType;
    Decimal multiplier, qty, rate, brok, purchase, sale, buyTurn, saleTurn;
    QString status;
};

struct ClientBill {
    QString caption;
    QList<BillLine> lines;
    // the bill's own amounts
    Decimal nsetax, stax, stamp, staxTurn, staxStamp, tax1, staxTax1, tax2, staxTax2, tax3, staxTax3, tax4, netAmt,
        brokerage, sbc, kkc, cgst, sgst, igst, utt;
    QString tax1Name, tax2Name, tax3Name, tax4Name, stampName;
    // totals of the lines listed
    Decimal totalPurchase, totalSale, buyTurnover, saleTurnover;
    Decimal netValue() const { return totalSale - totalPurchase; }
};

ClientBill clientBill(db::Database &db, const QString &exchange, const QDate &billDate, const QString &billNo,
                      const QString &client);

} // namespace kovra::accounts
