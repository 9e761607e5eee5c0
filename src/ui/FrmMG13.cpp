/*
 * Draws a report to a PDF in a temporary folder and shows that file in a window with page, zoom,
 * print and export actions. Drawing and showing are separate steps: one path does both in turn,
 * the other takes pages drawn beforehand. The folder travels with the drawn pages and has to
 * outlive the document that reads from it. Printing and exporting work from the report itself, not
 * from the PDF, and an empty report shows a label in place of pages.
 */
#include "ui/FrmMG13.h"
#include "ui/ReportForm.h"

#include "common/ShowError.h"
#include "core/Messages.h"
#include "report/PagedRenderer.h"
#include "ui/ExportFile.h"
#include "ui/FormRegistry.h"
#include "ui/ReportPrinting.h"
#include "ui/ReportProgress.h"
#include "ui/WorkArea.h"

#include <QApplication>
#include <QLayout>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kovra::ui {

// The path is filled in only after the export has returned, so an empty one means that nothing was
// drawn. The shared folder keeps the file on disk until the last copy of the result is gone. What
// the export throws, a cancel included, goes to the caller.
DrawnReport drawReport(std::shared_ptr<report::Report> report, const report::Progress &progress)
{
    DrawnReport drawn{std::move(report), std::make_shared<QTemporaryDir>(), QString()};
    if (drawn.report->isEmpty())
        return drawn;
    if (!drawn.folder->isValid())
        throw std::runtime_error(QStringLiteral("The report's pages cannot be drawn: %1").arg(drawn.folder->errorString()).toStdString());
    const QString path = drawn.folder->filePath(QStringLiteral("report.pdf"));
    drawn.report->exportPdf(path, progress);
    drawn.pages = path;
    return drawn;
}

