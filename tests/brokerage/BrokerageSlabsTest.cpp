/*
 * Runs the brokerage slab functions against a database that each database slot builds afresh as a
 * local BrokerageCompany, so no slot depends on rows left by another. The save and delete slots
 * take a valid request from save(), change a field or two, call the function under test, and
 * compare the text that rows() and log() read back from the slab table and its change log.
 * Expected stamps rest on the test clock standing at 16-06-2025, 10:30:00, which is "today"
 * throughout. Refused input arrives as a Refusal exception that carries a message and the name of
 * the input field.
 */
#include "BrokerageFixture.h"
#include "TestMain.h"

#include "brokerage/BrokerageSlabs.h"
#include "core/DateText.h"
#include "core/Refusal.h"

using namespace kovra;
using namespace kovra::test;
using brokerage::SlabSave;
using brokerage::SlabSelection;
using Slab = BrokerageCompany::Slab;

// The brokerage master's save, delete and new period, its change log, the
// slab list, the slab copy and the password gate.
class BrokerageSlabsTest : public QObject {
    Q_OBJECT

    const brokerage::Workstation by{QStringLiteral("anita"), QStringLiteral("10.0.0.7"), QStringLiteral("DESK7")};

    // The request is one that saveSlab accepts as it stands, so a slot changes just the field it
    // is about. A null fixedBrok leaves the rate unset, which is not the same as a rate of 0: an
    // unset rate is refused as missing.
    static SlabSave save(const char *fixedBrok = "0.01", const QString &period = QStringLiteral("01-01-2000-31-12-2050"))
    {
        SlabSave s;
        s.selection = SlabSelection{QStringLiteral("C1"), QStringLiteral("NSE"), QStringLiteral("NN"), QStringLiteral("AllTyp"), QString()};
        s.periodText = period;
        s.rates.fixedBrok = fixedBrok ? std::optional(Decimal::fromString(QString::fromLatin1(fixedBrok))) : std::nullopt;
        return s;
    }
    // One line of text per log row, with the columns joined by single spaces. Empty columns keep
    // their place, so a row without a symbol shows two spaces in a row there. The query names no
    // order, which is why the delete test sorts the lines before comparing them.
    static QStringList log(BrokerageCompany &c)
    {
        QStringList out;
        // The rates are cast to text in the query so that they are read as exact decimals and not
        // through a double; 0.01 has to come back as "0.01".
        auto q = c.t->query(QStringLiteral("SELECT STATUS, SLBFROM, SLBTO, CAST(FIXEDBROK AS TEXT), CAST(OPTIONEXPIRY AS TEXT), "
                                           "SLB_SYMBOL, MACHINEIP, LOGIN_USERID, CHNGTIME FROM {CUBROKSLAB_LOG}"));
        while (q.next()) {
            // An empty result stands for NULL here. That keeps a NULL expiry rate ("null") apart
            // from a stored zero ("0"), a difference the save test relies on.
            const auto expiry = brokerage::exactNumber(q.value(4));
            out << QStringList{q.text(0), DateText::format(q.date(1)), DateText::format(q.date(2)),
                               brokerage::exactDecimal(q.value(3)).toString(), expiry ? expiry->toString() : QStringLiteral("null"),
                               q.text(5), q.text(6), q.text(7), q.text(8)}
                       .join(QLatin1Char(' '));
        }
        return out;
    }
    // Ordered by start date and then by row id, so periods come out oldest first and comparisons
    // are stable. The symbol is the last column: an empty one leaves a trailing space, and with an
    // empty CODETYPE before it the line ends in two spaces.
    static QStringList rows(BrokerageCompany &c)
    {
        QStringList out;
        auto q = c.t->query(QStringLiteral("SELECT SLBFROM, SLBTO, CAST(FIXEDBROK AS TEXT), CAST(OPTIONEXPIRY AS TEXT), CODETYPE, "
                                           "SLB_SYMBOL FROM {CUBROKSLAB} ORDER BY SLBFROM, SLB_ID"));
        while (q.next()) {
            const auto expiry = brokerage::exactNumber(q.value(3));
            out << QStringList{DateText::format(q.date(0)), DateText::format(q.date(1)), brokerage::exactDecimal(q.value(2)).toString(),
                               expiry ? expiry->toString() : QStringLiteral("null"), q.text(4), q.text(5)}
                       .join(QLatin1Char(' '));
        }
        return out;
    }

private Q_SLOTS:
    // Saves the same selection and period three times. The first save inserts and the later two
    // change that row in place, so rows() stays at one line while its rate goes from 0.01 to 0.02
    // to 0.03.
    void saveInsertsThenUpdatesWithLogRows()
    {
        BrokerageCompany c;
        QCOMPARE(brokerage::saveSlab(c.db(), save(), by), brokerage::SlabSaved::Added);
        SlabSave again = save("0.02");
        // This flag is what puts "SLAB" in the CODETYPE column of the row.
        again.slabId = true;
        QCOMPARE(brokerage::saveSlab(c.db(), again, by), brokerage::SlabSaved::Updated);
        // A blank expiry rate is NULL when the row is made and 0 once saved again.
        QCOMPARE(rows(c), QStringList{"01-01-2000 31-12-2050 0.02 0 SLAB "});
        // Each log row holds the values as they stood after that save. The insert writes the
        // address with the desk name, the update writes the address alone, and the user "anita" is
        // logged in capitals.
        QCOMPARE(log(c), (QStringList{"INSERT 01-01-2000 31-12-2050 0.01 null  10.0.0.7(DESK7) ANITA 10:30:00",
                                      "UPDATE 01-01-2000 31-12-2050 0.02 0  10.0.0.7 ANITA 10:30:00"}));
        const auto loaded = brokerage::loadSlab(c.db(), again.selection, *brokerage::SlabPeriod::parse(again.periodText));
        QVERIFY(loaded);
        QCOMPARE(loaded->rates.fixedBrok->toString(), QStringLiteral("0.02"));
        QCOMPARE(loaded->lastChange, QStringLiteral("C1 Code UPDATE by ANITA on 16-06-2025(10:30:00) "));
        // Saved again as a client's slab: the "SLAB" mark stays.
        brokerage::saveSlab(c.db(), save("0.03"), by);
        QCOMPARE(rows(c), QStringList{"01-01-2000 31-12-2050 0.03 0 SLAB "});
    }

