#pragma once

#include "core/Messages.h"

#include <QList>
#include <QPointer>

class QWidget;

class QMessageBox;

namespace kovra::ui {

// Makes a message box at least as wide as its title (and the window's buttons).
void widenForTitle(QMessageBox &box);

// While it lives, the questions asked meanwhile (askMeanwhile, and a
// message told while a run waits) that stand as it begins stand aside: a
// modal box or window opened over one would lie over it, centred on the same
// window, and it could be neither read nor answered. They come back when it
// ends, those still asked, with the keyboard; one withdrawn meanwhile is
// gone. A box asked while it lives comes over the modal one, as it should.
// The box runners hold one (message boxes, dialogs, file pickers).
class BoxesAside {
public:
    BoxesAside();
    ~BoxesAside();
    BoxesAside(const BoxesAside &) = delete;
    BoxesAside &operator=(const BoxesAside &) = delete;

private:
    QList<QPointer<QMessageBox>> m_aside;
};

// Messages shown as modal message boxes over the active window.
class MessageBoxes : public Messages {
public:
    void show(const QString &text, const QString &title, Icon icon) override;
    bool ask(const QString &text, const QString &title, Answers answers = Answers::YesNo) override;
    void showUntilRead(const QString &text, const QString &title) override;
    // A box that is not modal: the run it asks about goes on meanwhile.
    Withdraw askMeanwhile(const QString &text, const QString &title, std::function<void(bool yes)> answered) override;
};

} // namespace kovra::ui
