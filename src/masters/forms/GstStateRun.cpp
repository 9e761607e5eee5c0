/*
 * Runs the GST state set-up under a wait cursor, then shows its result text and opens the
 * resulting file.
 */
#include "masters/forms/GstStateRun.h"

#include "masters/GstSetup.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "ui/FormRegistry.h"

#include <QGuiApplication>

namespace kovra::masters {

void runGstStateSetup(Session &session)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    GstStateSetupResult r;
    try {
        r = setupGstStates(session.db(), session.workFolder());
    } catch (...) {
        // Qt stacks override cursors, so the one set above must be taken off here as well before
        // the error goes on.
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    Messages::current().information(gstStateSetupDone(r));
    ui::OpenAndExporeFile(r.file);
}

} // namespace kovra::masters
