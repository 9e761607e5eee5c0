// Makes the demo company of scripts/run from the scenario day: its masters in
// the company, the day's exchange files in the demo folder, then the company
// completed as every new company is (its list line, the other exchanges'
// parameters, the administrator ADMIN with the password of
// KOVRA_DEMO_PASSWORD).
//
//   kovra_demo_day FOLDER
#include "Scenario.h"

#include "app/DemoCompany.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <exception>

using namespace kovra;

namespace {

// The company's database with the scenario's masters; they are written once.
void writeMasters(const QString &folder, const e2e::Scenario &scenario)
{
    const QString file = QDir(folder).filePath(QStringLiteral("demo.db"));
    const bool created = !QFile::exists(file);
    auto source = db::DataSource::parse(QStringLiteral("demo.db"), folder);
    if (!source)
        throw std::runtime_error("not a database: demo.db");
    source->schema = QStringLiteral("kovra");
    auto db = db::Database::open(*source, {}, QStringLiteral("KOVRA"), true);
    if (created)
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    schema::upgrade(*db);
    if (!db->exists(QStringLiteral("SELECT 1 FROM {CUPARA}")))
        scenario.writeMasters(*db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout), err(stderr);
    if (args.size() != 2) {
        err << "usage: kovra_demo_day FOLDER  (KOVRA_DEMO_PASSWORD set)\n";
        return 2;
    }
    try {
        const QString folder = QDir(args[1]).absolutePath();
        QDir().mkpath(folder);
        const e2e::Scenario scenario;
        writeMasters(folder, scenario);
        const QString day = QDir(folder).filePath(
            QStringLiteral("day-") + e2e::Scenario::tradeDate().toString(QStringLiteral("ddMMyyyy")));
        QDir().mkpath(day);
        const QStringList files = scenario.writeDayFiles(day);
        app::CompanySpec spec;
        spec.folder = folder;
        spec.name = QStringLiteral("Kovra Demo Company");
        spec.source = QStringLiteral("demo.db");
        spec.adminPassword = qEnvironmentVariable("KOVRA_DEMO_PASSWORD");
        out << app::createCompany(spec) << '\n';
        out << "the day's files of " << e2e::Scenario::tradeDate().toString(QStringLiteral("dd-MM-yyyy")) << " in " << day << ": "
            << files.join(QStringLiteral(", ")) << '\n';
        return 0;
    } catch (const std::exception &e) {
        err << "kovra_demo_day: " << e.what() << '\n';
        return 1;
    }
}
