#pragma once

#include "masters/MasterRows.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// --- the bank accounts of clients: one row per client and account number ---
const MasterTable &bankAccountTable();
// The client's name; empty when the code is not on file.
QString bankClientName(db::Database &db, const QString &code);
// SLNO reads "1" for the client's principal account.
QMap<QString, QString> loadBankAccount(db::Database &db, const QString &client, const QString &account);
// Saves an account in one transaction; marked principal ("PRINCIPAL" = "Y"),
// it becomes the client's bank account (its number, bank, first two address
// lines, MICR and IFSC copied into the client) and the client's other
// accounts lose the mark. Refused: no account number ("Please Specify Bank
// A/c No."), no bank name ("Please Specify Bank Name"), a client not on file,
// a value longer than its column.
RowSaved saveBankAccount(db::Database &db, const QMap<QString, QString> &values);
// Deletes an account in one transaction; with `clearClientBank` the client's
// account number, bank and address lines are emptied too. Refused for an
// account not on file.
void deleteBankAccount(db::Database &db, const QString &client, const QString &account, bool clearClientBank);

// --- the bank branches' master: one row per MICR code ---
const MasterTable &bankBranchTable();
QMap<QString, QString> loadBankBranch(db::Database &db, const QString &micr);
// Refused: no MICR code, a value longer than its column.
RowSaved saveBankBranch(db::Database &db, const QMap<QString, QString> &values);

// --- the bank pickers ---
// Accounts (number, bank, client, client's name) whose number begins with
// `account`, of `client` when given; accounts of clients not on file are
// left out.
QList<QStringList> bankAccountPickRows(db::Database &db, const QString &client, const QString &account);
// Banks (code, name, MICR, IFSC) whose `column` (BANKNAME, MICR or IFSCCODE)
// begins with `text`; an empty text lists every bank.
QList<QStringList> bankBranchPickRows(db::Database &db, const QString &column, const QString &text);

} // namespace kovra::masters
