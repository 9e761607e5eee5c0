#pragma once

#include <QString>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::app {

// The program's version, major.minor.revision without leading zeros.
QString AppVersion();
// "CurrencY KovrA Ver 1.0.0": the caption of the main window and the login.
QString programCaption();

// One tick of the banner: the first character moves to the end.
QString bannerTick(const QString &text);

// True when the batch time (hours, minutes and seconds separated by ":")
// matches the clock boxes' hours, minutes and seconds.
bool batchTimeDue(const QString &batchTime, const QString &hours, const QString &minutes, const QString &seconds);

// The newest bill-deletion row of CURRENT_STATUS as the status-bar notice and
// its long form for the about panel; both empty when there is none.
struct BillNotice {
    QString panel;
    QString label;
};
BillNotice billDeletionNotice(db::Database &db);

// A colour stored as "&H" hexadecimal or as a decimal number, red in the
// lowest byte, or a system colour (the top bit set) from the desktop's
// palette; returned as 0xRRGGBB. Nothing for unreadable text.
std::optional<unsigned> parseStoredColour(const QString &text);

} // namespace kovra::app
