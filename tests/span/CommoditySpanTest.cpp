/*
 * Checks the SPAN margins of commodity futures, first as plain calculations and then through the
 * two windows that show them. Helpers write risk rows, exposure percentages and trades straight
 * into a test database, and the tests call commodityScenarioLines, lotMarginRows and nearExpiries
 * on it. Results are flattened to strings joined by bars, so one comparison covers several fields
 * and the order of the rows. The two companies use risk sets of neighbouring dates, which lets the
 * window test load both into one database.
 */
#include "SpanTestSupport.h"
#include "TestMain.h"

#include "span/CommodityScenario.h"
#include "span/MarginPerLot.h"
#include "span/forms/CommoditySpanForms.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "report/Report.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::span;

namespace commodityspantest {

// SetDay dates the SPAN screen's risk set and its trades; the per-lot set stands a day later. Four
// expiries are needed so that a list cut to the nearest three visibly loses one.
const QDate SetDay(2026, 12, 15), Jan(2027, 1, 20), Feb(2027, 2, 20), Mar(2027, 3, 20), Apr(2027, 4, 20);

// Risk rows typed straight into the company's risk table: futures arrays,
// futures prices and underlying prices of a set.
struct Risk {
    test::TestDb &t;
    QString exchange;
    QDate day;
    // Numbers the rows in the order they are written. Each Risk starts again at 1, so a second one
    // for the same exchange and day would repeat line numbers.
    int line = 0;
    // Writes one row with as many scenario columns as values are given. An empty marker, an empty
    // price and an invalid expiry go in as nulls.
    void row(const QString &marker, const QString &symbol, const QString &indexType, const QDate &expiry, const QString &price,
             const QStringList &scenario = {})
    {
        QString columns, marks;
        // The order here is that of the eight fixed placeholders in the statement; the scenario
        // values are appended after them. A missing expiry is a null that still has the date type.
        QVariantList binds{exchange, day, ++line, marker.isEmpty() ? QVariant() : QVariant(marker), symbol, indexType,
                           expiry.isValid() ? QVariant(expiry) : QVariant(QMetaType(QMetaType::QDate)),
                           price.isEmpty() ? QVariant() : QVariant::fromValue(Decimal::fromString(price))};
        // Columns are numbered from 01 with two digits, so the values 5 and -3 fill PARA01 and
        // PARA02. Name, placeholder and value must grow together, or the statement and its binds
        // no longer match.
        for (int k = 0; k < scenario.size(); ++k) {
            columns += QStringLiteral(", PARA%1").arg(k + 1, 2, 10, QLatin1Char('0'));
            marks += QStringLiteral(", ?");
            binds << QVariant::fromValue(Decimal::fromString(scenario.at(k)));
        }
        t->exec(QStringLiteral("INSERT INTO {CUREPCAT$_PARAM_FILE} (EXCHANGE, WDATE, LINE_NO, INSTRUMENT_TYPE, SYMBOL, INDEXTYPE, "
                               "EXPDATE, PRICE%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?%2)")
                    .arg(columns, marks),
                binds);
    }
    // The scenario array is a row without a marker; a given price becomes a second row marked C.
    // GUAR at 4000 thus takes line numbers 1 and 2.
    void future(const QString &symbol, const QDate &expiry, const QStringList &scenario, const QString &price = QString())
    {
        row(QString(), symbol, QStringLiteral("FUT"), expiry, QString(), scenario);
        if (!price.isEmpty())
            row(QStringLiteral("C"), symbol, QStringLiteral("FUT"), expiry, price);
    }
    // Type OPT without an expiry sets this price row apart from a future's price row, which is
    // also marked C but has type FUT and an expiry.
    void underlying(const QString &symbol, const QString &price) { row(QStringLiteral("C"), symbol, QStringLiteral("OPT"), QDate(), price); }
};

// The percentage is written as typed: 2 means 2 %. An empty text becomes null.
void exposureRow(test::TestDb &t, const QString &instrument, const QVariant &lot, const QString &percent, const QString &type)
{
    t->exec(QStringLiteral("INSERT INTO {CUMTMPER} (INSTRUMENT, LOTSIZE, MTMVALPER, TYPE) VALUES (?, ?, ?, ?)"),
            {instrument, lot, percent.isEmpty() ? QVariant() : QVariant::fromValue(Decimal::fromString(percent)), type});
}

// The multiplier is fixed at 10, so qty counts lots: 2 stands for 20 units, and -1 for a short
// position of 10. The table is a parameter so that a trade can also be put where the commodity
// margins must not find it.
void commodityTrade(test::TestDb &t, const QString &table, const QString &exchange, const QString &client, const QString &symbol,
                    const QDate &expiry, int qty, const QDate &day = SetDay)
{
    t->exec(QStringLiteral("INSERT INTO {%1} (TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CLIENTCODE, EXCHANGE, TRN_QTY, "
                           "MULTIPLIER) VALUES (?, 'FUTCOM', ?, ?, ?, ?, ?, 10)")
                .arg(table),
            {day, symbol, expiry, client, exchange, qty});
}

// The SPAN screen's company: NCDEX's GUAR (per unit: +5, -3) at 4,000 and
// 2 % exposure; MCX's set of the same symbol and a currency trade of the
// client, neither of which may count.
void spanCompany(test::TestDb &t)
{
    t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('C001', 'FIRST CLIENT'), ('C002', 'SECOND CLIENT')"));
    Risk ncdex{t, QStringLiteral("NCDEX"), SetDay};
    ncdex.future(QStringLiteral("GUAR"), Jan, {QStringLiteral("5"), QStringLiteral("-3")}, QStringLiteral("4000"));
    // C001 is short 10 units of this: -10 x -1 = 10 and -10 x -2 = 20, so the worst scenario is
    // 20. JEERA gets no exposure row here, hence its exposure of 0.
    ncdex.future(QStringLiteral("JEERA"), Jan, {QStringLiteral("-1"), QStringLiteral("-2")}, QStringLiteral("300"));
    Risk mcx{t, QStringLiteral("MCX"), SetDay};
    // If this set were mixed in, C001's worst scenario would be 20 x 1,000 = 20,000 instead of
    // 100.
    mcx.future(QStringLiteral("GUAR"), Jan, {QStringLiteral("1000")}, QStringLiteral("9999"));
    // The row's type is FUTCUR although the trades are FUTCOM; the expected exposure of 1,600
    // rests on the percentage being found all the same.
    exposureRow(t, QStringLiteral("GUAR"), 10, QStringLiteral("2"), QStringLiteral("FUTCUR"));
    commodityTrade(t, QStringLiteral("COTRNMAST"), QStringLiteral("NCDEX"), QStringLiteral("C001"), QStringLiteral("GUAR"), Jan, 2);
    commodityTrade(t, QStringLiteral("COTRNMAST"), QStringLiteral("NCDEX"), QStringLiteral("C001"), QStringLiteral("JEERA"), Jan, -1);
    // Counting these seven lots would make 90 units and a worst scenario of 450.
    commodityTrade(t, QStringLiteral("COTRNMAST"), QStringLiteral("NCDEX"), QStringLiteral("C001"), QStringLiteral("GUAR"), Jan, 7,
                   SetDay.addDays(1)); // after the date
    // The same exchange, client and symbol, but in the other trade table: 500 more units would
    // raise the worst scenario to 520 x 5 = 2,600.
    commodityTrade(t, QStringLiteral("CUTRNMAST"), QStringLiteral("NCDEX"), QStringLiteral("C001"), QStringLiteral("GUAR"), Jan, 50);
    // 10 units: 10 x 5 = 50, exposure 10 x 4,000 x 2 % = 800, total 850.
    commodityTrade(t, QStringLiteral("COTRNMAST"), QStringLiteral("NCDEX"), QStringLiteral("C002"), QStringLiteral("GUAR"), Jan, 1);
}

// Gives symbol, worst scenario, exposure and total of each line, reckoned as of SetDay.
QStringList lines(db::Database &db, const QString &client)
{
    QStringList out;
    for (const ScenarioLine &l : commodityScenarioLines(db, client, QString(), SetDay))
        out << QStringList{l.symbol, l.worst.toString(), l.exposure.toString(), l.total.toString()}.join(QLatin1Char('|'));
    return out;
}

// The per-lot company: NCDEX's set of four expiries (the day after the SPAN
// screen's); MCX's set holds GUAR too.
void perLotCompany(test::TestDb &t)
{
    Risk ncdex{t, QStringLiteral("NCDEX"), SetDay.addDays(1)};
    // The worst value stands in the middle, so taking the first or the last one would fail: a lot
    // of 10 gives 30, 50 and -20, and 50 counts.
    ncdex.future(QStringLiteral("GUAR"), Jan, {QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("-2")});
    ncdex.future(QStringLiteral("GUAR"), Feb, {QStringLiteral("9")});
    ncdex.future(QStringLiteral("CHANA"), Jan, {QStringLiteral("1")});
    ncdex.future(QStringLiteral("JEERA"), Jan, {QStringLiteral("4")});
    ncdex.future(QStringLiteral("ZINC"), Jan, {QStringLiteral("4")});
    // COPPER expires in March and April only, so it lengthens the list of expiries without adding
    // a line to January's rows.
    ncdex.future(QStringLiteral("COPPER"), Mar, {QStringLiteral("4")});
    ncdex.future(QStringLiteral("COPPER"), Apr, {QStringLiteral("4")});
    // The futures above are written without prices, so the lot's value has to come from these
    // underlying rows.
    ncdex.underlying(QStringLiteral("GUAR"), QStringLiteral("4000"));
    ncdex.underlying(QStringLiteral("CHANA"), QStringLiteral("12.5"));
    ncdex.underlying(QStringLiteral("JEERA"), QStringLiteral("300"));
    // A price of 0 keeps ZINC out of the expected rows, although it has a January future and an
    // exposure row with a lot of 5.
    ncdex.underlying(QStringLiteral("ZINC"), QStringLiteral("0"));
    ncdex.underlying(QStringLiteral("COPPER"), QStringLiteral("700"));
    Risk mcx{t, QStringLiteral("MCX"), SetDay.addDays(1)};
    mcx.future(QStringLiteral("GUAR"), Jan, {QStringLiteral("1000")});
    mcx.underlying(QStringLiteral("GUAR"), QStringLiteral("4000"));
    // GUAR's futures and options rows alike count once; a row of another lot is a line of its own.
    exposureRow(t, QStringLiteral("GUAR"), 10, QStringLiteral("2.5"), QStringLiteral("FUTCUR"));
    exposureRow(t, QStringLiteral("GUAR"), 10, QStringLiteral("2.5"), QStringLiteral("OPTCUR"));
    exposureRow(t, QStringLiteral("GUAR"), 20, QStringLiteral("2.5"), QStringLiteral("FUTCUR"));
    exposureRow(t, QStringLiteral("CHANA"), 1, QStringLiteral("1"), QStringLiteral("FUTCUR"));
    // Unlike a price of 0, a lot of 0 keeps its line. The lot's value is then 0, so there is
    // nothing to take a percentage of.
    exposureRow(t, QStringLiteral("JEERA"), 0, QStringLiteral("3"), QStringLiteral("FUTCUR"));
    exposureRow(t, QStringLiteral("ZINC"), 5, QStringLiteral("3"), QStringLiteral("FUTCUR"));
    exposureRow(t, QStringLiteral("COPPER"), 5, QStringLiteral("3"), QStringLiteral("FUTCUR"));
}

// Span % may be absent and is then written as a dash, which keeps it apart from a real 0.00. The
// rounded figures are printed at two places so that the rounding itself is compared.
QString perLotLine(const LotMarginRow &r)
{
    return QStringList{r.symbol, r.lot.toString(), r.price.toString(), r.margin.span.toString(),
                       r.margin.spanPercent ? r.margin.spanPercent->toFixed(2) : QStringLiteral("-"), r.margin.exposure.toFixed(2),
                       r.percent.toString()}
        .join(QLatin1Char('|'));
}

// Each test opens its own database, so no test depends on rows that another one left behind.
class CommoditySpanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A client's worst scenario per symbol from NCDEX's set and the
    // commodity trades to the date only: 20 units of GUAR at +5 give 100,
    // exposure 20 x 4,000 x 2 % = 1,600, total 1,700; a symbol without an
    // exposure percentage has none.
    void spanScreenTakesTheCommodityTradesOfOneExchange()
    {
        test::TestDb t;
        spanCompany(t);
        QCOMPARE(lines(t.db(), QStringLiteral("C001")), (QStringList{"GUAR|100|1600|1700", "JEERA|20|0|20"}));
        QCOMPARE(lines(t.db(), QStringLiteral("C002")), QStringList{"GUAR|50|800|850"});
        // A client without trades gives no lines at all, rather than lines of zeros.
        QVERIFY(lines(t.db(), QStringLiteral("C009")).isEmpty());
    }

