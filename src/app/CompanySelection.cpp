/*
 * Opens the company an operator picks from the list and fills the session for it. select() drives
 * the rest: it tries the accounts from selectionAccount() until the server accepts one, completes
 * the company's tables, then reads the SYSTEM data, the menu rights and the parameter row. The new
 * connection stays in a local pointer until the end, so an early return or an exception closes it
 * and leaves session.con3 as it was. Several helpers also serve company creation, so they take a
 * plain database and work without a session.
 */
#include "app/CompanySelection.h"

#include "app/MenuRights.h"
#include "app/ShellRules.h"
#include "common/LinkedDatabase.h"
#include "common/MasterHold.h"
#include "core/DateText.h"
#include "core/PlainFile.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "core/SharedFile.h"
#include "db/Dialect.h"
#include "db/Dictionary.h"
#include "schema/Access.h"
#include "schema/Schema.h"

#include <QFile>
#include <QTextStream>

#include <stdexcept>

namespace kovra::app {

QList<CompanyEntry> readCompanyList(const QString &path)
{
    // Checked before the file is opened, so no line of a list with a problem is ever parsed.
    if (const QString problem = sharedFileProblem(path); !problem.isEmpty())
        throw std::runtime_error(QStringLiteral("The company list is not used: %1").arg(problem).toStdString());
    PlainFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(notOpenedText(f.refusal(), QStringLiteral("the company list is not used"),
                                               QStringLiteral("%1: %2").arg(path, f.errorString()))
                                     .toStdString());
    QList<CompanyEntry> out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        // Missing fields come back empty from value(): "Acme|acme.db" gives an entry without an
        // owner, which select() later replaces with the default owner. A blank line still makes an
        // entry, with all three fields empty.
        const QStringList fields = in.readLine().split(QLatin1Char('|'));
        out.append({fields.value(0), fields.value(1), fields.value(2)});
    }
    return out;
}

// Only the three known keys reach the settings; another key gives an empty string at once,
// whatever is configured.
QString GetDbAccount(const QString &key)
{
    QString def;
    if (key == QLatin1String("USER1"))
        def = db::defaultSchemaOwner();
    else if (key == QLatin1String("USER2"))
        def = QStringLiteral("SYSTEM");
    else if (key == QLatin1String("USER3"))
        def = QStringLiteral("INTERNAL");
    else
        return QString();
    // The key is part of the setting's name: "USER2" reads DbAccountUSER2 and falls back to
    // SYSTEM.
    return Settings::value(QStringLiteral("DbAccount") + key, QString(), def);
}

QString GetDbAccountPwd(const QString &key) { return Settings::secret(key); }

std::optional<db::Database::Login> accountForAttempt(int attempt)
{
    // The first two attempts use the same user with different passwords, PUSER21 and then PUSER2;
    // the third has a user and password setting of its own. The empty result after that is what
    // ends the loop in select(), so a further account needs its own case here.
    switch (attempt) {
    case 1:
        return db::Database::Login{GetDbAccount(QStringLiteral("USER2")), GetDbAccountPwd(QStringLiteral("PUSER21"))};
    case 2:
        return db::Database::Login{GetDbAccount(QStringLiteral("USER2")), GetDbAccountPwd(QStringLiteral("PUSER2"))};
    case 3:
        return db::Database::Login{Settings::value(QStringLiteral("DbAccount3"), QString(), QStringLiteral("system")),
                                   Settings::secret(QStringLiteral("DbPassword3"))};
    default:
        return std::nullopt;
    }
}

bool operatorRoles() { return Settings::flag(QStringLiteral("DbOperatorRoles")); }

std::optional<db::Database::Login> selectionAccount(int attempt)
{
    if (!operatorRoles())
        return accountForAttempt(attempt);
    // The login is left blank so that the client library fills in the user. There is no second
    // attempt: once this role is refused, attempt 2 yields nothing and select() reports
    // UnableToConnect.
    if (attempt == 1)
        return db::Database::Login{};
    return std::nullopt;
}

