#pragma once

#include "core/Messages.h"

class QWidget;

class QMessageBox;

namespace kovra::ui {

// Makes a message box at least as wide as its title (and the window's buttons).
void widenForTitle(QMessageBox &box);

// Messages shown as modal message boxes over the active window.
class MessageBoxes : public Messages {
public:
    void show(const QString &text, const QString &title, Icon icon) override;
    bool ask(const QString &text, const QString &title, Answers answers = Answers::YesNo) override;
    // A box that is not modal: the run it asks about goes on meanwhile.
    Withdraw askMeanwhile(const QString &text, const QString &title, std::function<void(bool yes)> answered) override;
};

} // namespace kovra::ui
