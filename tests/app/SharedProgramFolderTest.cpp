#include "TestMain.h"

#include "app/CompanySelection.h"
#include "app/Login.h"
#include "app/forms/LoginForm.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kovra;
using namespace kovra::app;

namespace {

// A child that starts as the program does in the program folder of
// KOVRA_HOME, up to its login, and prints, a line each: the settings file's
// DocumentGroup, whether the settings file and the company list may be
// used (their refusals), the file of the automatic login and the user it
// fills in.
int startUpToTheLogin(const QStringList &)
{
    QStringList said;
    said << QStringLiteral("group: ") + Settings::value(QStringLiteral("DocumentGroup"));
    try {
        Settings::requireUsable();
        said << QStringLiteral("settings: used");
    } catch (const std::exception &e) {
        said << QStringLiteral("settings: ") + QString::fromUtf8(e.what());
    }
    try {
        said << QStringLiteral("list: %1 companies").arg(readCompanyList(programFile(QStringLiteral("dblist.dbl"))).size());
    } catch (const std::exception &e) {
        said << QStringLiteral("list: ") + QString::fromUtf8(e.what());
    }
    try {
        const auto autoLogin = readDbIni(login::autoLoginFile());
        said << QStringLiteral("login file: ") + login::autoLoginFile();
        said << QStringLiteral("login: ") + (autoLogin ? autoLogin->userId : QStringLiteral("none"));
    } catch (const std::exception &e) {
        said << QStringLiteral("login: ") + QString::fromUtf8(e.what());
    }
    std::fputs(qPrintable(said.join(QLatin1Char('\n'))), stderr);
    return 0;
}

unsigned ownerOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_uid) : ~0u;
}

QString loginOf(unsigned uid)
{
    const passwd *pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

} // namespace

KOVRA_CHILD(startUpToTheLogin, startUpToTheLogin)

// Two operators of one group start the program from the shared program
// folder of a server (root's or the owner's account's, set-group and sticky). The sticky bit keeps
// each from replacing the owner's files, but any operator may put a file
// there under a name not yet taken: the first to reach the login made
// db.ini there, and what they wrote in it filled every other operator's
// login; with the owner's kovra.conf or company list absent, one that an
// operator wrote was used by all.
class SharedProgramFolderTest : public QObject {
    Q_OBJECT

    static constexpr unsigned kGroup = 54320, kFirst = 54321, kSecond = 54322, kOwner = 54323;
    QTemporaryDir m_dir;
    QString m_shared;

