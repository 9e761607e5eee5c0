#include "TestMain.h"

#include "core/FileSeal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace kovra;

namespace {

// The file as a reader reads it: its state at the open, its bytes digested.
FileSeal readSeal(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    FileDigest digest(f.handle());
    digest.add(f.readAll());
    return digest.finish();
}

} // namespace

// Whether the file an import books is the file its question counted (the
// trade imports' and the position file's readers read it again after the
// answer): its bytes and size tell, its time says when it changed.
class FileSealTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whatChangedSinceTheQuestion_data()
    {
        QTest::addColumn<QString>("after"); // what happens to the file after the question
        QTest::addColumn<bool>("readAgain"); // read whole again, or only looked at (before it is read)
        QTest::addColumn<QString>("change");
        QTest::newRow("the same bytes written again: the file counted") << "rewrite" << true << "";
        QTest::newRow("looked at, the same size: read again to tell") << "other bytes" << false << "";
        QTest::newRow("looked at, another size") << "longer" << false << "its size went from 11 to 12 bytes; it was written again at ";
        QTest::newRow("other bytes under the same size") << "other bytes" << true << "its content is not what was counted";
        QTest::newRow("removed") << "remove" << false << "it is gone";
    }
    void whatChangedSinceTheQuestion()
    {
        QFETCH(QString, after);
        QFETCH(bool, readAgain);
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("X_17062025_41207.TXT"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("900001,2,1\n") == 11);
        f.close();
        const FileSeal counted = readSeal(path);
        QVERIFY(counted.isRead() && counted.digest.size() == 32);
        QTest::qWait(20); // a time of last change of its own for what is written next
        if (after == QLatin1String("rewrite"))
            QVERIFY(test::rewriteFile(path, "900001", "900001", false));
        if (after == QLatin1String("other bytes"))
            QVERIFY(test::rewriteFile(path, ",2,", ",7,", false));
        if (after == QLatin1String("longer"))
            QVERIFY(test::rewriteFile(path, ",2,", ",77,", false));
        if (after == QLatin1String("remove"))
            QVERIFY(QFile::remove(path));
        const QString said = fileChange(counted, readAgain ? readSeal(path) : FileSeal::now(path));
        QVERIFY2(change.isEmpty() ? said.isEmpty() : said.startsWith(change), qPrintable(said));
    }

    // The file looked at again after the answer, its bytes read where its
    // size is the same: a pipe put under the name of an empty file counted
    // is told, not waited on for a writer that never comes.
    void aPipeUnderTheNameIsToldNotWaitedFor()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("MCX_OPEN_17062025.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const FileSeal counted = FileSeal::ofWholeFile(path);
        QVERIFY(counted.isRead() && counted.size == 0 && !counted.digest.isEmpty());
        QCOMPARE(changedSinceQuestion(QStringLiteral("position file"), path, counted), QString());
        QVERIFY(QFile::remove(path) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        QCOMPARE(changedSinceQuestion(QStringLiteral("position file"), path, counted),
                 QStringLiteral("The position file %1 changed after the question was asked (it is gone). Nothing was imported: "
                                "import the file again.")
                     .arg(path));
    }
};

KOVRA_TEST(FileSealTest)

#include "FileSealTest.moc"
