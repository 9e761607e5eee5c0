#pragma once

namespace kovra {
struct Session;
}

namespace kovra::masters {

// "Update GSTStateCode": the GST state set-up on the session's company, its
// done text, and GST.CSV (in the program folder) opened in the desktop's
// editor for the operator to complete.
void runGstStateSetup(Session &session);

} // namespace kovra::masters
