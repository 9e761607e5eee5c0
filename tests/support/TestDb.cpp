#include "TestDb.h"

#include "db/SchemaRunner.h"
#include "schema/Schema.h"

#include <QFile>
#include <QRandomGenerator>
#include <QUuid>

namespace kovra::test {

namespace {
db::Database::Login pgLogin() { return {qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")}; }

db::DataSource pgSource()
{
    db::DataSource s;
    s.engine = db::Engine::Postgres;
    s.host = qEnvironmentVariable("PGHOST");
    s.port = qEnvironmentVariableIntValue("PGPORT");
    s.database = qEnvironmentVariable("PGDATABASE", QStringLiteral("kovra_test"));
    return s;
}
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

} // namespace

bool TestDb::onPostgres() { return qEnvironmentVariable("KOVRA_TEST_DB") == QLatin1String("postgres"); }

TestDb::TestDb(Start start)
{
    if (onPostgres()) {
        m_source = pgSource();
        m_owner = QStringLiteral("T_") + QUuid::createUuid().toString(QUuid::Id128).left(16).toUpper();
    } else {
        m_source.engine = db::Engine::Sqlite;
        m_source.path = m_dir.filePath(QStringLiteral("company.db"));
        m_owner = QStringLiteral("KOVRA");
        if (start == Start::Full && !QFile::copy(sqliteTemplate(), m_source.path))
            qFatal("Cannot copy the test company to %s", qPrintable(m_source.path));
    }
    m_db = db::Database::open(m_source, pgLogin(), m_owner, true);
    if (start == Start::Empty)
        db::ensureSchema(*m_db, schema::foundationCatalogue());
    else if (onPostgres())
        db::ensureSchema(*m_db, schema::fullCatalogue());
}

TestDb::~TestDb()
{
    if (onPostgres() && m_db) {
        try {
            while (m_db->transactionDepth() > 0)
                m_db->rollback();
            m_db->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_owner.toLower()));
        } catch (...) {
        }
    }
    m_db.reset();
}

std::unique_ptr<db::Database> TestDb::openAnother() const { return db::Database::open(m_source, pgLogin(), m_owner); }

QStringList TestDb::childArgs() const
{
    // The server is found through the PG* variables the child inherits.
    return {onPostgres() ? QStringLiteral("postgres") : m_source.path, m_owner};
}

std::unique_ptr<db::Database> TestDb::openFromArgs(const QStringList &args)
{
    db::DataSource source;
    if (args.value(0) == QLatin1String("postgres")) {
        source = pgSource();
    } else {
        source.engine = db::Engine::Sqlite;
        source.path = args.value(0);
    }
    return db::Database::open(source, pgLogin(), args.value(1));
}

} // namespace kovra::test
