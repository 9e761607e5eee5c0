#pragma once

#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::accounts {

// "Trial Difference Checking": two causes of a trial balance that does not
// agree. Ledger codes that the masters do not know, and daily MTM and expiry
// bills whose detail rows (CUSTOCKTRN) stand on the same side, with the same
// amount, as the client's posting in the ledger; the second is mended by
// exchanging the sides of those detail rows.

enum class MissingIn { ClientMaster, ClientFixes };

// The ledger codes of the exchange without a client master row, or without
// a settings row of that exchange, in code order.
QStringList codesMissing(db::Database &db, const QString &exchange, MissingIn where);

// One client's bill whose detail rows net to its ledger posting on the same
// side: `debit` or `credit` is the shared net (the other is 0).
struct SameSideBill {
    QDate date;
    QString billNo;
    QString client;
    Decimal debit, credit;
    bool operator==(const SameSideBill &) const = default;
};

// Every such bill, by date, bill and client. Reads only.
QList<SameSideBill> sameSideBills(db::Database &db);

// The operator's right to swap: the edit right of the trial balance's menu.
bool maySwapBillSides(db::Database &db, const QString &user);

// The bills a swap would mend, as sameSideBills(); refused without the right.
QList<SameSideBill> planBillSwap(db::Database &db, const QString &user);

struct BillSwapResult {
    qint64 bills = 0;     // bills whose detail rows changed sides
    qint64 rows = 0;      // detail rows changed
    qint64 unchanged = 0; // bills shown that no longer stood on the ledger's side
};

// Exchanges the sides of the detail rows of the bills shown, and of those
// only, in one transaction that takes each bill day's lock, finds each bill
// again as it stands and logs what it swapped. Refused (before the
// transaction) without the right or without a bill.
BillSwapResult swapBillSides(db::Database &db, const QString &user, const QList<SameSideBill> &shown);

// "Updation Completed.....", with the counts.
QString billSwapDone(const BillSwapResult &r);

} // namespace kovra::accounts
