#pragma once

#include "core/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kovra::contractnotes {

// The layouts of the HTML contract note: NSE from 01-Sep-2013 and the older
// NSE one, MCX (the MSEI segment), USE and BSE.
enum class NoteLayout { NseNew, NseOld, Mcx, Use, Bse };

// The layout of an exchange's notes; nothing for an exchange without one.
std::optional<NoteLayout> LayoutFor(const QString &exchange, bool oldNseLayout);

// The firm as an exchange's parameters describe it on its notes.
struct NoteFirm {
    QString exchange;
    QString company, contAdd1, contAdd2, contAdd3, phones, fax, email, grievanceEmail, pan, sebiRegNo, staxRegNo,
        memberCode, corporateOffice, authSign1, authSign2, authSign3, complianceName, complianceContact,
        complianceEmail, cin, place, stampNarration, tax1Narration, tax2Narration, tax3Narration, tax4Narration;
    Decimal staxPercent;   // service tax on brokerage of the day, a percentage
};

// The dealing office of a client (its branch).
struct NoteBranch {
    QString add1, add2, add3, add4, phones, fax;
};

// One trade as a note prints it.
struct NoteTrade {
    QString orderNo, orderTime, tradeNo, tradeTime;   // tradeTime "BF"/"CF" on brought and carried forward rows
    QString secName;                                  // contract, and strike and option type of an option
    Decimal qty;                                      // sales negative
    Decimal price;
    Decimal total;                                    // 0 - qty x price x multiplier
    Decimal brokerage;
    bool buy() const { return qty.sign() > 0; }
};

// The day's bill of a client and exchange (CUBILL), summed over its bills.
struct NoteBill {
    Decimal brok, stax, nseTax, staxTurn, stamp, staxStamp, tax1, staxTax1, tax2, staxTax2, tax3, staxTax3, tax4, sbc, kkc,
        cgst, sgst, igst, utt, tot;
};

// Everything one client's note of a day prints.
struct ClientNote {
    QString code;            // as the run passed it
    QString name, add1, add2, add3, add4, city, state, pin, pan;
    QString uniqueCode;      // the exchange's client code, else the client code
    QString contNo;
    QDate date;
    std::optional<NoteBranch> branch;
    QList<NoteTrade> trades;
    std::optional<NoteBill> bill;       // none: the client has no bill of the day
    std::optional<Decimal> ledgerNet;   // the day's bill lines in the ledger (credits less debits)
};

// The operator's choices that change a page.
struct PageOptions {
    bool showLogo = true;          // "Show Logo"
    bool mcxNewFormat = false;     // "New Format 14.06.2012"
    bool removeByLaws = true;      // "Remove ByLaws"
    bool includeBfCf = false;      // "Including BF/CF"
    bool finBalanceInNet = true;   // "Required financial balance in net total"
    QString logoUrl;               // the company logo (CUPARA.COMP_LOGO_URL)
    // settings of the installation
    QString regulatorLogoUrl, arbitrationPageUrl, mcxComplaintEmail;
};

// The figures a note arrives at, for checks and the run's records.
struct NoteFigures {
    Decimal buyValue, sellValue;          // page totals (as printed: buy positive, sale negative)
    Decimal runningNet;                   // trades less brokerage less the charges printed
    std::optional<Decimal> netAmount;     // the amount printed as due (none: an empty ledger figure)
    QString words;
};

// The page of one client's note as the bytes of its file (XHTML, ASCII, CR LF).
QByteArray ContractNotePage(NoteLayout layout, const NoteFirm &firm, const ClientNote &note, const PageOptions &options,
                            NoteFigures *figures = nullptr);

// The note's file name: "CUCN_", the client code in upper case, "_", the date
// as ddmmyyyy, "_", the exchange, ".html".
QString NoteFileName(const QString &client, const QDate &date, const QString &exchange);

} // namespace kovra::contractnotes
