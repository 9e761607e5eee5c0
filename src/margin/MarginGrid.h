#pragma once

#include "margin/MarginDesk.h"

#include "core/Decimal.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// One client margin row as the margin edit grid shows it (amounts null as 0).
struct MarginRow {
    qint64 id = 0;      // MARGIN_ID; 0: a row not yet saved
    qint64 version = 0; // ROWVERSION when it was read
    QString fileCode;   // ACTUALCODE
    QString clientName;
    QString clientCode; // CLIENTCD; empty while the import found no client
    Decimal margin, extremeLoss, initMargin, deposit, marginAccount, securityAccount, demat, finBalance, specialMargin,
        commodity, mcxCurrency, bse, bankReceipt, dpPoa, fdr, mtmT1;
    Decimal regularMargin, splMargin; // REGMGN, SPLMGN: the MCX files' margins

    // The deposit shown: a negative stored deposit shows as 0.
    Decimal shownDeposit() const;
    // Margin less the stored deposit (a negative one included), 0 when covered.
    Decimal shortFall() const;
    // The short fall less the commodity, MCX currency and BSE balances, 0 when covered.
    Decimal netShortFall() const;
    // Painted as short: the shown deposit is below the margin.
    bool isShort() const;
};

struct MarginDay {
    MarginScope scope;
    QList<MarginRow> rows;
    Decimal totalExtremeLoss, totalInitMargin, totalDeposit;
};

// "Show(F8)": the rows of the scope with the client's name, in the order they
// were imported (by their key). "Total Init Margin" adds the special margins
// when `initTotalAddsSpecMargin` (company setting InitTotalAddsSpecMargin).
// Refuses an empty date ("Margin Date is Missing!").
MarginDay showMargins(db::Database &db, const MarginScope &scope, bool initTotalAddsSpecMargin);

// A grid row as the operator left it: the cells that Save takes, as typed.
struct MarginEdit {
    int gridRow = 0;    // for messages
    qint64 id = 0;      // 0: a new row, inserted
    qint64 version = 0; // the version it was shown with
    QString fileCode, clientCode;
    QString margin, extremeLoss, initMargin, deposit, securityAccount;
};

struct MarginSaveResult {
    int updated = 0;
    int inserted = 0;
    // Rows another operator changed or deleted since they were shown: when
    // there is any, nothing was saved.
    QStringList conflicts;
    bool saved() const { return conflicts.isEmpty(); }
    QString message() const;
};

// The two margins beside the total that a desk's grid saves (MarginEdit's
// extremeLoss and initMargin cells): the NSE, BSE and USE desk keeps the
// extreme-loss and initial margins, the MCX desk the regular and special ones.
struct MarginGridColumns {
    QString first, second;               // the columns written
    QString firstCaption, secondCaption; // the grid's headings, for messages
    static MarginGridColumns extremeAndInitial();
    static MarginGridColumns regularAndSpecial();
};

// "Save(F9)": writes the changed rows of the day that the grid shows
// (`shown`, the scope of the last Show), in one transaction. Every amount must
// be a number and every client id a client of the master (a Refusal naming
// the row otherwise, before anything is written); a row is updated only when
// its version is still the one shown, so no operator's save is lost under
// another's; when any row has moved on, nothing is saved and the rows are
// named. New rows take the scope's date, exchange and file type.
MarginSaveResult saveMargins(db::Database &db, const MarginScope &shown, const QList<MarginEdit> &changed,
                             const QString &user, const QString &machine,
                             const MarginGridColumns &columns = MarginGridColumns::extremeAndInitial());

// "Delete(Ctr+D)": deletes a saved row unless another operator changed it
// since it was shown (false then; nothing is deleted).
bool deleteMarginRow(db::Database &db, const MarginScope &shown, qint64 id, qint64 version, const QString &user,
                     const QString &machine);

// The bulk deposit settings of Save.
enum class BulkDeposit {
    EqualMargin,   // "Make Deposit Margin=Total Margin": rows of the date, exchange and file type
    MarginPlus1500, // "Make Deposit Margin=Total Margin +1500": rows of the date and exchange, every file type,
                    // margin + 1500 rounded to the nearest 1000, halves away from zero
    MarginPlus1500DepositRows // the same on the rows that carry deposits: every file type but MG16 and MG17
                              // (none counts as MG13), as the MCX desk sets them
};

// The menu right that runs the bulk deposit settings (CUMNUFILE, edit right).
inline const QString BulkDepositRight = QStringLiteral("Margin Deposit Bulk Update");
bool mayBulkUpdateDeposits(db::Database &db, const QString &user);

struct BulkDepositPreview {
    int clients = 0;
    int rows = 0;
    QStringList fileTypes; // as stored; "(none)" for rows without one
    QString question(BulkDeposit kind) const;
};
BulkDepositPreview previewBulkDeposit(db::Database &db, const MarginScope &scope, BulkDeposit kind);
// Sets the deposits in one statement with one activity-log row, in one
// transaction; refuses a user without the right. Returns the rows set.
int applyBulkDeposit(db::Database &db, const MarginScope &scope, BulkDeposit kind, const QString &user,
                     const QString &machine);

} // namespace kovra::margin
