/*
 * Seeds a digital log with four rows and runs the report and the deletion against that one
 * database. The steps depend on each other: the report reads the full log, the refused deletions
 * must leave it intact, and two accepted deletions then shrink it. The final checks read the
 * status rows those deletions left behind, so moving a step changes the counts after it.
 */
#include "NotesFixture.h"
#include "TestMain.h"

#include "contractnotes/DigitalLog.h"
#include "core/Refusal.h"

using namespace kovra;
using namespace kovra::contractnotes;
using namespace kovra::test;

namespace digitallogtest {

void logRow(NotesDay &d, const char *client, const char *type, const QDate &on, const char *status, const QDateTime &sent)
{
    // The values bind in column order, not in the order of the parameters: the send time comes
    // second and the document date last. The exchange is fixed to NSE, so a query for ALL and one
    // for NSE both match these rows.
    d.db().exec(QStringLiteral("INSERT INTO {DIGITAL_LOGFILE} (CODE, EMAILNO, SENDDATE, FILENAME, DOC_TYPE, STATUS, EXCHANGE, "
                               "FILE_DATE) VALUES (?, 'client@example.com', ?, 'note.html', ?, ?, 'NSE', ?)"),
                {QString::fromLatin1(client), sent, QString::fromLatin1(type), QString::fromLatin1(status), on});
}

} // namespace digitallogtest

using namespace digitallogtest;

class DigitalLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The report lists the type's rows of known clients by time sent; the
    // deletion removes the matching rows in one go and logs one status row
    // per document date; bad dates are refused with nothing deleted.
    void reportAndDeletion()
    {
        NotesDay d;
        const QDate next = d.day.addDays(1);
        // The row sent last goes in first, so the expected order below can't come from insertion
        // order.
        logRow(d, "B002", "CONTRACT_NOTE", next, "bounced", QDateTime(next, QTime(18, 0)));
        logRow(d, "A001", "CONTRACT_NOTE", d.day, "SEND", QDateTime(d.day, QTime(17, 0)));
        logRow(d, "A001", "BILL_FILE", d.day, "SEND", QDateTime(d.day, QTime(17, 5)));
        logRow(d, "ZZZ", "CONTRACT_NOTE", d.day, "SEND", QDateTime(d.day, QTime(17, 10)));

        DigitalLogQuery q;
        q.from = d.day;
        q.to = next;
        q.docType = QStringLiteral("CONTRACT_NOTE");
        q.exchange = QStringLiteral("ALL");
        const report::ReportTable t = DigitalLogRows(d.db(), q, SegmentText(QStringLiteral("NSE"), QString()));
        QStringList got;
        for (const QVariantList &row : t.rows)
            got << row.at(t.indexOf(QStringLiteral("CODE"))).toString() + QLatin1Char(' ')
                       + row.at(t.indexOf(QStringLiteral("STATUS"))).toString() + QLatin1Char(' ')
                       + row.at(t.indexOf(QStringLiteral("SEGMENT"))).toString();
        // ZZZ is absent because it is not a known client. SEND is shown as a phrase, while bounced
        // passes through unchanged.
        QCOMPARE(got, (QStringList{QStringLiteral("A001 Send Successfully CDS-NSE"), QStringLiteral("B002 bounced CDS-NSE")}));

        auto count = [&](const char *table) {
            return d.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {%1}").arg(QLatin1String(table))).toInt();
        };
        // Works on a copy, so q keeps its valid dates for the deletions further down.
        DigitalLogQuery bad = q;
        bad.to = d.day.addDays(-1);
        QVERIFY_THROWS_EXCEPTION(Refusal, DeleteDigitalLog(d.db(), bad, QStringLiteral("OP1"), QStringLiteral("10.0.0.7")));
        bad.from = QDate();
        QVERIFY_THROWS_EXCEPTION(Refusal, DeleteDigitalLog(d.db(), bad, QStringLiteral("OP1"), QStringLiteral("10.0.0.7")));
        QCOMPARE(count("DIGITAL_LOGFILE"), 4);
        QCOMPARE(count("CURRENT_STATUS"), 0);

        q.client = QStringLiteral("A001");
        QCOMPARE(DeleteDigitalLog(d.db(), q, QStringLiteral("OP1"), QStringLiteral("10.0.0.7")), 1);
        q.client.clear();
        q.exchange = QStringLiteral("NSE");
        // With the client cleared the deletion covers every client: B002 and also ZZZ, which the
        // report left out. A001's note is already gone, hence 2.
        QCOMPARE(DeleteDigitalLog(d.db(), q, QStringLiteral("OP1"), QStringLiteral("10.0.0.7")), 2);
        QCOMPARE(count("DIGITAL_LOGFILE"), 1);   // the bill's row stays
        QStringList logged;
        auto s = d.db().query(QStringLiteral("SELECT TRADEDATE, STATUS, USERID, REMARK, CHNGDATE FROM {CURRENT_STATUS} "
                                             "ORDER BY TRADEDATE, REMARK"));
        while (s.next())
            logged << QStringList{s.date(0).toString(Qt::ISODate), s.text(1), s.text(2), s.text(3), s.date(4).toString(Qt::ISODate)}
                          .join(QLatin1Char('|'));
        // The remark ends with the client code only when the deletion named one. Sorting by remark
        // puts the later, general deletion of the 16th ahead of A001's.
        QCOMPARE(logged, (QStringList{QStringLiteral("2025-06-16|DELETION|OP1|DIGLOG CONTRACT_NOTE|2025-06-16"),
                                      QStringLiteral("2025-06-16|DELETION|OP1|DIGLOG CONTRACT_NOTE A001|2025-06-16"),
                                      QStringLiteral("2025-06-17|DELETION|OP1|DIGLOG CONTRACT_NOTE|2025-06-16")}));
    }
};

KOVRA_TEST(DigitalLogTest)
#include "DigitalLogTest.moc"
