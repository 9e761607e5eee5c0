/*
 * Checks MCX deliveries from typed text to stored rows, running against a small company that each
 * test builds for itself. Lines go in as strings, are planned against the database and then saved,
 * edited or removed. The outcome is read back straight from the trade, ledger, stock and log
 * tables. Real serials are replaced by labels before rows are compared with the golden file.
 * Refusal tests compare full snapshots taken before and after, so a refused request must leave
 * those tables exactly as they were. Planning always comes before saving or updating, because both
 * of those take a plan.
 */
#include "DeliveryFixture.h"
#include "TestMain.h"

#include "common/DataLocks.h"
#include "delivery/McxDelivery.h"

using namespace kovra;
using namespace kovra::test;
using namespace kovra::delivery;

namespace mcxdeliverytest {

// Splits on every single space, so a doubled or trailing space in a column list would give an
// empty column name. The string pieces of a long list therefore each end in exactly one space.
QStringList fields(const char *spaced) { return QString::fromLatin1(spaced).split(QLatin1Char(' ')); }

// The delivery company with MCX's clearing member and bank, and a GOLD
// contract of multiplier 5.
struct McxCompany : DeliveryCompany {
    McxCompany()
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, COMCLGBANK) VALUES ('MCX', 'CM01', 'CLGBANK')"));
        // The name and expiry must agree with line() and request(), which use this contract and
        // 31-12-2026. A contract that is not inserted here is refused, as the FUTCOMTIN31DEC2026
        // case shows.
        t->exec(QStringLiteral("INSERT INTO {COCONTRACTS} (CONTNAME, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, COMULTIPLIER, MKTLOT) "
                               "VALUES ('FUTCOMGOLD31DEC2026', 'MCX', 'GOLD', 'FUTCOM', ?, 5, 1)"),
                {QDate(2026, 12, 31)});
    }
    // Quantity, price and brokerage stay text so that a test can pass malformed input such as
    // "1,000" or "12a". The client code also feeds the name and the original code: C001 gives
    // "Client C001" and "ORGC001".
    static McxLine line(const char *client, const char *qty, const char *price, const char *brok, const char *tag = "")
    {
        McxLine l;
        l.clientCode = QString::fromLatin1(client);
        l.clientName = QStringLiteral("Client ") + l.clientCode;
        l.contractName = QStringLiteral("FUTCOMGOLD31DEC2026");
        l.qtyText = QString::fromLatin1(qty);
        l.priceText = QString::fromLatin1(price);
        l.brokText = QString::fromLatin1(brok);
        l.orgClientCode = QStringLiteral("ORG") + l.clientCode;
        l.tag = QString::fromLatin1(tag);
        return l;
    }
    // The dates run in order: delivery on the 16th, posting on the 18th, expiry on the 31st.
    // Without posting, the posting date is left empty as well as the flag being false.
    McxRequest request(QList<McxLine> lines, bool posting)
    {
        McxRequest r;
        r.exchange = QStringLiteral("MCX");
        r.deliveryText = QStringLiteral("16-12-2026");
        r.expiryText = QStringLiteral("31-12-2026");
        r.postingText = posting ? QStringLiteral("18-12-2026") : QString();
        r.posting = posting;
        r.lines = std::move(lines);
        r.loginUser = QStringLiteral("ADMIN");
        r.machine = QStringLiteral("10.0.0.5");
        return r;
    }
    // Plans and saves in one call, so a refusal while planning also surfaces here.
    // aFailedSaveLeavesNothing() calls the two halves separately to keep the planning out of its
    // failure run.
    McxSaved save(const McxRequest &r) { return saveMcxDeliveries(db(), planMcxDeliveries(db(), r)); }
    // The rows the entry writes, each serial by the order it was drawn in.
    QStringList written()
    {
        // Maps each real serial to S1, S2 and so on in ascending order, so the golden text does
        // not depend on the numbers actually drawn. The same map goes to all three tables, which
        // lets a ledger or stock row be matched to its trade by label.
        QHash<qint64, QString> names;
        int n = 0;
        for (auto q = t->query(QStringLiteral("SELECT TRN_SLNO FROM {COTRNMAST} ORDER BY TRN_SLNO")); q.next();)
            names.insert(q.integer(0), QStringLiteral("S%1").arg(++n));
        QStringList out;
        out << rows(QStringLiteral("COTRNMAST"),
                    fields("TRN_SLNO PAIR_SLNO CLIENTCODE SECURITYNAME SYMBOL BUYSELLIND #TRN_QTY #TRADEPRICE #NETPRICE #TRN_BROK ORGCLIENTID "
                           "BOOKTYPENAME POSTINGFLAG #MULTIPLIER"),
                    QStringLiteral("TRN_SLNO"), names);
        out << rows(QStringLiteral("PARTYTRN"),
                    fields("CONTROLNO PARTY_CD WDATE TR_DATE VALUE_DATE NARR #DEBIT #CREDIT BILLNO TRN_TYPE #QTY #MKT_RATE USERID"),
                    QStringLiteral("CONTROLNO"), names);
        out << rows(QStringLiteral("CUSTOCKTRN"),
                    fields("CONTROLNO CLIENTCODE WDATE VALUE_DATE #DEBIT #CREDIT #RECVD #DELVRD SYMBOL #MULTIPLIER TRXTYPE NARR"),
                    QStringLiteral("CONTROLNO"), names);
        return out;
    }
    // Adds the log to the snapshot, so an operation that fails or is refused may not leave a log
    // row behind either.
    QStringList everything() { return written() + rows(QStringLiteral("CODELIVERY_LOG"), fields("ACTION #ROWSREMOVED"), QStringLiteral("ACTION")); }
    // Debits less credits over the whole table, zero when the books balance. COALESCE counts a
    // NULL side of a row as 0, but an empty table still sums to NULL, so this is meant for use
    // after a posting.
    Decimal difference(const char *table)
    {
        return Decimal::fromVariant(t->scalar(QStringLiteral("SELECT SUM(COALESCE(DEBIT, 0)) - SUM(COALESCE(CREDIT, 0)) FROM {%1}")
                                                  .arg(QLatin1String(table))));
    }
};

} // namespace mcxdeliverytest
using namespace mcxdeliverytest;

