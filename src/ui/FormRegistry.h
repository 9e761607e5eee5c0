#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace kovra {
struct Session;
}

namespace kovra::ui {

// Forms register themselves under the name of the main-menu item that opens
// them, so that a menu item becomes live when its form is linked in, without
// any change to the menu code. In the form's own .cpp:
//
//   KOVRA_REGISTER_FORM("m_contspec", [](kovra::Session &s, QWidget *parent) -> QWidget * {
//       return new contspec(s, parent);
//   });
//
// The factory gets the session of the main window (connection, schema owner,
// company, user, exchanges) and the parent to give the window. The main window
// decides how to show it: a QDialog of an item the menu opens modally runs
// modally; anything else is shown as a child window. While that window is
// open a second click brings it forward instead of making another. An item
// whose window depends on a company setting (e.g. "m_margpost") registers one
// factory that makes the right window.
//
// Items without a registered form are shown disabled with the tool tip
// "Not available in this version". The *_ui libraries are linked whole into
// the program, so a registration in any form's file is enough.
using FormFactory = std::function<QWidget *(Session &session, QWidget *parent)>;

bool registerForm(const QString &menuName, FormFactory factory);
// The factory registered under a menu item's name; empty when none.
FormFactory formFor(const QString &menuName);
bool hasForm(const QString &menuName);
QStringList registeredForms();

// Every modal window of the program is run through here, in a frame of the
// main window's work area (ui/WorkArea.h) while it runs: dialog.exec(), or the
// runner a test installed (which drives the dialog through its named controls
// and returns its result), so that no test ever blocks on a window.
using ModalRunner = std::function<int(QDialog &dialog)>;
int runModal(QDialog &dialog);

// The client picker ("clienthelp", when one is linked in) shown modally: the
// code and name chosen, both empty when it was closed without a choice.
struct ClientChoice {
    QString code, name;
};
ClientChoice pickRegisteredClient(Session &session, QWidget *parent);

class ScopedModalRunner {
public:
    explicit ScopedModalRunner(ModalRunner runner);
    ~ScopedModalRunner();
    ScopedModalRunner(const ScopedModalRunner &) = delete;
    ScopedModalRunner &operator=(const ScopedModalRunner &) = delete;

private:
    ModalRunner m_previous;
};

// Opens a file the program has just written (an export, a report) in the
// program the desktop associates with it. Nothing is reported when it cannot.
void OpenAndExporeFile(const QString &filepath);

} // namespace kovra::ui

#define KOVRA_FORM_CONCAT2(a, b) a##b
#define KOVRA_FORM_CONCAT(a, b) KOVRA_FORM_CONCAT2(a, b)
#define KOVRA_REGISTER_FORM(menuName, factory)                                                                    \
    static const bool KOVRA_FORM_CONCAT(kovra_form_registered_, __COUNTER__) =                                     \
        ::kovra::ui::registerForm(QStringLiteral(menuName), factory);
