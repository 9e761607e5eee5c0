#include "app/DemoCompany.h"
#include "common/Lookups.h"

#include "app/CompanySelection.h"
#include "app/DemoScenario.h"
#include "app/Login.h"
#include "app/MenuRights.h"
#include "app/PasswordHash.h"
#include "app/Users.h"
#include "core/PlainFile.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/SharedFile.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Dictionary.h"
#include "schema/Access.h"
#include "schema/Schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextStream>

#include <stdexcept>

namespace kovra::app {

namespace company_setup {

const QStringList kExchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX"), QStringLiteral("USE")};
const QString kGroup = QStringLiteral("Sundry Debtors/Creditors");
// How long a step of the owner's command waits for another session's lock
// before it says whom it waits for and begins again.
constexpr int kLockStepMs = 1000;

void ownerOnly(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Readable by the group of the program folder too: the list of a server's
// companies names databases and schemas, never a password.
void groupReadable(const QString &path)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadGroup);
}

// The company's line in the list, unless a line names its database and owner already.
void listCompany(const QString &list, const CompanySpec &spec, bool onServer)
{
    const bool existed = QFile::exists(list);
    bool listed = false;
    if (existed) {
        for (const CompanyEntry &e : readCompanyList(list))
            if (e.source == spec.source && e.owner.compare(spec.owner, Qt::CaseInsensitive) == 0)
                listed = true;
    }
    if (!listed) {
        PlainFile f(list);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(list, f.whyNot()).toStdString());
        QTextStream(&f) << spec.name << '|' << spec.source << '|' << spec.owner << '\n';
        f.close();
    }
    if (!existed)
        ownerOnly(list);
    if (onServer)
        groupReadable(list);
}

void addParty(db::Database &db, const QString &code, const QString &name)
{
    if (ClientExists(db, code))
        return;
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, GROUPCODE, GROUPLEVEL1, CONTRACT) "
                           "VALUES (?, ?, 'HO', ?, ?, 'N')"),
            {code, name, kGroup, kGroup});
}

void addClient(db::Database &db, const QString &code, const QString &name, const QString &city)
{
    if (ClientExists(db, code))
        return;
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, CITY, COUNTRY, BRANCHIND, GROUPCODE, GROUPLEVEL1, "
                           "CATG, CONTRACT, ACTIVEFLAG, INTRODATE) VALUES (?, ?, ?, 'INDIA', 'HO', ?, ?, 'CLIENT', 'Y', '1111', {TODAY})"),
            {code, name, city, kGroup, kGroup});
    for (const QString &e : kExchanges)
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, CL_ENABLED, BROKERAGEMETHOD, "
                               "CONTRACTGENERATE, OPBAL) VALUES (?, ?, 'Y', 'Charge', 'Y', 0)"),
                {code, e});
}

// The demo day's exchange files, written by the owner in its folder
// (makeOwnersFolder). In a program folder shared through a group that folder
// is the group's and sticky, so that the operators add their files to it, and
// each file is the owner's, readable by the group and written by no one else:
// no operator changes, replaces or removes the exchange's file another then
// imports.
void writeDemoDayFiles(const demo::Scenario &scenario, const QString &dayFolder)
{
    const QStringList files = scenario.writeDayFiles(dayFolder);
    if (!(QFileInfo(dayFolder).permissions() & QFileDevice::WriteGroup))
        return;
    for (const QString &name : files)
        if (!QFile::setPermissions(QDir(dayFolder).filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup))
            throw std::runtime_error(QStringLiteral("The permissions of %1 cannot be set").arg(QDir(dayFolder).filePath(name)).toStdString());
}

const char *const kNoPassword = "No password given for the administrator: set KOVRA_ADMIN_PASSWORD in the environment "
                                "(never on the command line), or run the command on a terminal to be asked for it";

// The administrator's password of a company that has no administrator yet,
// asked for when none was given, and held to the rule every password of the
// user maintenance keeps.
void settleAdminPassword(CompanySpec &spec)
{
    if (spec.adminPassword.isEmpty() && spec.askAdminPassword)
        spec.adminPassword = spec.askAdminPassword();
    if (spec.adminPassword.isEmpty())
        return;
    if (const auto refused = passwordRuleMessage(spec.adminPassword))
        throw std::runtime_error(QStringLiteral("The administrator's password is not taken: %1 (%2). The administrator is not made; "
                                                "run the command again with another password.")
                                     .arg(*refused, passwordRuleHint())
                                     .toStdString());
}

// The same inside the command's steps (a company another command completed
// meanwhile may have its administrator now); before the transaction that
// makes the administrator, so that no lock waits on the one who types it.
void askAdminPassword(db::Database &db, CompanySpec &spec)
{
    if (db.exists(QStringLiteral("SELECT 1 FROM {USERFILE} WHERE RECORDID = '00'")))
        return;
    settleAdminPassword(spec);
}

