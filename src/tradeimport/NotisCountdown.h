#pragma once

#include <QString>

namespace kovra::tradeimport {

// The countdown of the unattended Admin NOTIS import: the seconds until the
// next import, one less at every tick, set again from the minutes between
// imports after each import.
class NotisCountdown {
public:
    // The minutes between imports in whole seconds, rounded half to even
    // (0.5 gives 30); 0 for a text that is no number above 0, which sets no
    // countdown.
    static int secondsOf(const QString &minutes);

    enum class Tick {
        Wait,   // the countdown runs on
        Import, // it reached 0: the import is due, then reload()
        Off,    // no countdown is set: the unattended import stops
    };
    Tick tick();
    // Sets the countdown from the minutes; false when they set none.
    bool reload(const QString &minutes);
    int seconds() const { return m_seconds; }
    bool set() const { return m_seconds > 0; }

private:
    int m_seconds = 0;
};

} // namespace kovra::tradeimport
