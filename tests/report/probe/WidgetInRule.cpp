// A rule that reaches for a window. Built as a rule target by the test
// rules_cannot_reach_a_window, which passes only when this fails to build
// for that reason.
#include <QtWidgets/QWidget>

int probeWindow()
{
    QWidget w;
    return w.width();
}
