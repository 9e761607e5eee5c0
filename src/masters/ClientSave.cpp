#include "masters/ClientSave.h"

#include "common/Lookups.h"
#include "common/Numbering.h"
#include "common/OpeningBalance.h"
#include "core/DateText.h"
#include "core/Decimal.h"
#include "db/Clock.h"
#include "db/Database.h"

#include <QDateTime>

namespace kovra::masters::ClientSave {

namespace clientsave {

const QString kGroup = QStringLiteral("Sundry Debtors/Creditors");

bool partyExists(db::Database &db, const QString &code) { return ClientExists(db, code); }
bool settingsExist(db::Database &db, const QString &exchange, const QString &code) { return ClientExchExists(db, exchange, code); }

QVariant decimalValue(const Decimal &d) { return QVariant::fromValue(d); }

// A number typed into a numeric box; other text fails the save as the column would.
QVariant numberValue(const QString &text, const QString &column)
{
    if (text.trimmed().isEmpty())
        return QString();
    const auto d = Decimal::parse(text);
    if (!d)
        throw db::DbError(db::DbError::Kind::BadInput,
                          QStringLiteral("invalid number \"%1\" for %2").arg(text, column));
    return decimalValue(*d);
}

QVariant dateValue(db::Database &db, const QString &text)
{
    return text.isEmpty() ? QVariant(QString()) : QVariant(db.toDbDate(text));
}

QVariant leadingValue(const QString &text) { return decimalValue(Decimal::fromString(ClientRecord::leadingNumber(text))); }

// Inserts or updates one row from column -> value pairs.
void upsertRow(db::Database &db, const QString &table, const QStringList &keyColumns, const QVariantList &keys,
               const QList<QPair<QString, QVariant>> &values, bool exists)
{
    QVariantList binds;
    if (exists) {
        QStringList sets;
        for (const auto &v : values) {
            sets << v.first + QStringLiteral(" = ?");
            binds << v.second;
        }
        QStringList where;
        for (const auto &k : keyColumns)
            where << k + QStringLiteral(" = ?");
        binds += keys;
        db.exec(QStringLiteral("UPDATE {%1} SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")),
                                                                 where.join(QStringLiteral(" AND "))),
                binds);
        return;
    }
    QStringList columns = keyColumns;
    binds = keys;
    for (const auto &v : values) {
        columns << v.first;
        binds << v.second;
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    db.exec(QStringLiteral("INSERT INTO {%1} (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")),
                                                                    marks.join(QStringLiteral(", "))),
            binds);
}

ClientSaveResult refused(const QString &focus = QString())
{
    return ClientSaveResult{ClientSaveResult::Outcome::Refused, focus};
}

} // namespace clientsave

using namespace clientsave;

bool checkFields(db::Database &db, const ClientForm &form, Messages &messages)
{
    if (form.f(QStringLiteral("CL_ENABLED")) == QLatin1String("N") && form.f(QStringLiteral("REASON")).isEmpty()) {
        messages.validation(QStringLiteral("Reason for Client Disable is Mandatory!"));
        return false;
    }
    const QString introducer = form.f(QStringLiteral("INTROCODE"));
    if (!introducer.isEmpty() && !partyExists(db, introducer)) {
        messages.validation(QStringLiteral("Sprcified Introducer Code does not exist!"));
        return false;
    }
    const QString shortCode = form.f(QStringLiteral("SHORTCODE"));
    if (!shortCode.isEmpty()) {
        auto q = db.query(QStringLiteral("SELECT PARTY_CD FROM {CUPARTYMST_FIXES} WHERE SHORTCODE = ? AND EXCHANGE = ? "
                                         "AND PARTY_CD <> ? ORDER BY PARTY_CD"),
                          {shortCode, form.exchange, form.code});
        if (q.next()) {
            messages.validation(QStringLiteral("Short Code Already exist in code ") + q.text(0));
            return false;
        }
    }
    return true;
}

