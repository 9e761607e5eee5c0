/*
 * Drives five older position windows through their menu items and checks their grids, text files,
 * prints, exports and messages against known figures. Each test builds a Day, which points the
 * environment at a temporary folder, opens a session and seeds trades and prices; its open() then
 * makes the window, and its printer hook collects what would have been printed. A ScopedRecorder
 * gathers the messages, so a test clears it between steps before comparing the whole list. The
 * objects are declared in the order day, recorder, window, so at the end the window goes first and
 * the session it was given goes last.
 */
#include "PositionsFixture.h"
#include "TestMain.h"

#include "core/Messages.h"
#include "positions/forms/OlderPositionForms.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/ReportPrinting.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>

using namespace kovra;
using namespace kovra::positions;
using namespace kovra::test;

namespace olderformstest {

// The commodity day of the older windows, with a home of its own: the
// program folder, and the documents folder where each run's text goes.
//   C001 on NSE: GOLD x100 bought 10 before 12-04 (closing 60500 then), sold 4
//   on 15-04 at 61000, closing 61200; SILVER x30 bought 5 before, no price on
//   12-04; ZINC x5000 bought 3 and closed out on 15-04.
//   C002 on MCX: GOLD sold 6.
struct Day : PositionDay {
    QTemporaryDir home;
    // These initialisers run before the constructor body, so they hold the values from before HOME
    // and XDG_CONFIG_HOME are overwritten; the destructor puts them back.
    QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QDate prev{2024, 4, 12}, d{2024, 4, 15}, before{2024, 4, 10};
    // Gives each seeded trade its own TRN_SLNO; cotrade raises it before use, so the first row
    // gets 1.
    int serial = 0;
    QStringList printed; // "device|file text" of each text print

    Day()
    {
        // The variables are set before openSession, so whatever is looked up through them from
        // then on lands in the temporary folder and not in the user's own home. qputenv changes
        // the whole process, which is why the destructor has to undo it.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        openSession();
        cotrade("C001", "GOLD24APR", "GOLD", "100", before, "11", "10", "60000");
        cotrade("C001", "GOLD24APR", "GOLD", "100", d, "11", "-4", "61000");
        cotrade("C001", "SILVER24APR", "SILVER", "30", before, "11", "5", "70000");
        cotrade("C001", "ZINC24APR", "ZINC", "5000", before, "12", "3", "240");
        // The closing-out is a trade of its own with status CL and quantity -3. The net position
        // window counts it and shows ZINC as closed, while the open position window leaves it out
        // and still shows 3, so two tests rest on this status.
        cotrade("C001", "ZINC24APR", "ZINC", "5000", d, "CL", "-3", "255");
        cotrade("C002", "GOLD24APR", "GOLD", "100", d, "11", "-6", "61000", "MCX");
        price(prev, "GOLD24APR", "0", "FX", "60500", "NSE", "CODAILYPRICE");
        price(d, "GOLD24APR", "0", "FX", "61200", "NSE", "CODAILYPRICE");
        // SILVER has a close for 15-04 but none for 12-04, and clientNetPositionFromItsMenuItem
        // depends on that gap: a row for prev would give the brought-forward quantity a value and
        // change the cells and the label text expected there.
        price(d, "SILVER24APR", "0", "FX", "75000", "NSE", "CODAILYPRICE");
        price(prev, "ZINC24APR", "0", "FX", "250", "NSE", "CODAILYPRICE");
        price(d, "ZINC24APR", "0", "FX", "250", "NSE", "CODAILYPRICE");
    }
    // The body runs before the members are destroyed, so the old home is back while the temporary
    // folder still exists. qgetenv gives an empty value both for an empty and for an unset
    // variable, and XDG_CONFIG_HOME is removed in either case.
    ~Day()
    {
        qputenv("HOME", oldHome);
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        qunsetenv("KOVRA_HOME");
    }

