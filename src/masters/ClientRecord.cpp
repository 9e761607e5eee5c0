/*
 * Describes the client form's columns in two tables and turns stored rows into the texts the form
 * shows. The tables pair a column with a save rule, a display width and a text for NULL, and the
 * save walks the same tables, so changing an entry changes both display and saving. For a stored
 * client, show() runs the plain columns through one shared routine and then adds those with
 * display rules of their own; for a new client, cleared() lays empties, defaults and branch values
 * over one another, later ones winning. The remaining functions parse field texts or look up
 * single master rows.
 */
#include "masters/ClientRecord.h"

#include "masters/ClientFormLists.h"

#include "core/DateText.h"
#include "core/Decimal.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "schema/AuditTables.h"

#include <QDateTime>
#include <QRegularExpression>

namespace kovra::masters {

namespace clientrecord {

// Makes an entry that show() fills through shownText() alone. `whenNull` replaces a stored NULL on
// display; the save does not look at it.
ClientColumn col(const char *name, SaveRule rule = SaveRule::Text, int width = 0, const char *whenNull = "")
{
    return ClientColumn{QString::fromLatin1(name), rule, width, QString::fromLatin1(whenNull), true};
}
// Makes an entry that the display loops skip. If such a column is to appear on the form, show()
// has to insert its key by name, as it does for ADJUSTAMT or OPBAL.
ClientColumn own(const char *name, SaveRule rule, int width = 0)
{
    ClientColumn c = col(name, rule, width);
    c.showsAsIs = false;
    return c;
}

} // namespace clientrecord

// The list is built once and lives until the program ends, so pointers and references into it stay
// valid. Adding a column here brings it into display, clearing and saving together.
const QList<ClientColumn> &partyColumns()
{
    using R = SaveRule;
    using clientrecord::col;
    using clientrecord::own;
    // Example: COUNTRY shows "INDIA" for NULL and otherwise at most 20 characters. Except under
    // the Code rule, the width cuts only what is shown; read() passes the field text on uncut.
    static const QList<ClientColumn> columns = {
        col("PAR_NAME"), col("PAR_ADD1"), col("PAR_ADD2"), col("PAR_ADD3"), col("PAR_ADD4"),
        col("PAR_ADD11", R::Text, 35), col("PAR_ADD21", R::Text, 35), col("PAR_ADD31", R::Text, 35),
        col("PAR_ADD41", R::Text, 35), col("PINCODE", R::Text, 6), col("CITY", R::Text, 20),
        col("STATE", R::Text, 20), col("STATECODE"), col("GSTSTATECODE", R::Text, 10),
        col("COUNTRY", R::Text, 20, "INDIA"), col("MOBILENOS"), col("RECORD_FILENO", R::Text, 20),
        col("DOB", R::Date, 10), col("PHNOS"), col("EMAILNO"), col("CATG"), col("GROUPCLIENT"),
        col("GROUPCD", R::Text, 10), col("GROUPADMIN", R::Text, 10), col("BRANCHIND", R::KeepWhenEmpty),
        col("INTRODATE", R::Date), own("ADJUSTAMT", R::Number), col("CONTRACT_TYPE", R::KeepWhenEmpty),
        col("REMARKS"), col("FNAME", R::Text, 25), col("ITAXNO", R::Text, 10),
        col("GROUPLEVEL1", R::KeepWhenEmpty), col("GROUPCODE", R::KeepWhenEmpty),
        col("BANKACNO1", R::Text, 20), col("BANKNAME1", R::Text, 35), col("BANKADD11", R::Text, 35),
        col("BANKADD12", R::Text, 35), col("MICRNO", R::Text, 16), col("AC_TYPE", R::Text, 8, "Saving"),
        col("SUBBRANCHIND", R::Text, 10), col("INCORPDATE", R::Date), col("ROC_REGNO", R::Text, 25),
        col("ROC_AUTH", R::Text, 50), col("ROC_PLACE", R::Text, 25), col("ROC_CONTPERSON", R::Text, 35),
        col("ROC_CONTDESG", R::Text, 35), col("ROC_CONTADD", R::Text, 200), col("ROC_DR_NAME", R::Text, 50),
        col("ROC_DR_ADD", R::Text, 50), col("ROC_DR_PHONE", R::Text, 50), col("ROC_DR_ITAXNO", R::Text, 50),
        col("ROC_DR_EMAIL", R::Text, 50), col("INTERNET_INTRODATE_FO", R::Date, 10),
        col("BROK_STRIKEPREM", R::NWhenEmpty, 0, "N"), col("RISK_CATG"), col("CIN", R::Text, 50),
        col("RMCODE", R::Text, 10), own("UCICATG", R::Text), col("IFSC", R::Text, 16),
        col("OCCUPATION_OTH"), col("NATIONALITY_OTH"), col("STDCODE"), col("GENDER"), col("MARITAL_STATUS"),
        col("CPFLAG", R::Text, 0, "Y"), col("GROSSINCOMEDATE", R::Date), col("NETWORTHDATE", R::Date),
        col("NETWORTHINCOME", R::Number), col("UCCSTATECD_OTH"), col("PER_UCCSTATECD"),
        col("PER_PINCODE", R::Text, 6), col("PER_CITY", R::Trimmed, 25), col("INPERSONDATE", R::Date),
        col("PLAN"), col("DIN1", R::Text, 50), col("CLLOGINMODE"), col("ROC_CONTPERSON2", R::Text, 35),
        col("ROC_CONTDESG2", R::Text, 35), col("ROC_CONTADD2", R::Text, 200), col("ROC_CONTPHONE2", R::Text, 50),
        col("ROC_CONTITAXNO2", R::Text, 10), col("ROC_CONTEMAIL2", R::Text, 50), col("DIN2", R::Text, 50),
        col("UCCCITYCD_MCX"), col("UCCSTATECD_MCX"), col("UCCCODE_MCX"), col("CLTR_APPLY", R::Text, 0, "N"),
        col("CKYC_REFNO", R::Text, 20), col("CKYC_DATE", R::Date), col("FATCA_FLAG", R::NWhenEmpty, 0, "N"),
        col("BROK_10_DISC", R::NWhenEmpty, 0, "N"), col("TOT_APPLIED", R::NWhenEmpty, 0, "N"),
        col("GSTREGNO", R::Text, 15), col("CUST_NAME"), col("CUST_PAN"), col("CUST_EMAIL"), col("CUST_ADDRESS"),
        col("CUST_CITY"), col("CUST_STATE"), col("CUST_STATEOTH"), col("CUST_COUNTRY"), col("CUST_PINCODE"),
        col("CUST_MOBILE"), col("CUST_ISD", R::Number), col("CUST_STD", R::Number), col("CUST_TELEPHONE"),
        col("NOMINEEFLAG", R::Text, 0, " "), col("POA", R::Text, 0, "N"), col("POA_FUND", R::Text, 0, "N"),
        col("POA_SEC", R::Text, 0, "N"), own("ACTIVEFLAG", R::Text), own("OCCUPATION", R::Code, 2),
        own("NATIONALITY", R::Code, 1), own("UCCSTATECD", R::Code, 2), own("UCCCOUNTRYCD", R::Code, 3),
        own("GROSSINCOMERANGE", R::Code, 1), own("PEP", R::Code, 1), own("PER_STATE", R::Derived),
        own("PER_COUNTRY", R::Derived), own("CONTRACT", R::Derived), own("CINFLAG", R::Derived),
    };
    return columns;
}

// Counterpart of partyColumns() for the row kept per client and exchange. OPBAL, EXPFLAG,
// SLABVSSHARING and INTAPPL are also handled by name in both show() and the save, so a change to
// one of them has to be made in those places too.
const QList<ClientColumn> &settingsColumns()
{
    using R = SaveRule;
    using clientrecord::col;
    using clientrecord::own;
    // read() has cases here for Text, Number, LeadingNumber and Date. A settings column under
    // another rule is not stored unless read() handles it by name, as it does for the three
    // Derived ones.
    static const QList<ClientColumn> columns = {
        col("CL_ENABLED", R::Text, 0, "Y"), own("ACSTATUSDATE", R::Date), col("REASON"), col("SHORTCODE"),
        col("BROKERAGEMETHOD", R::Text, 0, "Charge"), col("BROKUPTODECIMAL", R::Text, 0, "2"),
        col("STAXMETHOD", R::Text, 0, "Charge"), col("TRANSACTIONFEEAPPLIED", R::Text, 0, "C"),
        col("STAXTURNFLAG", R::Text, 0, "C"), col("STAXSTAMPFLAG", R::Text, 0, "C"),
        col("STAMPDUTYAPPLIED", R::Text, 0, "C"), col("CONTRACTGENERATE", R::Text, 0, "Y"),
        col("MTMPOSTINGAPPLIED_MG13", R::Text, 0, "Y"), own("EXPFLAG", R::Derived),
        col("CASHMARGINACCOUNTCODE"), col("DAILYMARGINACCOUNTCODE"), col("MTMACCOUNTCODE"), col("MARGINACCOUNT"),
        col("INTROCODE"), col("INTROPER", R::LeadingNumber), col("DEALER"), own("OPBAL", R::LeadingNumber),
        col("INTMIN", R::LeadingNumber), col("TAX1APPLIED", R::Text, 0, "C"), col("TAX2APPLIED", R::Text, 0, "C"),
        col("TAX3APPLIED", R::Text, 0, "C"), col("TAX4APPLIED", R::Text, 0, "N"),
        col("STAXTAX1APPLIED", R::Text, 0, "C"), col("STAXTAX2APPLIED", R::Text, 0, "C"),
        col("STAXTAX3APPLIED", R::Text, 0, "C"), col("GST", R::Text, 0, "Y"), col("CUSTODIAN", R::Text, 0, "N"),
        col("INTAMT", R::Number), col("INTAMTPER", R::Number), own("SLABVSSHARING", R::Derived),
        col("INTROBY2"), own("INTAPPL", R::Derived), col("CPCODE"),
    };
    return columns;
}

// Compares names exactly, case included. An unknown column gives a null pointer, which the caller
// must test; a found one points into the static list and must not be deleted.
const ClientColumn *partyColumn(const QString &column)
{
    for (const auto &c : partyColumns())
        if (c.column == column)
            return &c;
    return nullptr;
}

namespace ClientRecord {

// The length test comes first because at(3) needs at least four characters. The comparison is
// case-sensitive: "AAAC" gives "Company", while "aaac" gives an empty text.
QString categoryFromPan(const QString &pan)
{
    if (pan.size() < 4)
        return QString();
    switch (pan.at(3).unicode()) {
    case 'C': return QStringLiteral("Company");
    case 'P': return QStringLiteral("Individual");
    case 'H': return QStringLiteral("HUF");
    default: return QString();
    }
}

// Example: "19-Maharashtra" with width 2 gives "19", and "85-India" with width 3 reads "85-" and
// stops at the dash, giving "85". Going through a number drops leading zeros, so "07" becomes "7".
// The width must cover the longest code of its list, or the code is cut short.
QString listCode(const QString &item, int width)
{
    const QString head = item.left(width).trimmed();
    int n = 0;
    while (n < head.size() && head.at(n).isDigit())
        ++n;
    return n == 0 ? QStringLiteral("0") : QString::number(head.left(n).toLongLong());
}

// Without a dash indexOf() gives -1, so mid(0) keeps the whole text. Only the first dash
// separates: "19-Maharashtra" becomes "MAHARASHTRA", and a second dash would stay in the name. The
// blank item gives an empty text.
QString itemName(const QString &item)
{
    const QString text = item.trimmed();
    const int dash = text.indexOf(QLatin1Char('-'));
    return text.mid(dash + 1).left(25).toUpper();
}

// Leading blanks, a sign and forms such as "12." or ".5" are accepted. Reading stops at the first
// character that does not fit, so "1,500" gives 1. Unlike numberValue() in the save, this does not
// refuse text.
QString leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const auto m = number.match(text);
    return m.hasMatch() ? Decimal::fromString(m.captured(1)).toString() : QStringLiteral("0");
}

namespace shown {

// Returns early for NULL, so the replacement text is not cut to the width. Dates and numbers are
// formatted before the cut; a width of 10 just holds a "dd-mm-yyyy" date, as for DOB.
QString shownText(const db::Query &q, const ClientColumn &c)
{
    const QVariant v = q.value(c.column);
    if (v.isNull())
        return c.whenNull;
    QString text;
    switch (c.rule) {
    case SaveRule::Date: text = DateText::format(db::Query::toDate(v)); break;
    case SaveRule::Number:
    case SaveRule::LeadingNumber: text = Decimal::fromVariant(v).toString(); break;
    default: text = v.toString(); break;
    }
    return c.width > 0 ? text.left(c.width) : text;
}

// A null string and an empty one differ here: null becomes "1111", empty becomes "0000". Shorter
// values are filled with zeros on the right and longer ones cut, so "11" gives "1100" and "11111"
// gives "1111".
QString activeFlags(const QString &stored)
{
    QString flags = stored.isNull() ? QStringLiteral("1111") : stored;
    return flags.leftJustified(4, QLatin1Char('0'), true);
}

} // namespace shown

using shown::shownText;
using shown::activeFlags;

namespace shown {

// What the coded lists show for a new client.
const QMap<QString, QString> &codedListDefaults()
{
    // show() uses these for a stored code that the list lacks, and cleared() for a new client, so
    // a change affects both. The items must begin with their code, since the save reads it back
    // with listCode(): "1-Indian" is stored as 1 and "85-India" as 85.
    static const QMap<QString, QString> defaults = {
        {QStringLiteral("OCCUPATION"), QStringLiteral(" ")},     {QStringLiteral("NATIONALITY"), QStringLiteral("1-Indian")},
        {QStringLiteral("UCCSTATECD"), QStringLiteral(" ")},     {QStringLiteral("UCCCOUNTRYCD"), QStringLiteral("85-India")},
        {QStringLiteral("GROSSINCOMERANGE"), QString()},         {QStringLiteral("PEP"), QString()},
    };
    return defaults;
}

} // namespace shown

using shown::codedListDefaults;

// An unknown client returns an empty view with `found` false, without looking for settings. A
// client without a settings row on this exchange still comes back found, with `hasSettings` false
// and no settings keys.
ClientView show(db::Database &db, const QString &code, const QString &exchange)
{
    ClientView view;
    auto q = db.query(QStringLiteral("SELECT * FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code});
    if (!q.next())
        return view;
    view.found = true;
    for (const auto &c : partyColumns())
        if (c.showsAsIs)
            view.party.insert(c.column, shownText(q, c));

    // NULL shows as an empty box rather than "0.00", so an amount that was not entered can be told
    // from a stored zero.
    const QVariant adjust = q.value(QStringLiteral("ADJUSTAMT"));
    view.party.insert(QStringLiteral("ADJUSTAMT"), adjust.isNull() ? QString() : Decimal::fromVariant(adjust).format(u"0.00"));
    // The proposal reads ITAXNO from the view, so this must come after the loop that filled it. A
    // category that is stored, even an empty one, is not replaced.
    const QVariant category = q.value(QStringLiteral("UCICATG"));
    view.party.insert(QStringLiteral("UCICATG"),
                      category.isNull() ? categoryFromPan(view.party.value(QStringLiteral("ITAXNO"))) : category.toString());
    // NULL is passed on as a null string, because activeFlags() tells it apart from an empty
    // value.
    const QVariant active = q.value(QStringLiteral("ACTIVEFLAG"));
    view.party.insert(QStringLiteral("ACTIVEFLAG"), activeFlags(active.isNull() ? QString() : active.toString()));

    // Coded lists: a stored code shows as its item, no code (or 0) as the
    // blank item. A code the list lacks selects nothing: the box shows what
    // it shows for a new client (blank, or its default), never the raw code
    // as if it had been chosen, nor the client shown before's item.
    auto select = [&](const char *column, const QStringList &items, const QStringList &) {
        const QString key = QString::fromLatin1(column);
        const QString stored = q.text(key).trimmed();
        // An empty answer is taken as a code the list does not hold. The box then gets its
        // new-client text, which for NATIONALITY is "1-Indian" and for OCCUPATION the blank item.
        const QString item = stored.isEmpty() ? QString() : ClientLists::itemWithCode(items, stored);
        if (!item.isEmpty())
            view.party.insert(key, item);
        else if (!stored.isEmpty())
            view.party.insert(key, codedListDefaults().value(key));
        else
            view.party.insert(key, items.contains(QStringLiteral(" ")) ? QStringLiteral(" ") : QString());
    };
    auto range = [](int from, int to, QStringList extra = {}) {
        QStringList codes;
        for (int i = from; i <= to; ++i)
            codes << QString::number(i);
        return codes + extra;
    };
    select("OCCUPATION", ClientLists::occupations(), range(1, 9, {QStringLiteral("99")}));
    select("NATIONALITY", ClientLists::nationalities(), range(1, 2));
    select("UCCSTATECD", ClientLists::states(), range(1, 38, {QStringLiteral("99")}));
    select("UCCCOUNTRYCD", ClientLists::countries(), {QStringLiteral("85")});
    select("GROSSINCOMERANGE", ClientLists::incomeRanges(), range(1, 6));
    select("PEP", ClientLists::pepStatuses(), range(0, 2));

    // Settings are kept per exchange, so the same client can show different values when another
    // exchange is chosen.
    auto s = db.query(QStringLiteral("SELECT * FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = ? AND EXCHANGE = ?"),
                      {code, exchange});
    if (s.next()) {
        view.hasSettings = true;
        for (const auto &c : settingsColumns())
            if (c.showsAsIs)
                view.fixes.insert(c.column, shownText(s, c));
        // The key is inserted only for a valid date; a NULL produces no key rather than an empty
        // text.
        const QDate status = s.date(QStringLiteral("ACSTATUSDATE"));
        if (status.isValid())
            view.fixes.insert(QStringLiteral("ACSTATUSDATE"), DateText::format(status));
        // The save stores EXPFLAG as "Y" or empty, so the "N" shown here for NULL matches what was
        // saved for a flag that is off.
        view.fixes.insert(QStringLiteral("EXPFLAG"), s.isNull(QStringLiteral("EXPFLAG")) ? QStringLiteral("N") : s.text(QStringLiteral("EXPFLAG")));
        // NULL stays an empty box, which the save reads back as an opening balance of 0.
        view.fixes.insert(QStringLiteral("OPBAL"), s.isNull(QStringLiteral("OPBAL")) ? QString() : s.decimal(QStringLiteral("OPBAL")).toString());
        // Anything but exactly "Y" shows as "N", the same test the save applies to the field.
        view.fixes.insert(QStringLiteral("SLABVSSHARING"), s.text(QStringLiteral("SLABVSSHARING")) == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N"));
        view.fixes.insert(QStringLiteral("INTAPPL"), s.isNull(QStringLiteral("INTAPPL")) ? QStringLiteral("N") : s.text(QStringLiteral("INTAPPL")));
    }
    return view;
}

// Works in layers: columns are emptied first, then defaults are put over them, and keys are
// removed where the form should keep its text. Moving a step changes which value wins. Nothing is
// written; `code` serves to build the proposed margin account codes.
ClientView cleared(db::Database &db, const QString &code, const QDate &openDate)
{
    ClientView view;
    const QString today = DateText::format(openDate);
    // Derived columns are left out because read() computes them at the save and takes nothing from
    // the form for them.
    for (const auto &c : partyColumns())
        if (c.rule != SaveRule::Derived)
            view.party.insert(c.column, QString());
    // These keep what the form showed.
    view.party.remove(QStringLiteral("BROK_STRIKEPREM"));
    // These overwrite the empties set above. They are starting values, not the texts shown for
    // NULL: FATCA_FLAG starts as "Y" here, though a stored NULL shows as "N".
    const QMap<QString, QString> defaults = {
        {QStringLiteral("GROUPCODE"), QStringLiteral("Sundry Debtors/Creditors")},
        {QStringLiteral("GROUPLEVEL1"), QStringLiteral("Sundry Debtors/Creditors")},
        {QStringLiteral("CATG"), QStringLiteral("CLIENT")},
        {QStringLiteral("BRANCHIND"), QStringLiteral("HO")},
        {QStringLiteral("INTRODATE"), today},
        {QStringLiteral("ADJUSTAMT"), QStringLiteral("0.00")},
        {QStringLiteral("CLTR_APPLY"), QStringLiteral("N")},
        {QStringLiteral("UCICATG"), QStringLiteral("Individual")},
        {QStringLiteral("CPFLAG"), QStringLiteral("Y")},
        {QStringLiteral("FATCA_FLAG"), QStringLiteral("Y")},
        {QStringLiteral("NOMINEEFLAG"), QStringLiteral(" ")},
        {QStringLiteral("AC_TYPE"), QStringLiteral("Saving")},
        {QStringLiteral("BROK_10_DISC"), QStringLiteral("N")},
        {QStringLiteral("TOT_APPLIED"), QStringLiteral("N")},
        {QStringLiteral("POA"), QStringLiteral("N")},
        {QStringLiteral("POA_FUND"), QStringLiteral("N")},
        {QStringLiteral("POA_SEC"), QStringLiteral("N")},
    };
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        view.party.insert(it.key(), it.value());
    // Runs after the emptying loop, which has also blanked these columns; otherwise the coded
    // boxes would start without their default items.
    const QMap<QString, QString> &lists = codedListDefaults();
    for (auto it = lists.begin(); it != lists.end(); ++it)
        view.party.insert(it.key(), it.value());
    // "Active" keeps its boxes; "Nationality" and "Country Cd" are set, not emptied.
    view.party.remove(QStringLiteral("ACTIVEFLAG"));

    // The client's own codes start empty, so nothing of the client shown
    // before (its MTM or security account) reaches the new one.
    for (const char *column : {"SHORTCODE", "OPBAL", "DEALER", "INTROBY2", "INTMIN", "INTAMT", "INTAMTPER", "CPCODE",
                               "REASON", "INTROCODE", "INTROPER", "MTMACCOUNTCODE", "MARGINACCOUNT"})
        view.fixes.insert(QString::fromLatin1(column), QString());
    view.fixes.insert(QStringLiteral("CL_ENABLED"), QStringLiteral("Y"));
    view.fixes.insert(QStringLiteral("ACSTATUSDATE"), today);
    view.fixes.insert(QStringLiteral("SLABVSSHARING"), QStringLiteral("N"));
    view.fixes.insert(QStringLiteral("EXPFLAG"), QStringLiteral("N"));
    view.fixes.insert(QStringLiteral("CUSTODIAN"), QStringLiteral("N"));

    // The statement has no condition, and the first row returned supplies the defaults.
    auto a = db.query(QStringLiteral("SELECT BROKMETHOD, BROKDEC, STAXMETHOD, TRNFEE, STAMPDTAPP, CONTNOTE, MARGPOSTAPP, "
                                     "INT_CAL, STAX_STAMP, CMACCOUNT, DMACCOUNT FROM {ACFIXES}"));
    // Without a row of defaults the new client starts with the settings' display defaults.
    const bool haveDefaults = a.next();
    // The fallback counts only when there is no defaults row. With a row, an empty field is copied
    // as empty: an empty BROKDEC leaves BROKUPTODECIMAL empty, while a missing row makes it "2".
    auto fromDefaults = [&](const char *field, const char *column, const char *fallback) {
        const QString v = haveDefaults ? a.text(QString::fromLatin1(field)) : QString();
        view.fixes.insert(QString::fromLatin1(column), v.isEmpty() && !haveDefaults ? QString::fromLatin1(fallback) : v);
    };
    fromDefaults("BROKMETHOD", "BROKERAGEMETHOD", "Charge");
    fromDefaults("BROKDEC", "BROKUPTODECIMAL", "2");
    fromDefaults("STAXMETHOD", "STAXMETHOD", "Charge");
    fromDefaults("TRNFEE", "TRANSACTIONFEEAPPLIED", "C");
    fromDefaults("STAMPDTAPP", "STAMPDUTYAPPLIED", "C");
    fromDefaults("CONTNOTE", "CONTRACTGENERATE", "Y");
    fromDefaults("MARGPOSTAPP", "MTMPOSTINGAPPLIED_MG13", "Y");
    fromDefaults("INT_CAL", "INTAPPL", "N");
    fromDefaults("STAX_STAMP", "STAXSTAMPFLAG", "N");
    // With a defaults row, anything but "N" asks for the account, an empty value included; without
    // a row none is proposed. For client code "A100" the two accounts become "CA100" and "DA100",
    // and the save creates them in the party master when they are new.
    const bool cashAccount = haveDefaults && a.text(QStringLiteral("CMACCOUNT")) != QLatin1String("N");
    const bool dailyAccount = haveDefaults && a.text(QStringLiteral("DMACCOUNT")) != QLatin1String("N");
    view.fixes.insert(QStringLiteral("CASHMARGINACCOUNTCODE"), cashAccount ? QStringLiteral("C") + code : QString());
    view.fixes.insert(QStringLiteral("DAILYMARGINACCOUNTCODE"), dailyAccount ? QStringLiteral("D") + code : QString());

    // "HO" is also the branch proposed above, so introducer and share fit it. This must follow the
    // loop that emptied INTROCODE and INTROPER; without an "HO" row both stay empty.
    auto b = db.query(QStringLiteral("SELECT INTCODE, INTPER FROM {BRANCHMST} WHERE CODE = ?"), {QStringLiteral("HO")});
    if (b.next()) {
        view.fixes.insert(QStringLiteral("INTROCODE"), b.text(QStringLiteral("INTCODE")));
        view.fixes.insert(QStringLiteral("INTROPER"), b.isNull(QStringLiteral("INTPER")) ? QString() : b.decimal(QStringLiteral("INTPER")).toString());
    }
    return view;
}

// The setting is tested first, so a company that has it on gets no log entry.
void recordView(db::Database &db, const QString &code, const QString &company)
{
    if (Settings::flag(QStringLiteral("SkipClientViewLog"), company))
        return;
    schema::writeActivityLog(db, QStringLiteral("CLIENT_MASTER_VIEW"), QStringLiteral("CLIENT CODE ") + code);
}

// Example: "A100 Code ADD by OPERATOR on dd-mm-yyyy(10:15:00)". A missing date leaves nothing
// between "on " and the bracket.
QString statusLine(db::Database &db, const QString &code)
{
    auto q = db.query(QStringLiteral("SELECT CODE, STATUS, USERID, CHNGDATE, CHNGTIME FROM {CUPARTYMST_STATUS} WHERE CODE = ?"),
                      {code});
    if (!q.next())
        return QString();
    const QDate date = q.date(QStringLiteral("CHNGDATE"));
    return q.text(QStringLiteral("CODE")) + QStringLiteral(" Code ") + q.text(QStringLiteral("STATUS")) + QStringLiteral(" by ")
           + q.text(QStringLiteral("USERID")) + QStringLiteral(" on ") + (date.isValid() ? DateText::format(date) : QString())
           + QLatin1Char('(') + q.text(QStringLiteral("CHNGTIME")) + QLatin1Char(')');
}

// Fields are read by position, so the column order of the statement is part of the code. A NULL
// share stays empty instead of turning into 0.
BranchDefaults branchDefaults(db::Database &db, const QString &branch)
{
    BranchDefaults d;
    auto q = db.query(QStringLiteral("SELECT INTCODE, INTPER, RMCODE FROM {BRANCHMST} WHERE CODE = ?"), {branch});
    if (q.next()) {
        d.found = true;
        d.introducer = q.text(0);
        d.share = q.isNull(1) ? QString() : q.decimal(1).toString();
        d.rm = q.text(2);
    }
    return d;
}

// `found` is set on both outcomes; the caller needs it to tell an unknown state from a known one
// whose id is empty.
QString gstStateOf(db::Database &db, const QString &stateCode, bool &found)
{
    auto q = db.query(QStringLiteral("SELECT STATEID FROM {STATEMST} WHERE CODE = ?"), {stateCode});
    found = q.next();
    return found ? q.text(0) : QString();
}

// An unknown sub-branch and one without an RM give the same empty text.
QString subBranchRm(db::Database &db, const QString &subBranch)
{
    return db.scalar(QStringLiteral("SELECT RMCODE FROM {BRANCHMST_SUB} WHERE SUBCODE = ?"), {subBranch}).toString();
}

// The braces fill BankBranch in its declared order, so the selected columns and the members must
// be kept in step. The name must match exactly; an unknown bank leaves `found` false.
BankBranch bankMaster(db::Database &db, const QString &bankName)
{
    BankBranch b;
    auto q = db.query(QStringLiteral("SELECT BANKNAME, ADD1, ADD2, MICR, IFSCCODE FROM {BANKMASTER} WHERE BANKNAME = ?"), {bankName});
    if (q.next()) {
        b = BankBranch{true, q.text(0), q.text(1), q.text(2), q.text(3), q.text(4)};
    }
    return b;
}

// Codes without a value are left out and repeated ones merged, so the list can hold fewer entries
// than the table has rows.
QStringList planCodes(db::Database &db)
{
    return db.texts(QStringLiteral("SELECT DISTINCT CODE FROM {PMT_PLAN} WHERE CODE IS NOT NULL ORDER BY CODE"));
}

} // namespace ClientRecord

} // namespace kovra::masters
