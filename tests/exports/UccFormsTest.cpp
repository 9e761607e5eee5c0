/*
 * Drives the export windows and the pending list as a user would and checks what they show, write
 * and mark. Each test sets up a Company (fixed clock, database with the golden clients, session,
 * export folder), then a recorder that answers and keeps the messages, and only then the window.
 * Controls are reached by their object names, so these names are part of what the tests rely on.
 * The results are read from three places: the recorded messages, the files in the export folder
 * and the sent marks in the database.
 */
#include "TestMain.h"
#include "UccFixture.h"

#include "exports/forms/UCC_EXPORT.h"
#include "exports/forms/UCC_Pending.h"
#include "exports/forms/UccBatchWindows.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

using namespace kovra;
using namespace kovra::exports;
using namespace kovra::test;

namespace uccformstest {

// The expected names and dates below come from this day: 20260327 in the NSE file name, 27032026
// in the batch files and 27-03-2026 in the date box. Moving it means changing them all.
const QDateTime kMorning(QDate(2026, 3, 27), QTime(11, 0));

// A company with the golden clients and a session on it; files go to the
// company's export folder setting.
struct Company {
    // The order of the members matters. The clock comes first, so it is fixed before the database
    // and session are made and is released last. The folder path is taken from t, which therefore
    // has to stand above it.
    db::ScopedClock clock{kMorning};
    TestDb t;
    Session session;
    QString out = QDir(t.folder()).filePath(QStringLiteral("out"));
    // Read while the members are set up, before the constructor's body replaces the variable. The
    // variable belongs to the whole process, so the destructor puts the value back for the tests
    // that follow.
    QByteArray previousFolder = qgetenv("KOVRA_EXPORTFOLDER");
    Company()
    {
        addFirm(t.db());
        addGoldenClients(t.db());
        // The folder has to exist before an export, as the batch windows refuse a path that is not
        // there. The variable is set before any window is made, because the windows show the
        // folder as soon as they are built.
        QDir().mkpath(out);
        qputenv("KOVRA_EXPORTFOLDER", out.toUtf8());
        // The session gets its own handle from openAnother(), while the tests read the marks
        // through t.db(). The rows are already in place by then.
        session.con3 = t.openAnother();
        session.user = t.owner();
        session.CompanyName = QStringLiteral("ACME BROKING");
        session.CompPrefix = QStringLiteral("ACM");
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX"), QStringLiteral("USE"), QStringLiteral("BSE"),
                             QStringLiteral("NCDEX")};
        // The pending list opens on this exchange. It is not the first of session.exchanges, so
        // the test can tell a selected exchange from a mere first entry.
        session.exchange = QStringLiteral("MCX");
    }
    ~Company() { qputenv("KOVRA_EXPORTFOLDER", previousFolder); }
    db::Database &db() { return t.db(); }
};

// Finds a control at any depth by object name and by class together, so one that kept its name but
// changed its class is not found either. The warning puts the missing name into the log.
template <class W>
W *child(QWidget &form, const char *name)
{
    W *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qWarning("no control %s", name);
    return w;
}

QString text(QWidget &form, const char *name) { return child<QLineEdit>(form, name)->text(); }

// The button's handler runs before click() returns, so messages, files and boxes can be checked on
// the next line. A disabled button ignores the call, which shows up as an empty recorder.
void click(QWidget &form, const char *name) { child<QPushButton>(form, name)->click(); }

QStringList messageTexts(const RecordingMessages &rec) { return rec.texts(); }

