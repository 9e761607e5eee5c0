#include "TrialBooks.h"
#include "TestMain.h"

#include "accounts/forms/ClFinLed_New.h"
#include "accounts/forms/PaymentControlForms.h"
#include "accounts/forms/TrialForms.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/WorkArea.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

#include <quazip/quazipfile.h>

#include "../report/SheetReader.h"

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace {

struct TrialSession : TrialBooks {
    Session s;
    QTemporaryDir home;
    QTemporaryDir login; // the operator's home, with his documents folder
    QByteArray oldHome = qgetenv("HOME"), oldExports = qgetenv("KOVRA_EXPORTFOLDER");
    TrialSession()
    {
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        qputenv("HOME", login.path().toLocal8Bit());
        qunsetenv("KOVRA_EXPORTFOLDER"); // none set: the operator's documents folder
        QFile batch(home.filePath(QStringLiteral("print.sh")));
        batch.open(QIODevice::WriteOnly);
        batch.write("exit 0\n");
        batch.close();
        s.con3 = t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.CompanyName = ctx.companyName;
        s.CompPrefix = ctx.compPrefix;
        s.FinYrFrom = ctx.finYrFrom;
        s.FinYrTo = ctx.finYrTo;
        s.user = t.owner();
        s.SchemaUser = t.owner();
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        s.exchange = QStringLiteral("NSE");
    }
    ~TrialSession()
    {
        qunsetenv("KOVRA_HOME");
        qputenv("HOME", oldHome);
        qputenv("KOVRA_EXPORTFOLDER", oldExports);
    }
    QString file(const char *name) const { return home.filePath(QString::fromLatin1(name)); }
    QString readFile(const char *name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

template <class W = QWidget>
W *tchild(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace

class TrialFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The trial balance form: its modes, exports, refusals and the grid window.
    void trialBalanceForm()
    {
        TrialSession c;
        ScopedRecorder rec;
        TRIALFRM f(c.s);
        QCOMPARE(f.kit().text(QStringLiteral("Combo1")), QStringLiteral("All"));
        QCOMPARE(f.kit().text(QStringLiteral("Text3")), QStringLiteral("31-03-2025"));
        QVERIFY(!f.kit().control(QStringLiteral("Text1"))->isEnabled());
        tchild<QRadioButton>(f, "Option2")->click();
        QCOMPARE(f.kit().text(QStringLiteral("Text1")), QStringLiteral("01-04-2024"));
        QCOMPARE(f.kit().text(QStringLiteral("Text3")), QString());
        tchild<QRadioButton>(f, "Option1")->click();
        f.kit().setText(QStringLiteral("Text3"), QString());
        tchild<QPushButton>(f, "Command3")->click();
        QCOMPARE(rec.last(), QStringLiteral("Enter the As On Date (dd-mm-yyyy)."));
        QVERIFY(!QFile::exists(c.file("report.txt")));

        f.kit().setText(QStringLiteral("Text3"), QStringLiteral("30-04-2024"));
        rec.clear();
        tchild<QPushButton>(f, "Command3")->click();
        // (it named no file: the operator could not tell where it went)
        QCOMPARE(rec.last(), QStringLiteral("Report Exported Successfully!\n") + c.file("report.txt"));
        QVERIFY(c.readFile("report.txt").contains(QStringLiteral("Trial Balance As On 30-04-2024")));

        // a failed export is not reported as done
        QFile::remove(c.file("report.txt"));
        QDir(c.home.path()).mkdir(QStringLiteral("report.txt"));
        rec.clear();
        tchild<QPushButton>(f, "Command3")->click();
        QVERIFY(rec.texts().filter(QStringLiteral("Report Exported Successfully!")).isEmpty());
        QVERIFY(!rec.texts().isEmpty());
        QDir(c.home.path()).rmdir(QStringLiteral("report.txt"));

        // the grid window gets the choices, not a statement
        QString title;
        int rows = 0;
        QString exported;
        QStringList cut;
        bool scrolls = true;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            if (auto *g = qobject_cast<FRmTrialNet *>(&d)) {
                title = g->title();
                rows = int(g->rows().size());
                exported = g->exportWorkbook();
                // The names are seen whole ("Sundry Debtors/Creditors" was cut in
                // its column while the window had room for it).
                auto *grid = tchild<ui::Grid>(*g, "Grid1");
                d.resize(1366, 768);
                d.show();
                QCoreApplication::processEvents();
                if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
                    d.grab().save(QDir(pictures).filePath(QStringLiteral("FRmTrialNet.png")));
                const QFontMetrics fm(grid->font());
                for (int r = 0; r < grid->model()->rowCount(); ++r)
                    for (int c = 0; c < 5; ++c)
                        if (const QString text = grid->model()->index(r, c).data().toString();
                            fm.horizontalAdvance(text) + 6 > grid->columnWidth(c))
                            cut << text;
                scrolls = grid->horizontalScrollBar()->maximum() > 0;
                d.hide();
            }
            return int(QDialog::Accepted);
        });
        tchild<QPushButton>(f, "mnu_new_Trial")->click();
        QCOMPARE(title, QStringLiteral("Trial Balance As On 30-04-2024"));
        QCOMPARE(rows, 35);
        QCOMPARE(cut, QStringList());
        QVERIFY2(!scrolls, "the grid scrolls sideways at 1366 x 768");
        QVERIFY(QFile::exists(exported));
        QCOMPARE(QFileInfo(exported).fileName(), QStringLiteral("TrialDetail.xlsx"));
    }

    // "Sundry Debtors/Creditors" was cut to "Sundry Debtors/..." on every
    // client row while the empty column beside it kept its room: the grid
    // window opened at its least size in the work area, and its names shared
    // what room it had in proportion to their longest. The window takes the
    // room its names need, and where the work area has too little only the
    // longest texts give way.
    void theTrialGridShowsTheClientsGroupWhole_data()
    {
        QTest::addColumn<int>("areaWidth");
        QTest::newRow("a work area of 1366") << 1366;
        QTest::newRow("a work area of 1280") << 1280;
    }
    void theTrialGridShowsTheClientsGroupWhole()
    {
        QFETCH(int, areaWidth);
        TrialSession c;
        // the clients' group and sub group as the demo company has them
        c.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPLEVEL1 = GROUPCODE WHERE GROUPCODE = 'Sundry Debtors/Creditors'"));
        ScopedRecorder rec;
        QMainWindow main;
        auto *area = new QMdiArea(&main);
        main.setCentralWidget(area);
        main.resize(areaWidth, 768);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        ui::setWorkArea(area);
        const auto noArea = qScopeGuard([] { ui::setWorkArea(nullptr); });
        TRIALFRM f(c.s);
        f.kit().setText(QStringLiteral("Text3"), QStringLiteral("30-04-2024"));
        QStringList cut;
        bool scrolls = true;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            if (!qobject_cast<FRmTrialNet *>(&d))
                return int(QDialog::Accepted);
            const ui::ModalFrame frame(d); // as the program shows it
            QCoreApplication::processEvents();
            if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
                main.grab().save(QDir(pictures).filePath(QStringLiteral("FRmTrialNet_%1.png").arg(areaWidth)));
            auto *grid = tchild<ui::Grid>(d, "Grid1");
            const QFontMetrics fm(grid->font());
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                for (int col = 0; col < 5; ++col)
                    if (const QString text = grid->model()->index(r, col).data().toString();
                        fm.horizontalAdvance(text) + 6 > grid->columnWidth(col) && !cut.contains(text))
                        cut << text;
            scrolls = grid->horizontalScrollBar()->maximum() > 0;
            return int(QDialog::Accepted);
        });
        tchild<QPushButton>(f, "mnu_new_Trial")->click();
        QVERIFY2(!cut.contains(QStringLiteral("Sundry Debtors/Creditors")), qPrintable(cut.join(QStringLiteral(", "))));
        if (areaWidth >= 1366)
            QCOMPARE(cut, QStringList());
        for (const QString &text : std::as_const(cut)) // only totals' labels give way
            QVERIFY2(text.startsWith(QLatin1String("* ")), qPrintable(text));
        QVERIFY2(!scrolls, "the grid scrolls sideways");
    }

    // The grid window's export wrote 686176.5299999999 for 686176.53: each
    // amount is the exact figure, shown with two places; and it went into the
    // shared program folder.
    void trialWorkbookWritesExactAmounts()
    {
        TrialSession c;
        c.pair("C002", "HDFC01", QDate(2024, 4, 8), "0", "686176.53", "Cheque received", "BRV2-0804", "V");
        ScopedRecorder rec;
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_trbal"))(c.s, nullptr));
        w->findChild<QLineEdit *>(QStringLiteral("Text3"))->setText(QStringLiteral("30-04-2024"));
        ui::ScopedModalRunner runner([&](QDialog &d) {
            if (auto *b = d.findChild<QPushButton *>(QStringLiteral("Command8")))
                b->click();
            return int(QDialog::Accepted);
        });
        tchild<QPushButton>(*w, "mnu_new_Trial")->click();
        const QString path = rec.last().section(QStringLiteral(" : "), 1);
        // the export is the operator's own: under his documents folder, not
        // in the program folder another operator writes it into too
        QVERIFY2(path.startsWith(c.login.path() + QLatin1Char('/')) && path.endsWith(QLatin1String("/TrialDetail.xlsx")), qPrintable(path));
        QVERIFY(!QFile::exists(c.file("TrialDetail.xlsx")));
        const Sheet sheet = readSheet([&](const QString &e) {
            QuaZipFile f(path, e);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        });
        QStringList amounts;
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it)
            if (it.key().first > 4 && it.key().second >= 5)
                amounts << it.value();
        QVERIFY2(amounts.contains(QStringLiteral("686916.53")), qPrintable(amounts.join(QLatin1Char(' '))));
        for (const QString &a : amounts)
            QVERIFY2(a.section(QLatin1Char('.'), 1).size() <= 2, qPrintable(a));
        QVERIFY(sheet.numberFormats.contains(QStringLiteral("0.00")));

        // With the export folder set (the UCC files went there, the
        // workbook still into the documents folder), the workbook goes there too.
        QTemporaryDir exports;
        qputenv("KOVRA_EXPORTFOLDER", exports.path().toLocal8Bit());
        rec.clear();
        tchild<QPushButton>(*w, "mnu_new_Trial")->click();
        QCOMPARE(rec.last().section(QStringLiteral(" : "), 1), QDir(exports.path()).filePath(QStringLiteral("TrialDetail.xlsx")));
    }

    // A report viewer opened at a few hundred pixels, unreadable until
    // resized, and later at the main window's size over its menu bar, a
    // window of its own that a desktop without a window manager could not
    // move: it fills the main window's work area, in a frame of it.
    void reportViewerFillsTheWorkArea()
    {
        TrialSession c;
        ScopedRecorder rec;
        QMainWindow main;
        auto *area = new QMdiArea(&main);
        main.setCentralWidget(area);
        main.menuBar()->addMenu(QStringLiteral("&Master"));
        main.setGeometry(20, 30, 1366, 700);
        main.show();
        ui::setWorkArea(area);
        const auto noArea = qScopeGuard([] { ui::setWorkArea(nullptr); });
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_trbal"))(c.s, nullptr));
        w->findChild<QLineEdit *>(QStringLiteral("Text3"))->setText(QStringLiteral("30-04-2024"));
        tchild<QPushButton>(*w, "Command1")->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        auto *viewer = area->findChild<ui::FrmMG13 *>();
        QVERIFY(viewer);
        QMdiSubWindow *frame = ui::frameOf(viewer);
        QVERIFY(frame);
        QCOMPARE(frame->geometry(), area->viewport()->rect());
        frame->close();
    }

    // Balance sheet and profit and loss reports: the date check and the export.
    void balanceSheetReports()
    {
        TrialSession c;
        ScopedRecorder rec;
        BalSheet bs(c.s, false);
        QCOMPARE(bs.kit().text(QStringLiteral("Combo1")), QStringLiteral("NSE"));
        bs.kit().setText(QStringLiteral("Text1"), QString());
        tchild<QPushButton>(bs, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Date is invalid or blank."));
        bs.kit().setText(QStringLiteral("Text1"), QStringLiteral("30-04-2024"));
        tchild<QPushButton>(bs, "Command3")->click();
        QCOMPARE(rec.last(), QStringLiteral("Report Exported Successfully!\n") + c.file("report.txt"));
        QVERIFY(c.readFile("report.txt").contains(QStringLiteral("Balance Sheet as on 30-04-2024")));
        BalSheet pl(c.s, true);
        QCOMPARE(pl.kit().text(QStringLiteral("Combo1")), QStringLiteral("All"));
        pl.kit().setText(QStringLiteral("Text1"), QStringLiteral("30-04-2024"));
        tchild<QPushButton>(pl, "Command2")->click();
        QVERIFY(c.readFile("report.txt").contains(QStringLiteral("Net Profit : 85.00")));
    }

    // The balance sheet grid and its drill-down to the ledger.
    void balanceSheetGridDrillDown()
    {
        TrialSession c;
        c.pair("C001", "CAP01", QDate(2024, 3, 20), "5", "0", "Before the year", "X0", "V");
        ScopedRecorder rec;
        BalsheetFrm f(c.s);
        QCOMPARE(f.sheet().liabilities, f.sheet().assets);
        QCOMPARE(f.grid()->cellText(10, 1), QStringLiteral("Total"));
        QCOMPARE(f.grid()->cellText(5, 3), QStringLiteral("Sundry Debtors"));
        f.kit().setText(QStringLiteral("Text1"), QStringLiteral("30-04-2024"));
        tchild<QPushButton>(f, "Command2")->click();
        QCOMPARE(f.sheet().liabilities, Decimal(11510));
        // a click on "Sundry Creditors" opens the clients' group
        f.click(7, 1);
        TrialSumm *groups = TrialSumm::instance(c.s, 2);
        QCOMPARE(groups->v_group, QStringLiteral("Sundry Debtors/Creditors"));
        QCOMPARE(groups->grid()->cellText(1, 1), QStringLiteral("Sundry Debtors"));
        QCOMPARE(groups->kit().text(QStringLiteral("Text4")), QStringLiteral("215.00"));
        // accounts without a sub group count in the totals
        f.click(10, 1);
        QCOMPARE(groups->v_group, QStringLiteral("Share Diff A/c"));
        QCOMPARE(groups->kit().text(QStringLiteral("Text4")), QStringLiteral("225.00"));
        groups->click(1, 1);
        TrialSumm *accounts = TrialSumm::instance(c.s, 3);
        QCOMPARE(accounts->grid()->cellText(1, 1), QStringLiteral("SHDIFF"));
        // back to the clients, then an account's ledger over the rows the list counted
        f.click(6, 3);
        groups->click(1, 1);
        QCOMPARE(accounts->grid()->cellText(2, 1), QStringLiteral("C001"));
        QCOMPARE(accounts->grid()->cellText(2, 3), QStringLiteral("245.00"));
        accounts->click(2, 1);
        ClFinLed_New *ledger = ClFinLed_New::instance(c.s);
        QCOMPARE(ledger->kit().text(QStringLiteral("Text11")), QStringLiteral("20-03-2024"));
        QCOMPARE(ledger->kit().text(QStringLiteral("Text12")), QStringLiteral("30-04-2024"));
        // the line before the financial year is on screen, not folded into an opening
        QCOMPARE(ledger->ledger().lines.first().date, QDate(2024, 3, 20));
        QCOMPARE(ledger->ledger().opening, Decimal(0));
        ledger->close();
        accounts->close();
        groups->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // the total and the profit row open nothing
        rec.clear();
        f.click(9, 1);
        f.click(11, 1);
        QVERIFY(TrialSumm::instance(c.s, 2)->v_group.isEmpty());
        TrialSumm::instance(c.s, 2)->close();
    }

    // The debtors and creditors list form.
    void debtorsForm()
    {
        TrialSession c;
        ScopedRecorder rec;
        codrcrlist f(c.s);
        QCOMPARE(f.kit().text(QStringLiteral("Combo1")), QStringLiteral("Sundry Debtors/Creditors"));
        f.kit().setText(QStringLiteral("Combo2"), QStringLiteral("All"));
        f.kit().setText(QStringLiteral("Text1"), QStringLiteral("30-04-2024"));
        f.kit().setText(QStringLiteral("Combo1"), QStringLiteral("Sundry Debtors"));
        tchild<QPushButton>(f, "Command3")->click();
        QCOMPARE(rec.last(), QStringLiteral("Debtor/Creditors List Successfully Exported"));
        QVERIFY(c.readFile("report.txt").contains(QStringLiteral("Asha Traders")));
        f.kit().setText(QStringLiteral("Text1"), QString());
        tchild<QPushButton>(f, "Command2")->click();
        QCOMPARE(rec.last(), QStringLiteral("Enter the On Date (dd-mm-yyyy)."));
    }

    // Payment control: the grid, its export only after Show Grid, one export for Dos Print.
    void paymentControlForms()
    {
        TrialSession c;
        db::ScopedClock clock(QDateTime(QDate(2024, 4, 10), QTime(10, 0)));
        ScopedRecorder rec;
        Paycont f(c.s, true);
        QVERIFY(!f.kit().checked(QStringLiteral("Check3")));
        QCOMPARE(f.kit().text(QStringLiteral("DTP1")), QStringLiteral("10-04-2024"));
        f.kit().setText(QStringLiteral("Combo1"), QStringLiteral("All"));
        tchild<QPushButton>(f, "Command9")->click();
        QCOMPARE(rec.last(), QStringLiteral("Press Show Grid first: the grid is empty."));
        QVERIFY(!QFile::exists(c.file("PCR.xlsx")));
        tchild<QPushButton>(f, "Command7")->click();
        QVERIFY(f.grid()->isVisible());
        QVERIFY(!f.gridRows().isEmpty());
        QCOMPARE(f.gridRows().last().cells.value(1), QStringLiteral("Grand Total:-"));
        tchild<QPushButton>(f, "Command9")->click();
        QVERIFY(rec.last().startsWith(QStringLiteral("File Exported in ")));
        QVERIFY(QFile::exists(c.file("PCR.xlsx")));
        rec.clear();
        tchild<QPushButton>(f, "Command4")->click();
        QVERIFY2(rec.texts().size() == 1 && rec.last().startsWith(QStringLiteral("report.txt sent to the printer by ")), qPrintable(rec.last()));
        QVERIFY(c.readFile("report.txt").contains(QStringLiteral("Payment Control Report")));
        // a client code nobody has
        f.kit().setText(QStringLiteral("Text2"), QStringLiteral("NOPE"));
        tchild<QPushButton>(f, "Command5")->click();
        QCOMPARE(rec.last(), QStringLiteral("Invalid Client Code!"));
        f.close();

        qputenv("KOVRA_PCRLASTDAYPNLFIRMS", "KOV*");
        Paycont g(c.s, true);
        QVERIFY(g.kit().checked(QStringLiteral("Check3")));
        qunsetenv("KOVRA_PCRLASTDAYPNLFIRMS");
        Paycont two(c.s, false);
        QCOMPARE(two.kit().text(QStringLiteral("Combo3")), QStringLiteral("Name"));
        tchild<QPushButton>(two, "Command5")->click();
        QCOMPARE(rec.last(), QStringLiteral("File Successfully Exported"));
        QVERIFY(c.readFile("report.txt").contains(QStringLiteral("Payment Control Report-II")));
    }

    // Every form of this issue opens from its menu item.
    void menuItemsOpenForms()
    {
        TrialSession c;
        for (const char *item : {"m_trbal", "m_balsheet", "m_profitloss", "balsh", "financial_ssm4", "m_paycont", "m_paycont1"}) {
            const auto factory = ui::formFor(QString::fromLatin1(item));
            QVERIFY2(factory, item);
            QWidget *w = factory(c.s, nullptr);
            QVERIFY2(w, item);
            w->close();
        }
    }
};

KOVRA_TEST(TrialFormsTest)

#include "TrialFormsTest.moc"