    // Saving a new period does two things in one call: it ends the selected row on the day before
    // the new start and inserts the new row. With a start of 16-06-2025 the old row ends on
    // 15-06-2025, so the two periods neither overlap nor leave a gap.
    void newPeriodClosesTheSelectedOne()
    {
        BrokerageCompany c;
        brokerage::saveSlab(c.db(), save(), by);
        const QString period = QStringLiteral("01-01-2000-31-12-2050");
        // The proposal starts today and keeps the end of the selected period.
        const brokerage::SlabPeriod proposed = brokerage::proposeNewPeriod(c.db(), save().selection, period);
        QCOMPARE(proposed.text(), QStringLiteral("16-06-2025-31-12-2050"));
        // periodText still names the old period, which is how the row to close is identified; the
        // new dates travel separately in newFrom and newTo.
        SlabSave next = save("0.02", period);
        next.newFrom = proposed.from;
        next.newTo = proposed.to;
        next.newPeriod = true;
        QCOMPARE(brokerage::saveSlab(c.db(), next, by), brokerage::SlabSaved::Added);
        QCOMPARE(rows(c), (QStringList{"01-01-2000 15-06-2025 0.01 null  ", "16-06-2025 31-12-2050 0.02 null  "}));
        // mid(1) drops the log row of the first insert. The UPDATE row shows the old slab as it
        // was before closing, still ending on 31-12-2050, and the new row is logged as "ADD" where
        // a first save writes "INSERT".
        QCOMPARE(log(c).mid(1), (QStringList{"UPDATE 01-01-2000 31-12-2050 0.01 null  10.0.0.7 ANITA 10:30:00",
                                             "ADD 16-06-2025 31-12-2050 0.02 null  10.0.0.7(DESK7) ANITA 10:30:00"}));
        // Only the latest period may start a new one.
        QVERIFY_THROWS_EXCEPTION(Refusal, brokerage::proposeNewPeriod(c.db(), save().selection, QStringLiteral("01-01-2000-15-06-2025")));
    }

