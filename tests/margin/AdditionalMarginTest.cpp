/*
 * Imports additional margin files into a company database made anew for each test and compares the
 * stored rows as text. A file written to the company's folder goes through importAdditionalMargins
 * into ADDMARGIN; additionalMarginRows then gives the row ids that updateAdditionalMargins needs
 * to set a client by hand, and a later import must respect that choice. Refused files, bad updates
 * and injected database failures are each checked against a copy of the rows taken beforehand. The
 * last test goes the same way through the two windows.
 */
#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/AdditionalMargin.h"
#include "margin/forms/AddMgnForms.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/DbError.h"
#include "ui/EditGrid.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kovra;
using namespace kovra::margin;

namespace additionalmargintest {

// The files' names and lines carry this date as 15122026 or 15-12-2026, so changing it means
// changing them too. It lies within the financial year given to NCDEX below.
const QDate Day(2026, 12, 15);

// NCDEX's member id is 12345; C001's short code on MCX is MS01, on NCDEX
// NS01; C002's on NCDEX NS02.
struct Company : test::MarginCompany {
    // Adds what NCDEX needs; the MCX short code MS01 is already in the base company. The member id
    // must match the one in the NCDEX file names, as the date is looked for after it.
    Company()
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, PROCODE, FINYRFROM, FINYRTO, NSETRDID) VALUES ('NCDEX', 'PRO', ?, ?, '12345')"),
                {QDate(2026, 4, 1), QDate(2027, 3, 31)});
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE) VALUES ('C001', 'NCDEX', 'NS01'), "
                               "('C002', 'NCDEX', 'NS02')"));
    }
    QString file(const QString &name, const QByteArray &content) { return test::writeFile(t.folder(), name, content); }
    QString mcxFile()
    {
        // This layout has no title and no date: symbol in field 2, code in field 6, margin in
        // field 9. The codes are a client's code with spaces to trim, a short code, and one that
        // is neither. The margins add up to 100.5 + 200 - 5 = 295.5, which later tests expect.
        return file(QStringLiteral("addmargin.txt"), "1,GOLD,X,X,X, C001 ,X,X,100.5\n"
                                                      "2,SILVER,X,X,X,MS01,X,X,200\n"
                                                      "3,ZINC,X,X,X,NOBODY,X,X,-5\n");
    }
    QString ncdexNewFile(const QString &date = QStringLiteral("15122026"))
    {
        // After a title line come the code in field 1, instrument and symbol in fields 5 and 6,
        // and the margin in field 15. The lines hold no date, so the day can only be checked by
        // the file's name.
        QByteArray line = "NS02,a,b,c,FUTCOM,GUAR,g,h,i,j,k,l,m,n,75.25\n";
        return file(QStringLiteral("NCDEX_CAM10_12345_%1.CSV").arg(date), "Code,...title\n" + line + "NS01,a,b,c,FUTCOM,JEERA,g,h,i,j,k,l,m,n,10\n");
    }
    QString ncdexOldFile()
    {
        // Here each line has its own date in field 1, with the code in field 6 and the margin in
        // field 7. The title, the "Total" line and the empty line must not become rows.
        return file(QStringLiteral("ncdex_old.csv"), "Date,Member,x,Instrument,Symbol,Code,Margin\n"
                                                     "15-12-2026,M,x,FUTCOM,GUAR,C002,40\n"
                                                     "Total,,,,,,40\n\n");
    }
    QStringList stored()
    {
        // A column without a value shows as "-". The expected lists put MCX before NCDEX even
        // where NCDEX was imported first, so they do not follow the order of import.
        return rows(QStringLiteral("SELECT EXCHANGE, WDATE, INSTRUMENT_TYPE, SYMBOL, ACTUALCODE, MARGIN, CLIENTCD, HANDMAPPED "
                                   "FROM {ADDMARGIN}"));
    }
    // The basis comes third here but last in the request, after the two flags. The defaults stand
    // for a new-layout import by actual codes.
    AdditionalMarginResult run(const QString &exchange, const QString &path, const QString &basis = QStringLiteral("Actual"),
                               bool old = false, bool deleteOnly = false)
    {
        return importAdditionalMargins(db(), {exchange, Day, path, old, deleteOnly, basis});
    }
};

class AdditionalMarginTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each layout stores one row per margin line, codes trimmed, and maps
    // by the basis: the file code as a client's code, or the client whose
    // short code on the exchange it is.
    void eachLayoutIsStoredAndMapped_data()
    {
        QTest::addColumn<QString>("exchange");
        // 0 is the MCX file, 1 the new NCDEX file and 2 the old one; 2 also sets the old-layout
        // flag of the import.
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("summary");
        // By actual codes only C001 is a client; MS01 is stored as it stands, without a client.
        QTest::newRow("MCX, actual codes") << "MCX" << 0 << "Actual"
                                           << QStringList{"MCX|15-12-2026|FUTCOM|GOLD|C001|100.5|C001|-",
                                                          "MCX|15-12-2026|FUTCOM|SILVER|MS01|200|-|-",
                                                          "MCX|15-12-2026|FUTCOM|ZINC|NOBODY|-5|-|-"}
                                           << "3 margin rows stored, 1 given a client; 2 rows without a client";
        // The same file by short codes turns this round: MS01 leads to C001, while the code C001
        // is nobody's short code and gets no client.
        QTest::newRow("MCX, short codes") << "MCX" << 0 << "Short"
                                          << QStringList{"MCX|15-12-2026|FUTCOM|GOLD|C001|100.5|-|-",
                                                         "MCX|15-12-2026|FUTCOM|SILVER|MS01|200|C001|-",
                                                         "MCX|15-12-2026|FUTCOM|ZINC|NOBODY|-5|-|-"}
                                          << "3 margin rows stored, 1 given a client; 2 rows without a client";
        // With a client found for each row, the summary leaves out its part about rows without
        // one.
        QTest::newRow("NCDEX new") << "NCDEX" << 1 << "Short"
                                   << QStringList{"NCDEX|15-12-2026|FUTCOM|GUAR|NS02|75.25|C002|-",
                                                  "NCDEX|15-12-2026|FUTCOM|JEERA|NS01|10|C001|-"}
                                   << "2 margin rows stored, 2 given a client";
        QTest::newRow("NCDEX old") << "NCDEX" << 2 << "Actual" << QStringList{"NCDEX|15-12-2026|FUTCOM|GUAR|C002|40|C002|-"}
                                   << "1 margin row stored, 1 given a client";
    }
    void eachLayoutIsStoredAndMapped()
    {
        QFETCH(QString, exchange);
        QFETCH(int, layout);
        QFETCH(QString, basis);
        QFETCH(QStringList, rows);
        QFETCH(QString, summary);
        Company c;
        const QString path = layout == 0 ? c.mcxFile() : layout == 1 ? c.ncdexNewFile() : c.ncdexOldFile();
        const auto r = c.run(exchange, path, basis, layout == 2);
        QCOMPARE(c.stored(), rows);
        // Only the start is compared, so the summary may go on after the counts.
        QVERIFY2(r.summary().startsWith(QStringLiteral("Additional Margin File Imported Successfully!\n") + summary), qPrintable(r.summary()));
    }

    // A second import replaces the chosen exchange's rows of the day only,
    // and keeps the client the operator set by hand for a file code; Delete
    // Only removes the day's rows of that exchange and imports nothing.
    void importsReplaceTheirOwnExchangeAndKeepHandMappings()
    {
        Company c;
        c.run(QStringLiteral("NCDEX"), c.ncdexNewFile(), QStringLiteral("Short"));
        c.run(QStringLiteral("MCX"), c.mcxFile());
        // The spaces around MCX are deliberate: the exchange name must be found in spite of them.
        const auto day = additionalMarginRows(c.db(), QStringLiteral(" MCX "), Day);
        QCOMPARE(day.rows.size(), 3);
        QCOMPARE(day.total, Decimal::fromString(u"295.5"));
        QCOMPARE(day.rows.at(0).name, QStringLiteral("SAMPLE CLIENT"));
        // Two entries but one change: the first row already has C001, so it is neither counted nor
        // marked as set by hand. The NOBODY row gets C002, trimmed of its spaces.
        QCOMPARE(updateAdditionalMargins(c.db(), QStringLiteral("MCX"),
                                         {{day.rows.at(0).id, QStringLiteral("C001")}, {day.rows.at(2).id, QStringLiteral(" C002 ")}}),
                 1);
        // The same file again: NOBODY matches no client by itself, so C002 with "Y" can only come
        // from the choice made by hand. NCDEX's two rows must still be there.
        c.run(QStringLiteral("MCX"), c.mcxFile());
        QCOMPARE(c.stored(), (QStringList{"MCX|15-12-2026|FUTCOM|GOLD|C001|100.5|C001|-", "MCX|15-12-2026|FUTCOM|SILVER|MS01|200|-|-",
                                          "MCX|15-12-2026|FUTCOM|ZINC|NOBODY|-5|C002|Y",
                                          "NCDEX|15-12-2026|FUTCOM|GUAR|NS02|75.25|C002|-",
                                          "NCDEX|15-12-2026|FUTCOM|JEERA|NS01|10|C001|-"}));
        // Delete Only needs neither a file nor a basis. It takes MCX's three rows and leaves the
        // two of NCDEX.
        const auto gone = c.run(QStringLiteral("MCX"), QString(), QString(), false, true);
        QCOMPARE(gone.deleted, 3);
        QVERIFY(gone.summary().startsWith(QStringLiteral("Import for this Date is Cancelled")));
        QCOMPARE(c.stored().size(), 2);
    }

    // A refused file changes nothing: the day's rows, their clients (no
    // mapping runs) and the other exchange's rows stay as they were.
    void refusedFilesChangeNothing_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<bool>("old");
        QTest::addColumn<QString>("message");
        // A line that is good for MCX, so the cases using it are refused for something other than
        // its content.
        const QByteArray mcx = "1,GOLD,X,X,X,C001,X,X,100\n";
        QTest::newRow("another exchange") << "USE" << "a.txt" << mcx << "Actual" << false
                                          << "Additional margin files are imported for MCX and NCDEX only";
        QTest::newRow("no basis") << "MCX" << "a.txt" << mcx << "" << false << "Choose the Import Basis";
        QTest::newRow("no file") << "MCX" << "" << QByteArray() << "Actual" << false << "Missing or Invalid File!";
        QTest::newRow("short line") << "MCX" << "a.txt" << QByteArray("1,GOLD,X,X,X,C001,X,X\n") << "Actual" << false
                                    << "line 1: 8 fields, at least 9 expected";
        // The code field holds one space and is empty once trimmed.
        QTest::newRow("no client code") << "MCX" << "a.txt" << QByteArray("1,GOLD,X,X,X, ,X,X,100\n") << "Actual" << false
                                        << "line 1: a margin without a client code";
        // The margin has a letter O between its digits; it must be refused, not read as 1 or 100.
        QTest::newRow("margin no number") << "MCX" << "a.txt" << QByteArray("1,GOLD,X,X,X,C001,X,X,1O0\n") << "Actual" << false
                                          << "line 1: the margin \"1O0\" (field 9) is no amount";
        // This case and the next three carry the same line under different names, and it is the
        // name that decides the message.
        QTest::newRow("new layout, old file") << "NCDEX" << "NCDEX_ADMG_12345_15122026.CSV" << mcx << "Actual" << false
                                              << "Plz Select New Format File!";
        QTest::newRow("old layout, new file") << "NCDEX" << "NCDEX_CAM10_12345_15122026.CSV" << mcx << "Actual" << true
                                              << "Plz Select Old Format File!";
        QTest::newRow("another date in the name") << "NCDEX" << "NCDEX_CAM10_12345_14122026.CSV" << mcx << "Actual" << false
                                                  << "NCDEX_CAM10_12345_14122026.CSV is the file of 14-12-2026, not of 15-12-2026";
        // The company's member id is 12345, so no date is found after it in a name with 999,
        // although a date is there.
        QTest::newRow("no date after the member") << "NCDEX" << "NCDEX_CAM10_999_15122026.CSV" << mcx << "Actual" << false
                                                  << "NCDEX_CAM10_999_15122026.CSV carries no date after the member id";
        QTest::newRow("old line of another date") << "NCDEX" << "old.csv"
                                                  << QByteArray("t\n14-12-2026,M,x,FUTCOM,GUAR,C002,40\n") << "Actual" << true
                                                  << "line 2: the margin of 14-12-2026, not of 15-12-2026";
    }
    void refusedFilesChangeNothing()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, basis);
        QFETCH(bool, old);
        QFETCH(QString, message);
        Company c;
        c.run(QStringLiteral("MCX"), c.mcxFile());
        c.run(QStringLiteral("NCDEX"), c.ncdexNewFile(), QStringLiteral("Short"));
        const auto day = additionalMarginRows(c.db(), QStringLiteral("MCX"), Day);
        // MS01 is the short code of C001, so setting C002 by hand makes a row that would show if a
        // refused import mapped clients again.
        updateAdditionalMargins(c.db(), QStringLiteral("MCX"), {{day.rows.at(1).id, QStringLiteral("C002")}});
        const QStringList before = c.stored();
        const QString path = name.isEmpty() ? QString() : c.file(name, content);
        try {
            c.run(exchange, path, basis, old);
            QFAIL("the file was taken");
        } catch (const Refusal &r) {
            QVERIFY2(r.text().contains(message), qPrintable(r.text()));
        }
        QCOMPARE(c.stored(), before);
    }

    // Makes the import fail at its first statement, then at its second and so on, until it gets
    // through. After each failure the rows must be as before, which holds only if the deletion,
    // the inserts and the mapping are undone together.
    void aFailureAtAnyStatementChangesNothing()
    {
        Company c;
        c.run(QStringLiteral("MCX"), c.mcxFile());
        const auto day = additionalMarginRows(c.db(), QStringLiteral("MCX"), Day);
        updateAdditionalMargins(c.db(), QStringLiteral("MCX"), {{day.rows.at(1).id, QStringLiteral("C002")}});
        const QStringList before = c.stored();
        const QString path = c.file(QStringLiteral("again.txt"), "1,GOLD,X,X,X,C001,X,X,7\n2,SILVER,X,X,X,MS01,X,X,8\n");
        int n = 1;
        for (;; ++n) {
            c.db().failStatement(n);
            try {
                c.run(QStringLiteral("MCX"), path, QStringLiteral("Short"));
            } catch (const db::DbError &e) {
                QCOMPARE(int(e.kind()), int(db::DbError::Kind::Injected));
                QCOMPARE(c.stored(), before);
                // Goes on to the next n with the failure armed anew.
                continue;
            }
            // The import ran fewer than n statements, so the failure is still armed and could
            // strike the queries below.
            c.db().failStatement(0);
            break;
        }
        // Guards the test itself: without at least three injected failures the loop would have
        // proved little.
        QVERIFY(n > 3);
        // ZINC is gone, as the new file lacks it. GOLD loses its client because C001 is no short
        // code and its earlier client was not set by hand; SILVER keeps C002 over the C001 its
        // short code would give.
        QCOMPARE(c.stored(), (QStringList{"MCX|15-12-2026|FUTCOM|GOLD|C001|7|-|-", "MCX|15-12-2026|FUTCOM|SILVER|MS01|8|C002|Y"}));
    }

    // The updation refuses, before writing anything, an empty grid, a code
    // that is no client and a row no longer stored for the exchange.
    void badUpdatesAreRefused()
    {
        Company c;
        c.run(QStringLiteral("MCX"), c.mcxFile());
        const auto day = additionalMarginRows(c.db(), QStringLiteral("MCX"), Day);
        const QStringList before = c.stored();
        // The second case puts a good entry before the bad one, so a function that wrote as it
        // checked would leave C002 behind. The row number in the messages is the entry's place in
        // the list, counted from 1, not its id. The third case uses an id past those stored.
        const QList<QPair<QList<AdditionalMarginEntry>, QString>> cases = {
            {{}, QStringLiteral("No record for updation.")},
            {{{day.rows.at(1).id, QStringLiteral("C002")}, {day.rows.at(2).id, QStringLiteral("XX")}}, QStringLiteral("Row 2: \"XX\" is no client code")},
            {{{day.rows.at(1).id + 100, QStringLiteral("C002")}}, QStringLiteral("Row 1 is no longer stored for MCX")}};
        for (const auto &[entries, message] : cases) {
            try {
                updateAdditionalMargins(c.db(), QStringLiteral("MCX"), entries);
                QFAIL("updated");
            } catch (const Refusal &r) {
                QVERIFY2(r.text().startsWith(message), qPrintable(r.text()));
            }
        }
        // The id exists but belongs to an MCX row, so it must not be changed in NCDEX's name.
        QVERIFY_THROWS_EXCEPTION(Refusal, updateAdditionalMargins(c.db(), QStringLiteral("NCDEX"), {{day.rows.at(1).id, QStringLiteral("C002")}}));
        QCOMPARE(c.stored(), before);
    }

    // Both windows from their menu items: the import proposes the exchange's
    // file and says what it stored; the updation lists the day, refuses to
    // leave a client cell that holds no client, and counts what it changed.
    void theWindowsImportAndUpdate()
    {
        Company c;
        // The import window proposes a file from the exchange's folder, so this has to be set
        // before the window is opened.
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET FOLDERS = ? WHERE EXCHANGE = 'MCX'"), {c.t.folder()});
        c.mcxFile();
        Session session;
        // The windows work on a connection of their own, so they see the fixture's data as another
        // user of the database would.
        session.con3 = c.t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX"), QStringLiteral("NCDEX")};
        session.exchange = QStringLiteral("NSE");
        ScopedRecorder rec;
        std::unique_ptr<QWidget> imp(ui::formFor(QStringLiteral("m_addmgnimp"))(session, nullptr));
        QVERIFY(qobject_cast<AddMgnImp *>(imp.get()));
        // The session stands on NSE, so the exchange must be chosen; that choice alone fills in
        // the file name, which the test never types.
        imp->findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(QStringLiteral("MCX"));
        QCOMPARE(imp->findChild<QLineEdit *>(QStringLiteral("TxtFileName"))->text(), QDir(c.t.folder()).filePath(QStringLiteral("addmargin.txt")));
        QVERIFY(!imp->findChild<QWidget *>(QStringLiteral("Frame1"))->isEnabled());
        imp->findChild<QLineEdit *>(QStringLiteral("DTP1"))->setText(QStringLiteral("15-12-2026"));
        imp->findChild<QComboBox *>(QStringLiteral("Combo2"))->setCurrentText(QStringLiteral("Actual"));
        imp->findChild<QPushButton *>(QStringLiteral("CmdImport"))->click();
        QVERIFY2(rec.last().startsWith(QStringLiteral("Additional Margin File Imported Successfully!")), qPrintable(rec.last()));
        QCOMPARE(imp->findChild<QLineEdit *>(QStringLiteral("Label4"))->text(), QStringLiteral("3"));

        std::unique_ptr<QWidget> upd(ui::formFor(QStringLiteral("m_addmgnupd"))(session, nullptr));
        QVERIFY(qobject_cast<AddMgnUpd *>(upd.get()));
        // Save is off until a day is listed. QPushButton::click() does nothing on a disabled
        // button, so the save further down also shows that listing the rows turned it on.
        QVERIFY(!upd->findChild<QPushButton *>(QStringLiteral("CmdSave"))->isEnabled());
        upd->findChild<QLineEdit *>(QStringLiteral("DTP1"))->setText(QStringLiteral("15-12-2026"));
        upd->findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(QStringLiteral("MCX"));
        upd->findChild<QPushButton *>(QStringLiteral("CmdShowContent"))->click();
        auto *grid = upd->findChild<ui::EditGrid *>(QStringLiteral("MSF"));
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(upd->findChild<QLineEdit *>(QStringLiteral("LBLTOTALMARGIN"))->text(), QStringLiteral("295.50"));
        // Column 1 holds the client code and column 2 the client's name. The code is checked on
        // leaving the cell, so nothing is refused until the move.
        grid->enterText(2, 1, QStringLiteral("NOBODY"));
        rec.clear();
        grid->moveTo(2, 2);
        QCOMPARE(rec.last(), QStringLiteral("Invalid Client Code!"));
        // The refused move leaves the cursor in the client cell, ready for another code.
        QCOMPARE(grid->activeCol(), 1);
        grid->enterText(2, 1, QStringLiteral("C002"));
        grid->moveTo(2, 2);
        QCOMPARE(grid->text(2, 2), QStringLiteral("SECOND CLIENT"));
        rec.clear();
        upd->findChild<QPushButton *>(QStringLiteral("CmdSave"))->click();
        // The whole list is compared, so saving must show exactly one message. Rows whose client
        // was left alone are not counted.
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Updation complete.\n1 row changed")});
        QVERIFY(rec.shownInsideTransaction().isEmpty());

        // Checks nothing: when the variable names a folder, each window is saved there as a
        // picture named after the form. Pending events are handled first so that the window is
        // laid out before it is grabbed.
        const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES");
        if (!pictures.isEmpty()) {
            for (QWidget *w : {imp.get(), upd.get()}) {
                w->resize(1366, 768);
                w->show();
                QCoreApplication::processEvents();
                w->grab().save(QDir(pictures).filePath(w->objectName() + QStringLiteral(".png")));
            }
        }
    }
};

} // namespace additionalmargintest

using additionalmargintest::AdditionalMarginTest;
KOVRA_TEST(AdditionalMarginTest)
#include "AdditionalMarginTest.moc"
