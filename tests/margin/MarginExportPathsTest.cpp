#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/ClientMarginReport.h"
#include "margin/MarginStatements.h"

#include "common/Mail.h"
#include "core/DocumentFile.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::margin;

namespace marginexportpathstest {

const QDate Day(2026, 11, 16);

// What a run of `write` left: the problems it named, or the error that ended it.
QStringList outcomeOf(const std::function<QStringList()> &write)
{
    try {
        return write();
    } catch (const DocumentError &e) {
        return {QStringLiteral("ended: ") + e.text()};
    }
}

// Every file and folder below `root` that is not the owner's only.
QStringList notOwnerOnly(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue; // the links a test plants
        const unsigned mode = test::modeOf(path);
        if (mode != (info.isDir() ? 0700u : 0600u))
            out << QStringLiteral("%1 %2").arg(QDir(root).relativeFilePath(path)).arg(mode, 0, 8);
    }
    return out;
}

class MarginExportPathsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clients' codes from the margin table that cannot be part of a path.
    // The client files, their mailing and the margin statements used to
    // join them to the folders as they were: "../../../x", "a/../../x" and
    // absolute codes made folders outside the export path and wrote the
    // clients' files there. Now such a client gets no file and is named in
    // the run's outcome, the other clients get theirs, nothing is written
    // outside the export path, and every file and folder made is the
    // owner's only.
    void hostileCodesWriteNothingOutsideTheExportPath_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("link"); // a folder of the export path planted as a link to elsewhere
        QTest::addColumn<int>("named");        // clients named in the outcome, with client folders
        QTest::addColumn<int>("namedWithout"); // and with every file in the day folder
        QTest::newRow("parent") << QStringList{".."} << "" << 1 << 1;
        QTest::newRow("three levels up") << QStringList{"../../../x"} << "" << 1 << 1;
        QTest::newRow("down, then up and out") << QStringList{"a/../../x"} << "" << 1 << 1;
        QTest::newRow("absolute") << QStringList{"/tmp/kvx"} << "" << 1 << 1;
        QTest::newRow("root alone") << QStringList{"/"} << "" << 1 << 1;
        QTest::newRow("a folder below") << QStringList{"a/b"} << "" << 1 << 1;
        QTest::newRow("trailing separator") << QStringList{"x/"} << "" << 1 << 1;
        QTest::newRow("backslash") << QStringList{"a\\b"} << "" << 1 << 1;
        QTest::newRow("leading dot") << QStringList{".x"} << "" << 1 << 1;
        QTest::newRow("a dot alone") << QStringList{"."} << "" << 1 << 1;
        QTest::newRow("two dots inside") << QStringList{"C..1"} << "" << 1 << 1;
        QTest::newRow("control character") << QStringList{QStringLiteral("C0\x01")} << "" << 1 << 1;
        QTest::newRow("line break") << QStringList{QStringLiteral("C0\n1")} << "" << 1 << 1;
        QTest::newRow("carriage return") << QStringList{QStringLiteral("C0\r")} << "" << 1 << 1;
        QTest::newRow("delete character") << QStringList{QStringLiteral("C0\x7f")} << "" << 1 << 1;
        QTest::newRow("empty") << QStringList{""} << "" << 1 << 1;
        QTest::newRow("two codes that together escape") << QStringList{"..", "../x"} << "" << 2 << 2;
        QTest::newRow("two codes, a folder and a climb from it") << QStringList{"up", "up/../../x"} << "" << 1 << 1;
        // a plain code whose client folder is a link out of the export path:
        // refused where the client folder is used, a plain name otherwise
        QTest::newRow("symlinked client folder") << QStringList{"LNK"} << "16112026/LNK" << 1 << 0;
        // the day folder itself a link: no file is written at all
        QTest::newRow("symlinked day folder") << QStringList{"C003"} << "16112026" << 0 << 0;
    }
    void hostileCodesWriteNothingOutsideTheExportPath()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, link);
        QFETCH(int, named);
        QFETCH(int, namedWithout);
        test::MarginCompany c;
        for (const QString &code : QStringList{QStringLiteral("C001")} + codes) {
            // an empty code as a file could hold it (a bound empty text is NULL)
            const QString value = code.isEmpty() ? QStringLiteral("''") : QStringLiteral("?");
            const QVariantList binds = code.isEmpty() ? QVariantList{} : QVariantList{code};
            if (code != QLatin1String("C001"))
                c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (%1, 'HOSTILE')").arg(value), binds);
            c.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'client@clients.test' WHERE PAR_CODE = %1").arg(value), binds);
            c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN, INITMARGIN, "
                                     "DEPOSITMARGIN) VALUES (?, 'NSE', 'MG13', 'X', %1, 500, 400, 100)")
                          .arg(value),
                      QVariantList{Day} + binds);
        }
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/kvx")));
        QTemporaryDir top;
        const QString root = QDir(top.path()).filePath(QStringLiteral("root/export"));
        const QString outside = QDir(top.path()).filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(root));
        QVERIFY(QDir().mkpath(outside));
        if (!link.isEmpty()) {
            makeDocumentFolder(QFileInfo(QDir(root).filePath(link)).path());
            QVERIFY(QFile::link(outside, QDir(root).filePath(link)));
        }

        ClientMarginRequest request;
        request.exchange = QStringLiteral("NSE");
        request.date = Day;
        request.previous = Day.addDays(-4);
        StatementRequest statements;
        statements.scope = MarginScope{Day, QStringLiteral("NSE"), QStringLiteral("MG13"), false};
        statements.exportFolder = root;
        for (const bool clientFolders : {true, false}) {
            const QString how = clientFolders ? QStringLiteral("client folders") : QStringLiteral("the day folder");
            ClientMarginFiles f;
            f.exportPath = root;
            f.clientFolders = clientFolders;
            statements.clientFolders = clientFolders;
            QStringList mailed;
            const QList<std::pair<QString, std::function<QStringList()>>> runs{
                {QStringLiteral("export"), [&] { return exportClientMarginFiles(c.db(), request, f).problems; }},
                {QStringLiteral("mail"),
                 [&] {
                     return mailClientMarginFiles(c.db(), request, f, [&](const MailMessage &m) { mailed << m.attachmentPath; })
                         .problems;
                 }},
                {QStringLiteral("statements"), [&] { return exportStatements(c.db(), statements).problems; }}};
            for (const auto &[name, run] : runs) {
                const QString what = name + QStringLiteral(" into ") + how;
                const QStringList outcome = outcomeOf(run);
                if (link == QLatin1String("16112026")) {
                    // the day folder leads elsewhere: no client's file is written
                    QVERIFY2(outcome.size() == 1 + codes.size() || outcome.value(0).startsWith(QLatin1String("ended: ")),
                             qPrintable(what + QLatin1Char('|') + outcome.join(QLatin1Char('|'))));
                    for (const QString &o : outcome)
                        QVERIFY2(o.contains(QLatin1String("leads outside the output folder")), qPrintable(what + QLatin1Char('|') + o));
                    continue;
                }
                // each hostile code is named, and C001 gets its file
                QVERIFY2(outcome.size() == (clientFolders ? named : namedWithout), qPrintable(what + QLatin1Char('|') + outcome.join(QLatin1Char('|'))));
                for (qsizetype i = 0; i < outcome.size(); ++i)
                    QVERIFY2(outcome.at(i).startsWith(QLatin1String("Client ")), qPrintable(what + QLatin1Char('|') + outcome.at(i)));
                const QString c001 = name == QLatin1String("statements") ? QStringLiteral("MGN_C001_16112026_NSE.Pdf")
                                                                         : QStringLiteral("MGN_16112026_C001_NSE.txt");
                QVERIFY2(QFileInfo::exists(QDir(root).filePath(QStringLiteral("16112026/") +
                                                                (clientFolders ? QStringLiteral("C001/") : QString()) + c001)),
                         qPrintable(what));
            }
            for (const QString &path : mailed)
                QVERIFY2(QFileInfo(path).canonicalFilePath().startsWith(QFileInfo(root).canonicalFilePath() + QLatin1Char('/')),
                         qPrintable(path));
        }
        // nothing outside the export path: not beside it, not above it, not in /tmp
        QCOMPARE(QDir(top.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"outside", "root"}));
        QCOMPARE(QDir(QDir(top.path()).filePath(QStringLiteral("root"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"export"});
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/kvx")));
        QCOMPARE(notOwnerOnly(root), QStringList{});
    }
};

} // namespace marginexportpathstest

using marginexportpathstest::MarginExportPathsTest;
KOVRA_TEST(MarginExportPathsTest)
#include "MarginExportPathsTest.moc"
