#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace kovra::mail {

// A document could not be signed, checked or encrypted; the text says why.
class SigningError : public std::runtime_error {
public:
    explicit SigningError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// One certificate of the store, as "Digital Id" lists it: its key text (the
// SHA-1 fingerprint, by which the store finds it again), its name (the
// subject's common name) and its e-mail address.
struct CertificateEntry {
    QString key;
    QString name;
    QString email;
    // The entry of the list and of the log: key, "|", name.
    QString entry() const { return key + QLatin1Char('|') + name; }
};

// The key text of a list entry: the part before the first "|".
QString certificateKeyOf(const QString &entry);

// The firm's signing certificates: the PKCS #12 files (*.p12, *.pfx) of the
// folder named by the setting SignCertFolder (default: "certs" in the program
// folder), each opened with the protected setting SignKeyPassword. Further
// certificates trusted when a signature is checked may be named by the
// setting SignCaFile (PEM).
class CertificateStore {
public:
    // Throws SigningError when the folder is missing or a file cannot be read.
    static CertificateStore open(const QString &company);
    // A store of the given files (tests, and the open above).
    static CertificateStore openFiles(const QStringList &files, const QString &password, const QString &caFile = QString());

    CertificateStore();
    ~CertificateStore();
    CertificateStore(CertificateStore &&) noexcept;
    CertificateStore &operator=(CertificateStore &&) noexcept;

    QList<CertificateEntry> certificates() const;
    // Nothing when no certificate has that key text.
    std::optional<CertificateEntry> find(const QString &key) const;

    // Writes a detached signature (CMS, DER) of `document` made with the
    // certificate of `key` into `signatureFile`.
    void sign(const QString &key, const QString &document, const QString &signatureFile) const;
    // Checks that `signatureFile` is a signature of `document`, made by the
    // certificate of `key`, whose chain and validity hold. Throws SigningError.
    void verify(const QString &key, const QString &document, const QString &signatureFile) const;

    struct Data;

private:
    std::unique_ptr<Data> d;
};

// The files written beside an uploaded document: its path without the
// extension, then "_SIGN.p7s" (the signature) or "_SIGNATURE.HTML" (the
// encrypted copy).
QString signatureFileOf(const QString &document);
QString encryptedCopyOf(const QString &document);

// The key phrase of the encrypted copies: the protected setting DocumentKey.
QString documentKey(const QString &company);
// Writes `document` encrypted under `keyPhrase` (CMS, password recipient,
// AES-256) into `target`.
void encryptDocument(const QString &document, const QString &target, const QString &keyPhrase);

} // namespace kovra::mail
