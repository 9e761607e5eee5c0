/*
 * Drives the import, exposure percentage, calculator, client-wise and per-lot screens through
 * their own controls, found by object name, and checks the grid cells, edits, messages and files
 * that result. Each test builds a Company, stores the rows its screen reads, creates a
 * ScopedRecorder and only then the form, so messages from construction onward are recorded.
 * Results read from the grids are 1-based, with row 0 holding the headings. The tests share no
 * database rows; the one process-wide setting, KOVRA_HOME, is set and unset within the per-lot
 * test.
 */
#include "SpanTestSupport.h"
#include "TestMain.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "span/RiskParamImport.h"
#include "span/forms/ExpoMgnPer.h"
#include "span/forms/FrmRiskParamFile.h"
#include "span/forms/SPAN_NEW.h"
#include "span/forms/SPAN_PER.h"
#include "span/forms/SpanCal.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::span;
using test::spanFixture;

namespace spanformstest {

// Risk sets are stored under this day, and the screens are given it as the text 18-12-2026. Change
// both together, or the screens look up a day without a risk set.
const QDate FormDay(2026, 12, 18);

// The session is declared after t, so it is destroyed first, while the database that con3 was
// opened from still exists. Tests declare the Company before the form, so it also outlives the
// form.
struct Company {
    test::TestDb t;
    Session session;
    Company()
    {
        session.con3 = t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX"), QStringLiteral("USE")};
        session.exchange = QStringLiteral("NSE");
        session.LoginUser = QStringLiteral("OPER");
    }
};

// findChild searches the whole widget tree and matches both name and class W. A control that is
// renamed or changes class therefore stops the run with its name in qFatal, instead of giving a
// null pointer to the caller.
template <class W = QWidget>
W *ctl(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// QPushButton::click() does nothing on a disabled button, so a button left disabled shows up as a
// message that did not change.
void click(QWidget &form, const char *name) { ctl<QPushButton>(form, name)->click(); }
// setText emits textChanged but neither textEdited nor editingFinished, so a screen reacts here
// only to the first.
void type(QWidget &form, const char *name, const QString &text) { ctl<QLineEdit>(form, name)->setText(text); }

// The risk set alone is not enough: the lot comes from the contract master, so both futures months
// get a row with 1,000 units a lot and a multiplier of 1.
void seedMargins(db::Database &db)
{
    importRiskParameters(db, {QStringLiteral("NSE"), FormDay, spanFixture(QStringLiteral("nse_risk.xml"))});
    for (const QDate &expiry : {QDate(2026, 12, 29), QDate(2027, 1, 27)})
        db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, "
                               "COMULTIPLIER) VALUES ('NSE', 'FUTCUR', 'USDINR', ?, ?, 1000, 1)"),
                {expiry, QString(QStringLiteral("USDINR") + expiry.toString(Qt::ISODate))});
}

} // namespace spanformstest

using namespace spanformstest;

class SpanFormsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The import screen runs the import and says what it stored.
    void importScreenReportsCounts()
    {
        Company c;
        ScopedRecorder rec;
        FrmRiskParamFile form(c.session);
        QCOMPARE(ctl<QComboBox>(form, "Combo1")->currentText(), QStringLiteral("NSE"));
        type(form, "TxtDate", QStringLiteral("18-12-2026"));
        // No file has been named yet, so this click must stop at the message and import nothing.
        click(form, "CmdImport");
        QCOMPARE(rec.last(), QStringLiteral("File Name is Missing!"));
        type(form, "TxtFileName", spanFixture(QStringLiteral("nse_risk.xml")));
        click(form, "CmdImport");
        QVERIFY2(rec.last().startsWith(QStringLiteral("Risk Parameter File Successfully Imported\n10 rows of NSE")),
                 qPrintable(rec.last()));
        QCOMPARE(ctl<QLabel>(form, "Label4")->text(), QStringLiteral("10"));
        QVERIFY(ctl<QPushButton>(form, "CmdImport")->isEnabled());
        // A message shown inside a transaction would keep it open until the user answered.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
       
    }

    // The exposure percentages: a typed row saved, reloaded with its key, a
    // row without a type refused.
    void exposureGridSavesAndReloads()
    {
        Company c;
        ScopedRecorder rec;
        ExpoMgnPer form(c.session);
        auto *grid = form.grid();
        QCOMPARE(grid->rowCount(), 10);
        grid->setText(1, 1, QStringLiteral("USDINR"));
        grid->setText(1, 2, QStringLiteral("1000"));
        grid->setText(1, 3, QStringLiteral("3"));
        grid->setText(2, 1, QStringLiteral("EURINR"));
        grid->setText(2, 2, QStringLiteral("12abc"));
        click(form, "Command1");
        QVERIFY2(rec.last().contains(QStringLiteral("Choose the INST TYPE")), qPrintable(rec.last()));
        // Row 1 lacks a type as well, and the refusal must leave the table empty rather than save
        // part of the grid.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUMTMPER}")).toInt(), 0);
        grid->setText(1, 5, QStringLiteral("FUTCUR"));
        grid->setText(2, 5, QStringLiteral("OPTCUR"));
        click(form, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("Exposure Margin % Successfully Saved\n2 inserted, 0 updated, 0 deleted."));
        // Column 4 holds the stored row's key, which a later save needs to update the row instead
        // of inserting it again.
        QVERIFY(!grid->text(1, 4).isEmpty());
        // The reload orders by instrument, so EURINR, typed second, is now in row 1, and its lot
        // 12abc was stored as the leading digits, 12.
        QCOMPARE(grid->text(1, 1), QStringLiteral("EURINR"));
        QCOMPARE(grid->text(1, 2), QStringLiteral("12"));
        // Command4 takes EURINR out of the grid and USDINR moves up to row 1, so the 2.5 goes to
        // USDINR. The next save then counts one update and one delete.
        grid->setActiveCell(1, 1);
        click(form, "Command4");
        grid->setText(1, 3, QStringLiteral("2.5"));
        click(form, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("Exposure Margin % Successfully Saved\n0 inserted, 1 updated, 1 deleted."));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT MTMVALPER FROM {CUMTMPER}")).toString().toDouble(), 2.5);
        // Text1 filters the grid by instrument; EURINR is deleted, so nothing matches and row 1 is
        // blank.
        type(form, "Text1", QStringLiteral("EUR"));
        QCOMPARE(grid->text(1, 1), QString());
        type(form, "Text1", QString());
    }

    // The calculator from typed rows; the totals as money.
    void calculatorScreenTotals()
    {
        Company c;
        seedMargins(c.t.db());
        c.t->exec(QStringLiteral("INSERT INTO {CUMTMPER} (INSTRUMENT, LOTSIZE, MTMVALPER, TYPE) VALUES ('USDINR', 1000, 2, 'FUTCUR')"));
        ScopedRecorder rec;
        SpanCal form(c.session);
        type(form, "Text3", QStringLiteral("18-12-2026"));
        auto *grid = form.grid();
        const QStringList rows[] = {{"FUTURE", "USDINR", "29-12-2026", "0.00", "FUT", "5000"},
                                    {"FUTURE", "USDINR", "27-01-2027", "0.00", "FUT", "-3000"}};
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 6; ++k)
                grid->setText(r + 1, k + 1, rows[r][k]);
        click(form, "Command2");
        // Exposure: 3,000 pairs at 81 x 2 x 3,000 / 300 = 1,620, plus the 2,000 left over at 80 x
        // 2 x 2,000 / 100 = 3,200.
        QCOMPARE(ctl<QLineEdit>(form, "Text6")->text(), QStringLiteral("4820.00"));
        // SPAN: the worst scenario is 5 x 200 - 3 x 180 = 460, plus a spread of 3 lots x 400 =
        // 1,200.
        QCOMPARE(ctl<QLineEdit>(form, "Text5")->text(), QStringLiteral("1660.00"));
        QVERIFY(rec.shown.isEmpty());
        form.show();
    }

    // The client-wise run from its screen, then its grid.
    void clientwiseScreenRunsAndShows()
    {
        Company c;
        seedMargins(c.t.db());
        c.t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, TRADESTATUS, "
                                 "CLIENTCODE, EXCHANGE, TRN_QTY, MULTIPLIER, TRN_SLNO) VALUES (?, 'FUTCUR', 'USDINR', ?, '11', "
                                 "'C001', 'NSE', 2000, 1, 1)"),
                  {FormDay, QDate(2026, 12, 29)});
        ScopedRecorder rec;
        SPAN_NEW form(c.session);
        // "Exposure Margin" was cut until the first Show fitted the columns
        for (int col = 1; col < form.grid()->cols(); ++col)
            QVERIFY2(form.grid()->columnWidth(col - 1) > form.grid()->fontMetrics().horizontalAdvance(form.grid()->cellText(0, col)),
                     qPrintable(form.grid()->cellText(0, col)));
        // The three clicks follow the order of the checks: no date, then a date with nothing
        // calculated, and after Command1 the same button fills the grid.
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Invalid Date"));
        type(form, "Text1", QStringLiteral("18-12-2026"));
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Margin Not Calculated For Given Date!, First Calculate Date for given Date!"));
        click(form, "Command1");
        QVERIFY2(rec.last().startsWith(QStringLiteral("Margin Calculated Successfully\n1 position of 1 client")),
                 qPrintable(rec.last()));
        click(form, "Command2");
        // 2 lots of the Dec future: worst 400; no exposure row.
        QCOMPARE(form.grid()->cellText(1, 1), QStringLiteral("C001"));
        QCOMPARE(form.grid()->cellText(1, 4), QStringLiteral("400.00"));
        QCOMPARE(form.grid()->cellText(1, 6), QStringLiteral("400.00"));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // Margin per lot: the grid, the PDF and the spreadsheet in the program folder.
    void perLotScreenShowsAndExports()
    {
        Company c;
        seedMargins(c.t.db());
        // A row with a NULL type still counts for futures, whereas one typed OPTCUR would list
        // nothing.
        c.t->exec(QStringLiteral("INSERT INTO {CUMTMPER} (INSTRUMENT, LOTSIZE, MTMVALPER, TYPE) VALUES ('USDINR', 1000, 1, NULL)"));
        // The exports are written to the folder in KOVRA_HOME, so it must point at the test's
        // folder before Command6 and Command4 are clicked.
        qputenv("KOVRA_HOME", c.t.folder().toUtf8());
        ScopedRecorder rec;
        SPAN_PER form(c.session);
        QVERIFY(!ctl<QPushButton>(form, "Command3")->isEnabled());
        click(form, "Command1");
        auto *grid = ctl<ui::Grid>(form, "Grid1");
        // The heading row plus one row for each of the two futures months.
        QCOMPARE(grid->rows(), 3);
        QCOMPARE(grid->cellText(1, 1), QStringLiteral("USDINR"));
        QCOMPARE(grid->cellText(1, 5), QStringLiteral("200.00"));
        // 80 x 1,000 x 1 % = 800 of exposure; with the worst scenario of 200 the total in column
        // 10 is 1,000.
        QCOMPARE(grid->cellText(1, 7), QStringLiteral("800.00"));
        QCOMPARE(grid->cellText(1, 10), QStringLiteral("1000.00"));
        QVERIFY(ctl<QPushButton>(form, "Command3")->isEnabled());
        click(form, "Command6");
        QCOMPARE(rec.last(), QStringLiteral("SymbolWise Margin Report Successfully Exported"));
        QVERIFY(QFileInfo(c.t.folder() + QStringLiteral("/SymbolMargin.pdf")).size() > 0);
        click(form, "Command4");
        QVERIFY(QFileInfo(c.t.folder() + QStringLiteral("/SymbolMargin.xlsx")).size() > 0);
        qunsetenv("KOVRA_HOME");
       
    }
};

// The .moc include has to follow because the Q_OBJECT class is defined in a source file; without
// it the meta-object code is not linked.
KOVRA_TEST(SpanFormsTest)
#include "SpanFormsTest.moc"
