#include "TestMain.h"

#include "core/Settings.h"
#include "core/SharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace kovra;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void setMode(const QString &path, mode_t mode) { QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0); }

} // namespace

// The settings file and the company list are read by every operator's
// program from a shared folder: one that another operator could write, or
// remove and put back with other contents, was used as it stood.
class SharedFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row that gives a file, link or folder to another user (65534, or
    // 54322 for an operator) runs as root; else all are the test user's. A
    // file another operator put in the sticky shared folder under a name not
    // yet taken (the sticky bit stops only the replacing of a file) was used
    // without a word.
    void whoMayReplaceTheFile_data()
    {
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        // the file named through a link: "beside" it, in a folder of the test
        // user's; "inside" the folder, to the file in a folder beside it
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("problem");      // empty: the file is used
        QTest::addColumn<bool>("folderOfAnother"); // the folder given to 65534 (nobody)
        QTest::addColumn<int>("owner");            // of the file, and of a link inside; -1: the test user
        QTest::newRow("the owner's alone") << 0600 << 0700 << "" << QString() << false << -1;
        QTest::newRow("read by everyone in a folder written by its owner") << 0644 << 0755 << "" << QString() << false << -1;
        QTest::newRow("read by the group in a sticky shared folder") << 0640 << 03770 << "" << QString() << false << -1;
        QTest::newRow("written by the group") << 0660 << 0700 << "" << "may be written by the members of its group besides its owner (mode 0660)"
                                              << false << -1;
        QTest::newRow("written by everyone") << 0646 << 0700 << "" << "may be written by every user besides its owner (mode 0646)" << false << -1;
        QTest::newRow("in a folder the group writes without the sticky bit")
            << 0640 << 02770 << "" << "can be removed and replaced by the members of its group: its folder" << false << -1;
        QTest::newRow("in a folder everyone writes without the sticky bit") << 0644 << 0777 << ""
                                                                           << "can be removed and replaced by every user" << false << -1;
        QTest::newRow("the link's target in a folder the group writes")
            << 0640 << 02770 << "beside" << "can be removed and replaced by the members of its group: its folder" << false << -1;
        QTest::newRow("the link's target in a sticky folder") << 0640 << 03770 << "beside" << QString() << false << -1;
        // the folder's owner may replace anything in it: what root or they put there is the installation's
        QTest::newRow("root's file in a sticky folder of another user") << 0640 << 01755 << "" << QString() << true << -1;
        QTest::newRow("a third user's file in a folder of another")
            << 0640 << 0755 << "" << "belongs to 54322, not to root or " << true << 54322;
        QTest::newRow("another operator's file in the sticky shared folder")
            << 0644 << 03770 << "" << "belongs to 54322, not to root: another user may have put it in its folder" << false << 54322;
        QTest::newRow("another operator's link in the sticky shared folder")
            << 0644 << 03770 << "inside" << "belongs to 54322, not to root: another user may have put it in its folder" << false << 54322;
        QTest::newRow("root's link to a file of the owner of its folder") << 0644 << 0755 << "beside" << QString() << true << 65534;
    }
    void whoMayReplaceTheFile()
    {
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QFETCH(QString, link);
        QFETCH(QString, problem);
        QFETCH(bool, folderOfAnother);
        QFETCH(int, owner);
        if ((folderOfAnother || owner >= 0) && geteuid() != 0)
            QSKIP("a file or folder of another user needs root to give it away");
        QTemporaryDir dir;
        const QString shared = dir.filePath(QStringLiteral("shared")), beside = dir.filePath(QStringLiteral("beside"));
        QVERIFY(QDir().mkpath(shared) && QDir().mkpath(beside));
        // the file, and the name it is read by
        QString file = shared + QStringLiteral("/kovra.conf"), named = file;
        if (link == QLatin1String("beside"))
            named = beside + QStringLiteral("/kovra.conf");
        if (link == QLatin1String("inside"))
            file = beside + QStringLiteral("/kovra.conf");
        write(file, "[general]\n");
        setMode(file, mode_t(fileMode));
        if (!link.isEmpty())
            QVERIFY(QFile::link(file, named));
        if (owner >= 0) {
            QCOMPARE(::chown(QFile::encodeName(file).constData(), uid_t(owner), gid_t(-1)), 0);
            if (link == QLatin1String("inside"))
                QCOMPARE(::lchown(QFile::encodeName(named).constData(), uid_t(owner), gid_t(-1)), 0);
        }
        setMode(shared, mode_t(folderMode));
        if (folderOfAnother)
            QCOMPARE(::chown(QFile::encodeName(shared).constData(), 65534, gid_t(-1)), 0);
        const QString said = sharedFileProblem(named);
        if (problem.isEmpty()) {
            QCOMPARE(said, QString());
            return;
        }
        QVERIFY2(said.contains(problem), qPrintable(said));
        // the file and, for a folder, the folder are named
        QVERIFY2(said.startsWith(named) || said.startsWith(QFileInfo(file).canonicalFilePath()), qPrintable(said));
        if (said.contains(QLatin1String("folder")))
            QVERIFY2(said.contains(shared + QLatin1Char(' ')) || said.contains(shared + QLatin1Char('.')), qPrintable(said));
        setMode(shared, 0700);
    }

    // A file another operator put in a shared folder under the name of the
    // next day's exchange file was imported as the operator's own. Whose a
    // file is, is said only when it is neither the operator's own, nor
    // root's, nor its folder owner's (the installation's).
    void aFileOfAnotherUserIsNamed_data()
    {
        QTest::addColumn<unsigned>("fileOwner");
        QTest::addColumn<unsigned>("me");
        QTest::addColumn<unsigned>("folderOwner");
        QTest::addColumn<bool>("named");
        QTest::newRow("the operator's own in the owner's folder") << 54321u << 54321u << 54323u << false;
        QTest::newRow("root's in the owner's folder") << 0u << 54321u << 54323u << false;
        QTest::newRow("the folder owner's") << 54323u << 54321u << 54323u << false;
        QTest::newRow("another operator's in the owner's folder") << 54322u << 54321u << 54323u << true;
        QTest::newRow("another operator's in root's folder") << 54322u << 54321u << 0u << true;
        QTest::newRow("an operator's, to root") << 54322u << 0u << 0u << true;
        QTest::newRow("the operator's own in root's folder") << 54321u << 54321u << 0u << false;
    }
    void aFileOfAnotherUserIsNamed()
    {
        QFETCH(unsigned, fileOwner);
        QFETCH(unsigned, me);
        QFETCH(unsigned, folderOwner);
        QFETCH(bool, named);
        QCOMPARE(writtenByAnotherUser(fileOwner, me, folderOwner), named);
    }

    void aMissingFileIsNoProblem() { QCOMPARE(sharedFileProblem(QStringLiteral("/nonexistent/kovra.conf")), QString()); }

    // No setting is read from a settings file the group may write, and the
    // program's start is refused, naming the file.
    void settingsAreNotReadFromAFileAnotherMayWrite()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("kovra.conf"));
        write(file, "[general]\nDbOperatorRoles=yes\n");
        qputenv("KOVRA_SETTINGS", file.toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("KOVRA_SETTINGS"); });
        setMode(file, 0640);
        QVERIFY(Settings::flag(QStringLiteral("DbOperatorRoles")));
        Settings::requireUsable();
        setMode(file, 0664);
        QVERIFY(!Settings::flag(QStringLiteral("DbOperatorRoles")));
        try {
            Settings::requireUsable();
            QFAIL("a settings file the group may write was taken");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("The settings file is not used: ") + file
                                                            + QStringLiteral(" may be written by the members of its group")),
                     e.what());
        }
    }
};

KOVRA_TEST(SharedFileTest)

#include "SharedFileTest.moc"
