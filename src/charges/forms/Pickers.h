#pragma once

#include <QString>

class QWidget;

namespace kovra {
struct Session;
}

namespace kovra::charges {

// The pickers of other parts of the program, opened by the name they are
// registered under ("clienthelp", "symbolhelp"); the code picked is read from
// the picker's property of that name ("v_client", "V_symbol"). Empty when no
// such picker is linked in or nothing was picked.
QString pickFrom(Session &session, QWidget *parent, const QString &picker, const char *property);
bool pickerAvailable(const QString &picker);

} // namespace kovra::charges