void writeMasterRow(db::Database &db, const ClientForm &form)
{
    const bool exists = partyExists(db, form.code);
    QList<QPair<QString, QVariant>> values;
    for (const auto &c : partyColumns()) {
        const QString text = form.p(c.column);
        QVariant value;
        switch (c.rule) {
        case SaveRule::Text: value = text; break;
        case SaveRule::KeepWhenEmpty:
            if (text.isEmpty())
                continue;
            value = text;
            break;
        case SaveRule::NWhenEmpty: value = text.isEmpty() ? QStringLiteral("N") : text; break;
        case SaveRule::Date: value = dateValue(db, text); break;
        case SaveRule::Number: value = numberValue(text, c.column); break;
        case SaveRule::LeadingNumber: value = leadingValue(text); break;
        case SaveRule::Code: value = ClientRecord::listCode(text, c.width); break;
        case SaveRule::Trimmed: value = text.trimmed(); break;
        case SaveRule::Derived:
            if (c.column == QLatin1String("PER_STATE"))
                value = ClientRecord::itemName(form.p(QStringLiteral("UCCSTATECD")));
            else if (c.column == QLatin1String("PER_COUNTRY"))
                value = ClientRecord::itemName(form.p(QStringLiteral("UCCCOUNTRYCD")));
            else if (c.column == QLatin1String("CONTRACT"))
                value = QStringLiteral("Y");
            else if (c.column == QLatin1String("CINFLAG"))
                value = form.p(QStringLiteral("CIN")).isEmpty() ? QStringLiteral("N") : QStringLiteral("Y");
            break;
        }
        values.append({c.column, value});
    }
    upsertRow(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE")}, {form.code}, values, exists);

    // Margin account heads beside the client, when their codes are new.
    const QList<QPair<QString, QString>> heads = {{QStringLiteral("CASHMARGINACCOUNTCODE"), QStringLiteral("SM-")},
                                                  {QStringLiteral("DAILYMARGINACCOUNTCODE"), QStringLiteral("DM-")}};
    for (const auto &head : heads) {
        const QString account = form.f(head.first);
        if (account.isEmpty() || partyExists(db, account))
            continue;
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GROUPCODE, GROUPLEVEL1, BRANCHIND, CONTRACT) "
                               "VALUES (?, ?, ?, ?, ?, 'N')"),
                {account, QString(head.second + form.p(QStringLiteral("PAR_NAME"))), kGroup, kGroup, form.p(QStringLiteral("BRANCHIND"))});
    }
}

void writeSettings(db::Database &db, const ClientForm &form, const QString &target)
{
    const bool exists = settingsExist(db, target, form.code);
    QList<QPair<QString, QVariant>> values;
    if (target == form.exchange)
        values.append({QStringLiteral("OPBAL"), leadingValue(form.f(QStringLiteral("OPBAL")))});
    for (const auto &c : settingsColumns()) {
        const QString text = form.f(c.column);
        switch (c.rule) {
        case SaveRule::Text: values.append({c.column, text}); break;
        case SaveRule::Number: values.append({c.column, numberValue(text, c.column)}); break;
        case SaveRule::LeadingNumber:
            if (c.column != QLatin1String("OPBAL"))
                values.append({c.column, text.isEmpty() ? QVariant(QString()) : leadingValue(text)});
            break;
        case SaveRule::Date:
            if (!text.isEmpty())
                values.append({c.column, dateValue(db, text)});
            break;
        default: break;
        }
    }
    values.append({QStringLiteral("EXPFLAG"), form.f(QStringLiteral("EXPFLAG")) == QLatin1String("Y") ? QStringLiteral("Y") : QString()});
    values.append({QStringLiteral("SLABVSSHARING"),
                   form.f(QStringLiteral("SLABVSSHARING")) == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N")});
    upsertRow(db, QStringLiteral("CUPARTYMST_FIXES"), {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE")},
              {form.code, target}, values, exists);

    // The margin accounts get a row of their own on the exchange shown.
    for (const char *field : {"CASHMARGINACCOUNTCODE", "DAILYMARGINACCOUNTCODE"}) {
        const QString account = form.f(QString::fromLatin1(field));
        if (!account.isEmpty() && !settingsExist(db, form.exchange, account))
            db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL) VALUES (?, ?, 0)"),
                    {account, form.exchange});
    }
    // Interest applies to the party on every exchange alike.
    db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET INTAPPL = ? WHERE PARTY_CD = ?"),
            {form.f(QStringLiteral("INTAPPL")), form.code});
}

