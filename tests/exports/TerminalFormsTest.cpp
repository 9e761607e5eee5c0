/*
 * Drives four export windows the way an operator does: a form is opened by its menu item, its
 * boxes are filled and its buttons clicked by object name, and the resulting files, boxes and
 * messages are checked. Company has to be built first, because it prepares the database, the
 * session and the folder setting that the forms then work with. ScopedRecorder collects the
 * messages shown and holds the answers to questions. Forms are declared after Company in each
 * test, so they are destroyed before the database and session go away.
 */
#include "TestMain.h"
#include "TerminalFixture.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace kovra;
using namespace kovra::test;

namespace terminalformstest {

// The day's company, a session on it, and files going to the company's export folder.
struct Company {
    // Members are initialised in this order, so the clock is already fixed when the database below
    // is created, and it is released after the database is gone.
    db::ScopedClock clock{QDateTime(kTradeDay, QTime(18, 0))};
    TestDb t;
    Session session;
    QString out = QDir(t.folder()).filePath(QStringLiteral("out"));
    // Read during member initialisation, before the constructor body overwrites the variable, so
    // the destructor can put the former value back.
    QByteArray previousFolder = qgetenv("KOVRA_EXPORTFOLDER");
    Company()
    {
        addTerminalMasters(t.db());
        addDayTrades(t.db());
        QDir().mkpath(out);
        qputenv("KOVRA_EXPORTFOLDER", out.toUtf8());
        session.con3 = t.openAnother();
        session.user = t.owner();
        session.CompanyName = QStringLiteral("ACME BROKING");
        session.CompPrefix = QStringLiteral("ACM");
        session.LoginUser = QStringLiteral("OPER");
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX")};
        session.exchange = QStringLiteral("NSE");
    }
    ~Company() { qputenv("KOVRA_EXPORTFOLDER", previousFolder); }
    db::Database &db() { return t.db(); }
    // C0002 belongs to branch BR1, and the operator is that branch's user.
    void branchUser()
    {
        // Call this before opening a form. C0001 keeps its own branch value and so serves as the
        // client who must not appear in the output.
        db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET BRANCHIND = 'BR1' WHERE PAR_CODE = 'C0002'"));
        session.USERFLAG = QStringLiteral("BRANCH");
        session.BRANCHNAME = QStringLiteral("BR1");
    }
    // formFor gives a factory for the menu item. The form is created without a parent, so the
    // returned pointer is its only owner.
    std::unique_ptr<QWidget> open(const QString &menuItem) { return std::unique_ptr<QWidget>(ui::formFor(menuItem)(session, nullptr)); }
};

// The name must belong to an existing QLineEdit: findChild returns null for an unknown name or
// another widget type, and callers use the result directly.
QLineEdit *box(QWidget &form, const char *name) { return form.findChild<QLineEdit *>(QString::fromLatin1(name)); }
// click() runs directly connected handlers before it returns, so callers check files and boxes on
// the next line.
void click(QWidget &form, const char *name) { form.findChild<QPushButton *>(QString::fromLatin1(name))->click(); }

class TerminalFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each window opens through its menu item, its file in the company's export folder.
    void windowsOpenOnTheirMenuItems_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("pathBox");
        QTest::addColumn<QString>("path");
        QTest::newRow("cf") << "expimp" << "expcf" << "Export/Import CF Trades" << "Text4" << "AllClient.csv";
        // The box shows the name without an extension, while the file that
        // branchUserExportsOnlyHisClients reads ends in ".txt".
        QTest::newRow("position") << "m_positionexp" << "PositionExp" << "Position Export for Kovra(Dravik)" << "Text3"
                                  << "Position_Exp15012026";
        QTest::newRow("commodity clients") << "m_odinexpcom" << "frmodinexpCOM" << "Client Upload" << "Text1" << "Upload_client.txt";
        // An empty path stands for the export folder itself.
        QTest::newRow("batch") << "m_batexp" << "BatchExport_Client" << "Batch Export For Report (Clientwise)" << "Text1" << "";
    }
    void windowsOpenOnTheirMenuItems()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, pathBox);
        QFETCH(QString, path);
        Company c;
        auto form = c.open(menuItem);
        QCOMPARE(form->objectName(), name);
        QCOMPARE(form->windowTitle(), caption);
        const QString shown = QDir::fromNativeSeparators(box(*form, pathBox.toLatin1().constData())->text());
        // Both sides are cleaned, so a trailing or doubled separator makes no difference.
        // "AllClient.csv" is expected as out/AllClient.csv.
        QCOMPARE(QDir::cleanPath(shown), QDir::cleanPath(path.isEmpty() ? c.out : QDir(c.out).filePath(path)));
    }

    // A branch user's files and statements hold only the clients of his branch.
    void branchUserExportsOnlyHisClients()
    {
        Company c;
        c.branchUser();
        ScopedRecorder rec;

        auto position = c.open(QStringLiteral("m_positionexp"));
        click(*position, "Command2");
        QCOMPARE(rec.shown.size(), 1);
        const QByteArray positions = fileBytes(QDir(c.out).filePath(QStringLiteral("Position_Exp15012026.txt")));
        QVERIFY2(positions.contains("C0002") && !positions.contains("C0001"), positions.constData());
        QCOMPARE(box(*position, "status")->text(), QStringLiteral("1"));

        auto cf = c.open(QStringLiteral("expimp"));
        click(*cf, "Command2");
        // Two of the day's three trades remain: the same click without a branch user gives 3 in
        // cfWindowImportsItsOwnFileOnce.
        QCOMPARE(box(*cf, "Text5")->text(), QStringLiteral("2"));
        const QByteArray trades = fileBytes(QDir(c.out).filePath(QStringLiteral("AllClient.csv")));
        QVERIFY2(trades.contains("C0002") && !trades.contains("C0001"), trades.constData());

        auto batch = c.open(QStringLiteral("m_batexp"));
        click(*batch, "Command1");
        QVERIFY2(rec.last().startsWith(QStringLiteral("1 statements written")), qPrintable(rec.last()));
        // Statements go into a folder per client and then per day. The blank before ".txt" is part
        // of the expected name.
        QVERIFY(QFile::exists(QDir(c.out).filePath(QStringLiteral("C0002/15-01-2026/NetPos_C0002_ACME .txt"))));
        QVERIFY(!QDir(c.out).exists(QStringLiteral("C0001")));
    }

    // The CF file goes out and comes back through the window's own method: the
    // second import finds every trade present.
    void cfWindowImportsItsOwnFileOnce()
    {
        Company c;
        ScopedRecorder rec;
        auto cf = c.open(QStringLiteral("expimp"));
        click(*cf, "Command2");
        QCOMPARE(box(*cf, "Text5")->text(), QStringLiteral("3"));
        // Taken after the export and before the import, so the last comparison shows that the
        // import neither added nor changed a trade.
        const QStringList before = tradeRows(c.db());
        // Command4 reads the file that Command2 has just written, so the two clicks cannot change
        // places.
        click(*cf, "Command4");
        QCOMPARE(box(*cf, "Text5")->text(), QStringLiteral("0"));
        QCOMPARE(box(*cf, "Text6")->text(), QStringLiteral("3"));
        QCOMPARE(rec.last(), QStringLiteral("0 trades imported, 3 already present and skipped"));
        QCOMPARE(tradeRows(c.db()), before);
    }

    // The commodity client upload asks before it replaces a file, says what
    // it wrote, and refuses a run with no market ticked.
    void commodityUploadAsksBeforeReplacingAFile()
    {
        Company c;
        ScopedRecorder rec;
        auto form = c.open(QStringLiteral("m_odinexpcom"));
        box(*form, "Text2")->setText(QStringLiteral("01-01-2000"));
        box(*form, "Text3")->setText(QStringLiteral("31-12-2030"));
        const QString path = QDir(c.out).filePath(QStringLiteral("Upload_client.txt"));
        {
            // The block closes the file, which flushes it to disk before the form looks for it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier\r\n");
        }
        // One No is queued for the first click, after which the file must still hold its earlier
        // bytes.
        rec.answers = {false};
        click(*form, "Command1");
        QCOMPARE(rec.shown.size(), 1);
        QVERIFY(rec.shown[0].question);
        QCOMPARE(fileBytes(path), QByteArray("earlier\r\n"));
        click(*form, "Command1");
        QVERIFY2(rec.last().startsWith(QStringLiteral("File Exportted At ")), qPrintable(rec.last()));
        // The expected number is counted from the line feeds in the file, so the status must agree
        // with what was really written.
        QCOMPARE(box(*form, "status")->text(), QString::number(fileBytes(path).count('\n')));
        form->findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(false);
        form->findChild<QCheckBox *>(QStringLiteral("Check2"))->setChecked(false);
        click(*form, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("Tick MCX, NCDEX or both"));
    }

    // A batch with nothing to write says so instead of "completed".
    void batchWithoutPositionsSaysNothingWasWritten()
    {
        Company c;
        ScopedRecorder rec;
        auto batch = c.open(QStringLiteral("m_batexp"));
        box(*batch, "Text3")->setText(QStringLiteral("CM001"));
        box(*batch, "Text8")->setText(QStringLiteral("CM001"));
        click(*batch, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("No client has an open position: no statement was written."));
    }
};

KOVRA_TEST(TerminalFormsTest)

} // namespace terminalformstest

#include "TerminalFormsTest.moc"
