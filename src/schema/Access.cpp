#include "schema/Access.h"

#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "schema/AuditTables.h"
#include "schema/Schema.h"
#include "schema/ServerAccess.h"
#include "schema/SignIn.h"

namespace kovra::schema {

namespace {

QString groupNamed(db::Database &db, const char *suffix)
{
    return db.schemaOf(db.owner()).toLower() + QLatin1String(suffix);
}

} // namespace

QString operatorGroup(db::Database &db) { return groupNamed(db, "_operators"); }
QString adminGroup(db::Database &db) { return groupNamed(db, "_admins"); }

const QStringList &rightsTables()
{
    static const QStringList names{QStringLiteral("USERFILE"), QStringLiteral("CUMNUFILE"),   QStringLiteral("MNUFILE"),
                                   QStringLiteral("CLNTSEC"),  QStringLiteral("VOUUSERFILE"), QStringLiteral("OPBALUSERFILE")};
    return names;
}

const QStringList &auditTrailTables()
{
    static const QStringList names{QStringLiteral("MASTER_LOG"), QStringLiteral("MASTER_LOG_DETAIL"), QStringLiteral("USER_ACTIVITY_LOG"),
                                   QStringLiteral("SESSION_INFO")};
    return names;
}

const QStringList &appendOnlyLogs()
{
    // The masters' and settings' change logs, the vouchers' and bills' logs,
    // the records of merges, mappings, penalty code changes and deliveries.
    // Not the mail logs (DIGITAL_LOGFILE, WELCOMELETTER_LOG): the program
    // marks what became of each mail, and the digital log's own window
    // removes its rows.
    static const QStringList names{QStringLiteral("CUPARTYMST_LOG"),  QStringLiteral("CUPARTYMST_FIXES_LOG"), QStringLiteral("CUBROKSLAB_LOG"),
                                   QStringLiteral("SCHEMEMST_LOG"),   QStringLiteral("VOUFILE_LOG"),          QStringLiteral("VOU_LOG"),
                                   QStringLiteral("CUBILL_LOG"),      QStringLiteral("CLIENTMERGE_LOG"),      QStringLiteral("CUMAPPING_LOG"),
                                   QStringLiteral("PENALTY_CODE_LOG"), QStringLiteral("CODELIVERY_LOG")};
    return names;
}

namespace {

// The pattern (POSIX) of a stored password as the program writes it, with
// the company's rounds: base64 of the salt and of the hash, padded.
QString storedPasswordPattern()
{
    const auto base64 = [](int bytes) {
        const int padding = (3 - bytes % 3) % 3, digits = 4 * ((bytes + 2) / 3) - padding;
        return QStringLiteral("[A-Za-z0-9+/]{%1}%2").arg(digits).arg(QString(padding, QLatin1Char('=')));
    };
    QString prefix = QString::fromLatin1(kPasswordForm.prefix);
    prefix.replace(QLatin1Char('$'), QStringLiteral("\\$"));
    return QStringLiteral("^%1%2\\$%3\\$%4$").arg(prefix).arg(kPasswordForm.rounds).arg(base64(kPasswordForm.saltBytes), base64(kPasswordForm.hashBytes));
}

server::Plan serverPlan(db::Database &db)
{
    server::Plan p;
    p.schema = db.schemaOf(db.owner());
    p.rightsTables = rightsTables();
    p.trailTables = auditTrailTables();
    p.activityLog = activityLogWriter();
    p.sessionLog = sessionLogWriter();
    p.machineValue = machineSessionValue();
    p.appendOnlyTables = appendOnlyLogs();
    // A step recorded there is not made again: a row another role added
    // would keep the owner's upgrade from making it.
    p.ownerWrittenTables = {QStringLiteral("UPDATION_STEPS")};
    p.triesTable = QStringLiteral("SIGNIN_TRIES");
    p.refusalsTable = QStringLiteral("SIGNIN_REFUSALS");
    p.holdsTable = QStringLiteral("MASTER_HOLDS");
    p.signedInTable = QStringLiteral("SIGNED_IN");
    p.refusalsAsideTable = QStringLiteral("SIGNIN_REFUSALS_ASIDE");
    p.users = QStringLiteral("USERFILE");
    p.userKey = QStringLiteral("USERID");
    static const db::Catalogue catalogue = fullCatalogue();
    for (const db::Column &c : catalogue.table(p.users)->columns)
        p.userColumns << c.name;
    // PASSWRD held the passwords of older companies in clear.
    p.secretColumns = {QStringLiteral("PASSWRD"), QStringLiteral("PASSWRD1")};
    // The login's mark of the machine and the user's own password change.
    p.ownColumns = {QStringLiteral("MACHINEIP"), QStringLiteral("PASSWRD1"), QStringLiteral("USER_LASTPASS_CHNGDATE")};
    p.clearPassword = QStringLiteral("PASSWRD");
    p.password = QStringLiteral("PASSWRD1");
    p.hashPrefix = QString::fromLatin1(kPasswordForm.prefix);
    p.hashPattern = storedPasswordPattern();
    p.passwordChanged = QStringLiteral("USER_LASTPASS_CHNGDATE");
    p.administratorRow = QStringLiteral("RECORDID = '00'");
    return p;
}

} // namespace

QStringList grantGroups(db::Database &db)
{
    const db::Dialect &d = db.dialect();
    if (!d.keepsRoles())
        return {};
    server::Plan p = serverPlan(db);
    if (!d.otherOwnerOf(db, p.schema).isEmpty())
        return {};
    if (d.roleExists(db, operatorGroup(db)))
        p.operators = operatorGroup(db);
    if (d.roleExists(db, adminGroup(db)))
        p.admins = adminGroup(db);
    if (p.operators.isEmpty() && p.admins.isEmpty())
        return {};
    // The sign-in's routines say whom a session signed in as, which the
    // trail's writers and the users' row security read.
    const QStringList statements =
        server::tableGrants(d, p) + server::lockRoutines(d, p) + server::signInRoutines(d, p) + server::trailRoutines(d, p)
        + server::userRowRules(d, p);
    // One owner's session at a time: the server refuses two that change the
    // same grants at once.
    db::Transaction tx(db);
    d.lockSchema(db, p.schema);
    db.execScript(statements);
    tx.commit();
    return statements;
}

CompanyAccess companyAccess(db::Database &db)
{
    const db::Dialect &d = db.dialect();
    CompanyAccess a;
    a.admins = adminGroup(db);
    a.ownerRole = d.otherOwnerOf(db, db.schemaOf(db.owner()));
    a.owner = a.ownerRole.isEmpty();
    if (!a.owner) {
        a.role = d.sessionRole(db);
        a.keepsRights = d.memberOf(db, a.admins);
    }
    return a;
}

void requireRightsKeeper(db::Database &db)
{
    const CompanyAccess a = companyAccess(db);
    if (a.keepsRights)
        return;
    throw Refusal(QStringLiteral("The users and rights of this company are changed only by members of the database group %1, "
                                 "and your database role %2 is not one of them.\n"
                                 "Nothing was saved. Ask the company's owner to put your role in %1.")
                      .arg(a.admins, a.role),
                  QString(), QStringLiteral("Message"));
}

} // namespace kovra::schema
