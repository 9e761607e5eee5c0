/*
 * Signs, verifies and encrypts a small HTML contract note with the certificate store under test,
 * and has the openssl command judge the results independently. The test functions share one
 * temporary folder, and the note in it is written afresh before each of them, so a test may alter
 * the note but files left by earlier tests stay beside it. The store is opened from the firm's
 * .p12 file of the test certificates, and a certificate is then named by its key in the calls that
 * sign and verify.
 */
#include "MailFixture.h"
#include "TestMain.h"

#include "mail/Signing.h"

using namespace kovra;
using namespace kovra::mail;
using namespace kovra::test;

class SigningTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The base name matters: the tests below expect the signature and the encrypted copy to be
    // named after it, with _SIGN.p7s and _SIGNATURE.HTML in place of .html.
    QString note() const { return QDir(m_dir.path()).filePath(QStringLiteral("CUCN_A1001_16062025_NSE.html")); }
    static CertificateStore store()
    {
        return CertificateStore::openFiles({QDir(testPki().certFolder).filePath(QStringLiteral("firm.p12"))}, testPki().password);
    }

private Q_SLOTS:
    // A skip in initTestCase makes Qt Test skip the whole class, so no test runs on certificates
    // that were not made.
    void initTestCase()
    {
        if (!testPki().ok)
            QSKIP("the openssl command could not make the test certificates");
    }

    // Qt Test calls this before each test function, which undoes the change the tampering test
    // makes to the note.
    void init()
    {
        // CR LF and bytes above 127, as the notes are written
        writeBytes(note(), "<html><body>\r\nContract note of A1001 \x96 Rs. 1,000.00\r\n</body></html>\r\n");
    }

    // The store lists the firm's certificate by the key it is found again by.
    void storeListsTheCertificateByItsFingerprint()
    {
        const CertificateStore s = store();
        QCOMPARE(s.certificates().size(), 1);
        const CertificateEntry c = s.certificates().first();
        QByteArray out;
        QCOMPARE(run(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), testPki().firmCert,
                                                 QStringLiteral("-noout"), QStringLiteral("-fingerprint"), QStringLiteral("-sha1")},
                     &out),
                 0);
        // openssl prints a label, an equals sign and the digest as AB:CD:..., so the part after
        // "=" without its colons, ABCD..., is the form the key must have.
        QCOMPARE(c.key, QString::fromLatin1(out.trimmed()).section(QLatin1Char('='), 1).remove(QLatin1Char(':')));
        QCOMPARE(c.name, QStringLiteral("Broker Firm"));
        QCOMPARE(c.email, QStringLiteral("certs@broker.test"));
        // The entry joins key and name with "|", and certificateKeyOf must get the key back out of
        // it.
        QCOMPARE(c.entry(), c.key + QStringLiteral("|Broker Firm"));
        QCOMPARE(certificateKeyOf(c.entry()), c.key);
        QVERIFY(s.find(c.key));
        QVERIFY(!s.find(QStringLiteral("00")));
    }

    // The signature is a detached CMS signature that OpenSSL itself accepts
    // against the firm's CA, and a changed document no longer verifies.
    void signatureVerifiesWithOpenSslAndTamperingIsCaught()
    {
        const CertificateStore s = store();
        const QString key = s.certificates().first().key;
        const QString sig = signatureFileOf(note());
        QCOMPARE(QFileInfo(sig).fileName(), QStringLiteral("CUCN_A1001_16062025_NSE_SIGN.p7s"));
        s.sign(key, note(), sig);
        // verify reports failure by throwing SigningError, so returning at all is the check here.
        s.verify(key, note(), sig);
        // The signature file does not hold the note, hence -content. With -binary openssl leaves
        // the line ends as they are, and the note's exact bytes are compared.
        const QStringList verify = {QStringLiteral("cms"), QStringLiteral("-verify"), QStringLiteral("-binary"),
                                    QStringLiteral("-inform"), QStringLiteral("DER"), QStringLiteral("-in"), sig,
                                    QStringLiteral("-content"), note(), QStringLiteral("-CAfile"), testPki().caCert,
                                    QStringLiteral("-out"), QDir(m_dir.path()).filePath(QStringLiteral("verified"))};
        QByteArray out;
        QCOMPARE(run(QStringLiteral("openssl"), verify, &out), 0);
        QVERIFY2(out.contains("Verification successful"), out.constData());
        // openssl writes the content it verified to the -out file, which must be the note byte for
        // byte.
        QCOMPARE(readBytes(QDir(m_dir.path()).filePath(QStringLiteral("verified"))), readBytes(note()));

        // One digit changes and the length stays the same, so only the digest can tell the two
        // notes apart. The signature file is left as it was.
        QByteArray changed = readBytes(note());
        changed.replace("1,000.00", "9,000.00");
        writeBytes(note(), changed);
        QVERIFY_THROWS_EXCEPTION(SigningError, s.verify(key, note(), sig));
        QVERIFY(run(QStringLiteral("openssl"), verify) != 0);
    }

    // A signature made by another certificate is refused, even when it verifies.
    void signatureOfAnotherCertificateIsRefused()
    {
        const QString other = QDir(m_dir.path()).filePath(QStringLiteral("other.p7s"));
        // The test server's key signs the same unchanged note, so the signature itself is sound
        // and only its signer is wrong.
        QCOMPARE(run(QStringLiteral("openssl"),
                     {QStringLiteral("cms"), QStringLiteral("-sign"), QStringLiteral("-binary"), QStringLiteral("-outform"),
                      QStringLiteral("DER"), QStringLiteral("-in"), note(), QStringLiteral("-signer"), testPki().serverCert,
                      QStringLiteral("-inkey"), testPki().serverKey, QStringLiteral("-out"), other}),
                 0);
        const CertificateStore s = CertificateStore::openFiles({QDir(testPki().certFolder).filePath(QStringLiteral("firm.p12"))},
                                                               testPki().password, testPki().caCert);
        try {
            s.verify(s.certificates().first().key, note(), other);
            QFAIL("a signature by another certificate was accepted");
        } catch (const SigningError &e) {
            // Either reason will do: the signer is not the chosen certificate, or the verification
            // itself failed.
            QVERIFY2(e.text().contains(QStringLiteral("chosen certificate")) || e.text().contains(QStringLiteral("verify")),
                     qPrintable(e.text()));
        }
    }

    // The store does not open with the wrong password and the error never
    // shows the password.
    void wrongPasswordOrFolderIsAClearError()
    {
        try {
            CertificateStore::openFiles({QDir(testPki().certFolder).filePath(QStringLiteral("firm.p12"))},
                                        QStringLiteral("not-the-password"));
            QFAIL("opened with a wrong password");
        } catch (const SigningError &e) {
            QVERIFY(e.text().contains(QStringLiteral("firm.p12")));
            QVERIFY(!e.text().contains(QStringLiteral("not-the-password")));
        }
        // The second half needs no password: the folder named by the variable does not exist, and
        // open must throw rather than give an empty store.
        ScopedEnv env{{"KOVRA_SIGNCERTFOLDER", QDir(m_dir.path()).filePath(QStringLiteral("none"))}};
        QVERIFY_THROWS_EXCEPTION(SigningError, CertificateStore::open(QStringLiteral("BRO")));
    }

    // The encrypted copy opens with the key phrase of the settings, and only with it.
    void encryptedCopyOpensWithTheKeyPhrase()
    {
        const QString copy = encryptedCopyOf(note());
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("CUCN_A1001_16062025_NSE_SIGNATURE.HTML"));
        encryptDocument(note(), copy, QStringLiteral("phrase of the firm"));
        QVERIFY(!readBytes(copy).contains("Contract note"));
        const QString plain = QDir(m_dir.path()).filePath(QStringLiteral("plain"));
        // Gives openssl's exit code. Each call writes to the same plain file, so its content has
        // to be compared before the next phrase is tried.
        auto decrypt = [&](const QString &phrase) {
            return run(QStringLiteral("openssl"), {QStringLiteral("cms"), QStringLiteral("-decrypt"), QStringLiteral("-binary"),
                                                   QStringLiteral("-inform"), QStringLiteral("DER"), QStringLiteral("-in"), copy,
                                                   QStringLiteral("-pwri_password"), phrase, QStringLiteral("-out"), plain});
        };
        QCOMPARE(decrypt(QStringLiteral("phrase of the firm")), 0);
        QCOMPARE(readBytes(plain), readBytes(note()));
        QVERIFY(decrypt(QStringLiteral("Broker Firm Ltd")) != 0);
        // An empty phrase must be refused, not used to encrypt.
        QVERIFY_THROWS_EXCEPTION(SigningError, encryptDocument(note(), copy, QString()));
    }
};

KOVRA_TEST(SigningTest)
#include "SigningTest.moc"