    // What the operator's program says, line by line, at its start.
    QStringList startAs(unsigned uid)
    {
        QString said;
        const int rc = test::runChildAs(uid, kGroup, {QStringLiteral("startUpToTheLogin")}, &said,
                                        {QStringLiteral("KOVRA_HOME=") + m_shared});
        if (rc != 0)
            return {QStringLiteral("exit %1: %2").arg(rc).arg(said)};
        return said.split(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("two operators' users are made by root");
        m_shared = test::makeSharedProgramFolder(m_dir.path(), kGroup);
        QVERIFY(!m_shared.isEmpty());
    }
    void cleanup()
    {
        if (!m_shared.isEmpty())
            QDir(m_shared).removeRecursively();
    }

    // Each operator's db.ini is their own, in their own folder of the shared
    // one: what one writes in theirs, or in a db.ini of the shared folder,
    // fills no other operator's login.
    void eachOperatorsLoginReadsTheirOwnFile()
    {
        const QString first = m_shared + QLatin1Char('/') + loginOf(kFirst), second = m_shared + QLatin1Char('/') + loginOf(kSecond);
        QStringList said = startAs(kFirst);
        QVERIFY2(said.contains(QStringLiteral("login file: ") + first + QStringLiteral("/db.ini")), qPrintable(said.join(u'\n')));
        QVERIFY2(said.contains(QStringLiteral("login: none")), qPrintable(said.join(u'\n')));
        QCOMPARE(ownerOf(first + QStringLiteral("/db.ini")), kFirst); // made on the way, empty, in the first's own folder
        QCOMPARE(test::modeOf(first), 0700u);
        QVERIFY(!QFileInfo::exists(m_shared + QStringLiteral("/db.ini")));

        QVERIFY(test::writeFileAs(kFirst, kGroup, first + QStringLiteral("/db.ini"), "KIRAN\nKIRAN_PASSWORD\n", 0644));
        QVERIFY(test::writeFileAs(kFirst, kGroup, m_shared + QStringLiteral("/db.ini"), "KIRAN\nKIRAN_PASSWORD\n", 0644));
        said = startAs(kSecond);
        QVERIFY2(said.contains(QStringLiteral("login file: ") + second + QStringLiteral("/db.ini")), qPrintable(said.join(u'\n')));
        QVERIFY2(said.contains(QStringLiteral("login: none")), qPrintable(said.join(u'\n')));
        // the first one's own habit still works for them
        said = startAs(kFirst);
        QVERIFY2(said.contains(QStringLiteral("login: KIRAN")), qPrintable(said.join(u'\n')));
    }

    // The settings file and the company list are used only when root or the
    // folder's owner (the owner's account, which writes the company list)
    // owns them: one an operator put there is refused, naming it and its
    // owner, and no setting is read from it.
    void anOperatorsSettingsAndCompanyListAreRefused()
    {
        QCOMPARE(::chown(QFile::encodeName(m_shared).constData(), kOwner, kGroup), 0);
        QCOMPARE(test::modeOf(m_shared), 03770u);
        QVERIFY(test::writeFileAs(kSecond, kGroup, m_shared + QStringLiteral("/kovra.conf"), "[general]\nDocumentGroup=staff\n", 0644));
        QVERIFY(test::writeFileAs(kSecond, kGroup, m_shared + QStringLiteral("/dblist.dbl"), "Forged|forged.db|FORGED\n", 0644));
        const QString owned = QStringLiteral(" belongs to %1, not to root or %2, the folder's owner: another user may have put it in "
                                             "its folder %3.")
                                  .arg(loginOf(kSecond), loginOf(kOwner), m_shared);
        QStringList said = startAs(kFirst);
        QVERIFY2(said.contains(QStringLiteral("group: ")), qPrintable(said.join(u'\n')));
        QVERIFY2(said.filter(QStringLiteral("settings: The settings file is not used: ") + m_shared + QStringLiteral("/kovra.conf") + owned)
                         .size()
                     == 1,
                 qPrintable(said.join(u'\n')));
        QVERIFY2(said.filter(QStringLiteral("list: The company list is not used: ") + m_shared + QStringLiteral("/dblist.dbl") + owned)
                         .size()
                     == 1,
                 qPrintable(said.join(u'\n')));
        // nor by the one who wrote them
        said = startAs(kSecond);
        QVERIFY2(said.contains(QStringLiteral("group: ")) && said.filter(QStringLiteral("is not used")).size() == 2,
                 qPrintable(said.join(u'\n')));

        // the installation's own files, readable by the group, are used by
        // both: the settings file root's, the company list the owner's account's
        for (const QString &name : {QStringLiteral("kovra.conf"), QStringLiteral("dblist.dbl")})
            QVERIFY(QFile::remove(m_shared + QLatin1Char('/') + name));
        const auto write = [&](const QString &name, const QByteArray &bytes, unsigned owner) {
            QFile f(m_shared + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
            f.close();
            QCOMPARE(::chown(QFile::encodeName(f.fileName()).constData(), owner, kGroup), 0);
            QCOMPARE(::chmod(QFile::encodeName(f.fileName()).constData(), 0640), 0);
        };
        write(QStringLiteral("kovra.conf"), "[general]\nDocumentGroup=staff\n", 0);
        write(QStringLiteral("dblist.dbl"), "Kovra Demo Company|postgres:///kovra|DEMO\n", kOwner);
        for (const unsigned uid : {kFirst, kSecond}) {
            said = startAs(uid);
            QVERIFY2(said.contains(QStringLiteral("group: staff")) && said.contains(QStringLiteral("settings: used"))
                         && said.contains(QStringLiteral("list: 1 companies")),
                     qPrintable(said.join(u'\n')));
        }
    }
};

KOVRA_TEST(SharedProgramFolderTest)
#include "SharedProgramFolderTest.moc"