// Whether the company has its administrator, read without making anything:
// a company file that is not there yet has none (and opening it would make it).
bool hasAdministrator(const db::DataSource &source, const db::Database::Login &login, const QString &owner)
{
    if (source.engine == db::Engine::Sqlite && !QFile::exists(source.path))
        return false;
    auto db = db::Database::open(source, login, owner);
    return db::TableExists(*db, QStringLiteral("USERFILE")) && db->exists(QStringLiteral("SELECT 1 FROM {USERFILE} WHERE RECORDID = '00'"));
}

// A company file the command made goes again when the command fails: the
// next try would meet a half-made company that the list does not name.
void removeCompanyFile(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}

// What the owner's command waits for, as it tells it.
QString waitingText(const QList<db::Dialect::LockHolder> &holders)
{
    if (holders.isEmpty())
        return QStringLiteral("Waiting for another session that holds the company's tables.");
    QStringList lines;
    for (const db::Dialect::LockHolder &h : holders)
        lines << (h.upgradeLock ? QStringLiteral("Waiting for the database role %1, whose session (process %2) holds the company's upgrade "
                                                 "in a transaction it keeps open. ")
                                      .arg(h.role, QString::number(h.process))
                                : QStringLiteral("Waiting for the database role %1, whose session holds %2 in a transaction it keeps open. ")
                                      .arg(h.role, h.tables.join(QStringLiteral(", "))))
                     + QStringLiteral("Ask %1 to end it, or a database superuser to end the process: SELECT pg_terminate_backend(%2);")
                           .arg(h.role, QString::number(h.process));
    return lines.join(QLatin1Char('\n'));
}

// The command's steps; `adminMade` says, across its beginnings, whether it made
// the administrator.
QString makeCompany(db::Database &db, CompanySpec &spec, const db::DataSource &source, const QDir &dir, const QString &dayFolder,
                    bool &adminMade);

} // namespace company_setup
using namespace company_setup;

QString createCompany(const CompanySpec &given, const CompanyWait &waiting)
{
    CompanySpec spec = given;
    QDir dir(spec.folder);
    if (!dir.mkpath(QStringLiteral(".")))
        throw std::runtime_error("Cannot make the program folder " + spec.folder.toStdString());
    if (spec.name.isEmpty() || spec.name.contains(QLatin1Char('|')))
        throw std::runtime_error("The company needs a name without \"|\"");
    // Neither file is used, nor the company made, while another could replace them.
    Settings::requireUsable();
    if (const QString problem = sharedFileProblem(dir.filePath(QStringLiteral("dblist.dbl"))); !problem.isEmpty())
        throw std::runtime_error(QStringLiteral("The company list is not used: %1").arg(problem).toStdString());
    auto source = db::DataSource::parse(spec.source, dir.absolutePath());
    if (!source)
        throw std::runtime_error("Not a database: " + spec.source.toStdString());
    source->schema = spec.owner.toLower();
    db::Database::Login login;
    if (source->engine == db::Engine::Postgres)
        login = accountForAttempt(1).value_or(db::Database::Login{});
    // The administrator's password is settled before anything is made: a
    // password the rule refuses (or none) left a company file behind that
    // the list did not name.
    if (!hasAdministrator(*source, login, spec.owner.toUpper())) {
        settleAdminPassword(spec);
        if (spec.adminPassword.isEmpty())
            throw std::runtime_error(kNoPassword);
    }
    // nor while a folder the operators' runs share is another's
    makeSharedRunFolders(dir.absolutePath(), companyFolderName(spec.name, spec.owner));
    const QString dayFolder =
        spec.demoDay ? dir.absoluteFilePath(QStringLiteral("day-") + demo::Scenario::tradeDate().toString(QStringLiteral("ddMMyyyy")))
                     : QString();
    if (spec.demoDay)
        makeOwnersFolder(dayFolder);
    const bool newFile = source->engine == db::Engine::Sqlite && !QFile::exists(source->path);
    auto db = db::Database::open(*source, login, spec.owner.toUpper(), true);
    if (newFile)
        ownerOnly(source->path);
    // What fails from here leaves no company file that the command made.
    bool made = false;
    const auto leaveNothing = qScopeGuard([&] {
        if (made || !newFile)
            return;
        db.reset();
        removeCompanyFile(source->path);
    });
    // Every step may be made again: one held up by another session's lock
    // (an operator's open transaction on a table it changes) gives up after
    // a moment, says whom it waits for, and the command begins again.
    const db::Dialect &d = db->dialect();
    d.setSessionLockWait(*db, kLockStepMs);
    QString told;
    bool adminMade = false;
    for (;;) {
        try {
            const QString said = makeCompany(*db, spec, *source, dir, dayFolder, adminMade);
            d.setSessionLockWait(*db, 0);
            made = true;
            return said;
        } catch (const db::DbError &e) {
            if (e.kind() != db::DbError::Kind::Busy || !d.keepsRoles())
                throw;
            const QString text = waitingText(d.lockHolders(*db, source->schema));
            if (text != told && waiting)
                waiting(text);
            told = text;
        }
    }
}

