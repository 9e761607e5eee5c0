#include "DayRun.h"
#include "TestMain.h"

#include "app/CompanySelection.h"
#include "app/DemoCompany.h"
#include "core/Refusal.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "masters/ParamStore.h"
#include "tradeimport/ImportDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::e2e;

namespace laterday {

// A later day of the demo company, as the server guide has it: the
// exchanges' import folder moved to a folder of the later days' files in the
// Parameters window, and a second day's trade files imported from there.
// The window refused the demo company's parameters as they were ("Invalid
// Code!": two tax accounts they name were none of the company's).
class LaterDayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSecondDaysTradesComeFromTheImportFolderTheParametersName()
    {
        QTemporaryDir home;
        app::CompanySpec spec;
        spec.folder = home.path();
        spec.name = QStringLiteral("Kovra Demo Company");
        spec.source = QStringLiteral("demo.db");
        spec.owner = QStringLiteral("DEMO");
        spec.adminPassword = QStringLiteral("DEMO12A");
        spec.demoDay = true;
        QVERIFY(app::createCompany(spec).contains(QLatin1String("day-16062025")));
        auto source = db::DataSource::parse(spec.source, home.path());
        QVERIFY(source);
        auto db = db::Database::open(*source, {}, spec.owner, false);
        // (made by this program: no exchange's parameters of an earlier version, which its opening would tell of)
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARA} WHERE COALESCE(FOVERSION, 0) <> ?"), {app::ProgVersionNo}).toInt(), 0);
        const QDir day(home.filePath(QStringLiteral("day-16062025")));
        const QString later = home.filePath(QStringLiteral("import"));
        QVERIFY(QDir().mkpath(later));
        const QDate second(2025, 6, 17);
        struct Exchange {
            const char *name, *firstDay, *secondDay;
        };
        for (const Exchange &x : {Exchange{"NSE", "X_16062025_41207.TXT", "X_17062025_41207.TXT"},
                                  Exchange{"MCX", "Trd20250616.Csv", "Trd20250617.Csv"}}) {
            const QString exchange = QString::fromLatin1(x.name);
            // what the window's Save(F9) checks and stores
            std::optional<masters::ParamValues> v = masters::loadParameters(*db, exchange);
            QVERIFY(v);
            v->insert(QStringLiteral("FOLDERS"), later);
            try {
                masters::checkParameters(*db, *v);
            } catch (const Refusal &r) {
                QFAIL(qPrintable(exchange + QStringLiteral(": ") + QString::fromUtf8(r.what())));
            }
            masters::saveParameters(*db, exchange, *v);
            // the second day's file: the first day's trades, dated the day after
            QFile first(day.filePath(QString::fromLatin1(x.firstDay)));
            QVERIFY(first.open(QIODevice::ReadOnly));
            const QString path = QDir(later).filePath(QString::fromLatin1(x.secondDay));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(first.readAll().replace("16 Jun 2025", "17 Jun 2025")) > 0);
            file.close();
            const tradeimport::ExchangeDefaults d = tradeimport::exchangeDefaults(*db, exchange, second, tradeimport::FileType::FtpFile, {});
            QCOMPARE(d.fileName.value_or(QString()), path);
            importTrades(*db, exchange, path, second);
            QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE IMP_EXCHANGE = ? AND IMP_DATE = ?"), {exchange, second}).toInt(),
                     240);
        }
    }
};

KOVRA_TEST(LaterDayTest)

} // namespace laterday

#include "LaterDayTest.moc"
