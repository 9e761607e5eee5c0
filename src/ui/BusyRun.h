#pragma once

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QWidget>

namespace kovra::ui {

// A run of a window's command that shows the wait pointer and takes the
// command's button out of use while it lasts, and gives both back however it
// ends (an error included). A second press while the run lasts is not taken:
// `entered()` is false and the caller returns at once.
//
//   ui::BusyRun busy(m_running, showButton);
//   if (!busy.entered())
//       return;
class BusyRun {
public:
    BusyRun(bool &running, QWidget *button = nullptr) : m_running(running), m_button(button)
    {
        if (m_running)
            return;
        m_entered = m_running = true;
        if (m_button)
            m_button->setEnabled(false);
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyRun()
    {
        if (!m_entered)
            return;
        QApplication::restoreOverrideCursor();
        if (m_button)
            m_button->setEnabled(true);
        m_running = false;
    }
    BusyRun(const BusyRun &) = delete;
    BusyRun &operator=(const BusyRun &) = delete;
    bool entered() const { return m_entered; }

private:
    bool &m_running;
    QPointer<QWidget> m_button;
    bool m_entered = false;
};

} // namespace kovra::ui
