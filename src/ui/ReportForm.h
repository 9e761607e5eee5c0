#pragma once

#include "report/Report.h"
#include "ui/FormKit.h"
#include "ui/FrmMG13.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace kovra::db {
class Database;
}

namespace kovra {
struct Session;
}

class QPrinter;

namespace kovra::ui {

class FrmMG13;

// What a report shows, read from the database with the run's connection. The
// report base works it off the window's thread, through the window's kit
// (FormKit::runOffThread), never on it: made on the window's thread from the
// choices on screen, it captures by value what it reads and touches no
// window. `progress` says how far it is (and ends the read once the operator
// stopped it). The report it gives carries its layout, which the read may
// make from what it read.
using ReportRead = std::function<std::shared_ptr<report::Report>(db::Database &db, const report::Progress &progress)>;
// The read of a layout's query (its bound values only).
ReportRead queryRead(report::ReportLayout layout);

// The report `read` gives, read and laid out (Report::prepare) off the
// window's thread through `kit`: the window says what the read does
// ("Working: reading the report's rows (5000 so far)"), paints, and its ways
// out ask at once. Throws db::RunStopped(`stopped`) once the operator
// stopped it, none of it kept, and what the read threw.
std::shared_ptr<report::Report> readReport(FormKit &kit, db::Database &db, ReportRead read, const QString &stopped);
// The report read, laid out and its pages drawn off the window's thread
// through `kit`, for a viewer to show. Throws as readReport ("The report
// was stopped: nothing of it is shown.").
DrawnReport readAndDraw(FormKit &kit, db::Database &db, ReportRead read);
// The same, shown in a new viewer with the caption.
FrmMG13 *viewReport(FormKit &kit, db::Database &db, ReportRead read, const QString &caption);
// The report on a printer its dialog chose, page by page off the window's
// thread through `kit`; a print stopped part way is aborted (or, where the
// printer cannot take back its job, said to have sent the pages before the
// stop). Throws as readReport ("The print was stopped: ...") and what the
// printer threw.
void printOffThread(FormKit &kit, QPrinter &printer, std::shared_ptr<const report::Report> report);
// The text print, off the window's thread through `kit`: the report as
// report.txt in workFolder(), then the batch file ("print", "printcont",
// "printvou", "printview"), whose wait turns on the window's thread. False
// when the report has no rows or the batch is missing (said).
bool printReportText(FormKit &kit, const report::Report &report, const QString &batch = QStringLiteral("print"));

// For forms that keep buttons of their own: the three report actions through
// the form's kit (FormKit::of(parent)), off the window's thread, with the
// central error handler. `parent` is a form with a kit.
//
// Runs the layout's query and opens a new viewer; null when stopped or failed (said).
FrmMG13 *ShowReport(QWidget *parent, db::Database &db, const report::ReportLayout &layout, const QString &caption);
// Asks for a file (PDF, Excel, CSV or text) and writes the report to it; a
// name without a suffix gets `defaultSuffix`. The one export flow of reports.
bool ExportReport(QWidget *parent, const report::Report &report, const QString &defaultSuffix = QStringLiteral(".xlsx"),
                  const QString &folder = QString());
// Writes the report to `path` (its suffix says the format) off the window's
// thread, then says so; false when it failed or was stopped (said).
bool ExportReportTo(QWidget *parent, const report::Report &report, const QString &path);
// The text print (printReportText); false when it failed (said).
bool PrintReportText(QWidget *parent, const report::Report &report, const QString &batch = QStringLiteral("print"));

// The shape every report form shares: its criteria on top, then "Show(F8)"
// (the report in a new viewer), "Export(F7)" (a PDF, spreadsheet, CSV or text
// file), "Print" (the text print: report.txt and the form's print batch) and
// "Exit(Esc)". A form declares its criteria as fields of the kit and takes its
// report (the query with its bound values) from a rules-side function:
//
//   class TrialBalanceForm : public ReportForm {
//   public:
//       TrialBalanceForm(db::Database &db, QWidget *parent = nullptr)
//           : ReportForm(db, QStringLiteral("Trial Balance"), parent)
//       {
//           kit().field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Date")));
//       }
//   protected:
//       std::optional<report::ReportLayout> prepare() override
//       {
//           return accounts::trialBalanceReport(kit().date(QStringLiteral("Text1")));  // a Refusal for bad input
//       }
//   };
//
// The layout is built when the form is first shown (or by kit().build()).
// prepare() reads the choices on the window's thread; the report's rows are
// read off it (reader()), with the form's kit saying what the read does, and
// so are the exports and prints of what was read.
//
// Without a subclass: new ReportForm(db, caption) then setPrepare(fn).
//
// The older report forms keep their own buttons ("View(F11)", "Dos Print(F12)",
// "Export(F7)", "&Exit" ...): constructed with Buttons::Own, a form declares
// them on the kit and calls the frame's steps, viewReport(), exportText() and
// dosPrint(). Every step builds the report anew from the choices on screen.
// The layout never sees the database account: it gets its rows from the
// frame, never a connection of its own.
class ReportForm : public QWidget {
    Q_OBJECT

public:
    enum class Buttons { Standard, Own };
    // A report of the session's company (whose export folder it proposes).
    ReportForm(Session &session, const QString &caption, QWidget *parent = nullptr, Buttons buttons = Buttons::Standard);
    // A report of a database alone: `exportFolder`, else the export folder
    // of the company the program has open (chooseSaveFile).
    ReportForm(db::Database &db, const QString &caption, QWidget *parent = nullptr, Buttons buttons = Buttons::Standard,
               const QString &exportFolder = QString());

