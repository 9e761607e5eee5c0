/*
 * Drives the market windows as an operator would: it fills controls found by object name, presses
 * buttons, and then checks the recorded messages, the boxes and the database rows. A test builds
 * its own Company, whose session is handed to the window, so no rows pass from one test to the
 * next. Where messages matter, a ScopedRecorder is created before the window; it collects the
 * texts and supplies the answers to questions. Order counts: parameters are stored before the
 * window that reads them is built, and a file name is entered after the exchange, because choosing
 * an exchange proposes a name of its own.
 */
#include "MarketTestSupport.h"
#include "TestMain.h"

#include "market/forms/PS03Imp.h"
#include "market/forms/PS03Match.h"
#include "market/forms/clos_imp.h"
#include "market/forms/rateentry.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kovra;
using namespace kovra::market;
using test::marketFixture;

namespace marketformstest {

// The same day as the "26-02-2010" typed into the date boxes, for statements that bind a date
// instead of text.
const QDate Day(2010, 2, 26);

// Must be declared before the windows in a test: locals are destroyed in reverse order, so the
// session then outlives the window built on it.
struct Company : test::MarketCompany {
    Session session;
    Company()
    {
        session.con3 = t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX"), QStringLiteral("USE")};
        session.exchange = QStringLiteral("NSE");
        session.LoginUser = QStringLiteral("OPER");
    }
};

// Searches the child widgets at all depths for both name and type. A missing control ends the
// whole run through qFatal, so callers use the result without a null check. The default QWidget is
// enough when only isEnabled() is asked.
template <class W = QWidget>
W *ctl(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Raises textChanged but not textEdited, and moves no focus. Tests that depend on typing or on
// leaving the box send key or focus events instead.
void setText(QWidget &form, const char *name, const QString &text) { ctl<QLineEdit>(form, name)->setText(text); }
void choose(QWidget &form, const char *name, const QString &item)
{
    // An item that is not in the list gives index -1, which clears the selection without failing
    // here. setCurrentIndex() also leaves out the activated signal, which Qt keeps for a choice
    // made by the user.
    auto *c = ctl<QComboBox>(form, name);
    c->setCurrentIndex(c->findText(item));
}
// click() does nothing on a disabled button, so a locked window shows up as a missing message or
// row in the checks that follow.
void click(QWidget &form, const char *name) { ctl<QPushButton>(form, name)->click(); }

class MarketFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The exchange decides the formats; a locked date reads nothing; a reader
    // runs outside any transaction's messages; the question comes first.
    void closingPriceImportRunsTheChosenReader()
    {
        Company c;
        // Has to be stored before the window is built: Option3 is checked straight after
        // construction, with no exchange chosen in between.
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DEFCLOSPRICETYPE = 'P' WHERE EXCHANGE = 'NSE'"));
        ScopedRecorder rec;
        clos_imp form(c.session);
        QVERIFY(ctl<QRadioButton>(form, "Option3")->isChecked()); // PS03/PS04 by the NSE parameter
        choose(form, "Combo1", "BSE");
        QVERIFY(ctl<QRadioButton>(form, "Option1")->isChecked());
        QVERIFY(!ctl<QRadioButton>(form, "Option5")->isEnabled());
        choose(form, "Combo1", "NSE");
        QVERIFY(!ctl<QRadioButton>(form, "Option5")->isEnabled()); // stays off until the window opens again
        setText(form, "Text4", "26-02-2010");

        // Locks exactly the date in Text4, and for NSE only. The import must then stop before a
        // row is written, which the count of 0 confirms.
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {Day});
        setText(form, "Text2", marketFixture("ps03_nse.csv"));
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Data is Locked for this date! Contact ADMIN to Release Lock "));
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE}")), 0);
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = NULL"));
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("File Imported Successfully!\n3 prices imported"));
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE EXCHANGE = 'NSE'")), 3);

        choose(form, "Combo1", "MCX");
        setText(form, "Text4", "26-02-2010");
        // Entered after the exchange, since choosing MCX puts a proposed name in this box and
        // would overwrite the fixture's path.
        setText(form, "Text2", marketFixture("mcx_bc.csv"));
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("File Successfully Imported\n2 prices imported"));
        QCOMPARE(ctl<QLineEdit>(form, "Text3")->text(), QStringLiteral("2"));
        // Answering no to the second import must leave the first one alone; the delete question
        // further down still counts 2 prices.
        rec.answers = {false};
        click(form, "Command2");
        QCOMPARE(rec.last(), ReimportQuestion);
        // "Delete Previous Import" used to delete without asking, and to say
        // "Successfully Deleted" when there was nothing to delete.
        ctl<QCheckBox>(form, "Check1")->setChecked(true);
        // Deleting goes by exchange and date, so it has to work with no file named.
        setText(form, "Text2", QString());
        rec.clear();
        rec.answers = {false};
        click(form, "Command2");
        // Compares the whole list, not just the last text: after a no, nothing more may be
        // reported.
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Delete the 2 closing prices of MCX of 26-02-2010?")});
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE EXCHANGE = 'MCX'")), 2);
        // The one queued no was used up by the previous click, so this time the deletion goes
        // through.
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Closing Rates Successfully Deleted\n2 prices deleted"));
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE EXCHANGE = 'MCX'")), 0);
        rec.clear();
        // With the rows gone, the window reports at once and asks no question; the list holds that
        // single text.
        click(form, "Command2");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("No closing prices of MCX of 26-02-2010: nothing to delete")});
        // The commodity readers are reachable, though no option runs them.
        ctl<QCheckBox>(form, "Check1")->setChecked(false);
        choose(form, "Combo1", "NSE");
        setText(form, "Text2", marketFixture("ncdex_prices.csv"));
        // Called directly while Combo1 stands at NSE. The rows are still stored under NCDEX, so
        // the reader sets the exchange itself and does not take it from the box.
        form.NCDEXImport();
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE EXCHANGE = 'NCDEX'")), 2);
        // A message shown during a transaction would hold it open until the operator responds.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // A long price file counts its rows in "No Of Records" as they are
    // written (the box stayed as it was until the import had ended).
    void closingPriceImportCountsItsRowsAsItGoes()
    {
        Company c;
        ScopedRecorder rec;
        clos_imp form(c.session);
        choose(form, "Combo1", "MCX");
        setText(form, "Text4", "26-02-2010");
        QByteArray text;
        // All lines are identical, and the import still reports 2500: repeated contracts are
        // neither merged nor refused. 2500 is no multiple of 1000, so the closing count appears as
        // a step of its own.
        for (int i = 0; i < 2500; ++i)
            text += "26FEB2010,b,c,d,FUTCUR,USDINR,26MAR2010,h,0,,1,1,1,1,1,1,1,1,1,1,46.13,v\n";
        setText(form, "Text2", test::writeMarketFile(c.t.folder(), QStringLiteral("BC20100226.CSV"), text));
        QStringList counts;
        // Connected just before the click, so that only changes made by the import are collected.
        // Had the box been filled at the end alone, the list would hold just "2500".
        connect(ctl<QLineEdit>(form, "Text3"), &QLineEdit::textChanged, this, [&counts](const QString &t) { counts << t; });
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("File Successfully Imported\n2500 prices imported"));
        QCOMPARE(counts, QStringList({"1000", "2000", "2500"}));
    }

    void defaultFileNamesOfMcxNcdexAndPositions()
    {
        Company c;
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET FOLDERS = '/data/mcx', NSETRDID = '12345' WHERE EXCHANGE = 'MCX'"));
        // Added before the window is built. If Combo1 lacked the item, choose() would select
        // nothing and no NCDEX name would be proposed.
        c.session.exchanges << QStringLiteral("NCDEX");
        clos_imp prices(c.session);
        // The date goes in first, because choosing the exchange builds the name from it.
        setText(prices, "Text4", "26-02-2010");
        choose(prices, "Combo1", "MCX");
        QCOMPARE(ctl<QLineEdit>(prices, "Text2")->text(), QStringLiteral("/data/mcx/BC20100226.CSV"));
        // No folder is set for NCDEX in this test, so the program folder is expected. The date is
        // written day first here, 26022010, while the MCX name has it year first, 20100226.
        choose(prices, "Combo1", "NCDEX");
        // With no import folder the name used to be proposed at the root of the file system.
        QCOMPARE(ctl<QLineEdit>(prices, "Text2")->text(), QDir(programFolder()).filePath(QStringLiteral("NCDEX_CN01_26022010.CSV")));
        PS03Imp positions(c.session);
        choose(positions, "Combo1", "MCX");
        auto *date = ctl<QLineEdit>(positions, "DTP1");
        // Sent straight to the box, these events work without a visible, active window.
        // sendEvent() does not take ownership, so the same two objects serve both date boxes.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason), out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(date, &in);
        date->setText(QStringLiteral("26-02-2010"));
        QApplication::sendEvent(date, &out);
        QCOMPARE(ctl<QLineEdit>(positions, "Text1")->text(), QStringLiteral("/data/mcx/MCX-SX_POSITION_12345_20100226.CSV"));

        // A date typed as six digits proposes the file of that date as the box
        // shows it on leaving (the proposal used to read the typed digits and
        // keep the old name).
        auto *trade = ctl<QLineEdit>(prices, "Text4");
        choose(prices, "Combo1", "MCX");
        QApplication::sendEvent(trade, &in);
        // Read day first, 010310 is 1 March 2010 and gives 20100301; read month first it would
        // give 20100103.
        trade->setText(QStringLiteral("010310"));
        QApplication::sendEvent(trade, &out);
        QCOMPARE(ctl<QLineEdit>(prices, "Text2")->text(), QStringLiteral("/data/mcx/BC20100301.CSV"));
    }

    // The NMCE count box goes on from the header lines: three of them and two
    // contract lines end at 6 (it showed the 2 rows written).
    void nmceCountCarriesOnFromTheHeader()
    {
        Company c;
        c.t->exec(QStringLiteral("INSERT INTO {COCONTRACTS} (SYMBOL, EXPIRYDATE) VALUES ('PEPPER', ?), ('RUBBER', ?)"),
                  {QDate(2010, 3, 20), QDate(2010, 2, 26)});
        ScopedRecorder rec;
        clos_imp form(c.session);
        setText(form, "Text4", "26-02-2010");
        setText(form, "Text2", marketFixture("nmce_prices.txt"));
        // Runs the reader without the button, and NMCE is not among the session's exchanges; the
        // rows are nevertheless stored under NMCE.
        form.NMCEImport();
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE EXCHANGE = 'NMCE'")), 2);
        QCOMPARE(ctl<QLineEdit>(form, "Text3")->text(), QStringLiteral("6"));
    }

    void positionImportAsksThenReplacesAndReports()
    {
        Company c;
        ScopedRecorder rec;
        PS03Imp form(c.session);
        choose(form, "Combo1", "BSE");
        // Sent by hand because choose() does not raise it. Index 1 is the place of BSE in the
        // session's exchange list.
        Q_EMIT ctl<QComboBox>(form, "Combo1")->activated(1);
        QCOMPARE(ctl<QCheckBox>(form, "Check3")->text(), QStringLiteral("ICCL"));
        ctl<QCheckBox>(form, "Check3")->setChecked(true);
        setText(form, "DTP1", "26-02-2010");
        setText(form, "Text1", marketFixture("iccl_ps03.csv"));
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Position File Imported"));
        QCOMPARE(ctl<QLineEdit>(form, "Text2")->text(), QStringLiteral("1"));
        rec.answers = {false};
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Position File Already Imported for this Date!\n"
                                            "Yes: the day's positions are replaced by the file's. No: they are kept and nothing is imported."));
        // With this box ticked, the same button removes the day's positions instead of importing.
        // The no given before kept them, so there is something to cancel.
        ctl<QCheckBox>(form, "Check1")->setChecked(true);
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Import Cancelled Successfully"));
        QCOMPARE(c.count(QStringLiteral("{CUPOSITION}")), 0);
        // Asked when CUPOSITION is already empty: the name does not depend on positions being
        // there.
        QCOMPARE(form.showstaxL().name, QStringLiteral("PS03RP"));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // Save writes what Show listed under Show's date and exchange; the grid
    // grows with the rows; the USDJPY rate comes back as typed.
    void rateEntrySavesWhatShowListed()
    {
        Company c;
        c.t->exec(QStringLiteral("INSERT INTO {TRNX_SYMB} (SYMBOL) VALUES ('EURUSD'), ('GBPUSD'), ('USDJPY')"));
        // Twelve strikes, 40 to 51, on one expiry, so that each row can be told apart by its
        // strike.
        for (int i = 0; i < 12; ++i)
            c.t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (EXCHANGE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, INSTRUMENT_TYPE) "
                                     "VALUES ('NSE', 'USDINR', ?, ?, 'CE', 'OPTCUR')"),
                      {QDate(2010, 3, 29), 40 + i});
        ScopedRecorder rec;
        rateentry form(c.session);
        setText(form, "Text2", "26-02-2010");
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("There are no prices to save: press Show(F8) first."));
        click(form, "Command1");
        auto *grid = ctl<ui::Grid>(form, "Grid1");
        // One heading row plus the 12 contracts. Data therefore starts at row 1, which is strike
        // 40, and column 3 takes the closing price.
        QCOMPARE(grid->rows(), 13);
        grid->setCellText(1, 3, QStringLiteral("0.75"));
        setText(form, "Text2", "27-02-2010"); // changed after Show: Save keeps Show's date
        click(form, "Command2");
        QCOMPARE(rec.last(), RatesSavedMessage);
        // Only one cell was edited, yet all 12 listed rows are saved, and under the date that Show
        // used.
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE WDATE = ?"), {Day}), 12);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT CLOSPRICE FROM {CUDAILYPRICE} WHERE STRIKEPRICE = 40")).toDouble(), 0.75);

        setText(form, "Text2", "26-02-2010");
        click(form, "Command5");
        auto *rates = ctl<ui::Grid>(form, "Grid2");
        QCOMPARE(rates->cellText(3, 1), QStringLiteral("USDJPY"));
        // USDJPY is shown at a hundred times its stored value, so 55.25 is saved as 0.5525.
        rates->setCellText(3, 2, QStringLiteral("55.25"));
        click(form, "Command6");
        // Shows and saves again without an edit. If Show did not multiply by 100 what Save
        // divides, this second round would store 0.005525.
        click(form, "Command5");
        click(form, "Command6");
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT REF_RATE FROM {RBIREFRATE} WHERE SYMB = 'USDJPY'")).toDouble(), 0.5525);
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // The clearing corporation's settlement file carries the rupee pairs too:
    // their settlement prices were stored as reference rates, and a report
    // that converts by the rate made USDINR 83 times too large. Only the
    // cross-currency pairs are stored; the window says what it passed over.
    void rateFileStoresOnlyTheCrossCurrencyPairs()
    {
        Company c;
        ScopedRecorder rec;
        // Of the four data lines two are stored and two passed over; the heading line is in
        // neither number. The USDJPY price of 51.75 is stored as 0.5175.
        const QString file = test::writeMarketFile(c.t.folder(), QStringLiteral("CCRSett_prce_26022010.csv"),
                                                   "DATE,INSTRUMENT,SYMBOL,EXPIRY,STRIKE,SETTLE\n"
                                                   "26-Feb-2010,FUTCUR,USDINR,26-Feb-2010,0,46.12\n"
                                                   "26-Feb-2010,FUTCUR,EURINR,26-Feb-2010,0,62.50\n"
                                                   "26-Feb-2010,FUTCUR,EURUSD,26-Feb-2010,0,46.12\n"
                                                   "26-Feb-2010,FUTCUR,USDJPY,26-Feb-2010,0,51.75\n");
        // Built through the registry under its menu key. The parent is null, so the unique_ptr is
        // the sole owner and deletes the window before the Company goes.
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("m_rentry"))(c.session, nullptr));
        setText(*form, "Text2", "26-02-2010");
        QTest::keyClicks(ctl<QLineEdit>(*form, "Text4"), file); // typed, as the operator does
        click(*form, "Command9");
        QCOMPARE(rec.last(), QStringLiteral("File Imported Successfully\n2 reference rates imported; 2 lines of other symbols passed "
                                            "over (only EURUSD, GBPUSD and USDJPY have a reference rate)"));
        QCOMPARE(c.rows(QStringLiteral("SELECT SYMB, REF_RATE FROM {RBIREFRATE} ORDER BY SYMB")),
                 QStringList({"EURUSD|46.12", "USDJPY|0.5175"}));
        // Holds only a pair that is passed over, and no heading. Such a file must be refused with
        // an explanation, not reported as an import of 0 rates.
        const QString rupees = test::writeMarketFile(c.t.folder(), QStringLiteral("rupees.csv"),
                                                     "26-Feb-2010,FUTCUR,USDINR,26-Feb-2010,0,46.12\n");
        setText(*form, "Text4", rupees);
        click(*form, "Command9");
        QVERIFY2(rec.last().startsWith(QStringLiteral("The file holds no FUTCUR line of EURUSD, GBPUSD or USDJPY")), qPrintable(rec.last()));
        // Esc after a good import asked "Discard the changes?" though nothing was left unsaved
        setText(*form, "Text4", file);
        rec.answers = {true};
        click(*form, "Command9");
        rec.clear();
        // Without this the last check would prove nothing, as a window never shown is not visible
        // anyway. Esc has to close it without a message.
        form->show();
        QTest::keyClick(ctl<QLineEdit>(*form, "Text4"), Qt::Key_Escape);
        QCOMPARE(rec.texts(), QStringList());
        QVERIFY(!form->isVisible());
    }

    void mergerFrameUnlocksForTheAdministratorsPassword()
    {
        Company c;
        c.t->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, RECORDID, PASSWRD1) VALUES ('ADMIN', '00', 'stored:KEY')"));
        // Given to OPER, the LoginUser that Company puts in the session.
        c.t->exec(QStringLiteral("INSERT INTO {CUMNUFILE} (USERID, MNUNAME, SECTYPE) VALUES ('OPER', 'Position Matching', '01111')"));
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE) VALUES ('CT1')"));
        ScopedRecorder rec;
        // The window receives its password check as a function. This one puts "stored:" before the
        // text it is handed, so KEY finds the row holding stored:KEY.
        PS03Match form(c.session, [](db::Database &db, const QString &typed) {
            return db.exists(QStringLiteral("SELECT 1 FROM {USERFILE} WHERE RECORDID = '00' AND PASSWRD1 = ?"),
                             {QString(QStringLiteral("stored:") + typed)});
        });
        QVERIFY(!ctl(form, "Command6")->isEnabled());
        // Lower case unlocks too, although the stored password is in capitals.
        ctl<QLineEdit>(form, "Text10")->setText(QStringLiteral("key"));
        QVERIFY(ctl(form, "Command6")->isEnabled());
        // The check runs again on each change of the text, so a password that stops matching locks
        // the button again.
        ctl<QLineEdit>(form, "Text10")->setText(QStringLiteral("ke"));
        QVERIFY(!ctl(form, "Command6")->isEnabled());
        ctl<QLineEdit>(form, "Text10")->setText(QStringLiteral("KEY"));
        // Pressed with both client codes empty: the window must complain about them before it asks
        // to merge.
        click(form, "Command6");
        QCOMPARE(rec.last(), QStringLiteral("Contra Client Codes are Mandatory!"));
        setText(form, "TxtFromExchContra", "CF1");
        setText(form, "TxtToExchContra", "CT1");
        choose(form, "CmbToExch", "BSE");
        setText(form, "AsOnDate", "26-02-2010");
        click(form, "Command6");
        QCOMPARE(rec.last(), QStringLiteral("Position Convertion Done!"));
        // The question comes just before the closing message. No answer is queued, so the recorder
        // lets it pass; NSE is the session's exchange, as only the target was chosen here.
        QCOMPARE(rec.shown.at(rec.shown.size() - 2).text, QStringLiteral("Are You Sure to do Position Merging! From NSE To BSE"));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }
};

KOVRA_TEST(MarketFormsTest)

} // namespace marketformstest

#include "MarketFormsTest.moc"
