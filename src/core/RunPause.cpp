#include "core/RunPause.h"

#include <QCoreApplication>

namespace kovra {

namespace {
thread_local int t_paused = 0;
} // namespace

RunPause::RunPause() { ++t_paused; }
RunPause::~RunPause() { --t_paused; }

bool RunPause::active() { return t_paused > 0; }

void PaintMeanwhile()
{
    const RunPause paused;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace kovra
