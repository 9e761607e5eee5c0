/*
 * Gives the mail tests their surroundings: fixture files, short-lived certificates, environment
 * settings, local servers and a company database with a session. A test usually builds a
 * MailCompany, sets the environment through ScopedEnv, picks a port with freePort and hands it to
 * a TestServer. testPki supplies the certificate files that both the servers and the program's
 * settings point to, and its ok flag should be looked at before they are used. Servers and
 * environment settings are undone by destructors, so the order in which a test declares them is
 * the reverse of the order in which they go away.
 */
#pragma once

#include "TestDb.h"

#include "common/Session.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kovra::test {

// Takes the fixtures folder from KOVRA_FIXTURES or, when that is unset or empty, from the folder
// beside this header's own: "bounces" becomes tests/fixtures/mail/bounces. An empty name gives the
// mail folder, and ".." the fixtures folder above it, as TestServer uses them.
inline QString mailFixture(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("mail/") + name);
}

// A file that cannot be opened gives the same empty result as an empty file, so a test that must
// tell them apart has to check that the file exists.
inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the missing folders on the way and replaces an existing file. A file that cannot be opened
// ends the test program, since the tests after it would be meaningless.
inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// Runs a program to its end; its exit code (-1 when it did not run).
inline int run(const QString &program, const QStringList &args, QByteArray *output = nullptr,
               const QString &folder = QString())
{
    QProcess p;
    // Error output is merged into the normal output, so a caller who prints it also sees why a
    // command failed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    // Covers a program that is not found, one that crashes and one that takes more than 60
    // seconds. In these cases output is left untouched.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitCode();
}

