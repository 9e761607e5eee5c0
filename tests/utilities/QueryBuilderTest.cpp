/*
 * Runs typed SQL, the list of offered tables and the saved queries, first through their functions
 * and then through the query window. Each case works on a new test::UtilityCompany, so rows and
 * saved queries do not pass from one case to the next. outcome() turns a result, a refusal or an
 * engine error into one string, which lets a table of texts and expected strings cover them alike.
 * The window cases take the form from the registry, drive it by its methods, key clicks and a menu
 * action, and read back the grid, the text and the stored queries. ScopedModalRunner answers the
 * dialogs and ScopedRecorder takes the messages, so each is set up before the call that raises
 * them.
 */
#include "TestMain.h"
#include "UtilitiesFixture.h"

#include "core/Messages.h"
#include "db/Dialect.h"
#include "db/SchemaRunner.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "utilities/QueryBuilder.h"
#include "utilities/forms/querybld.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace kovra;
using namespace kovra::utilities;

namespace querybuildertest {

// The outcome of a typed query as the operator sees it: the rows, or the message.
QString outcome(db::Database &db, const QString &text)
{
    // QueryRefusal has its own handler ahead of the general one, so that its text and its clearing
    // flag reach the string. Other standard exceptions all become "engine error", which keeps the
    // engine's own wording out of the comparisons.
    try {
        const auto r = runTypedQuery(db, text);
        // No result at all differs from a result without rows: the first gives "nothing", the
        // second "rows: " with nothing after it.
        if (!r)
            return QStringLiteral("nothing");
        QStringList rows;
        // Cells are joined by commas and rows by semicolons, so one column holding A1 and B2 reads
        // "rows: A1;B2". A null cell and an empty text look the same here.
        for (const QVariantList &row : r->rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << v.toString();
            rows << cells.join(QLatin1Char(','));
        }
        return QStringLiteral("rows: ") + rows.join(QLatin1Char(';'));
    } catch (const QueryRefusal &r) {
        // The suffix puts the refusal's clearing flag into the string, so an expected text with or
        // without "(cleared)" checks the flag along with the message.
        return r.text() + (r.clearsText() ? QStringLiteral(" (cleared)") : QString());
    } catch (const std::exception &) {
        return QStringLiteral("engine error");
    }
}

} // namespace querybuildertest
using namespace querybuildertest;

