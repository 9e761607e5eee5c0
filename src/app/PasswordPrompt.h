#pragma once

#include <QString>

namespace kovra::app {

// Asks for a password on a terminal: `prompt` written to `out`, the answer
// read from `in` (a terminal) with its echo off, so that it shows neither on
// the screen nor on any command line; then asked again, and the two must be
// the same. Throws std::runtime_error when `in` is no terminal, the answer
// is empty, or the two differ.
QString askPasswordTwice(int in, int out, const QString &prompt);

} // namespace kovra::app
