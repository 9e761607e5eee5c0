#pragma once

#include "masters/ClientRecord.h"

#include "core/Decimal.h"
#include "core/Refusal.h"

#include <QDate>
#include <QVariant>

#include <functional>

namespace kovra::masters {

// Who saves, from where, and the first day of the financial year (the opening
// balance is dated the day before it).
struct ClientSaveContext {
    QString loginUser;
    QString machineIp;
    QDate finYrFrom;
};

// The client as the save writes it: the form's texts read once into typed
// values (text, QDate, Decimal, list codes), keyed by column. A column absent
// from `party` keeps its stored value.
struct ClientEntry {
    QString code;
    bool isNew = true;
    QString exchange;
    QStringList exchanges;
    QString branchAsLoaded;
    QString gstStateAsLoaded;
    QMap<QString, QVariant> party;
    QMap<QString, QVariant> fixes;
    Decimal openingBalance;    // on the exchange shown

    QString p(const QString &column) const { return party.value(column).toString(); }
    QString f(const QString &column) const { return fixes.value(column).toString(); }
};

namespace ClientSave {

// Reads the form's texts into typed values. A date or number that cannot be
// read is a Refusal naming its column (the form focuses the box bound to it).
ClientEntry read(const ClientForm &form);

// Another client (not a margin head) holding the entry's PAN; empty when none.
// The form asks the operator whether to go on.
QString panHolder(db::Database &db, const ClientEntry &entry);
// Who made the code's row and when, as the master log has it ("OP7 on
// 16-06-2025 at 10:30:00"); empty when the log has no such entry.
QString CodeMadeBy(db::Database &db, const QString &code);

// Every refusal, before any transaction opens: the name, the reason for
// disabling, the introducer, the short code, the branch, a new client's code
// and margin accounts, the opening-charge control account, and the branch or
// GST state changed on a bill day. Throws the first as a Refusal naming its column.
void check(db::Database &db, const ClientEntry &entry);

// Checks, then writes in one transaction: the master row and margin heads, the
// exchange-wise settings, the terminal client list, the opening balance, the
// bank account, a new client's account-opening charge, the change log and the
// status row. A new client whose code another operator saved meanwhile is
// refused; a database error rolls everything back and is thrown.
void save(db::Database &db, const ClientEntry &entry, const ClientSaveContext &context);

// The whole save as the form runs it: read, the PAN question through `confirm`
// (no: nothing is saved and false is returned), check, save.
bool save(db::Database &db, const ClientForm &form, const ClientSaveContext &context,
          const std::function<bool(const QString &question)> &confirm);

inline QString panQuestion(const QString &holder) { return QStringLiteral("Specified PAN No Already Entered for Client: ") + holder; }

// The writers, each inside the caller's transaction.
void writeMasterRow(db::Database &db, const ClientEntry &entry);
void writeSettings(db::Database &db, const ClientEntry &entry, const QString &targetExchange);
void keepTerminalList(db::Database &db, const ClientEntry &entry);
void keepBankAccount(db::Database &db, const ClientEntry &entry);
void postOpeningCharge(db::Database &db, const ClientEntry &entry, const ClientSaveContext &context);
void writeChangeLog(db::Database &db, const ClientEntry &entry, const ClientSaveContext &context);
// Copies the client's master row and its settings row of `exchange` (of every
// exchange when empty) into the change logs under `status` ("ADD", "CHANGE",
// "DELETE"), both stamped with one reading of the clock.
void logClientRows(db::Database &db, const QString &code, const QString &exchange, const QString &status,
                   const ClientSaveContext &context);
void writeStatus(db::Database &db, const ClientEntry &entry, const ClientSaveContext &context);

} // namespace ClientSave

} // namespace kovra::masters
