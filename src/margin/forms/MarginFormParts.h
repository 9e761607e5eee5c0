#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QComboBox;
class QMenu;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kovra {
struct Session;
}

namespace kovra::ui {
class FormKit;
}

namespace kovra::margin {

struct StatementRequest;

// A path box with its open-file button beside it, under its caption in the
// kit's current section; the button fills the box from the file dialog (a
// cancelled dialog leaves the box as it was). Enter in the box moves on.
QLineEdit *pathBox(ui::FormKit &kit, const QString &caption, const QString &boxName, const QString &buttonName,
                   QWidget *dialogParent);

// The date in a date box being left, its typed digits put in the dd-mm-yyyy
// form first (the box itself says "Invalid Date" when they are none); an
// invalid date when the box is empty or holds no date.
QDate leftDate(ui::FormKit &kit, const QString &name);

// The margin edit windows' report choices, in the order of their list
// (MarginReportKind's order).
inline const QStringList MarginReportKinds = {QStringLiteral("Report1"), QStringLiteral("Report2"), QStringLiteral("Report3"),
                                              QStringLiteral("Daily Margin")};

// A margin edit grid's row whose deposit is short of its margin, and one covered.
inline const QColor ShortMarginColour{187, 204, 187};
inline const QColor CoveredMarginColour{187, 210, 221};

// A menu item that opens another window from the factory given (the penalty
// windows, which live with the penalties, come from the form registry): run
// modally, or shown beside the margin window. Without a factory the item is
// there, disabled.
enum class Opening { Modal, Beside };
QAction *windowItem(QMenu *menu, Session &session, const QString &name, const QString &caption,
                    const std::function<QWidget *(Session &, QWidget *)> &factory, Opening opening);

// Fills an exchange list from the main window's and selects its current exchange.
void fillExchanges(QComboBox *list, const Session &session);

// The margin edit windows' report buttons, their reads and files off the
// window's thread through the window's kit. "Dos Print(F12)": the lists, or
// every client's statement in one file of the day's folder (a folder that
// cannot be made is refused at dateBox), then the print batch.
void printMarginReport(ui::FormKit &kit, Session &session, const StatementRequest &request, const QString &dateBox);
// "Export(F7)": the statements of each client, or the chosen list, with what was written said.
void exportMarginReport(ui::FormKit &kit, Session &session, const StatementRequest &request);
// "Email With Log": the statements exported (for the daily statements) and
// the mailing window opened on the day's folder.
void mailMarginStatements(ui::FormKit &kit, Session &session, const StatementRequest &request, QWidget *parent);

} // namespace kovra::margin
