/*
 * Keeps the extra records of a client: personal and nominee details in tables of their own, risk
 * category and custodial settings in columns of the client row in CUPARTYMST. The detail tables
 * share one reader and one writer, which take their column names and types from the declared
 * schema. Details can be added for a code, whereas risk category and custodial settings are
 * updates that need the client to exist, so those saves check for it first. Input is checked
 * before a transaction is opened, and blank text is generally stored as null.
 */
#include "clients/ClientDetails.h"
#include "common/Lookups.h"

#include "common/InputRules.h"

#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "schema/Schema.h"

#include <QRegularExpression>

namespace kovra::clients {

namespace client_details {

QString twoDigits(const QString &s) { return s.size() == 1 ? QLatin1Char('0') + s : s; }

// The declared columns of a table, for the names a save may write.
const db::TableDecl &declared(const QString &table)
{
    // Built once, at the first call. Being static, it outlives every caller, so the reference
    // returned below stays valid.
    static const db::Catalogue catalogue = schema::fullCatalogue();
    const db::TableDecl *t = catalogue.table(table);
    // An undeclared table is a mistake in the program, not in the user's input, hence logic_error
    // and not Refusal.
    if (!t)
        throw std::logic_error(QStringLiteral("No declared table %1").arg(table).toStdString());
    return *t;
}

// Turns blank text into a null that still has the string type. Other text is passed on untrimmed,
// and values that are not strings go through as they are.
QVariant bindValue(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return QVariant(QMetaType(QMetaType::QString));
    return v;
}

} // namespace client_details
using namespace client_details;

// Brings a typed date to dd-mm-yyyy: "050324" and "5/3/24" both give "05-03-2024" when today is in
// 2025. Text of neither shape comes back exactly as typed, so the caller still has to check the
// result.
QString pivotDateText(const QString &typed, const QDate &today)
{
    const QString t = typed.trimmed();
    static const QRegularExpression digits(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{2}|[0-9]{4})$"));
    static const QRegularExpression separated(QStringLiteral("^([0-9]{1,2})[-/.]([0-9]{1,2})[-/.]([0-9]{2}|[0-9]{4})$"));
    auto m = digits.match(t);
    if (!m.hasMatch())
        m = separated.match(t);
    if (!m.hasMatch())
        return typed;
    QString year = m.captured(3);
    if (year.size() == 2) {
        // Two-digit years fall in the hundred years ending ten years from today. In 2025 the last
        // is 2035: 35 gives 2035, while 36 gives 2036, which is past it, and so becomes 1936. The
        // century is taken from the last year, so the rule also holds across a turn: in 2095, 05
        // gives 2105 and 06 gives 2006.
        const int last = today.year() + 10;
        int full = last / 100 * 100 + year.toInt();
        if (full > last)
            full -= 100;
        year = QString::number(full);
    }
    return twoDigits(m.captured(1)) + QLatin1Char('-') + twoDigits(m.captured(2)) + QLatin1Char('-') + year;
}

const DetailTable &personalDetails()
{
    static const DetailTable t{QStringLiteral("PERSONAL_DETAIL"), {}};
    return t;
}

const DetailTable &nomineeDetails()
{
    // The columns listed with the table are those saveDetails checks as PAN numbers.
    static const DetailTable t{QStringLiteral("NOMINEE_DETAIL"), {QStringLiteral("NOM_PANNO"), QStringLiteral("NOM_GUR_PANNO")}};
    return t;
}

// Gives nothing for a blank code or a client without a row. Otherwise each declared column is in
// the map: null as an invalid QVariant, dates as dates, the rest as text.
std::optional<QVariantMap> detailsOf(db::Database &db, const DetailTable &table, const QString &code)
{
    if (code.trimmed().isEmpty())
        return std::nullopt;
    const db::TableDecl &decl = declared(table.name);
    QStringList names;
    // The names are selected in declared order, which lets the loop below pair result index i with
    // column i.
    for (const db::Column &c : decl.columns)
        names << c.name;
    auto q = db.query(QStringLiteral("SELECT %1 FROM {%2} WHERE CODE = ?").arg(names.join(QStringLiteral(", ")), table.name), {code});
    if (!q.next())
        return std::nullopt;
    QVariantMap row;
    for (int i = 0; i < decl.columns.size(); ++i) {
        const db::Column &c = decl.columns.at(i);
        if (q.isNull(i))
            row.insert(c.name, QVariant());
        else if (c.type == db::ColumnType::Date)
            row.insert(c.name, q.date(i));
        else
            row.insert(c.name, q.text(i));
    }
    return row;
}

// Updates the client's row or adds it when there is none; returns 1 for an added row and 0 for a
// changed one. Columns missing from the map are left alone on update.
int saveDetails(db::Database &db, const DetailTable &table, const QString &code, const QVariantMap &values)
{
    const QString key = code.trimmed();
    if (key.isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("CODE"), QStringLiteral("Message"));
    // Blank PAN numbers are allowed. The refusal carries the column name, so the caller can tell
    // which entry is wrong.
    for (const QString &pan : table.panColumns) {
        const QString v = values.value(pan).toString().trimmed();
        if (!v.isEmpty() && !IsValidPan(v))
            throw Refusal(QStringLiteral("Invalid PAN No!"), pan);
    }
    const db::TableDecl &decl = declared(table.name);
    QStringList sets, names;
    QVariantList binds;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const db::Column *c = decl.column(it.key());
        // CODE is the key and comes from the parameter, so it may not be in the map; one obtained
        // from detailsOf must have it removed first. Checking each key against the schema also
        // keeps undeclared names out of the SQL text.
        if (!c || c->name == QLatin1String("CODE"))
            throw std::logic_error(QStringLiteral("No column %1 in %2").arg(it.key(), table.name).toStdString());
        const bool date = c->type == db::ColumnType::Date;
        sets << QStringLiteral("%1 = %2").arg(c->name, date ? db.dialect().dateParam() : QStringLiteral("?"));
        names << c->name;
        binds << bindValue(it.value());
    }
    db::Transaction tx(db);
    // Held before looking for the row: two first saves for the same client could otherwise both
    // find none and both insert.
    HoldMaster(db, table.name, {key});
    int added = 0;
    // Without values there is nothing to set, and an UPDATE with an empty SET would not be valid
    // SQL, so the row is only looked for. If it is missing, one holding just the code is added.
    int changed = sets.isEmpty() ? int(db.exists(QStringLiteral("SELECT 1 FROM {%1} WHERE CODE = ?").arg(table.name), {key}))
                                 : db.exec(QStringLiteral("UPDATE {%1} SET %2 WHERE CODE = ?").arg(table.name, sets.join(QStringLiteral(", "))),
                                           QVariantList(binds) << key);
    if (changed == 0) {
        // The code is bound first here but last in the UPDATE. With NOM_PANNO alone the statement
        // is (CODE, NOM_PANNO) VALUES (?, ?), and the marks follow the order of names, which is
        // also that of binds.
        QStringList marks{QStringLiteral("?")};
        for (const QString &n : names)
            marks << (decl.column(n)->type == db::ColumnType::Date ? db.dialect().dateParam() : QStringLiteral("?"));
        db.exec(QStringLiteral("INSERT INTO {%1} (CODE%2) VALUES (%3)")
                    .arg(table.name, names.isEmpty() ? QString() : QStringLiteral(", ") + names.join(QStringLiteral(", ")),
                         marks.join(QStringLiteral(", "))),
                QVariantList{key} + binds);
        added = 1;
    }
    tx.commit();
    return added;
}

