/*
 * Tests Data Tuning, which rebuilds table indexes and gathers statistics, together with the colour
 * choice kept in the same window. A run has two stages: planTuning turns a set of ticked box names
 * into steps and may refuse, then applyTuning carries the plan out and reports progress and
 * totals. The tests drop indexes first to give a run something to restore, and compare the
 * dictionary's view before and after. The window tests drive the same functions through the boxes
 * and read the messages from a ScopedRecorder.
 */
#include "TestMain.h"
#include "UtilitiesFixture.h"

#include "app/ShellRules.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Dialect.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "utilities/ColourChoice.h"
#include "utilities/DataTuning.h"
#include "utilities/forms/DataTuning.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace kovra;
using namespace kovra::utilities;

namespace datatuningtest {

// Gives one "a:b:c" string for each row of the dialect's index lookup, the index name first. The
// strings serve both for comparing a table's indexes before and after and as the source of names
// for dropIndexes.
QStringList indexesOf(db::Database &db, const QString &table)
{
    const db::Dialect::Lookup l = db.dialect().indexColumns(db.schemaOf(db.owner()), table);
    QStringList out;
    for (auto q = db.query(l.sql, l.binds); q.next();)
        out << q.text(0) + QLatin1Char(':') + q.text(1) + QLatin1Char(':') + q.text(2);
    return out;
}

// Drops the indexes of a table except those that belong to a constraint: SQLite's automatic
// indexes cannot be dropped by name, and PostgreSQL's _pkey indexes go only with their primary
// key. The name tests are in upper case, so they rely on the lookup giving names that way.
void dropIndexes(db::Database &db, const QString &table)
{
    // indexesOf returns a finished list, so its query is closed before the first index is dropped.
    for (const QString &i : indexesOf(db, table)) {
        const QString name = i.section(QLatin1Char(':'), 0, 0);
        if (!name.startsWith(QLatin1String("SQLITE_AUTOINDEX")) && !name.endsWith(QLatin1String("_PKEY")))
            db.exec(db.dialect().dropIndex(db.schemaOf(db.owner()), name));
    }
}

} // namespace datatuningtest
using namespace datatuningtest;

class DataTuningTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tablesWithoutAnIndexComeFromTheDictionary()
    {
        test::UtilityCompany c;
        // Some tables may have no index from the start, so the final check compares with this list
        // instead of expecting an empty one.
        const QStringList before = tablesWithoutIndex(c.db());
        QVERIFY(!before.contains(QStringLiteral("CUBILL")));
        QVERIFY(!before.contains(QStringLiteral("CUTRNMAST")));
        dropIndexes(c.db(), QStringLiteral("CUBILL"));
        QVERIFY(tablesWithoutIndex(c.db()).contains(QStringLiteral("CUBILL")));

        // the step makes the declared indexes again
        const TuningResult done = applyTuning(c.db(), planTuning(c.db(), {QStringLiteral("Check2")}));
        // Check2 stands for CUBILL alone, so one table is counted however many indexes are built
        // on it.
        QCOMPARE(done.tables, 1);
        QVERIFY(done.indexes >= 2);
        QCOMPARE(tablesWithoutIndex(c.db()), before);
    }

    // Every index of a table used to be dropped first, unique ones too: a
    // failure left the table with none.
    void aFailureAtAnyStatementKeepsTheIndexes()
    {
        test::UtilityCompany c;
        const QStringList tables = {QStringLiteral("CUPARTYMST_FIXES"), QStringLiteral("CUTRNMAST")};
        // Reads both tables afresh at each call and joins their lists in a fixed order, so a lost
        // index of either table shows up as a difference.
        auto state = [&] {
            QStringList out;
            for (const QString &t : tables)
                out += indexesOf(c.db(), t);
            return out;
        };
        const QStringList before = state();
        // Without indexes to lose, the comparisons below would pass while proving nothing.
        QVERIFY(before.size() >= 3);
        const TuningPlan plan = planTuning(c.db(), {QStringLiteral("Check12"), QStringLiteral("Check4")});
        QCOMPARE(plan.steps.size(), 2);
        // one table done and the next failing leaves the first tuned, the second as it was
        test::failEveryStatement(c.db(), [&] { applyTuning(c.db(), plan); }, state);
        // Rebuilding indexes that were all present must end with the same names and columns as
        // before.
        QCOMPARE(state(), before);
    }

    void statisticsAndProgress()
    {
        test::UtilityCompany c;
        QStringList shown;
        const TuningResult done = applyTuning(c.db(), planTuning(c.db(), {QStringLiteral("Check5"), QStringLiteral("Check7")}),
                                              [&](const QString &t) { shown << t; });
        // The two ticked boxes do different work: Check7 rebuilds the indexes of one table, Check5
        // gathers the statistics of 13.
        QCOMPARE(done.analysed, 13);
        QCOMPARE(done.tables, 1);
        // The first message being about an index and the last about an analysis shows that the
        // indexes are built before the statistics are gathered.
        QCOMPARE(shown.first(), QStringLiteral("Creating Index in CUTRNMAST_SUMM(CLIENTCODE,TRADE_DATE,SECURITYNAME,EXPIRYDATE)"));
        // The statistics step announces PARTYMST twice, so the messages cannot be taken as a list
        // of distinct tables.
        QCOMPARE(shown.count(QStringLiteral("Analyze Table PARTYMST")), 2);
        QCOMPARE(shown.last(), QStringLiteral("Analyze Table CUPOSITION"));
        // The index count is filled in from the result, so declaring another index on the table
        // does not break this check of the wording.
        QCOMPARE(tuningDone(done), QStringLiteral("Data Tuned Successfully\n1 tables' indexes built again (%1 indexes); statistics of 13 "
                                                  "tables gathered.")
                                       .arg(done.indexes));
        // With no box ticked the plan has nothing to do, and applying it is allowed and reports
        // zeros.
        const TuningResult nothing = applyTuning(c.db(), planTuning(c.db(), {}));
        QCOMPARE(nothing.tables + nothing.analysed, 0);
    }

    // Building the indexes again and measuring the tables are the owner's:
    // an operator's role, on a server, is told so before anything starts,
    // where the server's "must be owner of table cubill" reached it.
    void anOperatorIsToldWhoMayRunIt_data()
    {
        QTest::addColumn<QStringList>("ticked");
        QTest::newRow("a table's indexes") << QStringList{QStringLiteral("Check2")};
        QTest::newRow("the statistics alone") << QStringList{QStringLiteral("Check5")};
        // The lambda runs at once and collects the box of each step in tuningSteps(), so a step
        // added there is covered without a change here.
        QTest::newRow("every step") << [] {
            QStringList all;
            for (const TuningStep &s : tuningSteps())
                all << s.box;
            return all;
        }();
    }
    void anOperatorIsToldWhoMayRunIt()
    {
        QFETCH(QStringList, ticked);
        // SQLite has no database roles, so there is no second role to refuse on a company file.
        if (!test::TestDb::onPostgres())
            QSKIP("another database role's sessions need PostgreSQL (scripts/with-postgres)");
        test::UtilityCompany c;
        std::unique_ptr<db::Database> op = c.t.openAsMember(test::TestDb::Member::Operator);
        if (!op)
            QSKIP("the server cannot make the operators' role here");
        // With the indexes gone there is work to do, and a run that was wrongly let through would
        // change what indexesOf reports.
        dropIndexes(c.db(), QStringLiteral("CUBILL"));
        const QStringList before = indexesOf(c.db(), QStringLiteral("CUBILL"));
        // The role names are asked of the two sessions. This has to happen while op still holds
        // the operator's connection, which is moved away further down.
        const QString told = QStringLiteral("Data Tuning builds the indexes of the company's tables again and gathers their statistics, "
                                            "which only their owner, the database role %1, can do.\n"
                                            "Your database role %2 cannot run it: ask the owner to run Data Tuning.")
                                 .arg(c.db().dialect().sessionRole(c.db()), op->dialect().sessionRole(*op));
        const QSet<QString> boxes(ticked.cbegin(), ticked.cend());
        // The refusal is expected from planTuning itself, so applyTuning is never reached with an
        // operator's connection.
        try {
            planTuning(*op, boxes);
            QFAIL("an operator's role was let run it");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), told);
        }
        // the window says the same before its run starts
        ScopedRecorder rec;
        // The session takes over the operator's connection and op is null from here on. The window
        // built next works as the operator, while c.db() stays the owner's.
        c.session.con3 = std::move(op);
        DataTuning form(c.session);
        for (const QString &box : ticked)
            form.kit().setChecked(box, true);
        // guarded shows a refusal as a message instead of letting it escape, which is how the text
        // gets to the recorder.
        form.kit().guarded([&] { form.tuneData(); });
        QCOMPARE(rec.texts(), QStringList{told});
        // Text1 shows the progress of a run, so an empty box means that no step was started.
        QVERIFY(form.kit().text(QStringLiteral("Text1")).isEmpty());
        // Seen by the owner, the refused run changed nothing. The owner's run then counts one
        // table for each ticked box except Check5, which only gathers statistics: 1 - 0 = 1 for
        // Check2 alone, 1 - 1 = 0 for Check5 alone.
        QCOMPARE(indexesOf(c.db(), QStringLiteral("CUBILL")), before);
        // the owner's session runs it
        QCOMPARE(applyTuning(c.db(), planTuning(c.db(), boxes)).tables, int(ticked.size()) - int(ticked.contains(QStringLiteral("Check5"))));
    }

    void colourCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("colour");
        // The system colours are taken from the running application's palette, so those rows hold
        // under any style.
        const QPalette p = QApplication::palette();
        // The code holds blue, green and red from the highest byte down: &HEFFDD0 is blue EF,
        // green FD, red D0, which Qt names #d0fdef.
        QTest::newRow("seeded choice 8") << "&HEFFDD0" << "#d0fdef";
        QTest::newRow("red in the lowest byte") << "&HFF" << "#ff0000";
        QTest::newRow("a decimal number") << "255" << "#ff0000";
        // With the top bit set the low byte is the index of a system colour, not a red value:
        // &H8000000F is index 15.
        QTest::newRow("button face") << "&H8000000F" << p.color(QPalette::Button).name();
        QTest::newRow("tooltip background") << "&H80000018" << p.color(QPalette::ToolTipBase).name();
        QTest::newRow("3-D light") << "&H80000016" << p.color(QPalette::Midlight).name();
        // An empty expected name means that the code gives no colour at all, which is different
        // from black.
        QTest::newRow("no system colour of that index") << "&H800000FF" << "";
        QTest::newRow("not a colour") << "blue" << "";
    }

    void colourCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, colour);
        const auto c = colourOfCode(code, QApplication::palette());
        QCOMPARE(c ? c->name() : QString(), colour);
        // the main window reads the stored code the same way
        const auto rgb = app::parseStoredColour(code);
        QCOMPARE(rgb ? QColor::fromRgb(*rgb).name() : QString(), colour);
    }

    void theFormShowsAndSavesTheColour()
    {
        test::UtilityCompany c;
        ScopedRecorder rec;
        // This is the code of Option8. It is stored before the window is built, since the window
        // selects its choice on opening.
        c.db().exec(QStringLiteral("INSERT INTO {COLOR} (CLR, FLAG) VALUES ('&HEFFDD0', 'Y')"));
        {
            DataTuning form(c.session);
            auto *eight = form.findChild<QRadioButton *>(QStringLiteral("Option8"));
            QVERIFY(eight->isChecked());
            QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text9"))->text(), QStringLiteral("&HEFFDD0"));
            QCOMPARE(form.findChild<QLabel *>(QStringLiteral("Label10"))->palette().color(QPalette::Window).name(), QStringLiteral("#d0fdef"));
            form.findChild<QRadioButton *>(QStringLiteral("Option3"))->setChecked(true);
            form.saveColour();
            QCOMPARE(rec.last(), QStringLiteral("Color successfully updated"));
            QCOMPARE(storedColourCode(c.db()), QStringLiteral("&HC0E0FF"));
        }
        // a code of none of the choices: none selected, and Save refuses
        c.db().exec(QStringLiteral("UPDATE {COLOR} SET CLR = '&H123456'"));
        // A new window is needed to read the changed code, as the first one took its choice when
        // it was opened.
        DataTuning form(c.session);
        for (QRadioButton *b : form.findChildren<QRadioButton *>())
            QVERIFY(!b->isChecked());
        rec.clear();
        // Nothing is selected, so saveColour refuses; guarded turns that into the message checked
        // next, and the stored code has to survive.
        form.kit().guarded([&] { form.saveColour(); });
        QCOMPARE(rec.last(), QStringLiteral("Select a colour to save"));
        QCOMPARE(storedColourCode(c.db()), QStringLiteral("&H123456"));
    }

    void theFormRunsTheTickedSteps()
    {
        test::UtilityCompany c;
        ScopedRecorder rec;
        // Dropped before the window opens, so that CUBILL is in the list the window fills at that
        // time.
        dropIndexes(c.db(), QStringLiteral("CUBILL"));
        // The form is made through the registry by its menu key, as the shell would open it. It
        // gets no parent, so the unique_ptr is its owner.
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_tunning"))(c.session, nullptr));
        auto *form = qobject_cast<DataTuning *>(w.get());
        QVERIFY(form);
        QCOMPARE(form->fp1()->cellText(0, 1), QStringLiteral("Table Name"));
        // Row 0 is the heading, so the tables are read from row 1.
        QStringList listed;
        for (int r = 1; r < form->fp1()->rows(); ++r)
            listed << form->fp1()->cellText(r, 1);
        QCOMPARE(listed, tablesWithoutIndex(c.db()));
        QVERIFY(listed.contains(QStringLiteral("CUBILL")));
        QCOMPARE(form->findChild<QCheckBox *>(QStringLiteral("Check2"))->text(), QStringLiteral("Indexing on Cubill"));
        form->kit().setChecked(QStringLiteral("Check2"), true);
        // Called without guarded, so a refusal would escape and fail the test here.
        form->tuneData();
        QVERIFY(rec.last().startsWith(QStringLiteral("Data Tuned Successfully")));
        // The progress box keeps the last message after the run, which with one box ticked is the
        // step's own.
        QCOMPARE(form->kit().text(QStringLiteral("Text1")), QStringLiteral("Creating Index in CUBILL(BDATE)"));
        QVERIFY(!tablesWithoutIndex(c.db()).contains(QStringLiteral("CUBILL")));

        // the menu item "Updations" shows the delivered notes
        int shown = 0;
        // The runner takes the place of the modal loop: the dialog is handed to the callback and
        // the returned number is its result, so the test does not wait for a user.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto *grid = d.findChild<ui::Grid *>(QStringLiteral("Grid1"));
            if (d.objectName() == QLatin1String("Updations") && grid && grid->cellText(1, 1) == QLatin1String("02-04-2015")
                && grid->cellText(1, 2) == QLatin1String("Trx. Tax Applied on Passive side (FUT & OPT)"))
                ++shown;
            return int(QDialog::Rejected);
        });
        form->findChild<QAction *>(QStringLiteral("m_update"))->trigger();
        // One means that the dialog came up once and that its first row held the expected note; a
        // wrong dialog or text leaves the count at 0.
        QCOMPARE(shown, 1);
    }
};

KOVRA_TEST(DataTuningTest)
#include "DataTuningTest.moc"
