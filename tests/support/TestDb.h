#pragma once

#include "db/Database.h"

#include <QTemporaryDir>

#include <memory>

namespace kovra::test {

// A fresh company database for one test: a temporary SQLite file, or, with
// KOVRA_TEST_DB=postgres, a database of its own on the server that the usual
// PG* variables reach (the role needs CREATEDB), dropped afterwards. It holds
// every table of the full catalogue, as a real company has it, without rows
// (the upgrade's seed rows are left to the tests that want them); either way
// it is a copy of one built once per test program. An Empty one holds the
// common sequence only, for a test that builds an older company itself.
//
// A test that compares the engines names the engine instead: a company file
// can always be made; a server company only where the run has a server
// (KOVRA_TEST_DB=postgres), as available() says.
class TestDb {
public:
    enum class Start { Full, Empty };
    explicit TestDb(Start start = Start::Full);
    explicit TestDb(db::Engine engine, Start start = Start::Full);
    ~TestDb();
    TestDb(const TestDb &) = delete;
    TestDb &operator=(const TestDb &) = delete;

    static bool available(db::Engine engine);

    db::Database &db() { return *m_db; }
    db::Database *operator->() { return m_db.get(); }

    static bool onPostgres();
    const db::DataSource &source() const { return m_source; }
    const QString &owner() const { return m_owner; }
    // A second, independent connection to the same company.
    std::unique_ptr<db::Database> openAnother() const;
    // On a server, a connection as a login role of the company's operators'
    // group, or of its administrators' group: the groups and the role made
    // where missing (the test role needs CREATEROLE) and given their part by
    // the owner, as the company's set-up does. Null on a company file and
    // where the server cannot make roles (the caller skips visibly).
    enum class Member { Operator, Administrator };
    std::unique_ptr<db::Database> openAsMember(Member member);
    // The arguments that let a child process open the same company.
    QStringList childArgs() const;
    static std::unique_ptr<db::Database> openFromArgs(const QStringList &args);
    // Drops what the program made on the server; the test main calls it last.
    static void releaseServer();
    // A folder for files of this test.
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    db::DataSource m_source;
    QString m_owner;
    std::unique_ptr<db::Database> m_db;
};

// On a server, the session of another process that holds a day for a run
// (its application name announces it), as a run waiting for that day names
// it: "role kovra_test, process 4242"; empty when there is none.
QString dayHolderSession(db::Database &db);

// The commodity segment's twins given the day's trades and prices of the
// currency segment's tables, as the commodity reports read them.
void copyDayToCommodity(db::Database &db);

// A QTemporaryDir template for a folder whose path a column of 50
// characters keeps with a name or two under it (the mail settings' upload
// folder): in the temporary folder where its path is short, else in /tmp,
// as a private temporary folder's path may be longer.
QString shortFolderTemplate();

} // namespace kovra::test
