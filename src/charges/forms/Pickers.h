#pragma once

#include <QString>

class QWidget;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class FormKit;
}

namespace kovra::charges {

// The pickers of other parts of the program, opened by the name they are
// registered under ("clienthelp", "symbolhelp"); the code picked is read from
// the picker's property of that name ("v_client", "V_symbol"). Empty when no
// such picker is linked in or nothing was picked.
QString pickFrom(Session &session, QWidget *parent, const QString &picker, const char *property);
bool pickerAvailable(const QString &picker);

// Puts the picked code into the form's box; a picker closed without a choice
// leaves the box as it was. Returns what was picked (empty for no choice).
QString pickInto(ui::FormKit &kit, const QString &box, Session &session, QWidget *parent, const QString &picker,
                 const char *property);

} // namespace kovra::charges
