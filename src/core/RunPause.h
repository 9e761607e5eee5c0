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

// Lets the windows paint and the clocks go on in the middle of a run; the
// operator's input waits for the run's end, and what the loop delivers
// meanwhile sees RunPause::active().
void PaintMeanwhile();

} // namespace kovra