void keepTerminalList(db::Database &db, const ClientForm &form)
{
    const QVariantList common = {form.p(QStringLiteral("PAR_NAME")), form.p(QStringLiteral("ITAXNO")),
                                 form.p(QStringLiteral("GROUPCD")), form.p(QStringLiteral("GROUPADMIN"))};
    if (db.exists(QStringLiteral("SELECT 1 FROM {CLIENT_LIST} WHERE CODE = ?"), {form.code}))
        db.exec(QStringLiteral("UPDATE {CLIENT_LIST} SET NAME = ?, PANNO = ?, GROUPCD = ?, GROUPADMIN = ? WHERE CODE = ?"),
                common + QVariantList{form.code});
    else
        db.exec(QStringLiteral("INSERT INTO {CLIENT_LIST} (NAME, PANNO, GROUPCD, GROUPADMIN, CODE, BRANCH) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                common + QVariantList{form.code, form.p(QStringLiteral("BRANCHIND"))});
}

void keepBankAccount(db::Database &db, const ClientForm &form)
{
    const QString account = form.p(QStringLiteral("BANKACNO1"));
    // Without an account number there is no account to keep (it would add an empty row at every save).
    if (account.isEmpty())
        return;
    const QString type = form.p(QStringLiteral("AC_TYPE"));
    const QVariantList details = {form.p(QStringLiteral("BANKNAME1")), form.p(QStringLiteral("BANKADD11")),
                                  form.p(QStringLiteral("BANKADD12")), form.p(QStringLiteral("MICRNO")),
                                  form.p(QStringLiteral("IFSC"))};
    const QString match = QStringLiteral("CLIENTCODE = ? AND BANKACNO = ? AND (AC_TYPE = ? OR AC_TYPE IS NULL)");
    if (db.exists(QStringLiteral("SELECT 1 FROM {BANKDETAILS} WHERE ") + match, {form.code, account, type}))
        db.exec(QStringLiteral("UPDATE {BANKDETAILS} SET BANKNAME = ?, BANKADD1 = ?, BANKADD2 = ?, MICRNO = ?, IFSC = ? WHERE ")
                    + match,
                details + QVariantList{form.code, account, type});
    else
        db.exec(QStringLiteral("INSERT INTO {BANKDETAILS} (BANKNAME, BANKADD1, BANKADD2, MICRNO, IFSC, CLIENTCODE, BANKACNO, "
                               "AC_TYPE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                details + QVariantList{form.code, account, type});
}

void postOpeningCharge(db::Database &db, const ClientForm &form, const ClientSaveContext &context)
{
    const QString branch = form.p(QStringLiteral("BRANCHIND"));
    auto q = db.query(QStringLiteral("SELECT ACOPENCHARGEYN, ACOPENCHARGE FROM {BRANCHMST} WHERE CODE = ?"), {branch});
    if (!q.next() || q.text(0) != QLatin1String("Y"))
        return;
    if (q.isNull(1))
        throw db::DbError(db::DbError::Kind::BadInput,
                          QStringLiteral("The account-opening charge of branch %1 is not set").arg(branch));
    const Decimal fee = q.decimal(1);
    const QString control = db.scalar(QStringLiteral("SELECT MAX(ACOPENCHARGECODE) FROM {CUPARA}")).toString();
    const QDateTime entered = db::Clock::now(db);
    const QDate today = entered.date();
    const QString journal = QStringLiteral("JV%1-%2").arg(NextBillNo(db, QStringLiteral("JV"), today))
                                .arg(today.toString(QStringLiteral("ddMM")));
    const qlonglong controlNo = db.nextSequence();
    const QDate opened = db.toDbDate(form.p(QStringLiteral("INTRODATE")));
    const QString segment = form.exchange + QStringLiteral("-SX");
    const QString narration = QStringLiteral("A/c Opening Charges");
    const QString user = context.loginUser.toUpper();
    const QList<QPair<QString, QPair<Decimal, Decimal>>> sides = {{form.code, {fee, Decimal()}}, {control, {Decimal(), fee}}};
    for (const auto &side : sides)
        db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (WDATE, PARTY_CD, NARR, DEBIT, CREDIT, TRN_TYPE, VALUE_DATE, CONTROLNO, "
                               "EXCHANGE, BILLNO, SEGMENT) VALUES (?, ?, ?, ?, ?, 'V', ?, ?, ?, ?, ?)"),
                {opened, side.first, narration, decimalValue(side.second.first), decimalValue(side.second.second), opened,
                 controlNo, form.exchange, journal, segment});
    for (const auto &side : sides)
        db.exec(QStringLiteral("INSERT INTO {VOUFILE} (VOUTYPE, VOUDATE, VOUNO, CLIENTCODE, NARR, DEBIT, CREDIT, CONTROLNO, "
                               "SETTNO, ENTRYDATE, USERID, EXCHANGE) VALUES ('JV', ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?)"),
                {opened, journal, side.first, narration, decimalValue(side.second.first), decimalValue(side.second.second),
                 controlNo, entered, user, form.exchange});
}

void writeChangeLog(db::Database &db, const ClientForm &form, const ClientSaveContext &context)
{
    static const QString partyColumns = QStringLiteral(
        "PAR_CODE, PAR_NAME, PAR_ADD1, PAR_ADD2, PAR_ADD3, PAR_ADD4, PINCODE, CITY, STATE, STATECODE, COUNTRY, MOBILENOS, "
        "DOB, PHNOS, EMAILNO, CATG, GROUPCLIENT, BRANCHIND, INTRODATE, ADJUSTAMT, CONTRACT_TYPE, GROUPLEVEL1, GROUPCODE, "
        "GROUPCD, GROUPADMIN, ITAXNO, CONTRACT, BANKACNO1, AC_TYPE, BANKNAME1, BANKADD11, BANKADD12, MICRNO, SUBBRANCHIND, "
        "INCORPDATE, ROC_REGNO, ROC_AUTH, ROC_PLACE, ROC_CONTPERSON, ROC_CONTDESG, ROC_CONTADD, CIN, CINFLAG, FNAME, "
        "UCICATG, IFSC, OCCUPATION, UCCCODE_MCX, UCCCITYCD_MCX, UCCSTATECD_MCX, NOMINEEFLAG, POA, POA_FUND, POA_SEC, "
        "PER_COUNTRY, PER_STATE, PER_CITY");
    static const QString settingsColumns = QStringLiteral(
        "PARTY_CD, OPBAL, EXCHANGE, BROKERAGEMETHOD, SHORTCODE, BROKUPTODECIMAL, CONTRACTGENERATE, STAMPDUTYAPPLIED, "
        "MTMPOSTINGAPPLIED_MG13, EXPFLAG, STAXMETHOD, TRANSACTIONFEEAPPLIED, CASHMARGINACCOUNTCODE, MTMACCOUNTCODE, "
        "MARGINACCOUNT, DAILYMARGINACCOUNTCODE, INTROCODE, INTMIN, INTROPER, STAXTURNFLAG, STAXSTAMPFLAG, CL_ENABLED, "
        "ACSTATUSDATE, REASON, DEALER, CPCODE, CUSTODIAN");
    const QString status = form.isNew ? QStringLiteral("ADD") : QStringLiteral("CHANGE");
    const QDateTime when = db::Clock::now(db);
    const QVariantList audit = {context.loginUser.toUpper(), status, when, context.machineIp};
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_LOG} (%1, LOGIN_USERID, STATUS, CHNGDATE, MACHINEIP) "
                           "SELECT %1, ?, ?, ?, ? FROM {CUPARTYMST} WHERE PAR_CODE = ?")
                .arg(partyColumns),
            audit + QVariantList{form.code});
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES_LOG} (%1, LOGIN_USERID, STATUS, CHNGDATE, MACHINEIP) "
                           "SELECT %1, ?, ?, ?, ? FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = ? AND EXCHANGE = ?")
                .arg(settingsColumns),
            audit + QVariantList{form.code, form.exchange});
}

