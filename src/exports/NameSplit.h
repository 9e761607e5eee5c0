#pragma once

#include <QString>

namespace kovra::exports {

// A client's name in the three parts the registration files ask for.
struct FullName {
    QString first, middle, last;
};

// The name split the UCC exporters share: the first word is the first name;
// of the rest, the next word is the middle name and whatever follows it the
// last name (further blanks stay inside it); a name of two words has no
// middle name, its second word being the last name. Parts are trimmed.
//   "RAM KUMAR SHARMA" -> RAM / KUMAR / SHARMA,  "A B C D" -> A / B / C D,
//   "RAM SHARMA" -> RAM / - / SHARMA,  " RAM" -> - / - / RAM
FullName GET_FULLNAME(const QString &name);

} // namespace kovra::exports