// Every test creates its own McxCompany, so no test relies on rows left by another or on the order
// in which they run.
class McxDeliveryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The per-unit brokerage of a line comes from the client's own delivery
    // slab, else the exchange's default one of any type (not divided by 100,
    // not multiplied by the quantity).
    void theBrokerageSlabOfALine()
    {
        // 0.5 x 0.25 = 0.125: the third decimal is kept, not rounded to two places.
        QCOMPARE(perUnitDeliveryBrokerage(D("0.5"), std::nullopt, D("0.25")), D("0.125"));
        McxCompany c;
        // With no slab stored yet, the brokerage is zero rather than a refusal.
        QCOMPARE(mcxDeliveryBrokerage(c.db(), QStringLiteral("C001"), QStringLiteral("MCX"), D("30")), Decimal());
        c.slab(QStringLiteral("ZZZZZZ"), QString(), QStringLiteral("Value"), "0.2", nullptr, QStringLiteral("MCX"), QStringLiteral("NN"));
        // Only the ZZZZZZ slab exists at this point, so 0.2 x 30 = 6. The order of the steps
        // matters, since the client's own slab added next takes over.
        QCOMPARE(mcxDeliveryBrokerage(c.db(), QStringLiteral("C001"), QStringLiteral("MCX"), D("30")), D("6"));
        c.slab(QStringLiteral("C001"), QString(), QStringLiteral("Value"), "0.5", "10", QStringLiteral("MCX"));
        // The default slab is still stored, yet the client's own rate decides: 0.5 x 30 = 15, not
        // 6.
        QCOMPARE(mcxDeliveryBrokerage(c.db(), QStringLiteral("C001"), QStringLiteral("MCX"), D("30")), D("15"));
        QCOMPARE(mcxDeliveryBrokerage(c.db(), QStringLiteral("C001"), QStringLiteral("MCX"), D("20")), D("10"));
    }

    // Three lines saved with "Posting " at once: each posts under its own
    // serials (all used to post with the last line's), the client against
    // the clearing bank; the clearing member's trade stands opposite with
    // no brokerage of its own (it used to take the client's), and each
    // trade's side follows its quantity (every one used to be "1").
    void linesPostUnderTheirOwnSerials()
    {
        McxCompany c;
        // C001 appears twice, so its rows can be told apart by serial but not by client alone. The
        // negative quantity of C002 covers the other trade side.
        const McxSaved s = c.save(c.request({McxCompany::line("C001", "10", "100", "0.125"), McxCompany::line("C002", "-10", "100", "0"),
                                             McxCompany::line("C001", "2", "10.25", "0.125")},
                                            true));
        // Each untagged line gives two rows per table, one for the client and one opposite, so 3
        // lines make 6 of each.
        QCOMPARE(mcxSavedText(s), QStringLiteral("Transctiom completed successfully \n3 delivery lines saved: 6 trades, 6 ledger lines and "
                                                 "6 stock rows posted."));
        compareGolden(c.written().join(QLatin1Char('\n')) + QLatin1Char('\n'), QStringLiteral("mcx_deliveries.txt"));
        QCOMPARE(c.difference("PARTYTRN"), Decimal());
        QCOMPARE(c.difference("CUSTOCKTRN"), Decimal());
        // Once posted, the deliveries no longer appear in the list for editing, even with both
        // filters left empty.
        QVERIFY(mcxDeliveries(c.db(), QStringLiteral("MCX"), QDate(2026, 12, 16), QDate(2026, 12, 31), {}, {}).isEmpty());
    }

    // Saved without posting, the deliveries list for editing; an edit
    // rewrites a line's trade and the clearing member's opposite one, a
    // tagged line has no clearing trade, and a delete removes exactly its
    // delivery.
    void unpostedDeliveriesAreEditedAndDeleted()
    {
        McxCompany c;
        // The untagged line stores two trades and the tagged one a single trade, which is the 3
        // counted after the edit.
        c.save(c.request({McxCompany::line("C001", "10", "100", "1"), McxCompany::line("C002", "3", "100", "1", "C")}, false));
        QList<McxLine> listed = mcxDeliveries(c.db(), QStringLiteral("MCX"), QDate(2026, 12, 16), QDate(2026, 12, 31), {}, {});
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[1].qtyText, QStringLiteral("3"));
        QCOMPARE(listed[1].tag, QStringLiteral("C"));
        QCOMPARE(mcxDeliveries(c.db(), QStringLiteral("MCX"), QDate(2026, 12, 16), QDate(2026, 12, 31), {}, QStringLiteral("C002")).size(), 1);

        listed[0].qtyText = QStringLiteral("-4");
        // A line without a client name is refused, so both names are set before the listed lines
        // are sent back as an edit.
        listed[0].clientName = QStringLiteral("Client C001");
        listed[1].clientName = QStringLiteral("Client C002");
        McxRequest edit = c.request(listed, false);
        // Captures the request by reference and plans afresh on each call, so the tag cleared
        // further down is seen by the next update().
        const auto update = [&] { return updateMcxDeliveries(c.db(), planMcxDeliveries(c.db(), edit)); };
        // The checks below read the edited rows without calling update() again, so they rely on
        // this run ending with the edit completed.
        QVERIFY(failEveryStatement(c.db(), [&] { update(); }, [&] { return c.everything(); }) > 0);
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {COTRNMAST} WHERE TRN_QTY = -4 AND BUYSELLIND = '2' AND CLIENTCODE = 'C001'")),
                 QStringLiteral("1"));
        // The clearing member's trade mirrors the edit: the client's -4 on side 2 becomes 4 on
        // side 1.
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {COTRNMAST} WHERE TRN_QTY = 4 AND BUYSELLIND = '1' AND CLIENTCODE = 'CM01'")),
                 QStringLiteral("1"));
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {COTRNMAST}")), QStringLiteral("3"));

        edit.lines[1].tag.clear();
        // The message quotes the stored tag "C", not the emptied one, so the edit is compared with
        // what was saved.
        QCOMPARE(refusalOf(update), QStringLiteral("Row 2: the tag \"C\" decides whether the clearing member's trade stands opposite; delete "
                                                   "the delivery and enter it again to change it."));

        const QStringList before = c.written();
        QVERIFY(failEveryStatement(c.db(), [&] { removeMcxDelivery(c.db(), QStringLiteral("MCX"), listed[0].serial, QStringLiteral("ADMIN"), {}); },
                                   [&] { return c.everything(); })
                > 0);
        QCOMPARE(c.text(QStringLiteral("SELECT CLIENTCODE FROM {COTRNMAST}")), QStringLiteral("C002"));
        QVERIFY(before != c.written());
        // Removing a delivery that is already gone reports 0 instead of refusing.
        QCOMPARE(removeMcxDelivery(c.db(), QStringLiteral("MCX"), listed[0].serial, QStringLiteral("ADMIN"), {}), 0);
    }

    // Each row holds one change, written as box=value or as a bare word, and the exact refusal
    // expected. The spelling and trailing spaces of the messages are part of the comparison.
    void badInputStoresNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no delivery date") << "date=" << "Delivery date Missing!";
        QTest::newRow("expiry before delivery") << "expiry=15-12-2026" << "Delivery date must be lower then or equal to Expiry Date";
        QTest::newRow("no client") << "client=" << "Client code Missing in Row: 1";
        QTest::newRow("no client name") << "name=" << "Client Name is Missing!";
        QTest::newRow("no contract") << "contract=" << "Contract Name missing";
        QTest::newRow("quantity not a number") << "qty=1,000" << "Quantity must be numeric";
        QTest::newRow("price not a number") << "price=12a" << "Delivery Price must be numeric";
        QTest::newRow("no brokerage") << "brok=" << "Brokrage can't NUll ";
        QTest::newRow("unknown client") << "client=C999" << "Invalid Client Code!";
        QTest::newRow("unknown contract") << "contract=FUTCOMTIN31DEC2026" << "Contract FUTCOMTIN31DEC2026 does not exist for MCX";
        QTest::newRow("no posting date") << "posting=" << "Posting Date Missing!";
        QTest::newRow("a tagged line posted")
            << "tag=X" << "Row 1 is tagged \"X\": a tagged delivery would post its client's rows alone, and the ledger would not balance. "
                          "Save it without Posting.";
        QTest::newRow("a locked date") << "lock" << DataLockedMessage;
        // An empty grid used to report a completed save.
        QTest::newRow("no line") << "nolines" << "The grid holds no delivery line: nothing to save.";
    }
    // Starts from a valid posting request and spoils one thing, so the refusal can only come from
    // that change.
    void badInputStoresNothing()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        McxCompany c;
        McxRequest r = c.request({McxCompany::line("C001", "10", "100", "1")}, true);
        // Takes everything after the first equals sign: "qty=1,000" gives "1,000", while "date="
        // and the bare "lock" give an empty string.
        const QString value = change.section(QLatin1Char('='), 1);
        // Refers into r.lines, so it must not be used once the "nolines" case has cleared the
        // list.
        McxLine &l = r.lines[0];
        const QString what = change.section(QLatin1Char('='), 0, 0);
        if (what == QLatin1String("date"))
            r.deliveryText = value;
        else if (what == QLatin1String("expiry"))
            r.expiryText = value;
        else if (what == QLatin1String("client"))
            l.clientCode = value;
        else if (what == QLatin1String("name"))
            l.clientName = value;
        else if (what == QLatin1String("contract"))
            l.contractName = value;
        else if (what == QLatin1String("qty"))
            l.qtyText = value;
        else if (what == QLatin1String("price"))
            l.priceText = value;
        else if (what == QLatin1String("brok"))
            l.brokText = value;
        else if (what == QLatin1String("posting"))
            r.postingText = value;
        else if (what == QLatin1String("tag"))
            l.tag = value;
        else if (what == QLatin1String("lock"))
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'MCX'"), {QDate(2026, 12, 31)});
        else if (what == QLatin1String("nolines"))
            r.lines.clear();
        // Taken after the change is applied, because the "lock" case itself writes to the
        // database.
        const QStringList before = c.everything();
        QCOMPARE(refusalOf([&] { c.save(r); }), refusal);
        QCOMPARE(c.everything(), before);
    }

    void aFailedSaveLeavesNothing()
    {
        McxCompany c;
        // Planned once, outside the failure run, so every attempt saves the same plan and only the
        // statements of the save are made to fail.
        const McxPlan plan = planMcxDeliveries(c.db(), c.request({McxCompany::line("C001", "10", "100", "1"),
                                                                  McxCompany::line("C002", "5", "100", "1")},
                                                                 true));
        QVERIFY(failEveryStatement(c.db(), [&] { saveMcxDeliveries(c.db(), plan); }, [&] { return c.everything(); }) > 0);
        // Two lines with two ledger rows each make 4; rows left over from a failed attempt would
        // raise the count.
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN}")), QStringLiteral("4"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
KOVRA_TEST(McxDeliveryTest)
#include "McxDeliveryTest.moc"
