#include "ui/WaitGate.h"

#include "core/RunPause.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QWindow>

namespace kovra::ui {

namespace {

WaitGate *g_gate = nullptr;

// A run's wait for something outside turns through the gate, no window waiting.
const bool g_turnInstalled = [] {
    setTurnMeanwhile([] { WaitGate::processEvents(nullptr, {}); });
    return true;
}();
QList<QPointer<QWidget>> g_windows; // boxes asking meanwhile
QList<QPointer<QWidget>> g_always;

bool isInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

bool within(const QList<QPointer<QWidget>> &widgets, const QWidget *w)
{
    for (const QPointer<QWidget> &p : widgets)
        if (p && (p == w || p->isAncestorOf(w)))
            return true;
    return false;
}

// A popup menu the pointer opened from one of the widgets that always get
// through (the main window's menus): what is done in it gets through.
bool menuOfAllowed(const QWidget *w)
{
    if (!qobject_cast<const QMenu *>(w))
        return false;
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (within(g_always, p))
            return true;
        if (!qobject_cast<const QMenu *>(p))
            return false;
    }
    return false;
}

bool isKey(QEvent::Type t)
{
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// The events of the window system that move the focus to where they land.
bool isPress(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

// The widget of a top-level window that a pointer's event lands on.
QWidget *widgetUnder(const QWindow *window, QEvent *event)
{
    QWidget *top = nullptr;
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    for (QWidget *t : tops)
        if (t->windowHandle() == window) {
            top = t;
            break;
        }
    if (!top)
        return nullptr;
    if (QWidget *grabber = QWidget::mouseGrabber())
        return grabber;
    QPointF at;
    if (event->isPointerEvent() && !static_cast<QPointerEvent *>(event)->points().isEmpty())
        at = static_cast<QPointerEvent *>(event)->points().constFirst().position();
    QWidget *child = top->childAt(at.toPoint());
    return child ? child : top;
}

} // namespace

void WaitGate::processEvents(QWidget *waiting, const QList<QPointer<QWidget>> &exits, const std::function<void()> &escape)
{
    WaitGate gate;
    gate.m_waiting = waiting;
    gate.m_exits = exits;
    gate.m_escape = escape;
    const QScopedValueRollback<WaitGate *> current(g_gate, &gate);
    const RunPause paused;
    QCoreApplication::instance()->installEventFilter(&gate);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&gate);
}

bool WaitGate::active() { return RunPause::active(); }

void WaitGate::allowWindow(QWidget *window)
{
    g_windows.removeAll(nullptr);
    g_windows << window;
}

void WaitGate::allowAlways(QWidget *widget)
{
    g_always.removeAll(nullptr);
    g_always << widget;
}

void WaitGate::openedModally(QWidget *window)
{
    if (!active())
        return;
    allowWindow(window);
    const auto *box = qobject_cast<const QMessageBox *>(window);
    qWarning().noquote() << QStringLiteral("A modal window opened while a run waits holds the run: %1")
                                .arg(box ? box->text() : window->windowTitle());
}

bool WaitGate::eventFilter(QObject *watched, QEvent *event)
{
    if (!isInput(event->type()))
        return false;
    if (escapes(watched, event)) {
        event->accept();
        return true;
    }
    if (passes(watched, event))
        return false;
    event->accept();
    return true;
}

bool WaitGate::escapes(QObject *target, QEvent *event) const
{
    if (!m_escape || !m_waiting)
        return false;
    const QEvent::Type t = event->type();
    if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
        return false;
    const auto *k = static_cast<QKeyEvent *>(event);
    const auto *w = qobject_cast<QWidget *>(target);
    // (a box that asks meanwhile takes its own Esc)
    if (k->key() != Qt::Key_Escape || !w || w->window() != m_waiting->window() || within(g_windows, w) || within(g_windows, w->window()))
        return false;
    if (t == QEvent::KeyPress && !k->isAutoRepeat())
        m_escape();
    return true;
}

bool WaitGate::passes(QObject *target, QEvent *event) const
{
    if (const auto *window = qobject_cast<const QWindow *>(target)) {
        // What the window system sends reaches the top-level window first,
        // which hands it on to a widget. A press gives that widget the focus
        // before the widget's own events are filtered, and a box losing the
        // focus may run what its leaving starts: a press is judged here, by
        // the widget under it; the rest is judged at the widget.
        if (!isPress(event->type()))
            return true;
        QWidget *under = widgetUnder(window, event);
        return under && passes(under, event);
    }
    const auto *w = qobject_cast<QWidget *>(target);
    if (!w)
        return false; // a shortcut's action: no button's key while a run waits
    // (a dialog framed in the work area is no window of its own)
    if (within(g_windows, w) || within(g_windows, w->window()) || menuOfAllowed(w))
        return true;
    // The exit buttons and the ways out that stand always (the main window's
    // menus, LOG OUT) are the pointer's: a key typed meanwhile (ahead of the
    // run's end) presses no button and opens no menu nor list of theirs.
    const bool key = isKey(event->type());
    if (within(m_exits, w) || within(g_always, w))
        return !key;
    if (!m_waiting)
        return false;
    // Esc in the waiting window asks, as every way out of it does.
    if (key) {
        if (event->type() == QEvent::Shortcut || event->type() == QEvent::InputMethod)
            return false;
        const auto *k = static_cast<QKeyEvent *>(event);
        return k->key() == Qt::Key_Escape && (w == m_waiting || m_waiting->isAncestorOf(w));
    }
    // The frame's own buttons (close) belong to the frame, not to the window in it.
    return qobject_cast<const QMdiSubWindow *>(w) && w->isAncestorOf(m_waiting);
}

} // namespace kovra::ui
