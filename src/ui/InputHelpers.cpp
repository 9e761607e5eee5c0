#include "ui/InputHelpers.h"

#include "common/InputRules.h"
#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Database.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>

namespace kovra::ui {

namespace {

bool validDateText(const QString &t) { return t.isEmpty() || DateText::parse(t).has_value(); }

// Set while a refused box takes the focus back.
int g_refocusing = 0;

// "Invalid Date", shown for a box; false when the box is gone or put away
// by the time the operator has read it (its window closed meanwhile).
bool sayInvalidDate(const QPointer<QWidget> &box)
{
    Messages::current().show(QStringLiteral("Invalid Date"), QString(), Messages::Icon::None);
    return box && !IsPutAway(*box);
}

} // namespace

bool IsPutAway(const QWidget &box)
{
    // the box or what holds it (the form, its frame, its window) hidden by
    // the program; a tab page behind another is out of sight, not put away
    for (const QWidget *w = &box; w; w = w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)
            && !qobject_cast<const QStackedWidget *>(w->parentWidget()))
            return true;
    return false;
}

bool IsFocusAside(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason;
}

bool IsLeavingTheBox(const QFocusEvent &event, const QWidget &box)
{
    return !IsFocusAside(event.reason()) && g_refocusing == 0 && !IsPutAway(box);
}

void FocusRefusedBox(QWidget *box)
{
    if (!box)
        return;
    ++g_refocusing;
    box->setFocus(Qt::OtherFocusReason);
    --g_refocusing;
}

void FormatDateBox(QLineEdit *box)
{
    bool valid = false;
    if (auto *d = qobject_cast<DateBox *>(box)) {
        valid = d->normalise();
    } else {
        const QString rebuilt = RebuildDateText(box->text());
        if (rebuilt != box->text())
            box->setText(rebuilt);
        valid = validDateText(box->text());
    }
    if (!valid) {
        const QPointer<QWidget> alive(box);
        if (!sayInvalidDate(alive))
            return;
        box->setSelection(0, static_cast<int>(box->text().size()));
        FocusRefusedBox(box);
    }
}

void FormatDateCombo(QComboBox *combo)
{
    const QString rebuilt = RebuildDateText(combo->currentText());
    if (rebuilt != combo->currentText())
        combo->setEditText(rebuilt);
    if (!validDateText(combo->currentText())) {
        const QPointer<QWidget> alive(combo);
        if (!sayInvalidDate(alive))
            return;
        if (combo->lineEdit())
            combo->lineEdit()->selectAll();
        FocusRefusedBox(combo);
    }
}

bool CheckNumericBox(QLineEdit *box)
{
    if (IsNumericText(box->text()))
        return true;
    Messages::current().validation(QStringLiteral("Invalid value!"));
    return false;
}

void ComboAutoComplete(QComboBox *combo)
{
    const QString typed = combo->currentText();
    if (typed.isEmpty())
        return;
    for (int i = 0; i < combo->count(); ++i) {
        const QString entry = combo->itemText(i);
        if (!entry.startsWith(typed, Qt::CaseInsensitive))
            continue;
        QLineEdit *edit = combo->lineEdit();
        const int caret = edit ? edit->cursorPosition() : static_cast<int>(typed.size());
        const QSignalBlocker block(combo);
        combo->setEditText(entry);
        if (edit)
            edit->setSelection(static_cast<int>(entry.size()), caret - static_cast<int>(entry.size()));
        return;
    }
}

void EnterToTab(int key, QWidget *from)
{
    if (!(key == Qt::Key_Return || key == Qt::Key_Enter || key == 13) || !from)
        return;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(from, &tab);
}

void SelectAllText(QLineEdit *box) { box->selectAll(); }

void ClearTextBoxes(QWidget *form)
{
    for (QLineEdit *e : form->findChildren<QLineEdit *>()) {
        // the edit field inside a combo box is not a text box of the form
        if (qobject_cast<QComboBox *>(e->parentWidget()))
            continue;
        e->clear();
    }
}

void FillExchangeCombo(QComboBox *combo, const QStringList &exchanges)
{
    combo->clear();
    combo->addItems(exchanges);
}

void FillBranchCombo(QComboBox *combo, db::Database &db)
{
    combo->addItems(BranchCodes(db));
}

void FillGroupCombo(QComboBox *combo, db::Database &db)
{
    combo->addItems(ClientGroups(db));
}

DateBox::DateBox(QWidget *parent) : QLineEdit(parent) { setMaxLength(10); }

QDate DateBox::date() const
{
    const auto d = DateText::parse(m_keepSeparated ? RebuildDateText(text()) : text());
    return d ? *d : QDate();
}

void DateBox::setDate(const QDate &date) { setText(DateText::format(date)); }

bool DateBox::normalise()
{
    const QString rebuilt = RebuildDateText(text());
    static const QRegularExpression digits(QStringLiteral("^\\s*[0-9]+\\s*$"));
    if (m_keepSeparated && !digits.match(text()).hasMatch())
        return validDateText(rebuilt);
    if (rebuilt != text())
        setText(rebuilt);
    return validDateText(text());
}

void DateBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!IsLeavingTheBox(*event, *this))
        return;
    // After the focus has moved, so that the box can take it back; not once
    // its window has closed, nor over a message already up (a button's
    // refusal of the same text, shown as the focus left for the button).
    QTimer::singleShot(0, this, [this] {
        if (!IsPutAway(*this) && !QApplication::activeModalWidget())
            FormatDateBox(this);
    });
}

} // namespace kovra::ui