namespace company_setup {

QString makeCompany(db::Database &db, CompanySpec &spec, const db::DataSource &source, const QDir &dir, const QString &dayFolder,
                    bool &adminMade)
{
    schema::upgrade(db);

    const demo::Scenario scenario;
    if (spec.demoDay) {
        if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARA}")))
            scenario.writeMasters(db);
        writeDemoDayFiles(scenario, dayFolder);
    }
    askAdminPassword(db, spec);

    db::Transaction tx(db);
    // The year of today, or of the demo day.
    const QDate today = spec.demoDay ? demo::Scenario::tradeDate() : db::Clock::today(db);
    const int year = today.month() >= 4 ? today.year() : today.year() - 1;
    // The firm's own accounts: the PRO account and the control account of account-opening charges.
    addParty(db, QStringLiteral("PRO01"), QStringLiteral("PRO ACCOUNT"));
    addParty(db, QStringLiteral("CTRL01"), QStringLiteral("A/C OPENING CHARGES CONTROL"));
    for (const QString &exchange : kExchanges) {
        if (db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}))
            continue;
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, ADD1, ADD4, FINYRFROM, FINYRTO, FOVERSION, "
                               "DEFAULTEXCHANGE, PROCODE, ACOPENCHARGECODE) VALUES (?, ?, 'Head Office', 'Mumbai', ?, ?, ?, "
                               "'NSE', 'PRO01', 'CTRL01')"),
                {exchange, spec.name, QDate(year, 4, 1), QDate(year + 1, 3, 31), ProgVersionNo});
    }
    if (spec.demoDay) {
        // One name for the company everywhere: the list's, on every exchange's parameters;
        // and the day's files where the import windows look first.
        db.exec(QStringLiteral("UPDATE {CUPARA} SET COMPANY = ?"), {spec.name});
        db.exec(QStringLiteral("UPDATE {CUPARA} SET FOLDERS = ? WHERE FOLDERS IS NULL"), {dayFolder});
    }
    // The day's masters bring parameters of their own: made now, the company
    // is of this version on every exchange (its opening tells of no upgrade).
    db.exec(QStringLiteral("UPDATE {CUPARA} SET FOVERSION = ? WHERE FOVERSION IS NULL"), {ProgVersionNo});
    if (!db.exists(QStringLiteral("SELECT 1 FROM {BRANCHMST} WHERE CODE = 'HO'")))
        db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, ACOPENCHARGEYN) VALUES ('HO', 'HEAD OFFICE', 'N')"));
    if (spec.demoClients) {
        addClient(db, QStringLiteral("C001"), QStringLiteral("ASHA TRADERS"), QStringLiteral("MUMBAI"));
        addClient(db, QStringLiteral("C002"), QStringLiteral("RAVI EXPORTS"), QStringLiteral("PUNE"));
        addClient(db, QStringLiteral("C003"), QStringLiteral("MEERA IMPEX"), QStringLiteral("SURAT"));
    }
    QString said = QStringLiteral("company \"%1\" ready in %2").arg(spec.name, source.toText());
    if (!db.exists(QStringLiteral("SELECT 1 FROM {USERFILE} WHERE RECORDID = '00'"))) {
        if (spec.adminPassword.isEmpty())
            throw std::runtime_error(kNoPassword);
        db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, USERNAME, PASSWRD1, RECORDID, RECORDID1, MULTILOGIN, "
                               "USER_CREATE_DATE) VALUES ('ADMIN', 'Administrator', ?, '00', '00', 'Y', {TODAY})"),
                {hashPassword(spec.adminPassword.toUpper())});
        // every entry open, as the administrator's first login would leave them
        SyncMenuRights(db, menuEntries(), QStringLiteral("ADMIN"), QStringLiteral("00"));
        adminMade = true;
    }
    tx.commit();
    if (adminMade)
        said += QStringLiteral("; administrator ADMIN created");
    // What the logins of the operators' own roles may not do, the owner does
    // here: the older password column converted, and every user's menu-rights
    // rows brought to this version's menu.
    prepareUserTables(db);
    fixMenuRightNames(db);
    mapMenuRightIds(db);
    syncEveryUsersMenuRights(db);
    // The groups' part of the company, made now or since.
    schema::grantGroups(db);
    listCompany(dir.filePath(QStringLiteral("dblist.dbl")), spec, source.engine == db::Engine::Postgres);
    if (spec.demoDay)
        said += QStringLiteral("; the demo day's files of %1 in %2")
                    .arg(demo::Scenario::tradeDate().toString(QStringLiteral("dd-MM-yyyy")), dayFolder);
    return said;
}

} // namespace company_setup

QString createDemoCompany(const QString &folder, const QString &adminPassword)
{
    CompanySpec spec;
    spec.folder = folder;
    spec.name = QStringLiteral("Kovra Demo Company");
    spec.source = QStringLiteral("demo.db");
    spec.adminPassword = adminPassword;
    spec.demoClients = true;
    return createCompany(spec);
}

} // namespace kovra::app
