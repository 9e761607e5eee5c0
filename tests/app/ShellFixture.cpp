#include "ShellFixture.h"

#include "app/PasswordHash.h"

#include <QDateTime>
#include <QFile>
#include <QTest>
#include <QTableWidget>
#include <QTextStream>

namespace kovra::test {

ShellFixture::ShellFixture()
{
    m_oldHome = qgetenv("KOVRA_HOME");
    qputenv("KOVRA_HOME", m_home.path().toUtf8());
    // the account the company list connects with on the test server
    if (TestDb::onPostgres())
        qputenv("KOVRA_DBACCOUNTUSER2", qgetenv("PGUSER"));
    db().exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, ADD1, ADD2, ADD3, ADD4, FINYRFROM, FINYRTO, FOVERSION, "
                             "DEFAULTEXCHANGE) VALUES (?, 'DEMO BROKING LTD', 'Line 1', 'Line 2', NULL, 'Mumbai', ?, ?, 80, 'NSE')"),
              {QStringLiteral("NSE"), QDate(2026, 4, 1), QDate(2027, 3, 31)});
    db().exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, FINYRFROM, FINYRTO, FOVERSION) "
                             "VALUES ('USE', 'DEMO BROKING LTD', ?, ?, 80)"),
              {QDate(2026, 4, 1), QDate(2027, 3, 31)});
    // Both passwords have seven characters with capitals and digits, so they also satisfy the
    // password rules.
    addUser(QStringLiteral("ADMIN"), QStringLiteral("ADMIN1A"), QStringLiteral("00"), QStringLiteral("Y"));
    addUser(QStringLiteral("OPER"), QStringLiteral("OPER12A"), QStringLiteral("01"), QStringLiteral("N"));
    writeCompanyList({QStringLiteral("Demo Broking|") + sourceText() + QLatin1Char('|') + t.owner()});
}

ShellFixture::~ShellFixture()
{
    qputenv("KOVRA_HOME", m_oldHome);
    qunsetenv("KOVRA_DBACCOUNTUSER2");
}

QString ShellFixture::sourceText() const
{
    if (TestDb::onPostgres())
        return QStringLiteral("postgres:///") + t.source().database;
    return t.source().path;
}

void ShellFixture::writeCompanyList(const QStringList &lines)
{
    // Opening for writing truncates the file, so each call replaces the whole list. A failed
    // QVERIFY leaves only this function; the caller carries on.
    QFile f(m_home.filePath(QStringLiteral("dblist.dbl")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&f);
    for (const auto &l : lines)
        out << l << '\n';
}

void ShellFixture::addUser(const QString &id, const QString &password, const QString &recordId, const QString &multiLogin)
{
    // The password is put in capitals before hashing, so "oper12a" and "OPER12A" given here store
    // the same password.
    db().exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, USERNAME, PASSWRD1, RECORDID, RECORDID1, MULTILOGIN) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {id, QString(id + QStringLiteral(" NAME")), app::hashPassword(password.toUpper()), recordId, recordId, multiLogin});
}

int ShellFixture::count(const QString &sql, const QVariantList &binds) { return db().scalar(sql, binds).toInt(); }

int openFirstCompany(app::DbList &list)
{
    list.Grid1->setCurrentCell(0, 1);
    list.openChosenCompany();
    return list.result();
}

ui::ScopedModalRunner Driver::install()
{
    // The runner's callback holds this Driver's address, so the Driver must outlive the runner and
    // not be moved.
    return ui::ScopedModalRunner([this](QDialog &d) { return run(d); });
}

int Driver::run(QDialog &d)
{
    if (auto *list = qobject_cast<app::DbList *>(&d)) {
        ++companyLists;
        if (leaveCompanyList) {
            list->cancel();
            return list->result();
        }
        return openFirstCompany(*list);
    }
    if (auto *form = qobject_cast<app::login *>(&d)) {
        ++logins;
        // Connected before logIn(), because the form may finish inside that call. An attempt that
        // leaves the window open does not set loginClosed.
        QObject::connect(form, &QDialog::finished, form, [this] { loginClosed = true; });
        form->Text1->setText(user);
        form->Text2->setText(password);
        form->logIn();
        return form->result();
    }
    return other ? other(d) : QDialog::Rejected;
}

void dropRoles(db::Database &db, const QStringList &roles)
{
    // PostgreSQL refuses to drop a role that still holds privileges, hence the REVOKE first. It is
    // built with format() because REVOKE takes a literal database name, not current_database().
    // Names not in pg_roles are passed over, so a partly built set can be dropped too.
    for (const QString &role : roles) {
        if (!db.exists(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {role}))
            continue;
        db.exec(QStringLiteral("DO $x$ BEGIN EXECUTE format('REVOKE ALL ON DATABASE %I FROM %s', current_database(), '%1'); END $x$").arg(role));
        db.exec(QStringLiteral("DROP ROLE %1").arg(role));
    }
}

// The clock gives each run its own names: 1750000012345 leaves 12345, so the owner is GR12345 and
// a role gr12345_anita. The struct declares owner before the role names, which are built from it.
GroupedCompany::GroupedCompany()
    : owner(QStringLiteral("GR%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000)),
      operators(owner.toLower() + QStringLiteral("_operators")), admins(owner.toLower() + QStringLiteral("_admins")),
      anita(owner.toLower() + QStringLiteral("_anita")), ravi(owner.toLower() + QStringLiteral("_ravi"))
{
    if (!TestDb::onPostgres() || !t->scalar(QStringLiteral("SELECT rolcreaterole FROM pg_roles WHERE rolname = current_user")).toBool())
        return;
    qputenv("KOVRA_HOME", home.path().toUtf8());
    qputenv("KOVRA_DBACCOUNTUSER2", ownerRole);
    // The groups come first, as IN ROLE needs them to exist.
    t->exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(operators));
    t->exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(admins));
    t->exec(QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2").arg(anita, operators));
    t->exec(QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2").arg(ravi, admins));
    spec.folder = home.path();
    spec.name = QStringLiteral("Grouped Company");
    spec.source = QStringLiteral("postgres:///") + t->scalar(QStringLiteral("SELECT current_database()")).toString();
    spec.owner = owner;
    spec.adminPassword = QStringLiteral("SERVE1A");
    ready = app::createCompany(spec).contains(QStringLiteral("administrator ADMIN created"));
}

GroupedCompany::~GroupedCompany()
{
    // An empty spec.owner means the constructor returned early, before it changed the environment
    // or made a role.
    if (!TestDb::onPostgres() || spec.owner.isEmpty())
        return;
    // The schema goes before the roles, since grants on its objects would block DROP ROLE.
    t->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(owner.toLower()));
    dropRoles(t.db(), {anita, ravi, operators, admins});
    qunsetenv("KOVRA_DBACCOUNTUSER2");
    qputenv("KOVRA_HOME", oldHome);
}

std::unique_ptr<db::Database> GroupedCompany::as(const QString &role)
{
    auto source = db::DataSource::parse(spec.source, home.path());
    source->schema = owner.toLower();
    return db::Database::open(*source, {role, QString()}, owner);
}

app::MachineId testMachine() { return {QString::fromLatin1(kMachineName), QString::fromLatin1(kMachineIp)}; }

} // namespace kovra::test
