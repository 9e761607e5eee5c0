#pragma once

#include <QList>
#include <QPointer>

class QDialog;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace kovra::ui {

// The main window's area of windows. Every window of the program opens in it
// as a framed subwindow: below the menu bar and toolbar, above the status bar,
// movable by its title bar whether or not the desktop has a window manager,
// and no larger than the area (a window that cannot be made that small
// scrolls inside its frame). The main window names its area once; without
// one (a window made on its own, as the tests make them) a window opens as a
// window of its own.
void setWorkArea(QMdiArea *area);
QMdiArea *workArea();

enum class Fit {
    AsMade, // the window's own size, made smaller where the area is smaller
    Whole,  // the whole area (a report viewer)
};

// Shows a window beside the others in the work area and returns its frame: a
// window already framed there is brought forward; a new one is deleted when it
// closes, and its frame with it. Without a work area the window is shown on
// its own and the frame is null.
QMdiSubWindow *showWindow(QWidget *window, Fit fit = Fit::AsMade);
// The same for a window that keeps the rest of the main window out of use
// until it closes (without a work area: an application-modal window).
QMdiSubWindow *showModalWindow(QWidget *window);
// "Full Screen" of a window: its frame fills the work area, or is as before.
void showFull(QWidget *window, bool full);

// The frame of the work area that holds a window; null when it is not in one.
QMdiSubWindow *frameOf(const QWidget *window);

// Moves and shrinks a frame to lie inside the work area (a frame whose window
// cannot be made that small keeps its least size).
void keepInside(QMdiSubWindow *frame);

// While it lives, the rest of the main window takes no input: its menus, its
// toolbars and every window of the area but `kept`. What it took out of use it
// gives back, and nothing else.
class WorkAreaBlock {
public:
    explicit WorkAreaBlock(QWidget *kept);
    ~WorkAreaBlock();
    // A block lives: a modal window is open.
    static bool any() { return s_alive > 0; }
    WorkAreaBlock(const WorkAreaBlock &) = delete;
    WorkAreaBlock &operator=(const WorkAreaBlock &) = delete;

private:
    QList<QPointer<QWidget>> m_disabled;
    static inline int s_alive = 0;
};

// Where the operator is: the window in front (a frame of the work area, or a
// window of its own) and the box in it that has the focus. A message box, a
// dialog or a window opened from there gives it back as it closes, so that
// the window's keys (Esc, F9 ...) work again without a click. A window
// closed meanwhile, or out of use behind a modal one, is left alone.
class FocusReturn {
public:
    FocusReturn(); // where the focus is now
    void giveBack() const;
    // Once the events in hand are done (a frame that closes has been taken
    // out of the area, which activates a window of its own choosing).
    void giveBackLater() const;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_box;
};

// A modal dialog run inside the work area: while it lives the dialog is the
// window of a frame of its own, centred in the area, and the rest of the main
// window is blocked; afterwards the dialog is given back to its parent.
class ModalFrame {
public:
    explicit ModalFrame(QDialog &dialog);
    ~ModalFrame();
    ModalFrame(const ModalFrame &) = delete;
    ModalFrame &operator=(const ModalFrame &) = delete;

private:
    QPointer<QDialog> m_dialog;
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_scroll;
    int m_flags = 0;
    QPointer<QMdiSubWindow> m_frame;
    WorkAreaBlock *m_block = nullptr;
    FocusReturn m_back;
};

} // namespace kovra::ui
