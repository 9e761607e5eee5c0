#pragma once

#include "common/Session.h"
#include "db/Database.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kovra::app {

// One line of dblist.dbl: company name | data source | schema owner.
struct CompanyEntry {
    QString name;
    QString source;
    QString owner;
};

// Reads the company list of the program folder. Fields are taken as they stand;
// missing fields are empty; fields after the third are ignored. Throws
// std::runtime_error with the file's error when it cannot be read, and naming
// why when it is not root's or its folder's owner's, or another could change
// or replace it (sharedFileProblem).
QList<CompanyEntry> readCompanyList(const QString &path);

// The program's own version number, compared with CUPARA's FOVERSION.
constexpr int ProgVersionNo = 80;

// The database accounts tried in turn. Accounts are configuration (settings
// DbAccountUSER1..3 and DbAccount3, defaults as the program always had them);
// every password is a protected setting (PUSER21, PUSER2, DbPassword3).
QString GetDbAccount(const QString &key);
QString GetDbAccountPwd(const QString &key);
std::optional<db::Database::Login> accountForAttempt(int attempt);
// With the setting DbOperatorRoles on, each operator connects to a server
// company as a database role of their own: the client library's default
// user (PGUSER, else the operator's login name, as peer authentication over
// the local socket has it), with a password only from the operator's own
// PostgreSQL password file (or a certificate). The program's account
// (DbAccountUSER2) is then the owner's, for making and upgrading companies.
bool operatorRoles();
// The accounts a company selection tries, in turn: the operator's own role
// alone with DbOperatorRoles on, else accountForAttempt().
std::optional<db::Database::Login> selectionAccount(int attempt);
// True when the server refused the account (wrong user or password).
bool isAccountRefused(const db::DbError &error);
// What the operator reads when the server refused every account: the company
// and where its database account and password are set.
QString unableToConnectText(const QString &company);

using Connector = std::function<std::unique_ptr<db::Database>(const db::DataSource &, const db::Database::Login &,
                                                                const QString &owner)>;
Connector defaultConnector();

// The company code (first three characters of CUPARA's COMPANY) for mode
// "T2"; empty for another mode or without a parameter row.
QString GetCompPrefix(db::Database &db, const QString &mode);

// How the main window is to look for the chosen company.
struct CompanyDress {
    bool hasCompanyRow = false;
    QString aboutName, aboutAddress;     // frmAbout Label7, Label9
    QString yearPanel, dbPanel;          // status panels 2 and 3
    QString caption;
    std::optional<unsigned> backColour;  // 0xRRGGBB
    QStringList exchanges;
    QString defaultExchange;
    bool voucherItemsHidden = false;     // menu_voucher, m_bankreconfrm, m_balsheet, balsh, button 5
    bool showOptionMtmPosting = false;
    QString noticePanel, noticeLabel;
};

enum class SelectionEnd { Selected, UnableToConnect, OldProgram };

struct SelectionResult {
    SelectionEnd end = SelectionEnd::Selected;
    CompanyDress dress;
    // What the selection brought up to this version of the program (the
    // company's tables and its version number), told to the operator once
    // it is open; empty when the company was of this version already.
    QString broughtUp;
};

// The company selection: connects with the first account the server accepts,
// brings the company's schema up to date, reads the company row and fills
// the session.
// Errors other than a refused account are thrown; the attempt number reached
// is kept for the next choice.
class CompanySelection {
public:
    explicit CompanySelection(Connector connector = defaultConnector()) : m_connect(std::move(connector)) {}

    int attemptNo = 1;

    SelectionResult select(const CompanyEntry &entry, Session &session);

private:
    Connector m_connect;
};

// The guarded upgrade of the company's schema, run on every selection: it
// creates or completes what the catalogue declares and the schema lacks, and
// returns the statements it ran (none on a complete schema) and, where it
// brought the company's tables up from an earlier version (their layout or
// the values of an older release), what it did in the words of Start
// Updation's last message, then the steps it left for a later run. The seed
// rows it puts back whatever the version are told only among those changes.
struct CompanyUpgrade {
    QStringList statements;
    QStringList told;
};
CompanyUpgrade upgradeCompanySchema(db::Database &db);
void fixMenuRightNames(db::Database &db);
// The main window's background colour row, written when the table is empty.
void seedCompanyColour(db::Database &db);
// NewBillSys from the SYSTEM schema's list of segment databases ("N" without one).
QString readNewBillSys(db::Database &db);
// The once-per-database copy of the parameter table into the SYSTEM schema.
void copyParametersToSystem(db::Database &db);

} // namespace kovra::app
