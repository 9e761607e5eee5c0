#include "ShellFixture.h"

#include "app/PasswordHash.h"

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
    QFile f(m_home.filePath(QStringLiteral("dblist.dbl")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&f);
    for (const auto &l : lines)
        out << l << '\n';
}

void ShellFixture::addUser(const QString &id, const QString &password, const QString &recordId, const QString &multiLogin)
{
    db().exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, USERNAME, PASSWRD1, RECORDID, RECORDID1, MULTILOGIN) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {id, QString(id + QStringLiteral(" NAME")), app::hashPassword(password.toUpper()), recordId, recordId, multiLogin});
}

int ShellFixture::count(const QString &sql, const QVariantList &binds) { return db().scalar(sql, binds).toInt(); }

ui::ScopedModalRunner Driver::install()
{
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
        list->Grid1->setCurrentCell(0, 1);
        list->openChosenCompany();
        return list->result();
    }
    if (auto *form = qobject_cast<app::login *>(&d)) {
        ++logins;
        QObject::connect(form, &QDialog::finished, form, [this] { loginClosed = true; });
        form->Text1->setText(user);
        form->Text2->setText(password);
        form->logIn();
        return form->result();
    }
    return other ? other(d) : QDialog::Rejected;
}

app::MachineId testMachine() { return {QString::fromLatin1(kMachineName), QString::fromLatin1(kMachineIp)}; }

} // namespace kovra::test
