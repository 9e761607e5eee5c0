/*
 * Loads signing identities from PKCS#12 files, makes and checks detached CMS signatures with them,
 * and encrypts documents under a key phrase. A CertificateStore is filled by open or openFiles;
 * afterwards sign and verify pick an identity by its fingerprint key. Files are read whole into
 * memory and passed to OpenSSL through memory BIOs, and results leave as DER. OpenSSL's error
 * queue is shared by all calls on a thread, so operations clear it first and fail() then reports
 * the reasons of their own failure. Errors raised here are SigningErrors.
 */
#include "mail/Signing.h"

#include "core/DocumentFile.h"
#include "core/PlainFile.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <vector>

namespace kovra::mail {

// Named: the signature structures below hold these types.
namespace signing {

// One deleter with an overload per OpenSSL type, so Owned<T> picks the matching free function at
// compile time. A new type held in Owned needs its overload here.
struct Free {
    void operator()(BIO *p) const { BIO_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
    void operator()(CMS_ContentInfo *p) const { CMS_ContentInfo_free(p); }
    void operator()(X509_STORE *p) const { X509_STORE_free(p); }
    // Frees the certificates along with the list, so a stack held in Owned must own its elements.
    void operator()(STACK_OF(X509) *p) const { sk_X509_pop_free(p, X509_free); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

struct Identity;

} // namespace signing

namespace {

using signing::Free;
using signing::Owned;

// The reasons OpenSSL gave for the last failure, oldest first.
QString opensslReasons()
{
    // ERR_get_error removes what it returns, so the queue is empty afterwards and a second call
    // would give "unknown reason".
    QStringList reasons;
    while (const unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        reasons << QString::fromLatin1(buf);
    }
    return reasons.isEmpty() ? QStringLiteral("unknown reason") : reasons.join(QStringLiteral("; "));
}

// For failures of OpenSSL calls; errors found by the code's own tests throw SigningError directly,
// since the queue has nothing to say about them.
[[noreturn]] void fail(const QString &what)
{
    throw SigningError(what + QStringLiteral(": ") + opensslReasons());
}

QByteArray readAll(const QString &path)
{
    PlainFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SigningError(notOpenedText(f.refusal(), QStringLiteral("nothing was signed"),
                                         QStringLiteral("The file %1 could not be read: %2").arg(path, f.errorString())));
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &data)
{
    // Turns the document writer's error into a SigningError, so that callers of sign and
    // encryptDocument meet one error type.
    try {
        writeDocument(path, data);
    } catch (const DocumentError &e) {
        throw SigningError(QStringLiteral("The file %1 could not be written: %2").arg(path, e.text()));
    }
}

// A memory BIO over bytes that outlive it.
Owned<BIO> memory(const QByteArray &bytes) { return Owned<BIO>(BIO_new_mem_buf(bytes.constData(), int(bytes.size()))); }

QByteArray der(CMS_ContentInfo *cms)
{
    Owned<BIO> out(BIO_new(BIO_s_mem()));
    if (!out || i2d_CMS_bio(out.get(), cms) != 1)
        fail(QStringLiteral("The signature could not be written"));
    // The pointer leads into the BIO's own buffer, so the bytes are copied into the QByteArray
    // before the BIO is freed on return.
    char *data = nullptr;
    const long n = BIO_get_mem_data(out.get(), &data);
    return QByteArray(data, int(n));
}

// The SHA-1 digest's 20 bytes become 40 upper-case hex digits. This text is the key by which
// identities are looked up, so changing the digest or the letter case would orphan keys kept
// elsewhere.
QString fingerprint(X509 *cert)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    X509_digest(cert, EVP_sha1(), md, &n);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(md), int(n)).toHex().toUpper());
}

QString commonName(X509 *cert)
{
    // The buffer holds 255 bytes and the closing zero, so a longer name is cut. A certificate
    // without a common name gives an empty string.
    char buf[256] = {0};
    if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, buf, sizeof buf) < 0)
        return QString();
    return QString::fromUtf8(buf);
}

QString emailOf(X509 *cert)
{
    // Takes the first address OpenSSL finds in the certificate, or an empty string when there is
    // none. The list is a copy that must be freed here, after the address has been converted.
    STACK_OF(OPENSSL_STRING) *emails = X509_get1_email(cert);
    QString email;
    if (emails && sk_OPENSSL_STRING_num(emails) > 0)
        email = QString::fromUtf8(sk_OPENSSL_STRING_value(emails, 0));
    X509_email_free(emails);
    return email;
}

} // namespace

// One certificate with its private key, the further certificates of its file and the entry shown
// to users. openFiles makes sure that cert and key are set and that chain is at least an empty
// stack.
struct signing::Identity {
    Owned<X509> cert;
    Owned<EVP_PKEY> key;
    Owned<STACK_OF(X509)> chain;
    CertificateEntry entry;
};
using signing::Identity;

struct CertificateStore::Data {
    std::vector<Identity> identities;
    std::vector<Owned<X509>> trusted; // further certificates trusted when checking

