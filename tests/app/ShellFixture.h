#pragma once

#include "TestDb.h"

#include "app/DemoCompany.h"
#include "app/forms/DbList.h"
#include "app/forms/LoginForm.h"
#include "app/forms/Main.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"

#include <QTemporaryDir>

#include <functional>

namespace kovra::test {

// A company with its shell tables, two exchanges (NSE, USE), an administrator
// ADMIN ("ADMIN1A") and an ordinary single-login user OPER ("OPER12A"), and a
// program folder whose dblist.dbl names it.
class ShellFixture {
public:
    ShellFixture();
    ~ShellFixture();

    TestDb t;
    db::Database &db() { return t.db(); }
    QString home() const { return m_home.path(); }
    QString sourceText() const;
    void writeCompanyList(const QStringList &lines);
    void addUser(const QString &id, const QString &password, const QString &recordId, const QString &multiLogin = QString());
    int count(const QString &sql, const QVariantList &binds = {});

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
};

// Chooses the list's first company and opens it; the list's result.
int openFirstCompany(app::DbList &list);

// Drives the company list and the login when they open: chooses the first
// company and logs in with the given user and password. Other dialogs go to
// `other` (default: rejected).
class Driver {
public:
    QString user = QStringLiteral("ADMIN");
    QString password = QStringLiteral("ADMIN1A");
    bool leaveCompanyList = false;
    int companyLists = 0;
    int logins = 0;
    bool loginClosed = false; // the login window finished (accepted or refused for good)
    std::function<int(QDialog &)> other;

    ui::ScopedModalRunner install();
    int run(QDialog &d);
};

// Drops roles a test made, members before groups: what the company's
// command gave the groups on the database goes first.
void dropRoles(db::Database &db, const QStringList &roles);

// A company on the server made as its set-up makes it: the groups of its
// operators and administrators, an operator's own role (anita) in the one and
// an administrator's (ravi) in the other, then the company made by the
// owner's command (its administrator ADMIN, "SERVE1A"). Everything is
// dropped afterwards. Not ready on a company file, nor where the test
// server's role may not make roles.
struct GroupedCompany {
    TestDb t; // its schema is another company of the same database
    QTemporaryDir home;
    QByteArray oldHome = qgetenv("KOVRA_HOME"), ownerRole = qgetenv("PGUSER");
    QString owner;
    QString operators, admins, anita, ravi;
    app::CompanySpec spec;
    bool ready = false;

    GroupedCompany();
    ~GroupedCompany();
    std::unique_ptr<db::Database> as(const QString &role);
};

constexpr auto kMachineName = "WS12";
constexpr auto kMachineIp = "10.0.0.7";
app::MachineId testMachine();

} // namespace kovra::test
