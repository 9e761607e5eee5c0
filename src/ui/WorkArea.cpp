#include "ui/WorkArea.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QScopeGuard>
#include <QToolBar>

#include <memory>

namespace kovra::ui {

namespace work_area {

QPointer<QMdiArea> &area()
{
    static QPointer<QMdiArea> a;
    return a;
}

// The room the area's windows have: its viewport, once the area is on show
// (before that its size is not yet the one it will have).
QRect room(QMdiArea *a) { return a && a->isVisible() ? a->viewport()->rect() : QRect(); }

// What a frame adds around its window: borders and the title bar.
QSize decoration(QMdiArea *a)
{
    const int border = a->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    return {2 * border, a->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border};
}

// A window whose least size, framed, is larger than the room.
bool tooLarge(QMdiArea *a, const QWidget *window)
{
    const QRect r = room(a);
    if (r.isEmpty())
        return false;
    const QSize need = window->minimumSizeHint() + decoration(a);
    return need.width() > r.width() || need.height() > r.height();
}

// The window, scrolled inside its frame; closing the frame closes the window
// (which may refuse), and the window's title is the frame's.
class ScrolledWindow : public QScrollArea {
public:
    explicit ScrolledWindow(QWidget *window)
    {
        setObjectName(window->objectName() + QStringLiteral("Scrolled"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setWindowTitle(window->windowTitle());
        QObject::connect(window, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
        setWidget(window);
    }
    // as large as the window wants, with room for the scroll bars
    QSize sizeHint() const override
    {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        return widget() ? widget()->sizeHint().expandedTo(widget()->size()) + QSize(bar, bar) : QScrollArea::sizeHint();
    }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        if (widget() && widget()->isVisible() && !widget()->close())
            e->ignore();
        else
            e->accept();
    }
};

// A frame grows to what its window needs once the window asks for more room
// (a line shown while a run or a login waits): the layouts of a framed window
// keep no frame to their least size, and squeezed its boxes to unreadable strips.
class FrameFollowsWindow : public QObject {
public:
    FrameFollowsWindow(QMdiSubWindow *frame, QWidget *window) : QObject(frame), m_frame(frame)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            grow(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void grow(QWidget *window) const
    {
        // a scrolled window scrolls instead
        if (!m_frame || m_frame->widget() != window || m_frame->isMaximized())
            return;
        const QSize has = window->size();
        QSize need = window->minimumSizeHint().expandedTo(window->minimumSize());
        if (window->hasHeightForWidth())
            need.setHeight(std::max(need.height(), window->heightForWidth(std::max(has.width(), need.width()))));
        if (has.width() >= need.width() && has.height() >= need.height())
            return;
        m_frame->resize(m_frame->size() + need.expandedTo(has) - has);
        keepInside(m_frame);
    }

    QPointer<QMdiSubWindow> m_frame;
};

// The window itself, or its scrolled holder when it does not fit the room.
QWidget *framedPart(QMdiArea *a, QWidget *window)
{
    if (!tooLarge(a, window))
        return window;
    return new ScrolledWindow(window);
}

} // namespace work_area

QMdiSubWindow *frameOf(const QWidget *window)
{
    for (QWidget *p = window ? window->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto *frame = qobject_cast<QMdiSubWindow *>(p))
            return frame;
        if (p->isWindow())
            break;
    }
    return nullptr;
}

FocusReturn::FocusReturn()
{
    QWidget *box = QApplication::focusWidget();
    QMdiArea *area = workArea();
    QWidget *active = QApplication::activeWindow();
    // A message box is not where the keyboard goes back to (one asked
    // meanwhile gives it back itself as it goes): the window it stands over is.
    while (qobject_cast<QMessageBox *>(active)) {
        box = nullptr;
        active = active->parentWidget() ? active->parentWidget()->window() : nullptr;
    }
    if (area && (!active || active == area->window())) {
        // A box of the work area names its frame, a box of the main window
        // itself (its exchange list) the main window; a window whose box lost
        // the focus (a run that took the window out of use) is the one in
        // front. With no window in front, the main window: a message of its
        // own (Start Updation's) left the keyboard nowhere, the menus' keys
        // did nothing and typed letters reached the exchange list.
        QMdiSubWindow *frame = box ? frameOf(box) : nullptr;
        if (frame && frame->mdiArea() == area)
            m_window = frame;
        else if (box && box->window() == area->window())
            m_window = area->window();
        else if (area->activeSubWindow())
            m_window = area->activeSubWindow();
        else
            m_window = area->window();
    } else {
        m_window = box ? box->window() : active;
    }
    if (box && m_window && m_window->isAncestorOf(box))
        m_box = box;
}

namespace {

bool takesFocus(const QWidget *w)
{
    return w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// Brings a window (a frame of the work area, or a window of its own)
// forward with the keyboard in `box`, else in the box it last had, else in
// its first box that takes the keyboard; not while a modal box or a popup
// stands, which keeps it.
void giveKeyboard(QWidget *window, QWidget *box)
{
    if (!window || !window->isVisible() || !window->isEnabled() || QApplication::activeModalWidget()
        || QApplication::activePopupWidget())
        return;
    window->window()->activateWindow();
    if (auto *frame = qobject_cast<QMdiSubWindow *>(window); frame && frame->mdiArea())
        frame->mdiArea()->setActiveSubWindow(frame);
    if (!takesFocus(box))
        box = window->focusWidget();
    for (QWidget *w = window->nextInFocusChain(); !takesFocus(box) && w && w != window; w = w->nextInFocusChain())
        if (window->isAncestorOf(w) && !qobject_cast<QMdiSubWindow *>(w))
            box = w;
    if (takesFocus(box) && window->isAncestorOf(box))
        box->setFocus(Qt::OtherFocusReason);
}

} // namespace

void FocusReturn::giveBack() const { giveKeyboard(m_window.data(), m_box.data()); }

void FocusReturn::giveBackLater() const
{
    if (!m_window)
        return;
    QTimer::singleShot(0, m_window.data(), [back = *this] { back.giveBack(); });
}

void setWorkArea(QMdiArea *area) { work_area::area() = area; }

QMdiArea *workArea() { return work_area::area().data(); }

void keepInside(QMdiSubWindow *frame)
{
    const QRect room = frame ? work_area::room(frame->mdiArea()) : QRect();
    if (room.isEmpty())
        return;
    QRect r = frame->geometry();
    r.setSize(r.size().boundedTo(room.size()));
    if (r.right() > room.right())
        r.moveRight(room.right());
    if (r.bottom() > room.bottom())
        r.moveBottom(room.bottom());
    r.moveTopLeft(QPoint(std::max(r.left(), room.left()), std::max(r.top(), room.top())));
    frame->setGeometry(r);
}

QMdiSubWindow *showWindow(QWidget *window, Fit fit)
{
    QMdiArea *area = workArea();
    if (!window->isVisible() && !(frameOf(window) && frameOf(window)->mdiArea() == area)) {
        // the window it is opened from takes the focus back when it closes
        QObject::connect(window, &QObject::destroyed, [back = FocusReturn()] { back.giveBackLater(); });
    }
    if (!area) {
        window->setAttribute(Qt::WA_DeleteOnClose);
        if (!window->isWindow())
            window->setWindowFlag(Qt::Window);
        if (fit == Fit::Whole)
            window->showMaximized();
        else
            window->show();
        return nullptr;
    }
    if (QMdiSubWindow *framed = frameOf(window); framed && framed->mdiArea() == area) {
        window->show();
        framed->show();
        area->setActiveSubWindow(framed);
        giveKeyboard(framed, nullptr);
        return framed;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    QWidget *part = work_area::framedPart(area, window);
    QMdiSubWindow *frame = area->addSubWindow(part);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    new work_area::FrameFollowsWindow(frame, window);
    if (part != window)
        frame->resize(part->sizeHint() + work_area::decoration(area));
    // a window that closes itself (Exit, Esc, a dialog's OK) takes its frame with it
    QObject::connect(window, &QObject::destroyed, frame, &QWidget::close);
    if (auto *dialog = qobject_cast<QDialog *>(window))
        QObject::connect(dialog, &QDialog::finished, frame, &QWidget::close);
    if (fit == Fit::Whole && !work_area::room(area).isEmpty())
        frame->setGeometry(work_area::room(area));
    frame->show();
    keepInside(frame);
    area->setActiveSubWindow(frame);
    // The window opened has the keyboard: a viewer opened from a report
    // window (F8) left it in no box at all, and Esc did not close it.
    if (!frame->isAncestorOf(QApplication::focusWidget()))
        giveKeyboard(frame, nullptr);
    return frame;
}

QMdiSubWindow *showModalWindow(QWidget *window)
{
    if (!workArea()) {
        window->setWindowModality(Qt::ApplicationModal);
        return showWindow(window);
    }
    QMdiSubWindow *frame = showWindow(window);
    auto block = std::make_shared<WorkAreaBlock>(frame);
    QObject::connect(window, &QObject::destroyed, [block]() mutable { block.reset(); });
    return frame;
}

void showFull(QWidget *window, bool full)
{
    QWidget *w = window;
    if (QMdiSubWindow *frame = frameOf(window))
        w = frame;
    if (full)
        w->showMaximized();
    else
        w->showNormal();
}

namespace work_area {

// While a modal window keeps the menus out of use, a menu's key (Alt and the
// letter of its name: Alt+M for "&Master") that no shortcut of the window took
// reaches the window's box as a key press, and typed its letter there. It is
// nobody's text: the menus' keys do nothing while the menus are out of use.
class MenuKeysUnused : public QObject {
public:
    static void follow(int blocks)
    {
        static MenuKeysUnused *filter = nullptr;
        if (blocks > 0 && !filter) {
            filter = new MenuKeysUnused;
            qApp->installEventFilter(filter);
        } else if (blocks == 0 && filter) {
            qApp->removeEventFilter(filter);
            delete std::exchange(filter, nullptr);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !qobject_cast<QWidget *>(watched))
            return false;
        const auto *k = static_cast<QKeyEvent *>(event);
        if (!(k->modifiers() & Qt::AltModifier) || (k->modifiers() & Qt::ControlModifier))
            return false;
        auto *main = area() ? qobject_cast<QMainWindow *>(area()->window()) : nullptr;
        if (!main || !main->menuBar())
            return false;
        const QKeySequence pressed(k->keyCombination());
        for (const QAction *a : main->menuBar()->actions())
            if (QKeySequence::mnemonic(a->text()) == pressed) {
                event->accept();
                return true;
            }
        return false;
    }
};

} // namespace work_area

WorkAreaBlock::WorkAreaBlock(QWidget *kept)
{
    ++s_alive;
    work_area::MenuKeysUnused::follow(s_alive);
    QMdiArea *area = workArea();
    if (!area)
        return;
    QList<QWidget *> parts;
    if (auto *main = qobject_cast<QMainWindow *>(area->window())) {
        parts << main->menuBar();
        for (QToolBar *bar : main->findChildren<QToolBar *>())
            parts << bar;
    }
    for (QMdiSubWindow *frame : area->subWindowList())
        if (frame != kept)
            parts << frame;
    for (QWidget *w : parts)
        if (w && w->isEnabled()) {
            w->setEnabled(false);
            m_disabled << w;
        }
}

WorkAreaBlock::~WorkAreaBlock()
{
    --s_alive;
    work_area::MenuKeysUnused::follow(s_alive);
    for (const auto &w : m_disabled)
        if (w)
            w->setEnabled(true);
}

ModalFrame::ModalFrame(QDialog &dialog) : m_dialog(&dialog)
{
    QMdiArea *area = workArea();
    if (!area || !dialog.isWindow())
        return;
    m_parent = dialog.parentWidget();
    m_flags = int(dialog.windowFlags());
    QWidget *part = work_area::framedPart(area, &dialog);
    if (part != &dialog)
        m_scroll = part;
    m_frame = area->addSubWindow(part, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_frame->setAttribute(Qt::WA_DeleteOnClose, false);
    new work_area::FrameFollowsWindow(m_frame, &dialog);
    if (m_scroll)
        m_frame->resize(part->sizeHint() + work_area::decoration(area));
    m_block = new WorkAreaBlock(m_frame);
    const QRect room = work_area::room(area);
    if (!room.isEmpty()) {
        QRect r(QPoint(), m_frame->size().expandedTo(m_frame->minimumSizeHint()));
        r.moveCenter(room.center());
        m_frame->setGeometry(r);
    }
    m_frame->show();
    keepInside(m_frame);
    area->setActiveSubWindow(m_frame);
}

ModalFrame::~ModalFrame()
{
    delete m_block;
    const auto giveBack = qScopeGuard([this] { m_back.giveBack(); });
    if (!m_frame)
        return;
    if (m_dialog && frameOf(m_dialog) == m_frame) {
        if (auto *scroll = qobject_cast<QScrollArea *>(m_scroll.data()))
            scroll->takeWidget();
        else
            m_frame->setWidget(nullptr);
        m_dialog->setParent(m_parent, Qt::WindowFlags(m_flags));
    }
    delete m_frame.data();
}

} // namespace kovra::ui
