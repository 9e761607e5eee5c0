// Makes the demo company of scripts/run: the company completed as every new
// company is, with the demo day (its masters, its exchange files in
// FOLDER/day-16062025/) and the administrator ADMIN with the password of
// KOVRA_DEMO_PASSWORD; the same as
//   KOVRA_HOME=FOLDER kovra --create-company "Kovra Demo Company" demo.db KOVRA --demo-day
//
//   kovra_demo_day FOLDER
#include "app/DemoCompany.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <exception>

using namespace kovra;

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
        app::CompanySpec spec;
        spec.folder = QDir(args[1]).absolutePath();
        spec.name = QStringLiteral("Kovra Demo Company");
        spec.source = QStringLiteral("demo.db");
        spec.adminPassword = qEnvironmentVariable("KOVRA_DEMO_PASSWORD");
        spec.demoDay = true;
        out << app::createCompany(spec) << '\n';
        return 0;
    } catch (const std::exception &e) {
        err << "kovra_demo_day: " << e.what() << '\n';
        return 1;
    }
}