    // Adds one commodity trade; a sale is a negative qty. The net argument fills both TRADEPRICE
    // and NETPRICE, so expected amounts are simply quantity x price x multiplier, and the fixed
    // brokerage of 10 does not enter the amounts checked below.
    void cotrade(const char *client, const char *contract, const char *symbol, const char *mult, const QDate &on, const char *status,
                 const char *qty, const char *net, const char *exchange = "NSE")
    {
        t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRN_SLNO, TRADE_DATE, TRADESTATUS, CLIENTCODE, EXCHANGE, SYMBOL, "
                               "EXPIRYDATE, SECURITYNAME, MULTIPLIER, TRN_QTY, TRADEPRICE, NETPRICE, TRN_BROK) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 10)"),
                {++serial, on, QString::fromLatin1(status), QString::fromLatin1(client), QString::fromLatin1(exchange),
                 QString::fromLatin1(symbol), expiry, QString::fromLatin1(contract), num(mult), num(qty), num(net), num(net)});
    }

    // Makes the window through the form registry, by menu item, so a test also proves that the
    // item is registered and leads to the class W. The caller owns the result.
    template <class W>
    std::unique_ptr<W> open(const char *menuItem)
    {
        if (!ui::hasForm(QString::fromLatin1(menuItem)))
            qFatal("no window behind %s", menuItem);
        QWidget *w = ui::formFor(QString::fromLatin1(menuItem))(session, nullptr);
        // The unique_ptr owns the window, so Qt must not delete it on close as well; with the
        // attribute on, a closed window would be freed twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        auto *f = qobject_cast<W *>(w);
        if (!f)
            qFatal("%s opens another window", menuItem);
        return std::unique_ptr<W>(f);
    }

    // Takes the place of the text printer while the Day lives. The file is read at the moment of
    // printing, so later changes to it do not matter. An empty device name leaves a bare "|" in
    // front of the text, the form the tests compare with. As the last member declared it is
    // destroyed first, before the printed list its lambda writes to.
    ui::ScopedTextPrinter printer{[this](const QString &device, const QString &path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        printed << device + QLatin1Char('|') + QString::fromLatin1(f.readAll());
    }};
};

