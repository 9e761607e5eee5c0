#include "TestDb.h"

#include "db/DbError.h"
#include "db/SchemaRunner.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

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
        return s.path;
    }();
    return path;
}

QString quoted(const QString &text) { return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// The test program's databases on the server named by the PG* variables.
// Every test gets a database of its own, copied by the server from a
// template that holds the full catalogue, built once per program; their
// names begin with the program's name and a random part, so that programs
// running at the same time on one server never meet. The company in each is
// the same owner's schema (trigger bodies name their tables with it).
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
        const QString from = full ? templateName() : emptyTemplate();
        const QString name = QStringLiteral("%1_%2").arg(m_prefix).arg(++m_made);
        admin().exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, from));
        return name;
    }

    void drop(const QString &name)
    {
        if (m_admin)
            m_admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    }

    void release()
    {
        try {
            if (!m_template.isEmpty())
                drop(m_template);
        } catch (...) {
        }
        m_template.clear();
        m_admin.reset();
    }

private:
    Server()
    {
        const QString program = QCoreApplication::applicationName().toLower().replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
        m_prefix = QStringLiteral("kt_%1_%2").arg(program.left(24)).arg(QRandomGenerator::system()->generate64() & 0xffffffffffffULL, 12, 16, QLatin1Char('0'));
        m_owner = QStringLiteral("T_") + m_prefix.right(12).toUpper();
    }

    db::Database &admin()
    {
        if (!m_admin) {
            m_admin = db::Database::open(pgSource(serverDatabase()), pgLogin(), QStringLiteral("KOVRA"));
            // New databases take the encoding and collation of the server's
            // database, which need not be the cluster's own.
            auto q = m_admin->query(QStringLiteral(
                "SELECT pg_encoding_to_char(d.encoding), d.datcollate, d.datctype, d.datlocprovider, "
                "COALESCE(to_jsonb(d) ->> 'datlocale', to_jsonb(d) ->> 'daticulocale') "
                "FROM pg_catalog.pg_database d WHERE d.datname = current_database()"));
            if (!q.next())
                qFatal("The server's database %s is not in its catalogue", qPrintable(serverDatabase()));
            m_empty = QStringLiteral("template0 ENCODING %1 LC_COLLATE %2 LC_CTYPE %3").arg(quoted(q.text(0)), quoted(q.text(1)), quoted(q.text(2)));
            if (q.text(3) == QLatin1String("i"))
                m_empty += QStringLiteral(" LOCALE_PROVIDER icu ICU_LOCALE ") + quoted(q.text(4));
        }
        return *m_admin;
    }

    QString emptyTemplate()
    {
        admin();
        return m_empty;
    }

    QString templateName()
    {
        if (m_template.isEmpty()) {
            const QString name = m_prefix + QStringLiteral("_template");
            admin().exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, emptyTemplate()));
            // closed at the end of the block: a database is copied only while
            // no session is in it
            auto db = db::Database::open(pgSource(name), pgLogin(), m_owner, true);
            db::ensureSchema(*db, schema::fullCatalogue());
            m_template = name;
        }
        return m_template;
    }

    QString m_prefix, m_owner, m_template, m_empty;
    int m_made = 0;
    std::unique_ptr<db::Database> m_admin;
};

} // namespace

bool TestDb::onPostgres() { return qEnvironmentVariable("KOVRA_TEST_DB") == QLatin1String("postgres"); }

TestDb::TestDb(Start start)
{
    if (onPostgres()) {
        Server &server = Server::get();
        try {
            m_source = pgSource(server.create(start == Start::Full));
        } catch (const db::DbError &e) {
            qFatal("Cannot make a test database on the server (the test role needs CREATEDB): %s", e.what());
        }
        m_owner = server.owner();
    } else {
        m_source.engine = db::Engine::Sqlite;
        m_source.path = m_dir.filePath(QStringLiteral("company.db"));
        m_owner = QStringLiteral("KOVRA");
        if (start == Start::Full && !QFile::copy(sqliteTemplate(), m_source.path))
            qFatal("Cannot copy the test company to %s", qPrintable(m_source.path));
    }
    // (the copy of the template holds the company's schema already)
    m_db = db::Database::open(m_source, pgLogin(), m_owner, !onPostgres() || start == Start::Empty);
    if (start == Start::Empty)
        db::ensureSchema(*m_db, schema::foundationCatalogue());
}

TestDb::~TestDb()
{
    m_db.reset();
    if (onPostgres()) {
        try {
            Server::get().drop(m_source.database);
        } catch (...) {
        }
    }
}

void TestDb::releaseServer()
{
    if (onPostgres())
        Server::get().release();
}

std::unique_ptr<db::Database> TestDb::openAnother() const { return db::Database::open(m_source, pgLogin(), m_owner); }

QStringList TestDb::childArgs() const
{
    // The server is found through the PG* variables the child inherits.
    return {onPostgres() ? QStringLiteral("postgres:") + m_source.database : m_source.path, m_owner};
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

} // namespace kovra::test
