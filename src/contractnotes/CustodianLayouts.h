#pragma once

#include "contractnotes/CustodianNotes.h"

#include <optional>

namespace kovra::contractnotes {

// The texts of the firm's other custodian layouts that follow the note's
// exchange: NSE, BSE, MCX with the texts of its MSEI segment, and USE, which
// has only what the cum bill needs (its registration's segment). The code is
// looked up upper-cased.
struct CustodianExchangeTexts {
    QString code;
    QString segment;          // "(Currency Derivatives Segment of NSE)"
    bool complaintLine;       // the exchange's investor-complaints e-mail under the segment
    QString regulation;       // "(Pursuant to Regulation 3.6)"
    bool companyBlock;        // the firm's block under the heading of the centred layout
    bool unitHeadings;        // the trade table's "Gross Rate per Unit" headings
    bool memberTerms;         // the closing terms of a member exchange (else those of the MSEI segment)
    QString exchangeName;     // as the closing terms name it
    QString memberOf;         // as the member heading names it
    QString cdSegment;        // the segment whose registration the cum bill shows
    bool billOnly = false;    // no heading, terms or extracts of its own: the cum bill alone
};
// Nothing for an exchange without texts.
const CustodianExchangeTexts *CustodianTextsOf(const QString &exchange);

// The sums of a note of the other layouts: every contract once with its rows
// (in the order of their first row) and its buy and sell figures, the value
// lines and levies over every row of the note, nulls as 0.
struct CustodianContractSums {
    QString secName;
    QList<int> rows;                                  // indexes into the note's rows
    Decimal buyQty, sellQty, buyValue, sellValue;     // values: gross amount less brokerage
};
struct CustodianNoteSums {
    QList<CustodianContractSums> contracts;
    Decimal buyValue, sellValue;                      // over the note, as the contracts' values
    std::optional<Decimal> brokerage;                 // none when no row has one
    Decimal serviceTax, transaction, sebi, stamp;     // service tax: on brokerage and on the transaction charge
    Decimal cgst, sgst, igst, utt;
    Decimal net;                                      // gross amounts less every levy (and, on the cum bill, each positive GST)
    Decimal netValue() const { return sellValue.abs() - buyValue.abs(); }
};
CustodianNoteSums SumCustodianNote(const QList<CustodianRow> &rows, bool cumBill);
// A row's own net: its gross amount less its brokerage and charges.
Decimal CustodianRowNet(const CustodianRow &row);

// The words of a note's net amount; "ZERO ONLY" for nothing.
QString CustodianAmountWords(const Decimal &amount);

// The firm's layouts of the custodian note, chosen by the company setting
// CustodianNoteLayout: LIVE (or unset), CENTRED, MEMBER or CUMBILL.
enum class CustodianLayoutKind { Live, Centred, MemberHeading, CumBill };
std::optional<CustodianLayoutKind> CustodianLayoutNamed(const QString &name);
CustodianLayout CustodianLayoutOf(CustodianLayoutKind kind);
// The company's layout; a setting naming none is refused.
CustodianLayout CustodianLayoutSetting(const QString &company);

// The pages of the layouts (XHTML, ASCII, CR LF); a note whose exchange has
// no texts is rejected.
QByteArray CentredCustodianPage(const CustodianFirm &firm, const CustodianNote &note, const CustodianPageOptions &options);
QByteArray MemberCustodianPage(const CustodianFirm &firm, const CustodianNote &note, const CustodianPageOptions &options);
QByteArray CumBillCustodianPage(const CustodianFirm &firm, const CustodianNote &note, const CustodianPageOptions &options);

} // namespace kovra::contractnotes
