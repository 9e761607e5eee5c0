#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kovra::ui {

// While a run waits for a day another operator holds, its windows paint and
// the operator may take a way out (Esc or the Exit button of the waiting
// window, its frame's close button, LOG OUT and Exit of the main window), but
// nothing else: no other run or window may reach the waiting run's open
// transaction. The gate lets through what the operator does only to those
// ways out, to the boxes that ask about them, and to the widgets that refuse
// by themselves what cannot be done while a run waits (the main window's
// menus and its LOG OUT). A key typed meanwhile reaches none of them but Esc
// in the waiting window, an exit button and a box that asks.
class WaitGate : public QObject {
    Q_OBJECT

public:
    // The events of one step of a wait, delivered through the gate.
    // `waiting` is the waiting window; `exits` its exit buttons. With
    // `escape`, Esc pressed anywhere in `waiting`'s window (a run of the
    // main window itself, whose windows Esc would close) goes to it instead.
    static void processEvents(QWidget *waiting, const QList<QPointer<QWidget>> &exits,
                              const std::function<void()> &escape = {});
    // A run of this thread's windows waits for its day, or lets its windows
    // paint in its middle (TurnMeanwhile): what the event loop delivers
    // meanwhile starts nothing and asks nothing modally.
    static bool active();
    // A box that asks while a run waits: what is done to it gets through.
    static void allowWindow(QWidget *window);
    // A widget (with the popup menus the pointer opens from it) whose clicks
    // get through every wait, not the keys typed to it: it refuses by itself
    // what cannot be done meanwhile (see active()).
    static void allowAlways(QWidget *widget);
    // A modal box or window about to run its own loop while a run waits
    // (the box runners call it). What the gate lets run may never leave the
    // operator a window that takes no input, whose loop would never end,
    // nor the run under it: it is let through. It holds the run all the same,
    // its transaction open, under a question the run did not ask: a fault of
    // the caller, which asks meanwhile (Messages::askMeanwhile) or waits for
    // the run; said on the standard error.
    static void openedModally(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool passes(QObject *target, QEvent *event) const;

    // Esc for `escape`: true when the event is taken by it.
    bool escapes(QObject *target, QEvent *event) const;

    QPointer<QWidget> m_waiting;
    QList<QPointer<QWidget>> m_exits;
    std::function<void()> m_escape;
};

} // namespace kovra::ui