void writeStatus(db::Database &db, const ClientForm &form, const ClientSaveContext &context)
{
    db.exec(QStringLiteral("DELETE FROM {CUPARTYMST_STATUS} WHERE CODE = ? AND REMARK = 'CUPARTYMST'"), {form.code});
    // The server's date and its time of day, from one reading of the clock.
    const QDateTime now = db::Clock::now(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_STATUS} (CHNGDATE, CHNGTIME, USERID, MACHINEIP, REMARK, CODE, STATUS, "
                           "EXCHANGE) VALUES (?, ?, ?, ?, 'CUPARTYMST', ?, ?, ?)"),
            {now.date(), now.time().toString(QStringLiteral("HH:mm:ss")), context.loginUser.toUpper(),
             context.machineIp, form.code, form.isNew ? QStringLiteral("ADD") : QStringLiteral("CHANGE"), form.exchange});
}

ClientSaveResult save(db::Database &db, const ClientForm &form, const ClientSaveContext &context, Messages &messages)
{
    if (form.code.isEmpty())
        return {};
    if (form.p(QStringLiteral("PAR_NAME")).isEmpty()) {
        messages.validation(QStringLiteral("Client Name is Mandatory"));
        return refused(QStringLiteral("Text2"));
    }
    const QString pan = form.p(QStringLiteral("ITAXNO"));
    if (!pan.isEmpty()) {
        auto q = db.query(QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST} WHERE PAR_CODE <> ? AND ITAXNO = ? "
                                         "AND COALESCE(SUBSTR(PAR_NAME, 1, 3), ' ') NOT IN ('SM-', 'DM-') ORDER BY PAR_CODE"),
                          {form.code.trimmed(), pan});
        if (q.next() && !messages.ask(QStringLiteral("Specified PAN No Already Entered for Client: ") + q.text(0),
                                      QStringLiteral("Validate")))
            return refused(QStringLiteral("Text25"));
    }
    if (!checkFields(db, form, messages))
        return refused();

    db::Transaction transaction(db);
    // A client must sit in a branch of the branch master.
    const QString branch = form.p(QStringLiteral("BRANCHIND"));
    if (!branch.isEmpty() && (form.isNew || branch != form.branchAsLoaded) && !BranchExists(db, branch)) {
        messages.validation(QStringLiteral("Invalid Branch Code ") + branch);
        return refused(QStringLiteral("Text12"));
    }
    if (form.isNew) {
        const QList<std::tuple<QString, QString, QString>> accounts = {
            {QStringLiteral("CASHMARGINACCOUNTCODE"), QStringLiteral("Cash Margin A/c Already Exist"), QStringLiteral("Text21")},
            {QStringLiteral("DAILYMARGINACCOUNTCODE"), QStringLiteral("Daily Margin A/c Already Exist"), QStringLiteral("Text22")},
            {QStringLiteral("MTMACCOUNTCODE"), QStringLiteral("Daily MTM A/c Already Exist"), QStringLiteral("Text23")}};
        for (const auto &[column, text, control] : accounts) {
            const QString account = form.f(column);
            if (!account.isEmpty() && partyExists(db, account)) {
                messages.validation(QStringLiteral("Specified \"%1\"").arg(text));
                return refused(control);
            }
        }
        auto b = db.query(QStringLiteral("SELECT ACOPENCHARGEYN FROM {BRANCHMST} WHERE CODE = ?"), {form.p(QStringLiteral("BRANCHIND"))});
        if (b.next() && b.text(0) == QLatin1String("Y")
            && db.scalar(QStringLiteral("SELECT MAX(ACOPENCHARGECODE) FROM {CUPARA}")).toString().isEmpty()) {
            messages.validation(QStringLiteral("Opening Charge Control A/c Not Defined in Parameters"));
            return refused();
        }
    }
    if (partyExists(db, form.code)
        && BillsExistOn(db, db.serverDate())) {
        QString refusal;
        if (form.p(QStringLiteral("BRANCHIND")) != form.branchAsLoaded)
            refusal = QStringLiteral("Bill Already Posted! U are not allowed to Modify Branchcode");
        else if (form.p(QStringLiteral("GSTSTATECODE")) != form.gstStateAsLoaded)
            refusal = QStringLiteral("Bill Already Posted! U are not allowed to Modify Statecode");
        if (!refusal.isEmpty()) {
            messages.show(refusal, QStringLiteral("Message"), Messages::Icon::Warning);
            return refused();
        }
    }

    writeMasterRow(db, form);
    const QStringList targets = form.isNew && !form.exchanges.isEmpty() ? form.exchanges : QStringList{form.exchange};
    for (const QString &target : targets)
        writeSettings(db, form, target);
    keepTerminalList(db, form);
    SaveOpeningBalance(db, form.exchange, form.code, Decimal::fromString(ClientRecord::leadingNumber(form.f(QStringLiteral("OPBAL")))),
                       context.finYrFrom);
    keepBankAccount(db, form);
    if (form.isNew)
        postOpeningCharge(db, form, context);
    writeChangeLog(db, form, context);
    writeStatus(db, form, context);
    transaction.commit();

    messages.information(QStringLiteral("Client Details Saved Successfully"));
    return ClientSaveResult{ClientSaveResult::Outcome::Saved, QString()};
}

} // namespace kovra::masters::ClientSave