    void badInputIsRefusedAndNothingWritten_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::newRow("exchange") << "exchange" << "Exchange is Missing!" << "Combo4";
        // The owner is set to two spaces and not to an empty text, so this row also shows that
        // blanks count as missing.
        QTest::newRow("owner") << "owner" << "Client Code is Missing!" << "Text1";
        QTest::newRow("date range") << "range" << "Date Range is Missing!" << "Combo5";
        QTest::newRow("rate") << "rate" << "Fixed Brokerage is Missing!" << "Text4";
        QTest::newRow("new period on the selected start") << "sameStart" << "Invalid Date Entered!" << "Text9";
        QTest::newRow("negative rate") << "negative" << "Fix Min(In Rs.) cannot be negative!" << "Text5";
        // The rate is 1.0000000001, ten decimals against the nine allowed: it is refused, not
        // rounded.
        QTest::newRow("more places than the column holds") << "places" << "Share Rate takes at most 9 decimals!" << "Text13";
        QTest::newRow("too large") << "large" << "Fixed Brok* is too large!" << "Text4";
        QTest::newRow("new period ends before it starts") << "backwards" << "The new period must end on or after its start!" << "Text9";
        // The period 01-01-2024 to 30-06-2025 runs into the stored one from 01-01-2025. The
        // bracketed part of the message tells who saved the stored slab and when.
        QTest::newRow("overlapping period") << "overlap"
                                            << "The date range overlaps another slab of the same client, exchange, type, instrument and symbol! "
                                               "(saved by ANITA on 16-06-2025 at 10:30:00)"
                                            << "Combo5";
    }
    // Plants one fault in an otherwise valid update of a stored slab, then checks the message, the
    // field, and that both tables read as before.
    void badInputIsRefusedAndNothingWritten()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QString, field);
        BrokerageCompany c;
        // A stored slab is needed first: the overlap case must have something to collide with, and
        // the final comparison must have rows that a faulty write could change.
        brokerage::saveSlab(c.db(), save("0.01", QStringLiteral("01-01-2025-31-12-2050")), by);
        const QStringList before = rows(c) + log(c);
        SlabSave s = save("0.02", QStringLiteral("01-01-2025-31-12-2050"));
        if (fault == QLatin1String("exchange"))
            s.selection.exchange.clear();
        else if (fault == QLatin1String("owner"))
            s.selection.owner = QStringLiteral("  ");
        else if (fault == QLatin1String("range"))
            s.periodText.clear();
        else if (fault == QLatin1String("rate"))
            s.rates.fixedBrok.reset();
        else if (fault == QLatin1String("sameStart")) {
            // 01-01-2025 is also the start of the selected period, so closing the old row the day
            // before would make it end on 31-12-2024, before it starts.
            s.newPeriod = true;
            s.newFrom = day(1, 1);
            s.newTo = QDate(2050, 12, 31);
        } else if (fault == QLatin1String("negative"))
            s.rates.fixMin = Decimal(-1);
        else if (fault == QLatin1String("places"))
            s.rates.shareRate = Decimal::fromString(QStringLiteral("1.0000000001"));
        else if (fault == QLatin1String("large"))
            s.rates.fixedBrok = Decimal(123456);
        else if (fault == QLatin1String("backwards")) {
            // Starts on 01-07-2025 and ends on 30-06-2025, one day too early.
            s.newPeriod = true;
            s.newFrom = day(1, 7);
            s.newTo = day(30, 6);
        } else if (fault == QLatin1String("overlap"))
            s.periodText = QStringLiteral("01-01-2024-30-06-2025");
        try {
            // If the save goes through, QFAIL ends the slot as failed, so the checks in the
            // handler cannot be skipped unnoticed.
            brokerage::saveSlab(c.db(), s, by);
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
            QCOMPARE(r.field(), field);
        }
        // The log is part of the comparison, so a refusal that had already written a log row would
        // show up as well.
        QCOMPARE(rows(c) + log(c), before);
    }

    // Delete takes the slab of the owner, exchange, type, period and
    // instrument for every symbol (it used to take the selected symbol's row
    // only); another instrument's slab stays. Its log copy names no symbol
    // (before, it wrote each row's symbol).
    void deleteTakesEverySymbolOfTheSlab()
    {
        // Three slabs share client and period: 0.01 without a symbol, 0.05 for USDINR and 0.07 for
        // FUTCUR. Deleting with USDINR selected takes the first two, hence the count of 2.
        BrokerageCompany c;
        brokerage::saveSlab(c.db(), save(), by);
        SlabSave usd = save("0.05");
        usd.selection.symbol = QStringLiteral("USDINR");
        brokerage::saveSlab(c.db(), usd, by);
        SlabSave futures = save("0.07");
        futures.selection.instrument = QStringLiteral("FUTCUR");
        brokerage::saveSlab(c.db(), futures, by);
        QCOMPARE(brokerage::deleteSlabs(c.db(), usd.selection, usd.periodText, by), 2);
        QCOMPARE(rows(c), QStringList{"01-01-2000 31-12-2050 0.07 null  "});
        QStringList deleted = log(c).filter(QStringLiteral("DELETE"));
        deleted.sort();
        QCOMPARE(deleted, (QStringList{"DELETE 01-01-2000 31-12-2050 0.01 null  10.0.0.7 ANITA 10:30:00",
                                       "DELETE 01-01-2000 31-12-2050 0.05 null  10.0.0.7 ANITA 10:30:00"}));
    }

    // The rows come from the fixture's writer, which takes the same key twice, so the table can
    // hold the duplicate that duplicateSlabKeys has to find. Five rows result: C1 for January to
    // March, C1 from April twice, COMMON from April, and D1 from April for USDINR.
    void periodsDuplicatesAndTheList()
    {
        BrokerageCompany c;
        Slab s;
        s.to = day(31, 3);
        c.slab(s);
        s.from = day(1, 4);
        s.to = QDate(2050, 12, 31);
        s.fixedBrok = "0.5";
        c.slab(s);
        c.slab(s); // a duplicate key
        s.owner = QStringLiteral("COMMON");
        c.slab(s);
        s.owner = QStringLiteral("D1");
        s.symbol = QStringLiteral("USDINR");
        c.slab(s);
        const SlabSelection sel{QStringLiteral("C1"), QStringLiteral("NSE"), QStringLiteral("NN"), QStringLiteral("AllTyp"), QString()};
        QStringList periods;
        for (const auto &p : brokerage::slabPeriods(c.db(), sel))
            periods << p.text();
        // C1 has three rows but two periods, because the duplicate adds no second entry.
        QCOMPARE(periods, (QStringList{"01-01-2025-31-03-2025", "01-04-2025-31-12-2050"}));
        const auto dups = brokerage::duplicateSlabKeys(c.db());
        // A duplicated key is reported once, not once for each of its rows.
        QCOMPARE(dups.size(), 1);
        QCOMPARE(dups.first().owner, QStringLiteral("C1"));
        QStringList listed;
        for (const auto &row : brokerage::slabList(c.db(), QStringLiteral("NSE"), QString()))
            listed << row.client;
        QCOMPARE(listed, (QStringList{"C1", "C1", "C1", "D1"})); // never COMMON
        // The client filter is plain, case-sensitive text: "D" finds D1, "d" finds nothing, and
        // "%" does not act as a wildcard.
        QCOMPARE(brokerage::slabList(c.db(), QStringLiteral("NSE"), QStringLiteral("D")).size(), 1);
        QCOMPARE(brokerage::slabList(c.db(), QStringLiteral("NSE"), QStringLiteral("d")).size(), 0);
        QCOMPARE(brokerage::slabList(c.db(), QStringLiteral("NSE"), QStringLiteral("%")).size(), 0);
    }

    void slabCopy()
    {
        BrokerageCompany c;
        c.client(QStringLiteral("C1"));
        c.client(QStringLiteral("C2"));
        Slab s;
        s.owner = QStringLiteral("GOLD");
        s.fixedBrok = "0.01";
        c.slab(s);
        s.instrument = QStringLiteral("OPTCUR");
        s.fixedBrok = "0.03";
        c.slab(s);
        s.owner = QStringLiteral("SILVER");
        s.fixedBrok = "0.04";
        s.to = day(31, 12);
        c.slab(s);
        // The statement has no WHERE, so it has to run before the rows of C2 are added; otherwise
        // C2 would carry the mark of a slab set too and could appear among the set names.
        c.t->exec(QStringLiteral("UPDATE {CUBROKSLAB} SET CODETYPE = 'SLAB'"));
        s.owner = QStringLiteral("C2");
        s.instrument = QStringLiteral("FUTCUR");
        s.from = day(1, 1, 2024);
        s.to = day(31, 12, 2024);
        c.slab(s); // an earlier, closed period
        s.from = day(1, 3);
        s.to = QDate(2050, 12, 31);
        c.slab(s); // the latest, open
        QCOMPARE(brokerage::slabSetNames(c.db()), (QStringList{"GOLD", "SILVER"}));
        // A client without slabs keeps the sets' periods.
        QCOMPARE(brokerage::copySlabSets(c.db(), QStringLiteral("GOLD"), QStringLiteral("SILVER"), QStringLiteral("C1"), by), 2);
        // The first set named supplies the AllTyp slab (GOLD, 0.01) and the second the OPTCUR slab
        // (SILVER, 0.04). GOLD's own OPTCUR slab at 0.03 is not copied. SILVER's end of 31-12-2025
        // comes along with its rate.
        QCOMPARE(brokerage::clientSlabRows(c.db(), QStringLiteral("C1")),
                 (QList<QStringList>{{"NSE", "AllTyp", "Value", "01-01-2025", "31-12-2050", "0.01", "0"},
                                     {"NSE", "OPTCUR", "Value", "01-01-2025", "31-12-2025", "0.04", "0"}}));
        // A client with slabs: copies from today; its latest open rows end yesterday.
        QCOMPARE(brokerage::copySlabSets(c.db(), QStringLiteral("GOLD"), QStringLiteral("GOLD"), QStringLiteral("C2"), by), 2);
        // GOLD is named for both parts, so both of its slabs arrive. The 2024 row had already
        // ended and keeps its dates.
        QCOMPARE(brokerage::clientSlabRows(c.db(), QStringLiteral("C2")),
                 (QList<QStringList>{{"NSE", "FUTCUR", "Value", "01-01-2024", "31-12-2024", "0.04", "0"},
                                     {"NSE", "FUTCUR", "Value", "01-03-2025", "15-06-2025", "0.04", "0"},
                                     {"NSE", "AllTyp", "Value", "16-06-2025", "31-12-2050", "0.01", "0"},
                                     {"NSE", "OPTCUR", "Value", "16-06-2025", "31-12-2050", "0.03", "0"}}));
        // Five fits two copies for C1, two copies for C2 and the one row of C2 that was closed.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBROKSLAB_LOG}")).toInt(), 5);
        // A copied row carries the name of its set in CODETYPE in place of "SLAB", so it can be
        // told from a row of the set itself.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT CODETYPE FROM {CUBROKSLAB} WHERE SLB_CLIENTCD = 'C2' AND SLBFROM = ? "
                                            "AND SLB_INSTRUMENT = 'OPTCUR'"),
                             {day(16)})
                     .toString(),
                 QStringLiteral("GOLD"));
        // Again today: the copies just made would end before they start.
        QVERIFY_THROWS_EXCEPTION(Refusal, brokerage::copySlabSets(c.db(), QStringLiteral("GOLD"), QStringLiteral("GOLD"), QStringLiteral("C2"), by));
        try {
            brokerage::copySlabSets(c.db(), QStringLiteral("GOLD"), QStringLiteral("SILVER"), QString(), by);
            QFAIL("not refused");
        } catch (const Refusal &r) {
            // Message and field are joined so that one comparison checks both.
            QCOMPARE(r.text() + r.field(), QStringLiteral("Code is Missing!Text2"));
        }
    }

    // The match is exact: another case or a trailing space fails. The environment variable belongs
    // to the whole process, so removing it sets up the last check and also keeps it from reaching
    // code that runs later.
    void passwordGate()
    {
        qputenv("KOVRA_BROKMASTERPASSWORD", "SECRETX");
        QVERIFY(brokerage::brokeragePasswordMatches(QStringLiteral("SECRETX"), QString()));
        QVERIFY(!brokerage::brokeragePasswordMatches(QStringLiteral("secretx"), QString()));
        QVERIFY(!brokerage::brokeragePasswordMatches(QStringLiteral("SECRETX "), QString()));
        QVERIFY(!brokerage::brokeragePasswordMatches(QString(), QString()));
        qunsetenv("KOVRA_BROKMASTERPASSWORD");
        QVERIFY(!brokerage::brokeragePasswordMatches(QString(), QString())); // nothing configured opens nothing
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc has to be included after the
// class definition.
KOVRA_TEST(BrokerageSlabsTest)
#include "BrokerageSlabsTest.moc"
