/*
 * Drives the branch update form the way a user would: a text file of client, branch and RM codes
 * is named in a box, imported with the button, and checked through the messages, the count box and
 * the client's row.
 */
#include "ClientFixture.h"
#include "TestMain.h"

#include "masters/forms/FrmUpdateBranch.h"

#include "common/Session.h"
#include "core/Messages.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;

class FrmUpdateBranchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importShowsTheCountAndTheOutcome()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, BRANCHIND, RMCODE) VALUES ('C001', 'HO', 'RM1')"));
        Session session;
        session.con3 = t.openAnother();
        const QString path = t.folder() + QStringLiteral("/moves.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // C001 is on file and C404 is not, so one run meets both outcomes.
        f.write("C001|B02|R07\nC404|B02|R07\n");
        // Closing writes out the buffered lines; the form opens the file by its path.
        f.close();

        // Created before the form so that it is in place for whatever the form shows.
        ScopedRecorder rec;
        FrmUpdateBranch form(session);
        QCOMPARE(form.windowTitle(), QStringLiteral("Update Data"));
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text3"))->text(), QStringLiteral("Client Code | Branch Code | RM Code"));
        auto *import = form.findChild<QPushButton *>(QStringLiteral("Command1"));
        import->click(); // no file named: nothing happens
        QVERIFY(rec.shown.isEmpty());
        form.findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(path);
        import->click();
        // The box counts the lines read, 2, while the message counts the clients changed, 1; the
        // unknown client is reported separately with its line number.
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text2"))->text(), QStringLiteral("2"));
        QCOMPARE(rec.shown.first().text, QStringLiteral("file Import Successfully.....\n1 client updated"));
        QCOMPARE(rec.last(), QStringLiteral("Lines not applied:\nline 2: Client Code not found C404"));
        QCOMPARE(t->scalar(QStringLiteral("SELECT BRANCHIND FROM {CUPARTYMST} WHERE PAR_CODE = 'C001'")).toString(),
                 QStringLiteral("B02"));
    }
};

KOVRA_TEST(FrmUpdateBranchTest)
#include "FrmUpdateBranchTest.moc"
