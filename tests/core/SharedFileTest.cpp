#include "TestMain.h"

#include "core/Settings.h"
#include "core/SharedFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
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

constexpr unsigned kGroup = 54320, kFirst = 54321, kSecond = 54322, kOwner = 54323;

// A child of the operator's: what the import question adds for the file
// args[1] ("question"), or what the mail upload says of the folder args[1]
// ("upload"), told to the test.
int toldOf(const QStringList &args)
{
    const QString said = args.value(0) == QLatin1String("question") ? anotherWriterOf(args.value(1))
                                                                     : untrustedFolderProblem(QStringLiteral("the upload folder"), args.value(1));
    test::tell(said);
    return 0;
}

} // namespace

KOVRA_CHILD(toldOf, toldOf)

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
    // file is, is said unless both the file and its folder are the
    // operator's own, root's or the installation owner's: a file whose owner
    // also owned its folder was taken for the installation's, so that an
    // operator's own folder, named as an exchange's import folder, passed
    // their file off as the installation's.
    void aFileOfAnotherUserIsNamed_data()
    {
        QTest::addColumn<unsigned>("fileOwner");
        QTest::addColumn<unsigned>("me");
        QTest::addColumn<unsigned>("folderOwner");
        QTest::addColumn<unsigned>("installation");
        QTest::addColumn<bool>("named");
        QTest::newRow("the operator's own in the owner's folder") << 54321u << 54321u << 54323u << 54323u << false;
        QTest::newRow("root's in the owner's folder") << 0u << 54321u << 54323u << 54323u << false;
        QTest::newRow("the installation owner's") << 54323u << 54321u << 54323u << 54323u << false;
        QTest::newRow("another operator's in the owner's folder") << 54322u << 54321u << 54323u << 54323u << true;
        QTest::newRow("another operator's in root's folder") << 54322u << 54321u << 0u << 54323u << true;
        QTest::newRow("an operator's, to root") << 54322u << 0u << 0u << 0u << true;
        QTest::newRow("the operator's own in root's folder") << 54321u << 54321u << 0u << 54323u << false;
        QTest::newRow("the operator's own in their own folder") << 54321u << 54321u << 54321u << 54323u << false;
        QTest::newRow("another operator's in their own folder was the installation's")
            << 54322u << 54321u << 54322u << 54323u << true;
        QTest::newRow("root's in another operator's folder") << 0u << 54321u << 54322u << 54323u << true;
        QTest::newRow("the owner's in another operator's folder") << 54323u << 54321u << 54322u << 54323u << true;
        QTest::newRow("the operator's own in another operator's folder") << 54321u << 54321u << 54322u << 54323u << true;
    }
    void aFileOfAnotherUserIsNamed()
    {
        QFETCH(unsigned, fileOwner);
        QFETCH(unsigned, me);
        QFETCH(unsigned, folderOwner);
        QFETCH(unsigned, installation);
        QFETCH(bool, named);
        QCOMPARE(writtenByAnotherUser(fileOwner, me, folderOwner, installation), named);
    }

    // What the operator 54321's import question adds for a file of `fileOwner`
    // in a folder of `folderOwner` (through a link to it, with `link`), the
    // program folder the installation owner 54323's; and what the mail
    // upload says of that folder (and of a folder yet to be made in it).
    void whoseFileAndFolderAnOperatorIsTold_data()
    {
        QTest::addColumn<unsigned>("folderOwner");
        QTest::addColumn<unsigned>("fileOwner");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("question"); // %1 the file's owner, %2 the folder's, %3 the folder, %4 when written
        QTest::addColumn<bool>("uploadRefused");
        QTest::newRow("another operator's file in their own folder")
            << kSecond << kSecond << false << "The file is not yours: it was written by %1 at %4 in %3, a folder of %2's." << true;
        QTest::newRow("the same through a link to that folder")
            << kSecond << kSecond << true << "The file is not yours: it was written by %1 at %4 in %3, a folder of %2's." << true;
        QTest::newRow("root's file in another operator's folder")
            << kSecond << 0u << false << "The file lies in %3, a folder of %2's, who may have put it there: it was written by %1 at %4."
            << true;
        QTest::newRow("the operator's own file in another operator's folder")
            << kSecond << kFirst << true << "The file lies in %3, a folder of %2's, who may have put it there: it was written by %1 at %4."
            << true;
        QTest::newRow("another operator's file in the owner's folder")
            << kOwner << kSecond << false << "The file is not yours: it was written by %1 at %4." << false;
        QTest::newRow("the operator's own in their own folder") << kFirst << kFirst << false << "" << false;
        QTest::newRow("root's in root's folder") << 0u << 0u << false << "" << false;
        QTest::newRow("the owner's in the owner's folder, through a link") << kOwner << kOwner << true << "" << false;
        QTest::newRow("root's in the owner's folder") << kOwner << 0u << false << "" << false;
    }
    void whoseFileAndFolderAnOperatorIsTold()
    {
        QFETCH(unsigned, folderOwner);
        QFETCH(unsigned, fileOwner);
        QFETCH(bool, link);
        QFETCH(QString, question);
        QFETCH(bool, uploadRefused);
        if (::geteuid() != 0)
            QSKIP("the files and folders of other users are made by root");
        // where the operator's child reaches, whatever TMPDIR is
        test::FolderForOthers dir;
        if (!dir.isValid())
            QSKIP(qPrintable(dir.whyNot()));
        const QString home = dir.filePath(QStringLiteral("kovra")), folder = dir.filePath(QStringLiteral("in"));
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(folder));
        QCOMPARE(::chown(QFile::encodeName(home).constData(), kOwner, kGroup), 0);
        const QString file = folder + QStringLiteral("/X_17062025_41207.TXT");
        write(file, "trades\n");
        setMode(file, 0644);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime(QDate(2025, 6, 16), QTime(19, 36, 55)), QFileDevice::FileModificationTime));
        f.close();
        QCOMPARE(::chown(QFile::encodeName(file).constData(), fileOwner, kGroup), 0);
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), folderOwner, kGroup), 0);
        // the import folder an operator named: the folder itself, or a link to it
        QString named = folder;
        if (link) {
            named = dir.filePath(QStringLiteral("import"));
            QVERIFY(QFile::link(folder, named));
        }
        const auto told = [&](const QString &what, const QString &path) {
            QString said;
            const int rc = test::runChildAs(kFirst, kGroup, {QStringLiteral("toldOf"), what, path}, &said,
                                            {QStringLiteral("KOVRA_HOME=") + home});
            return rc == 0 ? said : QStringLiteral("exit %1: %2").arg(rc).arg(said);
        };
        QString expected = question;
        expected.replace(QStringLiteral("%1"), userName(fileOwner))
            .replace(QStringLiteral("%2"), userName(folderOwner))
            .replace(QStringLiteral("%3"), folder)
            .replace(QStringLiteral("%4"), QStringLiteral("16-06-2025 19:36:55"));
        QCOMPARE(told(QStringLiteral("question"), named + QStringLiteral("/X_17062025_41207.TXT")), expected);
        for (const QString &upload : QStringList{named, named + QStringLiteral("/CONTRACT_NOTE/16062025")}) {
            const QString said = told(QStringLiteral("upload"), upload);
            if (!uploadRefused) {
                QCOMPARE(said, QString());
                continue;
            }
            QCOMPARE(said, QStringLiteral("The clients' documents are not written in the upload folder %1: the folder %2 belongs to %3, "
                                          "not to you, root or %4, the installation's owner, and %3 may remove or replace any "
                                          "document put in it. Name a folder of yours, root's or %4's.")
                               .arg(upload, folder, userName(folderOwner), userName(kOwner)));
        }
    }

    // The folders above the upload folder count as well: the owner of one
    // may rename any folder in it and put another in its place.
    void anUploadFolderInAFolderOfAnotherIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("the folders of other users are made by root");
        test::FolderForOthers dir;
        if (!dir.isValid())
            QSKIP(qPrintable(dir.whyNot()));
        const QString theirs = dir.filePath(QStringLiteral("theirs")), mine = theirs + QStringLiteral("/mine");
        QVERIFY(QDir().mkpath(mine));
        QCOMPARE(::chown(QFile::encodeName(theirs).constData(), kSecond, kGroup), 0);
        QCOMPARE(::chown(QFile::encodeName(mine).constData(), kFirst, kGroup), 0);
        QString said;
        QCOMPARE(test::runChildAs(kFirst, kGroup, {QStringLiteral("toldOf"), QStringLiteral("upload"), mine}, &said,
                                  {QStringLiteral("KOVRA_HOME=") + dir.path()}),
                 0);
        QVERIFY2(said.startsWith(QStringLiteral("The clients' documents are not written in the upload folder %1: the folder %2 belongs "
                                                "to %3, not to you or root,")
                                     .arg(mine, theirs, userName(kSecond))),
                 qPrintable(said));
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
