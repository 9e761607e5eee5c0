#pragma once

namespace kovra {

// A run of this thread that lets the event loop turn in its middle (to
// paint its windows, or while it waits for what another session holds)
// marks the turn with a RunPause. What the loop delivers meanwhile (a
// timer's work, a window closed by the window system) must start nothing and
// ask nothing modally: it would reach the run's open transaction, and a box
// it showed would hold the run under a question the run did not ask.
class RunPause {
public:
    RunPause();
    ~RunPause();
    RunPause(const RunPause &) = delete;
    RunPause &operator=(const RunPause &) = delete;

    // A run of this thread is paused in the event loop now.
    static bool active();
};

// One turn of the event loop in the middle of a run of this thread that
// waits for something outside (a print batch): the windows paint, the
// clocks go on, and of the operator's input only what reaches the ways out
// gets through (the window layer's gate, ui/WaitGate), each asking at once;
// what the loop delivers meanwhile sees RunPause::active(). Without a
// window layer, nothing turns.
void TurnMeanwhile();
// The window layer's turn (WaitGate installs it).
void setTurnMeanwhile(void (*turn)());

} // namespace kovra
