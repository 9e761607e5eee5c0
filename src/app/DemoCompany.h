#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::app {

// A company as its set-up makes it: the line of the company list, the
// database (a SQLite file, or a PostgreSQL server whose schema `owner` holds
// the company), and its administrator.
struct CompanySpec {
    QString folder;        // the program folder: dblist.dbl lives there
    QString name;          // "Kovra Demo Company"
    QString source;        // as in dblist.dbl: "demo.db", or "postgres://host:port/database"
    QString owner = QStringLiteral("KOVRA");
    QString adminPassword; // the administrator ADMIN's (from the environment)
    // Asked for the administrator's password when the company has no
    // administrator yet and adminPassword is empty, before any transaction
    // opens (a prompt on the owner's terminal).
    std::function<QString()> askAdminPassword;
    bool demoClients = false;
    // The demo day: the scenario's masters, contracts and slabs, its financial
    // year, and Monday 16-06-2025's exchange files in FOLDER/day-16062025/,
    // which the exchanges' import folder names.
    bool demoDay = false;
};

// Makes (or completes) a company: its line in dblist.dbl, its schema and every
// table through the guarded upgrade, the company rows (a parameter row for
// each exchange, branch "HO", the firm's PRO and control accounts) and the
// administrator ADMIN (record id "00"); with demoClients a few clients too.
// In a program folder shared through a group it also makes the folders the
// operators' runs share (makeSharedRunFolders), and the demo day's folder is
// the group's and sticky (3770), its exchange files the owner's, readable by
// the group (0640): an operator adds files there, and changes none of them.
// Parts that exist are left as they are. A SQLite company file and a company
// list naming only such files are readable by their owner only; a list that
// names a server's company holds no secret and is readable by the program
// folder's group too, so that every operator of the group can choose it. On PostgreSQL the connection uses
// the first database account of the company list's selection (settings
// DbAccountUSER2 and its password PUSER21, else PostgreSQL's own password
// file). Returns a line for the operator; throws on failure. On a server a
// step that another session's lock holds up (an operator's transaction left
// open on a table the command changes) is begun again until it passes, and
// `waiting` is told each time whom it waits for, when that changes.
using CompanyWait = std::function<void(const QString &waiting)>;
QString createCompany(const CompanySpec &spec, const CompanyWait &waiting = {});

// The demo company for newcomers: "Kovra Demo Company" in demo.db, with clients.
QString createDemoCompany(const QString &folder, const QString &adminPassword);

} // namespace kovra::app
