#pragma once

#include "core/ProgramFolder.h"
#include "db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

namespace kovra {

// What one login holds: the connection, the company's globals and the
// operator. The main window owns it; services receive what they need from it.
struct Session {
    // connection (Main.con3, comdb, user, dbuser)
    std::unique_ptr<db::Database> con3;
    QString comdb;        // data source text
    QString user;         // schema owner, upper case
    QString dbuser;       // database account (its password stays in protected settings)
    bool log1 = false;    // the company selection has run

    // company globals
    QString SchemaUser;
    QString CompanyName;
    QString CompAdd1, CompAdd2, CompAdd3, CompAdd4;
    QString CompPrefix;   // first three characters of the company name
    QString CompanyFolder; // the company's own folder's name (companyFolderName)
    QDate FinYrFrom, FinYrTo;
    QString NewBillSys;
    QString AppVersion;

    // the operator
    QString LoginUser;    // upper case
    QString UserRecordId; // "00" for the administrator
    QString LoginId;
    QString MachineIp;
    QString MachineName;
    QString USERFLAG, BRANCHNAME, SubBranchname;

    // exchanges of the company and the current one (Main.Combo1)
    QStringList exchanges;
    QString exchange;

    db::Database &db() { return *con3; }

    // Where the windows propose what they write for the operator, and where
    // the runs put what they write without proposing a place: the
    // company's own folders (exportFolder, companyWorkFolder).
    QString exportFolder() const { return kovra::exportFolder(CompPrefix, CompanyFolder); }
    QString workFolder() const { return companyWorkFolder(CompanyFolder); }
};

} // namespace kovra
