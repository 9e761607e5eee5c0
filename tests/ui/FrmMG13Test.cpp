#include "TestDb.h"
#include "TestMain.h"

#include "core/Messages.h"
#include "db/Clock.h"
#include "db/SchemaRunner.h"
#include "ui/ReportPrinting.h"
#include "ui/ExportFile.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/ReportForm.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kovra;
using namespace kovra::ui;
using report::Align;

namespace {

// CLIENT is the group field but not a column, so it appears in group header and total lines and
// never as a cell of a detail row. The last flag on AMOUNT makes it the summed column. The sql is
// left unset here: tests that query a table add it with its binds, while ledger() supplies rows
// directly.
report::ReportLayout ledgerLayout()
{
    report::ReportLayout l;
    l.name = QStringLiteral("LEDGER");
    l.title = QStringLiteral("Client Ledger");
    l.columns = {{QStringLiteral("TRN_DATE"), QStringLiteral("Date"), 10, Align::Left, QStringLiteral("dd-MM-yyyy")},
                 {QStringLiteral("AMOUNT"), QStringLiteral("Amount"), 12, Align::Right, QStringLiteral("0.00"), true}};
    report::ReportGroup g;
    g.field = QStringLiteral("CLIENT");
    l.groups = {g};
    return l;
}

std::shared_ptr<report::Report> ledger(int rows)
{
    report::ReportTable t;
    t.fields = {QStringLiteral("CLIENT"), QStringLiteral("TRN_DATE"), QStringLiteral("AMOUNT")};
    // Integer division puts 50 rows under each client: rows 0 to 49 are C0 and row 50 starts C1,
    // so 400 rows end in C7. Dates run from 1 to 30 April and then start again. The amount 0.5 is
    // exact in binary, so totals carry no rounding error.
    for (int i = 0; i < rows; ++i)
        t.rows << QVariantList{QStringLiteral("C%1").arg(i / 50), QDate(2024, 4, 1).addDays(i % 30), 0.5};
    return std::make_shared<report::Report>(ledgerLayout(), t);
}

// The final "-" sends the text to standard output, where it is read back. simplified() turns the
// column gaps and line ends into single spaces, so a test can look for "Total C0 1.50" whatever
// the spacing. If the tool cannot start, the result is an empty string.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// Gives null when no action has that name. The callers use the result at once, so a renamed action
// ends the test run instead of failing one check.
QAction *action(QWidget *w, const QString &name)
{
    return w->findChild<QAction *>(name);
}

// A printer's far end that takes nothing until the test lets it: the pages
// sent fill the pipe, and the print's thread holds there.
class HeldPrinterEnd {
public:
    // O_NONBLOCK lets the open return although nobody writes yet; a plain read-only open of a pipe
    // would wait for a writer. With the reader already there, the print can open its end at once.
    // If either call fails the descriptor stays -1, which isOpen() reports.
    explicit HeldPrinterEnd(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) == 0)
            m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
    }
    ~HeldPrinterEnd()
    {
        // The thread is joined first because it still reads from the descriptor, and because
        // destroying a std::thread that is joinable ends the program.
        if (m_taking.joinable())
            m_taking.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Two copies would close the same descriptor, and the reading thread holds a pointer to this
    // object's buffer.
    HeldPrinterEnd(const HeldPrinterEnd &) = delete;
    HeldPrinterEnd &operator=(const HeldPrinterEnd &) = delete;
    bool isOpen() const { return m_fd >= 0; }
    // Takes what the print sends until it closes its end (which it opened).
    void release()
    {
        // The buffer is filled by this thread without a lock, so nothing else may touch it until
        // the thread is joined. Call release() once per object: assigning to a thread that is
        // still joinable ends the program.
        m_taking = std::thread([fd = m_fd, got = &m_got] {
            char buf[65536];
            for (;;) {
                // Waits up to a second for data so that the loop does not spin. The result can be
                // ignored, since the read that follows tells data, end and "nothing yet" apart.
                pollfd p{fd, POLLIN, 0};
                ::poll(&p, 1, 1000);
                // Zero means that no writer has the pipe open, which is the normal end. It would
                // also come before the print had opened the pipe, so release() belongs after the
                // print has begun. EAGAIN and EINTR only mean try again; other errors end the
                // thread.
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0)
                    got->append(buf, n);
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    return;
            }
        });
    }
    // What the print sent, once it ended.
    QByteArray taken()
    {
        // The join waits for the writer to close and makes the buffer safe to read from the test's
        // thread. Without an earlier release() there is no thread, and the result is empty.
        if (m_taking.joinable())
            m_taking.join();
        return m_got;
    }

