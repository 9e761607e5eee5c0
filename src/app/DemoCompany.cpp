#include "app/DemoCompany.h"

#include "app/PasswordHash.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <stdexcept>

namespace kovra::app {

QString createDemoCompany(const QString &folder, const QString &adminPassword)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        throw std::runtime_error("Cannot make the program folder " + folder.toStdString());
    const QString list = dir.filePath(QStringLiteral("dblist.dbl"));
    if (!QFile::exists(list)) {
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
            throw std::runtime_error("Cannot write " + list.toStdString());
        QTextStream(&f) << "Kovra Demo Company|demo.db|KOVRA\n";
    }
    db::DataSource source;
    source.engine = db::Engine::Sqlite;
    source.path = dir.filePath(QStringLiteral("demo.db"));
    auto db = db::Database::open(source, {}, QStringLiteral("KOVRA"), true);
    schema::upgrade(*db);

    db::Transaction tx(*db);
    const QDate today = db::Clock::today(*db);
    const int year = today.month() >= 4 ? today.year() : today.year() - 1;
    for (const char *exchange : {"NSE", "USE"}) {
        if (db->exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {QString::fromLatin1(exchange)}))
            continue;
        db->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, ADD1, ADD4, FINYRFROM, FINYRTO, FOVERSION, DEFAULTEXCHANGE) "
                                "VALUES (?, 'KOVRA DEMO BROKING LTD', 'Demo House', 'Mumbai', ?, ?, 80, 'NSE')"),
                 {QString::fromLatin1(exchange), QDate(year, 4, 1), QDate(year + 1, 3, 31)});
    }
    QString said = QStringLiteral("demo company ready in ") + folder;
    if (!db->exists(QStringLiteral("SELECT 1 FROM {USERFILE} WHERE RECORDID = '00'"))) {
        if (adminPassword.isEmpty())
            throw std::runtime_error("No password given for the administrator");
        db->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, USERNAME, PASSWRD1, RECORDID, RECORDID1, MULTILOGIN, "
                                "USER_CREATE_DATE) VALUES ('ADMIN', 'Administrator', ?, '00', '00', 'Y', {TODAY})"),
                 {hashPassword(adminPassword.toUpper())});
        said += QStringLiteral("; administrator ADMIN created");
    }
    tx.commit();
    return said;
}

} // namespace kovra::app