QString riskCategoryOf(db::Database &db, const QString &code)
{
    return db.scalar(QStringLiteral("SELECT RISK_CATG FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code}).toString().trimmed();
}

// The UPDATE would match no row for an unknown client and the category would be lost without a
// word, so that case is refused first. A blank category is stored as null.
void setRiskCategory(db::Database &db, const QString &code, const QString &category)
{
    if (!ClientExists(db, code))
        throw Refusal(QStringLiteral("The risk category is kept with the client: save client %1 first.").arg(code),
                      QStringLiteral("RISK_CATG"));
    db::Transaction tx(db);
    db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET RISK_CATG = ? WHERE PAR_CODE = ?"), {bindValue(category.trimmed()), code});
    tx.commit();
}

void savePersonalDetails(db::Database &db, const QString &code, const QVariantMap &values, const QString &riskCategory)
{
    // Checked ahead of both writes, so that no details are stored for a client that has nowhere to
    // keep the category. A blank code is let through to saveDetails, which refuses it with its own
    // message.
    if (!code.trimmed().isEmpty() && !ClientExists(db, code.trimmed()))
        throw Refusal(QStringLiteral("The risk category is kept with the client: save client %1 first.").arg(code.trimmed()),
                      QStringLiteral("RISK_CATG"));
    // Encloses both saves, each of which opens a transaction of its own, so that details and
    // category are meant to be kept together. A refusal in either skips the commit here.
    db::Transaction tx(db);
    saveDetails(db, personalDetails(), code, values);
    setRiskCategory(db, code.trimmed(), riskCategory);
    tx.commit();
}

std::optional<CustodialSettings> custodialSettingsOf(db::Database &db, const QString &code)
{
    auto q = db.query(QStringLiteral("SELECT SEBI_REGNO, CPCODE, UCC_CODE, STPDECIMAL_FO, MRATEDEC_FO, STP_BROKROUND_FO, INCLUDE_STAX, "
                                     "CUST_TRXN_CHRG, CUST_STAMP_DUTY, CUST_SEBI_CHRG FROM {CUPARTYMST} WHERE PAR_CODE = ?"),
                      {code});
    if (!q.next())
        return std::nullopt;
    // A null decimals or flag column leaves the default of CustodialSettings in place, so a client
    // never set up shows those defaults.
    CustodialSettings s;
    s.sebiRegNo = q.text(0);
    s.cpCode = q.text(1);
    s.uccCode = q.text(2);
    if (!q.isNull(3))
        s.brokerageDecimals = int(q.integer(3));
    if (!q.isNull(4))
        s.rateDecimals = int(q.integer(4));
    // In the order of columns 5 to 9 of the SELECT; a change to one needs the same change to the
    // other.
    QString *flags[] = {&s.round, &s.includeTax, &s.transactionCharge, &s.stampDuty, &s.sebiCharge};
    for (int i = 0; i < 5; ++i)
        if (!q.isNull(5 + i))
            *flags[i] = q.text(5 + i).trimmed();
    return s;
}

void saveCustodialSettings(db::Database &db, const QString &code, const CustodialSettings &s, const QMap<QString, QString> &fields)
{
    // Maps a column to the name the caller uses for its entry box, so a refusal can point at it. A
    // column missing from the map goes by its own name.
    auto field = [&](const char *column) { return fields.value(QString::fromLatin1(column), QString::fromLatin1(column)); };
    if (code.trimmed().isEmpty() || !ClientExists(db, code))
        throw Refusal(QStringLiteral("Client Code does not exist"), field("PAR_CODE"), QStringLiteral("Error"), Messages::Icon::Critical);
    const std::pair<const char *, int> decimals[] = {{"STPDECIMAL_FO", s.brokerageDecimals}, {"MRATEDEC_FO", s.rateDecimals}};
    // Both ends count: 1 and 9 pass, 0 and 10 are refused.
    for (const auto &[column, value] : decimals)
        if (value < 1 || value > 9)
            throw Refusal(QStringLiteral("Choose the decimals, 1 to 9."), field(column));
    const std::pair<const char *, QString> switches[] = {{"STP_BROKROUND_FO", s.round},
                                                         {"INCLUDE_STAX", s.includeTax},
                                                         {"CUST_TRXN_CHRG", s.transactionCharge},
                                                         {"CUST_STAMP_DUTY", s.stampDuty},
                                                         {"CUST_SEBI_CHRG", s.sebiCharge}};
    // Only a plain capital Y or N passes. An empty switch is refused, not stored as null as the
    // three text fields are.
    for (const auto &[column, value] : switches)
        if (value != QLatin1String("Y") && value != QLatin1String("N"))
            throw Refusal(QStringLiteral("Choose Y or N."), field(column));
    db::Transaction tx(db);
    // UCC_CODE comes last in the SET list, unlike in the SELECT above, so its value is bound just
    // before the client code.
    db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET SEBI_REGNO = ?, CPCODE = ?, STPDECIMAL_FO = ?, MRATEDEC_FO = ?, STP_BROKROUND_FO = ?, "
                           "INCLUDE_STAX = ?, CUST_TRXN_CHRG = ?, CUST_STAMP_DUTY = ?, CUST_SEBI_CHRG = ?, UCC_CODE = ? WHERE PAR_CODE = ?"),
            {bindValue(s.sebiRegNo), bindValue(s.cpCode), s.brokerageDecimals, s.rateDecimals, s.round, s.includeTax,
             s.transactionCharge, s.stampDuty, s.sebiCharge, bindValue(s.uccCode), code});
    tx.commit();
}

} // namespace kovra::clients
