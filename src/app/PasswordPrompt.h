#pragma once

#include <QString>

namespace kovra::app {

// Asks for a password on the terminal `terminal` (a descriptor open to read
// and write it): `prompt` shown, the answer read with the terminal's echo
// off, so that it shows neither on the screen nor on any command line; then
// asked again, and the two must be the same. Throws std::runtime_error when
// `terminal` is no terminal, the answer is empty, or the two differ.
QString askPasswordTwice(int terminal, const QString &prompt);

} // namespace kovra::app