// No state passes from one test to the next: each slot makes its own Company, and a slot with a
// _data partner does so again for each row. That is why the file numbers can be expected to start
// at 01 each time.
class UccFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nseWindowExportsAndMarksOnYes()
    {
        Company c;
        ScopedRecorder rec;
        // formFor gives the function registered for the menu item, and calling it makes the
        // window. Going this way tests the registration too. The parent is null, so the unique_ptr
        // is the sole owner.
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("M_UCCEXPORT"))(c.session, nullptr));
        QCOMPARE(form->windowTitle(), QStringLiteral("Export"));
        QVERIFY(child<QRadioButton>(*form, "Option2")->isChecked());
        QVERIFY(child<QRadioButton>(*form, "Option4")->isChecked());
        QVERIFY(!child<QLineEdit>(*form, "Text3")->isEnabled());
        QCOMPARE(text(*form, "Text1"), QDir(c.out).filePath(QStringLiteral("UCI_20260327.T01")));
        // Matched with boxes by position, not by the number in the name: Check5, the fourth, and
        // Check2, the last, start unticked.
        const QList<bool> ticked{true, true, true, false, true, false};
        const char *boxes[] = {"Check1", "Check3", "Check4", "Check5", "Check7", "Check2"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(child<QCheckBox>(*form, boxes[i])->isChecked(), ticked.at(i));
        // Qt keeps a literal ampersand in a button's text as two, since a single one marks a
        // shortcut key; text() returns both.
        QCOMPARE(child<QCheckBox>(*form, "Check2")->text(), QStringLiteral("Missing Pan No && Address only"));

        // "Missing Pan No & Address only" clears the PAN and first two address boxes, and back.
        child<QCheckBox>(*form, "Check2")->setChecked(true);
        QVERIFY(!child<QCheckBox>(*form, "Check1")->isChecked() && !child<QCheckBox>(*form, "Check4")->isChecked());
        QVERIFY(child<QCheckBox>(*form, "Check7")->isChecked());
        child<QCheckBox>(*form, "Check2")->setChecked(false);
        QVERIFY(child<QCheckBox>(*form, "Check1")->isChecked() && child<QCheckBox>(*form, "Check3")->isChecked());
        // Full opens the account opening dates.
        child<QRadioButton>(*form, "Option1")->setChecked(true);
        QVERIFY(child<QLineEdit>(*form, "Text3")->isEnabled());
        // Back to the choice that sends unsent clients, as the question about marking belongs to
        // that one. The full file, tried at the end, asks nothing.
        child<QRadioButton>(*form, "Option2")->setChecked(true);

        rec.answers = {true};
        click(*form, "Command1");
        // No message may appear while a transaction is open, as it would stay open until the user
        // answers.
        QCOMPARE(rec.shownInsideTransaction(), QStringList());
        QCOMPARE(rec.shown.size(), 2);
        QVERIFY(rec.shown.at(0).question);
        QVERIFY2(rec.shown.at(0).text.startsWith(QStringLiteral("Database successufully exported.\nFile: ")), qPrintable(rec.shown.at(0).text));
        QVERIFY(rec.shown.at(0).text.contains(QStringLiteral("Clients written: 5")));
        // C003 is listed for the line break in a contact address and C005 for his bars, each code
        // once however many fields were changed.
        QCOMPARE(rec.last(), QStringLiteral("Clients written: 5\nClients marked as sent: 5\n"
                                            "A separator or line break in a value was written as a blank for: C003, C005"));
        QCOMPARE(markedOn(c.db(), QStringLiteral("NSE")).size(), 5);
        QCOMPARE(text(*form, "Text2"), QStringLiteral("5"));
        QVERIFY(QFile::exists(QDir(c.out).filePath(QStringLiteral("UCI_20260327.T01"))));
        // The box moves on to T02 because a file was written. The empty run below leaves it there,
        // and the full file then uses that number.
        QCOMPARE(text(*form, "Text1"), QDir(c.out).filePath(QStringLiteral("UCI_20260327.T02")));

        // Nothing left to send: it says so, and no "exported" message follows (nor a number is taken).
        rec.clear();
        click(*form, "Command1");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("No client of NSE to export with these choices: no file was written.")});
        QCOMPARE(text(*form, "Text1"), QDir(c.out).filePath(QStringLiteral("UCI_20260327.T02")));

        // A full file asks nothing and marks nothing new.
        rec.clear();
        child<QRadioButton>(*form, "Option1")->setChecked(true);
        // A full file takes in the clients already marked, so it is written although nothing is
        // pending. One message in all shows that no question was asked.
        click(*form, "Command1");
        QCOMPARE(rec.shown.size(), 1);
        QVERIFY(rec.last().startsWith(QStringLiteral("Data Exported to ") + QDir(c.out).filePath(QStringLiteral("UCI_20260327.T02"))));
        QCOMPARE(rec.shown.at(0).title, QStringLiteral("Export"));
    }

    void nseWindowOpensTheNewerLayoutsTwin()
    {
        Company c;
        ScopedRecorder rec;
        UCC_EXPORT form(c.session);
        QString opened;
        // Stands in for running the dialog modally, so it must be in place before Command3 is
        // clicked. It notes which dialog was opened, presses its export button and returns the
        // result as if the user had accepted.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            opened = d.objectName() + QLatin1Char(' ') + d.windowTitle();
            // The twin numbers its file from the same day's counter.
            d.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            return int(QDialog::Accepted);
        });
        // This answer goes to the twin's question about marking. No affects the marks only: the
        // file stays on disk and its number counts as used.
        rec.answers = {false};
        click(form, "Command3");
        QCOMPARE(opened, QStringLiteral("UCC_EXPORT_NEW_NSE Export New NSE UCC"));
        QVERIFY(QFile::exists(QDir(c.out).filePath(QStringLiteral("UCI_20260327.T01"))));
        QVERIFY(markedOn(c.db(), QStringLiteral("NSE")).isEmpty());
        QCOMPARE(rec.last(), QStringLiteral("Clients written: 5\nNo client was marked as sent.\n"
                                            "A separator or line break in a value was written as a blank for: C003, C005"));
        // Back in the older window, the next name of the shared counter.
        QCOMPARE(text(form, "Text1"), QDir(c.out).filePath(QStringLiteral("UCI_20260327.T02")));
    }

    // The first exchange of a row is the one the window exports to, since the test leaves the
    // combo box alone and later checks the marks of exchanges.first(). The ids in the names are
    // those from addFirm.
    void batchWindows_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("exchanges");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("nextName");
        QTest::newRow("USE") << "M_UCCEXPORT_USE" << "UCC Export" << QStringList{"USE", "NCDEX"} << "USE_27032026_UCCU0077.M01"
                             << "USE_27032026_UCCU0077.M02";
        QTest::newRow("MCX") << "M_UCCEXPORT_MCX" << "UCC Export" << QStringList{"MCX", "NCDEX"} << "MSEI_27032026_UCCM0055.M01"
                             << "MSEI_27032026_UCCM0055.M02";
        // Both names are equal because the BSE name holds the date and no running number, so a
        // second export of the day goes to the same file.
        QTest::newRow("BSE") << "m_uccbse" << "Bse Ucc Export" << QStringList{"BSE"} << "UCC_BSE(27032026).TXT"
                             << "UCC_BSE(27032026).TXT";
    }
    void batchWindows()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, title);
        QFETCH(QStringList, exchanges);
        QFETCH(QString, firstName);
        QFETCH(QString, nextName);
        Company c;
        ScopedRecorder rec;
        std::unique_ptr<QWidget> form(ui::formFor(menuItem)(c.session, nullptr));
        QCOMPARE(form->windowTitle(), title);
        auto *exchange = child<QComboBox>(*form, "Combo1");
        QStringList items;
        for (int i = 0; i < exchange->count(); ++i)
            items << exchange->itemText(i);
        QCOMPARE(items, exchanges);
        QVERIFY(child<QRadioButton>(*form, "Option1")->isChecked());
        QVERIFY(!child<QLineEdit>(*form, "Text1")->isEnabled());
        QCOMPARE(text(*form, "Text1"), QStringLiteral("27-03-2026"));
        QCOMPARE(text(*form, "Text3"), c.out);
        QCOMPARE(text(*form, "Text4"), firstName);

        // A folder that is not there: said, focused, nothing written or offered as exported.
        child<QLineEdit>(*form, "Text3")->setText(QDir(c.out).filePath(QStringLiteral("missing")));
        // One message in all means the run stopped at the check of the folder. It used up no
        // number either: the export after it still gets firstName.
        click(*form, "Command1");
        QCOMPARE(rec.shown.size(), 1);
        QVERIFY(rec.last().startsWith(QStringLiteral("Given Path Doesn't Exist")));
        QCOMPARE(rec.shown.at(0).title, QStringLiteral("Validate"));

        // No leaves every client unmarked; the next file of the day gets the next number.
        child<QLineEdit>(*form, "Text3")->setText(c.out);
        rec.clear();
        // After No the five clients are still unsent, so the next run writes the same five again,
        // under nextName, and this time marks them.
        rec.answers = {false};
        click(*form, "Command1");
        QCOMPARE(rec.shown.size(), 2);
        QVERIFY2(rec.shown.at(0).text.startsWith(QStringLiteral("File Exported At : ") + QDir(c.out).filePath(firstName)),
                 qPrintable(rec.shown.at(0).text));
        QCOMPARE(rec.shown.at(0).title, QStringLiteral("Message"));
        QVERIFY(rec.last().startsWith(QStringLiteral("Clients written: 5\nNo client was marked as sent.")));
        QCOMPARE(text(*form, "Text5"), QStringLiteral("5"));
        QCOMPARE(text(*form, "Text4"), nextName);
        const QString exchangeName = exchanges.first();
        QVERIFY(markedOn(c.db(), exchangeName).isEmpty());

        rec.clear();
        rec.answers = {true};
        click(*form, "Command1");
        QVERIFY(rec.last().startsWith(QStringLiteral("Clients written: 5\nClients marked as sent: 5")));
        QCOMPARE(markedOn(c.db(), exchangeName).size(), 5);
        QVERIFY(QFile::exists(QDir(c.out).filePath(nextName)));
        QCOMPARE(rec.shownInsideTransaction(), QStringList());
        // Everyone sent: the next export says so instead of "File Exported At"
        // (the USE window's full file sends every client again).
        rec.clear();
        // Meant for the USE window, whose run writes a file again. The others stop at the message
        // that there is no client, before anything could be asked.
        rec.answers = {false};
        click(*form, "Command1");
        if (exchangeName == QLatin1String("USE"))
            QVERIFY(rec.shown.at(0).text.startsWith(QStringLiteral("File Exported At : ")));
        else
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("No client of %1 to export with these choices: no file was written.").arg(exchangeName)});
    }

    void pendingListShowsTheUnmarkedClients()
    {
        Company c;
        ScopedRecorder rec;
        // Marked on MCX alone, so the same two clients must still appear when the list is switched
        // to NSE. Both updates come before the window is made, because it fills its list on
        // opening.
        c.db().exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET EXPFLAG = 'Y' WHERE PARTY_CD IN ('C001', 'C003') AND EXCHANGE = 'MCX'"));
        c.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET ITAXNO = NULL WHERE PAR_CODE = 'C004'"));
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("m_ucc_pending"))(c.session, nullptr));
        QCOMPARE(form->windowTitle(), QStringLiteral("Pending Clients for UCC Export"));
        auto *grid = child<ui::Grid>(*form, "Grid1");
        // Row 0 holds the headings, so the codes start at row 1. The empty row at the bottom is
        // included, which is why the expected lists end with an empty string. The grid is read
        // anew at each call.
        auto codes = [&] {
            QStringList out;
            for (int r = 1; r < grid->rows(); ++r)
                out << grid->cellText(r, 1);
            return out;
        };
        // The extra brackets keep the commas inside the braces from being taken as separators
        // between the macro's arguments.
        QCOMPARE((QStringList{grid->cellText(0, 1), grid->cellText(0, 2), grid->cellText(0, 3), grid->cellText(0, 4)}),
                 (QStringList{"Code", "Name", "PAN No", "Branch"}));
        // The main window's exchange, listed at once, with one empty row below.
        QCOMPARE(child<QComboBox>(*form, "Combo1")->currentText(), QStringLiteral("MCX"));
        // Five clients less the marked C001 and C003 leave three, in code order.
        QCOMPARE(codes(), (QStringList{"C002", "C004", "C005", ""}));
        QCOMPARE(grid->cellText(1, 2), QStringLiteral("GUPTA HUF"));
        QCOMPARE(grid->cellText(1, 4), QStringLiteral("HO"));
        // Narrows the list to clients without a PAN, here C004 alone, once Command2 lists again.
        // It is unticked before the change to NSE, where all five are expected, C004 among them.
        child<QCheckBox>(*form, "Check1")->setChecked(true);
        click(*form, "Command2");
        QCOMPARE(codes(), (QStringList{"C004", ""}));
        child<QCheckBox>(*form, "Check1")->setChecked(false);
        child<QComboBox>(*form, "Combo1")->setCurrentText(QStringLiteral("NSE"));
        click(*form, "Command2");
        QCOMPARE(codes(), (QStringList{"C001", "C002", "C003", "C004", "C005", ""}));
        QVERIFY(rec.shown.isEmpty());
    }

    // Esc closes each window at once: it holds a run's choices, none typed
    // (one typed and not yet used is asked about first, as on every window).
    void escCloses_data()
    {
        QTest::addColumn<QString>("menuItem");
        for (const char *item : {"M_UCCEXPORT", "M_UCCEXPORT_USE", "M_UCCEXPORT_MCX", "m_uccbse", "m_ucc_pending"})
            QTest::newRow(item) << QString::fromLatin1(item);
    }
    void escCloses()
    {
        QFETCH(QString, menuItem);
        Company c;
        ScopedRecorder rec;
        std::unique_ptr<QWidget> form(ui::formFor(menuItem)(c.session, nullptr));
        form->show();
        // The window has to be on screen first. A window that never appeared would also count as
        // not visible, and the check after the key press would prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto *box = form->findChild<QLineEdit *>();
        // The key goes to the first edit box, where a user's cursor would be, and to the window
        // itself if it has none. The cast gives both choices the same pointer type.
        QTest::keyClick(box ? static_cast<QWidget *>(box) : form.get(), Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QVERIFY(rec.shown.isEmpty());
    }
};

// The class carries Q_OBJECT inside a .cpp file, so the code that moc makes for it is included at
// the very end, where the class is already defined.
KOVRA_TEST(UccFormsTest)

} // namespace uccformstest

#include "UccFormsTest.moc"
