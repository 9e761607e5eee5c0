/*
 * Puts hand-made legs into IMPORTLEGS, runs DoValidate on them and checks which client each leg
 * gets, or with which error the run stops. A test sets up the masters through TradeCompany, adds
 * trades with leg, and calls validate, which commits the result and returns it as one string.
 * Mapping depends on the terminal rows, the settings and the TRFMAIN flag of the company, so these
 * must be in place before validate is called. With direct transfer on, a leg left without a client
 * refuses the run; tests that expect blank codes call noDirectTransfer first.
 */
#include "TestMain.h"
#include "TradeImportFixture.h"

#include "db/DbError.h"
#include "tradeimport/Validation.h"

using namespace kovra;
using namespace kovra::test;
using namespace kovra::tradeimport;

namespace validationtest {

// The parts of a leg that decide its mapping. The constructor is not explicit, so a call of leg
// can pass {org, user} or {org, user, ctcl}; the other fields have defaults and are set by name. A
// trade whose org equals the default tmid 90871 is an own trade.
struct Trade {
    Trade(QString o, QString u, QString c = QString()) : org(std::move(o)), user(std::move(u)), ctcl(std::move(c)) {}
    QString org;
    QString user;
    QString ctcl;
    QString tmid = QStringLiteral("90871");
    QString symbol = QStringLiteral("USDINR");
    QString cp;
};

// Inserts one bought FUTCUR leg expiring on 29 December 2026. CLIENTCODE and MULTIPLIER are left
// out, so whatever they hold afterwards was written by the validation. The values are bound by
// position: the exchange, the date and the trade number each appear twice in the list, and a new
// column needs its value at the matching place.
void leg(TradeCompany &c, const QString &exchange, int tradeNo, const Trade &t)
{
    c.db().exec(QStringLiteral("INSERT INTO {IMPORTLEGS} (IMP_EXCHANGE, IMP_DATE, TRADENO, TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, "
                               "EXPIRYDATE, SECURITYNAME, TRADEPRICE, NETPRICE, TRN_QTY, UNIT, TMID, TRADESTATUS, BUYSELLIND, "
                               "EXCHANGE, ORGCLIENTID, USERID, CTCLID, CPCODE, ORDERNO) VALUES (?, ?, ?, ?, 'FUTCUR', ?, ?, ?, "
                               "83.25, 83.25, 2, 2, ?, '11', '1', ?, ?, ?, ?, ?, ?)"),
                {exchange, TradeCompany::kDate, tradeNo, TradeCompany::kDate, t.symbol, QDate(2026, 12, 29),
                 QString(QStringLiteral("FUTCUR") + t.symbol + QStringLiteral("29DEC2026")), t.tmid, exchange, t.org, t.user, t.ctcl,
                 t.cp, tradeNo});
}

// Runs the validation of the exchange's legs; returns "tradeno:client" of each leg.
QString validate(TradeCompany &c, const QString &exchange, bool bse, const CompanySettings &s = {},
                 const std::function<void(ImportRequest &)> &adjust = {}, ImportOutcome *outcome = nullptr)
{
    // The request is adjusted before the context is built from it, so the validation sees the
    // changed fields from the start.
    ImportRequest r = c.request(exchange, FileType::FtpFile, QString());
    if (adjust)
        adjust(r);
    ImportOutcome out;
    ImportContext ctx(c.db(), r, s, out);
    {
        // If DoValidate throws, the commit is skipped, and so is the copy into outcome below: the
        // caller's outcome then keeps its old content.
        db::Transaction tx(c.db());
        DoValidate(ctx, bse);
        tx.commit();
    }
    if (outcome)
        *outcome = out;
    QStringList codes;
    // A leg that the validation deleted is missing from the string, while a leg without a client
    // stays as "2:" with nothing after the colon. The two cases mean different things to the
    // tests.
    auto q = c.db().query(QStringLiteral("SELECT TRADENO, CLIENTCODE, IMP_FLAG, USERID FROM {IMPORTLEGS} ORDER BY TRADENO"));
    while (q.next())
        codes << QStringLiteral("%1:%2").arg(q.text(0), q.text(1));
    return codes.join(QLatin1Char(' '));
}

// Clears the flag in every row of CUPARA, so it holds for all exchanges of the company. Legs
// without a client code can then stay blank instead of cancelling the run.
void noDirectTransfer(TradeCompany &c) { c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N'")); }

} // namespace validationtest
using namespace validationtest;

class ValidationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Leading zeros of a terminal id count in the client steps, not in the pro steps.
    void terminalIdsWithLeadingZeros()
    {
        TradeCompany c;
        noDirectTransfer(c);
        // The fourth argument is the client for client trades and the fifth the one for own
        // trades, so the same terminal row can give C001 or C005.
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("00123"), QStringLiteral("C001"), QStringLiteral("C005"));
        leg(c, QStringLiteral("NSE"), 1, {QStringLiteral("90871"), QStringLiteral("123")});  // own: the pro client
        leg(c, QStringLiteral("NSE"), 2, {QStringLiteral("ZZ"), QStringLiteral("123")});     // no exact match
        leg(c, QStringLiteral("NSE"), 3, {QStringLiteral("ZZ"), QStringLiteral("00123")});   // exact match
        leg(c, QStringLiteral("NSE"), 4, {QStringLiteral("OWN"), QStringLiteral("555")});    // own, no terminal: pro account
        leg(c, QStringLiteral("NSE"), 5, {QStringLiteral("C004"), QStringLiteral("555")});   // a client code of the master
        // Leg 1 matches because 00123 without its zeros is 123. Leg 2 carries the same id but is a
        // client trade, where 123 and 00123 differ, so it stays blank.
        QCOMPARE(validate(c, QStringLiteral("NSE"), false), QStringLiteral("1:C005 2: 3:C001 4:PRO01 5:C004"));
    }

    // CTCL ids match on 12 characters, on BSE on 13.
    void ctclIdsMatchOnTheirFirstCharacters()
    {
        for (bool bse : {false, true}) {
            TradeCompany c;
            noDirectTransfer(c);
            const QString x = bse ? QStringLiteral("BSE") : QStringLiteral("NSE");
            // Both legs use this terminal's id 200 and an org that is no client, so only the CTCL
            // id can tell them apart.
            c.terminal(x, {}, QStringLiteral("200"), QStringLiteral("C002"), {}, QStringLiteral("1234567890123"));
            leg(c, x, 1, {QStringLiteral("ZZ"), QStringLiteral("200"), QStringLiteral("123456789012X")});
            leg(c, x, 2, {QStringLiteral("ZZ"), QStringLiteral("200"), QStringLiteral("1234567890123456")});
            // The first leg agrees with the terminal in 123456789012 and differs at the 13th
            // character, X against 3: enough for NSE, not for BSE. The second agrees in all 13,
            // and what follows is ignored.
            QCOMPARE(validate(c, x, bse), bse ? QStringLiteral("1: 2:C002") : QStringLiteral("1:C002 2:C002"));
        }
    }

    // The contract's multiplier and the quantity in units (lots times the
    // market lot) are written where either differs, and only there.
    void multipliersAndUnitsWhereTheyDiffer()
    {
        TradeCompany c;
        noDirectTransfer(c);
        // JPYINR differs from USDINR in both values: 2 lots are 2 x 100000 = 200000 units with
        // multiplier 0.01, against 2 x 1000 = 2000 units with multiplier 1.
        c.contract(QStringLiteral("NSE"), QStringLiteral("FUTCUR"), QStringLiteral("JPYINR"), QDate(2026, 12, 29), 100000,
                   QStringLiteral("0.01"));
        // An empty QVariant is bound as NULL, so {} stands for a column that has not been written.
        // In the last case there are no lots to multiply, so the quantity 9 stays and only the
        // multiplier goes from 7 to 1.
        struct Case {
            const char *symbol;
            QVariant multiplier, quantity, lots;
            const char *expected; // multiplier and quantity after the validation
        };
        const QList<Case> cases = {
            {"USDINR", {}, 2, 2, "1 2000"},             // nothing written yet
            {"USDINR", 1, 2000, 2, "1 2000"},           // as the contract gives them
            {"USDINR", 1, 5, 2, "1 2000"},              // the quantity differs
            {"JPYINR", 1, 200000, 2, "0.01 200000"},    // the multiplier differs
            {"USDINR", 7, 9, {}, "1 9"},                // in units already
        };
        int tradeNo = 0;
        // The trade numbers follow the order of the cases; the second loop relies on this when it
        // reads the legs back by TRADENO. The org C004 is a client code itself, so no terminal row
        // is needed.
        for (const Case &k : cases) {
            const QString symbol = QString::fromLatin1(k.symbol);
            c.db().exec(QStringLiteral("INSERT INTO {IMPORTLEGS} (IMP_EXCHANGE, IMP_DATE, TRADENO, TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, "
                                       "EXPIRYDATE, SECURITYNAME, TRADEPRICE, NETPRICE, TRN_QTY, UNIT, MULTIPLIER, TMID, TRADESTATUS, "
                                       "BUYSELLIND, EXCHANGE, ORGCLIENTID, USERID, ORDERNO) VALUES ('NSE', ?, ?, ?, 'FUTCUR', ?, ?, ?, "
                                       "83.25, 83.25, ?, ?, ?, '90871', '11', '1', 'NSE', 'C004', '555', ?)"),
                        {TradeCompany::kDate, ++tradeNo, TradeCompany::kDate, symbol, QDate(2026, 12, 29),
                         masters::contractName(QStringLiteral("FUTCUR"), symbol, QDate(2026, 12, 29)), k.quantity, k.lots,
                         k.multiplier, tradeNo});
        }
        validate(c, QStringLiteral("NSE"), false);
        auto q = c.db().query(QStringLiteral("SELECT MULTIPLIER, TRN_QTY FROM {IMPORTLEGS} ORDER BY TRADENO"));
        for (const Case &k : cases) {
            // Checks that there is a row for this case before its values are read.
            QVERIFY(q.next());
            QCOMPARE(q.decimal(0).toString() + QLatin1Char(' ') + q.decimal(1).toString(), QString::fromLatin1(k.expected));
        }
    }

    void prefixesAndShortCodes()
    {
        TradeCompany c;
        noDirectTransfer(c);
        // With "P" the code is a prefix of the org and not a terminal id: AB99 begins with AB and
        // so gets C003.
        c.terminal(QStringLiteral("NSE"), QStringLiteral("P"), QStringLiteral("AB"), QStringLiteral("C003"));
        c.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE) VALUES ('C004', 'NSE', 'SC4'), "
                                   "('C005', 'MCX', 'SC5')"));
        leg(c, QStringLiteral("NSE"), 1, {QStringLiteral("AB99"), QStringLiteral("1")});
        leg(c, QStringLiteral("NSE"), 2, {QStringLiteral("SC4"), QStringLiteral("1")});
        leg(c, QStringLiteral("NSE"), 3, {QStringLiteral("SC5"), QStringLiteral("1")}); // a short code of another exchange
        // Short codes are switched on in the request. They are looked up for the leg's own
        // exchange, so SC4 gives C004 on NSE while SC5, entered for MCX, gives nothing.
        QCOMPARE(validate(c, QStringLiteral("NSE"), false, {}, [](ImportRequest &r) { r.shortNameBasis = true; }),
                 QStringLiteral("1:C003 2:C004 3:"));

        // A code that begins with two prefixes, one the start of the other, is a duplicate in the masters.
        TradeCompany d;
        // ABC1 begins with both AB and ABC. The longer prefix does not win; the lookup finds two
        // rows and ends in TooManyRows.
        d.terminal(QStringLiteral("NSE"), QStringLiteral("P"), QStringLiteral("AB"), QStringLiteral("C003"));
        d.terminal(QStringLiteral("NSE"), QStringLiteral("P"), QStringLiteral("ABC"), QStringLiteral("C004"));
        leg(d, QStringLiteral("NSE"), 1, {QStringLiteral("ABC1"), QStringLiteral("1")});
        try {
            validate(d, QStringLiteral("NSE"), false);
            // QFAIL records the failure and leaves the function, so a run that does not throw
            // cannot pass unnoticed.
            QFAIL("two prefixes for one code passed");
        } catch (const db::DbError &e) {
            QCOMPARE(e.kind(), db::DbError::Kind::TooManyRows);
        }
    }

    // A trade whose terminal user id has two rows in the terminal master stops
    // the run (on the pro steps leading zeros do not count); two rows of an id
    // that no trade uses do not.
    void terminalIdOfTwoRows_data()
    {
        // The codes become terminal rows in this order, row 1 with client C1 and pro client P1,
        // row 2 with C2 and P2. The digit in the expected client therefore tells which row was
        // matched.
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("org");
        QTest::addColumn<QString>("mapped"); // empty: the run stops
        QTest::newRow("another id twice") << QStringList{"300", "301", "301"} << "ZZ" << "1:C1";
        QTest::newRow("the trade's id twice") << QStringList{"300", "300", "301"} << "ZZ" << "";
        // For an own trade 0300 and 300 are the same id, which makes two rows for one trade. For a
        // client trade the texts differ, and only the second row, 300, matches and gives C2.
        QTest::newRow("own trade, the id with and without zeros") << QStringList{"0300", "300"} << "90871" << "";
        QTest::newRow("client trade, the id with and without zeros") << QStringList{"0300", "300"} << "ZZ" << "1:C2";
    }
    void terminalIdOfTwoRows()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, org);
        QFETCH(QString, mapped);
        TradeCompany c;
        noDirectTransfer(c);
        for (int i = 0; i < codes.size(); ++i)
            c.terminal(QStringLiteral("NSE"), {}, codes[i], QStringLiteral("C%1").arg(i + 1), QStringLiteral("P%1").arg(i + 1));
        leg(c, QStringLiteral("NSE"), 1, {org, QStringLiteral("300")});
        // An empty expectation selects the error path below; the others end here.
        if (!mapped.isEmpty()) {
            QCOMPARE(validate(c, QStringLiteral("NSE"), false), mapped);
            return;
        }
        try {
            validate(c, QStringLiteral("NSE"), false);
            QFAIL("a trade of two terminal rows was mapped");
        } catch (const db::DbError &e) {
            QCOMPARE(e.kind(), db::DbError::Kind::TooManyRows);
        }
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("message");
        // The grid is the list of offending entries that goes with the message. For BSE a missing
        // member has a heading line, with a blank at its end, above the number, and a leg without
        // a client is shown as member, org and CP code with tabs between.
        QTest::addColumn<QStringList>("grid");
        QTest::newRow("cross-currency pair without a rate")
            << "refrate" << "RBI Ref. Rate not defined in RBI Rate Master! Transfer is Cancelled" << QStringList();
        QTest::newRow("a CP code missing from the custodial codes")
            << "cpcode" << "CP Code is Missing! Transfer is Cancelled" << QStringList();
        QTest::newRow("a trading member missing from the masters")
            << "tm" << "Missing TM Found ! Transfer is Cancelled" << QStringList{"12345"};
        QTest::newRow("BSE: a trading member missing")
            << "bsetm" << "Missing TM Found ! Transfer is Cancelled" << QStringList{"Missing TM ", "55555"};
        QTest::newRow("BSE: blank codes with the member")
            << "bseblank" << "Blank Client Code Exist! Transfer is Cancelled" << QStringList{"90871\tZZ\tCP9"};
    }
    void refusals()
    {
        QFETCH(QString, case_);
        QFETCH(QString, message);
        QFETCH(QStringList, grid);
        TradeCompany c;
        CompanySettings s;
        QString x = QStringLiteral("NSE");
        bool bse = false;
        // Id 1 leads to C001 on both exchanges, so the trades that use it have a client and can
        // only be refused for the reason under test. Direct transfer stays on, as the messages are
        // about a cancelled transfer.
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("1"), QStringLiteral("C001"));
        c.terminal(QStringLiteral("BSE"), {}, QStringLiteral("1"), QStringLiteral("C001"));
        if (case_ == QLatin1String("refrate")) {
            c.contract(QStringLiteral("NSE"), QStringLiteral("FUTCUR"), QStringLiteral("GBPUSD"), QDate(2026, 12, 29), 1000, QStringLiteral("1"));
            // The row exists but its rate is 0, which counts as not defined.
            c.db().exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'GBPUSD', 0)"), {TradeCompany::kDate});
            Trade t{QStringLiteral("C001"), QStringLiteral("1")};
            t.symbol = QStringLiteral("GBPUSD");
            leg(c, x, 1, t);
            Trade e{QStringLiteral("C001"), QStringLiteral("1")};
            e.symbol = QStringLiteral("EURUSD"); // its rate is there
            leg(c, x, 2, e);
        } else if (case_ == QLatin1String("cpcode")) {
            // This case and the next share the unknown member 12345 and differ only in the CP
            // code. With CP9 set, the message about the CP code is the one that comes out, so that
            // check stops the run first.
            s.CustodialChecks = true;
            Trade t{QStringLiteral("C001"), QStringLiteral("1")};
            t.tmid = QStringLiteral("12345");
            t.cp = QStringLiteral("CP9");
            leg(c, x, 1, t);
        } else if (case_ == QLatin1String("tm")) {
            s.CustodialChecks = true;
            Trade t{QStringLiteral("C001"), QStringLiteral("1")};
            t.tmid = QStringLiteral("12345");
            leg(c, x, 1, t);
        } else if (case_ == QLatin1String("bsetm")) {
            x = QStringLiteral("BSE");
            // The missing member is found here without CustodialChecks being set, unlike in the
            // NSE case above.
            bse = true;
            Trade t{QStringLiteral("C001"), QStringLiteral("1")};
            t.tmid = QStringLiteral("55555");
            leg(c, x, 1, t);
        } else {
            x = QStringLiteral("BSE");
            bse = true;
            // Neither the org ZZ nor the id 7 leads to a client, so the leg stays blank. The
            // member is left at its default, so the refusal is about the blank code and not the
            // member.
            Trade t{QStringLiteral("ZZ"), QStringLiteral("7")};
            t.cp = QStringLiteral("CP9");
            leg(c, x, 1, t);
        }
        try {
            validate(c, x, bse, s);
            QFAIL("the validation passed");
        } catch (const ImportRefusal &r) {
            // The text and the grid are compared in full, so a change of wording or of the
            // trailing blank in the heading fails here.
            QCOMPARE(r.text(), message);
            QCOMPARE(r.grid(), grid);
        }
        // A refused validation must not have transferred anything.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);
    }

    // The custodian codes keep only their clients' trades; without direct
    // transfer legs without a code simply wait.
    void custodianListAndWaitingLegs()
    {
        TradeCompany c;
        CompanySettings s;
        s.CustodialChecks = true;
        leg(c, QStringLiteral("NSE"), 1, {QStringLiteral("C001"), QStringLiteral("1")});
        leg(c, QStringLiteral("NSE"), 2, {QStringLiteral("C002"), QStringLiteral("1")});
        leg(c, QStringLiteral("NSE"), 3, {QStringLiteral("C003"), QStringLiteral("1")});
        ImportOutcome out;
        // C002 is not on the list, so leg 2 is deleted and does not appear in the result.
        QCOMPARE(validate(c, QStringLiteral("NSE"), false, s, [](ImportRequest &r) { r.custodianCodes = QStringLiteral("C001,C003"); }, &out),
                 QStringLiteral("1:C001 3:C003"));
        QVERIFY(out.transferred);
        // Two legs are left and each gives two rows, hence 4.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 4);

        TradeCompany d;
        noDirectTransfer(d);
        leg(d, QStringLiteral("NSE"), 1, {QStringLiteral("NOBODY"), QStringLiteral("1")});
        // The same out is passed again and replaced as a whole, so transferred now speaks of this
        // second company.
        QCOMPARE(validate(d, QStringLiteral("NSE"), false, {}, {}, &out), QStringLiteral("1:"));
        QVERIFY(!out.transferred);
        // A waiting leg is still in IMPORTLEGS with IMP_FLAG NULL.
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE IMP_FLAG IS NULL")), 1);
    }

    // A blank after the comma of the custodian list made the second code
    // match nothing, and its custodian's trades were deleted before the
    // transfer; a code that names no custodian is refused before the run.
    void custodianCodesAreTrimmedAndUnknownOnesRefused()
    {
        TradeCompany c;
        CompanySettings s;
        s.CustodialChecks = true;
        // Makes C001 and C003 custodians of NSE. The check below looks for such rows, so without
        // them it would refuse the good list as well.
        for (const char *ucc : {"C001", "C003"})
            c.db().exec(QStringLiteral("INSERT INTO {TM_CUST} (TMID, CLIENTID, EXCHANGE, UCC, CPCODE) VALUES ('55555', ?, 'NSE', ?, NULL)"),
                        {QString::fromLatin1(ucc), QString::fromLatin1(ucc)});
        leg(c, QStringLiteral("NSE"), 1, {QStringLiteral("C001"), QStringLiteral("1")});
        leg(c, QStringLiteral("NSE"), 2, {QStringLiteral("C002"), QStringLiteral("1")});
        leg(c, QStringLiteral("NSE"), 3, {QStringLiteral("C003"), QStringLiteral("1")});
        // There is a blank before C003 and another after it; both have to go before the code is
        // compared.
        QCOMPARE(validate(c, QStringLiteral("NSE"), false, s, [](ImportRequest &r) { r.custodianCodes = QStringLiteral("C001, C003 "); }),
                 QStringLiteral("1:C001 3:C003"));

        ImportRun run(c.db(), s);
        ImportRequest r = c.request(QStringLiteral("NSE"), FileType::FtpFile, QString());
        r.custodianCodes = QStringLiteral("C001, C003");
        // check reports by throwing, so coming back from this call is the expected result.
        run.check(r); // both name custodians
        r.custodianCodes = QStringLiteral("C001, C033");
        try {
            run.check(r);
            QFAIL("an unknown custodian code passed");
        } catch (const Refusal &e) {
            // The message names the code that is wrong and not the whole list, and the field tells
            // which input it belongs to.
            QCOMPARE(e.text(), QStringLiteral("Custodian Code C033 is not a custodian of NSE!"));
            QCOMPARE(e.field(), QStringLiteral("Text7"));
        }
    }

    // With mapping by CTCL id the trade takes the user id its CTCL id belongs to.
    void ctclIdMapping()
    {
        TradeCompany c;
        noDirectTransfer(c);
        CompanySettings s;
        s.CtclIdMapping = true;
        // The terminal's CTCL id is the first 12 characters of the one on the trade, which is what
        // NSE compares. The trade's own user id 1 has no terminal here.
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("900"), QStringLiteral("C002"), {}, QStringLiteral("555566667777"));
        leg(c, QStringLiteral("NSE"), 1, {QStringLiteral("ZZ"), QStringLiteral("1"), QStringLiteral("555566667777123")});
        QCOMPARE(validate(c, QStringLiteral("NSE"), false, s), QStringLiteral("1:C002"));
        // The user id 1 on the leg has been overwritten with 900, and the client C002 comes from
        // that terminal.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT USERID FROM {IMPORTLEGS}")).toString(), QStringLiteral("900"));
    }
};

// Like any Q_OBJECT class in a .cpp file, this one needs its .moc file included after the class.
KOVRA_TEST(ValidationTest)
#include "ValidationTest.moc"
