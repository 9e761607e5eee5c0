/*
 * Runs the import that moves clients to another branch or RM from a text file, and checks the
 * clients, the counts and the report. Each test prepares a company, and addClients() gives the
 * importing ones clients that all start at HO/RM1, so any other value was written by the file.
 * Lines that cannot be applied are reported by number without stopping the rest.
 */
#include "ClientFixture.h"
#include "TestMain.h"

#include "masters/BranchUpdate.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;

namespace branchupdatetest {

using kovra::test::countOf;

// The environment variable wins; without it the folder is found relative to this source file,
// which then must still be at the path it was compiled from.
QString fixture(const char *name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return root + QStringLiteral("/masters/") + QLatin1String(name);
}

// Joins both codes as "HO/RM1" so one comparison covers them; an empty result means the client
// does not exist.
QString branchAndRm(db::Database &db, const char *code)
{
    auto q = db.query(QStringLiteral("SELECT BRANCHIND, RMCODE FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {QString::fromLatin1(code)});
    return q.next() ? q.text(0) + QLatin1Char('/') + q.text(1) : QString();
}

void addClients(db::Database &db)
{
    for (int i = 1; i <= 7; ++i)
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, BRANCHIND, RMCODE) VALUES (?, 'HO', 'RM1')"),
                {QStringLiteral("C00%1").arg(i)});
}


class BranchUpdateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileMovesClientsAndReportsWhatItCouldNotApply()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        addClients(t.db());
        ScopedRecorder rec;
        QList<int> counts;
        const auto result = BranchUpdate::run(t.db(), fixture("client_branch_update.txt"), [&](int n) { counts << n; });
        QVERIFY(result.ran);
        QCOMPARE(result.lines, 9);
        QCOMPARE(counts.last(), 9);
        // Of nine lines three are applied and five reported below, so one line is counted but is
        // in neither group.
        QCOMPARE(result.applied, 3);
        QCOMPARE(branchAndRm(t.db(), "C001"), QStringLiteral("B02/R07"));
        // Only the branch changed: a code left empty in the file keeps the client's present value.
        // C003 shows the same for the RM.
        QCOMPARE(branchAndRm(t.db(), "C002"), QStringLiteral("B02/RM1"));
        QCOMPARE(branchAndRm(t.db(), "C003"), QStringLiteral("HO/R07"));
        QCOMPARE(branchAndRm(t.db(), "C004"), QStringLiteral("HO/RM1"));
        QCOMPARE(branchAndRm(t.db(), "C005"), QStringLiteral("HO/RM1"));
        QCOMPARE(branchAndRm(t.db(), "C006"), QStringLiteral("HO/RM1"));
        // The trailing blank in "C001 " is part of the code as read, so it matches no client.
        // Codes are compared untrimmed.
        QCOMPARE(result.notApplied, (QStringList{QStringLiteral("line 5: Client Code not found C001 "),
                                                 QStringLiteral("line 6: Client Code not found Client Code"),
                                                 QStringLiteral("line 7: Invalid Branch Code B99"),
                                                 QStringLiteral("line 8: Invalid RM Code R99"),
                                                 QStringLiteral("line 9: Branch Code or RM Code missing")}));
        const QStringList told = BranchUpdate::report(result);
        QCOMPARE(told.first(), QStringLiteral("file Import Successfully.....\n3 clients updated"));
        QVERIFY(told.last().contains(QStringLiteral("line 7: Invalid Branch Code B99")));
    }

    // An empty line used to refuse the whole file; it is passed over, as the contract files do.
    void anEmptyLineIsPassedOver()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        addClients(t.db());
        const QString path = t.folder() + QStringLiteral("/update.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("C001|B02|R07\n\nC002|B02|\n");
        // Closing flushes the text to disk before run() opens the same path.
        f.close();
        const auto result = BranchUpdate::run(t.db(), path);
        QVERIFY(result.ran);
        // The empty line still counts here, which keeps reported line numbers equal to those in
        // the file.
        QCOMPARE(result.lines, 3);
        QCOMPARE(result.applied, 2);
        QCOMPARE(result.notApplied, QStringList());
        QCOMPARE(branchAndRm(t.db(), "C001"), QStringLiteral("B02/R07"));
        QCOMPARE(branchAndRm(t.db(), "C002"), QStringLiteral("B02/RM1"));
        // No transaction may stay open once the import returns.
        QCOMPARE(t->transactionDepth(), 0);
    }

    void noFileOrAMissingFileChangesNothing()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        // An empty path stands for no file chosen: nothing runs and the report is empty. A path
        // that names a missing file is an error instead and throws a Refusal.
        QVERIFY(!BranchUpdate::run(t.db(), QString()).ran);
        QVERIFY(BranchUpdate::report(BranchUpdate::run(t.db(), QString())).isEmpty());
        QVERIFY_THROWS_EXCEPTION(Refusal, BranchUpdate::run(t.db(), t.folder() + QStringLiteral("/missing.txt")));
    }
};

KOVRA_TEST(BranchUpdateTest)

} // namespace branchupdatetest

#include "BranchUpdateTest.moc"