bool isAccountRefused(const db::DbError &error)
{
    // PostgreSQL: invalid authorization (28000) or password (28P01); the
    // driver often gives only the server's text.
    const QString code = error.nativeCode();
    if (code == QLatin1String("28000") || code == QLatin1String("28P01"))
        return true;
    // Compared in lower case. For a missing role both parts must be there: "role "ravi" does not
    // exist" counts as a refusal, while the same ending about a database does not by itself, and
    // select() then passes that error on.
    const QString t = error.text().toLower();
    return t.contains(QLatin1String("password authentication failed")) || t.contains(QLatin1String("authentication failed"))
        || (t.contains(QLatin1String("role")) && t.contains(QLatin1String("does not exist")))
        || t.contains(QLatin1String("no password supplied"));
}

QString unableToConnectText(const QString &company)
{
    if (operatorRoles())
        return QStringLiteral("Unable to Connect!\nThe server refused your own database role for the company \"%1\". "
                              "Ask the administrator to add your login as an operator of the company.")
            .arg(company);
    return QStringLiteral("Unable to Connect!\nThe server refused the database accounts for the company \"%1\". "
                          "Check the account (DbAccountUSER2 in kovra.conf) and its password (the PostgreSQL password "
                          "file, or PUSER21 in kovra.conf).")
        .arg(company);
}

QString GetCompPrefix(db::Database &db, const QString &mode)
{
    if (mode != QLatin1String("T2"))
        return QString();
    // A company named "KOVRA LTD" gives "KOV", the same three characters select() takes as its
    // prefix.
    return db.scalar(QStringLiteral("SELECT substr(COMPANY, 1, 3) FROM {CUPARA}")).toString();
}

Connector defaultConnector()
{
    // The shape of Connector lets a caller hand CompanySelection another way of opening a
    // database; this one passes its arguments straight through.
    return [](const db::DataSource &source, const db::Database::Login &login, const QString &owner) {
        return db::Database::open(source, login, owner);
    };
}

CompanyUpgrade upgradeCompanySchema(db::Database &db)
{
    // Every table the program declares, the shell's among them, is completed
    // as declared: a missing table is created whole, so that a new schema can
    // be chosen before anyone runs "Start Updation". What it did is counted
    // as that run counts it: the plan read just before gives its words.
    const schema::UpgradePlan planned = schema::planUpgrade(db);
    const schema::UpgradeReport report = schema::runUpgrade(db);
    CompanyUpgrade done{report.statements, {}};
    // Steps can run without any statement being listed, so both are looked at. When neither has
    // entries, told stays empty and the steps not reached are not mentioned either.
    if (!report.statements.isEmpty() || !report.stepsRun.isEmpty())
        done.told = report.doneLines(planned) + report.notReached;
    return done;
}

void fixMenuRightNames(db::Database &db)
{
    // Running it again changes nothing: the new name begins with "Quarterly", which the pattern no
    // longer matches. Both callers run it before mapMenuRightIds().
    db.exec(QStringLiteral("UPDATE {CUMNUFILE} SET MNUNAME = 'Quarterly Settle Client List (90 Days)' "
                           "WHERE MNUNAME LIKE 'Quaterly%'"));
}

void seedCompanyColour(db::Database &db)
{
    // The upgrade makes the table empty; it gets its one row here, once
    // however many operators open the company at the same moment.
    if (db.exists(QStringLiteral("SELECT 1 FROM {COLOR}")))
        return;
    db::Transaction tx(db);
    HoldMaster(db, QStringLiteral("COLOR"), {});
    // Looked at again under the hold: two sessions may both have found the table empty above, and
    // without this second look each would insert a row.
    if (!db.exists(QStringLiteral("SELECT 1 FROM {COLOR}")))
        db.exec(QStringLiteral("INSERT INTO {COLOR} (CLR, FLAG) VALUES ('&HEFFDD0', 'Y')"));
    tx.commit();
}

namespace {

void attachSystem(db::Database &db)
{
    // Names ending in @SYSTEM and schemaOf("SYSTEM") depend on this, so each function that uses
    // them attaches first and does not rely on another having run.
    db.attachOwner(QStringLiteral("SYSTEM"), programFile(QStringLiteral("system.db")));
}

bool systemTableExists(db::Database &db, const QString &table)
{
    const auto l = db.dialect().tableExists(db.schemaOf(QStringLiteral("SYSTEM")), table);
    return db.exists(l.sql, l.binds);
}

} // namespace

