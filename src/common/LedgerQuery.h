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
// and trn_id, the ledger line's key (none on the opening line), which breaks
// the ties of an order. Reads the report footer once, when building; no order
// is set.
BuiltQuery BuildFinLedgerQuery(db::Database &db, const FinLedgerArgs &args);

} // namespace kovra