private:
    int m_fd = -1;
    QByteArray m_got;
    std::thread m_taking;
};

} // namespace

class FrmMG13Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsPagesAndExports()
    {
        ScopedRecorder rec;
        // The guarded pointer becomes null when the viewer is deleted, which the end of this test
        // relies on.
        QPointer<FrmMG13> v = FrmMG13::showReport(ledger(3), QStringLiteral("Ledger"));
        QVERIFY(v);
        QVERIFY(v->isMaximized());
        QVERIFY(!v->parentWidget());
        QCOMPARE(v->windowTitle(), QStringLiteral("Ledger"));
        auto *crv = v->findChild<QPdfView *>(QStringLiteral("CRV"));
        QVERIFY(crv && crv->isVisible());
        QCOMPARE(v->pageCount(), 1);
        QCOMPARE(v->findChild<QLabel *>(QStringLiteral("lblPage"))->text().trimmed(), QStringLiteral("Page 1 of 1"));

        QAction *print = action(v, QStringLiteral("mnuPrint"));
        QCOMPARE(print->text(), QStringLiteral("Print"));
        QCOMPARE(print->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        QCOMPARE(v->menuBar()->actions().first()->text(), QStringLiteral("Options"));

        QTemporaryDir dir;
        const QString xlsx = dir.filePath(QStringLiteral("ledger"));
        {
            // Answers with a path only if the offered filter includes Excel files. The path has no
            // suffix, so the export has to pick the format itself, and the file written is
            // ledger.pdf.
            ScopedSaveFileChooser chooser([&](QWidget *, const QString &, const QString &, const QString &filter) {
                return filter.contains(QStringLiteral("*.xlsx")) ? xlsx : QString();
            });
            action(v, QStringLiteral("mnuExport"))->trigger();
        }
        QVERIFY(QFile::exists(xlsx + QStringLiteral(".pdf"))); // no suffix given: PDF
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("File Exported Successfully")});
        QVERIFY(v->exportTo(dir.filePath(QStringLiteral("l.csv"))));
        QFile csv(dir.filePath(QStringLiteral("l.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The client heads its group on a line with an empty amount, then come three rows of 0.50.
        // Group and grand total are both 3 x 0.50 = 1.50, as ledger(3) has the one client C0.
        // Lines end in CR LF.
        QCOMPARE(csv.readAll(), QByteArray("Date,Amount\r\nC0,\r\n01-04-2024,0.50\r\n02-04-2024,0.50\r\n"
                                           "03-04-2024,0.50\r\nTotal C0,1.50\r\nGrand Total,1.50\r\n"));
        rec.clear();
        // A suffix that the export does not handle gives false and one error box. The recorder was
        // cleared just before, so the count covers this call alone.
        QVERIFY(!v->exportTo(dir.filePath(QStringLiteral("l.doc"))));
        QCOMPARE(rec.shown.size(), 1);
        QCOMPARE(rec.shown[0].title, QStringLiteral("Error"));
        v->close();
        // The deletion after a close comes through the event loop, so the check is retried instead
        // of made once.
        QTRY_VERIFY(!v);
    }

    void navigatesLongReports()
    {
        // Built directly and not through showReport(), so the test renders it itself before asking
        // for pages, and the scoped pointer owns it.
        QScopedPointer<FrmMG13> v(new FrmMG13(ledger(400)));
        QVERIFY(v->render());
        QVERIFY(v->pageCount() > 3);
        v->show();
        action(v.data(), QStringLiteral("actLast"))->trigger();
        // Page numbers in code start at 0 and the label's at 1. With 9 pages, Last gives 8,
        // Previous gives 7, and the label then reads "Page 8 of 9".
        QCOMPARE(v->currentPage(), v->pageCount() - 1);
        action(v.data(), QStringLiteral("actPrevious"))->trigger();
        QCOMPARE(v->currentPage(), v->pageCount() - 2);
        QCOMPARE(v->findChild<QLabel *>(QStringLiteral("lblPage"))->text().trimmed(),
                 QStringLiteral("Page %1 of %2").arg(v->pageCount() - 1).arg(v->pageCount()));
        // A page past the end is held to the last page, not refused.
        v->goToPage(99999);
        QCOMPARE(v->currentPage(), v->pageCount() - 1);
        v->setZoom(2.0);
        action(v.data(), QStringLiteral("actZoomIn"))->trigger();
        QCOMPARE(v->zoom(), 2.5);
    }

    void emptyReportSaysSo()
    {
        QScopedPointer<FrmMG13> v(new FrmMG13(ledger(0)));
        // A report without rows still renders successfully. The viewer shows a label in place of
        // the pages, and Print and Export are disabled as there is nothing to send.
        QVERIFY(v->render());
        v->show();
        auto *stack = v->findChild<QStackedWidget *>();
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("lblNoRecords"));
        QCOMPARE(qobject_cast<QLabel *>(stack->currentWidget())->text(), QStringLiteral("No Records Found"));
        QCOMPARE(v->pageCount(), 0);
        QVERIFY(!action(v.data(), QStringLiteral("mnuPrint"))->isEnabled());
        QVERIFY(!action(v.data(), QStringLiteral("mnuExport"))->isEnabled());
    }

    void printsThroughTheDialog()
    {
        // Without the tool pdfText() would return nothing, and the test would fail for a reason
        // unrelated to printing.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("printed.pdf"));
        QScopedPointer<FrmMG13> v(new FrmMG13(ledger(3)));
        QVERIFY(v->render());
        // Plays the user in the print dialog: it points the dialog's own printer at a PDF file and
        // accepts. Dialogs of another kind are rejected.
        ScopedModalRunner runner([&](QDialog &d) {
            auto *pd = qobject_cast<QPrintDialog *>(&d);
            if (!pd)
                return int(QDialog::Rejected);
            pd->printer()->setOutputFormat(QPrinter::PdfFormat);
            pd->printer()->setOutputFileName(out);
            return int(QDialog::Accepted);
        });
        v->print();
        // The file is read as soon as print() returns, so its pages must be complete by then.
        QVERIFY(pdfText(out).contains(QStringLiteral("Total C0 1.50 Grand Total 1.50")));
    }

    // The viewer's print painted its pages on the window's thread behind a
    // progress box: the windows froze between pages and its close did
    // nothing until the last. It goes off the window's thread, the viewer
    // saying which page it is at, and Esc or the frame's close asks at once.
    // Yes stops it at the next page and says what became of the pages sent
    // (a printer cannot take back what it was sent), and the viewer closes;
    // No lets it print every page.
    void aPrintAsksAtOnceAtEveryWayOut_data()
    {
        // Qt Test runs the slot of the same name without "_data" once for each row added here.
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Esc, Yes") << "Esc" << true;
        QTest::newRow("Esc, No") << "Esc" << false;
        QTest::newRow("frame, Yes") << "frame" << true;
    }
    void aPrintAsksAtOnceAtEveryWayOut()
    {
        QFETCH(QString, way);
        QFETCH(bool, yes);
        QTemporaryDir dir;
        // The pipe must exist before the print starts, because the dialog below gives its path to
        // the printer as the output file.
        HeldPrinterEnd printerEnd(dir.filePath(QStringLiteral("printer")));
        QVERIFY(printerEnd.isOpen());
        ScopedRecorder rec;
        // 6000 rows make 120 clients and enough pages to fill the pipe, so the print is still
        // under way when the timer looks.
        QPointer<FrmMG13> v = FrmMG13::showReport(ledger(6000), QStringLiteral("Ledger"));
        QVERIFY(v);
        ScopedModalRunner runner([&](QDialog &d) {
            auto *pd = qobject_cast<QPrintDialog *>(&d);
            if (!pd)
                return int(QDialog::Rejected);
            pd->printer()->setOutputFormat(QPrinter::PdfFormat);
            pd->printer()->setOutputFileName(dir.filePath(QStringLiteral("printer")));
            return int(QDialog::Accepted);
        });
        QString line, asked;
        QTimer during;
        during.setInterval(5);
        // The timer ticks on the window's thread, so it fires only if that thread stays free
        // during the print. The viewer is the connection's context, so the slot is dropped if the
        // viewer goes.
        connect(&during, &QTimer::timeout, v, [&] {
            auto *label = v->findChild<QLabel *>(QStringLiteral("DayWait"));
            // Acts once, on the first tick where the run is working and its label already gives a
            // page count. After that the recorded question is not empty and later ticks return
            // here.
            if (!asked.isEmpty() || !v->kit().isWorking() || !label || !label->text().contains(QLatin1String(" of ")))
                return;
            line = label->text();
            // The answer has to be in place first, since the key or the close brings up the
            // question before it returns.
            rec.answers = {yes};
            if (way == QLatin1String("Esc"))
                QTest::keyClick(v, Qt::Key_Escape);
            else
                v->close();
            // The question is read while the pipe is still held, which shows that it did not wait
            // for the pages. Only then is the pipe drained: the print needs that to go on, and
            // also to reach the page where a stop takes effect.
            asked = rec.last();
            printerEnd.release();
        });
        // Started before the trigger, because the trigger returns only after the print has ended.
        during.start();
        action(v, QStringLiteral("mnuPrint"))->trigger();
        during.stop();
        QVERIFY2(line.startsWith(QLatin1String("Working: printing the report's pages (")), qPrintable(line));
        QVERIFY2(asked.startsWith(QLatin1String("Ledger is running (Working: printing the report's pages (")), qPrintable(asked));
        QVERIFY(asked.endsWith(QLatin1String(")).\nStop its run and close the window? Yes: what the run has not finished is undone and "
                                             "the window closes. No: the run goes on.")));
        // The first text is the question itself, so mid(1) leaves what came after it: one notice
        // for a stopped print, none for a full one.
        QCOMPARE(rec.texts().mid(1), yes ? QStringList{QStringLiteral("The print was stopped: the pages before the stop went to the printer.")}
                                         : QStringList());
        // what was sent is a whole document: every page, or the pages up to the stop
        QFile sent(dir.filePath(QStringLiteral("sent.pdf")));
        QVERIFY(sent.open(QIODevice::WriteOnly));
        // taken() waits for the print to close its end, so the copy is complete. Loading it
        // without error shows that even a stopped print was closed as a proper PDF.
        sent.write(printerEnd.taken());
        sent.close();
        QPdfDocument printed;
        QCOMPARE(printed.load(sent.fileName()), QPdfDocument::Error::None);
        // Takes the total from the label: "... (3 of 120)" gives "120)" after " of ", and dropping
        // the bracket gives 120. If the wording changes, toInt() gives 0 and the next check fails.
        const int pages = line.section(QLatin1String(" of "), 1).chopped(1).toInt();
        QVERIFY(pages > 10);
        if (yes)
            QVERIFY2(printed.pageCount() > 0 && printed.pageCount() < pages, qPrintable(QString::number(printed.pageCount())));
        else
            QCOMPARE(printed.pageCount(), pages);
        // Yes closes the viewer, so the pointer turns null; No leaves it open, and the test closes
        // it itself.
        QTRY_COMPARE(bool(v), !yes);
        if (v)
            v->close();
    }
};

