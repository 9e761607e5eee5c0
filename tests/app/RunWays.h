#pragma once

#include "core/Messages.h"
#include "ui/FormKit.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace kovra::test {

// A way out of a run's window, taken the moment the window's run works off
// its thread and its line says what it does: `take` takes it. What the
// line said then, whether the pointer was busy and what was asked at once,
// while the run still worked, are kept. `afterwards` is called at every tick
// after the way was taken, while the run works (a stand-in's run let go).
class WayOutDuringRun {
public:
    WayOutDuringRun(QObject *context, ui::FormKit &kit, const RecordingMessages &rec, std::function<void()> take,
                    std::function<void()> afterwards = {})
        : m_kit(&kit)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, context, [this, &rec, take = std::move(take), afterwards = std::move(afterwards)] {
            if (!m_kit || !m_kit->isWorking())
                return;
            if (pressed) {
                if (afterwards)
                    afterwards();
                return;
            }
            auto *label = m_kit->form()->findChild<QLabel *>(QStringLiteral("DayWait"));
            if (!label || !label->isVisible())
                return;
            line = label->text();
            busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
            pressed = true;
            take();
            askedWhileWorking = rec.shown.isEmpty() || !m_kit || !m_kit->isWorking() ? QString() : rec.last();
        });
        m_timer.start();
    }
    void stop() { m_timer.stop(); }

    bool pressed = false;
    bool busy = false;
    QString line;
    QString askedWhileWorking;

private:
    QPointer<ui::FormKit> m_kit;
    QTimer m_timer;
};

} // namespace kovra::test