QString readNewBillSys(db::Database &db)
{
    attachSystem(db);
    // Without this test the query below would fail on a database that has no such table. A missing
    // table, no matching row and a blank link name all give "N".
    if (!systemTableExists(db, QStringLiteral("DBMAST")))
        return QStringLiteral("N");
    auto q = db.query(QStringLiteral("SELECT LINKNAME, DBUSER FROM {DBMAST@SYSTEM} WHERE EXCHANGE = 'NSE' AND SEP_DB = 'Y'"));
    if (!q.next())
        return QStringLiteral("N");
    const QString link = q.text(0).trimmed();
    const QString owner = q.text(1).trimmed();
    if (link.isEmpty())
        return QStringLiteral("N");
    // A link that cannot be read stops the selection with the database's own
    // error: the operator must not bill under the wrong system unknowingly.
    attachLinkFile(db, link);
    return GetNewBillSys(db, link, owner);
}

void copyParametersToSystem(db::Database &db)
{
    attachSystem(db);
    schema::copyParametersToSystem(db);
}

SelectionResult CompanySelection::select(const CompanyEntry &entry, Session &session)
{
    SelectionResult result;
    std::unique_ptr<db::Database> conn;
    // The owner is kept in upper case for the session and the connector, and in lower case as the
    // source's schema: "acme" becomes ACME here and acme below.
    const QString owner = entry.owner.isEmpty() ? db::defaultSchemaOwner() : entry.owner.toUpper();
    // attemptNo is a member and is not reset here, so the next choice starts with the account
    // reached. After three refusals in the ordinary mode it stands at 4, and select() returns
    // UnableToConnect without connecting until a caller sets it back.
    for (;;) {
        const auto account = selectionAccount(attemptNo);
        if (!account) {
            result.end = SelectionEnd::UnableToConnect;
            return result;
        }
        auto source = db::DataSource::parse(entry.source, programFolder());
        if (!source)
            throw Refusal(QStringLiteral("No database is named for the company \"%1\" in the company list (dblist.dbl).\n"
                                         "Name its database on its line, then choose it again.")
                              .arg(entry.name));
        source->schema = owner.toLower();
        try {
            conn = m_connect(*source, *account, owner);
            session.dbuser = account->user;
            break;
        } catch (const db::DbError &e) {
            // Only a refused account moves on to the next one. Another failure is thrown with
            // attemptNo unchanged, so the next choice tries the same account again.
            if (!isAccountRefused(e))
                throw;
            ++attemptNo;
        }
    }
    db::Database &db = *conn;
    CompanyDress &d = result.dress;
    // A schema the server lacks, or one without the company's tables, is said
    // in the operator's words (the engine's text names neither).
    if (!db::TableExists(db, QStringLiteral("CUPARA")))
        throw Refusal(QStringLiteral("The company \"%1\" has no tables in %2 (owner %3).\n"
                                     "Create the company with: kovra --create-company, then choose it again.")
                          .arg(entry.name, entry.source, owner));

    // Runs before the parameter row is read, because the query below names columns that an older
    // company may not have until its tables are completed.
    QStringList broughtUp = upgradeCompanySchema(db).told;
    const QString newBillSys = readNewBillSys(db);
    // The rights rows are changed by a session that keeps them; the owner's
    // upgrade brings them over for the others.
    if (schema::companyAccess(db).keepsRights) {
        fixMenuRightNames(db);
        mapMenuRightIds(db);
    }

    QString company, add1, add2, add3, add4, defaultExchange, vouFlag;
    QDate yrFrom, yrTo;
    int version = 0;
    {
        // Only the first row is read, although the table has one per exchange. The COALESCE
        // defaults turn nulls into version 0, exchange NSE and flag 'N'. The block ends the query
        // before the same table is updated below.
        auto q = db.query(QStringLiteral("SELECT COMPANY, ADD1, ADD2, ADD3, ADD4, FINYRFROM, FINYRTO, "
                                         "COALESCE(FOVERSION, 0), COALESCE(DEFAULTEXCHANGE, 'NSE'), "
                                         "COALESCE(VOU_OWNER, 'N') FROM {CUPARA}"));
        if (q.next()) {
            d.hasCompanyRow = true;
            company = q.text(0);
            add1 = q.text(1);
            add2 = q.text(2);
            add3 = q.text(3);
            add4 = q.text(4);
            yrFrom = q.date(5);
            yrTo = q.date(6);
            version = static_cast<int>(q.integer(7));
            defaultExchange = q.text(8);
            vouFlag = q.text(9);
        }
    }
    // Empty when there is no parameter row; the settings below are then asked with an empty
    // prefix.
    const QString prefix = company.left(3);
    if (d.hasCompanyRow && !Settings::flag(QStringLiteral("SkipSchemaVersionGuard"), prefix)) {
        // With the program at 80, a company at 81 is refused, one at 79 is raised to 80, and one
        // at 80 is left alone.
        if (ProgVersionNo < version) {
            result.end = SelectionEnd::OldProgram;
            return result;
        }
        if (ProgVersionNo > version) {
            // Has no WHERE, so the rows of all exchanges get the same version.
            db.exec(QStringLiteral("UPDATE {CUPARA} SET FOVERSION = ?"), {ProgVersionNo});
            broughtUp << (version > 0 ? QStringLiteral("The company's version %1 raised to %2").arg(version).arg(ProgVersionNo)
                                      : QStringLiteral("The company's version set to %1 (it had none)").arg(ProgVersionNo));
        }
    }
    if (!broughtUp.isEmpty())
        result.broughtUp = QStringLiteral("The company \"%1\" was brought up to this version of the program as it opened:\n")
                               .arg(entry.name)
            + broughtUp.join(QLatin1Char('\n'));

    // The session takes the connection once the selection can no longer be refused.
    session.user = owner;
    // Starts as the company's owner; it is changed further down when the voucher items are hidden.
    session.SchemaUser = owner;
    session.comdb = entry.source;
    session.CompanyFolder = companyFolderName(entry.name, owner);
    session.NewBillSys = newBillSys;
    session.AppVersion = AppVersion();
    // Without a parameter row the selection still succeeds, but the dress keeps its defaults and
    // the company fields of the session are not written.
    if (d.hasCompanyRow) {
        d.aboutName = company;
        d.aboutAddress = add1 + QStringLiteral("  ") + add2 + QLatin1Char(' ') + add3 + QStringLiteral("  ") + add4;
        d.yearPanel = QStringLiteral("F Year : ") + DateText::format(yrFrom) + QStringLiteral(" To ") + DateText::format(yrTo);
        d.dbPanel = QStringLiteral("DB Name : ") + entry.source;
        session.FinYrFrom = yrFrom;
        session.FinYrTo = yrTo;
        session.CompanyName = company;
        session.CompAdd1 = add1;
        session.CompAdd2 = add2;
        session.CompAdd3 = add3;
        session.CompAdd4 = add4;
        session.CompPrefix = prefix;

        const BillNotice notice = billDeletionNotice(db);
        d.noticePanel = notice.panel;
        d.noticeLabel = notice.label;
        // Comes before the colour is read, so that a company whose colour table was empty already
        // gets its colour on this opening.
        seedCompanyColour(db);
        auto c = db.query(QStringLiteral("SELECT CLR FROM {COLOR} WHERE FLAG = 'Y'"));
        if (c.next())
            d.backColour = parseStoredColour(c.text(0));
        d.caption = QStringLiteral("CurrencY KovrA Compile Ver (") + AppVersion() + QStringLiteral(")- S/W Ver (")
            + QString::number(ProgVersionNo) + QLatin1Char(')');
        auto e = db.query(QStringLiteral("SELECT EXCHANGE FROM {CUPARA} ORDER BY EXCHANGE"));
        while (e.next())
            d.exchanges.append(e.text(0));
        d.defaultExchange = defaultExchange;
        d.voucherItemsHidden = vouFlag == QLatin1String("Y");
        if (d.voucherItemsHidden)
            session.SchemaUser = db::defaultSchemaOwner();
        session.exchanges = d.exchanges;
        // The default is taken only if the company has a row for it: NSE with rows for BSE and MCX
        // leaves the session's exchange empty, while the dress still carries NSE.
        session.exchange = d.exchanges.contains(defaultExchange) ? defaultExchange : QString();
    }
    d.showOptionMtmPosting = Settings::flag(QStringLiteral("ShowOptionMtmPosting"), prefix);
    // The last step here that uses the database. If it throws, con3 and log1 are not yet set and
    // the connection closes with conn.
    copyParametersToSystem(db);

    // Moves only the pointer, and conn is empty afterwards; the database object itself stays where
    // it is.
    session.con3 = std::move(conn);
    session.log1 = true;
    result.end = SelectionEnd::Selected;
    return result;
}

} // namespace kovra::app