    // One lot of each instrument's future of the expiry: the lot times each
    // scenario value, the worst of them, as a percentage of the lot's value
    // and the exposure margin, both half to even at two places.
    void perLotWorkedCases()
    {
        test::TestDb t;
        perLotCompany(t);
        QStringList got;
        for (const LotMarginRow &r : lotMarginRows(t.db(), QStringLiteral("NCDEX"), Jan))
            got << perLotLine(r);
        QCOMPARE(got, (QStringList{"CHANA|1|12.5|1|8.00|0.12|1",      // exposure 0.125 -> 0.12
                                   "GUAR|10|4000|50|0.12|1000.00|2.5", // 50 / 40,000 = 0.125 % -> 0.12
                                   "GUAR|20|4000|100|0.12|2000.00|2.5",
                                   "JEERA|0|300|0|-|0.00|3"}));        // a lot of 0: Span 0, Span % empty
        // January is shared by several symbols but listed once; April, the fourth expiry, is left
        // out.
        QCOMPARE(nearExpiries(t.db(), QStringLiteral("NCDEX")), (QList<QDate>{Jan, Feb, Mar}));
        // An invalid date matches nothing; it does not stand for all expiries.
        QVERIFY(lotMarginRows(t.db(), QStringLiteral("NCDEX"), QDate()).isEmpty());
    }

