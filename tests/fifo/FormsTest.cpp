#include "FifoFixture.h"
#include "TestMain.h"

#include "core/Messages.h"
#include "fifo/forms/JD_DETAIL.h"
#include "fifo/forms/JD_Flag.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace kovra;
using namespace kovra::fifo;
using namespace kovra::test;

namespace {

// The report day with a program folder of its own and its window, opened
// from its menu item.
struct ScreenDay : ReportDay {
    QTemporaryDir home;
    ScreenDay() { qputenv("KOVRA_HOME", home.path().toLocal8Bit()); }
    ~ScreenDay() { qunsetenv("KOVRA_HOME"); }
    std::unique_ptr<JD_Flag> open()
    {
        QWidget *w = ui::formFor(QStringLiteral("curfifo"))(openSession(), nullptr);
        auto *f = qobject_cast<JD_Flag *>(w);
        if (!f)
            delete w;
        return std::unique_ptr<JD_Flag>(f);
    }
};

template <class W>
W *child(QWidget *form, const char *name)
{
    return form->findChild<W *>(QString::fromLatin1(name));
}

void click(QWidget *form, const char *name) { child<QPushButton>(form, name)->click(); }

} // namespace

class FormsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The menu item opens the window with its defaults: the session's
    // exchange, the latest closing-price day, the chosen exchange's tax names.
    void opensWithItsDefaults()
    {
        ScreenDay d;
        ScopedRecorder rec;
        QVERIFY(ui::hasForm(QStringLiteral("curfifo")));
        auto f = d.open();
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("Delivery Gain(FIFO Basis)"));
        ui::FormKit &k = f->kit();
        QCOMPARE(k.text(QStringLiteral("Combo3")), QStringLiteral("NSE"));
        QCOMPARE(k.text(QStringLiteral("Text7")), QStringLiteral("16-06-2025"));
        QVERIFY(k.checked(QStringLiteral("Check1")));
        QVERIFY(k.checked(QStringLiteral("Check2")));
        for (const char *on : {"Option1", "Option9", "Option12", "Option11"})
            QVERIFY2(child<QRadioButton>(f.get(), on)->isChecked(), on);
        QVERIFY(!child<QCheckBox>(f.get(), "Check3")->isChecked());
        QCOMPARE(f->grid2()->horizontalHeaderItem(5)->text(), QStringLiteral("SEBI FEES"));
        QCOMPARE(f->grid2()->horizontalHeaderItem(6)->text(), QStringLiteral("TAX2"));
        QCOMPARE(f->grid1()->horizontalHeaderItem(12)->text(), QStringLiteral("Realized P/L "));
        QVERIFY(child<QLineEdit>(f.get(), "Text8")->isHidden());
        // another exchange: its own tax names
        k.setText(QStringLiteral("Combo3"), QStringLiteral("MCX"));
        QCOMPARE(f->grid2()->horizontalHeaderItem(5)->text(), QStringLiteral("MCX TAX"));
        QVERIFY(rec.shown.isEmpty());
    }

    // Proceed asks, runs with the window's buttons off, keeps the brought-
    // forward day and tells the counts; a bad period is refused at its box.
    void proceedFromTheButton()
    {
        ScreenDay d;
        ScopedRecorder rec;
        auto f = d.open();
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        click(f.get(), "Command1");
        QCOMPARE(rec.last(), QStringLiteral("Missing or Invalid Date Range!"));
        QCOMPARE(QApplication::focusWidget(), f->kit().control(QStringLiteral("Text1")));
        rec.clear();
        f->kit().setText(QStringLiteral("Text1"), QStringLiteral("16-06-2025"));
        f->kit().setText(QStringLiteral("Text2"), QStringLiteral("17-06-2025"));
        child<QRadioButton>(f.get(), "Option2")->setChecked(true);
        bool enabledDuringRun = true;
        QTimer::singleShot(0, f.get(), [&] { enabledDuringRun = child<QPushButton>(f.get(), "Command1")->isEnabled(); });
        click(f.get(), "Command1");
        QCOMPARE(rec.shown.size(), 2);
        QVERIFY(rec.shown.first().question);
        QVERIFY(rec.shown.first().text.startsWith(QLatin1String("Classify the trades of NSE from 16-06-2025 to 17-06-2025 (FIFO-2)?")));
        QVERIFY2(rec.last().startsWith(QLatin1String("Brokerage Flag Successfully Updated\n11 trades and 1 brought-forward positions")), qPrintable(rec.last()));
        QVERIFY(!enabledDuringRun);
        QVERIFY(child<QPushButton>(f.get(), "Command1")->isEnabled());
        QCOMPARE(child<QLineEdit>(f.get(), "Text8")->text(), QStringLiteral("13-06-2025"));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        // No: the table stays
        const qint64 run = d.t->scalar(QStringLiteral("SELECT RUN_NO FROM {CUFIFORUN}")).toLongLong();
        rec.answers = {false};
        click(f.get(), "Command1");
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT RUN_NO FROM {CUFIFORUN}")).toLongLong(), run);
    }

    // Show fills both grids; a click on a client code of a line with an open
    // position opens its detail; any other click does nothing.
    void showAndDrillDown()
    {
        ScreenDay d;
        ScopedRecorder rec;
        auto f = d.open();
        f->kit().setText(QStringLiteral("Text1"), QStringLiteral("16-06-2025"));
        f->kit().setText(QStringLiteral("Text2"), QStringLiteral("17-06-2025"));
        f->kit().setText(QStringLiteral("Text3"), QStringLiteral("A001"));
        child<QRadioButton>(f.get(), "Option10")->setChecked(true);
        click(f.get(), "Command3");
        QVERIFY(rec.shown.isEmpty());
        QCOMPARE(f->grid1()->item(1, 2)->text(), QStringLiteral("USDINR25JUNFUT"));
        QCOMPARE(f->grid2()->item(0, 1)->text(), QStringLiteral("16.50"));
        QCOMPARE(f->grid2()->item(0, 12)->text(), QStringLiteral("116.38"));
        if (qEnvironmentVariableIsSet("KOVRA_FIFO_PICTURE")) {
            f->resize(1366, 768);
            f->grab().save(qEnvironmentVariable("KOVRA_FIFO_PICTURE") + QStringLiteral(".shown.png"));
        }
        QStringList opened;
        ui::ScopedModalRunner runner([&](QDialog &dlg) {
            auto *detail = qobject_cast<JD_DETAIL *>(&dlg);
            opened << (detail ? detail->sheet().shown(3, 4) + QLatin1Char(' ') + detail->sheet().shown(5, 9) : QStringLiteral("?"));
            return 0;
        });
        f->openClientDetail(2, 2);  // not the client column
        f->openClientDetail(1, 1);  // the option line: nothing open
        QVERIFY(opened.isEmpty());
        f->grid1()->cellClicked(1, 1); // row 2 of the grid: the future with 5 open
        QCOMPARE(opened, QStringList{QStringLiteral("USDINR25JUNFUT 427")});
        // the other reports
        child<QCheckBox>(f.get(), "Check4")->setChecked(true);
        click(f.get(), "Command3");
        QCOMPARE(f->shownKind(), ReportKind::Intraday);
        QCOMPARE(f->grid1()->horizontalHeaderItem(1)->text(), QStringLiteral("Trade Date"));
        child<QCheckBox>(f.get(), "Check3")->setChecked(true);
        click(f.get(), "Command3");
        QCOMPARE(f->shownKind(), ReportKind::AllClientTaxes);
        f->openClientDetail(1, 1);
        QVERIFY(opened.size() == 1);
    }

    // The exports: the grid as shown under the name of the report it holds,
    // the clientwise files, the workbook of the summary grid; "EMail" with no
    // report box does nothing.
    void exports()
    {
        ScreenDay d;
        ScopedRecorder rec;
        auto f = d.open();
        ui::FormKit &k = f->kit();
        k.setText(QStringLiteral("Text1"), QStringLiteral("16-06-2025"));
        k.setText(QStringLiteral("Text2"), QStringLiteral("17-06-2025"));
        click(f.get(), "Command3");
        click(f.get(), "Command7");
        const QString folder = QDir(d.home.path()).filePath(QStringLiteral("CURJDFLAG/18062025"));
        QCOMPARE(rec.last(), QStringLiteral("File Exported Successfully\n") + folder + QStringLiteral("/FIFOReport_ProfitLoss_ALL.csv"));
        child<QCheckBox>(f.get(), "Check4")->setChecked(true);
        child<QRadioButton>(f.get(), "Option13")->setChecked(true);
        click(f.get(), "Command7");
        QCOMPARE(rec.shown.last().title, QStringLiteral("Alert"));
        QVERIFY(rec.last().startsWith(QLatin1String("Export Success\n3 client files written")));
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{"FIFOReport_Intraday_A001.csv", "FIFOReport_Intraday_B002.csv", "FIFOReport_Intraday_C003.csv",
                              "FIFOReport_ProfitLoss_ALL.csv"}));
        QCOMPARE(k.text(QStringLiteral("Text3")), QString());
        child<QToolButton>(f.get(), "Picture2")->click();
        QCOMPARE(rec.last(), QStringLiteral("File Exported Successfully\n") + QDir(d.home.path()).filePath(QStringLiteral("FIFO_Summary.xlsx")));
        QVERIFY(QFileInfo::exists(QDir(d.home.path()).filePath(QStringLiteral("FIFO_Summary.xlsx"))));
        child<QCheckBox>(f.get(), "Check4")->setChecked(false);
        const int shown = int(rec.shown.size());
        click(f.get(), "Command8");
        QCOMPARE(int(rec.shown.size()), shown);
    }

    // The detail window: its layout at load, its export, Esc closes it.
    void detailWindow()
    {
        ScreenDay d;
        ScopedRecorder rec;
        JD_DETAIL w(d.openSession());
        QCOMPARE(w.windowTitle(), QStringLiteral("FIFO Detail"));
        QCOMPARE(w.sheet().rowCount(), 6);
        QCOMPARE(w.grid()->item(1, 1)->text(), QStringLiteral("FIFO Detail "));
        QCOMPARE(w.grid()->columnSpan(0, 1), 9);
        QVERIFY(child<QPushButton>(&w, "Command5")->isHidden());
        w.kit().setText(QStringLiteral("Text1"), QStringLiteral("B002"));
        w.kit().setText(QStringLiteral("Text2"), QStringLiteral("EURUSD25JUNFUT"));
        w.kit().setText(QStringLiteral("Text3"), QStringLiteral("FX"));
        w.kit().setText(QStringLiteral("Text4"), QStringLiteral("0"));
        w.showDetail();
        QCOMPARE(w.sheet().shown(3, 7), QStringLiteral("-1"));
        QCOMPARE(w.sheet().shown(5, 1), QStringLiteral("Stock Total :"));
        click(&w, "Command8");
        QCOMPARE(rec.last(), QStringLiteral("File Successfully Exported : ") + QDir(d.home.path()).filePath(QStringLiteral("FIFO.xlsx")));
        w.show();
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    // The window's keys: Enter after the client code moves to Proceed; Esc closes.
    void keys()
    {
        ScreenDay d;
        ScopedRecorder rec;
        auto f = d.open();
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QWidget *client = f->kit().control(QStringLiteral("Text3"));
        client->setFocus();
        QTest::keyClicks(client, QStringLiteral("a001"));
        QCOMPARE(f->kit().text(QStringLiteral("Text3")), QStringLiteral("A001"));
        QTest::keyClick(client, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(child<QPushButton>(f.get(), "Command1")));
        if (qEnvironmentVariableIsSet("KOVRA_FIFO_PICTURE")) {
            f->resize(1366, 768);
            f->grab().save(qEnvironmentVariable("KOVRA_FIFO_PICTURE"));
        }
        QTest::keyClick(f.get(), Qt::Key_Escape);
        QVERIFY(!f->isVisible());
    }
};

KOVRA_TEST(FormsTest)
#include "FormsTest.moc"
