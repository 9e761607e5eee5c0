#pragma once

#include <QString>

namespace kovra::app {

// The position-dependent substitution of the password scrambler. It is kept for
// the forms that compare against a scrambled text and for reading the stored
// form of older schemas; users' passwords themselves are stored as salted
// hashes (PasswordHash.h), never in scrambled form.
//
// The character set is the blank to the tilde without the small letters and
// the grave accent (68 characters). Each of the positions 1 to 8 has its own
// permutation of the set.
QString ScrambleText(const QString &text);
QString UnscrambleText(const QString &text);
// Empty when the character is outside the set or the position outside 1..8.
QString ScrambleChar(QChar c, int position);
QString UnscrambleChar(QChar c, int position);
QString ReverseText(const QString &text);

} // namespace kovra::app
