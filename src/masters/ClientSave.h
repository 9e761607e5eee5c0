#pragma once

#include "masters/ClientRecord.h"

#include "core/Messages.h"

#include <QDate>

namespace kovra::masters {

// Who saves, from where, and the first day of the financial year (the opening
// balance is dated the day before it).
struct ClientSaveContext {
    QString loginUser;
    QString machineIp;
    QDate finYrFrom;
};

struct ClientSaveResult {
    enum class Outcome { Nothing, Refused, Saved };
    Outcome outcome = Outcome::Nothing;
    QString focus; // the control a refusal puts the focus on
};

namespace ClientSave {

// Saves the client the form holds: the checks first (their messages go to
// `messages`, a refusal saves nothing), then, in one transaction, the master
// row and margin heads, the exchange-wise settings, the terminal client list,
// the opening balance, the bank account, a new client's account-opening
// charge, the change log and the status row. A database error rolls
// everything back and is thrown to the caller.
ClientSaveResult save(db::Database &db, const ClientForm &form, const ClientSaveContext &context,
                      Messages &messages = Messages::current());

// The three checks only the database can judge: the reason for disabling,
// the introducer and the short code. Shows the first failure; writes nothing.
bool checkFields(db::Database &db, const ClientForm &form, Messages &messages = Messages::current());

// The writers, each inside the caller's transaction.
void writeMasterRow(db::Database &db, const ClientForm &form);
void writeSettings(db::Database &db, const ClientForm &form, const QString &targetExchange);
void keepTerminalList(db::Database &db, const ClientForm &form);
void keepBankAccount(db::Database &db, const ClientForm &form);
void postOpeningCharge(db::Database &db, const ClientForm &form, const ClientSaveContext &context);
void writeChangeLog(db::Database &db, const ClientForm &form, const ClientSaveContext &context);
void writeStatus(db::Database &db, const ClientForm &form, const ClientSaveContext &context);

} // namespace ClientSave

} // namespace kovra::masters
