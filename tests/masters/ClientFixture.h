/*
 * Supplies what the client tests share: a prepared company, a filled-in new client, the context of
 * a save and the save itself with its messages. A test calls prepareClientCompany first, since the
 * other helpers that take a database need its tables, then usually saves newClient() through
 * saveClient(). To change a stored client it starts from shownClient(), which reads the record
 * back into a form. The texts and codes used here are repeated in the tests' expected values, so a
 * change has to be made in both places.
 */
#pragma once

#include "TestDb.h"

#include "core/Messages.h"
#include "core/Refusal.h"

#include "masters/ClientRecord.h"
#include "masters/ClientSave.h"

#include "db/SchemaRunner.h"
#include "schema/Schema.h"

namespace kovra::test {

// A company with the client tables and the shared ledger tables, exchanges
// NSE, BSE, MCX and USE, a branch "HO" and a branch "B02".
inline void prepareClientCompany(db::Database &db)
{
    // The tables have to exist before the rows below can be inserted.
    db::ensureSchema(db, schema::fullCatalogue());
    // HO is the branch with an introducer code and percentage. ClientRecordTest expects INT1 and
    // 2.5 back as the proposal for a new client, so these two values are tied to it.
    db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, ACOPENCHARGEYN, INTCODE, INTPER, RMCODE) VALUES ('HO', 'N', 'INT1', 2.5, 'RM1')"));
    db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, ACOPENCHARGEYN, RMCODE) VALUES ('B02', 'N', 'RM2')"));
    db.exec(QStringLiteral("INSERT INTO {RMMASTER} (RMCODE) VALUES ('RM1')"));
    // R07 is a code that neither branch carries, while the RM2 of branch B02 gets no row here.
    db.exec(QStringLiteral("INSERT INTO {RMMASTER} (RMCODE) VALUES ('R07')"));
}

// How a save ended, as the client form sees it.
struct ClientSaveResult {
    // Nothing means there was no client code to save, Refused that the save was stopped by a
    // refusal or a declined question, Saved that it went through.
    enum class Outcome { Nothing, Refused, Saved };
    Outcome outcome = Outcome::Nothing;
    QString focus; // the column whose box a refusal focuses
};

// The save as the client form runs it: the PAN question and a refusal go to
// `messages`, success says so.
inline ClientSaveResult saveClient(db::Database &db, const masters::ClientForm &form, const masters::ClientSaveContext &context,
                                   Messages &messages)
{
    // A Refusal is turned into a result here; other exceptions, such as a database error, pass
    // through to the test.
    try {
        // The save calls this back when it needs a yes or no from the operator, and the answer
        // from `messages` goes straight back to it.
        const bool saved = masters::ClientSave::save(db, form, context, [&](const QString &question) {
            return messages.ask(question, QStringLiteral("Validate"));
        });
        // A false return has two meanings, told apart by the code. With a blank or all-space code
        // there was nothing to save and no box gets the focus. With a code, the PAN question was
        // declined, so the result is a refusal that points at ITAXNO.
        if (!saved)
            return {form.code.trimmed().isEmpty() ? ClientSaveResult::Outcome::Nothing : ClientSaveResult::Outcome::Refused,
                    form.code.trimmed().isEmpty() ? QString() : QStringLiteral("ITAXNO")};
    } catch (const Refusal &r) {
        // The refusal shows its own text and names the column it concerns, which becomes the
        // focus.
        r.show(messages);
        return {ClientSaveResult::Outcome::Refused, r.field()};
    }
    // Reached only after a true return, so a test can take this message as proof of a completed
    // save.
    messages.information(QStringLiteral("Client Details Saved Successfully"));
    return {ClientSaveResult::Outcome::Saved, QString()};
}

inline masters::ClientSaveContext saveContext()
{
    // User, machine address and date are constants, so the results do not depend on who runs the
    // tests or when. ClientDeleteTest looks for the first two in the audit log.
    return masters::ClientSaveContext{QStringLiteral("clerk"), QStringLiteral("10.0.0.7"), QDate(2026, 4, 1)};
}

