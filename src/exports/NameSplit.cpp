#include "exports/NameSplit.h"

namespace kovra::exports {

FullName GET_FULLNAME(const QString &name)
{
    FullName n;
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        n.first = name;
    } else {
        // The first name keeps its blank until the parts are trimmed.
        n.first = name.left(blank + 1);
        qsizetype start = blank;
        while (start < name.size() && name.at(start) == QLatin1Char(' '))
            ++start;
        const qsizetype next = name.indexOf(QLatin1Char(' '), start);
        if (next >= 0) {
            n.middle = name.mid(start, next - start);
            n.last = name.mid(next + 1);
        } else {
            n.middle = name.mid(start);
        }
    }
    n.first = n.first.trimmed();
    n.middle = n.middle.trimmed();
    n.last = n.last.trimmed();
    if (n.last.isEmpty()) {
        n.last = n.middle;
        n.middle.clear();
    }
    return n;
}

} // namespace kovra::exports
