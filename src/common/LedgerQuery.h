#pragma once

#include "db/Database.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace kovra {

// What the financial ledger of one or more clients shows.
struct FinLedgerArgs {
    QDate FromDate;
    QDate ToDate;
    QString Branch;          // empty: every branch
    QString FromParty;       // empty: every client
    QString ToParty;         // used with FromParty; empty then selects no client
    QString Exchange;        // an exchange code, or "All"
    QString EntryType;       // "MTM", "EXP", "MARG", "BANK", "CASH", "JV", "VOUALL", "ADDMRG", "BILL", "OPTBILL"; else none
    QString NarrationPrefix; // keep entries whose narration begins with it, case ignored; empty: all
    bool ShowMargin = false;    // false leaves out the "CDSMarg" entries
    bool IgnoreOpening = false; // true leaves out the opening balance lines
};

// A query ready to run: its text and its values in order.
struct BuiltQuery {
    QString sql;
    QVariantList binds;
};

// The query of the financial ledger: per client an opening line ("***Opening
// Balance", dated FromDate) and every ledger entry of the period, with the
// columns ack, ReportMsg, FDate, TDate, wdate, NARR, billno, chqno, trn_flag,
// party_cd, debit, credit, total (credit less debit), par_name, MarginBal
// and trn_id, the ledger line's key (none on the opening line), then the
// other columns LedgerLineOrder orders by. Reads the report footer once,
// when building; no order is set.
BuiltQuery BuildFinLedgerQuery(db::Database &db, const FinLedgerArgs &args);

// The order of a ledger's lines, one for every view of a ledger (its window,
// print and exports, the statements and their files): by the ledger window's
// "Order By" choice ("Date", "Narration", "Bill No" or "Value Date"; any
// other is "Date"), a day's lines (of one narration, bill or value date) as
// they were posted, then by the line's key. Over these columns of `alias`:
// wdate (the posting date), trd (the trade date), ctl and ln (the voucher's
// control number and line), lnarr (the narration as stored), billno, vdate
// (the value date) and trn_id (the line's key). The lines of a ledger with
// others, keyless (the window's lines of another segment and unreleased
// vouchers), are told apart by src ('L' a line of this ledger) and, where
// they tie, by what they show: chqno, debit, credit, exch and usr (who
// posted it). A missing value comes last on both engines (each puts it at
// its own end otherwise, and a day's running balances would differ).
enum class LedgerLines { OfTheLedger, WithOthers };
QString LedgerLineOrder(const QString &orderBy, const QString &alias, LedgerLines lines = LedgerLines::OfTheLedger);
// The columns a statement's row does not show of those LedgerLineOrder
// orders the ledger's own lines by, selected from the ledger line `t`
// (PARTYTRN), and empty on a row that is no line (an opening balance).
extern const QString kOrderColumns, kNoOrderColumns;

} // namespace kovra
