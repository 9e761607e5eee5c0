#pragma once

#include <QString>

class QWidget;

namespace kovra {
struct Session;
}

namespace kovra::ui {
class FormKit;
}

namespace kovra::margin {

// What both posting windows share: the control account of the chosen
// exchange, the proposals of the dates, and the "MARGIN CHECK" menu item.
void loadControlAccount(ui::FormKit &kit, Session &session);
void proposeDates(ui::FormKit &kit, Session &session);
void addMarginCheckItem(ui::FormKit &kit, Session &session);

} // namespace kovra::margin
