#include "MarketTestSupport.h"
#include "TestMain.h"

#include "core/Decimal.h"
#include "core/Refusal.h"
#include "market/Workbook.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::market;

namespace {

QString refusalOf(const XlsReader &reader, const QString &path)
{
    try {
        readFirstSheet(reader, path, MissingFileWords::named(), QStringLiteral("Text1"));
    } catch (const Refusal &r) {
        return r.text();
    }
    return QString();
}

QString unreadable(const QString &path, const QString &why)
{
    return QStringLiteral("The file %1 is not an Excel workbook that can be read (%2).\nNothing was imported.").arg(path, why);
}

// A stand-in for the helper: a script of the shell.
QString script(const QTemporaryDir &dir, const QString &name, const QByteArray &body)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

// .xls workbooks are read by the helper program in a child process: its
// cells come back as data, and whatever becomes of the helper on a damaged
// file (a crash, a stall, too much memory, output that is no cells) is a
// refusal naming the file, never a fault of this program.
class XlsWorkbookTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The helper this build made is found and reads the workbook's typed cells.
    void theHelperReadsTheCells()
    {
        QVERIFY2(!xlsReaderProgram().isEmpty(), "kovra-xls-reader was not found");
        const QList<QVariantList> rows = readFirstSheet(test::marketFixture(QStringLiteral("use_cp.xls")), MissingFileWords::named());
        QVERIFY(rows.size() > 1);
        bool number = false, date = false, text = false;
        for (const QVariantList &row : rows)
            for (const QVariant &v : row) {
                number = number || v.userType() == qMetaTypeId<Decimal>();
                date = date || v.typeId() == QMetaType::QDate;
                text = text || v.typeId() == QMetaType::QString;
            }
        QVERIFY(number && date && text);
    }

    void whateverBecomesOfTheHelperIsARefusal_data()
    {
        QTest::addColumn<QByteArray>("helper"); // the script; empty: the real helper
        QTest::addColumn<QString>("why");
        QTest::newRow("crash") << QByteArray("kill -SEGV $$") << "its reading stopped on a fault of the workbook";
        QTest::newRow("stall") << QByteArray("exec sleep 30") << "reading it took longer than 1 seconds";
        QTest::newRow("refused, its reason") << QByteArray("echo 'error -3 on opening' >&2; exit 2") << "error -3 on opening";
        QTest::newRow("stopped without a reason") << QByteArray("exit 7") << "its reading stopped with status 7";
        QTest::newRow("output no cells") << QByteArray("echo hello") << "its reader handed back no cells that can be read";
        QTest::newRow("output cut short") << QByteArray("printf 'KXLS1\\n2 2\\nE0:I1:5'")
                                          << "its reader handed back no cells that can be read";
        QTest::newRow("a length past the output") << QByteArray("printf 'KXLS1\\n1 1\\nS99:abc'")
                                                  << "its reader handed back no cells that can be read";
        QTest::newRow("more than it announced") << QByteArray("printf 'KXLS1\\n1 1\\nE0:E0:'")
                                                << "its reader handed back no cells that can be read";
        // taken as they come: a cell past the bound is refused as it is
        // announced, the helper stopped, never waited for nor held whole
        QTest::newRow("a cell announced past the bound") << QByteArray("printf 'KXLS1\\n1 1\\nS300000:'; exec sleep 30")
                                                         << "its cell A1 is longer than 65536 characters";
        QTest::newRow("a cell past the bound in characters")
            << QByteArray("printf 'KXLS1\\n1 2\\nE0:S70000:'; head -c 70000 /dev/zero | tr '\\0' x")
            << "its cell B1 is longer than 65536 characters";
    }
    void whateverBecomesOfTheHelperIsARefusal()
    {
        QFETCH(QByteArray, helper);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString book = test::marketFixture(QStringLiteral("use_cp.xls"));
        XlsReader reader;
        reader.program = script(dir, QStringLiteral("helper.sh"), helper);
        reader.seconds = 1;
        QCOMPARE(refusalOf(reader, book), unreadable(book, why));
    }

    // The cells a stand-in hands back in every kind: the reading of the
    // output itself.
    void cellsOfEveryKind()
    {
        QTemporaryDir dir;
        XlsReader reader;
        reader.program = script(dir, QStringLiteral("helper.sh"),
                                "printf 'KXLS1\\n2 3\\nI2:-7D16:4047000000000000S5:Caf\\303\\251T10:2010-02-26E0:S0:'");
        const QList<QVariantList> rows = readFirstSheet(reader, test::marketFixture(QStringLiteral("use_cp.xls")), MissingFileWords::named());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0][0].value<Decimal>(), Decimal(-7));
        QCOMPARE(rows[0][1].value<Decimal>(), Decimal(46));
        QCOMPARE(rows[0][2].toString(), QStringLiteral("Caf\u00e9"));
        QCOMPARE(rows[1][0].toDate(), QDate(2010, 2, 26));
        QVERIFY(rows[1][1].isNull());
        QVERIFY(rows[1][2].isNull());
    }

    // Damaged workbooks through the real helper: cut short, its bytes
    // overwritten, too little memory for it, no helper at all; each refused
    // naming the file, the program untouched.
    void damagedWorkbooksAreRefused()
    {
        QTemporaryDir dir;
        QFile f(test::marketFixture(QStringLiteral("use_cp.xls")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            const QString path = dir.filePath(name);
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            return path;
        };
        for (const qsizetype cut : {qsizetype(0), qsizetype(600), whole.size() / 2}) {
            const QString path = write(QStringLiteral("cut%1.xls").arg(cut), whole.left(cut));
            QVERIFY2(refusalOf(XlsReader{}, path).startsWith(QStringLiteral("The file %1 is not an Excel workbook").arg(path)), qPrintable(path));
        }
        // Every 512-byte sector overwritten in turn: read or refused, never a fault here.
        for (qsizetype at = 0; at < whole.size(); at += 512) {
            QByteArray bytes = whole;
            for (qsizetype i = at; i < std::min(at + 64, bytes.size()); ++i)
                bytes[i] = char(0xff - i % 7);
            const QString path = write(QStringLiteral("damaged.xls"), bytes);
            const QString refused = refusalOf(XlsReader{}, path);
            QVERIFY2(refused.isEmpty() || refused.startsWith(QStringLiteral("The file %1 is not an Excel workbook").arg(path)), qPrintable(refused));
        }
        const QString book = test::marketFixture(QStringLiteral("use_cp.xls"));
        XlsReader missing;
        missing.program = dir.filePath(QStringLiteral("no-such-helper"));
        QVERIFY(refusalOf(missing, book)
                    .startsWith(QStringLiteral("The file %1 is not an Excel workbook that can be read (the reader of .xls files %2 cannot be started")
                                    .arg(book, missing.program)));
#if !defined(__SANITIZE_ADDRESS__)
        XlsReader small;
        small.memoryBytes = 1 << 20; // less than the helper needs to start
        QVERIFY(refusalOf(small, book).startsWith(QStringLiteral("The file %1 is not an Excel workbook").arg(book)));
#endif
    }
};

KOVRA_TEST(XlsWorkbookTest)
#include "XlsWorkbookTest.moc"
