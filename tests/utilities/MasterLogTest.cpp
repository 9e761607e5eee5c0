#include "TestMain.h"
#include "UtilitiesFixture.h"

#include "core/Messages.h"
#include "schema/AuditTables.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "utilities/forms/Master_log.h"

#include <QComboBox>

using namespace kovra;

namespace masterlogtest {

// What a grid shows below its heading, a line per row, cells joined by "|".
QStringList shown(ui::Grid *g)
{
    QStringList out;
    for (int r = 1; r < g->rows(); ++r) {
        QStringList cells;
        for (int c = 1; c < g->cols(); ++c)
            cells << g->cellText(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList comboItems(utilities::Master_log &form, const char *name)
{
    auto *box = form.kit().as<QComboBox>(QString::fromLatin1(name));
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// A day's changes of two clients, made at set times by the logged-in clerk.
void changeClients(db::Database &db)
{
    schema::setAuditIdentity(db, QStringLiteral("clerk"), QStringLiteral("desk7"), QStringLiteral("kovra"));
    {
        db::ScopedClock at(QDateTime(QDate(2024, 6, 13), QTime(15, 0)));
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, CITY) VALUES ('C1', 'ONE', 'PUNE'), ('C2', 'TWO', NULL)"));
    }
    {
        db::ScopedClock at(QDateTime(QDate(2024, 6, 14), QTime(0, 0, 1)));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET CITY = 'MUMBAI' WHERE PAR_CODE = 'C1'"));
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL) VALUES ('C1', 'NSE', 0)"));
    }
    {
        db::ScopedClock at(QDateTime(QDate(2024, 6, 14), QTime(23, 59, 59)));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET MOBILENOS = '98200' WHERE PAR_CODE = 'C1'"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET OPBAL = 12.5 WHERE PARTY_CD = 'C1'"));
        db.exec(QStringLiteral("DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'C2'"));
    }
}

// The last two cells of an entry: the database role and the client's
// address the server recorded (none on a company file).
QString stampsOf(db::Database &db)
{
    return QLatin1Char('|') + db.scalar(QStringLiteral("SELECT {SESSION_ROLE}")).toString() + QLatin1Char('|')
        + db.scalar(QStringLiteral("SELECT {CLIENT_ADDRESS}")).toString();
}

std::unique_ptr<utilities::Master_log> openMasterLog(test::UtilityCompany &c)
{
    QWidget *w = ui::formFor(QStringLiteral("m_masterlog"))(c.session, nullptr);
    return std::unique_ptr<utilities::Master_log>(qobject_cast<utilities::Master_log *>(w));
}

class MasterLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnTodaysUpdatesOfEveryTable()
    {
        test::UtilityCompany c;
        changeClients(c.db());
        ScopedRecorder rec;
        auto form = openMasterLog(c);
        QVERIFY(form);
        QCOMPARE(comboItems(*form, "Combo1"), (QStringList{"All", "CUPARTYMST", "CUPARTYMST_FIXES"}));
        QCOMPARE(comboItems(*form, "Combo2"), QStringList{"All"});
        QCOMPARE(form->kit().text(QStringLiteral("Combo3")), QStringLiteral("Update"));
        const QStringList entries = shown(form->entries());
        const QString stamps = stampsOf(c.db());
        QCOMPARE(entries.size(), 4);
        QVERIFY2(entries[0].endsWith(QLatin1String("|CLERK|desk7|U|14-06-2024 00:00:01|kovra|C1|CUPARTYMST") + stamps), qPrintable(entries[0]));
        QVERIFY2(entries[1].endsWith(QLatin1String("|U|14-06-2024 23:59:59|kovra|C1|CUPARTYMST") + stamps), qPrintable(entries[1]));
        QVERIFY2(entries[2].endsWith(QLatin1String("|U|14-06-2024 23:59:59|kovra|C1|CUPARTYMST_FIXES") + stamps), qPrintable(entries[2]));
        QCOMPARE(entries[3], QStringLiteral("|||||||||"));
        QVERIFY(rec.shown.isEmpty());
    }

    void tableColumnAndActivityNarrowTheEntries()
    {
        test::UtilityCompany c;
        changeClients(c.db());
        ScopedRecorder rec;
        auto form = openMasterLog(c);
        form->kit().setText(QStringLiteral("Combo3"), QStringLiteral("All"));
        form->kit().setText(QStringLiteral("Combo1"), QStringLiteral("CUPARTYMST"));
        // The changed columns of every table, updates and deletes alike.
        QCOMPARE(comboItems(*form, "Combo2"), (QStringList{"All", "CITY", "CLTR_APPLY", "MOBILENOS", "OPBAL", "PAR_CODE", "PAR_NAME"}));
        QCOMPARE(shown(form->entries()).size(), 3 + 1);
        form->kit().setText(QStringLiteral("Combo2"), QStringLiteral("CITY"));
        const QStringList entries = shown(form->entries());
        QCOMPARE(entries.size(), 2);
        const QString id = entries[0].section(QLatin1Char('|'), 0, 0);
        form->showEntryLines(1, 2);
        QCOMPARE(shown(form->lines()), QStringList{"|||"});
        form->showEntryLines(1, 1);
        QCOMPARE(shown(form->lines()), (QStringList{id + "|CITY|PUNE|MUMBAI", "|||"}));
        // A click in another column leaves the detail as it was.
        form->showEntryLines(1, 2);
        QCOMPARE(shown(form->lines()).size(), 2);
        QVERIFY(rec.shown.isEmpty());
    }

    void insertsHaveNoDetailAndAnInvertedRangeListsNothing()
    {
        test::UtilityCompany c;
        changeClients(c.db());
        auto form = openMasterLog(c);
        form->kit().setText(QStringLiteral("Combo3"), QStringLiteral("Insert"));
        form->kit().setDate(QStringLiteral("DTP1"), QDate(2024, 6, 13));
        form->tabledata1();
        const QStringList entries = shown(form->entries());
        QCOMPARE(entries.size(), 4);
        QVERIFY(entries[0].endsWith(QLatin1String("|I|13-06-2024 15:00:00|kovra|C1|CUPARTYMST") + stampsOf(c.db())));
        QVERIFY(entries[2].endsWith(QLatin1String("|I|14-06-2024 00:00:01|kovra|C1|CUPARTYMST_FIXES") + stampsOf(c.db())));
        form->showEntryLines(1, 1);
        QCOMPARE(shown(form->lines()), QStringList{"|||"});
        form->kit().setDate(QStringLiteral("DTP1"), QDate(2024, 6, 15));
        form->tabledata1();
        QCOMPARE(shown(form->entries()), QStringList{"|||||||||"});
    }
};

KOVRA_TEST(MasterLogTest)

} // namespace masterlogtest

#include "MasterLogTest.moc"