// A port of 127.0.0.1 that nothing listens on right now.
inline int freePort()
{
    // The address is bound with port 0, so the system picks a free port, and getsockname reads
    // back which one. The socket is closed before returning so that the server under test can bind
    // the port itself.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads the size of the buffer from this and writes back the size it used, so it
    // has to be set first.
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// Tells whether something listens on the port by making a real connection and closing it at once.
// The server therefore sees connections on which nothing is said.
inline bool accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// A Python that can import `module`, or empty.
inline QString pythonWith(const QString &module)
{
    // The system's Python is tried before the one on the PATH. A missing program makes run return
    // -1, which simply moves on to the next.
    for (const QString &p : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        if (run(p, {QStringLiteral("-c"), QStringLiteral("import ") + module}) == 0)
            return p;
    }
    return QString();
}

// A throw-away certificate authority made with the openssl command, with the
// firm's signing identity (PKCS #12 in certs/, password "sign-pass") and a
// certificate for a server on 127.0.0.1. Made once per test program.
struct TestPki {
    QString folder;
    QString caCert;      // ca.pem
    QString certFolder;  // certs/ with firm.p12
    QString firmCert;    // firm.pem
    QString serverCert, serverKey;
    // Must match the pass: argument of the pkcs12 step below, or firm.p12 cannot be opened with
    // it.
    QString password = QStringLiteral("sign-pass");
    // The same address stands in the firm certificate and in the CERTMAILID that MailCompany
    // stores.
    QString email = QStringLiteral("certs@broker.test");
    // Becomes true after the last openssl step. The paths are filled in before that, so a path
    // alone does not show that its file exists.
    bool ok = false;
};

// The function's statics are built on the first call and shared by later ones. The folder is
// declared before the data so that it exists when the steps run, and it is removed when the
// program ends.
inline const TestPki &testPki()
{
    static QTemporaryDir dir;
    static TestPki pki = [] {
        TestPki k;
        k.folder = dir.path();
        const QString o = QStringLiteral("openssl");
        auto f = [&](const char *name) { return QDir(k.folder).filePath(QString::fromLatin1(name)); };
        k.caCert = f("ca.pem");
        k.certFolder = f("certs");
        k.firmCert = f("firm.pem");
        k.serverCert = f("server.pem");
        k.serverKey = f("server.key");
        // openssl does not make folders, so certs must exist before firm.p12 is written there.
        QDir().mkpath(k.certFolder);
        // Extensions are given in files at signing, because openssl x509 does not by default take
        // them over from the request.
        writeBytes(f("firm.ext"), "keyUsage=critical,digitalSignature,nonRepudiation\nextendedKeyUsage=emailProtection\n"
                                  "subjectAltName=email:certs@broker.test\n");
        writeBytes(f("server.ext"), "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n"
                                    "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        // Every key is a new P-256 key, and -nodes leaves it unencrypted, so neither openssl nor a
        // server stops to ask for a passphrase.
        const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        // The order is fixed by the files: the CA comes first as it signs both others, a request
        // comes before its certificate, and the firm's key and certificate must be there before
        // they are packed into firm.p12.
        const QList<QStringList> steps = {
            QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                + QStringList{QStringLiteral("-keyout"), f("ca.key"), QStringLiteral("-out"), k.caCert, QStringLiteral("-days"),
                              QStringLiteral("30"), QStringLiteral("-subj"), QStringLiteral("/CN=Kovra Test CA"), QStringLiteral("-addext"),
                              QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                              QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
            QStringList{QStringLiteral("req")} + ec
                + QStringList{QStringLiteral("-keyout"), f("firm.key"), QStringLiteral("-out"), f("firm.csr"), QStringLiteral("-subj"),
                              QStringLiteral("/CN=Broker Firm/emailAddress=certs@broker.test")},
            {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), f("firm.csr"), QStringLiteral("-CA"), k.caCert,
             QStringLiteral("-CAkey"), f("ca.key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), k.firmCert,
             QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"), f("firm.ext")},
            {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), f("firm.key"), QStringLiteral("-in"),
             k.firmCert, QStringLiteral("-certfile"), k.caCert, QStringLiteral("-name"), QStringLiteral("Broker Firm"),
             QStringLiteral("-out"), QDir(k.certFolder).filePath(QStringLiteral("firm.p12")), QStringLiteral("-passout"),
             QStringLiteral("pass:sign-pass")},
            QStringList{QStringLiteral("req")} + ec
                + QStringList{QStringLiteral("-keyout"), k.serverKey, QStringLiteral("-out"), f("server.csr"), QStringLiteral("-subj"),
                              QStringLiteral("/CN=127.0.0.1")},
            {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), f("server.csr"), QStringLiteral("-CA"), k.caCert,
             QStringLiteral("-CAkey"), f("ca.key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), k.serverCert,
             QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"), f("server.ext")},
        };
        for (const auto &args : steps) {
            QByteArray out;
            // The first failure ends the work with ok still false; a missing openssl command
            // arrives here too, as -1.
            if (run(o, args, &out) != 0) {
                qWarning("openssl %s failed: %s", qPrintable(args.join(QLatin1Char(' '))), out.constData());
                return k;
            }
        }
        k.ok = true;
        return k;
    }();
    return pki;
}

// Sets environment variables (the settings the program reads) for a scope.
class ScopedEnv {
public:
    // Keeps the name pointers, not copies, so the names must outlive the object; string literals
    // do. Scopes may be nested: the inner one saves the outer one's value and puts it back first.
    ScopedEnv(std::initializer_list<std::pair<const char *, QString>> values)
    {
        for (const auto &[name, value] : values) {
            // Saved before it is overwritten. qgetenv gives an empty value both for an empty and
            // for an unset variable, so wasSet is needed to tell them apart on the way back.
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, value.toUtf8());
        }
    }
    ~ScopedEnv()
    {
        for (const auto &s : m_saved)
            s.wasSet ? (void)qputenv(s.name, s.value) : (void)qunsetenv(s.name);
    }

private:
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};

// How a test SMTP server speaks: STARTTLS (required before mail) or TLS from
// the first byte, each with the test CA's certificate, or in the clear only.
enum class SmtpTls { StartTls, Implicit, None };

// A server process of a test, stopped at the end of the scope.
class TestServer {
public:
    ~TestServer() { stop(); }
    // Returns once the server accepts connections on the port, so the caller can connect straight
    // away. False means that it did not start or ended before it was listening.
    bool start(const QString &program, const QStringList &args, int port)
    {
        // A copy of the environment at this moment, including what a ScopedEnv has set; variables
        // changed later do not reach the server.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // the mail handlers of the fixtures (smtp_refusing imports smtp_sink)
        const QDir fixtures(mailFixture(QStringLiteral("..")));
        env.insert(QStringLiteral("PYTHONPATH"), QStringList{mailFixture(QString()), fixtures.filePath(QStringLiteral("common")),
                                                             fixtures.filePath(QStringLiteral("accounts"))}
                                                     .join(QLatin1Char(':')));
        m_process.setProcessEnvironment(env);
        // The server's error output goes straight to that of the test, where a Python traceback
        // can be read.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, args);
        if (!m_process.waitForStarted(20000))
            return false;
        // until it listens, however long a busy machine takes; a server that
        // cannot start ends
        while (!accepts(port) && m_process.state() == QProcess::Running)
            QTest::qWait(50);
        // The wait ends either when the port answers or when the process has stopped, so the port
        // is asked once more to tell which.
        return accepts(port);
    }
    // A local SMTP server (aiosmtpd) with a handler of the fixtures, e.g.
    // "smtp_sink.SaveHandler" and its arguments; false when python3 with
    // aiosmtpd or the test certificates are missing, or it does not start.
    bool startSmtp(int port, SmtpTls tls, const QString &handler, const QStringList &handlerArgs)
    {
        const QString python = pythonWith(QStringLiteral("aiosmtpd"));
        if (python.isEmpty() || !testPki().ok)
            return false;
        // -n keeps aiosmtpd from trying to change to another user, and -l names the address to
        // listen on.
        QStringList args = {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"), QStringLiteral("-l"),
                            QStringLiteral("127.0.0.1:%1").arg(port)};
        if (tls == SmtpTls::StartTls)
            args << QStringLiteral("--tlscert") << testPki().serverCert << QStringLiteral("--tlskey") << testPki().serverKey;
        else if (tls == SmtpTls::Implicit)
            args << QStringLiteral("--smtpscert") << testPki().serverCert << QStringLiteral("--smtpskey") << testPki().serverKey;
        // The handler and its arguments come last, because aiosmtpd hands the words that remain to
        // the handler's class. With SmtpTls::None no certificate option goes before them.
        args << QStringLiteral("-c") << handler << handlerArgs;
        return start(python, args, port);
    }
    // Asks the process to end and kills it if it has not done so within ten seconds. Does nothing
    // when no server runs, so a test may call it before the destructor does.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }

private:
    QProcess m_process;
};

// A company with every table, two exchanges and a session as the main window
// would hold it.
struct MailCompany {
    // Declared before session, so the session and its connection go away before the database does.
    TestDb t;
    Session session;
    MailCompany()
    {
        // The tables must exist before the rows below can be inserted.
        schema::upgrade(t.db());
        // The session works on a connection of its own, apart from the one the test uses through
        // t.
        session.con3 = t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX")};
        session.exchange = QStringLiteral("NSE");
        session.LoginUser = QStringLiteral("OPER");
        session.LoginId = QStringLiteral("oper");
        session.CompPrefix = QStringLiteral("BRO");
        for (const auto &x : session.exchanges)
            t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, ADD1, CERTMAILID) VALUES (?, 'Broker Firm Ltd', "
                                   "'1 Dalal Street', 'certs@broker.test')"),
                    {x});
    }
    // An empty e-mail is allowed and gives a client who exists but has no address.
    void addClient(const QString &code, const QString &name, const QString &email)
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, EMAILNO) VALUES (?, ?, ?)"), {code, name, email});
    }
    // The text is put straight after FROM, so it may be a table name alone or go on with a WHERE
    // clause, whose values are passed in binds.
    qint64 count(const QString &fromWhere, const QVariantList &binds = {})
    {
        return t->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + fromWhere, binds).toLongLong();
    }
};

} // namespace kovra::test