// Qt Test runs each private slot as a case, and a slot ending in _data fills the table for the
// slot of the same name.
class QueryBuilderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The texts hold {OWNER}, {owner} and {CATALOGUE}, which the test body fills in because their
    // values depend on the engine.
    void onlyQueriesOfTheCompanysOwnTables_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The expected string depends on the order of the rows, so the statement has to fix it;
        // without ORDER BY the engine may return B2 first.
        QTest::newRow("a query of the owner's table") << "SELECT PAR_CODE FROM {OWNER}.CUPARTYMST ORDER BY PAR_CODE" << "rows: A1;B2";
        QTest::newRow("in another case, after blanks") << "  select par_code from {OWNER}.cupartymst where par_code = 'A1'" << "rows: A1";
        QTest::newRow("_LOG in a literal is no table") << "SELECT PAR_CODE FROM {OWNER}.CUPARTYMST WHERE PAR_NAME <> 'X_LOG'"
                                                         " ORDER BY 1" << "rows: A1;B2";
        QTest::newRow("without the owner: the company's own") << "SELECT COUNT(*) FROM CUPARTYMST" << "rows: 2";
        // USERFILE exists and holds a row, yet the refusal speaks of a table that does not exist.
        // The lower case and the owner in front must not get the name past the check.
        QTest::newRow("the user table in lower case") << "select userid from {owner}.userfile" << "Table or View does not Exist! (cleared)";
        // The outer table is allowed and no column of the user table is returned; reading it in
        // the subquery is enough for the refusal.
        QTest::newRow("the user table through a subquery")
            << "SELECT PAR_CODE FROM CUPARTYMST WHERE EXISTS (SELECT 1 FROM USERFILE)" << "Table or View does not Exist! (cleared)";
        QTest::newRow("a change log") << "SELECT * FROM CUPARTYMST_LOG" << "Table or View does not Exist! (cleared)";
        QTest::newRow("an update") << "UPDATE CUPARTYMST SET PAR_NAME = 'Z'" << "Only Queris Are Allowed (cleared)";
        // The text begins with WITH and ends in a SELECT, so neither its first word nor its last
        // part shows the DELETE in the middle.
        QTest::newRow("a WITH that writes") << "WITH D AS (DELETE FROM CUPARTYMST RETURNING PAR_CODE) SELECT * FROM D"
                                            << "Only Queris Are Allowed (cleared)";
        // The reverse of the row above: the WITH part only reads, and the statement it leads to
        // deletes.
        QTest::newRow("a WITH before a delete") << "WITH D AS (SELECT 'A1' AS C) DELETE FROM CUPARTYMST WHERE PAR_CODE IN (SELECT C FROM D)"
                                                << "Only Queris Are Allowed (cleared)";
        // The first statement alone would be allowed; the second makes the whole text refused.
        QTest::newRow("a second statement") << "SELECT 1 FROM CUPARTYMST; DELETE FROM CUPARTYMST" << "Only Queris Are Allowed (cleared)";
        // This refusal has no "(cleared)": the typed text is kept, unlike with the refusals above.
        QTest::newRow("the engine's catalogue") << "{CATALOGUE}" << "Missing Expression!";
        QTest::newRow("nothing typed") << "   " << "nothing";
    }

    void onlyQueriesOfTheCompanysOwnTables()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        test::UtilityCompany c;
        // Both parties get the name 'N', so the count at the end drops below 2 if a typed text
        // deletes a party or renames one, as the update to 'Z' would.
        for (const char *code : {"A1", "B2"})
            c.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, 'N')"), {QString::fromLatin1(code)});
        // With a row in USERFILE the EXISTS subquery is true, so if that text got through it would
        // show as rows A1 and B2 and not as an empty result.
        c.db().exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')"));
        const bool pg = c.db().engine() == db::Engine::Postgres;
        // The tag is compared with the name of the data row, so the two spellings have to change
        // together.
        if (!pg && QByteArray(QTest::currentDataTag()) == "a WITH that writes")
            QSKIP("SQLite has no WITH that changes data");
        const QString schema = c.db().schemaOf(c.db().owner());
        // the owner as SQL names its schema: the company's file on SQLite
        const QString owner = pg ? schema : QStringLiteral("main");
        // QString::replace heeds case by default, so {OWNER} and {owner} are filled separately,
        // one in capitals and one in small letters.
        text.replace(QStringLiteral("{OWNER}"), owner.toUpper()).replace(QStringLiteral("{owner}"), owner.toLower());
        text.replace(QStringLiteral("{CATALOGUE}"), pg ? QStringLiteral("SELECT relname FROM pg_catalog.pg_class")
                                                       : QStringLiteral("SELECT name FROM sqlite_master"));
        QCOMPARE(outcome(c.db(), text), expected);
        // nothing was changed, whatever was asked
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST} WHERE PAR_NAME = 'N'")).toInt(), 2);
        // A depth of 0 shows that no transaction is left open, after a refusal as much as after a
        // result.
        QCOMPARE(c.db().transactionDepth(), 0);
    }

    // A function that writes is refused by the engine, and the sequence stays.
    void aFunctionThatWritesChangesNothing()
    {
        test::UtilityCompany c;
        // nextSequence() takes a number itself. If it gives 7 here, the call after the typed query
        // must give 8; a 9 would mean that the query took one too. On Postgres a rollback does not
        // return a sequence number, so undoing the query afterwards would not pass.
        const qint64 before = c.db().nextSequence();
        // The dialect writes the call for the engine in use, so one test covers both.
        const QString next = c.db().dialect().nextval(c.db().schemaOf(c.db().owner()), QStringLiteral("SYSDBSEQUENCE"));
        const QString got = outcome(c.db(), QStringLiteral("SELECT ") + next);
        // A refusal and an engine error are both accepted, since it is enough that no rows come
        // back; the text received is printed on failure.
        QVERIFY2(!got.startsWith(QLatin1String("rows")), qPrintable(got));
        QCOMPARE(c.db().nextSequence(), before + 1);
        // and a query after it runs
        QCOMPARE(outcome(c.db(), QStringLiteral("SELECT COUNT(*) FROM CUPARTYMST")), QStringLiteral("rows: 0"));
    }

    // A function that runs a text of its own reads what the plan does not
    // show; the tables the run scanned are checked all the same.
    void aHiddenTableReadInsideAFunctionIsRefused()
    {
        test::UtilityCompany c;
        if (c.db().engine() != db::Engine::Postgres)
            QSKIP("SQLite has no function that runs a query");
        c.db().exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')"));
        // The inner query is a string literal, so the outer statement names no table.
        QCOMPARE(outcome(c.db(), QStringLiteral("SELECT query_to_xml('SELECT USERID FROM USERFILE', true, false, '')")),
                 QStringLiteral("Table or View does not Exist! (cleared)"));
        // The same function over an allowed table must run, which shows that the table and not the
        // function is refused. IS NOT NULL turns the XML into a boolean, read back as "t", so the
        // layout of the XML does not matter.
        QCOMPARE(outcome(c.db(), QStringLiteral("SELECT query_to_xml('SELECT COUNT(*) FROM CUPARTYMST', true, false, '') IS NOT NULL")),
                 QStringLiteral("rows: t"));
    }

    void theTablesOffered()
    {
        test::UtilityCompany c;
        db::TableDecl logbook;
        // The name holds LOG but does not end in _LOG. A filter that hid every name containing LOG
        // would drop this table and fail below.
        logbook.name = QStringLiteral("LOGBOOK");
        logbook.columns = {db::Column::text(QStringLiteral("NOTE"), 20)};
        db::ensureTable(c.db(), logbook);
        const QStringList tables = builderTables(c.db());
        QVERIFY(tables.contains(QStringLiteral("CUPARTYMST")));
        QVERIFY(tables.contains(QStringLiteral("LOGBOOK")));
        // The name doubles as the failure message, so a failing run tells which of the four was
        // offered.
        for (const char *hidden : {"USERFILE", "CUPARTYMST_LOG", "MASTER_LOG", "VOUFILE_LOG"})
            QVERIFY2(!tables.contains(QString::fromLatin1(hidden)), hidden);
        // std::is_sorted compares the strings by their character codes, so the list has to be in
        // that order and not in a language's own.
        QVERIFY(std::is_sorted(tables.begin(), tables.end()));
        // The Columns view gives one row for each column with its name in the first cell: two rows
        // for QUERYTABLE, NAME first.
        const db::ReadOnlyResult cols = tableView(c.db(), QStringLiteral("QUERYTABLE"), TableView::Columns);
        QCOMPARE(cols.rows.size(), 2);
        QCOMPARE(cols.rows[0][0].toString(), QStringLiteral("NAME"));
        const db::ReadOnlyResult idx = tableView(c.db(), QStringLiteral("CUBILL"), TableView::Indexes);
        // A lower limit and not an exact count, so that one more index on CUBILL does not break
        // the test.
        QVERIFY(idx.rows.size() >= 2);
        // The view refuses a hidden table itself. Leaving the name out of the list would not stop
        // a caller that passes it directly.
        QVERIFY_THROWS_EXCEPTION(Refusal, tableView(c.db(), QStringLiteral("USERFILE"), TableView::Rows));
    }

    void theWindowRunsSavesAndOpens()
    {
        test::UtilityCompany c;
        ScopedRecorder rec;
        c.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('A1', 'Asha')"));
        // No parent is given, so the unique_ptr owns the form. It is declared after the company
        // and the recorder and is therefore destroyed before them, while the session it was given
        // still exists.
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_query"))(c.session, nullptr));
        auto *form = qobject_cast<querybld *>(w.get());
        QVERIFY(form);
        QCOMPARE(form->kit().text(QStringLiteral("Combo2")), QStringLiteral("Rows"));
        auto *tables = form->kit().as<QComboBox>(QStringLiteral("Combo1"));
        QVERIFY(tables->findText(QStringLiteral("CUPARTYMST")) >= 0);
        QCOMPARE(tables->findText(QStringLiteral("USERFILE")), -1);
        // The check above made sure that the name is found; findText gives -1 for a missing one,
        // and that index would leave the box with nothing chosen.
        tables->setCurrentIndex(tables->findText(QStringLiteral("CUPARTYMST")));
        form->tabledata();
        // Cell (1, 1) is the first data cell, here the PAR_CODE of the only party.
        QCOMPARE(form->grid()->cellText(1, 1), QStringLiteral("A1"));

        // typed letters become capitals
        QPlainTextEdit *window = form->queryWindow();
        window->setFocus();
        // Key events are sent one at a time, as typing does, because the change to capitals is
        // what is tested.
        QTest::keyClicks(window, "select par_name from cupartymst");
        QCOMPARE(window->toPlainText(), QStringLiteral("SELECT PAR_NAME FROM CUPARTYMST"));
        form->runQuery();
        QCOMPARE(form->grid()->cellText(1, 1), QStringLiteral("Asha"));

        // saved under the proposed name
        int asked = 0;
        // The SaveQuery dialog is accepted untouched, so the name kept is the one it proposed.
        // Another dialog is rejected and not counted, so it cannot pass for a save.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            if (d.objectName() == QLatin1String("SaveQuery")) {
                ++asked;
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        form->saveTypedQuery();
        QCOMPARE(asked, 1);
        QCOMPARE(form->queryName(), QStringLiteral("query1"));
        QCOMPARE(savedQueries(c.db()).size(), 1);
        // a new query under the same name asks before replacing it
        rec.clear();
        form->startNewQuery();
        QVERIFY(rec.shown.isEmpty()); // it was saved
        window->setPlainText(QStringLiteral("SELECT 2 FROM CUPARTYMST"));
        // The single "no" is spent on the first save, which must leave the stored text alone. The
        // second save has no answer queued and goes through as a yes.
        rec.answers = {false};
        form->saveTypedQuery();
        QCOMPARE(rec.last(), QStringLiteral("Query: query1 already exist! Do you want to replace?"));
        QCOMPARE(savedQueries(c.db()).first().second, QStringLiteral("SELECT PAR_NAME FROM CUPARTYMST"));
        form->saveTypedQuery();
        QCOMPARE(savedQueries(c.db()).first().second, QStringLiteral("SELECT 2 FROM CUPARTYMST"));

        // a refused query empties the window
        window->setPlainText(QStringLiteral("DELETE FROM CUPARTYMST"));
        rec.clear();
        // The run goes through the menu action and not through runQuery(), so this also shows that
        // the action is connected.
        form->findChild<QAction *>(QStringLiteral("m_run"))->trigger();
        QCOMPARE(rec.last(), QStringLiteral("Only Queris Are Allowed"));
        QCOMPARE(rec.shown.last().title, QStringLiteral("Error"));
        QVERIFY(window->toPlainText().isEmpty());
    }

    void thePickerNarrowsByTheNamesBeginning()
    {
        test::UtilityCompany c;
        saveQuery(c.db(), QStringLiteral("query1"), QStringLiteral("SELECT 1 FROM CUPARTYMST"), false);
        saveQuery(c.db(), QStringLiteral("QUARTER"), QStringLiteral("SELECT 2 FROM CUPARTYMST"), false);
        // The last argument says whether an existing name may be replaced. The picker later finds
        // "SELECT 2" under QUARTER, which shows that "x" was not written.
        QCOMPARE(saveQuery(c.db(), QStringLiteral("QUARTER"), QStringLiteral("x"), false), SaveOutcome::AlreadyThere);
        // Both saved names begin with these two letters once case is ignored, so a match that
        // ignored case would give 2 here and in the next check.
        QCOMPARE(savedQueries(c.db(), QStringLiteral("QU")).size(), 1);
        QCOMPARE(savedQueries(c.db(), QStringLiteral("qu")).size(), 1);
        // The percent sign is taken as an ordinary character; as a LIKE wildcard it would find
        // both names.
        QCOMPARE(savedQueries(c.db(), QStringLiteral("%")).size(), 0);

        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_query"))(c.session, nullptr));
        auto *form = qobject_cast<querybld *>(w.get());
        // closed without a choice, the first time: the window stays empty
        ui::ScopedModalRunner closeIt([](QDialog &) { return int(QDialog::Rejected); });
        form->openQuery();
        QVERIFY(form->queryWindow()->toPlainText().isEmpty());
        {
            // This runner is made while closeIt still stands and has to win over it until the
            // block ends; otherwise the dialog would be rejected again and the window stay empty.
            ui::ScopedModalRunner choose([](QDialog &d) {
                auto *filter = d.findChild<QLineEdit *>(QStringLiteral("Text1"));
                QTest::keyClicks(filter, "qu");
                // If the typed letters did not become capitals, the dialog is rejected and the
                // check after the block fails on an empty window.
                if (filter->text() != QLatin1String("QU"))
                    return int(QDialog::Rejected);
                // The cast relies on openQuery() showing a PickerDialog. Row 0 is QUARTER, the one
                // name the filter "QU" leaves.
                static_cast<ui::PickerDialog &>(d).choose(0, true);
                return int(QDialog::Accepted);
            });
            form->openQuery();
        }
        QCOMPARE(form->queryWindow()->toPlainText(), QStringLiteral("SELECT 2 FROM CUPARTYMST"));
        QCOMPARE(form->queryName(), QStringLiteral("QUARTER"));
        // once opened, Save replaces it without asking
        ScopedRecorder rec;
        form->queryWindow()->setPlainText(QStringLiteral("SELECT 3 FROM CUPARTYMST"));
        form->saveTypedQuery();
        QVERIFY(rec.shown.isEmpty());
        QCOMPARE(savedQueries(c.db(), QStringLiteral("QUA")).first().second, QStringLiteral("SELECT 3 FROM CUPARTYMST"));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included after
// it.
KOVRA_TEST(QueryBuilderTest)
#include "QueryBuilderTest.moc"
