/*
 * Keeps one table from menu item names to the factories that make their windows, filled by
 * registrations and looked up when a window is wanted. Modal dialogs go through one function,
 * which hands them to an installed runner or else runs them itself. The client picker uses both:
 * it finds its factory by name, then runs the dialog modally.
 */
#include "ui/FormRegistry.h"

#include "ui/MessageBoxes.h"
#include "ui/WaitGate.h"
#include "ui/WorkArea.h"

#include <QDesktopServices>
#include <QDialog>
#include <QUrl>
#include <QHash>

#include <memory>

namespace kovra::ui {

namespace {

QHash<QString, FormFactory> &registry()
{
    // Made at the first call, so a registration from another file's static initialiser finds it
    // ready, whatever order the files are initialised in.
    static QHash<QString, FormFactory> r;
    return r;
}

ModalRunner &modalRunner()
{
    static ModalRunner r;
    return r;
}

} // namespace

bool registerForm(const QString &menuName, FormFactory factory)
{
    registry().insert(menuName, std::move(factory));
    return true;
}

FormFactory formFor(const QString &menuName) { return registry().value(menuName); }

bool hasForm(const QString &menuName) { return registry().contains(menuName); }

QStringList registeredForms() { return registry().keys(); }

int runModal(QDialog &dialog)
{
    // (back once the focus is, when the dialog has closed)
    const BoxesAside aside;
    // inside the main window's area, the rest of the main window blocked
    ModalFrame frame(dialog);
    if (modalRunner())
        return modalRunner()(dialog);
    WaitGate::openedModally(&dialog);
    return dialog.exec();
}

ClientChoice pickRegisteredClient(Session &session, QWidget *parent)
{
    const auto factory = formFor(QStringLiteral("clienthelp"));
    if (!factory)
        return {};
    // Owned here, so the picker is deleted on every way out; its answer is read from its
    // properties before that.
    std::unique_ptr<QWidget> w(factory(session, parent));
    auto *dialog = qobject_cast<QDialog *>(w.get());
    if (!dialog)
        return {};
    runModal(*dialog);
    const QString code = dialog->property("v_client").toString();
    return {code, code.isEmpty() ? QString() : dialog->property("v_clname").toString()};
}

ScopedModalRunner::ScopedModalRunner(ModalRunner runner) : m_previous(std::move(modalRunner()))
{
    modalRunner() = std::move(runner);
}

ScopedModalRunner::~ScopedModalRunner() { modalRunner() = std::move(m_previous); }

void OpenAndExporeFile(const QString &filepath) { QDesktopServices::openUrl(QUrl::fromLocalFile(filepath)); }

} // namespace kovra::ui
