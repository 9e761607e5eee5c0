/*
 * Turns passwords into salted hash texts and checks typed ones against them, with the scrambled
 * form of older schemas as a second path. Checking and re-deriving both read the salt and round
 * count from the stored text, so only new hashes depend on the current rounds and salt length. The
 * text's prefix alone decides which path is taken.
 */
#include "app/PasswordHash.h"

#include "app/Scrambler.h"
#include "schema/SignIn.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace kovra::app {

namespace {

// The form the company's server takes from a role of its groups.
constexpr int kIterations = schema::kPasswordForm.rounds;
constexpr int kSaltBytes = schema::kPasswordForm.saltBytes;
constexpr int kHashBytes = schema::kPasswordForm.hashBytes;
// Carries the first "$" with it: the round count is appended straight after, and storedFormFor()
// adds a "$" before comparing.
const QLatin1String kPrefix(schema::kPasswordForm.prefix);

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray pw = password.toUtf8();
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), static_cast<int>(pw.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        throw std::runtime_error("Password hashing failed");
    return out;
}

} // namespace

// A new random salt is drawn on each call, so the same password gives different texts; compare
// with verifyPassword(), not by equality.
QString hashPassword(const QString &password)
{
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("No random salt available");
    const QByteArray hash = derive(password, salt, kIterations);
    return kPrefix + QString::number(kIterations) + QLatin1Char('$') + QString::fromLatin1(salt.toBase64())
        + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool isLegacyForm(const QString &stored) { return !stored.startsWith(kPrefix); }

bool verifyPassword(const QString &password, const QString &stored)
{
    // Must come before the form test: an empty text lacks the prefix and would count as legacy.
    if (stored.isEmpty())
        return false;
    if (isLegacyForm(stored)) {
        const QString scrambled = ScrambleText(password);
        return !scrambled.isEmpty() && stored.toUpper() == scrambled;
    }
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // CRYPTO_memcmp below reads kHashBytes from both buffers, so any other length has to be turned
    // away first.
    if (expected.size() != kHashBytes)
        return false;
    const QByteArray actual = derive(password, salt, iterations);
    return CRYPTO_memcmp(actual.constData(), expected.constData(), kHashBytes) == 0;
}

QString passwordSettings(const QString &stored)
{
    if (isLegacyForm(stored))
        return QString();
    return stored.left(stored.lastIndexOf(QLatin1Char('$')));
}

QString storedFormFor(const QString &password, const QString &settings)
{
    if (settings.isEmpty())
        return ScrambleText(password);
    const QStringList parts = settings.split(QLatin1Char('$'));
    bool ok = false;
    const int iterations = parts.value(1).toInt(&ok);
    // The size test comes first because parts[0] may be read only once three parts are known;
    // value(1) above copes with a short list.
    if (parts.size() != 3 || parts[0] + QLatin1Char('$') != kPrefix || !ok || iterations < 1)
        return QString();
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    return settings + QLatin1Char('$') + QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

} // namespace kovra::app
