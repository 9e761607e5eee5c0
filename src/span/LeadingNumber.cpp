#include "span/LeadingNumber.h"

namespace kovra::span {

Decimal leadingNumber(const QString &text)
{
    QString number;
    for (QChar c : text.trimmed()) {
        if (c.isDigit() || (c == u'.' && !number.contains(u'.')) || ((c == u'-' || c == u'+') && number.isEmpty()))
            number += c;
        else
            break;
    }
    return Decimal::parse(number).value_or(Decimal(0));
}

} // namespace kovra::span
