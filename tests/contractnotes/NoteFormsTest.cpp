/*
 * Drives the contract note windows as a user would: fills controls by name, clicks buttons, then
 * checks the recorded messages, the files written and the state of the controls. Every test builds
 * its own Company, a fixture database with a session on it, and sets up a ScopedRecorder before
 * the first form opens. Where notes are written, the day's trades are entered and numbered first.
 * The recorder is cleared before a later run whose whole message list is compared. Note files go
 * under the fixture's own folder, pictures to fixed names in /tmp.
 */
#include "NotesFixture.h"
#include "TestMain.h"

#include "common/Session.h"
#include "contractnotes/ContractNoteRun.h"
#include "contractnotes/ContractNumbering.h"
#include "contractnotes/forms/ContPARA.h"
#include "contractnotes/forms/CustodianForms.h"
#include "contractnotes/forms/FrmCuContractNoteHtml.h"
#include "contractnotes/forms/contfo.h"
#include "contractnotes/forms/contgen.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace kovra;
using namespace kovra::test;

namespace noteformstest {

// The order of the members matters: they are built from top to bottom and destroyed in reverse.
// con3 is opened from day's database, so session must come after day and be gone before it.
struct Company {
    NotesDay day;
    Session session;
    Company()
    {
        // The forms get the connection from openAnother(), while the tests read and write through
        // day.db(). Rows a test enters have to be visible to both.
        session.con3 = day.t.openAnother();
        session.exchanges = {QStringLiteral("NSE")};
        session.exchange = QStringLiteral("NSE");
        session.LoginUser = QStringLiteral("OP1");
        session.FinYrFrom = QDate(2025, 4, 1);
        session.FinYrTo = QDate(2026, 3, 31);
    }
    // Returns the form as a plain QWidget because the tests reach its controls by object name. The
    // form is built on Company's own session, so it must not outlive the Company; in the tests c
    // is declared first and therefore destroyed last.
    template <typename Form>
    std::unique_ptr<QWidget> open()
    {
        return std::make_unique<Form>(session);
    }
};

// findChild() searches the whole tree below the form, so a control inside a frame is found too.
// Type and name must both match.
template <typename T = QWidget>
T *control(QWidget &form, const char *name)
{
    auto *w = form.findChild<T *>(QString::fromLatin1(name));
    // qFatal() ends the test program, so callers may use the pointer without checking it.
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace noteformstest

using namespace noteformstest;

class NoteFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Numbering from its form, then the day's notes from the note form: the
    // files are written, the counts shown after the run, no message while a
    // transaction is open.
    void numberThenGenerateFromTheForms()
    {
        Company c;
        c.day.postBills();
        // postBills() checks its outcome with QVERIFY2, which returns from postBills() alone.
        // Without this test the numbering would run on a day that was never posted.
        if (QTest::currentTestFailed())
            return;
        ScopedRecorder rec;
        auto numbering = c.open<contractnotes::contgen>();
        numbering->show();
        control<QPushButton>(*numbering, "Command2")->click();
        // Five trades but two clients, and a client gets one note for the day: A001 has NSE/1 and
        // B002 has NSE/2.
        QCOMPARE(rec.last(), QStringLiteral("Contract Note Generated Successfully\n2 contract notes numbered"));
        QCOMPARE(control<QLineEdit>(*numbering, "Text5")->text(), QStringLiteral("16-06-2025"));
        // again: the day is numbered already (it said the dates held no trades)
        control<QPushButton>(*numbering, "Command2")->click();
        QCOMPARE(rec.last(), QStringLiteral("Contract Note Generated Successfully\nNo contract note to number: the dates' 5 trades of "
                                            "NSE are numbered already, in 2 contract notes, the last NSE/2"));
        numbering->grab().save(QStringLiteral("/tmp/kovra_contgen.png"));

        auto notes = c.open<contractnotes::FrmCuContractNoteHtml>();
        notes->show();
        const QString base = QDir(c.day.t.folder()).filePath(QStringLiteral("notes"));
        control<QLineEdit>(*notes, "Text4")->setText(base);
        QCOMPARE(control<QLabel>(*notes, "Label14")->text(), QStringLiteral("Last Contract Note No. NSE/2 Date : 16-06-2025"));
        notes->grab().save(QStringLiteral("/tmp/kovra_htmlnotes.png"));
        // The next comparison is of the whole list, so the messages of the numbering must be gone.
        rec.clear();
        control<QPushButton>(*notes, "Command1")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Contract Note Generated.")});
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        // The date appears as ddMMyyyy twice, as the folder and inside the name, between the
        // client and the exchange.
        QVERIFY(QFile::exists(QDir(base).filePath(QStringLiteral("16062025/CUCN_A001_16062025_NSE.html"))));
        QVERIFY(QFile::exists(QDir(base).filePath(QStringLiteral("16062025/CUCN_B002_16062025_NSE.html"))));
        // The run must hand Command1 back: it is clicked again below, and click() does nothing on
        // a disabled button.
        QVERIFY(control<QPushButton>(*notes, "Command1")->isEnabled());
        QVERIFY(!control<QPushButton>(*notes, "Command4")->isEnabled());
        // the counts went with the message's OK
        QCOMPARE(control<QLabel>(*notes, "Label8")->text(), QStringLiteral("100 %"));
        QCOMPARE(control<QLabel>(*notes, "Label9")->text(), QStringLiteral("2"));
        QCOMPARE(control<QLabel>(*notes, "Label10")->text(), QStringLiteral("0"));
        notes->grab().save(QStringLiteral("/tmp/kovra_htmlnotes_done.png"));

        // one client that does not exist: refused, nothing written
        QDir(base).removeRecursively();
        rec.clear();
        // Option1 makes the run use the one client in Text2; the fixture enters no client ZZ9.
        control<QRadioButton>(*notes, "Option1")->setChecked(true);
        control<QLineEdit>(*notes, "Text2")->setText(QStringLiteral("ZZ9"));
        control<QPushButton>(*notes, "Command1")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Invalid Client Code.")});
        // The first run's folder was removed above, so its absence now shows that the refused run
        // did not even create it.
        QVERIFY(!QDir(base).exists());
    }

    // Which layout options the note form offers follows its exchange: the
    // Old/New choice everywhere but MCX and USE (BSE used to lose it), the
    // 2012 format only on MCX, "Remove ByLaws" only on NSE (it used to show,
    // unticked, everywhere).
    void theNoteFormsOptionsFollowTheExchange_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("oldOrNew");
        QTest::addColumn<bool>("format2012");
        QTest::addColumn<bool>("removeByLaws");
        QTest::newRow("NSE") << "NSE" << true << false << true;
        QTest::newRow("BSE") << "BSE" << true << false << false;
        QTest::newRow("MCX") << "MCX" << false << true << false;
        QTest::newRow("USE") << "USE" << false << false << false;
    }
    void theNoteFormsOptionsFollowTheExchange()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, oldOrNew);
        QFETCH(bool, format2012);
        QFETCH(bool, removeByLaws);
        Company c;
        c.session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX"), QStringLiteral("USE")};
        c.session.exchange = exchange;
        ScopedRecorder rec;
        auto notes = c.open<contractnotes::FrmCuContractNoteHtml>();
        // The form is never shown here, so isVisible() would be false for every control.
        // isVisibleTo() asks whether the control would appear along with the form, which leaves
        // only the form's own hiding to be tested.
        QCOMPARE(control(*notes, "Frame2")->isVisibleTo(notes.get()), oldOrNew);
        QCOMPARE(control(*notes, "Check1")->isVisibleTo(notes.get()), format2012);
        // Tick and visibility must agree, so that no hidden option is left on: on MCX Check1 is
        // both visible and ticked, on the other three exchanges neither.
        QCOMPARE(control<QCheckBox>(*notes, "Check1")->isChecked(), format2012);
        QCOMPARE(control(*notes, "Check4")->isVisibleTo(notes.get()), removeByLaws);
        QCOMPARE(control<QCheckBox>(*notes, "Check4")->isChecked(), removeByLaws);
    }

    // A date typed as digits used to reach the form's own handling before the
    // box had made a date of it: "Invalid Date" instead of the range's end,
    // or the file name of the date before.
    void aDateTypedAsDigitsIsADateWhenTheFormReadsIt()
    {
        Company c;
        ScopedRecorder rec;
        // One event on the stack serves both forms, because sendEvent() delivers it at once and
        // does not take ownership.
        QFocusEvent out(QEvent::FocusOut);
        auto notes = c.open<contractnotes::contfo>();
        control<QLineEdit>(*notes, "Text1")->setText(QStringLiteral("050124"));
        // setText() moves no focus, so the loss of focus that completes the date is sent by hand.
        // 050124 is read as day 05, month 01, year 2024, and Text4 must then follow with the same
        // date.
        QApplication::sendEvent(control(*notes, "Text1"), &out);
        QCOMPARE(control<QLineEdit>(*notes, "Text1")->text(), QStringLiteral("05-01-2024"));
        QCOMPARE(control<QLineEdit>(*notes, "Text4")->text(), QStringLiteral("05-01-2024"));

        auto custodian = c.open<contractnotes::Contfo_Cust>();
        control<QLineEdit>(*custodian, "Text2")->setText(QStringLiteral("150324"));
        QApplication::sendEvent(control(*custodian, "Text2"), &out);
        QVERIFY2(control<QLineEdit>(*custodian, "Text4")->text().endsWith(QLatin1String("NSE15032024.csv")),
                 qPrintable(control<QLineEdit>(*custodian, "Text4")->text()));
        // Both dates lie before the session's financial year, which starts in April 2025, and
        // still neither may raise a message here.
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('\n'))));
    }

    // The custodian note window writes the layout the company's setting
    // names, with or without the company logo as "Show Logo" says; a
    // setting that names no layout is refused and nothing is written.
    void custodianWindowWritesTheSettingsLayout()
    {
        Company c;
        custodialDay(c.day);
        contractnotes::NumberCustodianNotes(c.day.db(), c.day.exchange, c.day.day, QString());
        // Gives the NSE row a logo. Without one, the last check of this test would hold whatever
        // Check6 said.
        c.day.db().exec(QStringLiteral("UPDATE {CUPARA} SET COMP_LOGO_URL = 'nse-logo.png' WHERE EXCHANGE = 'NSE'"));
        ScopedRecorder rec;
        auto form = c.open<contractnotes::Cust_CuContractNoteHtml>();
        form->show();
        const QString base = QDir(c.day.t.folder()).filePath(QStringLiteral("cust"));
        control<QLineEdit>(*form, "Text4")->setText(base);
        QVERIFY(control<QCheckBox>(*form, "Check6")->isChecked());
        control<QCheckBox>(*form, "Check6")->setChecked(false);
        const QString note = QDir(base).filePath(QStringLiteral("16062025/CUCN_CUST_A001_16062025_NSE_1.html"));

        // Clears the variable however the test ends, an early return from a failed QCOMPARE
        // included, because later tests in the same process share the environment. The deleter
        // ignores its pointer, but unique_ptr calls it only when the pointer is not null, hence
        // &rec.
        const std::unique_ptr<void, void (*)(void *)> unset(&rec, [](void *) { qunsetenv("KOVRA_CUSTODIANNOTELAYOUT"); });
        // The form is already open, so the setting has to be read at the click. The second value
        // below is picked up by the same form.
        qputenv("KOVRA_CUSTODIANNOTELAYOUT", "CENTRED3");
        control<QPushButton>(*form, "Command1")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("The setting CustodianNoteLayout names no custodian note layout: CENTRED3")});
        QVERIFY(!QFile::exists(note));

        qputenv("KOVRA_CUSTODIANNOTELAYOUT", "centred");
        rec.clear();
        control<QPushButton>(*form, "Command1")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Custodian Contract Note Generated.")});
        const QByteArray page = readFile(note);
        QVERIFY(page.contains("<title>Currency Segment</title>"));
        QVERIFY(!page.contains("nse-logo.png"));
    }

    // Only the administrator may leave the by-law extracts out (the box is
    // his alone, and a choice made otherwise is refused); a run without them
    // is logged under its user.
    void byLawExtractsAreTheAdministratorsChoice()
    {
        Company c;
        custodialDay(c.day);
        contractnotes::NumberCustodianNotes(c.day.db(), c.day.exchange, c.day.day, QString());
        ScopedRecorder rec;
        const std::unique_ptr<void, void (*)(void *)> unset(&rec, [](void *) { qunsetenv("KOVRA_CUSTODIANNOTELAYOUT"); });
        qputenv("KOVRA_CUSTODIANNOTELAYOUT", "centred");
        const QString base = QDir(c.day.t.folder()).filePath(QStringLiteral("cust"));
        const QString note = QDir(base).filePath(QStringLiteral("16062025/CUCN_CUST_A001_16062025_NSE_1.html"));
        const auto logged = [&] {
            return c.day.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'CUSTODIAN_BYLAWS'")).toInt();
        };

        auto operatorForm = c.open<contractnotes::Cust_CuContractNoteHtml>();
        control<QLineEdit>(*operatorForm, "Text4")->setText(base);
        QVERIFY(!control<QCheckBox>(*operatorForm, "Check4")->isEnabled());
        QVERIFY(!control<QCheckBox>(*operatorForm, "Check4")->isChecked());
        // setChecked() works on a disabled box too, which a mouse click does not. This shows that
        // the run checks the user itself and does not rely on the box being disabled.
        control<QCheckBox>(*operatorForm, "Check4")->setChecked(true);
        control<QPushButton>(*operatorForm, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Only the administrator may change whether the notes carry the by-law extracts"));
        QVERIFY(!QFile::exists(note));

        // This id makes the session the administrator's, while the login name stays OP1. It is set
        // before the second form is opened because the box is examined right after construction.
        c.session.UserRecordId = QStringLiteral("00");
        c.session.MachineIp = QStringLiteral("10.0.0.9");
        auto adminForm = c.open<contractnotes::Cust_CuContractNoteHtml>();
        control<QLineEdit>(*adminForm, "Text4")->setText(base);
        QVERIFY(control<QCheckBox>(*adminForm, "Check4")->isEnabled());
        // Unticked means the extracts are printed and nothing is logged. The next run writes the
        // same file, so the missing text also proves that the page was replaced.
        control<QPushButton>(*adminForm, "Command1")->click();
        QVERIFY(readFile(note).contains("EXTRACTS FROM THE BYE LAWS"));
        QCOMPARE(logged(), 0);
        control<QCheckBox>(*adminForm, "Check4")->setChecked(true);
        rec.clear();
        control<QPushButton>(*adminForm, "Command1")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Custodian Contract Note Generated.")});
        QVERIFY(!readFile(note).contains("EXTRACTS FROM THE BYE LAWS"));
        QCOMPARE(logged(), 1);
        QCOMPARE(c.day.db().scalar(QStringLiteral("SELECT LOG_USER || ' ' || LOG_IP FROM {USER_ACTIVITY_LOG}")).toString(),
                 QStringLiteral("OP1 10.0.0.9"));
    }

    // The report forms open on a company and show their pictures.
    void reportFormsOpen()
    {
        Company c;
        ScopedRecorder rec;
        // The form is taken by value, so it is destroyed before the next one is photographed.
        auto picture = [](std::unique_ptr<QWidget> form, const char *name) {
            form->show();
            form->grab().save(QStringLiteral("/tmp/kovra_%1.png").arg(QString::fromLatin1(name)));
        };
        picture(c.open<contractnotes::contfo>(), "contfo");
        picture(c.open<contractnotes::Contfo_Cust>(), "contcust");
        picture(c.open<contractnotes::ContPARA>(), "contpara");
        picture(c.open<contractnotes::Cust_CuContractNoteHtml>(), "custhtml");
        // The day is neither posted nor numbered here, so the forms must open without complaint on
        // a company that has no notes yet.
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('\n'))));
    }
};

KOVRA_TEST(NoteFormsTest)
#include "NoteFormsTest.moc"