    using Prepare = std::function<std::optional<report::ReportLayout>()>;
    void setPrepare(Prepare prepare) { m_prepare = std::move(prepare); }
    // The batch file of the text print: "print" unless the form says otherwise.
    void setPrintBatch(const QString &batch) { m_batch = batch; }

    // The criteria are declared on the kit before the form is shown.
    FormKit &kit() { return m_kit; }
    QPushButton *showButton() const { return m_show; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *exitButton() const { return m_exit; }
    // The viewer opened by the last Show, while it is open.
    FrmMG13 *lastViewer() const { return m_viewer; }
    // The report of the last build (null before the first).
    std::shared_ptr<report::Report> lastReport() const { return m_last; }

    // The viewer placed on the form itself (the older forms' "crv"), in place
    // of a new window; call before the kit is built.
    void viewOnForm();
    // That viewer over the whole form, the criteria hidden (the buttons and
    // the menu stay), or back in its place.
    void setViewerFullScreen(bool on);
    bool viewerFullScreen() const { return m_viewerFull; }
    // The caption of the new viewer window (the form's caption unless set).
    void setViewerCaption(const QString &caption) { m_viewerCaption = caption; }

    // View: builds and shows the report; `afterClose` runs once the viewer
    // window is closed (a form that prints what the operator has seen).
    // False when refused or failed (shown).
    bool viewReport(std::function<void()> afterClose = {});
    // The text export: builds the report and writes it as paginated text
    // (60 lines a page) to a file of this run's own in the export folder (by
    // default the operator's documents folder), named after the layout and the time; returns its path
    // (empty when refused or failed, shown). No run writes over another's file.
    QString exportText();
    // The text print: the text export, then that file on the printer chosen
    // for the report (the dot-matrix printer when one is installed). No batch
    // file is run. False when refused or failed (shown).
    bool dosPrint();
    // The file the last text export wrote.
    QString lastTextFile() const { return m_lastText; }
    // The text export of the report last read, without reading it again.
    QString exportShown();
    // The file of the last text export on the report's printer (off the
    // window's thread). False when refused or failed (shown).
    bool printLastText();

public Q_SLOTS:
    void showReport();
    void exportReport();
    void printReport();

protected:
    // The report for the criteria on screen (the query with its bound values),
    // or nothing after telling the operator what is wrong.
    virtual std::optional<report::ReportLayout> prepare();
    // The read of the report's rows for the layout prepare() gave, worked off
    // the window's thread: by default the layout's query (queryRead). A form
    // that builds its rows itself gives its own, made from what it read of
    // the screen in prepare().
    virtual ReportRead reader(const report::ReportLayout &layout);

    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The report read anew for the choices on screen; null when refused (said).
    std::shared_ptr<report::Report> build(const QString &stopped);
    // The pages of the last Show or View drawn off the window's thread with the read.
    std::optional<DrawnReport> buildDrawn();
    // The text export of `report` (read already when `read` is empty) off the window's thread.
    QString writeText(std::shared_ptr<report::Report> report, ReportRead read, const QString &stopped);

    db::Database &m_db;
    QString m_exportFolder; // the session's company's, proposed; empty: the open company's
    Prepare m_prepare;
    QString m_batch = QStringLiteral("print");
    FormKit m_kit;
    QPushButton *m_show = nullptr, *m_export = nullptr, *m_print = nullptr, *m_exit = nullptr;
    QPointer<FrmMG13> m_viewer;
    QWidget *m_viewerHost = nullptr;
    bool m_viewerFull = false;
    QString m_viewerCaption;
    std::shared_ptr<report::Report> m_last;
    QString m_lastText;
};

// The file name of a run's own text export: "<name>-<yyyyMMdd-hhmmss>.txt" in
// `folder`, with "-2", "-3" ... when a file of that name is there already.
// The name is checked as a path part.
QString runTextFile(const QString &folder, const QString &name, const QDateTime &at);
// That file in `exportFolder` (a session's, Session::exportFolder), at the clock's time.
QString runTextPath(db::Database &db, const QString &name, const QString &exportFolder);
// The older forms' text export: the report as paginated text, 60 lines a
// page, in a file of this run's own (runTextPath, after the layout's name).
QString writeRunText(db::Database &db, report::Report &report, const QString &exportFolder);

} // namespace kovra::ui
