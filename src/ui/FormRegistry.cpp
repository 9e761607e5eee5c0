#include "ui/FormRegistry.h"

#include <QDesktopServices>
#include <QDialog>
#include <QUrl>
#include <QHash>

namespace kovra::ui {

namespace {

QHash<QString, FormFactory> &registry()
{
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
    if (modalRunner())
        return modalRunner()(dialog);
    return dialog.exec();
}

ScopedModalRunner::ScopedModalRunner(ModalRunner runner) : m_previous(std::move(modalRunner()))
{
    modalRunner() = std::move(runner);
}

ScopedModalRunner::~ScopedModalRunner() { modalRunner() = std::move(m_previous); }

void OpenAndExporeFile(const QString &filepath) { QDesktopServices::openUrl(QUrl::fromLocalFile(filepath)); }

} // namespace kovra::ui
