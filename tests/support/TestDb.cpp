#include "TestDb.h"

#include "db/SchemaRunner.h"
#include "schema/Access.h"
#include "schema/Schema.h"
#include "schema/Updation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <utility>

namespace kovra::test {

namespace {
db::Database::Login pgLogin() { return {qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")}; }

db::DataSource pgSource(const QString &database)
{
    db::DataSource s;
    s.engine = db::Engine::Postgres;
    s.host = qEnvironmentVariable("PGHOST");
    s.port = qEnvironmentVariableIntValue("PGPORT");
    s.database = database;
    return s;
}

QString serverDatabase() { return qEnvironmentVariable("PGDATABASE", QStringLiteral("kovra_test")); }

// A company file with the full catalogue, built once per test program; each
// test starts from a copy of it.
QString sqliteTemplate()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        db::DataSource s;
        s.engine = db::Engine::Sqlite;
        s.path = dir.filePath(QStringLiteral("template.db"));
        // closed at the end of the block: the file is then whole, without its log
        auto db = db::Database::open(s, {}, QStringLiteral("KOVRA"), true);
        db::ensureSchema(*db, schema::fullCatalogue());
        // a company made by this release: no older data to bring up
        schema::markUpdationsDone(*db);
        return s.path;
    }();
    return path;
}

QString quoted(const QString &text) { return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// A connection of the server's own client library to the database the PG*
// variables name, which sends a statement and is asked for its outcome
// later: the server makes and drops the tests' databases while tests run.
class Maintenance {
public:
    Maintenance()
    {
        const QByteArray info = "dbname=" + serverDatabase().toUtf8();
        m_conn = PQconnectdb(info.constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            qFatal("Cannot reach the test server: %s", PQerrorMessage(m_conn));
    }
    ~Maintenance()
    {
        finish();
        PQfinish(m_conn);
    }
    Maintenance(const Maintenance &) = delete;
    Maintenance &operator=(const Maintenance &) = delete;

    // Sends a statement after the outcome of the one before is in.
    void send(const QString &sql)
    {
        finish();
        if (!PQsendQuery(m_conn, sql.toUtf8().constData()))
            m_error = QString::fromUtf8(PQerrorMessage(m_conn));
        m_busy = true;
    }
    // Waits for the statement sent last; its error, if it failed.
    QString finish()
    {
        if (!m_busy)
            return m_error;
        m_busy = false;
        while (PGresult *r = PQgetResult(m_conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK && m_error.isEmpty())
                m_error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
        }
        return m_error;
    }
    void run(const QString &sql)
    {
        send(sql);
        if (const QString e = take(); !e.isEmpty())
            qFatal("The test server refused %s: %s", qPrintable(sql), qPrintable(e));
    }
    QString take()
    {
        const QString e = finish();
        m_error.clear();
        return e;
    }
    PGconn *handle() { return m_conn; }

private:
    PGconn *m_conn = nullptr;
    bool m_busy = false;
    QString m_error;
};

// The test program's databases on the server named by the PG* variables.
// Every test gets a database of its own, copied by the server from a
// template that holds the full catalogue, built once per program; their
// names begin with the program's name and a random part, so that programs
// running at the same time on one server never meet. The company in each is
// the same owner's schema (trigger bodies name their tables with it). The
// copy a test takes was made while the test before it ran, and its database
// is dropped while the next one runs.
class Server {
public:
    static Server &get()
    {
        static Server s;
        return s;
    }

    const QString &owner() const { return m_owner; }

    // A new database: a copy of the template, or (for an older company a
    // test builds itself) an empty one.
    QString create(bool full)
    {
        start();
        awaitSpare();
        if (!full) {
            const QString name = nextName();
            m_maker->run(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, m_empty));
            return name;
        }
        if (m_spare.isEmpty()) {
            makeSpare();
            awaitSpare();
        }
        const QString name = std::exchange(m_spare, QString());
        makeSpare();
        return name;
    }

    void drop(const QString &name)
    {
        if (!m_dropper)
            return;
        if (const QString e = m_dropper->take(); !e.isEmpty())
            qWarning("A test database was not dropped: %s", qPrintable(e));
        m_dropper->send(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    }

    // A role the program's tests made (dropped once their databases are).
    void madeRole(const QString &role)
    {
        if (!m_roles.contains(role))
            m_roles << role;
    }

    void release()
    {
        if (!m_maker)
            return;
        m_maker->take();
        for (const QString &name : {m_spare, m_template})
            if (!name.isEmpty())
                drop(name);
        m_dropper->take();
        // The members first, then their groups.
        for (auto it = m_roles.crbegin(); it != m_roles.crend(); ++it) {
            m_dropper->send(QStringLiteral("DROP ROLE IF EXISTS %1").arg(*it));
            if (const QString e = m_dropper->take(); !e.isEmpty())
                qWarning("A test role was not dropped: %s", qPrintable(e));
        }
        m_roles.clear();
        m_spare.clear();
        m_template.clear();
        m_maker.reset();
        m_dropper.reset();
    }

private:
    Server()
    {
        const QString program = QCoreApplication::applicationName().toLower().replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
        m_prefix = QStringLiteral("kt_%1_%2").arg(program.left(24)).arg(QRandomGenerator::system()->generate64() & 0xffffffffffffULL, 12, 16, QLatin1Char('0'));
        m_owner = QStringLiteral("T_") + m_prefix.right(12).toUpper();
    }

    QString nextName() { return QStringLiteral("%1_%2").arg(m_prefix).arg(++m_made); }

    void start()
    {
        if (m_maker)
            return;
        m_maker = std::make_unique<Maintenance>();
        m_dropper = std::make_unique<Maintenance>();
        // New databases take the encoding and collation of the server's
        // database, which need not be the cluster's own.
        PGresult *r = PQexec(m_maker->handle(),
                             "SELECT pg_encoding_to_char(d.encoding), d.datcollate, d.datctype, d.datlocprovider, "
                             "COALESCE(to_jsonb(d) ->> 'datlocale', to_jsonb(d) ->> 'daticulocale') "
                             "FROM pg_catalog.pg_database d WHERE d.datname = current_database()");
        if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1)
            qFatal("The test server's database is not in its catalogue: %s", PQresultErrorMessage(r));
        const auto value = [r](int column) { return QString::fromUtf8(PQgetvalue(r, 0, column)); };
        m_empty = QStringLiteral("template0 ENCODING %1 LC_COLLATE %2 LC_CTYPE %3").arg(quoted(value(0)), quoted(value(1)), quoted(value(2)));
        if (value(3) == QLatin1String("i"))
            m_empty += QStringLiteral(" LOCALE_PROVIDER icu ICU_LOCALE ") + quoted(value(4));
        PQclear(r);
    }

    // The copy being made is whole.
    void awaitSpare()
    {
        if (m_spare.isEmpty())
            return;
        if (const QString e = m_maker->take(); !e.isEmpty())
            qFatal("Cannot make a test database on the server (the test role needs CREATEDB): %s", qPrintable(e));
    }

    void makeSpare()
    {
        if (m_template.isEmpty()) {
            const QString name = m_prefix + QStringLiteral("_template");
            m_maker->run(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, m_empty));
            {
                // closed at the end of the block: a database is copied only
                // while no session is in it
                auto db = db::Database::open(pgSource(name), pgLogin(), m_owner, true);
                db::ensureSchema(*db, schema::fullCatalogue());
        // a company made by this release: no older data to bring up
        schema::markUpdationsDone(*db);
            }
            m_template = name;
        }
        m_spare = nextName();
        m_maker->send(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(m_spare, m_template));
    }

    QString m_prefix, m_owner, m_template, m_empty, m_spare;
    QStringList m_roles;
    int m_made = 0;
    std::unique_ptr<Maintenance> m_maker, m_dropper;
};

} // namespace

bool TestDb::onPostgres() { return qEnvironmentVariable("KOVRA_TEST_DB") == QLatin1String("postgres"); }

bool TestDb::available(db::Engine engine) { return engine == db::Engine::Sqlite || onPostgres(); }

TestDb::TestDb(Start start) : TestDb(onPostgres() ? db::Engine::Postgres : db::Engine::Sqlite, start) {}

TestDb::TestDb(db::Engine engine, Start start)
{
    if (!available(engine))
        qFatal("A server company needs the server of a run with KOVRA_TEST_DB=postgres");
    const bool server = engine == db::Engine::Postgres;
    if (server) {
        m_source = pgSource(Server::get().create(start == Start::Full));
        m_owner = Server::get().owner();
    } else {
        m_source.engine = db::Engine::Sqlite;
        m_source.path = m_dir.filePath(QStringLiteral("company.db"));
        m_owner = QStringLiteral("KOVRA");
        if (start == Start::Full && !QFile::copy(sqliteTemplate(), m_source.path))
            qFatal("Cannot copy the test company to %s", qPrintable(m_source.path));
    }
    // (the copy of the template holds the company's schema already)
    m_db = db::Database::open(m_source, pgLogin(), m_owner, !server || start == Start::Empty);
    if (start == Start::Empty)
        db::ensureSchema(*m_db, schema::foundationCatalogue());
}

TestDb::~TestDb()
{
    m_db.reset();
    if (m_source.engine == db::Engine::Postgres)
        Server::get().drop(m_source.database);
}

void TestDb::releaseServer()
{
    if (onPostgres())
        Server::get().release();
}

std::unique_ptr<db::Database> TestDb::openAnother() const { return db::Database::open(m_source, pgLogin(), m_owner); }

std::unique_ptr<db::Database> TestDb::openAsMember(Member member)
{
    if (m_source.engine != db::Engine::Postgres || !m_db->scalar(QStringLiteral("SELECT rolcreaterole FROM pg_roles WHERE rolname = current_user")).toBool())
        return nullptr;
    const QString operators = schema::operatorGroup(*m_db), admins = schema::adminGroup(*m_db);
    const QString role = m_db->schemaOf(m_owner) + (member == Member::Operator ? QStringLiteral("_anita") : QStringLiteral("_ravi"));
    const auto make = [&](const QString &name, const QString &how) {
        if (!m_db->exists(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {name}))
            m_db->exec(QStringLiteral("CREATE ROLE %1 %2").arg(name, how));
        Server::get().madeRole(name);
    };
    make(operators, QStringLiteral("NOLOGIN"));
    make(admins, QStringLiteral("NOLOGIN"));
    // The test's own role a member of it too: the database is dropped with
    // the role's sessions ended.
    make(role, QStringLiteral("LOGIN IN ROLE %1 ROLE %2")
                   .arg(member == Member::Operator ? operators : admins, m_db->scalar(QStringLiteral("SELECT current_user")).toString()));
    schema::grantGroups(*m_db);
    return db::Database::open(m_source, {role, QString()}, m_owner);
}

QStringList TestDb::childArgs() const
{
    // The server is found through the PG* variables the child inherits.
    return {m_source.engine == db::Engine::Postgres ? QStringLiteral("postgres:") + m_source.database : m_source.path, m_owner};
}

std::unique_ptr<db::Database> TestDb::openFromArgs(const QStringList &args)
{
    db::DataSource source;
    const QString where = args.value(0);
    if (where.startsWith(QLatin1String("postgres:"))) {
        source = pgSource(where.mid(9));
    } else {
        source.engine = db::Engine::Sqlite;
        source.path = where;
    }
    return db::Database::open(source, pgLogin(), args.value(1));
}

QString dayHolderSession(db::Database &db)
{
    if (!TestDb::onPostgres())
        return QString();
    return db.scalar(QStringLiteral("SELECT 'role ' || usename || ', process ' || pid FROM pg_stat_activity "
                                    "WHERE application_name LIKE 'kovra-day %' AND pid <> pg_backend_pid() AND datname = current_database() "
                                    "ORDER BY backend_start, pid LIMIT 1"))
        .toString();
}

void copyDayToCommodity(db::Database &db)
{
    const QString trades = QStringLiteral("TRN_SLNO, TRADE_DATE, TRADESTATUS, CLIENTCODE, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, STRIKEPRICE, "
                                          "OPTIONTYPE, EXPIRYDATE, SECURITYNAME, MULTIPLIER, TRN_QTY, UNIT, TRADEPRICE, NETPRICE, "
                                          "TRN_BROK, USERID, ORGCLIENTID, REMARK");
    db.exec(QStringLiteral("INSERT INTO {COTRNMAST} (%1) SELECT %1 FROM {CUTRNMAST}").arg(trades));
    const QString prices = QStringLiteral("WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE, EXPIRYDATE");
    db.exec(QStringLiteral("INSERT INTO {CODAILYPRICE} (%1) SELECT %1 FROM {CUDAILYPRICE}").arg(prices));
}

QString shortFolderTemplate()
{
    const QString temp = QDir::tempPath();
    return temp.size() <= 20 ? temp + QStringLiteral("/up-XXXXXX") : QStringLiteral("/tmp/kovra-up-XXXXXX");
}

} // namespace kovra::test