    const Identity &identity(const QString &key) const
    {
        // Throws on an unknown key, where CertificateStore::find returns nothing. If the same
        // certificate was loaded from two files, the first one wins.
        for (const auto &i : identities)
            if (i.entry.key == key)
                return i;
        throw SigningError(QStringLiteral("No certificate of the store has the key %1").arg(key));
    }
};

// "AB12|Name" gives "AB12"; a text without a bar is returned whole.
QString certificateKeyOf(const QString &entry) { return entry.section(QLatin1Char('|'), 0, 0); }

// Data is complete only in this source file, so the constructor, destructor and moves that need
// its full type are defined here.
CertificateStore::CertificateStore() : d(std::make_unique<Data>()) {}
CertificateStore::~CertificateStore() = default;
CertificateStore::CertificateStore(CertificateStore &&) noexcept = default;
CertificateStore &CertificateStore::operator=(CertificateStore &&) noexcept = default;

// Files are loaded in name order, which is also the order certificates() lists them in. A missing
// folder is an error, but a folder without matching files gives a store with no identities. One
// password opens all the files.
CertificateStore CertificateStore::open(const QString &company)
{
    const QString folder = Settings::value(QStringLiteral("SignCertFolder"), company, programFile(QStringLiteral("certs")));
    if (!QFileInfo(folder).isDir())
        throw SigningError(QStringLiteral("The certificate store %1 does not exist").arg(folder));
    QStringList files;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.p12"), QStringLiteral("*.pfx")}, QDir::Files, QDir::Name))
        files << QDir(folder).filePath(name);
    return openFiles(files, Settings::secret(QStringLiteral("SignKeyPassword"), company),
                     Settings::value(QStringLiteral("SignCaFile"), company));
}

// A single unreadable file, wrong password or file without a key throws, and no partly filled
// store is returned.
CertificateStore CertificateStore::openFiles(const QStringList &files, const QString &password, const QString &caFile)
{
    CertificateStore store;
    const QByteArray pass = password.toUtf8();
    for (const QString &path : files) {
        ERR_clear_error();
        const QByteArray bytes = readAll(path);
        Owned<BIO> in = memory(bytes);
        Owned<PKCS12> p12(d2i_PKCS12_bio(in.get(), nullptr));
        if (!p12)
            fail(QStringLiteral("The certificate file %1 could not be read").arg(path));
        // The pointers must start null: PKCS12_parse adds to a stack it is given instead of making
        // one. On success the caller owns all three objects.
        EVP_PKEY *key = nullptr;
        X509 *cert = nullptr;
        STACK_OF(X509) *chain = nullptr;
        if (PKCS12_parse(p12.get(), pass.constData(), &key, &cert, &chain) != 1)
            fail(QStringLiteral("The certificate file %1 could not be opened").arg(path));
        // Ownership is taken before the next check, so its throw frees them. A file without
        // further certificates gets an empty stack, which spares sign and verify a null case.
        Identity id{Owned<X509>(cert), Owned<EVP_PKEY>(key), Owned<STACK_OF(X509)>(chain ? chain : sk_X509_new_null()), {}};
        if (!id.cert || !id.key)
            throw SigningError(QStringLiteral("The certificate file %1 holds no certificate with its key").arg(path));
        id.entry = {fingerprint(cert), commonName(cert), emailOf(cert)};
        store.d->identities.push_back(std::move(id));
    }
    if (!caFile.isEmpty()) {
        ERR_clear_error();
        const QByteArray bytes = readAll(caFile);
        Owned<BIO> in = memory(bytes);
        // The file may hold several certificates, one PEM block after another. Running out of
        // blocks also queues an error, which is cleared after the loop.
        while (X509 *c = PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr))
            store.d->trusted.emplace_back(c);
        ERR_clear_error(); // the end of the file
    }
    return store;
}

QList<CertificateEntry> CertificateStore::certificates() const
{
    QList<CertificateEntry> list;
    for (const auto &i : d->identities)
        list << i.entry;
    return list;
}

std::optional<CertificateEntry> CertificateStore::find(const QString &key) const
{
    for (const auto &i : d->identities)
        if (i.entry.key == key)
            return i.entry;
    return std::nullopt;
}

void CertificateStore::sign(const QString &key, const QString &document, const QString &signatureFile) const
{
    const Identity &id = d->identity(key);
    ERR_clear_error();
    const QByteArray content = readAll(document);
    Owned<BIO> in = memory(content);
    // CMS_DETACHED leaves the document out of the signature, so verify needs both files.
    // CMS_BINARY signs the bytes as they are, without converting line ends, so any later change to
    // the document, even of its line ends, breaks the signature.
    Owned<CMS_ContentInfo> cms(CMS_sign(id.cert.get(), id.key.get(), id.chain.get(), in.get(), CMS_DETACHED | CMS_BINARY));
    if (!cms)
        fail(QStringLiteral("%1 could not be signed").arg(QFileInfo(document).fileName()));
    writeAll(signatureFile, der(cms.get()));
}

