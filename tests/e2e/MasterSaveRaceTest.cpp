#include "MasterSaves.h"
#include "SameDayRace.h"
#include "TestDb.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "db/Database.h"
#include "schema/AuditTables.h"

#include <QTest>

#include <chrono>
#include <future>

using namespace kovra;
using namespace kovra::e2e;

namespace mastersaveracetest {

// Another operator's save of the same row, not yet committed (a child
// process): OP1 makes the save named after the holder's folder inside a
// transaction of its own and keeps it open until let go.
int openSave(const QStringList &args)
{
    const MasterSave *save = masterSave(args.value(3));
    if (!save)
        return 2;
    const QString folder = args.value(4);
    return test::holdOperator(args, [&](db::Database &db) {
        schema::setAuditIdentity(db, QStringLiteral("OP1"), QStringLiteral("desk1"), QStringLiteral("kovra"));
        save->saveFirst(db, QStringLiteral("OP1"), folder);
    });
}

// OP2's save of the row: "posted", or "refused <text>" / "error <text>".
// Each connection works for its operator, as after the login.
QString saveBy(db::Database &db, const MasterSave &save, const QString &folder)
{
    try {
        schema::setAuditIdentity(db, QStringLiteral("OP2"), QStringLiteral("desk2"), QStringLiteral("kovra"));
        save.save(db, QStringLiteral("OP2"), folder);
        return QStringLiteral("posted");
    } catch (const Refusal &r) {
        return QStringLiteral("refused ") + r.text();
    } catch (const std::exception &e) {
        return QStringLiteral("error ") + QString::fromUtf8(e.what());
    }
}

// The same on a connection of its own, as another operator.
QString secondSave(const QStringList &company, const QString &name, const QString &folder)
{
    try {
        auto db = test::TestDb::openFromArgs(company);
        return saveBy(*db, *masterSave(name), folder);
    } catch (const std::exception &e) {
        return QStringLiteral("error ") + QString::fromUtf8(e.what());
    }
}

} // namespace mastersaveracetest

KOVRA_CHILD(openMasterSave, mastersaveracetest::openSave)

// An operator saving a master row while another operator's save of the same
// row is still open fares as after that save: the second save waits for the
// first and then finds the row (it found none, and both were written, or the
// server refused the second with its duplicate key error). Where the save
// refuses a row already there, the second is refused with the save's own
// text, naming the first where the row keeps who saved it.
class MasterSaveRaceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSaveBesideAnotherOperatorsOpenSaveSavesOnce_data()
    {
        QTest::addColumn<QString>("name");
        for (const MasterSave &s : masterSaves())
            QTest::newRow(s.name) << QString::fromLatin1(s.name);
    }
    void aSaveBesideAnotherOperatorsOpenSaveSavesOnce()
    {
        QFETCH(QString, name);
        const MasterSave &save = *masterSave(name);
        QStringList after;
        QString toldAfter;
        {
            test::TestDb t;
            save.prepare(t.db(), t.folder());
            schema::setAuditIdentity(t.db(), QStringLiteral("OP1"), QStringLiteral("desk1"), QStringLiteral("kovra"));
            save.saveFirst(t.db(), QStringLiteral("OP1"), t.folder());
            toldAfter = mastersaveracetest::saveBy(t.db(), save, t.folder());
            after = savedRows(t.db(), save);
        }
        test::TestDb t;
        save.prepare(t.db(), t.folder());
        test::HoldingOperator first(t, QStringLiteral("openMasterSave"), {name, t.folder()});
        QVERIFY2(first.holds(), qPrintable(first.output()));
        // The second save is given time to pass the first's open save, as
        // it did before it waited for it; then the first commits.
        auto second = std::async(std::launch::async, mastersaveracetest::secondSave, t.childArgs(), name, t.folder());
        second.wait_for(std::chrono::milliseconds(500));
        QVERIFY2(first.ended(), qPrintable(first.output()));
        const QString told = second.get();
        if (save.refused.isEmpty()) {
            QCOMPARE(told, QStringLiteral("posted"));
            QCOMPARE(told, toldAfter);
        } else {
            QVERIFY2(told.startsWith(QStringLiteral("refused ") + QString(save.refused).replace(QLatin1String("%1"), QLatin1String("OP1"))),
                     qPrintable(told));
            // 12 saves refused in their own words and named nobody, and 11
            // of them then "(saved by another operator meanwhile)", their
            // tables keeping no saver: each names who saved the row, where
            // its table keeps it or as the hold of its key keeps who held it
            // last, as the save after the other's says too.
            // (A save refused before its transaction, by its own look, does
            // not hold the key, and names nobody after the other's.)
            if (toldAfter.contains(QLatin1String("(saved by ")))
                QCOMPARE(told, toldAfter);
            else
                QVERIFY2(told.startsWith(toldAfter + QStringLiteral(" (saved by OP1 on ")), qPrintable(told));
            QVERIFY2(told.contains(QLatin1String("(saved by OP1 on ")), qPrintable(told));
        }
        QCOMPARE(savedRows(t.db(), save), after);
    }
};

KOVRA_TEST(MasterSaveRaceTest)

#include "MasterSaveRaceTest.moc"
