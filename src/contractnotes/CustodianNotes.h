#pragma once

#include "contractnotes/ContractNoteRun.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace kovra::db {
class Database;
}

namespace kovra::contractnotes {

// One row of a custodian contract note: a contract side of the client's
// custodial charges (CUST_CUCHARGES) of the day, summed, with its custodian
// contract number.
struct CustodianRow {
    QString contNo;                       // empty in the all-contracts note
    QString contName, optionType, side;   // side "BUY" or "SELL"
    Decimal strike;
    QString secName;                      // contract-option type-strike
    Decimal qty;                          // net: sales negative
    Decimal rate;                         // quantity-weighted market rate (4 places)
    Decimal total;                        // 0 - qty x rate
    std::optional<Decimal> brok, debit, stax;
    Decimal trxn, sebi, stamp, staxTrxn;
    Decimal cgst, sgst, igst, utt;              // GST of the row (with the charges' GST unless included in brokerage)
    Decimal brokCgst, brokSgst, brokIgst, brokUtt;
    bool buy() const { return side == QLatin1String("BUY"); }
};

// The rows of a client's custodian note of a day and exchange: of one
// custodian contract number, or of all of them when `contNo` is empty; in
// order of contract, buys before sales.
QList<CustodianRow> CustodianRows(db::Database &db, const QString &exchange, const QString &client, const QDate &date,
                                  const QString &contNo);

// The levies and net amount of a custodian note.
struct CustodianLevies {
    std::optional<Decimal> brokerage, serviceTax, transaction, sebi, stamp;
    Decimal cgst, sgst, igst, utt;
    Decimal net;
};
// All contracts: every charge row of the client, day and exchange, the stamp
// duty as posted in the ledger. One contract: the charge rows of the note's
// contract side.
CustodianLevies CustodianNoteLevies(db::Database &db, const QString &exchange, const QString &client, const QDate &date,
                                    const CustodianRow *side);

// The firm, client and rows of one custodian note.
struct CustodianNote {
    QString client;
    QDate date;
    QString contNo;                // empty: the all-contracts note
    QString name, add1, add2, add3, add4, city, state, pin, pan, uniqueCode;
    std::optional<NoteBranch> branch;
    QList<CustodianRow> rows;
    CustodianLevies levies;
    // The settlement of the note's trades, printed under F&O by the layouts
    // that show it: the expiry of each of its contracts (CustodianSettlementNo)
    // and the day's settlement date; empty and invalid when not looked up.
    QString settlementNo;
    QDate settlementDate;
};

// The settlement number of a custodial trade: its contract's expiry month
// and year, "062025".
QString CustodianSettlementNo(const QDate &expiry);

struct CustodianFirm {
    QString exchange, company, contAdd1, contAdd2, contAdd3, phones, fax, cin, grievanceEmail, complianceName,
        complianceEmail, complianceContact, sebiRegNo, pan, gstin, place, authSign1, authSign2, authSign3;
    QString email, staxRegNo, memberCode, corporateOffice;
    QString logoUrl;   // the exchange's own company logo (COMP_LOGO_URL)
};
CustodianFirm LoadCustodianFirm(db::Database &db, const QString &exchange);

struct CustodianPageOptions {
    bool includeBfCf = false;      // the title reads "CONTRACT NOTE" instead of "CONTRACT NOTE CUM BILL"
    bool showLogo = true;          // the company logo on the firm's other layouts
    bool removeByLaws = false;     // no arbitration extracts of chapter XI (company setting CustodianRemoveByLaws)
    QString logoUrl, regulatorLogoUrl;
    QString bseSite, mseiSite, nseSite, useSite;
    QString nseArbitrationPage, bseArbitrationPage, mseiComplaintEmail;
    // The regulator's logo of the firm's other layouts, a local image of the
    // company carried inside each note (a data address), so that opening a
    // note fetches nothing; empty without one.
    QString regulatorLogoData;
};
// The page settings of the company; the regulator's logo image is read from
// the file the setting RegulatorLogoFile names (none when it cannot be read).
CustodianPageOptions CustodianSettings(const QString &company = QString());
// "data:image/png;base64,..." for a PNG, GIF or JPEG file; empty when the
// file is not one of those or cannot be read.
QString ImageDataAddress(const QString &path);

// A note that cannot be written as its rows stand (a trade side that is
// neither BUY nor SELL, an exchange without texts): the run names it and
// writes no file for it.
class NoteRejected : public std::runtime_error {
public:
    explicit NoteRejected(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

class PageText;
// The heading of a custodian contract note cum bill up to its salutation: the
// title, the firm with its logos (opt.logoUrl, opt.regulatorLogoUrl), its
// registrations in every segment and the note's number, date and client.
void WriteCustodianBillHeading(PageText &out, const CustodianFirm &firm, const CustodianNote &note,
                               const CustodianPageOptions &opt);

// The page of a custodian contract note cum bill (XHTML, ASCII, CR LF).
QByteArray CustodianNotePage(const CustodianFirm &firm, const CustodianNote &note, const CustodianPageOptions &options);

// "CUCN_CUST_A001_05032024_NSE_57.html" for the contract number NSE/57;
// without a contract number (all contracts) "CUCN_CUST_A001_05032024_NSE.html".
QString CustodianNoteFileName(const QString &client, const QDate &date, const QString &exchange, const QString &contNo);

// "CUCN_CUST_ABC01_05082016_NSE_0000000123.html" for abc01 and the contract
// number NSE/0000000123: the file name of the firm's other custodian layouts,
// which take characters 5 to 14 of the number (none of a number of four
// characters or fewer).
QString CustodianLayoutFileName(const QString &client, const QDate &date, const QString &exchange, const QString &contNo);

// What the note run needs of a layout of the custodian note: its page, its
// file name, and whether the note needs every master row it prints (the
// client's branch, its exchange settings); without one it is not written and
// the run names the missing row. The run's frame is the same for every
// layout: the note's rows and sums, the counters, the run log line once the
// file has its name.
struct CustodianLayout {
    std::function<QByteArray(const CustodianFirm &, const CustodianNote &, const CustodianPageOptions &)> page;
    std::function<QString(const QString &client, const QDate &, const QString &exchange, const QString &contNo)> fileName;
    bool mastersRequired = false;
    // The run looks up each note's settlement number and date for the page.
    bool settlement = false;
    // The figures the page prints as the note's net; without it the net of
    // the note's charge rows.
    std::function<NoteFigures(const CustodianNote &)> figures;
    // The exchanges whose notes the layout writes; the run refuses any other.
    QStringList exchanges{QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
};
// The layout the run writes unless told otherwise: CustodianNotePage,
// CustodianNoteFileName, master rows optional.
CustodianLayout LiveCustodianLayout();

// The custodian HTML contract note run.
struct CustodianRunRequest {
    QString exchange;
    QDate from, to;
    QString client;            // one client; empty: all clients (of the branch when given)
    QString branch;
    QString baseFolder;
    bool perClientFolder = false;
    bool allContracts = false; // one note per client and day instead of one per contract number
    CustodianPageOptions page;
    QString logPath;           // empty: currency_cust.log in workFolder()
    CustodianLayout layout = LiveCustodianLayout();
    // Who runs it; a run that leaves the by-law extracts out is logged under
    // this user. Choosing otherwise than the company setting for the
    // extracts takes the administrator's right.
    QString user, machine;
    bool byLawsChosen = false; // page.removeByLaws differs from the company setting
    bool byLawsRight = false;
};

void CheckCustodianRun(db::Database &db, const CustodianRunRequest &request);
NoteRunResult RunCustodianNotes(db::Database &db, const CustodianRunRequest &request, const NoteRunProgress &progress = {});

// The last custodian contract number of the exchange's current series, as
// "Last Contract Note No .NSE/57 Date : 05-03-2024"; empty when none.
QString LastCustodianNoteText(db::Database &db, const QString &exchange);

} // namespace kovra::contractnotes
