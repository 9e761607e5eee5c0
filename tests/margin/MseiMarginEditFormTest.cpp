#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/forms/MseiMarginEdit.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::margin;

namespace mseimargineditformtest {

// The test clock's day.
const QDate Today(2025, 6, 16);

struct Company : test::MarginCompany {
    Session session;
    Company()
    {
        session.con3 = t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX"), QStringLiteral("USE")};
        session.exchange = QStringLiteral("NSE");
        session.LoginUser = QStringLiteral("OPER");
        session.MachineName = QStringLiteral("DESK1");
    }
    void addRows(int n, const QVariant &deposit = 0)
    {
        for (int i = 0; i < n; ++i)
            t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN, REGMGN, SPLMGN, "
                                   "DEPOSITMARGIN) VALUES (?, 'MCX', 'MG13', ?, ?, 1000, 600, 400, ?)"),
                    {Today, QStringLiteral("MS%1").arg(i), i == 0 ? QStringLiteral("C001") : QStringLiteral("C002"), deposit});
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
bool ticked(QWidget &form, const char *name) { return ctl<QCheckBox>(form, name)->isChecked(); }

class MseiMarginEditFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The window opens on MCX and the day's reporting file in the exchange's
    // folder, or the export folder when that is blank (it was the program
    // folder, where the other files a window proposes are not); a date typed as
    // digits moves the file name and the as-on date with it.
    void opensOnMcxAndItsReportingFile_data()
    {
        QTest::addColumn<QString>("folders");
        QTest::addColumn<QString>("folder");
        QTest::newRow("exchange's folder") << "/srv/margin" << "/srv/margin";
        QTest::newRow("blank folder: the export folder") << "   " << exportFolder(QString(), QString());
    }
    void opensOnMcxAndItsReportingFile()
    {
        QFETCH(QString, folders);
        QFETCH(QString, folder);
        Company c;
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET FOLDERS = ? WHERE EXCHANGE = 'MCX'"), {folders});
        ScopedRecorder rec;
        QVERIFY(ui::hasForm(QStringLiteral("m_margineditMCX")));
        std::unique_ptr<QWidget> window(ui::formFor(QStringLiteral("m_margineditMCX"))(c.session, nullptr));
        auto &form = *qobject_cast<MarginEditMCX *>(window.get());
        QCOMPARE(form.windowTitle(), QStringLiteral("Margin Edit ( MCX )"));
        QCOMPARE(ctl<QComboBox>(form, "Combo2")->currentText(), QStringLiteral("MCX"));
        QCOMPARE(text(form, "Text5"), QDir(folder).filePath(QStringLiteral("MSEI_MARGIN_20250616.M01")));
        ctl<QLineEdit>(form, "Text1")->setText(QStringLiteral("151226"));
        form.applyMarginDate();
        QCOMPARE(text(form, "Text1"), QStringLiteral("15-12-2026"));
        QCOMPARE(text(form, "Text5"), QDir(folder).filePath(QStringLiteral("MSEI_MARGIN_20261215.M01")));
        QCOMPARE(text(form, "Text6"), QStringLiteral("15-12-2026"));
    }

    // The exchange's ELM setting ticks one of the two variance boxes (none
    // read as "N"); ticking either clears the other.
    void elmSettingChoosesTheVarianceBox_data()
    {
        QTest::addColumn<QVariant>("exclElm");
        QTest::addColumn<bool>("variance");
        QTest::newRow("not set") << QVariant() << true;
        QTest::newRow("excluded") << QVariant(QStringLiteral("Y")) << false;
    }
    void elmSettingChoosesTheVarianceBox()
    {
        QFETCH(QVariant, exclElm);
        QFETCH(bool, variance);
        Company c;
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET EXCL_ELM = ? WHERE EXCHANGE = 'MCX'"), {exclElm});
        ScopedRecorder rec;
        MarginEditMCX form(c.session);
        QCOMPARE(ticked(form, "Check14"), variance);
        QCOMPARE(ticked(form, "Check28"), !variance);
        ctl<QCheckBox>(form, variance ? "Check28" : "Check14")->setChecked(true);
        QCOMPARE(ticked(form, "Check14"), !variance);
        QCOMPARE(ticked(form, "Check28"), variance);
    }

    // Show keeps at least 15 rows and always one empty row below the last;
    // a row whose deposit (a negative one shown as 0) is below its margin is
    // marked short.
    void showKeepsOneEmptyRowBelowTheDay_data()
    {
        QTest::addColumn<int>("margins");
        QTest::addColumn<int>("rows");
        QTest::newRow("3 rows") << 3 << 15;
        QTest::newRow("20 rows") << 20 << 21;
    }
    void showKeepsOneEmptyRowBelowTheDay()
    {
        QFETCH(int, margins);
        QFETCH(int, rows);
        Company c;
        c.addRows(margins, -500);
        ScopedRecorder rec;
        MarginEditMCX form(c.session);
        form.showMargins();
        auto *grid = ctl<ui::Grid>(form, "Grid1");
        QCOMPARE(grid->rows() - 1, rows);
        QCOMPARE(grid->cellText(0, MarginEditMCX::NseCurrency), QStringLiteral("NSE Currency"));
        QCOMPARE(grid->cellText(1, MarginEditMCX::ClientName), QStringLiteral("SAMPLE CLIENT"));
        QCOMPARE(grid->cellText(1, MarginEditMCX::RegularMargin), QStringLiteral("600.00"));
        QCOMPARE(grid->cellText(1, MarginEditMCX::DepositMarginCol), QStringLiteral("0.00"));
        QCOMPARE(grid->cellText(1, MarginEditMCX::ShortFall), QStringLiteral("1500.00"));
        QCOMPARE(grid->cellText(margins, MarginEditMCX::FileCode), QStringLiteral("MS%1").arg(margins - 1));
        QVERIFY(grid->cellText(margins + 1, MarginEditMCX::FileCode).isEmpty());
    }

