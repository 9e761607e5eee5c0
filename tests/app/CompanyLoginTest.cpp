#include "OpenWatch.h"
#include "SameDayRace.h"
#include "ShellFixture.h"
#include "TestMain.h"

#include "app/CompanySelection.h"
#include "app/DemoCompany.h"
#include "app/MenuRights.h"
#include "app/Login.h"
#include "app/PasswordHash.h"
#include "app/SecurityRights.h"
#include "app/Users.h"
#include "app/forms/AboutForms.h"
#include "core/SharedFile.h"
#include "db/Dialect.h"
#include "db/Dictionary.h"
#include "masters/GroupRights.h"
#include "schema/Access.h"
#include "schema/Schema.h"
#include "schema/SignIn.h"
#include "utilities/SchemaBackup.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QDateTime>
#include <QDir>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kovra;
using namespace kovra::app;
using kovra::test::Driver;
using kovra::test::GroupedCompany;
using kovra::test::openFirstCompany;
using kovra::test::ShellFixture;

namespace {

QString panel(Main &m, int n) { return m.findChild<QLabel *>(QStringLiteral("Panel%1").arg(n))->text(); }

const char *kSessions = "SELECT COUNT(*) FROM {SESSION_INFO}";

// The rows of every table of users and rights, as text.
QString rightsRows(db::Database &db)
{
    QString out;
    for (const QString &table : schema::rightsTables()) {
        const QString columns = table == QLatin1String("USERFILE") ? QStringLiteral("USERID, USERNAME, PASSWRD1, RECORDID1, MACHINEIP")
                                                                    : QStringLiteral("*");
        auto q = db.query(QStringLiteral("SELECT %1 FROM {%2} ORDER BY 1, 2").arg(columns, table));
        while (q.next()) {
            out += table;
            for (int i = 0; i < q.record().count(); ++i)
                out += QLatin1Char('|') + q.text(i);
            out += QLatin1Char('\n');
        }
    }
    return out;
}

// Another session holding the users' table (a SQLite company: its file), in
// a process of its own.
int holdTheUsers(const QStringList &args)
{
    return test::holdOperator(args, [](db::Database &db) {
        if (test::TestDb::onPostgres())
            db.exec(QStringLiteral("LOCK TABLE {USERFILE} IN ACCESS EXCLUSIVE MODE"));
        else
            db.exec(QStringLiteral("UPDATE {USERFILE} SET USERNAME = USERNAME"));
    });
}

// Puts an entry of `kind` (fifo, socket, folder, link: to `secret`) at
// `path` as the user `uid` would.
bool plant(const QString &path, const QString &kind, const QString &secret, unsigned uid)
{
    const QByteArray name = QFile::encodeName(path);
    bool made = false;
    if (kind == QLatin1String("fifo")) {
        made = ::mkfifo(name.constData(), 0644) == 0;
    } else if (kind == QLatin1String("socket")) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        made = fd >= 0 && size_t(name.size()) < sizeof address.sun_path
               && (std::memcpy(address.sun_path, name.constData(), size_t(name.size())), true)
               && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
    } else if (kind == QLatin1String("folder")) {
        made = ::mkdir(name.constData(), 0755) == 0;
    } else if (kind == QLatin1String("link")) {
        made = QFile::link(secret, path);
    }
    return made && ::lchown(name.constData(), uid, gid_t(-1)) == 0;
}

} // namespace

KOVRA_CHILD(holdTheUsers, holdTheUsers)

class CompanyLoginTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void goodLoginFillsTheSession()
    {
        ShellFixture f;
        ScopedRecorder rec;
        Driver d;
        auto runner = d.install();
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();

        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
        QVERIFY(!m.programEnded());
        Session &s = m.session();
        QVERIFY(s.con3);
        QCOMPARE(s.user, f.t.owner().toUpper());
        QCOMPARE(s.comdb, f.sourceText());
        QCOMPARE(s.LoginUser, QStringLiteral("ADMIN"));
        QCOMPARE(s.UserRecordId, QStringLiteral("00"));
        QCOMPARE(s.CompanyName, QStringLiteral("DEMO BROKING LTD"));
        QCOMPARE(s.CompPrefix, QStringLiteral("DEM"));
        QCOMPARE(GetCompPrefix(s.db(), QStringLiteral("T2")), QStringLiteral("DEM"));
        QCOMPARE(s.MachineIp, QStringLiteral("10.0.0.7"));
        QCOMPARE(s.db().sessionValue(QStringLiteral("USER_NAME")), QStringLiteral("ADMIN"));
        QCOMPARE(panel(m, 1), QStringLiteral("User ID : ADMIN"));
        QCOMPARE(panel(m, 2), QStringLiteral("F Year : 01-04-2026 To 31-03-2027"));
        QCOMPARE(panel(m, 3), QStringLiteral("DB Name : ") + f.sourceText());
        QComboBox *combo = m.exchangeCombo();
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentText(), QStringLiteral("NSE"));
        QCOMPARE(m.about()->Label7->text(), QStringLiteral("DEMO BROKING LTD"));
        QVERIFY(m.TradeTimer.isActive());
        QVERIFY(m.windowTitle().startsWith(QStringLiteral("CurrencY KovrA Compile Ver (")));
        QVERIFY(m.windowTitle().endsWith(QStringLiteral(")- S/W Ver (80)")));
        // the seeded colour "&HEFFDD0" holds red in its lowest byte
        QCOMPARE(m.findChild<QMdiArea *>(QStringLiteral("MdiArea"))->background().color(), QColor(0xD0, 0xFD, 0xEF));

        QCOMPARE(f.count(QString::fromLatin1(kSessions)), 1);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {SESSION_INFO} WHERE USERID = 'ADMIN' AND ACTION = 'LOGIN' "
                                        "AND MACHINEIP = '10.0.0.7' AND MACHINENAME = 'WS12' AND SOFTWARE = 'KOVRASX'")),
                 1);
        // a multi-login user's machine is never recorded
        QVERIFY(f.db().scalar(QStringLiteral("SELECT MACHINEIP FROM {USERFILE} WHERE USERID = 'ADMIN'")).isNull());
        // the second group of additions ran: the colour table with its seeded row
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {COLOR} WHERE CLR = '&HEFFDD0' AND FLAG = 'Y'")), 1);
        if (!test::TestDb::onPostgres()) {
            // the parameter table is copied once into the SYSTEM schema (system.db of the program folder)
            f.db().attachOwner(QStringLiteral("SYSTEM"), QDir(f.home()).filePath(QStringLiteral("system.db")));
            QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {CURPARA@SYSTEM}")), 2);
        }
    }

    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("machineIp");
        QTest::addColumn<QString>("defaultIp");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("ends");
        QTest::newRow("wrong password") << "OPER99A" << QString() << QString() << "Invalid User Id or Password!" << false;
        QTest::newRow("logged in elsewhere") << "OPER12A" << "WS99(10.0.0.9)" << QString()
                                             << "Multiple Login Not Allowed for this user!" << true;
        QTest::newRow("bound to another address") << "OPER12A" << QString() << "10.0.0.8"
                                                  << "This User is Restricted on your Machine! Please contact to Admin " << true;
    }
    void refusalsWriteNothing()
    {
        QFETCH(QString, password);
        QFETCH(QString, machineIp);
        QFETCH(QString, defaultIp);
        QFETCH(QString, message);
        QFETCH(bool, ends);
        ShellFixture f;
        f.db().exec(QStringLiteral("UPDATE {USERFILE} SET MACHINEIP = ?, USER_DEF_IP = ? WHERE USERID = 'OPER'"),
                    {machineIp, defaultIp});
        ScopedRecorder rec;
        Driver d;
        d.user = QStringLiteral("OPER");
        d.password = password;
        auto runner = d.install();
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();

        QCOMPARE(rec.texts(), QStringList{message});
        QCOMPARE(d.loginClosed, ends);
        QCOMPARE(f.count(QString::fromLatin1(kSessions)), 0);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {CUMNUFILE}")), 0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COALESCE(MACHINEIP, '') FROM {USERFILE} WHERE USERID = 'OPER'")).toString(),
                 machineIp);
    }

    // A user id longer than the session log's column reached the server,
    // which answered in its own words ("value too long", 22001) there or in a
    // later run that stores the user; the login refuses it, naming the limit,
    // and writes nothing.
    void aUserIdLongerThanItsColumnsIsRefused_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("refused");
        QTest::newRow("10 characters") << 10 << false;
        QTest::newRow("11 characters") << 11 << true;
        QTest::newRow("20 characters, all the users' table holds") << 20 << true;
    }
    void aUserIdLongerThanItsColumnsIsRefused()
    {
        QFETCH(int, length);
        QFETCH(bool, refused);
        ShellFixture f;
        const QString id(length, QLatin1Char('L'));
        f.addUser(id, QStringLiteral("LONG12A"), QStringLiteral("01"));
        const LoginResult r = runLogin(f.db(), id, QStringLiteral("LONG12A"), test::testMachine());
        QCOMPARE(r.outcome, refused ? LoginOutcome::TooLong : LoginOutcome::Ok);
        QCOMPARE(f.count(QString::fromLatin1(kSessions)), refused ? 0 : 1);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {CUMNUFILE} WHERE USERID = ?"), {id}) > 0, !refused);
        QCOMPARE(userIdTooLongText(), QStringLiteral("A User Id has at most 10 characters."));
    }

    // Every operator's program read the settings file and the company list of
    // the shared program folder, whoever could write them or remove them and
    // put others in their place: the program ends at once, saying which file
    // and why.
    void aSharedFileAnotherCouldReplaceIsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<QString>("said");
        QTest::newRow("the company list written by the group")
            << "dblist.dbl" << 0660 << 0700 << "The company list is not used: %1 may be written by the members of its group";
        QTest::newRow("the settings file written by the group")
            << "kovra.conf" << 0660 << 0700 << "The settings file is not used: %1 may be written by the members of its group";
        QTest::newRow("the program folder written by the group without the sticky bit")
            << "dblist.dbl" << 0640 << 02770 << "The company list is not used: %1 can be removed and replaced by the members of its group";
    }
    void aSharedFileAnotherCouldReplaceIsRefused()
    {
        QFETCH(QString, file);
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QFETCH(QString, said);
        ShellFixture f;
        const QString path = QDir(f.home()).filePath(file);
        if (!QFile::exists(path)) {
            QFile conf(path);
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write("[general]\n");
        }
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
        QCOMPARE(::chmod(QFile::encodeName(f.home()).constData(), mode_t(folderMode)), 0);
        const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(f.home()).constData(), 0700); });
        ScopedRecorder rec;
        Driver d;
        auto runner = d.install();
        Main m;
        m.startUp();
        QVERIFY2(rec.shown.size() == 1 && rec.last().startsWith(said.arg(path)), qPrintable(rec.texts().join(QLatin1Char('|'))));
        QVERIFY(m.programEnded());
        QCOMPARE(d.logins, 0);
    }

    void failedAttemptThenGoodOneWritesOneLoginRow()
    {
        ShellFixture f;
        ScopedRecorder rec;
        int tries = 0;
        QString typedId;
        bool idShown = false;
        int firstResult = -1;
        ui::ScopedModalRunner runner([&](QDialog &dlg) -> int {
            if (auto *list = qobject_cast<DbList *>(&dlg))
                return openFirstCompany(*list);
            auto *form = qobject_cast<login *>(&dlg);
            // typed in small letters: the box turns them into capitals; the
            // user id is shown as typed (it was masked like the password)
            QTest::keyClicks(form->Text1, QStringLiteral("oper"));
            typedId = form->Text1->text();
            idShown = form->Text1->echoMode() == QLineEdit::Normal && form->Text2->echoMode() == QLineEdit::Password;
            form->Text2->setText(QStringLiteral("WRONG1A"));
            form->logIn();
            ++tries;
            firstResult = form->result();
            form->Text2->clear();
            QTest::keyClicks(form->Text2, QStringLiteral("oper12a"));
            // Enter in the password box logs in (it only moved on to LOGIN)
            QTest::keyClick(form->Text2, Qt::Key_Return);
            ++tries;
            return form->result();
        });
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        QCOMPARE(tries, 2);
        QCOMPARE(typedId, QStringLiteral("OPER"));
        QVERIFY(idShown);
        QCOMPARE(m.session().LoginUser, QStringLiteral("OPER"));
        QCOMPARE(firstResult, 0);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Invalid User Id or Password!")});
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {SESSION_INFO} WHERE ACTION = 'LOGIN'")), 1);
        // a single-login user's machine is recorded
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT MACHINEIP FROM {USERFILE} WHERE USERID = 'OPER'")).toString(),
                 QStringLiteral("WS12(10.0.0.7)"));
    }

    void logoutWritesOneRowAndFreesTheMachine()
    {
        ShellFixture f;
        // the stored id in small letters: the log-out still finds it
        f.db().exec(QStringLiteral("UPDATE {USERFILE} SET USERID = 'oper' WHERE USERID = 'OPER'"));
        ScopedRecorder rec;
        Driver d;
        d.user = QStringLiteral("OPER");
        d.password = QStringLiteral("OPER12A");
        auto runner = d.install();
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT MACHINEIP FROM {USERFILE} WHERE USERID = 'oper'")).toString(),
                 QStringLiteral("WS12(10.0.0.7)"));

        QCOMPARE(m.findChild<QLabel *>(QStringLiteral("Panel1"))->text(), QStringLiteral("User ID : OPER"));
        d.leaveCompanyList = true;
        m.closeCompany();
        QCOMPARE(d.companyLists, 2);
        QVERIFY(m.programEnded());
        // the user and the company left the status bar with the log-out (they stayed)
        for (const char *panel : {"Panel1", "Panel2", "Panel3"})
            QVERIFY(!m.findChild<QLabel *>(QLatin1String(panel))->text().contains(QLatin1Char(':')));
        QVERIFY(!m.TradeTimer.isActive());
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {SESSION_INFO} WHERE ACTION = 'LOGOUT' AND USERID = 'OPER'")), 1);
        QVERIFY(f.db().scalar(QStringLiteral("SELECT MACHINEIP FROM {USERFILE} WHERE USERID = 'oper'")).isNull());
    }

    // A host name of 91 characters and more stopped the login on a server
    // ("value too long for type character varying(100)": the mark "name(ip)"
    // went uncut into USERFILE), and one of more than 200 every audited
    // change of a client. Each is kept as far as its column holds it, the
    // mark with its address whole, and the login still knows its own mark.
    void aLongMachineNameLogsInAndIsAudited_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("90 characters, the mark whole") << 90;
        QTest::newRow("91 characters") << 91;
        QTest::newRow("250 characters") << 250;
    }
    void aLongMachineNameLogsInAndIsAudited()
    {
        QFETCH(int, length);
        ShellFixture f;
        ScopedRecorder rec;
        Driver d;
        d.user = QStringLiteral("OPER");
        d.password = QStringLiteral("OPER12A");
        auto runner = d.install();
        const MachineId machine{QStringLiteral("ws-accounts-").leftJustified(length, QLatin1Char('x')), QStringLiteral("10.0.0.7")};
        Main m;
        m.setMachine(machine);
        m.startUp();
        QCOMPARE(m.session().LoginUser, QStringLiteral("OPER"));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT MACHINEIP FROM {USERFILE} WHERE USERID = 'OPER'")).toString(),
                 machine.name.left(90) + QStringLiteral("(10.0.0.7)"));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {SESSION_INFO} WHERE ACTION = 'LOGIN' AND MACHINENAME = ?"),
                         {machine.name.left(35)}),
                 1);
        db::Database &db = m.session().db();
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('C001', 'Asha')"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET PAR_NAME = 'Asha Rao' WHERE PAR_CODE = 'C001'"));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT LOG_IP FROM {MASTER_LOG} WHERE LOG_ACTION = 'U'")).toString(), machine.name.left(200));
        // a session that ended without its logout: the same machine logs in again
        QCOMPARE(runLogin(f.db(), QStringLiteral("OPER"), QStringLiteral("OPER12A"), machine).outcome, LoginOutcome::Ok);
        d.leaveCompanyList = true;
        m.closeCompany();
        QVERIFY(f.db().scalar(QStringLiteral("SELECT MACHINEIP FROM {USERFILE} WHERE USERID = 'OPER'")).isNull());
    }

    void logoutAndLoginAgainKeepsOneWindow()
    {
        ShellFixture f;
        ScopedRecorder rec;
        Driver d;
        // The login panel stands in the empty window while the company is
        // chosen; it stayed behind every window of the session, with the
        // empty picture panel.
        Main m;
        QList<bool> panelShown;
        ui::ScopedModalRunner runner([&](QDialog &dialog) {
            if (qobject_cast<DbList *>(&dialog))
                panelShown << !m.about()->parentWidget()->isHidden();
            return d.run(dialog);
        });
        m.setMachine(test::testMachine());
        m.startUp();
        QWidget *aboutFrame = m.about()->parentWidget();
        QVERIFY(aboutFrame->isHidden());
        for (QMdiSubWindow *frame : m.findChild<QMdiArea *>()->subWindowList())
            QVERIFY2(frame->isHidden(), qPrintable(frame->widget()->objectName()));
        m.closeCompany();
        QCOMPARE(panelShown, (QList<bool>{true, true}));
        QVERIFY(aboutFrame->isHidden());
        QVERIFY(!m.programEnded());
        QVERIFY(m.session().con3);
        QCOMPARE(m.exchangeCombo()->count(), 2);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {SESSION_INFO} WHERE ACTION = 'LOGIN'")), 2);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {SESSION_INFO} WHERE ACTION = 'LOGOUT'")), 1);
    }

    // An older company was brought up to this version as it opened, without
    // a word: what the opening brought up is told, in Start Updation's words.
    void versionGuard_data()
    {
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QStringList>("older"); // what the company lacks
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("told");
        const QStringList none;
        const QString opened = QStringLiteral("The company \"Demo Broking\" was brought up to this version of the program as it opened:\n");
        QTest::newRow("older schema is raised") << QVariant(79) << none << false << 80
                                                << opened + QStringLiteral("The company's version 79 raised to 80");
        QTest::newRow("schema without a version") << QVariant() << none << false << 80
                                                  << opened + QStringLiteral("The company's version set to 80 (it had none)");
        QTest::newRow("older tables") << QVariant(79)
                                      << QStringList{QStringLiteral("DROP TABLE {SBCSTAXMST}"),
                                                     QStringLiteral("ALTER TABLE {CLNTSEC} DROP COLUMN PHNOS")}
                                      << false << 80
                                      << opened + QStringLiteral("1 table made, 1 column added\n10 seed rows added\nThe company's version 79 raised to 80");
        QTest::newRow("same version") << QVariant(80) << none << false << 80 << QString();
        QTest::newRow("newer schema is refused") << QVariant(81) << none << true << 81
                                                 << QStringLiteral("You are Running Old File,plz Update new Version File!");
    }
    void versionGuard()
    {
        QFETCH(QVariant, version);
        QFETCH(QStringList, older);
        QFETCH(bool, refused);
        QFETCH(int, after);
        QFETCH(QString, told);
        ShellFixture f;
        f.db().exec(QStringLiteral("UPDATE {CUPARA} SET FOVERSION = ?"), {version});
        for (const QString &sql : older)
            f.db().exec(sql);
        ScopedRecorder rec;
        Driver d;
        auto runner = d.install();
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        QCOMPARE(m.programEnded(), refused);
        QCOMPARE(d.logins, refused ? 0 : 1);
        QCOMPARE(rec.texts(), told.isEmpty() ? QStringList{} : QStringList{told});
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {CUPARA} WHERE FOVERSION = ?"), {after}), 2);
        QCOMPARE(f.count(QString::fromLatin1(kSessions)), refused ? 0 : 1);
        QVERIFY(db::TableExists(f.db(), QStringLiteral("SBCSTAXMST")));
        QVERIFY(db::ColumnExists(f.db(), QStringLiteral("CLNTSEC"), QStringLiteral("PHNOS")));
    }

    void refusedAccountsAreTriedInTurn()
    {
        ShellFixture f;
        ScopedRecorder rec;
        Main m;
        int attempts = 0;
        QStringList accounts;
        DbList list(m, [&](const db::DataSource &, const db::Database::Login &login, const QString &) -> std::unique_ptr<db::Database> {
            ++attempts;
            accounts.append(login.user);
            throw db::DbError(db::DbError::Kind::ConnectionLost, QStringLiteral("FATAL:  password authentication failed for user"));
        });
        list.Grid1->setCurrentCell(0, 1);
        list.openChosenCompany();
        QCOMPARE(attempts, 3);
        QCOMPARE(accounts.value(2), QStringLiteral("system"));
        // The message used to name neither the company nor what to do.
        QCOMPARE(rec.texts(), QStringList{unableToConnectText(list.Grid1->item(0, 2)->text())});
        QVERIFY(rec.last().startsWith(QStringLiteral("Unable to Connect!\n")));
        QVERIFY(rec.last().contains(QStringLiteral("DbAccountUSER2")));
        QCOMPARE(list.result(), int(QDialog::Rejected));
    }

    // A line without a database used to say "Database Service Not Started!";
    // a database without the company's tables showed the engine's text.
    void aCompanyWithoutDatabaseOrTablesSaysSo()
    {
        QTemporaryDir home;
        const QByteArray old = qgetenv("KOVRA_HOME");
        qputenv("KOVRA_HOME", home.path().toUtf8());
        QFile list(QDir(home.path()).filePath(QStringLiteral("dblist.dbl")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("No Database||KOVRA\nEmpty Company|empty.db|KOVRA\n");
        list.close();
        db::DataSource empty;
        empty.path = QDir(home.path()).filePath(QStringLiteral("empty.db"));
        db::Database::open(empty, {}, QStringLiteral("KOVRA"), true);
        ScopedRecorder rec;
        Main m;
        DbList companies(m);
        companies.Grid1->setCurrentCell(0, 1);
        companies.openChosenCompany();
        QVERIFY2(rec.last().startsWith(QStringLiteral("No database is named for the company \"No Database\"")), qPrintable(rec.last()));
        companies.Grid1->setCurrentCell(1, 1);
        companies.openChosenCompany();
        QVERIFY2(rec.last().startsWith(QStringLiteral("The company \"Empty Company\" has no tables")), qPrintable(rec.last()));
        QVERIFY(rec.last().contains(QStringLiteral("--create-company")));
        qputenv("KOVRA_HOME", old);
    }

    // A FIFO, socket, folder or link another login put where the engine
    // keeps a company file's journal, log or index was refused at once, but
    // the company list said only "Database Service Not Started!" (the
    // refusal came as a lost connection), and a link put there while the
    // engine opened the company said "unable to open database file". Each
    // says what stands there, whose it is and who may remove it.
    void anEntryBesideTheCompanyIsNamedAtItsOpening_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("planted"); // fifo, socket, folder, link
        QTest::addColumn<bool>("raced");      // put there while the engine opens the company file
        for (const char *suffix : {"-journal", "-wal", "-shm"}) {
            for (const char *kind : {"fifo", "socket", "folder", "link"})
                QTest::addRow("%s: a %s", suffix, kind) << suffix << kind << false;
            QTest::addRow("%s: a link put there as the company opens", suffix) << suffix << "link" << true;
        }
    }
    void anEntryBesideTheCompanyIsNamedAtItsOpening()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, planted);
        QFETCH(bool, raced);
        if (test::TestDb::onPostgres())
            QSKIP("a server's company has no file beside which the engine keeps its own");
        if (::geteuid() != 0)
            QSKIP("the entries of other users are made by root");
        constexpr unsigned kGroup = 54320, kPlanter = 54322, kOwner = 54323;
        // the company's folder and file as docs/SERVER.md makes them, and a file of the operator's
        test::FolderForOthers base;
        if (!base.isValid())
            QSKIP(qPrintable(base.whyNot()));
        const QString folder = base.filePath(QStringLiteral("company"));
        QVERIFY(QDir().mkdir(folder));
        test::TestDb t;
        const QString file = QFileInfo(folder).canonicalFilePath() + QStringLiteral("/company.db");
        t->exec(QStringLiteral("VACUUM INTO ?"), {file});
        for (const auto &[path, mode] : {std::pair{folder, 02770}, std::pair{file, 0660}})
            QVERIFY(::chown(QFile::encodeName(path).constData(), kOwner, kGroup) == 0 && ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
        const QString secret = base.filePath(QStringLiteral("secret"));
        QFile s(secret);
        QVERIFY(s.open(QIODevice::WriteOnly) && s.write("*:*:*:anita:secret\n") > 0);
        s.close();
        QTemporaryDir home;
        QFile list(QDir(home.path()).filePath(QStringLiteral("dblist.dbl")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(QStringLiteral("Planted Company|%1|%2\n").arg(file, t.owner()).toUtf8());
        list.close();
        const QByteArray old = qgetenv("KOVRA_HOME");
        qputenv("KOVRA_HOME", home.path().toUtf8());
        const auto restore = qScopeGuard([&old] { qputenv("KOVRA_HOME", old); });

        const QString path = file + suffix;
        std::unique_ptr<test::OpenWatch> opening;
        if (raced) {
            opening = std::make_unique<test::OpenWatch>(file, false,
                                                        test::OpenWatch::Hold{[file](const QString &opened) { return opened == file; },
                                                                              [path, planted, secret] { plant(path, planted, secret, kPlanter); }});
            if (!opening->isValid())
                QSKIP(qPrintable(opening->whyNot()));
        } else {
            QVERIFY(plant(path, planted, secret, kPlanter));
        }
        ScopedRecorder rec;
        {
            Main m;
            DbList companies(m);
            companies.Grid1->setCurrentCell(0, 1);
            companies.openChosenCompany();
        }
        if (opening)
            QVERIFY2(opening->held(), "the engine's open of the company file was not seen");
        const QString kind = planted == QLatin1String("fifo") ? QStringLiteral("a FIFO") : QStringLiteral("a ") + planted;
        const QString entry = planted == QLatin1String("link") ? QStringLiteral("%1 is a link of %2's, which the engine does not follow")
                                                               : QStringLiteral("%1 is %3 of %2's, not a file");
        QCOMPARE(rec.last(), QString(entry + QStringLiteral(": the company was not opened; ask %2 (or root or %4, the owner of %5) to remove it."))
                                 .replace(QStringLiteral("%1"), path)
                                 .replace(QStringLiteral("%2"), userName(kPlanter))
                                 .replace(QStringLiteral("%3"), kind)
                                 .replace(QStringLiteral("%4"), userName(kOwner))
                                 .replace(QStringLiteral("%5"), QFileInfo(file).path()));
    }

    // The company list cut a server's address at 1366x768 ("postgres://db"):
    // its columns are as wide as their texts, the window as wide as them.
    void theCompanyListShowsTheServersAddressWhole()
    {
        QTemporaryDir home;
        const QByteArray old = qgetenv("KOVRA_HOME");
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        QFile list(QDir(home.path()).filePath(QStringLiteral("dblist.dbl")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("Kovra Demo Company|postgres://backoffice.broker.example:5432/kovra|DEMO\n");
        list.close();
        ScopedRecorder rec;
        Main m;
        DbList companies(m);
        companies.show();
        const QString address = companies.Grid1->item(0, 3)->text();
        QVERIFY(companies.Grid1->columnWidth(3) >= companies.Grid1->fontMetrics().horizontalAdvance(address));
        QVERIFY(companies.width() >= companies.Grid1->columnWidth(2) + companies.Grid1->columnWidth(3));
        QVERIFY(companies.width() <= 1366);
        qputenv("KOVRA_HOME", old);
    }

    void serverRefusesUnknownAccounts()
    {
        if (!test::TestDb::onPostgres())
            QSKIP("an embedded company has no accounts to refuse");
        ShellFixture f;
        qunsetenv("KOVRA_DBACCOUNTUSER2"); // attempts 1 and 2 name a role the server lacks
        ScopedRecorder rec;
        {
            Main m;
            DbList list(m);
            list.Grid1->setCurrentCell(0, 1);
            list.openChosenCompany();
            QCOMPARE(rec.texts(), QStringList{unableToConnectText(list.Grid1->item(0, 2)->text())});
        }
        // the third account is the one the server knows
        rec.clear();
        qputenv("KOVRA_DBACCOUNT3", qgetenv("PGUSER"));
        Driver d;
        auto runner = d.install();
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        qunsetenv("KOVRA_DBACCOUNT3");
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
        QCOMPARE(m.session().dbuser, QString::fromLocal8Bit(qgetenv("PGUSER")));
        QCOMPARE(m.session().LoginUser, QStringLiteral("ADMIN"));
    }

    void otherErrorKeepsTheListAndTheAttemptReached()
    {
        ShellFixture f;
        ScopedRecorder rec;
        Main m;
        int attempts = 0;
        DbList list(m, [&](const db::DataSource &, const db::Database::Login &, const QString &) -> std::unique_ptr<db::Database> {
            if (++attempts == 1)
                throw db::DbError(db::DbError::Kind::ConnectionLost, QStringLiteral("password authentication failed"));
            throw db::DbError(db::DbError::Kind::ConnectionLost, QStringLiteral("could not connect to server"));
        });
        // a click outside the first column does nothing
        list.Grid1->setCurrentCell(0, 2);
        list.openChosenCompany();
        QCOMPARE(attempts, 0);
        list.Grid1->setCurrentCell(0, 1);
        QTest::keyClick(list.Grid1, Qt::Key_Return);
        QCOMPARE(attempts, 2);
        QCOMPARE(list.attemptNo(), 2);
        QCOMPARE(rec.shown.size(), 1);
        QVERIFY(!m.session().con3);
        QCOMPARE(list.result(), 0);
    }

    void companyListFields()
    {
        ShellFixture f;
        f.writeCompanyList({QStringLiteral("A Co|one.db|fy2019|extra"), QStringLiteral("B Co|two.db"), QString()});
        const auto entries = readCompanyList(QDir(f.home()).filePath(QStringLiteral("dblist.dbl")));
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].owner, QStringLiteral("fy2019"));
        QCOMPARE(entries[1].source, QStringLiteral("two.db"));
        QVERIFY(entries[1].owner.isEmpty());
        QVERIFY(entries[2].name.isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, readCompanyList(QDir(f.home()).filePath(QStringLiteral("none.dbl"))));
    }

    void voucherLocationHidesVoucherItems()
    {
        ShellFixture f;
        f.db().exec(QStringLiteral("UPDATE {CUPARA} SET VOU_OWNER = 'Y'"));
        ScopedRecorder rec;
        Driver d;
        auto runner = d.install();
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        for (const char *name : {"menu_voucher", "m_bankreconfrm", "m_balsheet", "balsh"})
            QVERIFY2(!m.menuAction(QString::fromLatin1(name))->isVisible(), name);
        QVERIFY(!m.toolbarButton(5)->isVisible());
        QCOMPARE(m.session().SchemaUser, db::defaultSchemaOwner());
        QCOMPARE(m.session().user, f.t.owner().toUpper());
        QVERIFY(!m.menuAction(QStringLiteral("m_optmtmpost"))->isVisible());
    }

    void schemaAdditionsAreGuarded()
    {
        ShellFixture f;
        f.db().exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE, MNUTYPE) VALUES "
                                   "('E09', 'Quaterly Settle Client List', 'ADMIN', '01111', '0')"));
        upgradeCompanySchema(f.db());
        fixMenuRightNames(f.db());
        seedCompanyColour(f.db());
        seedCompanyColour(f.db());
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {COLOR}")), 1);
        QVERIFY(db::TableExists(f.db(), QStringLiteral("CUPARTYMST_STATUS")));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT MNUNAME FROM {CUMNUFILE} WHERE MNUID = 'E09'")).toString(),
                 QStringLiteral("Quarterly Settle Client List (90 Days)"));
        // a complete schema gets nothing more; a ledger without its segment gets the column
        QVERIFY(upgradeCompanySchema(f.db()).statements.isEmpty());
        f.db().exec(QStringLiteral("DROP TABLE {PARTYTRN}"));
        f.db().exec(QStringLiteral("CREATE TABLE {PARTYTRN} (PAR_CODE VARCHAR(10))"));
        // (SQLite builds the table anew where a key column of its own is added with it)
        QVERIFY(!upgradeCompanySchema(f.db()).statements.filter(QStringLiteral("SEGMENT")).isEmpty());
        QVERIFY(db::ColumnExists(f.db(), QStringLiteral("PARTYTRN"), QStringLiteral("SEGMENT")));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {CUPARA}")), 2);
    }

    void newBillSystemFlagIsReadOverTheEquityLink()
    {
        // Was "N" whatever the linked back office said.
        if (test::TestDb::onPostgres())
            QSKIP("the SYSTEM schema is shared by every company on the server; the link read is the same on both engines");
        ShellFixture f;
        auto &db = f.db();
        db.attachOwner(QStringLiteral("SYSTEM"), QDir(f.home()).filePath(QStringLiteral("system.db")));
        db.attachOwner(QStringLiteral("EQLINK"), QDir(f.home()).filePath(QStringLiteral("eqlink.db")));
        QCOMPARE(readNewBillSys(db), QStringLiteral("N")); // no list of segment databases
        db.exec(QStringLiteral("CREATE TABLE {DBMAST@SYSTEM} (EXCHANGE VARCHAR(10), SEP_DB VARCHAR(1), "
                               "LINKNAME VARCHAR(30), DBUSER VARCHAR(30))"));
        db.exec(QStringLiteral("INSERT INTO {DBMAST@SYSTEM} VALUES ('NSE', 'Y', 'EQLINK', 'EQUITY')"));
        db.exec(QStringLiteral("CREATE TABLE {PARA@EQLINK} (NEWBILLSYS VARCHAR(1))"));
        db.exec(QStringLiteral("INSERT INTO {PARA@EQLINK} VALUES ('Y')"));
        QCOMPARE(readNewBillSys(db), QStringLiteral("Y"));
        db.exec(QStringLiteral("UPDATE {DBMAST@SYSTEM} SET SEP_DB = 'N'"));
        QCOMPARE(readNewBillSys(db), QStringLiteral("N"));
    }

    void demoCompanyReachesTheMainWindow()
    {
        QTemporaryDir home;
        const QByteArray old = qgetenv("KOVRA_HOME");
        qputenv("KOVRA_HOME", home.path().toUtf8());
        createDemoCompany(home.path(), QStringLiteral("DEMO12A"));
        // a second run leaves what is there
        QVERIFY(!createDemoCompany(home.path(), QString()).contains(QStringLiteral("created")));
        ScopedRecorder rec;
        Driver d;
        d.password = QStringLiteral("DEMO12A");
        auto runner = d.install();
        {
            Main m;
            m.startUp();
            QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
            QCOMPARE(m.session().LoginUser, QStringLiteral("ADMIN"));
            QCOMPARE(m.exchangeCombo()->currentText(), QStringLiteral("NSE"));
        }
        // The company file and the company list are readable by their owner only.
        for (const char *file : {"demo.db", "dblist.dbl"})
            QCOMPARE(int(QFile::permissions(QDir(home.path()).filePath(QLatin1String(file)))
                         & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                            | QFileDevice::WriteOther | QFileDevice::ExeOther)),
                     0);
        qputenv("KOVRA_HOME", old);
    }

    // The company-creation command on a PostgreSQL server: the schema, its
    // tables and rows, the company list's line, then the list and the login.
    void companyCreatedOnTheServerReachesTheMainWindow()
    {
        if (!test::TestDb::onPostgres())
            QSKIP("the server's company needs PostgreSQL (scripts/with-postgres)");
        test::TestDb t; // the server's database; the new company gets a schema of its own
        QTemporaryDir home;
        const QByteArray old = qgetenv("KOVRA_HOME");
        qputenv("KOVRA_HOME", home.path().toUtf8());
        qputenv("KOVRA_DBACCOUNTUSER2", qgetenv("PGUSER"));
        const QString owner = QStringLiteral("CO%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
        CompanySpec spec;
        spec.folder = home.path();
        spec.name = QStringLiteral("Server Company");
        spec.source = QStringLiteral("postgres:///") + t.source().database;
        spec.owner = owner;
        spec.adminPassword = QStringLiteral("SERVE1A");
        QVERIFY(createCompany(spec).contains(QStringLiteral("administrator ADMIN created")));
        ScopedRecorder rec;
        Driver d;
        d.password = QStringLiteral("SERVE1A");
        auto runner = d.install();
        {
            Main m;
            m.startUp();
            QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
            QCOMPARE(m.session().LoginUser, QStringLiteral("ADMIN"));
            QCOMPARE(m.session().exchanges.size(), 4);
        }
        t->exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(owner.toLower()));
        qunsetenv("KOVRA_DBACCOUNTUSER2");
        qputenv("KOVRA_HOME", old);
    }

    // An operator connects as a database role of their own, a member of the
    // company's operators' group: the company's rows and sequences are
    // theirs to use, no table can be made, changed or dropped, another
    // company's schema is closed to them, and the guarded upgrade at the
    // selection does nothing while nothing is missing and names the owner
    // when something is. Before, every operator held the program's account,
    // owner of every schema.
    void operatorsOwnRoleUsesRowsButNoDdlNorAnotherCompany()
    {
        if (!test::TestDb::onPostgres())
            QSKIP("a company file has no database roles (scripts/with-postgres)");
        test::TestDb t; // its schema is another company of the same database
        if (!t->scalar(QStringLiteral("SELECT rolcreaterole FROM pg_roles WHERE rolname = current_user")).toBool())
            QSKIP("the test server's role may not make roles (scripts/with-postgres gives it CREATEROLE)");
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("KOVRA_HOME"), ownerRole = qgetenv("PGUSER");
        qputenv("KOVRA_HOME", home.path().toUtf8());
        qputenv("KOVRA_DBACCOUNTUSER2", ownerRole);
        const QString owner = QStringLiteral("OP%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
        const QString group = owner.toLower() + QStringLiteral("_operators"), anita = owner.toLower() + QStringLiteral("_anita");
        t->exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(group));
        t->exec(QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2").arg(anita, group));
        CompanySpec spec;
        spec.folder = home.path();
        spec.name = QStringLiteral("Operated Company");
        // the new company beside the test's own, in one database
        spec.source = QStringLiteral("postgres:///") + t->scalar(QStringLiteral("SELECT current_database()")).toString();
        spec.owner = owner;
        spec.adminPassword = QStringLiteral("SERVE1A");
        QVERIFY(createCompany(spec).contains(QStringLiteral("administrator ADMIN created")));

        qputenv("KOVRA_DBOPERATORROLES", "yes");
        qputenv("PGUSER", anita.toUtf8()); // the operator's login, as the client library takes it
        const auto restore = qScopeGuard([&] {
            qputenv("PGUSER", ownerRole);
            qunsetenv("KOVRA_DBOPERATORROLES");
            qunsetenv("KOVRA_DBACCOUNTUSER2");
            qputenv("KOVRA_HOME", oldHome);
        });
        ScopedRecorder rec;
        Driver d;
        d.password = QStringLiteral("SERVE1A");
        auto runner = d.install();
        {
            Main m;
            m.startUp();
            QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
            QCOMPARE(m.session().LoginUser, QStringLiteral("ADMIN"));
            db::Database &op = m.session().db();
            QCOMPARE(op.scalar(QStringLiteral("SELECT current_user")).toString(), anita);
            // the company's rows and its sequence
            op.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('OPR1', 'OPERATOR ROW')"));
            QCOMPARE(op.exec(QStringLiteral("UPDATE {CUPARTYMST} SET PAR_NAME = 'CHANGED' WHERE PAR_CODE = 'OPR1'")), 1);
            QCOMPARE(op.exec(QStringLiteral("DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'OPR1'")), 1);
            QVERIFY(op.nextSequence() > 0);
            QVERIFY(schema::upgrade(op).isEmpty());
            // the planner's figures, which only the owner may take, through the owner's function
            const QString measured = QStringLiteral("SELECT reltuples FROM pg_class WHERE oid = to_regclass(?)");
            const QString contracts = op.table(QStringLiteral("CUCONTRACTS"));
            QCOMPARE(op.scalar(measured, {contracts}).toDouble(), -1.0);
            op.refreshStatistics(QStringLiteral("CUCONTRACTS"));
            QCOMPARE(op.scalar(measured, {contracts}).toDouble(), 0.0);
            // no DDL on the company's schema, nothing of another company's
            const QString other = t->schemaOf(t->owner());
            for (const QString &refused :
                 {QStringLiteral("CREATE TABLE %1.OPERATOR_TABLE (X INTEGER)").arg(op.schemaOf(op.owner())),
                  QStringLiteral("ALTER TABLE {CUPARTYMST} ADD COLUMN OPERATOR_COLUMN INTEGER"),
                  QStringLiteral("CREATE INDEX OPERATOR_IDX ON {CUPARTYMST} (PAR_NAME)"), QStringLiteral("DROP TABLE {COLOR}"),
                  QStringLiteral("TRUNCATE {CUPARTYMST}"), QStringLiteral("SELECT COUNT(*) FROM %1.CUPARA").arg(other),
                  QStringLiteral("UPDATE %1.USERFILE SET PASSWRD1 = 'x'").arg(other)}) {
                try {
                    op.exec(refused);
                    QFAIL(qPrintable(QStringLiteral("the operator's role ran: ") + refused));
                } catch (const db::DbError &e) {
                    QVERIFY2(e.text().contains(QLatin1String("permission denied")) || e.text().contains(QLatin1String("must be owner")),
                             qPrintable(e.text()));
                }
            }
            // Something missing: only the owner may add it, and the operator is told so.
            const db::DataSource source = op.source();
            auto asOwner = db::Database::open(source, {QString::fromUtf8(ownerRole), QString()}, owner);
            asOwner->exec(QStringLiteral("DROP INDEX %1.CUPARTYMST_STATUS_CODE").arg(owner.toLower()));
            try {
                schema::upgrade(op);
                QFAIL("the operator's role upgraded the company");
            } catch (const Refusal &r) {
                QVERIFY2(r.text().contains(QStringLiteral("only their owner, the database role %1, can make").arg(QString::fromUtf8(ownerRole))),
                         qPrintable(r.text()));
            }
            QVERIFY(!schema::upgrade(*asOwner).isEmpty());
            QVERIFY(schema::upgrade(op).isEmpty());
        }
        t->exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(owner.toLower()));
        test::dropRoles(t.db(), {anita, group});
    }

    // On a company made as the set-up makes it, an operator's own role read
    // the administrator's password hash, gave him a password of its own, added
    // an administrator, opened every menu and wiped the audit trail (DELETE 179).
    // Now each of those is refused by the server, the administrators' role
    // keeps users and rights but no more reads a password or changes the trail
    // than the operator, and the upgrade gives the same for tables it makes.
    void operatorsOwnRoleIsRefusedTheUsersRightsAndTrail()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP("the groups of a company need PostgreSQL and a test role that may make roles (scripts/with-postgres)");
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita), keeper = c.as(c.ravi);
        const QString hash = owner->scalar(QStringLiteral("SELECT PASSWRD1 FROM {USERFILE} WHERE USERID = 'ADMIN'")).toString();
        const auto rowsOf = [&](const char *table) { return owner->scalar(QStringLiteral("SELECT COUNT(*) FROM {%1}").arg(QLatin1String(table))).toLongLong(); };
        const qint64 logRows = rowsOf("MASTER_LOG");
        QVERIFY(logRows > 0 && rowsOf("CUMNUFILE") > 0);
        const auto refused = [&](db::Database &db, const QString &sql, const QVariantList &binds = {}) {
            try {
                db.exec(sql, binds);
            } catch (const db::DbError &e) {
                // and says nothing of what it keeps
                return (e.text().contains(QLatin1String("permission denied")) || e.text().contains(QLatin1String("must be owner")))
                    && !e.text().contains(QLatin1String("PBKDF2$"));
            }
            return false;
        };
        const QString known = hashPassword(QStringLiteral("KNOWN1A"));
        for (const QString &sql :
             {QStringLiteral("SELECT PASSWRD1 FROM {USERFILE} WHERE USERID = 'ADMIN'"), QStringLiteral("SELECT * FROM {USERFILE}"),
              QStringLiteral("INSERT INTO {USERFILE} (USERID, USERNAME, RECORDID) VALUES ('EVE', 'Eve', '00')"),
              QStringLiteral("UPDATE {USERFILE} SET RECORDID = '00', RECORDID1 = '00'"), QStringLiteral("DELETE FROM {USERFILE}"),
              QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = '01111'"),
              QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE, MNUTYPE) VALUES ('A99', 'X', 'EVE', '01111', '0')"),
              QStringLiteral("DELETE FROM {CLNTSEC}"), QStringLiteral("INSERT INTO {VOUUSERFILE} (USERID, GROUPDES) VALUES ('EVE', 'ALL')"),
              QStringLiteral("UPDATE {OPBALUSERFILE} SET USERID = 'EVE'"), QStringLiteral("DELETE FROM {MNUFILE}"),
              QStringLiteral("UPDATE {MASTER_LOG} SET LOG_USER = 'X'"), QStringLiteral("DELETE FROM {MASTER_LOG}"),
              QStringLiteral("DELETE FROM {MASTER_LOG_DETAIL}"), QStringLiteral("UPDATE {USER_ACTIVITY_LOG} SET LOG_USER = 'X'"),
              QStringLiteral("DELETE FROM {SESSION_INFO}"), QStringLiteral("TRUNCATE {MASTER_LOG}"),
              QStringLiteral("ALTER TABLE {CUPARTYMST} DISABLE TRIGGER ALL"), QStringLiteral("DROP TABLE {MASTER_LOG}"),
              QStringLiteral("ALTER TABLE {USERFILE} DISABLE ROW LEVEL SECURITY")})
            QVERIFY2(refused(*op, sql), qPrintable(QStringLiteral("the operator's role ran: ") + sql));
        for (const QString &sql : {QStringLiteral("SELECT PASSWRD1 FROM {USERFILE} WHERE USERID = 'ADMIN'"),
                                   QStringLiteral("UPDATE {MASTER_LOG} SET LOG_USER = 'X'"), QStringLiteral("DELETE FROM {MASTER_LOG}"),
                                   QStringLiteral("DELETE FROM {SESSION_INFO}"), QStringLiteral("TRUNCATE {MASTER_LOG_DETAIL}")})
            QVERIFY2(refused(*keeper, sql), qPrintable(QStringLiteral("the administrator's role ran: ") + sql));
        // A password she knows reaches no one's row but that of the user
        // her session is logged in as.
        QCOMPARE(op->exec(QStringLiteral("UPDATE {USERFILE} SET PASSWRD1 = ? WHERE USERID = 'ADMIN'"), {known}), 0);
        UserDetail anita;
        anita.loginName = QStringLiteral("ANITA");
        anita.userName = QStringLiteral("Anita");
        anita.password = QStringLiteral("ANITA1A");
        QCOMPARE(saveUser(*keeper, anita), SaveUserOutcome::Created);
        QCOMPARE(runLogin(*op, QStringLiteral("ANITA"), QStringLiteral("ANITA1A"), test::testMachine()).outcome, LoginOutcome::Ok);
        QCOMPARE(op->exec(QStringLiteral("UPDATE {USERFILE} SET PASSWRD1 = ? WHERE USERID = 'ADMIN'"), {known}), 0);
        QCOMPARE(op->exec(QStringLiteral("UPDATE {USERFILE} SET PASSWRD1 = ? WHERE USERID = 'ANITA'"), {known}), 1);
        QCOMPARE(owner->scalar(QStringLiteral("SELECT PASSWRD1 FROM {USERFILE} WHERE USERID = 'ADMIN'")).toString(), hash);
        // The owner's functions tell a password's settings, never the password.
        const schema::SignInCalls calls = schema::signInCalls(*op);
        const QStringList settings = op->texts(calls.settings, {QStringLiteral("ADMIN")});
        QCOMPARE(settings, QStringList{passwordSettings(hash)});
        QVERIFY(!settings.first().contains(hash.section(QLatin1Char('$'), 3)));
        QVERIFY(op->scalar(calls.attempt, {QStringLiteral("ADMIN"), known}).isNull());
        QVERIFY(op->scalar(calls.signIn, {QStringLiteral("ADMIN"), known}).isNull());
        QCOMPARE(op->exec(QStringLiteral("UPDATE {USERFILE} SET MACHINEIP = NULL")), 0); // signed out by the miss
        // The trail takes the operator's changes and keeps every row.
        op->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('OPR1', 'OPERATOR ROW')"));
        QCOMPARE(rowsOf("MASTER_LOG"), logRows + 1);

        // The backup, which holds every row, is the owner's to make.
        utilities::BackupRequest backup;
        backup.folder = c.home.path();
        backup.name = QStringLiteral("company");
        QVERIFY_THROWS_EXCEPTION(Refusal, utilities::planBackup(*keeper, backup));
        QCOMPARE(utilities::planBackup(*owner, backup).datFile, QDir(c.home.path()).filePath(QStringLiteral("company.dat")));

        // Made again by the upgrade, a table of rights stays the
        // administrators' and any other the operators' too.
        op.reset();
        keeper.reset();
        owner->exec(QStringLiteral("DROP TABLE {CLNTSEC}"));
        owner->exec(QStringLiteral("DROP TABLE {COLOR}"));
        QVERIFY(createCompany(c.spec).contains(QStringLiteral("ready")));
        op = c.as(c.anita);
        keeper = c.as(c.ravi);
        QVERIFY(refused(*op, QStringLiteral("INSERT INTO {CLNTSEC} (USERID, ITAXNO) VALUES ('ANITA', 'T')")));
        QCOMPARE(keeper->exec(QStringLiteral("INSERT INTO {CLNTSEC} (USERID, ITAXNO) VALUES ('ANITA', 'T')")), 1);
        QCOMPARE(op->exec(QStringLiteral("INSERT INTO {COLOR} (CLR, FLAG) VALUES ('&HEFFDD0', 'Y')")), 1);
        QVERIFY(refused(*op, QStringLiteral("SELECT PASSWRD1 FROM {USERFILE}")));
    }

    // The user and rights windows used from an operator's own role wrote
    // where the program's administrator may; now their rules refuse before
    // anything is written, naming the group that keeps users and rights, and
    // save from an administrator's role. The operator's role logs in, changes
    // its user's own password and no other, logs out, and checks the
    // administrator's password for the position merger, reading no password.
    void usersAndRightsAreKeptByTheAdministratorsGroup()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP("the groups of a company need PostgreSQL and a test role that may make roles (scripts/with-postgres)");
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita), keeper = c.as(c.ravi);
        UserDetail anita;
        anita.loginName = QStringLiteral("ANITA");
        anita.userName = QStringLiteral("Anita");
        anita.password = QStringLiteral("ANITA1A");
        const QList<RightsRow> rows = loadRights(*owner, QStringLiteral("ADMIN"), QStringLiteral("A"));
        QVERIFY(!rows.isEmpty());
        const std::array<bool, ClientFieldCount> fields{};
        const QList<QPair<const char *, std::function<void(db::Database &)>>> rules{
            {"save a user", [&](db::Database &db) { saveUser(db, anita); }},
            {"save menu rights", [&](db::Database &db) { saveRights(db, QStringLiteral("ADMIN"), rows); }},
            {"copy menu rights", [&](db::Database &db) { copyRights(db, QStringLiteral("ADMIN"), QStringLiteral("ANITA")); }},
            {"lock an entry for all", [&](db::Database &db) { lockForAllUsers(db, QStringLiteral("A01"), QStringLiteral("0")); }},
            {"save an entry for all", [&](db::Database &db) { saveForAllUsers(db, QStringLiteral("A01"), QStringLiteral("0"), QStringLiteral("01111")); }},
            {"save client fields", [&](db::Database &db) { saveClientFields(db, QStringLiteral("ANITA"), fields); }},
            {"copy client fields", [&](db::Database &db) { copyClientFields(db, QStringLiteral("ANITA"), QStringLiteral("ALL")); }},
            {"grant account groups", [&](db::Database &db) { masters::saveGroupGrants(db, masters::GroupRight::VoucherEntry, QStringLiteral("ANITA"), {}, QStringLiteral("00")); }},
            {"clear a machine mark", [&](db::Database &db) { clearMachineMark(db, QStringLiteral("ANITA")); }},
            {"delete a user", [&](db::Database &db) { deleteUser(db, QStringLiteral("ANITA")); }},
        };
        const QString before = rightsRows(*owner);
        for (const auto &[what, rule] : rules) {
            try {
                rule(*op);
                QFAIL(qPrintable(QStringLiteral("the operator's role could ") + QLatin1String(what)));
            } catch (const Refusal &r) {
                QVERIFY2(r.text().contains(QStringLiteral("only by members of the database group %1").arg(c.admins))
                             && r.text().contains(QStringLiteral("your database role %1").arg(c.anita)),
                         qPrintable(r.text()));
            }
            QCOMPARE(rightsRows(*owner), before);
        }
        for (const auto &[what, rule] : rules) {
            if (QByteArrayView(what) == "delete a user")
                break;
            rule(*keeper);
            // the new user's entries are there for the administrator to open, all closed
            if (QByteArrayView(what) == "save a user")
                QCOMPARE(owner->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUMNUFILE} WHERE USERID = 'ANITA' AND SECTYPE = '10000'")).toLongLong(),
                         owner->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUMNUFILE} WHERE USERID = 'ADMIN'")).toLongLong());
        }
        QVERIFY(rightsRows(*owner) != before);
        // Each change left its row, naming the administrator's role, and the
        // refused ones none (the machine mark was clear already).
        const auto byRavi = [&](const char *topic) { return QString(QLatin1String(topic) + QLatin1Char(' ') + c.ravi); };
        QCOMPARE(owner->texts(QStringLiteral("SELECT LOG_TOPIC || ' ' || DB_ROLE FROM {USER_ACTIVITY_LOG} WHERE LOG_TOPIC NOT LIKE 'LOGIN%' "
                                             "ORDER BY LOG_ID")),
                 (QStringList{byRavi("USER_CREATED"), byRavi("RIGHTS_CHANGED"), byRavi("RIGHTS_COPIED"), byRavi("RIGHTS_CHANGED"),
                              byRavi("RIGHTS_CHANGED"), byRavi("RIGHTS_CHANGED"), byRavi("RIGHTS_COPIED"), byRavi("RIGHTS_CHANGED")}));

        const MachineId machine = test::testMachine();
        QCOMPARE(runLogin(*op, QStringLiteral("ANITA"), QStringLiteral("WRONG1A"), machine).outcome, LoginOutcome::Invalid);
        const LoginResult in = runLogin(*op, QStringLiteral("ANITA"), QStringLiteral("ANITA1A"), machine);
        QCOMPARE(in.outcome, LoginOutcome::Ok);
        QCOMPARE(in.rights.disabledEntries.size(), ApplyMenuRights(*owner, menuEntries(), QStringLiteral("ANITA")).disabledEntries.size());
        QCOMPARE(machineMark(*owner, QStringLiteral("ANITA")), machine.address());
        QCOMPARE(changeOwnPassword(*op, QStringLiteral("ANITA"), QStringLiteral("NEW123A"), QStringLiteral("NEW123A")),
                 PasswordChangeOutcome::Changed);
        QVERIFY(verifyPassword(QStringLiteral("NEW123A"),
                               owner->scalar(QStringLiteral("SELECT PASSWRD1 FROM {USERFILE} WHERE USERID = 'ANITA'")).toString()));
        const QString admin = owner->scalar(QStringLiteral("SELECT PASSWRD1 FROM {USERFILE} WHERE USERID = 'ADMIN'")).toString();
        QVERIFY_THROWS_EXCEPTION(Refusal, changeOwnPassword(*op, QStringLiteral("ADMIN"), QStringLiteral("KNOWN1A"), QStringLiteral("KNOWN1A")));
        QCOMPARE(owner->scalar(QStringLiteral("SELECT PASSWRD1 FROM {USERFILE} WHERE USERID = 'ADMIN'")).toString(), admin);
        writeLogout(*op, QStringLiteral("ANITA"), machine);
        QCOMPARE(machineMark(*owner, QStringLiteral("ANITA")), QString());
        QVERIFY(administratorPasswordMatches(*op, QStringLiteral("SERVE1A")));
        QVERIFY(!administratorPasswordMatches(*op, QStringLiteral("SERVE1B")));
        QVERIFY(administratorPasswordMatches(*owner, QStringLiteral("SERVE1A")));
    }

    // The company selection completed the older user table before the login
    // converted it, so the conversion never ran: its users could not log in
    // and their clear-text passwords stayed. Through the list and the login.
    void olderUserTableLogsInThroughTheCompanyList()
    {
        QTemporaryDir home;
        const QByteArray old = qgetenv("KOVRA_HOME");
        qputenv("KOVRA_HOME", home.path().toUtf8());
        createDemoCompany(home.path(), QStringLiteral("DEMO12A"));
        {
            db::DataSource source;
            source.path = QDir(home.path()).filePath(QStringLiteral("demo.db"));
            auto db = db::Database::open(source, {}, QStringLiteral("KOVRA"));
            db->exec(QStringLiteral("DROP TABLE {USERFILE}"));
            db->exec(QStringLiteral("CREATE TABLE {USERFILE} (USERID VARCHAR(20), USERNAME VARCHAR(50), PASSWRD VARCHAR(20), "
                                    "RECORDID VARCHAR(2))"));
            db->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, USERNAME, PASSWRD, RECORDID) VALUES ('OLDHAND', 'Old Hand', "
                                    "'old123', '00')"));
        }
        ScopedRecorder rec;
        Driver d;
        d.user = QStringLiteral("OLDHAND");
        d.password = QStringLiteral("OLD123");
        auto runner = d.install();
        {
            Main m;
            m.startUp();
            // (what the opening brought up is told)
            QCOMPARE(rec.shown.size(), 1);
            QVERIFY2(rec.last().startsWith(QStringLiteral("The company \"Kovra Demo Company\" was brought up to this version of the "
                                                          "program as it opened:\n")),
                     qPrintable(rec.last()));
            QCOMPARE(m.session().LoginUser, QStringLiteral("OLDHAND"));
            QVERIFY(m.session().db().scalar(QStringLiteral("SELECT PASSWRD FROM {USERFILE} WHERE USERID = 'OLDHAND'")).isNull());
            QCOMPARE(m.session().db().scalar(QStringLiteral("SELECT RECORDID1 FROM {USERFILE} WHERE USERID = 'OLDHAND'")).toString(),
                     QStringLiteral("00"));
        }
        qputenv("KOVRA_HOME", old);
    }

    void olderUserTableIsConverted()
    {
        test::TestDb t(test::TestDb::Start::Empty);
        t->exec(QStringLiteral("CREATE TABLE {USERFILE} (USERID VARCHAR(20), USERNAME VARCHAR(50), PASSWRD VARCHAR(20), "
                               "RECORDID VARCHAR(2))"));
        t->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, USERNAME, PASSWRD, RECORDID) VALUES "
                               "('OLDHAND', 'Old Hand', 'old123', '00'), ('NOPASS', 'No Pass', NULL, NULL)"));
        prepareUserTables(t.db());
        auto q = t->query(QStringLiteral("SELECT USERID, PASSWRD, PASSWRD1, RECORDID1 FROM {USERFILE} ORDER BY USERID"));
        QVERIFY(q.next());
        QCOMPARE(q.text(0), QStringLiteral("NOPASS"));
        QVERIFY(q.isNull(2));
        QVERIFY(q.next());
        QCOMPARE(q.text(0), QStringLiteral("OLDHAND"));
        // the password now lives only in hashed form, and as capitals
        QVERIFY(q.isNull(1));
        QVERIFY(verifyPassword(QStringLiteral("OLD123"), q.text(2)));
        QCOMPARE(q.text(3), QStringLiteral("00"));
    }

    void autoLoginFromDbIni()
    {
        ShellFixture f;
        qputenv("KOVRA_TEST_OPER_PASSWORD", "OPER12A");
        QFile ini(QDir(f.home()).filePath(QStringLiteral("db.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("OPER\nTEST_OPER_PASSWORD\n");
        ini.close();
        ScopedRecorder rec;
        Driver d;
        d.other = nullptr;
        ui::ScopedModalRunner runner([&](QDialog &dlg) -> int {
            if (auto *list = qobject_cast<DbList *>(&dlg))
                return openFirstCompany(*list);
            auto *form = qobject_cast<login *>(&dlg);
            form->tryAutoLogin();
            return form->result();
        });
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        qunsetenv("KOVRA_TEST_OPER_PASSWORD");
        QCOMPARE(m.session().LoginUser, QStringLiteral("OPER"));
        QVERIFY(rec.shown.isEmpty());
        // one line fills nothing
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("OPER\n");
        ini.close();
        QVERIFY(!readDbIni(ini.fileName()));
        // a missing file is made empty
        QVERIFY(ini.remove());
        QVERIFY(!readDbIni(ini.fileName()));
        QVERIFY(QFile::exists(ini.fileName()));
    }

    // The login filled in from db.ini, held up by another session (the users'
    // table locked, the company file written), stood still without a word
    // until the holder ended or the wait gave up. It says in the login
    // window whom it waits for, the window painting meanwhile, as LOGIN does.
    void aLoginFromDbIniThatWaitsSaysSo()
    {
        ShellFixture f;
        qputenv("KOVRA_TEST_OPER_PASSWORD", "OPER12A");
        const auto unset = qScopeGuard([] { qunsetenv("KOVRA_TEST_OPER_PASSWORD"); });
        QFile ini(QDir(f.home()).filePath(QStringLiteral("db.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("OPER\nTEST_OPER_PASSWORD\n");
        ini.close();
        ScopedRecorder rec;
        std::unique_ptr<test::HoldingOperator> other;
        QStringList seen;
        ui::ScopedModalRunner runner([&](QDialog &dlg) -> int {
            if (auto *list = qobject_cast<DbList *>(&dlg))
                return openFirstCompany(*list);
            auto *form = qobject_cast<login *>(&dlg);
            other = std::make_unique<test::HoldingOperator>(f.t, QStringLiteral("holdTheUsers"));
            if (!other->holds())
                return QDialog::Rejected;
            auto *waiting = form->findChild<QLabel *>(QStringLiteral("DayWait"));
            QTimer look;
            look.setInterval(100);
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (!waiting->isHidden())
                    seen << waiting->text();
                if (seen.size() == 3)
                    other->letGo();
            });
            look.start();
            form->tryAutoLogin();
            return form->result();
        });
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        QVERIFY(other);
        QVERIFY2(other->ended(), qPrintable(other->output()));
        QVERIFY2(m.session().LoginUser == QLatin1String("OPER"), qPrintable(rec.texts().join(QLatin1Char('|'))));
        QVERIFY2(seen.size() >= 3, qPrintable(rec.texts().join(QLatin1Char('|'))));
        const QString told = test::TestDb::onPostgres() ? QStringLiteral("Waiting: the table USERFILE is held by role ")
                                                  : QStringLiteral("Waiting: the company file is being written by ");
        for (const QString &text : std::as_const(seen))
            QVERIFY2(text.startsWith(told), qPrintable(text));
        QVERIFY(rec.shown.isEmpty());
    }

    // A login held up past its wait by another session (a table the
    // sign-in writes locked, the company file written) showed the server's
    // raw error (55P03 after the sign-in's own 3 s) and the program ended.
    // It gives up in words, as every run does, and the window stays for
    // another LOGIN, which goes through once the holder has ended.
    void aLoginHeldUpPastItsWaitSaysSoAndStaysOpen()
    {
        ShellFixture f;
        db::setLockWait(1000);
        const auto restore = qScopeGuard([] { db::setLockWait(30000); });
        ScopedRecorder rec;
        std::unique_ptr<test::HoldingOperator> other;
        bool rejected = false;
        ui::ScopedModalRunner runner([&](QDialog &dlg) -> int {
            if (auto *list = qobject_cast<DbList *>(&dlg))
                return openFirstCompany(*list);
            auto *form = qobject_cast<login *>(&dlg);
            QObject::connect(form, &QDialog::rejected, [&] { rejected = true; });
            other = std::make_unique<test::HoldingOperator>(f.t, QStringLiteral("holdTheUsers"));
            if (!other->holds())
                return QDialog::Rejected;
            QTest::keyClicks(form->Text1, QStringLiteral("oper"));
            form->Text2->setText(QStringLiteral("OPER12A"));
            form->Command2->click();
            if (rejected || !other->ended())
                return QDialog::Rejected;
            form->Command2->click();
            return form->result();
        });
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        QVERIFY(other);
        QVERIFY2(!rejected, qPrintable(rec.texts().join(QLatin1Char('|'))));
        QCOMPARE(rec.texts().size(), 1);
        const QString told = rec.texts().first();
        QVERIFY2(told.startsWith(test::TestDb::onPostgres() ? QStringLiteral("The table USERFILE is still held by role ")
                                                            : QStringLiteral("The company file is still being written by ")),
                 qPrintable(told));
        QVERIFY2(!told.contains(QLatin1String("ERROR")), qPrintable(told));
        QCOMPARE(m.session().LoginUser, QStringLiteral("OPER"));
    }
};

KOVRA_TEST(CompanyLoginTest)
#include "CompanyLoginTest.moc"
