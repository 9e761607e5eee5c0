#pragma once

#include <QLineEdit>

namespace kovra::masters {

// Typed letters become capitals as they are typed; nothing is refused.
inline void upperCaseTyping(QLineEdit *box)
{
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString &text) {
        const int cursor = box->cursorPosition();
        box->setText(text.toUpper());
        box->setCursorPosition(cursor);
    });
}

} // namespace kovra::masters
