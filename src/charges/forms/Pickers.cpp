/*
 * Opens a picker registered under a name as a modal dialog and reads the choice back through a Qt
 * property, so the caller never needs the picker's class.
 */
#include "charges/forms/Pickers.h"

#include "ui/FormKit.h"
#include "ui/FormRegistry.h"

#include <QDialog>
#include <QVariant>

namespace kovra::charges {

bool pickerAvailable(const QString &picker) { return ui::hasForm(picker); }

QString pickFrom(Session &session, QWidget *parent, const QString &picker, const char *property)
{
    const auto factory = ui::formFor(picker);
    if (!factory)
        return QString();
    QWidget *w = factory(session, parent);
    auto *dialog = qobject_cast<QDialog *>(w);
    if (!dialog) {
        delete w;
        return QString();
    }
    ui::runModal(*dialog);
    // Read before the delete, since the property goes with the dialog. A property the dialog lacks
    // gives an invalid variant, hence an empty string, the same as no choice.
    const QString picked = dialog->property(property).toString();
    delete dialog;
    return picked;
}

QString pickInto(ui::FormKit &kit, const QString &box, Session &session, QWidget *parent, const QString &picker,
                 const char *property)
{
    const QString picked = pickFrom(session, parent, picker, property);
    if (!picked.isEmpty())
        kit.setText(box, picked);
    return picked;
}

} // namespace kovra::charges
