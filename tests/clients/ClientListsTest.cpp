/*
 * Runs two client reports and the partylist form against one set of accounts. ListCompany inserts
 * the accounts with their exchange settings, trades and slabs; a report test fills a choice, turns
 * it into a layout and fetches the rows from that. The data-driven tests compare the rows as one
 * joined string, so their order counts as well as their content. The text tests print a report to
 * a file and measure it with widestLine. Changing an account in ListCompany therefore shifts the
 * expected strings of several tests.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "clients/ClientListings.h"
#include "clients/forms/ClientListForms.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "report/Report.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace kovra;
using namespace kovra::clients;

namespace {

// The SLBTO date of the slabs that slab() inserts, which keeps them open.
const QDate kOpen = QDate(2050, 12, 31);

// C1 opened in April and trades on NSE in May; C2 opened in June, trades on
// MCX only (a brought-forward row); C3 never trades and has two open slabs;
// "SM-" and "mtm-" accounts; C5 is no sundry client; C6 has no NSE settings.
struct ListCompany {
    test::TestDb t;
    db::Database &db() { return t.db(); }
    ListCompany()
    {
        client("C1", "ALPHA", "Sundry Debtors/Creditors", QDate(2026, 4, 10), "B1");
        client("C2", "BETA", "Sundry Debtors/Creditors", QDate(2026, 6, 1), "B2");
        client("C3", "GAMMA", "Sundry Debtors/Creditors", QDate(2026, 4, 20), "B1");
        // C4 and C7 differ in the case of their prefix: the client detail leaves out "SM-" but
        // keeps "mtm-", while the party list shows both.
        client("C4", "SM-SUB BROKER", "Sundry Debtors/Creditors", QDate(2026, 4, 10), "B1");
        client("C7", "mtm-lower case", "Sundry Debtors/Creditors", QDate(2026, 4, 10), "B1");
        client("C5", "EXPENSES", "Expenses", QDate(2026, 4, 10), "B1");
        client("C6", "DELTA", "Sundry Debtors/Creditors", QDate(2026, 4, 10), "B1");
        // C6 is missing here on purpose: its only settings row is for MCX, so no NSE client detail
        // can list it. The short code is "S" plus the client code, such as SC1 for C1.
        for (const char *c : {"C1", "C2", "C3", "C4", "C5", "C7"})
            db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE, CL_ENABLED, OPBAL) VALUES (?, 'NSE', ?, 'Y', 12.5)"),
                      {QString::fromLatin1(c), QString(QStringLiteral("S") + QLatin1String(c))});
        db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE) VALUES ('C6', 'MCX')"));
        trade("C1", "NSE", QDate(2026, 5, 4), "NT");
        trade("C2", "MCX", QDate(2026, 5, 4), "NT");
        // This row alone makes C2 active on NSE in May; its other trade is on MCX.
        trade("C2", "NSE", QDate(2026, 5, 1), "BF");
        slab("C1", "NSE", "AllTyp", "NN", "0.0002");
        // C3 gets the FUTCUR slab before the AllTyp one, so a report that took the first slab
        // stored would show 0.0003 instead of the expected 0.0001.
        slab("C3", "NSE", "FUTCUR", "NN", "0.0003");
        slab("C3", "NSE", "AllTyp", "NN", "0.0001");
        slab("C2", "MCX", "AllTyp", "NN", "0.0005");
    }
    void client(const char *code, const char *name, const char *group, const QDate &opened, const char *branch)
    {
        // PAR_ADD2 is not set, which gives the address test its missing middle line.
        db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GROUPCODE, INTRODATE, BRANCHIND, PAR_ADD1, PAR_ADD3, EMAILNO) "
                                 "VALUES (?, ?, ?, ?, ?, 'LINE 1', 'LINE 3', 'a@b.in')"),
                  {QString::fromLatin1(code), QString::fromLatin1(name), QString::fromLatin1(group), opened, QString::fromLatin1(branch)});
    }
    void trade(const char *code, const char *exchange, const QDate &day, const char *status)
    {
        db().exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, EXCHANGE, TRADE_DATE, TRADESTATUS) VALUES (?, ?, ?, ?)"),
                  {QString::fromLatin1(code), QString::fromLatin1(exchange), day, QString::fromLatin1(status)});
    }
    void slab(const char *code, const char *exchange, const char *instrument, const char *type, const char *brok)
    {
        // The brokerage goes from text straight to Decimal, with no double in between, so the
        // tests can compare it as exact text.
        db().exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLB_INSTRUMENT, SLB_BROKTYPE, SLBFROM, SLBTO, FIXEDBROK) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {QString::fromLatin1(code), QString::fromLatin1(exchange), QString::fromLatin1(instrument), QString::fromLatin1(type),
                   QDate(2026, 4, 1), kOpen, QVariant::fromValue(Decimal::fromString(QString::fromLatin1(brok)))});
    }
    report::ReportTable rows(const report::ReportLayout &l) { return report::fetch(db(), l); }
    QString codes(const report::ReportLayout &l)
    {
        const report::ReportTable t = rows(l);
        QStringList codes;
        // The column is looked up by name, so the result does not depend on where the report
        // places PAR_CODE.
        for (const QVariantList &r : t.rows)
            codes << r.value(t.indexOf(QStringLiteral("PAR_CODE"))).toString();
        return codes.join(QLatin1Char(' '));
    }
};

// The widest line of the text print and whether pages hold at most 60 lines.
int widestLine(const report::Report &r, const QString &path, bool &pagesFit)
{
    r.writeText(path);
    QFile f(path);
    // On this path pagesFit keeps the caller's value; the -1 fails the callers' check for a width
    // above 100.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int widest = 0;
    pagesFit = true;
    for (const QByteArray &page : f.readAll().split('\f')) {
        const QList<QByteArray> lines = page.split('\n');
        // Splitting gives one piece more than there are newlines: 60 lines that each end in one
        // make 61 pieces, the last of them empty.
        pagesFit = pagesFit && lines.size() <= 61;
        // The width is counted in bytes, which equals printed characters only for single-byte
        // text.
        for (const QByteArray &line : lines)
            widest = std::max(widest, int(line.size()));
    }
    return widest;
}

} // namespace

class ClientListsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clientDetail_data()
    {
        QTest::addColumn<QString>("filters");
        QTest::addColumn<QString>("expected");
        // Of the seven accounts C4 falls out by its prefix, C5 by its group and C6 for want of NSE
        // settings.
        QTest::newRow("nothing ticked: sundry clients of the exchange, prefixes by case") << "" << "C1 C2 C3 C7";
        QTest::newRow("opened in April") << "open:2026-04-01:2026-04-30" << "C1 C3 C7";
        QTest::newRow("open date ticked with an empty box lists nobody") << "open::" << "";
        // C2 counts through its row of 1 May, so the first day of the period is included.
        QTest::newRow("active in May on NSE, brought-forward rows count") << "active:2026-05-01:2026-05-31" << "C1 C2";
        QTest::newRow("active ticked with an empty period lists nobody") << "active::" << "";
        QTest::newRow("inactive in May") << "inactive:2026-05-01:2026-05-31" << "C3 C7";
        QTest::newRow("inactive with an empty period lists everybody") << "inactive::" << "C1 C2 C3 C7";
        QTest::newRow("active and inactive together list nobody") << "active:2026-05-01:2026-05-31 inactive:2026-05-01:2026-05-31" << "";
    }
    void clientDetail()
    {
        QFETCH(QString, filters);
        QFETCH(QString, expected);
        ListCompany c;
        ClientDetailChoice choice{QStringLiteral("NSE")};
        for (const QString &f : filters.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList p = f.split(QLatin1Char(':'));
            // A filter needs both colons, or p[2] would be out of range. "open::" still has three
            // parts, and its empty dates parse to invalid QDates, which stand for the empty boxes.
            const QDate from = QDate::fromString(p[1], Qt::ISODate), to = QDate::fromString(p[2], Qt::ISODate);
            // Active and inactive set different flags but share activeFrom and activeTo, so a row
            // that uses both should give them the same period.
            if (p[0] == QLatin1String("open"))
                choice.openDateBasis = true, choice.openFrom = from, choice.openTo = to;
            else
                (p[0] == QLatin1String("active") ? choice.activeOnly : choice.inactiveOnly) = true, choice.activeFrom = from,
                    choice.activeTo = to;
        }
        QCOMPARE(c.codes(clientDetailReport(choice)), expected);
    }

    // The columns the heading prints come with every row; the address keeps a missing line's blank.
    void clientDetailRowAndText()
    {
        ListCompany c;
        // The values fill the members by position: the first pair of dates is the opening period,
        // the second pair stays unset, and the last value ticks the open date. A member added in
        // between would shift them.
        ClientDetailChoice choice{QStringLiteral("NSE"), QDate(2026, 4, 1), QDate(2026, 4, 30), {}, {}, true};
        const report::ReportLayout l = clientDetailReport(choice);
        const report::ReportTable t = c.rows(l);
        QCOMPARE(t.fields.mid(0, 6).join(QLatin1Char(' ')).toUpper(), (QStringList{"OPENDATE1", "OPENDATE2", "ACTDATE1", "ACTDATE2", "OPENDATEFLAG", "ACTIVEFLAG"}).join(QLatin1Char(' ')));
        const QVariantList &first = t.rows.value(0);
        // Fields 0, 1, 4 and 5 are joined into one string: the two opening dates, then Y for the
        // open date flag and N for the active flag. The two activity dates are left out of the
        // comparison.
        QCOMPARE(first.value(0).toString() + first.value(1).toString() + first.value(4).toString() + first.value(5).toString(),
                 QStringLiteral("01-04-202630-04-2026YN"));
        QCOMPARE(first.value(t.indexOf(QStringLiteral("ADDRESS"))).toString(), QStringLiteral("LINE 1  LINE 3 "));
        QCOMPARE(first.value(t.indexOf(QStringLiteral("SHORTCODE"))).toString(), QStringLiteral("SC1"));
        bool pagesFit = false;
        const int widest = widestLine(report::Report(l, t), c.t.folder() + QStringLiteral("/report.txt"), pagesFit);
        // 13.6 x 15 = 204 characters. The lower bound catches a print that is empty or could not
        // be read.
        QVERIFY2(widest > 100 && widest <= 204, qPrintable(QString::number(widest))); // 13.6 inches at 15 cpi
        QVERIFY(pagesFit);
    }

    // One row per account: an account with two open slabs showed twice.
    void partyList_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<bool>("dates");
        QTest::addColumn<QString>("expected");
        // An account without a slab stays in the list with 0, as C4, C6 and C7 show.
        QTest::newRow("BOTH, sundry group") << "BOTH" << "Sundry Debtors/Creditors" << "" << false << "C1:0.0002 C2:0.0005 C3:0.0001 C4:0 C6:0 C7:0";
        // C2 has a slab, but on MCX, so it goes as well as the accounts with none.
        QTest::newRow("NSE drops accounts without an NSE slab") << "NSE" << "Sundry Debtors/Creditors" << "" << false << "C1:0.0002 C3:0.0001";
        QTest::newRow("blank group lists every group") << "BOTH" << "" << "" << false << "C1:0.0002 C2:0.0005 C3:0.0001 C4:0 C5:0 C6:0 C7:0";
        // C2 is the one account left out: it belongs to B2 and opened in June.
        QTest::newRow("branch and April openings") << "BOTH" << "" << "B1" << true << "C1:0.0002 C3:0.0001 C4:0 C5:0 C6:0 C7:0";
    }
    void partyList()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, group);
        QFETCH(QString, branch);
        QFETCH(bool, dates);
        QFETCH(QString, expected);
        ListCompany c;
        PartyListChoice choice{group, exchange};
        // Without this the dates stay unset, and the opening date then limits nothing.
        if (dates)
            choice.from = QDate(2026, 4, 1), choice.to = QDate(2026, 4, 30);
        choice.branch = branch;
        const report::ReportTable t = c.rows(partyListReport(choice));
        QStringList got;
        for (const QVariantList &r : t.rows)
            got << r.value(0).toString() + QLatin1Char(':') + Decimal::fromVariant(r.value(t.indexOf(QStringLiteral("Fixbrok")))).toString();
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
    }

    void partyListDetailAndText()
    {
        ListCompany c;
        PartyListChoice choice{QStringLiteral("Sundry Debtors/Creditors"), QStringLiteral("NSE")};
        choice.detail = true;
        report::ReportTable t = c.rows(partyListReport(choice));
        QCOMPARE(t.fields.size(), 15);
        QCOMPARE(t.rows.size(), 2);
        // With detail on but no fields chosen, the result still has all 15 columns; those after
        // the first two are null.
        for (int i = 2; i < t.fields.size(); ++i)
            QVERIFY2(t.rows[0].value(i).isNull(), qPrintable(t.fields[i]));
        choice.fields = {QStringLiteral("UCI Code"), QStringLiteral("Opening Bal."), QStringLiteral("Brokerage")};
        const report::ReportLayout l = partyListReport(choice);
        t = c.rows(l);
        // Row 1 is C3, the second of the two accounts that have an NSE slab.
        QCOMPARE(t.rows[1].value(t.indexOf(QStringLiteral("SHORTCODE"))).toString(), QStringLiteral("SC3"));
        QCOMPARE(Decimal::fromVariant(t.rows[1].value(t.indexOf(QStringLiteral("OpBal")))).toString(), QStringLiteral("12.5"));
        QCOMPARE(l.columns.size(), 2 + 1 + 1 + 4);

        bool pagesFit = false;
        const report::ReportLayout standard = partyListReport({QString(), QStringLiteral("BOTH")});
        const int widest = widestLine(report::Report(standard, c.rows(standard)), c.t.folder() + QStringLiteral("/report.txt"), pagesFit);
        // 13.6 x 12 = 163.2, rounded down to whole characters.
        QVERIFY2(widest > 100 && widest <= 163, qPrintable(QString::number(widest))); // 13.6 inches at 12 cpi
        QVERIFY(pagesFit);
    }

    // Another account group switches the exchange to BOTH; "Select All" ticks the ten fields.
    void partyListForm()
    {
        ListCompany c;
        Session session;
        session.con3 = c.t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX")};
        session.exchange = QStringLiteral("NSE");
        ScopedRecorder rec;
        // Locals are destroyed in reverse order, so the form goes before the recorder, the session
        // and the company it works with.
        partylist form(session);
        form.show();
        // The widgets are found by objectName, and findChild returns null for a name the form no
        // longer has, so renaming one there means changing it here.
        auto *group = form.findChild<QComboBox *>(QStringLiteral("Combo1"));
        auto *exchange = form.findChild<QComboBox *>(QStringLiteral("Combo2"));
        QCOMPARE(group->currentText(), QStringLiteral("Sundry Debtors/Creditors"));
        QCOMPARE(exchange->currentText(), QStringLiteral("NSE"));
        // The focus events are sent directly, in the order a user's visit to the box would cause
        // them, so the test does not depend on the window being active. sendEvent does not take
        // ownership, which is why they can live on the stack.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason), out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(group, &in);
        group->setEditText(QStringLiteral("Expenses"));
        QApplication::sendEvent(group, &out);
        QCOMPARE(exchange->currentText(), QStringLiteral("BOTH"));
        auto *all = form.findChild<QCheckBox *>(QStringLiteral("Check12"));
        // Only the starting state is checked. setChecked also works on a disabled box, so the
        // ticking below does not prove that Check1 enabled this one.
        QVERIFY(!all->isEnabled());
        form.findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(true);
        all->setChecked(true);
        // Check2 to Check11 are the ten field boxes; Check1 and Check12 are the two ticked by hand
        // above.
        for (int i = 2; i <= 11; ++i)
            QVERIFY(form.findChild<QCheckBox *>(QStringLiteral("Check%1").arg(i))->isChecked());
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output must be included after its definition.
KOVRA_TEST(ClientListsTest)
#include "ClientListsTest.moc"
