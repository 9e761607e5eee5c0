#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/forms/MarginEditNew.h"
#include "margin/forms/MseiMarginEdit.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/PickerDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::margin;

namespace margineditformtest {

struct Company : test::MarginCompany {
    Session session;
    explicit Company(const QString &exchange = QStringLiteral("NSE"))
    {
        session.con3 = t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX"), QStringLiteral("USE")};
        session.exchange = exchange;
        session.LoginUser = QStringLiteral("OPER");
        session.MachineName = QStringLiteral("DESK1");
    }
};

template <class W = QWidget>
W *ctl(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

QString text(QWidget &form, const char *name) { return ctl<QLineEdit>(form, name)->text(); }

// The penalty windows are another folder's: stand-ins under their names.
void registerPenaltyStandIns()
{
    for (const auto &[menu, window] : {std::pair{"m_shortpenal", "ShortPenal"}, std::pair{"prvp", "Prov_Penality"},
                                       std::pair{"m_penalitylog", "Penality_Log"}})
        ui::registerForm(QString::fromLatin1(menu), [window](Session &, QWidget *parent) -> QWidget * {
            auto *w = new QWidget(parent);
            w->setObjectName(QString::fromLatin1(window));
            return w;
        });
}

// The Options items a window adds after its buttons' items: "name|caption".
QStringList windowItems(QWidget &form)
{
    QStringList out;
    for (QAction *a : ctl<QMenu>(form, "mnuOptions")->actions())
        if (!a->objectName().startsWith(QLatin1String("mnu")))
            out << a->objectName() + QLatin1Char('|') + a->text();
    return out;
}

// Triggers an Options item; what it opened: the top-level window's name and
// whether it blocks the others, or the modal dialog's name.
QString opened(QWidget &form, const QString &item)
{
    QString ran;
    ui::ScopedModalRunner runner([&](QDialog &d) {
        ran = d.objectName() + QStringLiteral("|dialog");
        return int(QDialog::Rejected);
    });
    for (QAction *a : ctl<QMenu>(form, "mnuOptions")->actions())
        if (a->objectName() == item)
            a->trigger();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != &form && ran.isEmpty()) {
            ran = w->objectName() + (w->windowModality() == Qt::ApplicationModal ? QStringLiteral("|modal") : QStringLiteral("|beside"));
            w->close();
        }
    return ran;
}

class MarginEditFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The window opened on NSE whatever the main window's exchange.
    void opensOnTheSessionsExchange_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("opened");
        QTest::newRow("BSE opened on NSE") << "BSE" << "BSE";
        QTest::newRow("USE") << "USE" << "USE";
        QTest::newRow("MCX is not the window's") << "MCX" << "NSE";
    }
    void opensOnTheSessionsExchange()
    {
        QFETCH(QString, session);
        Company c(session);
        ScopedRecorder rec;
        QVERIFY(ui::hasForm(QStringLiteral("m_marginedit")));
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("m_marginedit"))(c.session, nullptr));
        QTEST(ctl<QComboBox>(*form, "Combo2")->currentText(), "opened");
        QCOMPARE(form->windowTitle(), QStringLiteral("Margin Edit"));
    }

    // The export file's name follows a change of exchange and of date: it
    // kept the first exchange's name and date before.
    void exportFileFollowsTheExchangeAndDate()
    {
        Company c;
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET FOLDERS = '/srv/margin', NSETRDID = '12345'"));
        ScopedRecorder rec;
        MarginEditNew form(c.session);
        QCOMPARE(text(form, "Text5"), QStringLiteral("/srv/margin/X_MRG_TM_16062025_01.csv"));
        auto *exchange = ctl<QComboBox>(form, "Combo2");
        exchange->setCurrentIndex(exchange->findText(QStringLiteral("USE")));
        QCOMPARE(text(form, "Text5"), QStringLiteral("/srv/margin/MGTM_12345_20250616.M01"));
        ctl<QLineEdit>(form, "Text1")->setText(QStringLiteral("17-06-2025"));
        form.applyMarginDate();
        QCOMPARE(text(form, "Text5"), QStringLiteral("/srv/margin/MGTM_12345_20250617.M01"));
        QCOMPARE(text(form, "Text6"), QStringLiteral("17-06-2025"));
    }

    // Without a capital-market database the settlement boxes keep what the
    // operator typed when the date changes (they were emptied).
    void settlementsTypedStayWithoutACapitalMarketDatabase()
    {
        Company c;
        ScopedRecorder rec;
        MarginEditNew form(c.session);
        ctl<QComboBox>(form, "Combo3")->setCurrentText(QStringLiteral("NN2025111"));
        ctl<QLineEdit>(form, "Text1")->setText(QStringLiteral("17-06-2025"));
        form.applyMarginDate();
        QCOMPARE(ctl<QComboBox>(form, "Combo3")->currentText(), QStringLiteral("NN2025111"));
        QCOMPARE(text(form, "Text6"), QStringLiteral("17-06-2025"));
    }

    // Show, an edit typed with a grouping comma, Save: only that row is
    // written, under the day shown, and the operator reads true counts.
    void savesTheEditedRowOfTheDayShown()
    {
        Company c;
        const QDate day(2025, 6, 16);
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN, INITMARGIN, "
                                 "MTMVALUE, DEPOSITMARGIN) VALUES (?, 'NSE', 'MG13', 'C001', 'C001', 10000, 9000, 1000, -2000), "
                                 "(?, 'NSE', 'MG13', 'C002', 'C002', 500, 500, 0, 600)"),
                  {day, day});
        ScopedRecorder rec;
        MarginEditNew form(c.session);
        form.showMargins();
        auto *grid = ctl<ui::Grid>(form, "Grid1");
        QCOMPARE(grid->rows(), 16); // the heading and 15 rows
        QCOMPARE(grid->cellText(1, MarginEditNew::ClientName), QStringLiteral("SAMPLE CLIENT"));
        QCOMPARE(grid->cellText(1, MarginEditNew::DepositMarginCol), QStringLiteral("0.00"));
        QCOMPARE(grid->cellText(1, MarginEditNew::ShortFall), QStringLiteral("12000.00"));
        // amounts showed as "0", "9500": every one is money
        for (int col : {int(MarginEditNew::MarginAc), int(MarginEditNew::SecurityAc), int(MarginEditNew::DemVal),
                        int(MarginEditNew::FinBal), int(MarginEditNew::SpecMargin)})
            QCOMPARE(grid->cellText(1, col), QStringLiteral("0.00"));
        QCOMPARE(text(form, "Text3"), QStringLiteral("9500.00"));
        QCOMPARE(text(form, "Text4"), QStringLiteral("600.00"));
        grid->setCellText(1, MarginEditNew::DepositMarginCol, QStringLiteral("1,500"));
        ctl<QLineEdit>(form, "Text1")->setText(QStringLiteral("18-06-2025")); // the boxes moved on since Show
        rec.answers = {true};
        ctl<QPushButton>(form, "Command3")->click();
        QVERIFY2(rec.last().startsWith(QStringLiteral("Margin File Saved Successfully\n1 row(s) updated, 0 row(s) added.")),
                 qPrintable(rec.last()));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(c.rows(QStringLiteral("SELECT WDATE, CLIENTCD, DEPOSITMARGIN, ROWVERSION FROM {CUMARGIN}")),
                 (QStringList{QStringLiteral("16-06-2025|C001|1500|1"), QStringLiteral("16-06-2025|C002|600|0")}));
    }

    // "+1500" ticked without the bulk right: Save refuses before it writes
    // (the grid's rows used to be saved first, and the next Save called them
    // another operator's change); the Save without "+1500" then saves them.
    void bulkSaveWithoutTheRightWritesNothing()
    {
        Company c;
        const QDate day(2025, 6, 16);
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN, INITMARGIN, "
                                 "MTMVALUE, DEPOSITMARGIN) VALUES (?, 'NSE', 'MG13', 'C001', 'C001', 10000, 9000, 1000, 0)"),
                  {day});
        ScopedRecorder rec;
        MarginEditNew form(c.session);
        form.showMargins();
        auto *grid = ctl<ui::Grid>(form, "Grid1");
        grid->setCellText(1, MarginEditNew::DepositMarginCol, QStringLiteral("700"));
        form.findChild<QCheckBox *>(QStringLiteral("Check2"))->setChecked(true);
        ctl<QPushButton>(form, "Command3")->click();
        QVERIFY2(rec.last().startsWith(QStringLiteral("You have no right")), qPrintable(rec.last()));
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN, ROWVERSION FROM {CUMARGIN}")), QStringList{"0|0"});
        form.findChild<QCheckBox *>(QStringLiteral("Check2"))->setChecked(false);
        ctl<QPushButton>(form, "Command3")->click();
        QVERIFY2(rec.last().startsWith(QStringLiteral("Margin File Saved Successfully")), qPrintable(rec.last()));
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN FROM {CUMARGIN}")), QStringList{"700"});
    }

    // Each menu item opens its own desk's editor: Show loads the desk's two
    // margin columns, Esc asks before typed cells are lost, and Save writes a
    // typed one into the desk's own column and no other.
    void eachMenuItemsEditorLoadsAndSavesItsOwnColumns_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QStringList>("shown"); // headings and cells of the fifth and sixth columns
        QTest::addColumn<QString>("saved");     // MTMVALUE|INITMARGIN|REGMGN|SPLMGN after Save
        QTest::newRow("NSE+BSE+USE") << "m_marginedit" << "NSE"
                                     << QStringList{"Extreme Loss", "Initial Margin", "100.00", "200.00"} << "100|450|300|400";
        QTest::newRow("MCX") << "m_margineditMCX" << "MCX"
                             << QStringList{"Regular Margin", "Special Margin", "300.00", "400.00"} << "100|200|300|450";
    }
    void eachMenuItemsEditorLoadsAndSavesItsOwnColumns()
    {
        QFETCH(QString, item);
        QFETCH(QString, exchange);
        Company c;
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN, MTMVALUE, "
                                 "INITMARGIN, REGMGN, SPLMGN, DEPOSITMARGIN) VALUES (?, ?, 'MG13', 'C001', 'C001', 1000, 100, 200, "
                                 "300, 400, 0)"),
                  {QDate(2025, 6, 16), exchange});
        ScopedRecorder rec;
        std::unique_ptr<QWidget> form(ui::formFor(item)(c.session, nullptr));
        ctl<QComboBox>(*form, "Combo2")->setCurrentIndex(ctl<QComboBox>(*form, "Combo2")->findText(exchange));
        ctl<QPushButton>(*form, "Command1")->click();
        auto *grid = ctl<ui::Grid>(*form, "Grid1");
        QTEST((QStringList{grid->cellText(0, 5), grid->cellText(0, 6), grid->cellText(1, 5), grid->cellText(1, 6)}), "shown");
        grid->setCellText(1, 6, QStringLiteral("450"));
        Q_EMIT grid->cellEdited(1, 6);
        rec.answers = {false};
        QTest::keyClick(grid, Qt::Key_Escape); // typed cells are not dropped unasked
        QCOMPARE(rec.last(), QStringLiteral("Discard the changes?"));
        ctl<QPushButton>(*form, "Command3")->click();
        QVERIFY2(rec.last().startsWith(QStringLiteral("Margin File Saved Successfully\n1 row(s) updated")), qPrintable(rec.last()));
        QTEST(c.rows(QStringLiteral("SELECT MTMVALUE, INITMARGIN, REGMGN, SPLMGN FROM {CUMARGIN}")).join(QString()), "saved");
    }

    // The MCX desk's Save refuses the bulk setting without the right before
    // it writes the grid's rows too (it saved them first, then refused).
    void mcxBulkSaveWithoutTheRightWritesNothing()
    {
        Company c;
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN, DEPOSITMARGIN) "
                                 "VALUES (?, 'MCX', 'MG13', 'C001', 'C001', 1000, 0)"),
                  {QDate(2025, 6, 16)});
        ScopedRecorder rec;
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("m_margineditMCX"))(c.session, nullptr));
        ctl<QPushButton>(*form, "Command1")->click();
        ctl<ui::Grid>(*form, "Grid1")->setCellText(1, MarginEditMCX::DepositMarginCol, QStringLiteral("700"));
        ctl<QCheckBox>(*form, "Check2")->setChecked(true);
        ctl<QPushButton>(*form, "Command3")->click();
        QVERIFY2(rec.last().startsWith(QStringLiteral("You have no right")), qPrintable(rec.last()));
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN, ROWVERSION FROM {CUMARGIN}")), QStringList{"0|0"});
    }

    // The Options menu opens the penalty windows found by their names and the
    // posting parameters; it had only "Prov Penality Posting".
    void optionsMenuOpensThePenaltyWindowsAndParameters()
    {
        Company c;
        registerPenaltyStandIns();
        MarginEditNew form(c.session);
        QCOMPARE(windowItems(form), (QStringList{"penality_nse|Penality Posting on the Basis of File(NSE)",
                                                 "prvp|Prov Penality Posting", "defpara|Default Parameter", "m_log|Penality Log"}));
        QCOMPARE(opened(form, QStringLiteral("penality_nse")), QStringLiteral("ShortPenal|beside"));
        QCOMPARE(opened(form, QStringLiteral("prvp")), QStringLiteral("Prov_Penality|beside"));
        QCOMPARE(opened(form, QStringLiteral("defpara")), QStringLiteral("Margin_Para|dialog"));
        QCOMPARE(opened(form, QStringLiteral("m_log")), QStringLiteral("Penality_Log|modal"));
        MarginEditMCX mcx(c.session);
        QCOMPARE(windowItems(mcx), QStringList{"penalpos|Penality Posting on the Basis of File"});
        QCOMPARE(opened(mcx, QStringLiteral("penalpos")), QStringLiteral("ShortPenal|beside"));
    }

    // The row's key and version stay in the grid, out of sight: on opening,
    // after Show and after Refresh (they were shown as columns).
    void rowIdAndVersionColumnsAreHidden()
    {
        Company c;
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN) "
                                 "VALUES (?, 'NSE', 'MG13', 'C001', 'C001', 100)"),
                  {QDate(2025, 6, 16)});
        ScopedRecorder rec;
        MarginEditNew form(c.session);
        auto *grid = ctl<ui::Grid>(form, "Grid1");
        const auto hidden = [grid] {
            QList<int> out;
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (grid->isColumnHidden(c))
                    out << c + 1; // the view's columns start after the grid's fixed one
            return out;
        };
        const QList<int> keys{MarginEditNew::RowId, MarginEditNew::Version};
        QCOMPARE(hidden(), keys);
        form.showMargins();
        QCOMPARE(hidden(), keys);
        QCOMPARE(grid->cellText(1, MarginEditNew::Version), QStringLiteral("0"));
        ctl<QPushButton>(form, "Command6")->click();
        QCOMPARE(hidden(), keys);
    }

    // The T+1 box proposes the day after the margin date that is neither a
    // weekend nor a holiday of any exchange.
    void t1DateSkipsWeekendsAndEveryExchangesHolidays_data()
    {
        QTest::addColumn<QString>("marginDate");
        QTest::addColumn<QString>("holidayOn");
        QTest::addColumn<QString>("t1");
        QTest::newRow("weekday") << "16-06-2025" << QString() << "17-06-2025";
        QTest::newRow("friday") << "20-06-2025" << QString() << "23-06-2025";
        QTest::newRow("another exchange's holiday") << "20-06-2025" << "23-06-2025" << "24-06-2025";
    }
    void t1DateSkipsWeekendsAndEveryExchangesHolidays()
    {
        QFETCH(QString, marginDate);
        QFETCH(QString, holidayOn);
        Company c;
        if (!holidayOn.isEmpty())
            c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'MCX')"),
                      {QDate::fromString(holidayOn, QStringLiteral("dd-MM-yyyy"))});
        ScopedRecorder rec;
        MarginEditNew form(c.session);
        ctl<QLineEdit>(form, "Text1")->setText(marginDate);
        form.applyMarginDate();
        QTEST(text(form, "Text8"), "t1");
    }

    // Export(F7) with "Daily Margin" writes each client's statement into the
    // folder of the date in the box and says how many; the list reports need
    // no client of their own.
    void exportWritesTheDaysStatements()
    {
        Company c;
        const QDate day(2025, 6, 13);
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN, INITMARGIN, "
                                 "DEPOSITMARGIN) VALUES (?, 'NSE', 'MG13', 'C001', 'C001', 100, 100, 0), "
                                 "(?, 'NSE', 'MG13', 'C002', 'C002', 500, 500, 600)"),
                  {day, day});
        QTemporaryDir out;
        ScopedRecorder rec;
        MarginEditNew form(c.session);
        ctl<QLineEdit>(form, "Text1")->setText(QStringLiteral("13-06-2025"));
        form.applyMarginDate();
        ctl<QLineEdit>(form, "Text7")->setText(out.path());
        auto *kind = ctl<QComboBox>(form, "Option1");
        kind->setCurrentIndex(kind->findText(QStringLiteral("Daily Margin")));
        ctl<QPushButton>(form, "Command7")->click();
        QCOMPARE(rec.last(), QStringLiteral("2 margin statement(s) written."));
        QCOMPARE(QDir(QDir(out.path()).filePath(QStringLiteral("13062025"))).entryList(QDir::Files),
                 (QStringList{"MGN_C001_13062025_NSE.Pdf", "MGN_C002_13062025_NSE.Pdf"}));
    }

    // The client-wise report window: its second date is the working day
    // before the report date, and View and Export refuse before they run.
    void clientwiseWindowRefusesBeforeItRuns_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("exportPath");
        QTest::addColumn<QString>("message");
        QTest::newRow("view without a client") << "Command1" << QString() << "Client Code is Missing!";
        QTest::newRow("export without a path") << "Command2" << QString() << "Export Path is Missing!";
        QTest::newRow("export to no folder") << "Command2" << "/no/such/folder" << "Specified Path Does not Exist!";
    }
    void clientwiseWindowRefusesBeforeItRuns()
    {
        QFETCH(QString, button);
        QFETCH(QString, exportPath);
        QFETCH(QString, message);
        Company c;
        ScopedRecorder rec;
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("m_mg02frm"))(c.session, nullptr));
        QCOMPARE(form->windowTitle(), QStringLiteral("Clientwise Margin Report"));
        QCOMPARE(text(*form, "Text4"), QStringLiteral("13-06-2025")); // the Friday before Monday the 16th
        ctl<QLineEdit>(*form, "Text7")->setText(exportPath);
        form->findChild<QPushButton *>(button)->click();
        QCOMPARE(rec.last(), message);
    }

    // Another exchange brings its own previous working day (the box kept
    // the first exchange's).
    void clientwisePreviousDayFollowsTheExchange()
    {
        Company c;
        c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'BSE')"), {QDate(2025, 6, 13)});
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("m_mg02frm"))(c.session, nullptr));
        auto *exchange = ctl<QComboBox>(*form, "Combo1");
        QCOMPARE(text(*form, "Text4"), QStringLiteral("13-06-2025"));
        exchange->setCurrentIndex(exchange->findText(QStringLiteral("BSE")));
        QCOMPARE(text(*form, "Text4"), QStringLiteral("12-06-2025"));
        exchange->setCurrentIndex(exchange->findText(QStringLiteral("NSE")));
        QCOMPARE(text(*form, "Text4"), QStringLiteral("13-06-2025"));
    }

    // The picker beside the client box lists the client master; the code
    // chosen goes into the box, closing the picker leaves the box alone.
    void clientwisePickerFillsTheClientBox()
    {
        Company c;
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("m_mg02frm"))(c.session, nullptr));
        QStringList listed;
        bool choose = true;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto *picker = qobject_cast<ui::PickerDialog *>(&d);
            if (!picker)
                qFatal("not a picker: %s", qPrintable(d.objectName()));
            // The client list of the user's branches, searched on the code.
            d.findChild<QComboBox *>(QStringLiteral("Combo2"))->setCurrentText(QStringLiteral("Code"));
            QTest::keyClicks(ctl<QLineEdit>(d, "Text1"), "C00");
            listed = {d.objectName()};
            auto *grid = ctl<ui::Grid>(d, "DataGrid1");
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                listed << grid->model()->index(row, 2).data().toString(); // after the selector column and the name
            if (choose)
                picker->choose(1, false);
            return d.result();
        });
        ctl<QPushButton>(*form, "Command5")->click();
        QCOMPARE(listed, QStringList({"clienthelp", "C001", "C002"}));
        QCOMPARE(text(*form, "Text1"), QStringLiteral("C002"));
        choose = false;
        ctl<QPushButton>(*form, "Command5")->click();
        QCOMPARE(text(*form, "Text1"), QStringLiteral("C002"));
    }
};

} // namespace margineditformtest

using margineditformtest::MarginEditFormTest;
KOVRA_TEST(MarginEditFormTest)
#include "MarginEditFormTest.moc"
