#pragma once

#include "schema/Schema.h"

#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// What the GST state set-up did.
struct GstStateSetupResult {
    int statesSeeded = 0;     // rows written into an empty GSTSTATEMST
    int pinStatesRenamed = 0; // KRA_PINCODE rows whose "TELA..." state became "TELANGANA"
    int clientsPlaced = 0;    // clients given their state code from their pin code
    // Clients whose pin code lies in two states: left without a code.
    QStringList twoStatePins;
    int listed = 0;           // rows of GST.CSV (without its heading)
    QString file;             // the path of GST.CSV
};

// Brings the GST states of a company up to date: seeds the 36 states and
// union territories into an empty GSTSTATEMST, gives every client without a
// state code the code of its pin code's state (KRA_PINCODE, state names
// matched exactly, once "TELA..." is read as "TELANGANA"), in one
// transaction, then lists the rows still without a code in `folder`/GST.CSV
// (fields quoted, CR LF). A pin code of two states sets nothing; its clients
// are named. Refuses (kovra::Refusal) before any change when KRA_PINCODE is
// missing or empty, GSTSTATEMST is missing, or a state row lacks its code.
GstStateSetupResult setupGstStates(db::Database &db, const QString &folder);

// The text shown once the set-up is done.
QString gstStateSetupDone(const GstStateSetupResult &r);

struct GstHeadsResult {
    int heads = 0;        // CUPARTYMST rows added
    int settingsRows = 0; // CUPARTYMST_FIXES rows added
};

// The ledger heads of GST: "CGST-", "SGST-", "IGST-" and "UTT-" followed by
// each state's code, and one CUPARTYMST_FIXES row (opening balance 0) per
// exchange of CUPARA and head, in one transaction. A head whose code exists
// keeps its name and group; settings rows are added only for heads that
// exist. Refuses when a state row lacks its code. Running it twice adds
// nothing the second time.
GstHeadsResult addGstHeads(db::Database &db);

// The heads and exchange rows addGstHeads would add (changes nothing; the
// states without a code, which it refuses, count for none).
GstHeadsResult missingGstHeads(db::Database &db);

// What "Start Updation" would do, asked before it runs.
struct StartUpdationPlan {
    schema::UpgradePlan upgrade;
    GstHeadsResult heads;
    bool isEmpty() const { return upgrade.isEmpty() && heads.heads + heads.settingsRows == 0; }
    // What it will do and what it will leave, and "Start the updation?".
    QString question() const;
};
StartUpdationPlan planStartUpdation(db::Database &db);

// What "Start Updation" did: the upgrade of the company's tables, then the
// GST heads of the states and exchanges as they now stand.
struct UpdationDone {
    schema::UpgradePlan planned; // counted just before the run
    schema::UpgradeReport upgrade;
    GstHeadsResult heads;
    // The upgrade's text, with the heads and rows added when there were any.
    QString text() const;
};
// Runs the guarded upgrade (whole or nothing), then adds the missing GST
// heads (whole or nothing) on the tables it has made sure of. Heads that are
// refused (a state without its code) leave the upgrade kept and throw a
// Refusal that says so; no failure is reported as a success.
UpdationDone startUpdation(db::Database &db);

} // namespace kovra::masters
