#pragma once

#include "accounts/VoucherBasics.h"

#include <QList>
#include <QPair>

#include <functional>

namespace kovra::accounts {

// Which entry screen a voucher is keyed on. All three key, correct and
// delete vouchers through the one voucher service; the older and the new
// screens leave out the settlement, bill date, series, payout and brokerage
// boxes, and keep the older screens' rules where they differ: any line with
// no account refused by its row (the main screen refuses one only when it
// carries an amount), the ledger's balance, amounts as typed, an empty cheque
// stored as 0, the voucher date kept as typed.
enum class EntryLayout {
    Entry, // "Voucher Entry", every box
    Older, // "Voucher Entry/Edit": exchange, date, type, bank or cash, the lines
    New,   // "Voucher Entry(New)": the older boxes, the branch and the bank details
};

// Grid columns of the entry screen (row 0 holds the headings).
enum GridColumn {
    ColCode = 1,
    ColName = 2,
    ColNarr = 3,
    ColBankAc = 4,
    ColCheque = 5,
    ColDebit = 6,
    ColCredit = 7,
    ColKey = 8,   // the key of the stored row the line was loaded from; empty for a new line
    ColSpare = 9,
};

// One line of the voucher as typed.
struct VoucherLine {
    QString code, name, narr, acno, chqno, debit, credit;
    qint64 key = 0; // VOUFILE_ID (unposted) or PARTYTRN_ID (released) of the stored row; 0: new
};

// The voucher head as the screen holds it.
struct VoucherHead {
    QString exchange;
    QString date;          // "dd-mm-yyyy"
    QString typeDesc;      // "Bank Payment Voucher", ...
    QString bankCashName;  // the bank or cash account's name
    QString branch, settNo, billDate, series, reason, instrType;
    bool brok = false, stax = false;
    bool bankAcMandatory = false; // "Bank A/c No. Mandatory"
    bool chequeMandatory = true;  // "Cheque No. Mandatory"
    QString voucherNo = QStringLiteral("UnPosted");
    qint64 controlNo = 0;
    bool unpostedOnly = false;    // an opened voucher that is still unposted
    bool asksPayout = true;       // the screen has the instrument type and reason of a payment
    EntryLayout layout = EntryLayout::Entry;
};

// What a voucher looked like when it was opened: its rows and their
// versions. A save, delete or release holding a stamp is refused when the
// voucher was changed, released or deleted by anyone since.
struct VoucherStamp {
    qint64 controlNo = 0;
    QString exchange;
    QString voucherNo;
    QList<QPair<qint64, qint64>> rows; // VOUFILE_ID, ROWVERSION
    bool isSet() const { return controlNo != 0; }
};

// The stamp of a voucher as it is stored now.
VoucherStamp readStamp(db::Database &db, const VoucherTables &vt, qint64 controlNo, const QString &exchange);

// The text shown when a voucher changed under the operator.
QString changedByAnotherText();

// A refusal that points at a cell of the grid.
class CellRefusal : public Refusal {
public:
    CellRefusal(const QString &text, int row, int col, const QString &title = QString(),
                Messages::Icon icon = Messages::Icon::Information)
        : Refusal(text, QStringLiteral("Grid1"), title, icon), m_row(row), m_col(col)
    {}
    int row() const { return m_row; }
    int col() const { return m_col; }

private:
    int m_row, m_col;
};

// The row checks of a voucher, in their order, on the lines with a code
// (`unlockDays` not 0 checks the user's account-group rights too). Throws
// the first CellRefusal; line n is grid row n.
void checkVoucherRows(db::Database &db, const VoucherContext &ctx, const VoucherHead &head,
                      const QList<VoucherLine> &lines, qint64 unlockDays);

// Debit and credit totals of the lines with a code, as "0.00" (on the older
// screens as plain numbers, 1500 or 1500.25); a total without any
// contributing cell is empty (the box keeps its text).
QPair<QString, QString> voucherTotals(const QList<VoucherLine> &lines, EntryLayout layout = EntryLayout::Entry);

// Every check of Save, in its order, before any transaction: the lock date,
// the rows, the type, the bank or cash account, the journal balance, the
// instrument type and reason of payments, the financial year, then input
// that cannot be stored (bad dates and amounts, unknown accounts, texts too
// long). Throws the first Refusal (a CellRefusal for a line).
void checkSave(db::Database &db, const VoucherContext &ctx, const VoucherHead &head, const QList<VoucherLine> &lines);

struct SaveResult {
    qint64 controlNo = 0;
    QString postedNo;     // the number given when the voucher was posted at once; empty otherwise
    qint64 lastChequeNo = -1; // the cheque of the last bank payment line saved; -1: none
};

// Writes a new voucher (rows, "ADD" log rows, cheque leaves) in one
// transaction and posts it at once when the exchange does not hold vouchers
// for release (or the user is one the company posts for at once).
SaveResult saveNewVoucher(db::Database &db, const VoucherContext &ctx, const VoucherHead &head,
                          const QList<VoucherLine> &lines);

// Writes back an opened unposted voucher row by row; `removed` are the keys of
// stored rows taken out of the grid. Refused when the voucher changed since
// `stamp` was taken.
void updateUnpostedVoucher(db::Database &db, const VoucherContext &ctx, const VoucherHead &head,
                           const QList<VoucherLine> &lines, const QList<qint64> &removed, const VoucherStamp &stamp);

// Rewrites an opened released voucher under its number and control number,
// with its field changes in VOU_LOG. Refused when it changed since `stamp`.
void updateReleasedVoucher(db::Database &db, const VoucherContext &ctx, const VoucherHead &head,
                           const QList<VoucherLine> &lines, const QList<qint64> &removed, const VoucherStamp &stamp);

// Deletes an opened voucher (and its ledger lines when released), logging
// what goes. Refused when it changed since `stamp`.
void deleteVoucher(db::Database &db, const VoucherContext &ctx, const VoucherHead &head, const VoucherStamp &stamp);

// A stored voucher as the entry screen shows it.
struct LoadedVoucher {
    VoucherHead head;
    QList<VoucherLine> lines;
    VoucherStamp stamp;
    bool hasVoucherRows = false; // the voucher has VOUFILE rows (its series etc. were read)
    bool typeKnown = false;      // the voucher type could be told
};

// Reads a voucher for the screen: `vouType` is "UnPosted" or a bill number
// (or its first characters); `posted` reads the lines from the ledger. Reads
// only; a failure leaves nothing half-loaded.
LoadedVoucher loadVoucher(db::Database &db, const VoucherContext &ctx, const QString &vouType, qint64 controlNo,
                          const QDate &vouDate, const QString &vouNo, bool posted, const QString &exchange);

// --- the entry grid's leave-cell rule -----------------------------------------

// What the rule reads and changes of the grid.
class LeaveGrid {
public:
    virtual ~LeaveGrid() = default;
    virtual int rowCount() const = 0; // data rows (1 .. rowCount)
    virtual QString text(int row, int col) const = 0;
    virtual void setText(int row, int col, const QString &text) = 0;
    virtual bool locked(int row, int col) const = 0;
    virtual void lockRow(int row, bool locked) = 0;
    virtual void appendRow() = 0;
    virtual void setCellList(int row, int col, const QStringList &items) = 0;
};

// The screen values the rule reads and writes.
struct LeaveScreen {
    EntryLayout layout = EntryLayout::Entry;
    QString typeDesc;
    QString bankcode;
    bool chequeMandatory = true;
    QString balance;   // Text1
    QString bankAcNo;  // Text7
    QString bankName;  // Text8
    std::optional<qint64> lastChequeNo; // empty until a proposal or save
    QString prevNarr;
};

struct LeaveMessage {
    QString text, title;
};

struct LeaveOutcome {
    bool refuse = false;
    int row = 0, col = 0;           // where the cursor goes (the cell left when refused)
    QList<LeaveMessage> messages;   // to show once the cursor is placed
};

// Runs when the cursor leaves (col,row) for (newCol,newRow). `ask` answers
// the duplicate-cheque question ("Proceed").
LeaveOutcome leaveCell(db::Database &db, const VoucherContext &ctx, LeaveGrid &grid, LeaveScreen &screen, int col,
                       int row, int newCol, int newRow, const std::function<bool(const QString &)> &ask);

// The account's bank account look-up of a picked bank account cell: the
// bank name, or nullopt when the account has no such bank account.
std::optional<QString> bankNameOf(db::Database &db, const QString &code, const QString &acno);

} // namespace kovra::accounts
