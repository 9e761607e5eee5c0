#pragma once

#include <QLineEdit>

class QComboBox;
class QWidget;

namespace kovra::db {
class Database;
}

namespace kovra::ui {

// Lost focus of a date box: rebuilds what was typed as "dd-mm-yyyy"; an
// impossible date says "Invalid Date", selects the text and keeps the focus.
void FormatDateBox(QLineEdit *box);
void FormatDateCombo(QComboBox *combo);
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
