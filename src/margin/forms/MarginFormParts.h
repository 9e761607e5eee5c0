#pragma once

#include <QDate>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kovra {
struct Session;
}

namespace kovra::ui {
class FormKit;
}

namespace kovra::margin {

// A path box with its open-file button beside it, under its caption in the
// kit's current section; the button fills the box from the file dialog (a
// cancelled dialog leaves the box as it was). Enter in the box moves on.
QLineEdit *pathBox(ui::FormKit &kit, const QString &caption, const QString &boxName, const QString &buttonName,
                   QWidget *dialogParent);

// The date in a date box being left, its typed digits put in the dd-mm-yyyy
// form first (the box itself says "Invalid Date" when they are none); an
// invalid date when the box is empty or holds no date.
QDate leftDate(ui::FormKit &kit, const QString &name);

// Fills an exchange list from the main window's and selects its current exchange.
void fillExchanges(QComboBox *list, const Session &session);

} // namespace kovra::margin