// A new client as an operator fills it on every tab.
inline masters::ClientForm newClient(const QString &code = QStringLiteral("C001"))
{
    // The code is the one part a caller can choose. The margin accounts further down stay CC001
    // and DC001 whatever code is passed, so a test that saves a second client may have to change
    // them itself.
    masters::ClientForm f;
    f.code = code;
    f.isNew = true;
    f.exchange = QStringLiteral("NSE");
    f.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX"), QStringLiteral("USE")};
    // Keys are column names and values are texts as the boxes show them: dates run day-month-year,
    // so 05-03-1980 is 5 March, and list entries carry their code in front, as in "4-Business".
    // Some values belong together. The fourth letter of the PAN, P, goes with the category
    // Individual, and the GST number is made of the state code 27, the same PAN and a suffix.
    // Change such values as a group.
    f.party = {
        {QStringLiteral("PAR_NAME"), QStringLiteral("ASHA TRADERS")},
        {QStringLiteral("PAR_ADD1"), QStringLiteral("12 MARINE LINES")},
        {QStringLiteral("PAR_ADD11"), QStringLiteral("PLOT 4")},
        {QStringLiteral("CITY"), QStringLiteral("MUMBAI")},
        {QStringLiteral("STATECODE"), QStringLiteral("MH")},
        {QStringLiteral("GSTSTATECODE"), QStringLiteral("27")},
        {QStringLiteral("COUNTRY"), QStringLiteral("INDIA")},
        {QStringLiteral("PINCODE"), QStringLiteral("400002")},
        {QStringLiteral("DOB"), QStringLiteral("05-03-1980")},
        {QStringLiteral("EMAILNO"), QStringLiteral("asha@example.in")},
        {QStringLiteral("CATG"), QStringLiteral("CLIENT")},
        {QStringLiteral("BRANCHIND"), QStringLiteral("HO")},
        {QStringLiteral("INTRODATE"), QStringLiteral("01-12-2026")},
        {QStringLiteral("ADJUSTAMT"), QStringLiteral("-2.50")},
        {QStringLiteral("CONTRACT_TYPE"), QStringLiteral("Digital")},
        {QStringLiteral("ITAXNO"), QStringLiteral("ABCPA1234K")},
        {QStringLiteral("UCICATG"), QStringLiteral("Individual")},
        {QStringLiteral("GROUPCODE"), QStringLiteral("Sundry Debtors/Creditors")},
        {QStringLiteral("GROUPLEVEL1"), QStringLiteral("Sundry Debtors/Creditors")},
        {QStringLiteral("BANKACNO1"), QStringLiteral("0042001")},
        {QStringLiteral("BANKNAME1"), QStringLiteral("STATE BANK")},
        {QStringLiteral("AC_TYPE"), QStringLiteral("Current")},
        {QStringLiteral("IFSC"), QStringLiteral("SBIN0000042")},
        {QStringLiteral("INCORPDATE"), QStringLiteral("15-08-2001")},
        {QStringLiteral("ROC_REGNO"), QStringLiteral("U12345")},
        {QStringLiteral("GSTREGNO"), QStringLiteral("27ABCPA1234K1Z5")},
        {QStringLiteral("NETWORTHINCOME"), QStringLiteral("2500000.5")},
        {QStringLiteral("POA"), QStringLiteral("Y")},
        {QStringLiteral("POA_FUND"), QStringLiteral("N")},
        {QStringLiteral("POA_SEC"), QStringLiteral("N")},
        {QStringLiteral("CUST_NAME"), QStringLiteral("ORBIT CUSTODY")},
        {QStringLiteral("CUST_ISD"), QStringLiteral("91")},
        {QStringLiteral("CPFLAG"), QStringLiteral("N")},
        {QStringLiteral("NOMINEEFLAG"), QStringLiteral("1")},
        {QStringLiteral("CLTR_APPLY"), QStringLiteral("N")},
        {QStringLiteral("FATCA_FLAG"), QStringLiteral("Y")},
        {QStringLiteral("BROK_STRIKEPREM"), QStringLiteral("Y")},
        {QStringLiteral("BROK_10_DISC"), QStringLiteral("N")},
        {QStringLiteral("TOT_APPLIED"), QStringLiteral("N")},
        {QStringLiteral("ACTIVEFLAG"), QStringLiteral("1001")},
        {QStringLiteral("OCCUPATION"), QStringLiteral("4-Business")},
        {QStringLiteral("NATIONALITY"), QStringLiteral("1-Indian")},
        {QStringLiteral("UCCSTATECD"), QStringLiteral("19-Maharashtra")},
        {QStringLiteral("UCCCOUNTRYCD"), QStringLiteral("85-India")},
        {QStringLiteral("GROSSINCOMERANGE"), QStringLiteral("3-Btw Rs. 5 to Rs. 10 Lacs")},
        {QStringLiteral("PEP"), QStringLiteral("0- Not a PEP")},
    };
    // These are the settings that {CUPARTYMST_FIXES} keeps per client and exchange, again as the
    // boxes show them. CC001 and DC001 are the margin heads that ClientDeleteTest counts and
    // passes to the delete.
    f.fixes = {
        {QStringLiteral("CL_ENABLED"), QStringLiteral("Y")},
        {QStringLiteral("ACSTATUSDATE"), QStringLiteral("01-12-2026")},
        {QStringLiteral("SHORTCODE"), QStringLiteral("ASH1")},
        {QStringLiteral("BROKERAGEMETHOD"), QStringLiteral("Charge")},
        {QStringLiteral("BROKUPTODECIMAL"), QStringLiteral("4")},
        {QStringLiteral("STAXMETHOD"), QStringLiteral("Charge")},
        {QStringLiteral("TRANSACTIONFEEAPPLIED"), QStringLiteral("P")},
        {QStringLiteral("STAXTURNFLAG"), QStringLiteral("C")},
        {QStringLiteral("STAXSTAMPFLAG"), QStringLiteral("N")},
        {QStringLiteral("STAMPDUTYAPPLIED"), QStringLiteral("C")},
        {QStringLiteral("CONTRACTGENERATE"), QStringLiteral("Y")},
        {QStringLiteral("MTMPOSTINGAPPLIED_MG13"), QStringLiteral("N")},
        {QStringLiteral("EXPFLAG"), QStringLiteral("Y")},
        {QStringLiteral("CASHMARGINACCOUNTCODE"), QStringLiteral("CC001")},
        {QStringLiteral("DAILYMARGINACCOUNTCODE"), QStringLiteral("DC001")},
        {QStringLiteral("OPBAL"), QStringLiteral("1500.50")},
        {QStringLiteral("INTMIN"), QStringLiteral("18")},
        {QStringLiteral("TAX1APPLIED"), QStringLiteral("C")},
        {QStringLiteral("TAX2APPLIED"), QStringLiteral("C")},
        {QStringLiteral("TAX3APPLIED"), QStringLiteral("C")},
        {QStringLiteral("TAX4APPLIED"), QStringLiteral("N")},
        {QStringLiteral("STAXTAX1APPLIED"), QStringLiteral("C")},
        {QStringLiteral("STAXTAX2APPLIED"), QStringLiteral("C")},
        {QStringLiteral("STAXTAX3APPLIED"), QStringLiteral("C")},
        {QStringLiteral("GST"), QStringLiteral("Y")},
        {QStringLiteral("CUSTODIAN"), QStringLiteral("N")},
        {QStringLiteral("INTAMT"), QStringLiteral("10000")},
        {QStringLiteral("INTAMTPER"), QStringLiteral("12.5")},
        {QStringLiteral("SLABVSSHARING"), QStringLiteral("Y")},
        {QStringLiteral("INTAPPL"), QStringLiteral("Y")},
        {QStringLiteral("DEALER"), QStringLiteral("D7")},
        {QStringLiteral("CPCODE"), QStringLiteral("CP99")},
    };
    return f;
}

// The form as the display leaves it for an existing client.
inline masters::ClientForm shownClient(db::Database &db, const QString &code, const QString &exchange,
                                       const QStringList &exchanges)
{
    // The client must have been stored before: the view's `found` flag is not looked at here, so
    // an unknown code would not be reported.
    const auto view = masters::ClientRecord::show(db, code, exchange);
    masters::ClientForm f;
    f.code = code;
    f.isNew = false;
    f.exchange = exchange;
    f.exchanges = exchanges;
    f.party = view.party;
    f.fixes = view.fixes;
    // The branch and the GST state are kept a second time as they were loaded. A test may then
    // edit them in `party`, and the form still knows the old values.
    f.branchAsLoaded = view.party.value(QStringLiteral("BRANCHIND"));
    f.gstStateAsLoaded = view.party.value(QStringLiteral("GSTSTATECODE"));
    return f;
}

// Meant for queries that give one number, such as SELECT COUNT(*). The binds fill the question
// marks in order.
inline int countOf(db::Database &db, const QString &sql, const QVariantList &binds = {})
{
    return db.scalar(sql, binds).toInt();
}

} // namespace kovra::test
