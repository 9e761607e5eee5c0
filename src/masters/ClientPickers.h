#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::masters::ClientPickers {

// The rows of the client form's pickers whose code begins with `prefix`, by
// code; each row is what the picker shows (code first).
QList<QStringList> branches(db::Database &db, const QString &prefix); // code, name
QList<QStringList> rms(db::Database &db, const QString &prefix);      // RM code, name
QList<QStringList> states(db::Database &db, const QString &prefix);   // state code, name, GST state id
QList<QStringList> banks(db::Database &db, const QString &prefix);    // bank name, address, MICR, IFSC

// What the client list is searched for: the field the text begins with (as
// the list names it: "Code", "Name", "GroupClient", "BankAcNo", "PANNO",
// "FileNo", "Email Id", "Mobile No"), an account group and a branch (exact,
// after trimming; empty: any), and the signed-in user's reach ("BRANCH":
// only the clients of `userBranch`; "SUBBRANCH": those of the group client
// `userSubBranch`; anything else: every account).
struct ClientSearch {
    QString field = QStringLiteral("Name");
    QString text;
    QString group;
    QString branch;
    QString userFlag;
    QString userBranch;
    QString userSubBranch;
};
const QStringList &clientSearchFields();
// The accounts of the party master that match, by name then code: name,
// code, group client, account group, bank account number, bank name, PAN.
// The text is a bound LIKE pattern followed by "%" (a typed "%" or "_" keeps
// its meaning); name and e-mail are compared upper-cased. A bank-account
// search lists an account once per bank account whose number begins with the
// text, with that account's number and bank.
QList<QStringList> clientList(db::Database &db, const ClientSearch &search);
// The party master's account groups (not empty), by code.
QStringList accountGroups(db::Database &db);

} // namespace kovra::masters::ClientPickers
