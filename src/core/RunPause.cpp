/*
 * Counts pauses per thread, so nested ones stay active until the outermost ends, and calls the
 * turn function when one is installed.
 */
#include "core/RunPause.h"

namespace kovra {

namespace {
thread_local int t_paused = 0;
} // namespace

RunPause::RunPause() { ++t_paused; }
RunPause::~RunPause() { --t_paused; }

bool RunPause::active() { return t_paused > 0; }

namespace {
void (*g_turn)() = nullptr;
} // namespace

void setTurnMeanwhile(void (*turn)()) { g_turn = turn; }

void TurnMeanwhile()
{
    if (g_turn)
        g_turn();
}

} // namespace kovra
