#pragma once

#include <QString>

namespace kovra::app {

// Users' passwords are stored as salted PBKDF2-HMAC-SHA256 hashes:
//   "PBKDF2$<iterations>$<salt, base64>$<hash, base64>"
// Callers pass the password as the login compares it: in upper case (the login
// boxes turn typed letters into capitals), so checking is case-insensitive.
QString hashPassword(const QString &password);

// True when `password` gives `stored`. A stored text that is not a hash is the
// scrambled form of an older schema: it is compared the old way, and
// isLegacyForm() tells the caller to replace it by a hash.
bool verifyPassword(const QString &password, const QString &stored);
bool isLegacyForm(const QString &stored);

// What a stored password shows of itself without giving it away, so that a
// typed one can be brought to the same form: "PBKDF2$<iterations>$<salt>";
// empty for the older scrambled form.
QString passwordSettings(const QString &stored);
// The stored form of `password` under those settings (the scrambled form
// under empty ones): equal to the stored password exactly when the password
// is right. Empty for settings that are neither.
QString storedFormFor(const QString &password, const QString &settings);

} // namespace kovra::app