    // Both windows from their menu items; each Show starts from an empty grid.
    void theWindowsShowFreshRows()
    {
        test::TestDb t;
        spanCompany(t);
        perLotCompany(t);
        Session session;
        session.con3 = t.openAnother();
        session.exchanges = {QStringLiteral("NCDEX"), QStringLiteral("MCX")};
        session.exchange = QStringLiteral("NCDEX");
        ScopedRecorder rec;
        // The form gets no parent, so the unique_ptr is its owner and deletes it at the end of the
        // test.
        std::unique_ptr<QWidget> span(ui::formFor(QStringLiteral("m_span_com"))(session, nullptr));
        auto *screen = qobject_cast<SPAN *>(span.get());
        QVERIFY(screen);
        span->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("15-12-2026"));
        auto *client = span->findChild<QLineEdit *>(QStringLiteral("Text2"));
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason), out(QEvent::FocusOut, Qt::TabFocusReason);
        // setText moves no focus, so entering and leaving the field are sent by hand; after them
        // Text3 must hold the code.
        QApplication::sendEvent(client, &in);
        client->setText(QStringLiteral("C001"));
        QApplication::sendEvent(client, &out);
        QCOMPARE(span->findChild<QLineEdit *>(QStringLiteral("Text3"))->text(), QStringLiteral("C001"));
        span->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
        // Row 0 is the heading, so three rows mean two lines, GUAR and JEERA, and the first line
        // is read at row 1.
        QCOMPARE(screen->grid()->rows(), 3);
        QCOMPARE(screen->grid()->cellText(1, 6), QStringLiteral("1700.00"));
        client->setText(QStringLiteral("C002"));
        // No focus events are sent this time, so Show itself has to take the new code from the
        // field. Two rows prove that C001's lines were cleared first: left standing, they would
        // make four.
        span->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
        QCOMPARE(screen->grid()->rows(), 2);
        QCOMPARE(screen->grid()->cellText(1, 2), QStringLiteral("SECOND CLIENT"));

        std::unique_ptr<QWidget> perLot(ui::formFor(QStringLiteral("m_span_per_com"))(session, nullptr));
        auto *sheet = qobject_cast<SPAN_PER_old *>(perLot.get());
        QVERIFY(sheet);
        auto *expiry = perLot->findChild<QComboBox *>(QStringLiteral("Combo1"));
        // One entry stands in front of January, February and March, so index 1 is the first
        // expiry.
        QCOMPARE(expiry->count(), 4);
        QCOMPARE(expiry->itemText(1), QStringLiteral("20-Jan-2027"));
        auto *print = perLot->findChild<QPushButton *>(QStringLiteral("Command3"));
        QVERIFY(!print->isEnabled());
        expiry->setCurrentIndex(1);
        perLot->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        // the SPAN screen's GUAR row (2 %) is a line of its own
        QCOMPARE(sheet->grid()->rows(), 6);
        // 10 x 4,000 gives 800 at 2 % and 1,000 at 2.5 %: the same instrument and lot under two
        // percentages makes two lines. With CHANA, GUAR's lot of 20 and JEERA that is five lines
        // and the heading.
        QCOMPARE(sheet->grid()->cellText(2, 6), QStringLiteral("800.00"));
        QCOMPARE(sheet->grid()->cellText(3, 6), QStringLiteral("1000.00"));
        // The sheet counts its lines without a heading: 5 against the grid's 6.
        QCOMPARE(sheet->sheet()->rowCount(), 5);
        expiry->setCurrentIndex(2);
        perLot->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        // February holds GUAR alone, with its three exposure lines under the heading. Its first
        // line shows 10 x 9 = 90.
        QCOMPARE(sheet->grid()->rows(), 4);
        QCOMPARE(sheet->grid()->cellText(1, 4), QStringLiteral("90"));
        // The entry in front of the expiries names none of them, so Show leaves just the heading.
        expiry->setCurrentIndex(0);
        perLot->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QCOMPARE(sheet->grid()->rows(), 1);
        // Print was disabled before the first Show and is enabled here, even though the last Show
        // found no lines.
        QVERIFY(print->isEnabled());
        QVERIFY(rec.texts().isEmpty());

        const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES");
        // Runs only when the variable names a folder, which must exist, since saving a picture
        // creates none. January is shown again first because the last Show emptied the grid.
        if (!pictures.isEmpty()) {
            expiry->setCurrentIndex(1);
            perLot->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            for (QWidget *w : {span.get(), perLot.get()}) {
                w->resize(1366, 768);
                w->show();
                // Lets the pending layout and paint events run before the window is grabbed.
                QCoreApplication::processEvents();
                w->grab().save(QDir(pictures).filePath(w->objectName() + QStringLiteral(".png")));
            }
        }
    }
};

} // namespace commodityspantest

using commodityspantest::CommoditySpanTest;
KOVRA_TEST(CommoditySpanTest)
#include "CommoditySpanTest.moc"
