#include "ClientFixture.h"
#include "SameDayRace.h"
#include "TestMain.h"

#include "masters/ClientSave.h"
#include "schema/AuditTables.h"

#include "core/Decimal.h"
#include "core/Messages.h"
#include "db/Clock.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTextStream>

#include <chrono>
#include <future>

using namespace kovra;
using namespace kovra::masters;

namespace clientsavetest {

using kovra::test::countOf;

// Row counts of every table a client save writes.
QStringList snapshot(db::Database &db)
{
    QStringList counts;
    for (const char *table : {"CUPARTYMST", "CUPARTYMST_FIXES", "CUPARTYMST_LOG", "CUPARTYMST_FIXES_LOG", "CLIENT_LIST",
                              "BANKDETAILS", "CUPARTYMST_STATUS", "PARTYTRN", "VOUFILE", "BILLNOFILE"})
        counts << QStringLiteral("%1=%2").arg(QLatin1String(table)).arg(
            countOf(db, QStringLiteral("SELECT COUNT(*) FROM {%1}").arg(QLatin1String(table))));
    return counts;
}

QString stored(db::Database &db, const QString &column, const QString &code = QStringLiteral("C001"))
{
    return db.scalar(QStringLiteral("SELECT %1 FROM {CUPARTYMST} WHERE PAR_CODE = ?").arg(column), {code}).toString();
}

void chargeOpeningFee(db::Database &db, bool withControlAccount)
{
    db.exec(QStringLiteral("UPDATE {BRANCHMST} SET ACOPENCHARGEYN = 'Y', ACOPENCHARGE = 500 WHERE CODE = 'HO'"));
    if (withControlAccount)
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, ACOPENCHARGECODE) VALUES ('NSE', 'OPNCHG')"));
}