// Finds a child by its object name at any depth. A missing one ends the program with that name in
// the message, so callers use the result without a null check.
template <class W = QWidget>
W *control(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// A file that cannot be opened reads as "(missing)", so a failed comparison shows that and not
// just an empty text.
QString readLatin1(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("(missing)");
}

// A grid's data rows, cells joined by "|".
QStringList gridRows(ui::Grid *g, int from = 1)
{
    // Row 0 holds the headings, so reading starts at row 1, and the default from leaves out column
    // 0 as well. A grid with headings alone gives an empty list.
    QStringList out;
    for (int r = 1; r < g->rows(); ++r) {
        QStringList cells;
        for (int c = from; c < g->cols(); ++c)
            cells << g->cellText(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace olderformstest

using namespace olderformstest;

// Qt Test runs the private slots one after another as separate tests. Each builds its own Day, so
// no test sees the rows or files of another.
class OlderFormsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The window computes for the boxes; the brought-forward SILVER without a
    // previous price is named and left unvalued, never marked from 0.
    void clientNetPositionFromItsMenuItem()
    {
        Day day;
        ScopedRecorder rec;
        auto f = day.open<compcr_net>("m_compcr_net");
        QCOMPARE(f->windowTitle(), QStringLiteral("Client Net Position"));
        QCOMPARE(f->grid()->rows(), 31);
        QCOMPARE(f->grid()->cellText(0, 12), QStringLiteral("MTM"));
        auto &k = f->kit();
        k.setText(QStringLiteral("Text4"), QStringLiteral("C001"));
        // Text1 and Text2 take the period, here 15-04 alone; Text3 takes the earlier day whose
        // closing prices value what was brought forward.
        k.setDate(QStringLiteral("Text1"), day.d);
        k.setDate(QStringLiteral("Text2"), day.d);
        k.setDate(QStringLiteral("Text3"), day.prev);
        control<QPushButton>(*f, "Command3")->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(k.text(QStringLiteral("Label4")), QStringLiteral("Asha Traders"));
        QCOMPARE(k.text(QStringLiteral("Label6")), QStringLiteral("NSE"));
        QVERIFY(k.text(QStringLiteral("Label7")).contains(QStringLiteral("SILVER24APR on 12-04-2024")));
        // Working for the GOLD row: 10 x 60500 x 100 = 60,500,000 bought and 4 x 61000 x 100 =
        // 24,400,000 sold leave 36,100,000, an average of 60166.67 over 6 x 100. At the close the
        // 6 are worth 6 x 61200 x 100 = 36,720,000, so the MTM is 620,000.
        const QStringList rows = gridRows(f->grid());
        QCOMPARE(rows.size(), 3);
        // 10 brought forward at 60500, 4 sold at 61000: net 6 at 61200 x 100
        QVERIFY2(rows.contains(QStringLiteral("GOLD|26-04-2024|100|10|60500000|4|24400000|6|-36100000|60166.67|61200|620000")),
                 qPrintable(rows.join(QLatin1Char('\n'))));
        // The quantities 5 and the close 75000 are shown, but the purchase value, net value,
        // average and MTM cells stay blank, since each would need the price that is absent.
        QVERIFY2(rows.contains(QStringLiteral("SILVER|26-04-2024|30|5||0||5|||75000|")), qPrintable(rows.join(QLatin1Char('\n'))));
        // the box reruns the position: ZINC, closed out, leaves
        control<QCheckBox>(*f, "Check1")->click();
        QCOMPARE(gridRows(f->grid()).size(), 2);

        // A brought-forward day equal to the first day of the period is refused, and the grid
        // keeps the two rows of the last good run.
        k.setDate(QStringLiteral("Text3"), day.d);
        control<QPushButton>(*f, "Command3")->click();
        QVERIFY(rec.last().startsWith(QStringLiteral("Invalid Date Range!")));
        QCOMPARE(gridRows(f->grid()).size(), 2);
    }

    // A refused run prints nothing: the previous report was printed after
    // "Client Code is Missing!". Each run writes its own file.
    void actualBasisFromItsMenuItem()
    {
        Day day;
        ScopedRecorder rec;
        auto f = day.open<conetpos_act>("m_conetpos_act");
        auto &k = f->kit();
        // Check1 belongs to the range choice: it is enabled with that option, and going back to
        // "as on" also clears the tick, so a stale choice cannot affect the next run.
        QVERIFY(f->asOnOption()->isChecked());
        QVERIFY(!k.control(QStringLiteral("Check1"))->isEnabled());
        f->rangeOption()->click();
        QVERIFY(k.control(QStringLiteral("Check1"))->isEnabled());
        k.setChecked(QStringLiteral("Check1"), true);
        f->asOnOption()->click();
        QVERIFY(!k.checked(QStringLiteral("Check1")));

        control<QPushButton>(*f, "Command4")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Client Code is Missing!")});
        QVERIFY(day.printed.isEmpty());

        rec.clear();
        k.setText(QStringLiteral("Text1"), QStringLiteral("C001"));
        k.setDate(QStringLiteral("DTP1"), day.d);
        k.setDate(QStringLiteral("DTP2"), day.d);
        k.setDate(QStringLiteral("DTP3"), day.d);
        // view() returns the path of the file it wrote. The print below goes through a run of its
        // own, and its text must equal this one after the empty device name.
        const QString first = f->view();
        QVERIFY(readLatin1(first).contains(QStringLiteral("Client Net Position On Actual Basis")));
        QVERIFY(readLatin1(first).contains(QStringLiteral("GOLD24APR")));
        control<QPushButton>(*f, "Command4")->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(day.printed.size(), 1);
        QCOMPARE(day.printed[0], QStringLiteral("|") + readLatin1(first));
        QVERIFY(!QFile::exists(day.home.filePath(QStringLiteral("report.txt"))));
    }

    // One row per exchange with "All"; the two views differ as named; the
    // export says so only once the file is written; Dos Print prints it.
    void openPositionFromItsMenuItem()
    {
        Day day;
        ScopedRecorder rec;
        auto f = day.open<frmclientnetpos>("m_clientnetpos");
        auto &k = f->kit();
        QCOMPARE(k.text(QStringLiteral("Combo1")), QStringLiteral("All"));
        k.setDate(QStringLiteral("DTP1"), day.d);
        control<QPushButton>(*f, "Command2")->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        // Closing the viewer may delete it, so it is held by a QPointer; the table reference below
        // points into its report and must be read before close().
        QPointer<ui::FrmMG13> viewer = f->lastViewer();
        QVERIFY(viewer);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Trade Confirmation"));
        const report::ReportTable &t = viewer->report().table();
        // C001: GOLD 6, SILVER 5, ZINC 3 (its closing row never counts); C002: GOLD -6 on MCX
        QCOMPARE(t.rows.size(), 4);
        QCOMPARE(t.rows[0].value(2).toString(), QStringLiteral("NSE"));
        viewer->close();

        control<QPushButton>(*f, "Command6")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("File Exported Successfully\n") + f->lastTextFile()});
        const QString clientWise = readLatin1(f->lastTextFile());
        compareGolden(clientWise, QStringLiteral("clntnetpos.txt"));
        // Both buttons give the same message with the path of the newest file, but Command3 also
        // prints it. The earlier Command6 export printed nothing, so the list holds just this one
        // text.
        f->symbolWiseOption()->click();
        rec.clear();
        control<QPushButton>(*f, "Command3")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("File Exported Successfully\n") + f->lastTextFile()});
        const QString symbolWise = readLatin1(f->lastTextFile());
        QVERIFY(symbolWise.contains(QStringLiteral("Symbol : GOLD")) && !symbolWise.contains(QStringLiteral("Client : ")));
        QCOMPARE(day.printed, QStringList{QStringLiteral("|") + symbolWise});

        rec.clear();
        k.setText(QStringLiteral("Text4"), QStringLiteral("NOBODY"));
        control<QPushButton>(*f, "Command6")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Invalid Client Code!")});
    }

    void expiryListFromItsMenuItem()
    {
        Day day;
        ScopedRecorder rec;
        auto f = day.open<expirylist>("m_expirylist");
        QCOMPARE(f->kit().text(QStringLiteral("Combo2")), QStringLiteral("5"));
        f->kit().setDate(QStringLiteral("Text1"), day.d);
        control<QPushButton>(*f, "Command1")->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(f->grid()->cellText(0, 2), QStringLiteral("Expirydate"));
        // GOLD and ZINC have trades dated 15-04, and GOLD, traded by two clients on two exchanges,
        // is listed once. SILVER was last traded on 10-04 and is absent although it has a close
        // for the day.
        QCOMPARE(gridRows(f->grid()), (QStringList{QStringLiteral("GOLD|26-04-2024"), QStringLiteral("ZINC|26-04-2024")}));
    }

    // A day without its table keeps the grid; Print prints; the view's
    // empty fifth column is not shown.
    void orderTradeFromItsMenuItem()
    {
        Day day;
        ScopedRecorder rec;
        auto f = day.open<FrmOrdtrdper>("m_ordtrdper");
        auto &k = f->kit();
        QCOMPARE(f->grid()->cellText(0, 5), QStringLiteral("No Of CTCL"));
        k.setDate(QStringLiteral("DTP1"), day.d);
        // The order table carries its day in the name as ddMMyyyy, so the test makes the one for
        // 15-04-2024 itself. The value 33.333 is there to show the rounding to two decimals.
        day.t->exec(QStringLiteral("CREATE TABLE {CUORD_15042024} (USERID VARCHAR(20), ORDNO NUMERIC(12), TRDNO NUMERIC(12), "
                                   "TRADEPER NUMERIC(18,4), CTCL VARCHAR(20))"));
        day.t->exec(QStringLiteral("INSERT INTO {CUORD_15042024} VALUES ('U1', 30, 10, 33.333, 'T1')"));
        day.t->exec(QStringLiteral("INSERT INTO {CUORD_15042024} VALUES ('U2', 8, 1, 12.5, 'T2')"));
        control<QPushButton>(*f, "Command1")->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(gridRows(f->grid()), (QStringList{QStringLiteral("U1|30|10|33.33|T1"), QStringLiteral("U2|8|1|12.50|T2")}));

        auto *per = control<QLineEdit>(*f, "Text1");
        // The box is checked when it loses the focus. The window is not shown here, so the focus
        // events are sent straight to the box; text that is no number gives the message and is
        // emptied.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason), out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(per, &in);
        per->setText(QStringLiteral("abc"));
        QApplication::sendEvent(per, &out);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Not Valid Per (%)")});
        QCOMPARE(per->text(), QString());

        rec.clear();
        // For this option no order table has been made, so the run stops with a message and the
        // two rows already in the grid stay for the print below.
        f->option(2)->click();
        control<QPushButton>(*f, "Command1")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Order File Not Imported")});
        QCOMPARE(gridRows(f->grid()).size(), 2);

        rec.clear();
        control<QPushButton>(*f, "Command3")->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(day.printed.size(), 1);
        QVERIFY(day.printed[0].contains(QStringLiteral("33.33")));

        k.setText(QStringLiteral("Text2"), QString());
        control<QPushButton>(*f, "Command2")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Please Specify Name For Export File")});
        rec.clear();
        const QString xlsx = day.home.filePath(QStringLiteral("TradePer.xlsx"));
        k.setText(QStringLiteral("Text2"), xlsx);
        control<QPushButton>(*f, "Command2")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("File Exported As ") + xlsx});
        QVERIFY(QFileInfo(xlsx).size() > 0);
        rec.clear();
        // A folder that does not exist makes the write fail: one message must come, and it must
        // not be the success text.
        k.setText(QStringLiteral("Text2"), day.home.filePath(QStringLiteral("no/such/folder/TradePer.xlsx")));
        control<QPushButton>(*f, "Command2")->click();
        QCOMPARE(rec.shown.size(), 1);
        QVERIFY(!rec.last().startsWith(QStringLiteral("File Exported As")));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output is included below, after the class
// definition it needs.
KOVRA_TEST(OlderFormsTest)
#include "OlderFormsTest.moc"