// Passes in two steps: the signature must match the document and lead to a trusted certificate,
// and its one signer must be the certificate named by the key. Returning without a throw means
// success.
void CertificateStore::verify(const QString &key, const QString &document, const QString &signatureFile) const
{
    const Identity &id = d->identity(key);
    ERR_clear_error();
    const QByteArray signature = readAll(signatureFile);
    const QByteArray content = readAll(document);
    Owned<BIO> sigIn = memory(signature);
    Owned<CMS_ContentInfo> cms(d2i_CMS_bio(sigIn.get(), nullptr));
    if (!cms)
        fail(QStringLiteral("The signature of %1 could not be read").arg(QFileInfo(document).fileName()));
    // Built afresh for each check from the identity's certificate, its chain and the further
    // trusted ones. The partial-chain flag set below lets a certificate that is not self-signed
    // end the chain.
    Owned<X509_STORE> trust(X509_STORE_new());
    X509_STORE_add_cert(trust.get(), id.cert.get());
    for (int i = 0; i < sk_X509_num(id.chain.get()); ++i)
        X509_STORE_add_cert(trust.get(), sk_X509_value(id.chain.get(), i));
    for (const auto &c : d->trusted)
        X509_STORE_add_cert(trust.get(), c.get());
    // The firm's own certificates are the anchors: what is checked is that the
    // document is the one signed, by this certificate, while it is valid.
    X509_STORE_set_flags(trust.get(), X509_V_FLAG_PARTIAL_CHAIN);
    Owned<BIO> data = memory(content);
    // The content comes from the document because the signature is detached, and CMS_BINARY must
    // match the flag used in sign.
    if (CMS_verify(cms.get(), id.chain.get(), trust.get(), data.get(), nullptr, CMS_BINARY) != 1)
        fail(QStringLiteral("The signature of %1 does not verify").arg(QFileInfo(document).fileName()));
    // The certificates belong to the signature; only the list is ours.
    STACK_OF(X509) *signers = CMS_get0_signers(cms.get());
    // CMS_verify accepts any signer that leads to the trust store, including one issued by a chain
    // or SignCaFile certificate. This comparison ties the signature to the chosen one.
    const bool ours = sk_X509_num(signers) == 1 && X509_cmp(sk_X509_value(signers, 0), id.cert.get()) == 0;
    sk_X509_free(signers);
    if (!ours)
        throw SigningError(QStringLiteral("The signature of %1 was not made with the chosen certificate")
                               .arg(QFileInfo(document).fileName()));
}

namespace {
QString withoutExtension(const QString &path)
{
    // The dot is sought in the file name alone, so a dot in a folder name does no harm. For
    // "/out/note.v2.html" the name has 12 characters and its last dot is at 7, so 5 characters go
    // and "/out/note.v2" remains.
    const QFileInfo fi(path);
    const int dot = fi.fileName().lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.left(path.size() - (fi.fileName().size() - dot));
}
} // namespace

// "note.html" gives "note_SIGN.p7s" beside the document.
QString signatureFileOf(const QString &document) { return withoutExtension(document) + QStringLiteral("_SIGN.p7s"); }
QString encryptedCopyOf(const QString &document) { return withoutExtension(document) + QStringLiteral("_SIGNATURE.HTML"); }

QString documentKey(const QString &company) { return Settings::secret(QStringLiteral("DocumentKey"), company); }

// Writes a DER-encoded CMS structure, whatever extension the target has; opening it takes the same
// phrase, as UTF-8 bytes.
void encryptDocument(const QString &document, const QString &target, const QString &keyPhrase)
{
    if (keyPhrase.isEmpty())
        throw SigningError(QStringLiteral("No key phrase is set for the encrypted copies (DocumentKey)"));
    ERR_clear_error();
    const QByteArray content = readAll(document);
    Owned<BIO> in = memory(content);
    // CMS_PARTIAL leaves the structure unfinished so that the phrase can be added as its
    // recipient; the null argument means no certificate recipients.
    Owned<CMS_ContentInfo> cms(CMS_encrypt(nullptr, in.get(), EVP_aes_256_cbc(), CMS_BINARY | CMS_PARTIAL));
    if (!cms)
        fail(QStringLiteral("%1 could not be encrypted").arg(QFileInfo(document).fileName()));
    const QByteArray phrase = keyPhrase.toUtf8();
    // The signature structure owns the phrase from here and wipes it when freed.
    auto *pass = static_cast<unsigned char *>(OPENSSL_memdup(phrase.constData(), size_t(phrase.size())));
    // The -1 and the two NID_undef leave the iteration count and the algorithms to OpenSSL's
    // defaults.
    if (!pass || !CMS_add0_recipient_password(cms.get(), -1, NID_undef, NID_undef, pass, phrase.size(), nullptr))
        fail(QStringLiteral("%1 could not be encrypted").arg(QFileInfo(document).fileName()));
    // CMS_final does the actual encryption and gets its own BIO, read from the first byte.
    Owned<BIO> again = memory(content);
    if (CMS_final(cms.get(), again.get(), nullptr, CMS_BINARY) != 1)
        fail(QStringLiteral("%1 could not be encrypted").arg(QFileInfo(document).fileName()));
    writeAll(target, der(cms.get()));
}

} // namespace kovra::mail