FrmMG13::FrmMG13(std::shared_ptr<report::Report> report, QWidget *parent)
    : QMainWindow(parent), m_report(std::move(report)), m_kit(this, QString())
{
    setObjectName(QStringLiteral("FrmMG13"));
    // Closing the window deletes it, so a pointer handed out by showReport is good only while the
    // window is open.
    setAttribute(Qt::WA_DeleteOnClose);

    m_stack = new QStackedWidget(this);
    m_view = new QPdfView(m_stack);
    m_view->setObjectName(QStringLiteral("CRV"));
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_document = new QPdfDocument(this);
    m_view->setDocument(m_document);
    m_empty = new QLabel(ReportProgress::noRecordsText(), m_stack);
    m_empty->setObjectName(QStringLiteral("lblNoRecords"));
    m_empty->setAlignment(Qt::AlignCenter);
    // The pages, or the word that there are none, take the keyboard: with
    // nothing in the viewer to take it, its keys (Esc) did nothing.
    m_empty->setFocusPolicy(Qt::StrongFocus);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_empty);
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stack, 1);
    setCentralWidget(central);
    // the line of a print or an export at work, under the pages
    m_kit.build();

    QMenu *options = menuBar()->addMenu(QStringLiteral("Options"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    QAction *print = options->addAction(QStringLiteral("Print"), this, &FrmMG13::print);
    print->setObjectName(QStringLiteral("mnuPrint"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    QAction *exportAct = options->addAction(QStringLiteral("Export"), this, &FrmMG13::exportAs);
    exportAct->setObjectName(QStringLiteral("mnuExport"));
    options->addSeparator();
    QAction *close = options->addAction(QStringLiteral("Close"), this, &QWidget::close);
    close->setShortcut(QKeySequence(Qt::Key_Escape));

    QToolBar *bar = addToolBar(QStringLiteral("Pages"));
    bar->setObjectName(QStringLiteral("tbPages"));
    bar->setMovable(false);
    // Each action made here also joins m_needPages, the list that load switches on or off with the
    // report's pages.
    auto add = [&](const QString &text, const QString &name, const QKeySequence &key, auto slot) {
        QAction *a = bar->addAction(text, this, slot);
        a->setObjectName(name);
        a->setShortcut(key);
        m_needPages << a;
        return a;
    };
    add(QStringLiteral("First"), QStringLiteral("actFirst"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { goToPage(0); });
    add(QStringLiteral("Previous"), QStringLiteral("actPrevious"), QKeySequence(Qt::Key_PageUp),
        [this] { goToPage(currentPage() - 1); });
    m_page = new QLabel(bar);
    m_page->setObjectName(QStringLiteral("lblPage"));
    bar->addWidget(m_page);
    add(QStringLiteral("Next"), QStringLiteral("actNext"), QKeySequence(Qt::Key_PageDown),
        [this] { goToPage(currentPage() + 1); });
    add(QStringLiteral("Last"), QStringLiteral("actLast"), QKeySequence(Qt::CTRL | Qt::Key_End),
        [this] { goToPage(pageCount() - 1); });
    bar->addSeparator();
    add(QStringLiteral("Zoom In"), QStringLiteral("actZoomIn"), QKeySequence::ZoomIn, [this] { setZoom(zoom() * 1.25); });
    add(QStringLiteral("Zoom Out"), QStringLiteral("actZoomOut"), QKeySequence::ZoomOut, [this] { setZoom(zoom() / 1.25); });
    add(QStringLiteral("Page Width"), QStringLiteral("actFitWidth"), QKeySequence(),
        [this] { m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth); });
    add(QStringLiteral("Whole Page"), QStringLiteral("actFitPage"), QKeySequence(),
        [this] { m_view->setZoomMode(QPdfView::ZoomMode::FitInView); });
    // Close stays out of the list, so that a viewer without pages can still be left by menu or
    // Esc.
    m_needPages << print << exportAct;

    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this] { updatePageLabel(); });
}

FrmMG13::~FrmMG13()
{
    // The view and the document are child objects, deleted only after the members, and so after
    // m_drawn may have removed its folder. Letting go of the file here means it is no longer open
    // when that happens.
    m_view->setDocument(nullptr);
    m_document->close();
}

// False means cancelled: load is not reached, and what the viewer showed before stays. Any other
// failure leaves as an exception.
bool FrmMG13::render()
{
    DrawnReport drawn;
    try {
        ReportProgress progress(this, QStringLiteral("Preparing the report..."));
        drawn = drawReport(m_report, progress.callback());
    } catch (const report::Cancelled &) {
        return false;
    }
    load(std::move(drawn));
    return true;
}

void FrmMG13::load(DrawnReport drawn)
{
    // Closed before m_drawn is replaced: the assignment may drop the last hold on the old folder
    // and delete the file the document was reading.
    m_document->close();
    m_drawn = std::move(drawn);
    // Judged by the viewer's own report, so the pages passed in must have been drawn from that
    // same report.
    const bool empty = m_report->isEmpty();
    m_stack->setCurrentWidget(empty ? static_cast<QWidget *>(m_empty) : m_view);
    for (QAction *a : m_needPages)
        a->setEnabled(!empty);
    if (!empty && m_document->load(m_drawn.pages) != QPdfDocument::Error::None)
        throw std::runtime_error("The rendered report could not be opened.");
    updatePageLabel();
}

FrmMG13 *FrmMG13::showIn(QWidget *host, std::shared_ptr<report::Report> report, FrmMG13 *previous)
{
    if (previous)
        previous->deleteLater();
    auto *viewer = new FrmMG13(std::move(report), host);
    // A main window is a top-level window even when it has a parent; this flag makes it a plain
    // child that the host's layout can place. The host must already have a layout.
    viewer->setWindowFlags(Qt::Widget);
    host->layout()->addWidget(viewer);
    viewer->render();
    viewer->show();
    return viewer;
}

FrmMG13 *FrmMG13::showIn(QWidget *host, DrawnReport drawn, FrmMG13 *previous)
{
    if (previous)
        previous->deleteLater();
    // The viewer takes its own share of the report here, which leaves `drawn` whole to be moved
    // into load below.
    auto *viewer = new FrmMG13(drawn.report, host);
    viewer->setWindowFlags(Qt::Widget);
    host->layout()->addWidget(viewer);
    viewer->load(std::move(drawn));
    viewer->show();
    return viewer;
}

FrmMG13 *FrmMG13::showReport(DrawnReport drawn, const QString &caption)
{
    auto *viewer = new FrmMG13(drawn.report);
    viewer->setWindowTitle(caption);
    try {
        viewer->load(std::move(drawn));
    } catch (...) {
        // Without a parent and not yet shown, the viewer would be deleted by nobody else.
        delete viewer;
        throw;
    }
    ui::showWindow(viewer, ui::Fit::Whole);
    return viewer;
}

// Returns null when the operator cancels the drawing, so callers have to check before using the
// viewer.
FrmMG13 *FrmMG13::showReport(std::shared_ptr<report::Report> report, const QString &caption)
{
    auto *viewer = new FrmMG13(std::move(report));
    viewer->setWindowTitle(caption);
    try {
        if (!viewer->render()) {
            delete viewer;
            return nullptr;
        }
    } catch (...) {
        delete viewer;
        throw;
    }
    // The viewer fills the main window's work area, framed and movable, under
    // the menu bar; on its own (no main window), maximised.
    ui::showWindow(viewer, ui::Fit::Whole);
    return viewer;
}

int FrmMG13::pageCount() const { return m_report->isEmpty() ? 0 : m_document->pageCount(); }

int FrmMG13::currentPage() const { return m_view->pageNavigator()->currentPage(); }

void FrmMG13::goToPage(int page)
{
    // Without pages the upper bound below would be -1, under the lower one, which std::clamp does
    // not allow.
    if (pageCount() == 0)
        return;
    // Lets Previous and Next ask blindly: of 5 pages, -1 becomes 0 and 5 becomes 4.
    page = std::clamp(page, 0, pageCount() - 1);
    m_view->pageNavigator()->jump(page, QPointF(), m_view->pageNavigator()->currentZoom());
    updatePageLabel();
}

qreal FrmMG13::zoom() const { return m_view->zoomFactor(); }

void FrmMG13::setZoom(qreal factor)
{
    // In the fitting modes the view works out its scale from its own size, so the factor counts
    // only in custom mode.
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    // A step from 7.0 asks for 8.75 and gets 8.0.
    m_view->setZoomFactor(std::clamp(factor, 0.1, 8.0));
}

void FrmMG13::updatePageLabel()
{
    const int n = pageCount();
    // The navigator counts from 0, so index 0 of 5 reads "Page 1 of 5".
    m_page->setText(n == 0 ? QString() : QStringLiteral(" Page %1 of %2 ").arg(currentPage() + 1).arg(n));
}

bool FrmMG13::exportTo(const QString &path) { return ExportReportTo(this, *m_report, path); }

void FrmMG13::exportAs()
{
    if (!m_report->isEmpty())
        ExportReport(this, *m_report, QStringLiteral(".pdf"));
}

void FrmMG13::print()
{
    if (m_report->isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    choosePrinter(printer, m_report->layout());
    // Set before the dialog opens, so that it starts from the report's paper and orientation.
    printer.setPageLayout(m_report->layout().pageLayout());
    QPrintDialog dialog(&printer, this);
    if (runModal(dialog) != QDialog::Accepted)
        return;
    // The pages go to the printer off the window's thread, which keeps the
    // dialog's printer until they are sent.
    m_kit.guarded([&] { printOffThread(m_kit, printer, m_report); });
}

} // namespace kovra::ui
