#pragma once

#include "report/Report.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <memory>

class QLabel;
class QPdfDocument;
class QPdfView;
class QStackedWidget;

namespace kovra::ui {

// The report viewer: a maximised window of its own (not a child of the main
// window) showing the rendered pages in `CRV`, with page navigation and zoom,
// and the menu "Options" with "Print" (Ctrl+P) and the exports (PDF, Excel,
// CSV, text). A report without rows says so instead of showing an empty page.
//
//   auto report = report::Report::run(db, layout);
//   FrmMG13::showReport(report, QStringLiteral("Trial Balance"));
class FrmMG13 : public QMainWindow {
    Q_OBJECT

public:
    explicit FrmMG13(std::shared_ptr<report::Report> report, QWidget *parent = nullptr);
    ~FrmMG13() override;

    // A new viewer with the caption, shown maximised; it deletes itself when closed.
    // Returns null when the operator cancelled the rendering.
    static FrmMG13 *showReport(std::shared_ptr<report::Report> report, const QString &caption);
    // A viewer laid into `host` (a widget with a layout) in place of
    // `previous`, which is deleted, then rendered and shown.
    static FrmMG13 *showIn(QWidget *host, std::shared_ptr<report::Report> report, FrmMG13 *previous);

    const report::Report &report() const { return *m_report; }
    // Renders the pages; false when the operator cancelled.
    bool render();
    int pageCount() const;
    int currentPage() const; // from 0
    void goToPage(int page);
    qreal zoom() const;
    void setZoom(qreal factor);

    // Exports the shown report by the file's suffix (.pdf, .xlsx, .csv, .txt),
    // with progress; tells the operator the outcome.
    bool exportTo(const QString &path);

public Q_SLOTS:
    void print();
    void exportAs(); // asks for the file

private:
    void updatePageLabel();

    std::shared_ptr<report::Report> m_report;
    QTemporaryDir m_dir;
    QStackedWidget *m_stack = nullptr;
    QPdfView *m_view = nullptr;
    QPdfDocument *m_document = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_page = nullptr;
    QList<QAction *> m_needPages;
};

} // namespace kovra::ui
