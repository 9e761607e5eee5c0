#pragma once

#include "report/Report.h"
#include "ui/FormKit.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <memory>

class QLabel;
class QPdfDocument;
class QPdfView;
class QStackedWidget;

namespace kovra::ui {

// A report with its pages drawn, for a viewer to show: the drawing (the heavy
// part of showing a report) needs no window, so a run off the window's
// thread does it (drawReport), and the viewer only opens the file.
struct DrawnReport {
    std::shared_ptr<report::Report> report;
    std::shared_ptr<QTemporaryDir> folder; // holds the pages while a viewer shows them
    QString pages;                         // the PDF; empty for a report without rows
};
// Draws the pages of a report (none for a report without rows) into a
// folder of their own; `progress` counts pages. Throws as Report::exportPdf.
DrawnReport drawReport(std::shared_ptr<report::Report> report, const report::Progress &progress = {});

// The report viewer: a maximised window of its own (not a child of the main
// window) showing the rendered pages in `CRV`, with page navigation and zoom,
// and the menu "Options" with "Print" (Ctrl+P) and the exports (PDF, Excel,
// CSV, text). A report without rows says so instead of showing an empty page.
//
//   auto report = report::Report::run(db, layout);
//   FrmMG13::showReport(report, QStringLiteral("Trial Balance"));
//
// A window's report is read and drawn off the window's thread (ui::viewReport
// in ReportForm.h), and the viewer shows what was drawn. The viewer's print
// and exports work off the window's thread too, through its kit: its line
// says what they do, and its ways out ask.
class FrmMG13 : public QMainWindow {
    Q_OBJECT

public:
    explicit FrmMG13(std::shared_ptr<report::Report> report, QWidget *parent = nullptr);
    ~FrmMG13() override;

    // A new viewer with the caption, shown maximised; it deletes itself when closed.
    // Returns null when the operator cancelled the rendering.
    static FrmMG13 *showReport(std::shared_ptr<report::Report> report, const QString &caption);
    // The same for a report whose pages are drawn already.
    static FrmMG13 *showReport(DrawnReport drawn, const QString &caption);
    // A viewer laid into `host` (a widget with a layout) in place of
    // `previous`, which is deleted, then rendered and shown.
    static FrmMG13 *showIn(QWidget *host, std::shared_ptr<report::Report> report, FrmMG13 *previous);
    static FrmMG13 *showIn(QWidget *host, DrawnReport drawn, FrmMG13 *previous);

    const report::Report &report() const { return *m_report; }
    // Renders the pages; false when the operator cancelled.
    bool render();
    // Opens pages drawn for this viewer's report.
    void load(DrawnReport drawn);
    int pageCount() const;
    int currentPage() const; // from 0
    void goToPage(int page);
    qreal zoom() const;
    void setZoom(qreal factor);

    // Exports the shown report by the file's suffix (.pdf, .xlsx, .csv, .txt),
    // off the window's thread; tells the operator the outcome.
    bool exportTo(const QString &path);
    FormKit &kit() { return m_kit; }

public Q_SLOTS:
    void print();
    void exportAs(); // asks for the file

private:
    void updatePageLabel();

    std::shared_ptr<report::Report> m_report;
    FormKit m_kit;
    DrawnReport m_drawn;
    QStackedWidget *m_stack = nullptr;
    QPdfView *m_view = nullptr;
    QPdfDocument *m_document = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_page = nullptr;
    QList<QAction *> m_needPages;
};

} // namespace kovra::ui
