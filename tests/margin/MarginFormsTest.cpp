/*
 * Drives the margin windows as an operator would, by finding their controls by name, filling
 * boxes, clicking buttons and then checking what the windows show, say and write. Each test builds
 * its own Company, whose session is what the windows receive, while rows are planted and counted
 * through the same fixture. Messages and questions go to a ScopedRecorder, which must exist before
 * the window acts; a false put in its answers refuses the next question. The helpers differ in the
 * signals and events they cause, so the choice between setText and typeInto decides which of a
 * window's handlers run.
 */
#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/forms/MG13Post.h"
#include "margin/forms/MG13Post_QUILD.h"
#include "margin/forms/MarginCheck.h"
#include "margin/forms/Margin_Para.h"
#include "margin/forms/frmmargin.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::margin;
using test::marginFixture;

namespace marginformstest {

// The day most imports and postings are made for. The windows open on 16-06-2025, so a test has to
// enter 15-12-2026 before rows of this day come into play.
const QDate Day(2026, 12, 15);

struct Company : test::MarginCompany {
    Session session;
    Company()
    {
        // The windows get nothing but the session, so its connection comes from the same t through
        // which the tests insert and count rows.
        session.con3 = t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX"), QStringLiteral("USE")};
        session.exchange = QStringLiteral("NSE");
        session.LoginUser = QStringLiteral("OPER");
        session.MachineIp = QStringLiteral("10.0.0.7");
    }
};

// A company setting for the life of a test.
struct ScopedSetting {
    QByteArray name;
    // The setting travels as an environment variable with its name in capitals:
    // "ComponentMarginPosting" becomes KOVRA_COMPONENTMARGINPOSTING.
    ScopedSetting(const char *setting, const char *value) : name(QByteArray("KOVRA_") + QByteArray(setting).toUpper())
    {
        qputenv(name.constData(), value);
    }
    // The environment belongs to the whole process, so without this the setting would still be on
    // in the tests that run afterwards.
    ~ScopedSetting() { qunsetenv(name.constData()); }
};

// Never returns null: a missing control ends the program through qFatal, so callers use the result
// unchecked. The search goes through all descendants and matches the type too, so a control of
// another class under that name also counts as missing.
template <class W = QWidget>
W *ctl(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Changes the text without entering or leaving the box, so checks tied to the focus do not run.
// Use typeInto where they should.
void setText(QWidget &form, const char *name, const QString &text) { ctl<QLineEdit>(form, name)->setText(text); }
QString text(QWidget &form, const char *name) { return ctl<QLineEdit>(form, name)->text(); }
void choose(QWidget &form, const char *name, const QString &item)
{
    auto *c = ctl<QComboBox>(form, name);
    // An item that is not in the list gives index -1, which leaves the box with nothing selected.
    c->setCurrentIndex(c->findText(item));
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
    // emitted by hand for handlers that listen to it.
    Q_EMIT c->activated(c->currentIndex());
}
void tick(QWidget &form, const char *name, bool on) { ctl<QCheckBox>(form, name)->setChecked(on); }
// click() does nothing on a disabled button, so a test that sees no effect may have met one.
void click(QWidget &form, const char *name) { ctl<QPushButton>(form, name)->click(); }
// Types into a box as the operator does: enter it, change it, leave it.
void typeInto(QWidget &form, const char *name, const QString &value)
{
    auto *box = ctl<QLineEdit>(form, name);
    // The focus events are sent straight to the box, so the window need not be shown or active.
    // The text changes between the two, as a handler of FocusOut must find the new value.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason), out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &in);
    box->setText(value);
    QApplication::sendEvent(box, &out);
    // Runs whatever the handlers queued, so the test can read the results at once.
    QCoreApplication::processEvents();
}
// Row 0 is the heading and is skipped. Empty cells are dropped, so a position in the result is not
// a row number, and a grid with only blank rows gives an empty list.
QStringList gridColumn(ui::Grid *g, int col)
{
    QStringList out;
    for (int r = 1; r < g->rows(); ++r)
        if (!g->cellText(r, col).isEmpty())
            out << g->cellText(r, col);
    return out;
}

class MarginFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The posting's menu item makes the window of the company's setting.
    void thePostingItemMakesTheWindowOfTheSetting()
    {
        // The same menu key is asked for twice against one company; only the setting changes in
        // between.
        Company c;
        std::unique_ptr<QWidget> standard(ui::formFor(QStringLiteral("m_margpost"))(c.session, nullptr));
        QVERIFY(qobject_cast<MG13Post *>(standard.get()));
        // Set after the first window was made, so the choice has to be taken anew at each making.
        // The variant is declared later and thus destroyed before the setting goes.
        ScopedSetting components("ComponentMarginPosting", "1");
        std::unique_ptr<QWidget> variant(ui::formFor(QStringLiteral("m_margpost"))(c.session, nullptr));
        QVERIFY(qobject_cast<MG13Post_QUILD *>(variant.get()));
    }

    // The import window: its defaults, the checks of Proceed, the readers of
    // the exchange, the codes left without a client, and no message while a
    // transaction is open.
    void importWindowRunsTheDay()
    {
        Company c;
        // Only BSE gets the basis S, so choosing BSE must turn Combo2 from ACTUAL to SHORT.
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DEFTRADEIMPORTBASIS = 'S' WHERE EXCHANGE = 'BSE'"));
        ScopedRecorder rec;
        frmmargin form(c.session);
        QCOMPARE(text(form, "Text1"), QStringLiteral("16-06-2025"));
        QCOMPARE(ctl<QComboBox>(form, "Combo1")->currentText(), QStringLiteral("NSE"));
        QCOMPARE(text(form, "Text2"), QStringLiteral("PRO"));
        QCOMPARE(ctl<QComboBox>(form, "Combo2")->currentText(), QStringLiteral("ACTUAL"));
        QVERIFY(ctl<QCheckBox>(form, "Check6")->isChecked());
        choose(form, "Combo1", "BSE");
        QCOMPARE(ctl<QComboBox>(form, "Combo2")->currentText(), QStringLiteral("SHORT"));
        choose(form, "Combo1", "NSE");
        tick(form, "Check7", true);
        QCOMPARE(ctl<QLabel>(form, "lblText3")->text(), QStringLiteral("File Path MGTM"));
        tick(form, "Check7", false);
        QCOMPARE(ctl<QLabel>(form, "lblText3")->text(), QStringLiteral("File Path MG13"));

        // The code is checked on leaving the box, with "Invalid Code!". Proceed makes its own
        // check with another text, which the later setText reaches without setting off this one.
        typeInto(form, "Text2", "NOBODY");
        QCOMPARE(rec.last(), QStringLiteral("Invalid Code!"));
        setText(form, "Text2", QString());
        // One click reports both gaps, the file path first and then the code; the first message
        // does not end the checks.
        click(form, "Command2");
        QCOMPARE(rec.texts(), QStringList({"Invalid Code!", "File Path is Missing!", "PRO Code is Missing!"}));
        setText(form, "Text2", "NOBODY");
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Invalid Client Code!"));

        rec.clear();
        setText(form, "Text2", "PRO");
        setText(form, "Text1", "15-12-2026");
        setText(form, "Text3", marginFixture("X_MG13_M1_15122026.lis"));
        setText(form, "Text5", marginFixture("X_MG18_M1_15122026.lis"));
        click(form, "Command2");
        // Each reader reports its own count, but the blank codes are announced once, after both
        // readers are through.
        QCOMPARE(rec.texts(), QStringList({"Margin File Imported Successfully\n5 margin rows imported",
                                           "Margin File Imported Successfully\n3 margin rows imported", "Blank Client Codes Exists!"}));
        QCOMPARE(gridColumn(ctl<ui::Grid>(form, "Grid1"), 1), QStringList({"S002", "NOBODY", "TM001", "M1"}));
        // The last reader's 3 rows, not the total: the day holds 5 + 3 = 8.
        QCOMPARE(text(form, "Text4"), QStringLiteral("3"));
        // the status line kept "UPDATING CLIENT CODE" once the import had finished
        QCOMPARE(ctl<QLabel>(form, "Label8")->text(), QStringLiteral("DONE: 3 margin rows imported"));
        QCOMPARE(c.count(QStringLiteral("{CUMARGIN} WHERE WDATE = ?"), {Day}), 8);

        // The unattended import: the readers that may, say nothing. A clean
        // run empties the list of missing codes.
        rec.clear();
        setText(form, "Text3", test::writeFile(c.t.folder(), "X_MG13.lis", "15-12-2026,C001,1,0,0,0,1,1\n"));
        setText(form, "Text5", QString());
        // With Text5 empty no MG18 file is read to replace these rows, so they are removed for the
        // list of missing codes to come out empty.
        c.t->exec(QStringLiteral("DELETE FROM {CUMARGIN} WHERE FILETYPE = 'MG18'"));
        form.importMarginFiles(true);
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(gridColumn(ctl<ui::Grid>(form, "Grid1"), 1), QStringList());

        // A refused file stops its reader; the run goes on with the next.
        setText(form, "Text3", QDir(c.t.folder()).filePath("missing.lis"));
        setText(form, "Text7", test::writeFile(c.t.folder(), "X_MG17.lis", "15-12-2026,C001,5\n"));
        click(form, "Command2");
        QCOMPARE(rec.texts(), QStringList({"File does not exist",
                                           "Margin File Imported Successfully\n1 margin row imported"}));
        QCOMPARE(c.count(QStringLiteral("{CUMARGIN} WHERE FILETYPE = 'MG17'")), 1);
        // A bad line ends the run: the readers after it do not run.
        rec.clear();
        // Fields count from 1: the date, C001, 1, then the x that is refused as field 4.
        setText(form, "Text3", test::writeFile(c.t.folder(), "X_MG13b.lis", "15-12-2026,C001,1,x,0,0,1,1\n"));
        setText(form, "Text7", test::writeFile(c.t.folder(), "X_MG17b.lis", "15-12-2026,C002,5\n"));
        click(form, "Command2");
        QCOMPARE(rec.texts().size(), 1);
        QVERIFY(rec.last().startsWith(QStringLiteral("X_MG13b.lis, line 1: field 4")));
        // The second MG17 file holds C002. Finding C001 alone, left by the run before, shows that
        // its reader never started.
        QCOMPARE(c.rows(QStringLiteral("SELECT ACTUALCODE FROM {CUMARGIN} WHERE FILETYPE = 'MG17'")), QStringList{"C001"});
        // The peak reader lists its own codes without a client; the run keeps them.
        rec.clear();
        setText(form, "Text3", test::writeFile(c.t.folder(), "X_MG13c.lis", "15-12-2026,C001,1,0,0,0,1,1\n"));
        setText(form, "Text7", QString());
        setText(form, "Text9", marginFixture("nse_peak_15122026.csv"));
        click(form, "Command2");
        QCOMPARE(rec.texts(), QStringList({"Margin File Imported Successfully\n1 margin row imported",
                                           "Margin File Imported Successfully\n3 margin rows imported", "Blank Client Codes Exists!"}));
        QCOMPARE(gridColumn(ctl<ui::Grid>(form, "Grid1"), 1), QStringList{"ZZ9"});
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // The company settings: default file names, and the hand-over of a clean
    // import to the posting by components with its dates proposed.
    void importWindowSettings()
    {
        Company c;
        // The settings come before the window, since the file name is already proposed when it
        // opens: the type, the member code 90001 and the date 16-06-2025 as 16062025.
        ScopedSetting paths("DefaultMarginFilePaths", "1");
        ScopedSetting onDate("DefaultMarginFilePathsOnDate", "1");
        ScopedSetting member("NseOwnMemberCode", "90001");
        ScopedSetting handOver("MarginImportHandOver", "1");
        ScopedRecorder rec;
        frmmargin form(c.session);
        QCOMPARE(text(form, "Text3"), QStringLiteral("X_MG13_90001_16062025.lis"));
        // Leaving the date box dates the proposed names anew, so Text5 now ends in 15122026.
        typeInto(form, "Text1", "15-12-2026");
        QCOMPARE(text(form, "Text5"), QStringLiteral("X_MG18_90001_15122026.lis"));
        // An earlier margin day for the exchange, which the posting window should propose as its
        // reverse date.
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN) VALUES (?, 'NSE', 'MG13', 'C001', 1)"),
                  {QDate(2026, 12, 11)});
        // The proposed names must go, or the run would also try files this test never writes and
        // the import would not be clean.
        for (const char *box : {"Text5", "Text6", "Text7"})
            setText(form, box, QString());
        setText(form, "Text3", test::writeFile(c.t.folder(), "X_MG13.lis", "15-12-2026,C001,1,0,0,0,1,1\n"));
        QStringList seen;
        // Acts for the operator at the modal window: notes its name, exchange and three dates,
        // then rejects it, so the test does not wait for input and posts nothing.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            seen << d.objectName() << ctl<QComboBox>(d, "Combo1")->currentText() << text(d, "Text1") << text(d, "Text2")
                 << text(d, "Text3");
            return int(QDialog::Rejected);
        });
        click(form, "Command2");
        QCOMPARE(seen, QStringList({"MG13Post_QUILD", "NSE", "15-12-2026", "11-12-2026", "15-12-2026"}));
    }

    // The standard posting window: its defaults, the questions before any
    // write (No and Cancel change nothing), Delete, and the copy frame.
    void postingWindowAsksFirst()
    {
        Company c;
        ScopedRecorder rec;
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET CODLYMARGINCONTROL = 'NSECTL' WHERE EXCHANGE = 'NSE'"));
        // 16-06-2025 is a Monday. Going back passes the weekend and this Friday holiday, which
        // makes Thursday 12-06-2025 the reverse date while there are no margin rows.
        c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE')"), {QDate(2025, 6, 13)});
        MG13Post form(c.session);
        QCOMPARE(text(form, "Text1"), QStringLiteral("16-06-2025"));
        QCOMPARE(text(form, "Text2"), QStringLiteral("12-06-2025"));
        QCOMPARE(text(form, "Text3"), QStringLiteral("16-06-2025"));
        QCOMPARE(text(form, "Text4"), QStringLiteral("NSECTL"));
        // BSE has no control code of its own in this test and shows EMARG; going back to NSE must
        // bring NSECTL again.
        choose(form, "Combo1", "BSE");
        QCOMPARE(text(form, "Text4"), QStringLiteral("EMARG"));
        choose(form, "Combo1", "NSE");
        QCOMPARE(text(form, "Text4"), QStringLiteral("NSECTL"));
        setText(form, "Text4", "EMARG");
        // A first margin day used to leave the reverse date empty.
        typeInto(form, "Text1", "16-06-2025");
        QCOMPARE(text(form, "Text2"), QStringLiteral("12-06-2025"));

        // The BSE row of 14-12-2026 is the latest before the 15th, yet NSE must propose its own
        // 11-12-2026.
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN) VALUES (?, 'NSE', 'MG13', 'C001', 100), "
                                 "(?, 'BSE', 'MG13', 'C001', 100), (?, 'NSE', 'MG13', 'C001', 150)"),
                  {QDate(2026, 12, 11), QDate(2026, 12, 14), Day});
        typeInto(form, "Text1", "15-12-2026");
        QCOMPARE(text(form, "Text2"), QStringLiteral("11-12-2026")); // the exchange's own latest date
        QCOMPARE(text(form, "Text3"), QStringLiteral("15-12-2026"));
        typeInto(form, "Text1", "151226"); // digits as the operator types them
        QCOMPARE(text(form, "Text2"), QStringLiteral("11-12-2026"));
        QCOMPARE(text(form, "Text3"), QStringLiteral("15-12-2026"));
        // One refusal only: the first click uses it up, so the second click on the same button
        // goes through and writes.
        rec.answers = {false};
        click(form, "Command1");
        // The question used to say "Completed Successfully" before anything
        // was written, and "the margins of 11-12-2026 reversed" where none was posted.
        QCOMPARE(rec.last(), QStringLiteral("Commit the margin posting of 15-12-2026?\n1 client, 2 ledger rows; no margin of 11-12-2026 "
                                            "is posted, so nothing is reversed"));
        QCOMPARE(rec.shown.last().buttons, Messages::Answers::OkCancel);
        QCOMPARE(c.count(QStringLiteral("{PARTYTRN}")), 0);
        click(form, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("Margin Posting Completed Successfully\n1 client, 2 ledger rows of 15-12-2026"));
        QCOMPARE(c.count(QStringLiteral("{PARTYTRN}")), 2);
        QCOMPARE(text(form, "Text5"), QStringLiteral("C001"));

        // The reverse date has margin rows but was never posted: asked first.
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN) VALUES (?, 'NSE', 'MG13', 'C001', 1), "
                                 "(?, 'NSE', 'MG13', 'C001', 2)"),
                  {QDate(2026, 12, 16), QDate(2026, 12, 17)});
        // Proposes 16-12-2026 as the reverse date, the latest margin day before the 17th, for
        // which no ledger row exists.
        typeInto(form, "Text1", "17-12-2026");
        rec.clear();
        rec.answers = {false};
        click(form, "Command1");
        QCOMPARE(rec.texts(), QStringList{"Margin Not Posted Previous Date! Do U Want to Proceed"});
        QCOMPARE(c.count(QStringLiteral("{PARTYTRN}")), 2);
        form.postMargins(true); // the unattended run asks nothing
        QCOMPARE(rec.texts().size(), 1);
        // Two rows of the 15th and two of the 17th; the 16th was never posted, so nothing is added
        // to reverse it.
        QCOMPARE(c.count(QStringLiteral("{PARTYTRN}")), 4);
        // Check1 turns the same button into the cancelling of a posting. Only the two rows of the
        // 17th go, and those of the 15th stay.
        tick(form, "Check1", true);
        click(form, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("MG13 Posting Cancelled Successfully!"));
        QCOMPARE(c.count(QStringLiteral("{PARTYTRN}")), 2);

        c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE')"), {QDate(2026, 12, 19)});
        setText(form, "TxtMgnDt", "17-12-2026");
        setText(form, "TxtMgnCopyDt", "19-12-2026");
        click(form, "Command5");
        QCOMPARE(rec.last(), QStringLiteral("Margin Entry Copy From 17-12-2026 To 19-12-2026 !"));
        // 17-12-2026 has a single NSE margin row, so exactly one must arrive on the holiday.
        QCOMPARE(c.count(QStringLiteral("{CUMARGIN} WHERE WDATE = ?"), {QDate(2026, 12, 19)}), 1);
        QVERIFY(rec.shownInsideTransaction().isEmpty());

        // The menu opens the margin check beside the window.
        ctl<QAction>(form, "mnuMarginCheck")->trigger();
        const auto checks = QApplication::topLevelWidgets();
        QVERIFY(std::any_of(checks.begin(), checks.end(), [](QWidget *w) { return qobject_cast<MarginCheck *>(w); }));
        // The margin check is a window of its own and would otherwise stay open after this test.
        for (QWidget *w : checks)
            if (qobject_cast<MarginCheck *>(w))
                w->close();
    }

    // The posting by components, from the proposed reverse date through a refused and an accepted
    // question to the cancelling that leaves the ledger empty.
    void componentPostingWindow()
    {
        Company c;
        ScopedRecorder rec;
        MG13Post_QUILD form(c.session);
        // The window already exists when the rows go in, so the date has to be typed for the
        // reverse date to be looked up. 12-12-2026 is a Saturday, which shows that it comes from
        // the margin rows and not from counting back working days.
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN, INITMARGIN) VALUES "
                                 "(?, 'NSE', 'MG13', 'C001', 100, 100), (?, 'NSE', 'MG13', 'C002', 1, 1)"),
                  {Day, QDate(2026, 12, 12)});
        typeInto(form, "Text1", "15-12-2026");
        QCOMPARE(text(form, "Text2"), QStringLiteral("12-12-2026"));
        rec.answers = {false};
        click(form, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("Commit the margin posting of 15-12-2026?\n1 client, 2 ledger rows, the margins of 12-12-2026 reversed"));
        QCOMPARE(c.count(QStringLiteral("{PARTYTRN}")), 0);
        click(form, "Command1");
        // A margin of 100 gives a pair that balances: C001 is debited and EMARG credited. The
        // change date and time are those of the entry, 16-06-2025, not the margin day.
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CD, CHQNO, DEBIT, CREDIT, USERID, MACHINEIP, CHNGDATE, CHNGTIME FROM {PARTYTRN}")),
                 QStringList({"C001|SPANN|100|0|OPER|10.0.0.7|16-06-2025|10:30:00", "EMARG|SPANN|0|100|OPER|10.0.0.7|16-06-2025|10:30:00"}));
        tick(form, "Check1", true);
        click(form, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("MG13 Posting Cancelled Successfully!"));
        QCOMPARE(c.count(QStringLiteral("{PARTYTRN}")), 0);
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // The check lists the days up to the given date on which the margin account of the exchange
    // does not come to zero.
    void marginCheckWindow()
    {
        Company c;
        // On 12-06-2025 NSE is left with 500. On the 13th the 700 credited and 700 debited cancel
        // out, so that day is not listed. The 9 of BSE must not be added, or the balance would
        // read 509.00.
        c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, EXCHANGE, BILLNO, TR_DATE, DEBIT, CREDIT) VALUES "
                                 "('EMARG', 'NSE', 'CDSMarg', ?, 0, 500), ('EMARG', 'NSE', 'CDSMarg', ?, 0, 700), "
                                 "('EMARG', 'NSE', 'CDSMarg', ?, 700, 0), ('EMARG', 'BSE', 'CDSMarg', ?, 0, 9)"),
                  {QDate(2025, 6, 12), QDate(2025, 6, 13), QDate(2025, 6, 13), QDate(2025, 6, 12)});
        MarginCheck form(c.session);
        QCOMPARE(text(form, "Text1"), QStringLiteral("16-06-2025"));
        click(form, "Command1");
        auto *g = ctl<ui::Grid>(form, "Grid1");
        // The heading and one day.
        QCOMPARE(g->rows(), 2);
        QCOMPARE(g->cellText(0, 3), QStringLiteral("Bal"));
        QCOMPARE(QStringList({g->cellText(1, 1), g->cellText(1, 2), g->cellText(1, 3)}),
                 QStringList({"12-06-2025", "EMARG", "500.00"}));
        // A date before all the entries leaves only the heading. Six digits are taken as day,
        // month and two-digit year.
        typeInto(form, "Text1", "110625");
        QCOMPARE(text(form, "Text1"), QStringLiteral("11-06-2025"));
        click(form, "Command1");
        QCOMPARE(g->rows(), 1);
    }

    // The parameters are kept per exchange: a value saved for NSE must not show under BSE and must
    // be there on return.
    void postingParametersWindow()
    {
        Company c;
        ScopedRecorder rec;
        Margin_Para form(c.session);
        QCOMPARE(ctl<QComboBox>(form, "Combo2")->currentText(), QStringLiteral("N"));
        // Index 0 is Y. No activated signal is sent, so the button has to save what the box shows
        // at that moment.
        ctl<QComboBox>(form, "Combo2")->setCurrentIndex(0);
        click(form, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("Parameters Updated Successfully"));
        // Changing the exchange loads its stored values over the box, so the Y seen on going back
        // to NSE was read again and not merely left standing.
        choose(form, "Combo5", "BSE");
        QCOMPARE(ctl<QComboBox>(form, "Combo2")->currentText(), QStringLiteral("N"));
        choose(form, "Combo5", "NSE");
        QCOMPARE(ctl<QComboBox>(form, "Combo2")->currentText(), QStringLiteral("Y"));
    }
};

} // namespace marginformstest

using marginformstest::MarginFormsTest;
// The macro is given the plain class name, hence the using line above it. The moc file is included
// because a class with Q_OBJECT is defined in this source file and not in a header.
KOVRA_TEST(MarginFormsTest)
#include "MarginFormsTest.moc"