// The report form base: criteria become bound values, Show opens the viewer,
// Export writes the chosen file, Print writes report.txt and runs the batch.
class ReportFormTest : public QObject {
    Q_OBJECT

    void makeLedger(test::TestDb &t)
    {
        // Three rows that later checks count on: A001 has 0.5 and 2, which total 2.50, and B002
        // has 7. A query for A001 gives two rows, one without a filter gives three.
        db::TableDecl decl;
        decl.name = QStringLiteral("RPTLEDGER");
        decl.columns = {db::Column::text(QStringLiteral("CLIENT"), 10), db::Column::date(QStringLiteral("TRN_DATE")),
                        db::Column::numeric(QStringLiteral("AMOUNT"))};
        db::ensureTable(t.db(), decl);
        const QString insert = QStringLiteral("INSERT INTO {RPTLEDGER} (CLIENT, TRN_DATE, AMOUNT) VALUES (?, ?, ?)");
        t->exec(insert, {QStringLiteral("A001"), QDate(2024, 4, 1), QVariant::fromValue(Decimal::fromString(u"0.5"))});
        t->exec(insert, {QStringLiteral("A001"), QDate(2024, 4, 2), QVariant::fromValue(Decimal::fromString(u"2"))});
        t->exec(insert, {QStringLiteral("B002"), QDate(2024, 4, 1), QVariant::fromValue(Decimal::fromString(u"7"))});
    }

private Q_SLOTS:
    void showExportAndPrint()
    {
        test::TestDb t;
        makeLedger(t);
        ScopedRecorder rec;
        QTemporaryDir home;
        // Sends report.txt to a temporary folder, which also holds no batch file, as the print
        // step below needs.
        qputenv("KOVRA_HOME", home.path().toUtf8());
        QString client = QStringLiteral("A001");
        ReportForm form(t.db(), QStringLiteral("Client Ledger"));
        // The form calls this anew for each command, and client is captured by reference, so the
        // test changes the criteria by assigning to it. Returning nullopt ends the command, and
        // the message shown here is the only one.
        form.setPrepare([&]() -> std::optional<report::ReportLayout> {
            if (client.isEmpty()) {
                Messages::current().validation(QStringLiteral("Select Client"));
                return std::nullopt;
            }
            report::ReportLayout l = ledgerLayout();
            l.sql = QStringLiteral("SELECT CLIENT, TRN_DATE, AMOUNT FROM {RPTLEDGER} WHERE CLIENT = ? ORDER BY TRN_DATE");
            l.binds = {client};
            return l;
        });
        QCOMPARE(form.findChild<QPushButton *>(QStringLiteral("cmdShow"))->text(), QStringLiteral("Show(F8)"));
        QCOMPARE(form.findChild<QPushButton *>(QStringLiteral("cmdExport"))->text(), QStringLiteral("Export(F7)"));
        QCOMPARE(form.findChild<QPushButton *>(QStringLiteral("cmdExit"))->text(), QStringLiteral("Exit(Esc)"));

        QTest::keyClick(&form, Qt::Key_F8);
        QPointer<FrmMG13> viewer = form.lastViewer();
        QVERIFY(viewer);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Client Ledger"));
        QCOMPARE(viewer->report().table().rows.size(), 2);
        viewer->close();

        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("ledger.csv"));
        {
            ScopedSaveFileChooser chooser([&](QWidget *, const QString &, const QString &, const QString &) { return csv; });
            form.findChild<QPushButton *>(QStringLiteral("cmdExport"))->click();
        }
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // B002 is absent, so the bound client reached the query: 0.50 + 2.00 = 2.50 for both
        // totals.
        QCOMPARE(f.readAll(), QByteArray("Date,Amount\r\nA001,\r\n01-04-2024,0.50\r\n02-04-2024,2.00\r\n"
                                         "Total A001,2.50\r\nGrand Total,2.50\r\n"));
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("File Exported Successfully")});

        rec.clear();
        // The missing batch is told by name, yet report.txt is still written to the home folder.
        form.setPrintBatch(QStringLiteral("printview"));
        form.findChild<QPushButton *>(QStringLiteral("cmdPrint"))->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Printview.sh File is Missing in Program Folder!")});
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("report.txt"))));

        rec.clear();
        // No row matches, so the export reports that in place of its success message.
        client = QStringLiteral("NOBODY");
        form.findChild<QPushButton *>(QStringLiteral("cmdExport"))->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("No Records Found")});

        rec.clear();
        client.clear();
        form.findChild<QPushButton *>(QStringLiteral("cmdShow"))->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Select Client")});
        // The folder goes with this test, so the variable must not outlive it.
        qunsetenv("KOVRA_HOME");
    }

    // Criteria are declared fields of the kit; bad input in them is refused
    // with the box focused, before anything runs.
    void criteriaAreFieldsAndBadInputIsRefused()
    {
        test::TestDb t;
        makeLedger(t);
        ScopedRecorder rec;
        ReportForm form(t.db(), QStringLiteral("Client Ledger"));
        form.kit().field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client")).upper());
        form.kit().field(Field::date(QStringLiteral("Text2"), QStringLiteral("From")));
        form.setPrepare([&]() -> std::optional<report::ReportLayout> {
            report::ReportLayout l = ledgerLayout();
            l.sql = QStringLiteral("SELECT CLIENT, TRN_DATE, AMOUNT FROM {RPTLEDGER} WHERE CLIENT = ? AND TRN_DATE >= ?");
            // The values are read from the fields by name when the command runs, not when the form
            // is built.
            l.binds = {form.kit().text(QStringLiteral("Text1")), form.kit().date(QStringLiteral("Text2"))};
            return l;
        });
        form.show();
        // The focus check below needs a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.kit().setText(QStringLiteral("Text1"), QStringLiteral("A001"));
        // Well formed, but February 2024 has 29 days. The refusal must come before the query, so
        // no viewer may exist afterwards.
        form.kit().setText(QStringLiteral("Text2"), QStringLiteral("31-02-2024"));
        form.showReport();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Invalid Date")});
        QTRY_COMPARE(QApplication::focusWidget(), form.findChild<QWidget *>(QStringLiteral("Text2")));
        QVERIFY(!form.lastViewer());
        form.kit().setText(QStringLiteral("Text2"), QStringLiteral("02-04-2024"));
        form.showReport();
        QVERIFY(form.lastViewer());
        // A001 has rows on 1 and 2 April; "from 2 April" keeps the second only.
        QCOMPARE(form.lastViewer()->report().table().rows.size(), 1);
        form.lastViewer()->close();
    }

    // The older forms' frame: their own buttons, the viewer on the form, a text
    // export of 60 lines a page into a file of each run's own, and a text print
    // on the report's printer without any batch file.
    void olderFrameViewsExportsAndPrintsEachRunItsOwn()
    {
        test::TestDb t;
        makeLedger(t);
        // Enough rows for three pages of 60 lines: 130 rows overfill two pages (120), and with
        // headings and totals they still fit in three (180).
        for (int i = 0; i < 130; ++i)
            t->exec(QStringLiteral("INSERT INTO {RPTLEDGER} (CLIENT, TRN_DATE, AMOUNT) VALUES ('C003', ?, 1)"), {QDate(2024, 5, 1).addDays(i)});
        ScopedRecorder rec;
        QTemporaryDir home;
        // Kept so that the end of the test can put the user's own folders back.
        const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("KOVRA_HOME", home.path().toUtf8());
        // Fixes the time that goes into the export file names, and makes both runs below fall in
        // the same second.
        db::ScopedClock clock(QDateTime(QDate(2024, 6, 3), QTime(9, 30)));
        QString client = QStringLiteral("A001");
        ReportForm form(t.db(), QStringLiteral("Client Ledger"), nullptr, ReportForm::Buttons::Own);
        form.viewOnForm();
        form.kit().button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [&] { form.viewReport(); }});
        form.kit().button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12), [&] { form.dosPrint(); }});
        form.kit().button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [&] { form.exportText(); }});
        form.kit().button(Button::exit(QStringLiteral("Command4")));
        form.setPrepare([&]() -> std::optional<report::ReportLayout> {
            report::ReportLayout l = ledgerLayout();
            l.linesPerPage = 20;   // the frame's text has 60 lines a page whatever the layout says
            l.printer = QStringLiteral("Epson LQ-1070 ESC/P 2");
            l.sql = QStringLiteral("SELECT CLIENT, TRN_DATE, AMOUNT FROM {RPTLEDGER} WHERE CLIENT = ? ORDER BY TRN_DATE");
            l.binds = {client};
            return l;
        });
        QVERIFY(!form.findChild<QPushButton *>(QStringLiteral("cmdShow")));

        form.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QVERIFY(form.lastViewer());
        // With viewOnForm() the viewer is a child of the form's crv widget, unlike the separate
        // window that has no parent.
        QCOMPARE(form.lastViewer()->parentWidget(), form.findChild<QWidget *>(QStringLiteral("crv")));
        QCOMPARE(form.lastViewer()->report().table().rows.size(), 2);

        // Each export builds anew from the choices and writes a file of its own.
        client = QStringLiteral("C003");
        form.findChild<QPushButton *>(QStringLiteral("Command3"))->click();
        const QString first = form.lastTextFile();
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("LEDGER-20240603-093000.txt"));
        QFile f(first);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(f.readAll());
        QVERIFY(text.contains(QStringLiteral("C003")) && !text.contains(QStringLiteral("A001")));
        // Form feeds part the pages, and skipping empty parts drops the piece after a trailing
        // one. At the layout's own 20 lines, 130 rows would need at least seven pages.
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 3);
        for (const QString &p : pages)
            QVERIFY(p.count(QLatin1Char('\n')) <= 61);
        // More than 40 lines on the first page rules out the layout's 20 and shows that pages are
        // filled, not merely kept below the limit.
        QVERIFY(pages[0].count(QLatin1Char('\n')) > 40);

        QString printedOn, printed;
        {
            // Reads the file during the call, and keeps the device name to show that the layout's
            // printer was used.
            ScopedTextPrinter printer([&](const QString &device, const QString &path) {
                printedOn = device;
                QFile p(path);
                p.open(QIODevice::ReadOnly);
                printed = QString::fromLatin1(p.readAll());
            });
            form.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
        }
        QVERIFY(form.lastTextFile() != first);
        // The clock stands still, so the second run would have the first one's name; it gets "-2"
        // instead and the first file stays.
        QCOMPARE(QFileInfo(form.lastTextFile()).fileName(), QStringLiteral("LEDGER-20240603-093000-2.txt"));
        QCOMPARE(printedOn, QStringLiteral("Epson LQ-1070 ESC/P 2"));
        // Same criteria and same clock, so the print builds the same text as the export.
        QCOMPARE(printed, text);
        QVERIFY(QFile::exists(first));
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("report.txt"))));
        QVERIFY(rec.shown.isEmpty());

        // A print that fails is told, not passed over.
        {
            // The text of the exception becomes the message shown, and dosPrint() returns false.
            ScopedTextPrinter printer([](const QString &, const QString &) { throw std::runtime_error("The printer is offline."); });
            QVERIFY(!form.dosPrint());
        }
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("The printer is offline.")});

        // In a viewer window of its own, what follows the view waits for it to close.
        ReportForm other(t.db(), QStringLiteral("Digital Log Report"), nullptr, ReportForm::Buttons::Own);
        // Reuses the layout of the form's last run, with its query and binds, so that run must
        // have taken place.
        other.setPrepare([&] { return form.lastReport()->layout(); });
        bool after = false;
        // viewReport() returns while the viewer is still open; the callback runs only after the
        // close, by way of the event loop.
        QVERIFY(other.viewReport([&] { after = true; }));
        QVERIFY(other.lastViewer() && !after);
        other.lastViewer()->close();
        QTRY_VERIFY(after);
        qputenv("HOME", oldHome);
        // qgetenv() gives an empty value for an unset variable, so empty is put back as unset.
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        qunsetenv("KOVRA_HOME");
    }

    void queryFailureGoesToTheErrorHandler()
    {
        test::TestDb t;
        makeLedger(t);
        ScopedRecorder rec;
        report::ReportLayout broken = ledgerLayout();
        // The layout is handed over normally and the failure comes from the database: one error
        // box and no viewer.
        broken.sql = QStringLiteral("SELECT CLIENT FROM {NO_SUCH_TABLE}");
        ReportForm form(t.db(), QStringLiteral("Broken"));
        form.setPrepare([&] { return std::optional<report::ReportLayout>(broken); });
        form.showReport();
        QCOMPARE(rec.shown.size(), 1);
        QCOMPARE(rec.shown[0].title, QStringLiteral("Error"));
        QVERIFY(!form.lastViewer());

        // The same through the free function that forms with their own buttons call.
        QVERIFY(!ShowReport(&form, t.db(), broken, QStringLiteral("Broken")));
        // The recorder was not cleared, so two means exactly one more box. On failure ShowReport()
        // returns null.
        QCOMPARE(rec.shown.size(), 2);
        report::ReportLayout good = ledgerLayout();
        good.sql = QStringLiteral("SELECT CLIENT, TRN_DATE, AMOUNT FROM {RPTLEDGER} ORDER BY CLIENT, TRN_DATE");
        QScopedPointer<FrmMG13> viewer(ShowReport(&form, t.db(), good, QStringLiteral("Ledger")));
        QVERIFY(viewer);
        // No client filter here, so both A001 rows and the B002 row come back.
        QCOMPARE(viewer->report().table().rows.size(), 3);
        // The scoped pointer deletes the viewer, so the viewer must not also delete itself on a
        // close.
        viewer->setAttribute(Qt::WA_DeleteOnClose, false);
    }
};

// Both classes are declared in a source file, so the moc output has to be included at the end,
// after their definitions.
KOVRA_TEST(FrmMG13Test)
KOVRA_TEST(ReportFormTest)
#include "FrmMG13Test.moc"
