#pragma once

#include "core/Messages.h"

class QWidget;

namespace kovra::ui {

// Messages shown as modal message boxes over the active window.
class MessageBoxes : public Messages {
public:
    void show(const QString &text, const QString &title, Icon icon) override;
    bool ask(const QString &text, const QString &title) override;
};

} // namespace kovra::ui