    // Save writes the typed special margin of the row shown; a typed file
    // code goes in upper case and brings the client's name; Esc asks before
    // typed cells are lost.
    void saveWritesTheEditedRow()
    {
        Company c;
        c.addRows(1);
        ScopedRecorder rec;
        MarginEditMCX form(c.session);
        form.showMargins();
        auto *grid = ctl<ui::Grid>(form, "Grid1");
        grid->setCellText(1, MarginEditMCX::SpecialMargin, QStringLiteral("450"));
        grid->setCellText(2, MarginEditMCX::FileCode, QStringLiteral("c002"));
        Q_EMIT grid->cellEdited(2, MarginEditMCX::FileCode);
        QCOMPARE(grid->cellText(2, MarginEditMCX::FileCode), QStringLiteral("C002"));
        QCOMPARE(grid->cellText(2, MarginEditMCX::ClientName), QStringLiteral("SECOND CLIENT"));
        rec.answers = {false};
        QTest::keyClick(grid, Qt::Key_Escape); // typed cells are not dropped unasked
        QCOMPARE(rec.last(), QStringLiteral("Discard the changes?"));
        ctl<QPushButton>(form, "Command3")->click();
        // Row 2 has no client id: it is not saved.
        QVERIFY2(rec.last().startsWith(QStringLiteral("Margin File Saved Successfully\n1 row(s) updated, 0 row(s) added.")),
                 qPrintable(rec.last()));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(c.rows(QStringLiteral("SELECT EXCHANGE, FILETYPE, REGMGN, SPLMGN FROM {CUMARGIN}")), QStringList{"MCX|MG13|600|450"});
    }

    // "Update Deposit Margin" runs the MCX desk's update with the boxes as
    // ticked: the NSE currency balance beside the deposit, the firm's own
    // rows covered by their margin.
    void updateDepositMarginWithTheTickedBoxes()
    {
        Company c;
        c.addRows(1);
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, MARGIN, DEPOSITMARGIN) "
                                 "VALUES (?, 'MCX', 'MG13', 'PRO9', 700, 0)"),
                  {Today});
        c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, VALUE_DATE, PARTY_CD, DEBIT, CREDIT) VALUES "
                                 "('NSE', ?, ?, 'C001', 0, 40), ('MCX', ?, ?, 'C001', 0, 300)"),
                  {Today, Today, Today, Today});
        ScopedRecorder rec;
        MarginEditMCX form(c.session);
        for (const char *box : {"Check11", "Check18"})
            ctl<QCheckBox>(form, box)->setChecked(true);
        ctl<QPushButton>(form, "Command11")->click();
        QVERIFY2(rec.last().startsWith(QStringLiteral("Data Updated Successfully\n1 client(s) worked out")), qPrintable(rec.last()));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(c.rows(QStringLiteral("SELECT ACTUALCODE, DEPOSITMARGIN, CASHCR, MCXNSEBAL FROM {CUMARGIN}")),
                 (QStringList{"MS0|300|300|40", "PRO9|700|-|-"}));
    }

    // "Export " asks first when a row is short; No writes nothing, Yes the file.
    void exportAsksAboutShortCases()
    {
        Company c;
        c.addRows(1, 100);
        QTemporaryDir out;
        ScopedRecorder rec;
        MarginEditMCX form(c.session);
        const QString path = out.filePath(QStringLiteral("MSEI_MARGIN_20250616.M01"));
        ctl<QLineEdit>(form, "Text5")->setText(path);
        rec.answers = {false};
        ctl<QPushButton>(form, "Command10")->click();
        QCOMPARE(rec.last(), QStringLiteral("Short Margin Cases Exist! Do You Want to Continue ? "));
        QVERIFY(!QFile::exists(path));
        rec.answers = {true};
        ctl<QPushButton>(form, "Command10")->click();
        QVERIFY2(rec.last().startsWith(QStringLiteral("File Exported Successfully\n1 client line(s)")), qPrintable(rec.last()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("16JUN2025,,,C,MS0,600.00,400.00,0.00,0.00,0.00,0.00,0.00,1000.00,100.00\r\n"));
    }
};

} // namespace mseimargineditformtest

using mseimargineditformtest::MseiMarginEditFormTest;
KOVRA_TEST(MseiMarginEditFormTest)
#include "MseiMarginEditFormTest.moc"
