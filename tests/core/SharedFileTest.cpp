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
    void whoMayReplaceTheFile_data()
    {
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("throughALink"); // the file named through a link in a folder of the owner's alone
        QTest::addColumn<QString>("problem");   // empty: the file is used
        QTest::addColumn<bool>("folderOfAnother"); // the folder given to another user (as root)
        QTest::newRow("the owner's alone") << 0600 << 0700 << false << QString() << false;
        QTest::newRow("read by everyone in a folder written by its owner") << 0644 << 0755 << false << QString() << false;
        QTest::newRow("read by the group in a sticky shared folder") << 0640 << 03770 << false << QString() << false;
        QTest::newRow("written by the group") << 0660 << 0700 << false << "may be written by the members of its group besides its owner (mode 0660)" << false;
        QTest::newRow("written by everyone") << 0646 << 0700 << false << "may be written by every user besides its owner (mode 0646)" << false;
        QTest::newRow("in a folder the group writes without the sticky bit")
            << 0640 << 02770 << false << "can be removed and replaced by the members of its group: its folder" << false;
        QTest::newRow("in a folder everyone writes without the sticky bit") << 0644 << 0777 << false
                                                                           << "can be removed and replaced by every user" << false;
        QTest::newRow("the link's target in a folder the group writes")
            << 0640 << 02770 << true << "can be removed and replaced by the members of its group: its folder" << false;
        QTest::newRow("the link's target in a sticky folder") << 0640 << 03770 << true << QString() << false;
        QTest::newRow("in a sticky folder of another user") << 0640 << 01755 << false << "belongs to someone else than the file's owner and root" << true;
    }
    void whoMayReplaceTheFile()
    {
        QFETCH(bool, folderOfAnother);
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QFETCH(bool, throughALink);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString shared = dir.filePath(QStringLiteral("shared")), file = shared + QStringLiteral("/kovra.conf");
        QVERIFY(QDir().mkpath(shared));
        write(file, "[general]\n");
        setMode(file, mode_t(fileMode));
        setMode(shared, mode_t(folderMode));
        if (folderOfAnother) {
            if (geteuid() != 0)
                QSKIP("a folder of another user needs root to give it away");
            QCOMPARE(::chown(QFile::encodeName(shared).constData(), 65534, gid_t(-1)), 0);
        }
        QString named = file;
        if (throughALink) {
            named = dir.filePath(QStringLiteral("kovra.conf"));
            QVERIFY(QFile::link(file, named));
        }
        const QString said = sharedFileProblem(named);
        if (problem.isEmpty()) {
            QCOMPARE(said, QString());
            return;
        }
        QVERIFY2(said.contains(problem), qPrintable(said));
        // the file and, for a folder, the folder are named
        QVERIFY2(said.startsWith(named) || said.startsWith(QFileInfo(file).canonicalFilePath()), qPrintable(said));
        if (said.contains(QLatin1String("folder")))
            QVERIFY2(said.contains(QFileInfo(shared).fileName() + QLatin1Char(' ')), qPrintable(said));
        setMode(shared, 0700);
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
