#include "TestMain.h"

#include "core/DocumentFile.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kovra;

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

QString loginOf(uid_t uid)
{
    const passwd *pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

} // namespace

// The files a run writes under a name of the program's own go to a folder of
// the operator's own inside a folder of another (a shared program folder),
// and to the folder itself where it is the operator's.
class ProgramFolderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFolderOfOnesOwnIsUsedAsItIs()
    {
        QTemporaryDir dir;
        QCOMPARE(ownFolder(dir.path()), dir.path());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        const QString missing = dir.filePath(QStringLiteral("missing"));
        QCOMPARE(ownFolder(missing), missing);
        qputenv("KOVRA_HOME", dir.path().toUtf8());
        QCOMPARE(workFile(QStringLiteral("report.txt")), dir.filePath(QStringLiteral("report.txt")));
        qunsetenv("KOVRA_HOME");
    }

    // Each company's documents go into a folder of its own, named after the
    // company as the list names it: a name that could not be one part of a
    // path is made one, and a name with nothing left falls back on the owner.
    void aCompanysFolderName_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("folder");
        QTest::newRow("as it stands") << "Kovra Demo Company" << "Kovra Demo Company";
        QTest::newRow("a separator") << "Kovra A/B\\C" << "Kovra A_B_C";
        QTest::newRow("a leading dot and two dots") << ".Kovra..Co" << "_Kovra_Co";
        QTest::newRow("a control character, blanks around") << "  Kovra\tCo " << "Kovra_Co";
        QTest::newRow("nothing: the owner") << "   " << "DEMO";
    }
    void aCompanysFolderName()
    {
        QFETCH(QString, listed);
        QFETCH(QString, folder);
        QCOMPARE(companyFolderName(listed, QStringLiteral("DEMO")), folder);
        QVERIFY(pathPartProblem(folder).isEmpty());
        QCOMPARE(companyFolder(QStringLiteral("/home/anita/Documents"), folder), QStringLiteral("/home/anita/Documents/") + folder);
    }

    // What already stands under the login's name in the shared folder is
    // used only when it is the operator's own folder that no one else may
    // write: else another could read or plant the operator's files there.
    void theOperatorsOwnFolder_data()
    {
        QTest::addColumn<QString>("standing"); // what stands under the login's name
        QTest::addColumn<QString>("problem");  // empty: used
        QTest::newRow("nothing: made") << "" << "";
        QTest::newRow("the operator's folder") << "own" << "";
        QTest::newRow("a link to a folder of the operator's") << "link" << "cannot be used: it is not a folder";
        QTest::newRow("a file") << "file" << "cannot be used: it is not a folder";
        QTest::newRow("a folder of another user") << "another's"
                                                  << "cannot be used: it belongs to nobody. Ask nobody or root to move it aside (mv ";
        QTest::newRow("a folder the group may write") << "group-written"
                                                      << "cannot be used: others may write in it (mode 2770); let its owner alone write it";
    }
    void theOperatorsOwnFolder()
    {
        QFETCH(QString, standing);
        QFETCH(QString, problem);
        if (::geteuid() != 0)
            QSKIP("a folder of another user is given away by root");
        QTemporaryDir dir;
        const QString shared = dir.filePath(QStringLiteral("kovra"));
        QVERIFY(QDir().mkdir(shared));
        QCOMPARE(::chmod(native(shared).constData(), 03770), 0);
        QCOMPARE(::chown(native(shared).constData(), 65534, gid_t(-1)), 0);
        const QString own = shared + QLatin1Char('/') + loginOf(::geteuid());
        if (standing == QLatin1String("own") || standing == QLatin1String("another's") || standing == QLatin1String("group-written"))
            QCOMPARE(::mkdir(native(own).constData(), 0700), 0);
        if (standing == QLatin1String("group-written"))
            QCOMPARE(::chmod(native(own).constData(), 02770), 0);
        if (standing == QLatin1String("another's"))
            QCOMPARE(::chown(native(own).constData(), 65534, gid_t(-1)), 0);
        if (standing == QLatin1String("link"))
            QVERIFY(QFile::link(dir.path(), own));
        if (standing == QLatin1String("file")) {
            QFile f(own);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (problem.isEmpty()) {
            QCOMPARE(ownFolder(shared), own);
            if (standing.isEmpty()) // without the set-group bit of the shared folder
                QCOMPARE(test::modeOf(own), 0700u);
            qputenv("KOVRA_HOME", shared.toUtf8());
            QCOMPARE(workFile(QStringLiteral("report.txt")), own + QStringLiteral("/report.txt"));
            qunsetenv("KOVRA_HOME");
            return;
        }
        try {
            ownFolder(shared);
            QFAIL("a folder another may write in was taken for the operator's own");
        } catch (const DocumentError &e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("The folder ") + own + QStringLiteral(" for your own files ") + problem),
                     qPrintable(e.text()));
        }
    }
};

KOVRA_TEST(ProgramFolderTest)

#include "ProgramFolderTest.moc"
