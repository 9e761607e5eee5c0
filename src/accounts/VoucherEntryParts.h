#pragma once

// The pieces the voucher entry's files share, for those files only: a save's
// head as read and checked, the cells as stored, the stamp's and the data
// lock's guards, the line log and the cheque book's leaf. Entry, edit and
// delete go through these one rules, so the screens cannot drift apart.

#include "accounts/VoucherEntry.h"

#include "common/VoucherRelease.h"
#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace kovra::accounts::voucherentry {

using db::Database;

inline QVariant orNull(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }
inline QVariant money(const Decimal &d) { return QVariant::fromValue(d); }

// What a save works with once the head has been read and checked.
struct Resolved {
    QDate date;
    QDate billDate; // invalid: none
    QString typeCode;
    QString bankCashCode;
    VoucherFamily family = VoucherFamily::None;
    QString brokFlag; // journal vouchers: "B", "S" or empty
};

inline bool olderScreen(EntryLayout layout) { return layout != EntryLayout::Entry; }

// The head read and checked: its dates, type, bank or cash account and brokerage flag.
Resolved resolve(Database &db, const VoucherHead &head);

inline bool hasCode(const VoucherLine &l) { return !l.code.trimmed().isEmpty(); }

// The cheque cell as stored: its number, or null when empty.
QVariant chequeValue(const QString &text);

struct Now {
    QDateTime at;
    QDate day() const { return at.date(); }
    QString time() const { return at.toString(QStringLiteral("HH:mm:ss")); }
};

Now serverNow(Database &db);

// Takes the voucher as the stamp saw it, row by row, and moves each row's
// version on; refuses when any row changed, went, or was added since.
void takeVoucher(Database &db, const VoucherTables &vt, const VoucherStamp &stamp);
// Refuses when the voucher is no longer as the stamp saw it.
void requireUnchanged(Database &db, const VoucherTables &vt, const VoucherStamp &stamp);
// A stored voucher is changed or deleted only while its own date is open:
// a voucher of a locked day is not taken out of it by a new date.
void requireStoredDateOpen(Database &db, const VoucherContext &ctx, const VoucherTables &vt, qint64 controlNo,
                           const QString &exchange);
// One row of the voucher line log (VOUFILE_LOG), its values in column order.
void insertLog(Database &db, const VoucherTables &vt, const QVariantList &values);
// The statement that logs voucher lines in the voucher log of `vt`: its
// `columns` take the select list `values` of the rows `from` reads ("FROM
// ... WHERE ..."), and every row the server's role and the client's address.
QString logRowsSql(const VoucherTables &vt, const QString &columns, const QString &values, const QString &from);
// The columns a deleted line's log row takes (without the account number).
extern const QString kLoggedLineColumns;
// A bank payment line's cheque is marked issued in the bank's cheque book,
// reserved for the voucher; the leaf marked, or 0.
qint64 markChequeLeaf(Database &db, const Resolved &r, const VoucherLine &l);

} // namespace kovra::accounts::voucherentry
