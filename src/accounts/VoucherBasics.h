#pragma once

#include "core/Decimal.h"
#include "core/Refusal.h"
#include "db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::accounts {

// The session facts the voucher rules need.
struct VoucherContext {
    QString loginUser;   // upper case
    QString machineIp;
    QString companyName;
    QString compPrefix;  // the company code: first three characters of its name
    QString schemaUser;  // the owner of the voucher tables; empty: the company's own
    QDate finYrFrom, finYrTo;
    QString userBranch;  // the user's branch: the branch of a voucher the screen gives none
};

// The voucher tables of the voucher schema: "{VOUFILE}" for the company's own,
// "{VOUFILE@OWNER}" when the company keeps its vouchers in another owner's schema.
class VoucherTables {
public:
    VoucherTables(const db::Database &db, const QString &schemaUser);
    QString operator()(const char *table) const;
    bool separate() const { return !m_owner.isEmpty(); }

private:
    QString m_owner; // empty: the company's own schema
};

// The owner of the voucher tables: the default schema owner when the
// company's first parameter row says its vouchers live there ("Y"), else the
// company's own owner.
QString voucherSchemaOwner(db::Database &db);

// The five voucher types, known by the wording of their descriptions.
enum class VoucherFamily { None, Payment, Receipt, Journal };

struct TypeWording {
    QString description;
    explicit TypeWording(const QString &desc) : description(desc) {}
    // Characters 6 to 12 "Payment" or "Receipt", characters 1 to 7 "Journal".
    VoucherFamily family() const;
    bool isBank() const { return description.startsWith(QLatin1String("Bank")); }
    // The first eight characters in capitals: "BANK PAY", "BANK REC", "CASH PAY", "CASH REC".
    QString prefix() const { return description.left(8).toUpper(); }
    bool pay() const { return description.contains(QLatin1String("Pay")); }
    bool rec() const { return description.contains(QLatin1String("Rec")); }
    bool jou() const { return description.contains(QLatin1String("Jou")); }
    // The series group: "BPV" for payments, "BRV" for receipts, "JV"; empty otherwise.
    QString seriesGroup() const;
};

// The type code of a description ("Bank Payment Voucher" -> "BPV"); empty when unknown.
QString voucherTypeCode(db::Database &db, const QString &description);
// The description of a type code; empty when unknown.
QString voucherTypeDescription(db::Database &db, const QString &code);
// The descriptions of the voucher type master, in its order.
QStringList voucherTypeDescriptions(db::Database &db);
// Fills an empty voucher type master with the five types.
void ensureVoucherTypes(db::Database &db);

// Lists of the entry screen.
QStringList bankCashNames(db::Database &db, const QString &typeDescription);
QStringList seriesOfGroup(db::Database &db, const QString &group);
QStringList payoutReasons(db::Database &db);     // "code-description" of the "WITHDRAWAL" rows of NSE
QStringList instrumentTypes(db::Database &db);   // the three fixed items, then the "WITHDRAWAL CODE" codes
QStringList narrations(db::Database &db);
QStringList branchCodes(db::Database &db);
// The account groups (GROUPCODE) in use, an empty item first.
QStringList accountGroupCodes(db::Database &db);
// The sub groups (GROUPLEVEL1) in use.
QStringList accountSubGroups(db::Database &db);
// The main groups of the group master.
QStringList mainGroups(db::Database &db);
// Whether vouchers take the bank account by default (VOUBANKAC of the parameters; on without a row).
bool voucherBankAccountDefault(db::Database &db);
// The code of the account with this name (the first found); empty when none.
QString accountCodeByName(db::Database &db, const QString &name);
QString accountName(db::Database &db, const QString &code);

// The bank accounts of clients (account no, bank, client, name), of one client
// when `client` is not empty, whose number begins with `prefix`.
QList<QStringList> bankAccountChoices(db::Database &db, const QString &client, const QString &prefix);

// The company settings of the voucher screens (by the company code).
bool voucherEntryReadOnly(const QString &compPrefix);
bool postAtOnceForUser(const QString &compPrefix, const QString &user);

// Amounts and numbers typed into the voucher grid.
// A plain decimal number, or empty (0); anything else: nullopt.
std::optional<Decimal> cellAmount(const QString &text);
// The leading number of a text, as the screens read it ("12abc" -> 12, "" -> 0).
Decimal leadingNumber(const QString &text);
// Plain decimal text without grouping or trailing zeros: 1500, 1500.5.
QString plainAmount(const Decimal &d);

// Is the voucher date locked for the user? Refuses an unknown exchange or user.
bool voucherDateLocked(db::Database &db, const QString &exchange, const QDate &date, const QString &user,
                       QDate &lockDate);

// The user's rights string of a menu says "fully locked" (first character "1").
bool menuFullyLocked(db::Database &db, const QString &menuCaption, const QString &user);
// The user may edit under the menu: not fully locked, edit (the fourth of
// full lock, view, add, edit, delete) granted. No rights row: no.
bool menuEditRight(db::Database &db, const QString &menuCaption, const QString &user);

// What a voucher write needs of the user's "Voucher Entry" rights.
enum class VoucherRight { Add = 2, Edit = 3, Delete = 4 };
// Refuses the write when the user's rights row of "Voucher Entry" is fully
// locked or lacks the right. A user without a rights row is not held back
// here: the main menu does not open the entry screens for him.
void requireVoucherRight(db::Database &db, const QString &user, VoucherRight right);

} // namespace kovra::accounts
