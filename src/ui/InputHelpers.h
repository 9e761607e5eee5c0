#pragma once

#include <QLineEdit>

class QComboBox;
class QFocusEvent;
class QWidget;

namespace kovra::db {
class Database;
}

namespace kovra::ui {

// Lost focus of a date box: rebuilds what was typed as "dd-mm-yyyy"; an
// impossible date says "Invalid Date", selects the text and keeps the focus
// (unless the box's window closed while the message was up).
void FormatDateBox(QLineEdit *box);
void FormatDateCombo(QComboBox *combo);

// The focus went aside, to come back to the same box, or came back from
// there: a switch of windows (a message box showing among them), a
// drop-down, or the menus (Alt and a letter): no box is left or entered.
bool IsFocusAside(Qt::FocusReason reason);
// Whether a box losing the focus is the operator leaving it, so that the
// checks on leaving a box run: not the focus going aside (IsFocusAside:
// opening the menus from a date box that held no date said "Invalid Date"
// with the menu open), not the focus that a refused box takes back, and not
// the box going out of sight with its window (a window that closes says
// nothing of the boxes it takes with it).
bool IsLeavingTheBox(const QFocusEvent &event, const QWidget &box);
// The box, or the form, frame or window it sits in, has been hidden (a
// window closing); a tab page behind another does not count.
bool IsPutAway(const QWidget &box);
// Gives the focus back to a box whose text was refused: the box the focus
// comes from was not left by the operator, and checks nothing.
void FocusRefusedBox(QWidget *box);
// Validate of an amount box: empty or a number; otherwise "Invalid value!"
// and false (the caller keeps the focus in the box).
bool CheckNumericBox(QLineEdit *box);
// Type-ahead: completes the text with the first entry that begins with it.
void ComboAutoComplete(QComboBox *combo);
// Enter moves the focus on, as Tab does.
void EnterToTab(int key, QWidget *from);
void SelectAllText(QLineEdit *box);
// Empties every text box of a form; nothing else is touched.
void ClearTextBoxes(QWidget *form);
// The company's exchanges, in their order (the list of the main window).
void FillExchangeCombo(QComboBox *combo, const QStringList &exchanges);
// Branch codes and client groups, in ascending order, appended to the list.
void FillBranchCombo(QComboBox *combo, db::Database &db);
void FillGroupCombo(QComboBox *combo, db::Database &db);

// A line edit that behaves as the date boxes do: digits typed, "dd-mm-yyyy" shown.
class DateBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);
    QDate date() const;
    void setDate(const QDate &date);
    // Rebuilds typed digits as "dd-mm-yyyy" (050124 -> 05-01-2024) without a
    // word to the operator; true when the box is empty or holds a date.
    bool normalise();
    // Rebuilds typed digits only: a date typed with separators (31/12/2024,
    // 1-4-2024) is kept as typed, and is valid when it names a date.
    void setKeepsSeparatedText(bool on) { m_keepSeparated = on; }

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_keepSeparated = false;
};

} // namespace kovra::ui
