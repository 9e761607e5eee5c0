#include "SameDayRace.h"
#include "TestDb.h"
#include "TestMain.h"

#include "common/DayLock.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "ui/FormKit.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kovra;
using namespace kovra::test;

namespace daywaittest {

const QDate kDay{2025, 6, 16};

// OPER2 billing NSE's day in another process.
int billTheDay(const QStringList &args)
{
    return holdOperator(args, [](db::Database &db) { LockDay(db, DayRun::Bills, QStringLiteral("NSE"), kDay, QStringLiteral("OPER2")); });
}

// A run's window: "Generate(F9)" bills NSE's day as OPER1.
struct BillRun : QWidget {
    ui::FormKit kit{this, QStringLiteral("Bill Generation")};
    db::Database &db;
    int posted = 0;
    explicit BillRun(db::Database &company) : db(company)
    {
        kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Date")));
        kit.button({QStringLiteral("Command1"), QStringLiteral("Generate(F9)"), QKeySequence(Qt::Key_F9), [this] {
                        db::Transaction tx(db);
                        LockDay(db, DayRun::Bills, QStringLiteral("NSE"), kDay, QStringLiteral("OPER1"));
                        tx.commit();
                        ++posted;
                    }});
        kit.button(ui::Button::exit(QStringLiteral("Command2")));
        kit.build();
    }
};

// Counts what a widget paints.
struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace daywaittest
using namespace daywaittest;

KOVRA_CHILD(billTheDay, billTheDay)

// A run that waits for a day another operator holds says so in its window,
// with whom it waits for, and the window paints meanwhile (it stood still,
// its Generate button enabled, until the day came or was refused).
class DayWaitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { SetDayLockWait(30000); }

    void aWaitingRunSaysForWhomAndPaints_data()
    {
        QTest::addColumn<bool>("letGo");
        QTest::newRow("the holder ends while the run waits") << true;
        QTest::newRow("the holder keeps the day past the wait") << false;
    }
    void aWaitingRunSaysForWhomAndPaints()
    {
        if (!TestDb::onPostgres())
            QSKIP("a SQLite company has one writer at a time: a second run waits at the start of its transaction, "
                  "before it asks for its day, and no one can tell it who writes");
        QFETCH(bool, letGo);
        TestDb t;
        HoldingOperator oper2(t, QStringLiteral("billTheDay"));
        QVERIFY2(oper2.holds(), qPrintable(oper2.output()));
        SetDayLockWait(letGo ? 30000 : 1500);
        ScopedRecorder rec;
        BillRun w(t.db());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *waiting = w.findChild<QLabel *>(QStringLiteral("DayWait"));
        auto *generate = w.findChild<QPushButton *>(QStringLiteral("Command1"));
        QVERIFY(waiting && waiting->isHidden());
        Paints paints;
        w.installEventFilter(&paints);

        // What the window shows while the run waits, looked at every 100 ms.
        QStringList seen;
        bool generateEnabled = false;
        QTimer look;
        look.setInterval(100);
        connect(&look, &QTimer::timeout, [&] {
            if (waiting->isVisible()) {
                seen << waiting->text();
                generateEnabled = generateEnabled || generate->isEnabled();
                w.update(); // as a progress bar asks
            }
            if (letGo && seen.size() == 5)
                oper2.letGo();
        });
        look.start();
        paints.count = 0;
        generate->click();
        look.stop();

        QVERIFY2(seen.size() >= 5, qPrintable(QString::number(seen.size())));
        for (const QString &text : std::as_const(seen))
            QCOMPARE(text, QStringLiteral("Waiting: NSE 16-06-2025 is being billed by OPER2"));
        QVERIFY2(paints.count >= 4, qPrintable(QString::number(paints.count)));
        QVERIFY(!generateEnabled);
        // the wait over, the window is as it was
        QVERIFY(waiting->isHidden());
        QVERIFY(generate->isEnabled());
        if (letGo) {
            QCOMPARE(w.posted, 1);
            QVERIFY(rec.texts().isEmpty());
        } else {
            QCOMPARE(w.posted, 0);
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("NSE 16-06-2025 is being billed by OPER2")});
        }
        QVERIFY2(oper2.ended(), qPrintable(oper2.output()));
        QCOMPARE(t->scalar(QStringLiteral("SELECT LASTUSER FROM {DAYLOCK} WHERE RUN = 'BILLS'")).toString(),
                 letGo ? QStringLiteral("OPER1") : QStringLiteral("OPER2"));
    }
};

KOVRA_TEST(DayWaitTest)
#include "DayWaitTest.moc"