// Saves new clients N001..Nnn as one operator would, after the start barrier
// (a file the parent creates) so that two processes really overlap; prints
// "code saved <operator>" or "code refused <text>".
int saveNewClients(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    const QString barrier = args.value(2);
    const int n = args.value(3).toInt();
    const QString name = args.value(4);
    schema::setAuditIdentity(*db, name, QStringLiteral("DESK"), QStringLiteral("kovra"));
    if (!test::StartBarrier::wait(barrier))
        return 3;
    QTextStream out(stdout);
    for (int i = 1; i <= n; ++i) {
        ClientForm form = test::newClient(QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')));
        form.party[QStringLiteral("PAR_NAME")] = name;
        form.party[QStringLiteral("ITAXNO")] = QString();
        for (const char *account : {"CASHMARGINACCOUNTCODE", "DAILYMARGINACCOUNTCODE", "SHORTCODE"})
            form.fixes[QLatin1String(account)] = QString();
        try {
            ClientSave::save(*db, form, test::saveContext(), {});
            out << form.code << " saved " << name << '\n';
        } catch (const Refusal &r) {
            out << form.code << " refused " << r.text() << '\n';
        }
    }
    return 0;
}

KOVRA_CHILD(saveNewClients, saveNewClients)

// A new client with the short code ASH1 and no margin accounts nor PAN.
ClientForm shortCodeClient(const QString &code)
{
    ClientForm form = test::newClient(code);
    form.party[QStringLiteral("ITAXNO")] = QString();
    for (const char *account : {"CASHMARGINACCOUNTCODE", "DAILYMARGINACCOUNTCODE"})
        form.fixes[QLatin1String(account)] = QString();
    return form;
}

// Another operator's save of client N001, kept open until let go.
int saveShortCodeClient(const QStringList &args)
{
    return test::holdOperator(args, [](db::Database &db) { ClientSave::save(db, shortCodeClient(QStringLiteral("N001")), test::saveContext(), {}); });
}

KOVRA_CHILD(saveShortCodeClient, saveShortCodeClient)

class ClientSaveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newClientIsStoredOnEveryTabAndExchange()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        ScopedRecorder rec;
        const ClientForm form = test::newClient();
        QCOMPARE(test::saveClient(t.db(), form, test::saveContext(), rec).outcome, test::ClientSaveResult::Outcome::Saved);
        QCOMPARE(rec.last(), QStringLiteral("Client Details Saved Successfully"));

        const ClientView view = ClientRecord::show(t.db(), QStringLiteral("C001"), QStringLiteral("NSE"));
        QVERIFY(view.found && view.hasSettings);
        for (auto it = form.party.begin(); it != form.party.end(); ++it)
            QCOMPARE(it.key() + QLatin1Char('=') + view.party.value(it.key()), it.key() + QLatin1Char('=') + it.value());
        for (auto it = form.fixes.begin(); it != form.fixes.end(); ++it) {
            const QString expected = it.key() == QLatin1String("OPBAL") ? QStringLiteral("1500.5") : it.value();
            QCOMPARE(it.key() + QLatin1Char('=') + view.fixes.value(it.key()), it.key() + QLatin1Char('=') + expected);
        }

        // The same settings on every exchange of the list; the opening balance only on the one shown.
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'C001'")), 4);
        const ClientView mcx = ClientRecord::show(t.db(), QStringLiteral("C001"), QStringLiteral("MCX"));
        QCOMPARE(mcx.fixes.value(QStringLiteral("OPBAL")), QString());
        QCOMPARE(mcx.fixes.value(QStringLiteral("SHORTCODE")), QStringLiteral("ASH1"));
        QCOMPARE(mcx.fixes.value(QStringLiteral("TRANSACTIONFEEAPPLIED")), QStringLiteral("P"));

        // Companions of the save.
        QCOMPARE(stored(t.db(), QStringLiteral("PAR_NAME"), QStringLiteral("CC001")), QStringLiteral("SM-ASHA TRADERS"));
        QCOMPARE(stored(t.db(), QStringLiteral("PAR_NAME"), QStringLiteral("DC001")), QStringLiteral("DM-ASHA TRADERS"));
        QCOMPARE(stored(t.db(), QStringLiteral("CONTRACT"), QStringLiteral("DC001")), QStringLiteral("N"));
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_FIXES} WHERE PARTY_CD IN ('CC001', 'DC001') "
                                             "AND EXCHANGE = 'NSE' AND OPBAL = 0")), 2);
        QCOMPARE(t->scalar(QStringLiteral("SELECT CREDIT FROM {PARTYTRN} WHERE PARTY_CD = 'C001' AND NARR = 'Op.Balance' "
                                          "AND EXCHANGE = 'NSE'")).toString().toDouble(), 1500.5);
        QCOMPARE(t->scalar(QStringLiteral("SELECT BRANCH FROM {CLIENT_LIST} WHERE CODE = 'C001'")).toString(), QStringLiteral("HO"));
        QCOMPARE(t->scalar(QStringLiteral("SELECT AC_TYPE FROM {BANKDETAILS} WHERE CLIENTCODE = 'C001' AND BANKACNO = '0042001'"))
                     .toString(), QStringLiteral("Current"));
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_LOG} WHERE PAR_CODE = 'C001' AND STATUS = 'ADD' "
                                             "AND LOGIN_USERID = 'CLERK' AND MACHINEIP = '10.0.0.7'")), 1);
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_FIXES_LOG} WHERE PARTY_CD = 'C001'")), 1);
        QCOMPARE(ClientRecord::statusLine(t.db(), QStringLiteral("C001")).left(27), QStringLiteral("C001 Code ADD by CLERK on ")
                                                                                     + t->serverDate().toString(QStringLiteral("d")).left(1));
    }

    void changeOnOneExchangeKeepsTheOthersAndIsLogged()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        ScopedRecorder rec;
        test::saveClient(t.db(), test::newClient(), test::saveContext(), rec);

        ClientForm mcx = test::shownClient(t.db(), QStringLiteral("C001"), QStringLiteral("MCX"), test::newClient().exchanges);
        mcx.fixes[QStringLiteral("BROKERAGEMETHOD")] = QStringLiteral("Pay");
        mcx.fixes[QStringLiteral("INTAPPL")] = QStringLiteral("N");
        mcx.fixes[QStringLiteral("CASHMARGINACCOUNTCODE")] = QString();
        mcx.fixes[QStringLiteral("ACSTATUSDATE")] = QString();
        mcx.fixes[QStringLiteral("EXPFLAG")] = QStringLiteral("N");
        mcx.party[QStringLiteral("PAR_NAME")] = QStringLiteral("ASHA TRADERS LLP");
        mcx.party[QStringLiteral("BRANCHIND")] = QString();
        QCOMPARE(test::saveClient(t.db(), mcx, test::saveContext(), rec).outcome, test::ClientSaveResult::Outcome::Saved);

        auto setting = [&](const char *column, const char *exchange) {
            return t->scalar(QStringLiteral("SELECT %1 FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'C001' AND EXCHANGE = ?")
                                 .arg(QLatin1String(column)), {QString::fromLatin1(exchange)}).toString();
        };
        QCOMPARE(setting("BROKERAGEMETHOD", "MCX"), QStringLiteral("Pay"));
        QCOMPARE(setting("BROKERAGEMETHOD", "NSE"), QStringLiteral("Charge"));
        QCOMPARE(setting("CASHMARGINACCOUNTCODE", "MCX"), QString());
        QCOMPARE(setting("CASHMARGINACCOUNTCODE", "NSE"), QStringLiteral("CC001"));
        QCOMPARE(setting("EXPFLAG", "MCX"), QString());
        QVERIFY(!setting("ACSTATUSDATE", "MCX").isEmpty());
        // Interest applies on every exchange alike.
        QCOMPARE(setting("INTAPPL", "NSE"), QStringLiteral("N"));
        // An emptied branch keeps the stored one.
        QCOMPARE(stored(t.db(), QStringLiteral("BRANCHIND")), QStringLiteral("HO"));

        // The log holds the name before and after; the status row says CHANGE, once.
        auto q = t->query(QStringLiteral("SELECT STATUS, PAR_NAME FROM {CUPARTYMST_LOG} WHERE PAR_CODE = 'C001' ORDER BY CHNGDATE, STATUS"));
        QStringList log;
        while (q.next())
            log << q.text(0) + QLatin1Char(':') + q.text(1);
        QCOMPARE(log, (QStringList{QStringLiteral("ADD:ASHA TRADERS"), QStringLiteral("CHANGE:ASHA TRADERS LLP")}));
        QCOMPARE(t->scalar(QStringLiteral("SELECT BROKERAGEMETHOD FROM {CUPARTYMST_FIXES_LOG} WHERE STATUS = 'CHANGE'")).toString(),
                 QStringLiteral("Pay"));
        QCOMPARE(t->scalar(QStringLiteral("SELECT EXCHANGE FROM {CUPARTYMST_FIXES_LOG} WHERE STATUS = 'CHANGE'")).toString(),
                 QStringLiteral("MCX"));
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_STATUS} WHERE CODE = 'C001'")), 1);
        QCOMPARE(t->scalar(QStringLiteral("SELECT STATUS FROM {CUPARTYMST_STATUS} WHERE CODE = 'C001'")).toString(),
                 QStringLiteral("CHANGE"));
        // The terminal list keeps the branch it was first saved with.
        QCOMPARE(t->scalar(QStringLiteral("SELECT NAME FROM {CLIENT_LIST} WHERE CODE = 'C001'")).toString(),
                 QStringLiteral("ASHA TRADERS LLP"));
    }

    // The change log, the status row, the opening-charge voucher and the view
    // log paired the server's date with the workstation's time of day.
    void stampsAreTheServersDateAndTimeOfDay()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        chargeOpeningFee(t.db(), true);
        const QDateTime at(QDate(2026, 4, 1), QTime(23, 59, 58));
        db::ScopedClock clock(at);
        ScopedRecorder rec;
        QCOMPARE(test::saveClient(t.db(), test::newClient(), test::saveContext(), rec).outcome, test::ClientSaveResult::Outcome::Saved);
        ClientRecord::recordView(t.db(), QStringLiteral("C001"), QString());
        const auto stamp = [&](const char *sql) { return db::Query::toTimestamp(t->scalar(QLatin1String(sql))); };
        QCOMPARE(stamp("SELECT MAX(CHNGDATE) FROM {CUPARTYMST_LOG}"), at);
        QCOMPARE(stamp("SELECT MAX(CHNGDATE) FROM {CUPARTYMST_FIXES_LOG}"), at);
        QCOMPARE(stamp("SELECT MAX(ENTRYDATE) FROM {VOUFILE}"), at);
        QCOMPARE(stamp("SELECT MAX(LOG_DATE) FROM {USER_ACTIVITY_LOG}"), at);
        QCOMPARE(db::Query::toDate(t->scalar(QStringLiteral("SELECT CHNGDATE FROM {CUPARTYMST_STATUS}"))), at.date());
        QCOMPARE(t->scalar(QStringLiteral("SELECT CHNGTIME FROM {CUPARTYMST_STATUS}")).toString(), QStringLiteral("23:59:58"));
    }

    void refusalsSaveNothing_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("empty name") << "noName" << "Client Name is Mandatory" << "PAR_NAME";
        QTest::newRow("PAN of another client, answered No")
            << "duplicatePan" << "Specified PAN No Already Entered for Client: X001" << "ITAXNO";
        QTest::newRow("disabled without a reason") << "noReason" << "Reason for Client Disable is Mandatory!" << "REASON";
        QTest::newRow("introducer not an account") << "badIntroducer" << "Sprcified Introducer Code does not exist!" << "INTROCODE";
        QTest::newRow("short code of another client") << "shortCode" << "Short Code Already exist in code X001" << "SHORTCODE";
        QTest::newRow("cash margin account exists")
            << "cashAccount" << "Specified \"Cash Margin A/c Already Exist\"" << "CASHMARGINACCOUNTCODE";
        QTest::newRow("MTM account exists") << "mtmAccount" << "Specified \"Daily MTM A/c Already Exist\"" << "MTMACCOUNTCODE";
        QTest::newRow("branch not in the branch master") << "noBranch" << "Invalid Branch Code B77" << "BRANCHIND";
        QTest::newRow("opening charge without control account")
            << "noControlAccount" << "Opening Charge Control A/c Not Defined in Parameters" << "";
        // Such codes used to be saved, and their notes and statements written
        // out of their folders.
        QTest::newRow("code that climbs out of a folder")
            << "code:../C001" << "The code \"../C001\" cannot name the account's files: it holds a folder separator." << "PAR_CODE";
        QTest::newRow("code with two dots") << "code:C..01" << "The code \"C..01\" cannot name the account's files: it holds \"..\"."
                                            << "PAR_CODE";
        QTest::newRow("code that hides its file") << "code:.C001"
                                                  << "The code \".C001\" cannot name the account's files: it begins with a dot."
                                                  << "PAR_CODE";
        QTest::newRow("code with a control character")
            << "code:C0\x01" << "The code \"C0\x01\" cannot name the account's files: it holds a control character." << "PAR_CODE";
        QTest::newRow("new margin account code with a separator")
            << "cash:SM\\C001" << "The code \"SM\\C001\" cannot name the account's files: it holds a folder separator."
            << "CASHMARGINACCOUNTCODE";
    }

    void refusalsSaveNothing()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        test::TestDb t;
        test::prepareClientCompany(t.db());
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, ITAXNO) VALUES ('X001', 'OTHER', 'ZZZPZ9999Z')"));
        ClientForm form = test::newClient();
        if (setup == QLatin1String("duplicatePan"))
            t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET ITAXNO = 'ABCPA1234K' WHERE PAR_CODE = 'X001'"));
        else if (setup == QLatin1String("noName"))
            form.party[QStringLiteral("PAR_NAME")] = QString();
        else if (setup == QLatin1String("noReason"))
            form.fixes[QStringLiteral("CL_ENABLED")] = QStringLiteral("N");
        else if (setup == QLatin1String("badIntroducer"))
            form.fixes[QStringLiteral("INTROCODE")] = QStringLiteral("NOBODY");
        else if (setup == QLatin1String("shortCode"))
            t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE) VALUES ('X001', 'NSE', 'ASH1')"));
        else if (setup == QLatin1String("cashAccount"))
            form.fixes[QStringLiteral("CASHMARGINACCOUNTCODE")] = QStringLiteral("X001");
        else if (setup == QLatin1String("mtmAccount"))
            form.fixes[QStringLiteral("MTMACCOUNTCODE")] = QStringLiteral("X001");
        else if (setup == QLatin1String("noBranch"))
            form.party[QStringLiteral("BRANCHIND")] = QStringLiteral("B77");
        else if (setup == QLatin1String("noControlAccount"))
            chargeOpeningFee(t.db(), false);
        else if (setup.startsWith(QLatin1String("code:")))
            form.code = setup.mid(5);
        else if (setup.startsWith(QLatin1String("cash:")))
            form.fixes[QStringLiteral("CASHMARGINACCOUNTCODE")] = setup.mid(5);
        const QStringList before = snapshot(t.db());

        ScopedRecorder rec;
        rec.defaultAnswer = false;
        const auto result = test::saveClient(t.db(), form, test::saveContext(), rec);
        QCOMPARE(result.outcome, test::ClientSaveResult::Outcome::Refused);
        QCOMPARE(result.focus, focus);
        QCOMPARE(rec.texts(), QStringList{message});
        QCOMPARE(snapshot(t.db()), before);
        QCOMPARE(t->transactionDepth(), 0);
    }

    void duplicatePanIsAWarning()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        // A margin head may share the PAN without a question.
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, ITAXNO) VALUES ('CX9', 'SM-OTHER', 'ABCPA1234K')"));
        ScopedRecorder rec;
        QCOMPARE(test::saveClient(t.db(), test::newClient(), test::saveContext(), rec).outcome, test::ClientSaveResult::Outcome::Saved);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Client Details Saved Successfully")});

        // Another client with the PAN asks; Yes saves.
        rec.clear();
        rec.defaultAnswer = true;
        QCOMPARE(test::saveClient(t.db(), test::newClient(QStringLiteral("C002")), test::saveContext(), rec).outcome,
                 test::ClientSaveResult::Outcome::Refused); // its margin accounts now exist
        QCOMPARE(rec.shown.first().text, QStringLiteral("Specified PAN No Already Entered for Client: C001"));
        QVERIFY(rec.shown.first().question);
        ClientForm second = test::newClient(QStringLiteral("C002"));
        second.fixes[QStringLiteral("CASHMARGINACCOUNTCODE")] = QString();
        second.fixes[QStringLiteral("DAILYMARGINACCOUNTCODE")] = QString();
        second.fixes[QStringLiteral("SHORTCODE")] = QString();
        rec.clear();
        QCOMPARE(test::saveClient(t.db(), second, test::saveContext(), rec).outcome, test::ClientSaveResult::Outcome::Saved);
        // The client's own row never counts.
        rec.clear();
        ClientForm again = test::shownClient(t.db(), QStringLiteral("C001"), QStringLiteral("NSE"), second.exchanges);
        again.code = QStringLiteral("C001");
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET ITAXNO = 'ZZZPZ9999Z' WHERE PAR_CODE = 'C002'"));
        QCOMPARE(test::saveClient(t.db(), again, test::saveContext(), rec).outcome, test::ClientSaveResult::Outcome::Saved);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Client Details Saved Successfully")});
    }

    void billDayFreezesBranchAndGstState_data()
    {
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("gstState");
        QTest::addColumn<bool>("billsToday");
        QTest::addColumn<QString>("message");
        QTest::newRow("branch changed on a bill day") << "B02" << "27" << true
                                                      << "Bill Already Posted! U are not allowed to Modify Branchcode";
        QTest::newRow("both changed: branch message only") << "B02" << "09" << true
                                                            << "Bill Already Posted! U are not allowed to Modify Branchcode";
        QTest::newRow("GST state changed on a bill day") << "HO" << "09" << true
                                                         << "Bill Already Posted! U are not allowed to Modify Statecode";
        QTest::newRow("branch changed without bills") << "B02" << "27" << false << "Client Details Saved Successfully";
    }

    void billDayFreezesBranchAndGstState()
    {
        QFETCH(QString, branch);
        QFETCH(QString, gstState);
        QFETCH(bool, billsToday);
        QFETCH(QString, message);
        test::TestDb t;
        test::prepareClientCompany(t.db());
        ScopedRecorder rec;
        test::saveClient(t.db(), test::newClient(), test::saveContext(), rec);
        if (billsToday)
            t->exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, BDATE) VALUES ('Z9', ?)"), {t->serverDate()});
        ClientForm form = test::shownClient(t.db(), QStringLiteral("C001"), QStringLiteral("NSE"), {QStringLiteral("NSE")});
        form.party[QStringLiteral("BRANCHIND")] = branch;
        form.party[QStringLiteral("GSTSTATECODE")] = gstState;
        rec.clear();
        test::saveClient(t.db(), form, test::saveContext(), rec);
        QCOMPARE(rec.last(), message);
        QCOMPARE(stored(t.db(), QStringLiteral("BRANCHIND")), billsToday ? QStringLiteral("HO") : branch);
    }

    void storedValues_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no exchange active") << "ACTIVEFLAG" << "0000" << "ACTIVEFLAG" << "0000";
        QTest::newRow("occupation others") << "OCCUPATION" << "99-Others (please specify)" << "OCCUPATION" << "99";
        QTest::newRow("blank occupation stores 0") << "OCCUPATION" << " " << "OCCUPATION" << "0";
        QTest::newRow("three-digit country") << "UCCCOUNTRYCD" << "258-Western Sahara" << "UCCCOUNTRYCD" << "258";
        QTest::newRow("country name keeps its hyphen") << "UCCCOUNTRYCD" << "22-Bosnia-herzegovina" << "PER_COUNTRY"
                                                       << "BOSNIA-HERZEGOVINA";
        QTest::newRow("country name cut to 25") << "UCCCOUNTRYCD" << "211-Congo, The Democratic Republic Of The"
                                                << "PER_COUNTRY" << "CONGO, THE DEMOCRATIC REP";
        QTest::newRow("state others") << "UCCSTATECD" << "99-Others (please specify)" << "PER_STATE" << "OTHERS (PLEASE SPECIFY)";
        QTest::newRow("blank state stores 0") << "UCCSTATECD" << " " << "UCCSTATECD" << "0";
        QTest::newRow("blank state leaves no name") << "UCCSTATECD" << " " << "PER_STATE" << "";
        QTest::newRow("empty FATCA stores N") << "FATCA_FLAG" << "" << "FATCA_FLAG" << "N";
        QTest::newRow("blank item stores a blank") << "BROK_10_DISC" << " " << "BROK_10_DISC" << " ";
        QTest::newRow("CIN given") << "CIN" << "L12345" << "CINFLAG" << "Y";
        QTest::newRow("no CIN") << "CIN" << "" << "CINFLAG" << "N";
        QTest::newRow("permanent city trimmed") << "PER_CITY" << "  PUNE " << "PER_CITY" << "PUNE";
        QTest::newRow("other boxes keep blanks") << "PAR_ADD2" << " NEAR GATE " << "PAR_ADD2" << " NEAR GATE ";
        QTest::newRow("empty PAN stores NULL") << "ITAXNO" << "" << "ITAXNO" << "";
    }

    void storedValues()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        test::TestDb t;
        test::prepareClientCompany(t.db());
        ClientForm form = test::newClient();
        form.party[field] = text;
        ScopedRecorder rec;
        QCOMPARE(test::saveClient(t.db(), form, test::saveContext(), rec).outcome, test::ClientSaveResult::Outcome::Saved);
        QCOMPARE(stored(t.db(), column), expected);
        if (expected.isEmpty())
            QVERIFY(t->scalar(QStringLiteral("SELECT %1 FROM {CUPARTYMST} WHERE PAR_CODE = 'C001'").arg(column)).isNull());
    }

    void openingBalanceIsTheLeadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opbal");
        QTest::newRow("number then letters") << "1500.50ab" << "1500.5";
        QTest::newRow("letters first") << "ab12" << "0";
        QTest::newRow("debit balance") << "-250" << "-250";
    }

    void openingBalanceIsTheLeadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, opbal);
        test::TestDb t;
        test::prepareClientCompany(t.db());
        ClientForm form = test::newClient();
        form.fixes[QStringLiteral("OPBAL")] = text;
        ScopedRecorder rec;
        test::saveClient(t.db(), form, test::saveContext(), rec);
        QCOMPARE(Decimal::fromVariant(t->scalar(QStringLiteral("SELECT OPBAL FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'C001' "
                                                                "AND EXCHANGE = 'NSE'"))).toString(), opbal);
        const Decimal amount = Decimal::fromString(opbal);
        auto q = t->query(QStringLiteral("SELECT DEBIT, CREDIT FROM {PARTYTRN} WHERE PARTY_CD = 'C001' AND NARR = 'Op.Balance'"));
        QVERIFY(q.next());
        QCOMPARE(q.decimal(0).toString(), (amount < Decimal() ? -amount : Decimal()).toString());
        QCOMPARE(q.decimal(1).toString(), (amount > Decimal() ? amount : Decimal()).toString());
    }

    void openingChargeIsPostedOnce()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        chargeOpeningFee(t.db(), true);
        ScopedRecorder rec;
        test::saveClient(t.db(), test::newClient(), test::saveContext(), rec);
        const QString journal = QStringLiteral("JV1-") + t->serverDate().toString(QStringLiteral("ddMM"));
        auto q = t->query(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT, BILLNO, CONTROLNO, SEGMENT FROM {PARTYTRN} "
                                         "WHERE NARR = 'A/c Opening Charges' ORDER BY PARTY_CD"));
        QStringList ledger;
        QSet<qint64> controls;
        while (q.next()) {
            ledger << QStringList{q.text(0), q.decimal(1).toString(), q.decimal(2).toString(), q.text(3), q.text(5)}.join(u'|');
            controls.insert(q.integer(4));
        }
        QCOMPARE(ledger, (QStringList{QStringLiteral("C001|500|0|") + journal + QStringLiteral("|NSE-SX"),
                                      QStringLiteral("OPNCHG|0|500|") + journal + QStringLiteral("|NSE-SX")}));
        QCOMPARE(controls.size(), 1);
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {VOUFILE} WHERE VOUNO = ? AND CONTROLNO = ? AND USERID = 'CLERK'"),
                      {journal, *controls.begin()}), 2);

        ClientForm again = test::shownClient(t.db(), QStringLiteral("C001"), QStringLiteral("NSE"), {QStringLiteral("NSE")});
        test::saveClient(t.db(), again, test::saveContext(), rec);
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE NARR = 'A/c Opening Charges'")), 2);
    }

    void badValuesFailTheWholeSave_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("impossible date of birth") << "DOB" << "31-02-2020";
        QTest::newRow("text as net worth") << "NETWORTHINCOME" << "lots";
        QTest::newRow("text as interest amount") << "INTAMT" << "ten";
    }

    void badValuesFailTheWholeSave()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        test::TestDb t;
        test::prepareClientCompany(t.db());
        ClientForm form = test::newClient();
        (field == QLatin1String("INTAMT") ? form.fixes : form.party)[field] = text;
        const QStringList before = snapshot(t.db());
        ScopedRecorder rec;
        // Used to fail inside the save's transaction as a database error: now refused before it, naming the box.
        const auto result = test::saveClient(t.db(), form, test::saveContext(), rec);
        QCOMPARE(result.outcome, test::ClientSaveResult::Outcome::Refused);
        QCOMPARE(result.focus, field);
        QCOMPARE(rec.shownInsideTransaction(), QStringList());
        QCOMPARE(snapshot(t.db()), before);
        QCOMPARE(t->transactionDepth(), 0);
    }

    // Two operators keying the same new code both used to get "Saved": the
    // last one won and the log showed two additions. One saves, the other is
    // refused, told who saved the code (it was told nobody).
    void aNewClientWhoseCodeExistsIsRefusedAcrossProcesses()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('INT1', 'INTRODUCER')"));
        const int perProcess = 15;
        const test::StartBarrier barrier(t.folder());
        QList<QProcess *> children;
        for (const char *name : {"FIRST", "SECOND"}) {
            auto *p = new QProcess(this);
            p->start(test::selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("saveNewClients")} + t.childArgs()
                                           + QStringList{barrier.path(), QString::number(perProcess), QLatin1String(name)});
            QVERIFY(p->waitForStarted());
            children << p;
        }
        QVERIFY(barrier.release(int(children.size())));
        QMap<QString, QStringList> outcomes;
        for (auto *p : children) {
            QVERIFY(p->waitForFinished(180000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            for (const QString &line : QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                outcomes[line.section(QLatin1Char(' '), 0, 0)] << line.section(QLatin1Char(' '), 1);
        }
        QCOMPARE(outcomes.size(), perProcess);
        for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it) {
            QStringList o = it.value();
            o.sort();
            const QString saver = o.value(1).section(QLatin1Char(' '), 1);
            QCOMPARE(it.key() + QLatin1Char(' ') + o.join(QLatin1Char('|')),
                     it.key() + QStringLiteral(" refused Client Code Already Exists! (saved by %1 on 16-06-2025 at 10:30:00)|saved %1").arg(saver));
        }
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_LOG} WHERE STATUS = 'ADD'")), perProcess);
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_STATUS} WHERE STATUS = 'ADD'")), perProcess);
    }

    // A short code another operator's new client took while this one was
    // being saved was refused by the server's duplicate key error.
    void aShortCodeTakenMeanwhileIsRefusedNamingItsClient()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        test::HoldingOperator other(t, QStringLiteral("saveShortCodeClient"));
        QVERIFY2(other.holds(), qPrintable(other.output()));
        auto mine = std::async(std::launch::async, [company = t.childArgs()] {
            try {
                auto db = test::TestDb::openFromArgs(company);
                ClientSave::save(*db, shortCodeClient(QStringLiteral("N002")), test::saveContext(), {});
                return QStringLiteral("saved");
            } catch (const Refusal &r) {
                return r.text();
            } catch (const std::exception &e) {
                return QString::fromUtf8(e.what());
            }
        });
        mine.wait_for(std::chrono::milliseconds(500));
        QVERIFY2(other.ended(), qPrintable(other.output()));
        QCOMPARE(mine.get(), QStringLiteral("Short Code Already exist in code N001"));
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST} WHERE PAR_CODE = 'N002'")), 0);
    }

    void aFailureAtAnyStatementLeavesNothing()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        chargeOpeningFee(t.db(), true);
        const QStringList before = snapshot(t.db());
        ScopedRecorder rec;
        int failures = 0;
        for (int n = 1;; ++n) {
            t->failStatement(n);
            try {
                test::saveClient(t.db(), test::newClient(), test::saveContext(), rec);
            } catch (const std::exception &) {
                ++failures;
                t->failStatement(0);
                QCOMPARE(snapshot(t.db()), before);
                continue;
            }
            t->failStatement(0);
            break;
        }
        QVERIFY(failures > 20);
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE NARR = 'A/c Opening Charges'")), 2);
    }
};

KOVRA_TEST(ClientSaveTest)

} // namespace clientsavetest

#include "ClientSaveTest.moc"
