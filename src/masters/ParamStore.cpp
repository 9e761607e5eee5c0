/*
 * Carries the parameters form between its box texts and the CUPARA table, with the paramFields()
 * list deciding which columns are loaded, checked and written. Loading turns one exchange's row
 * into texts by column, checking rewrites some of those texts and refuses bad ones, and saving
 * turns them into bound values for two UPDATEs, one per scope. Saving repeats the date and number
 * checks but not those on account codes, lock date and narrations, so a caller runs
 * checkParameters first and saves the map it has altered.
 */
#include "masters/ParamStore.h"

#include "masters/ContractName.h"

#include "common/InputRules.h"
#include "common/Lookups.h"
#include "core/DateText.h"
#include "db/Database.h"
#include "schema/Schema.h"

namespace kovra::masters {

using db::Database;
using F = ParamField;

std::optional<ParamValues> loadParameters(Database &db, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT * FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    if (!q.next())
        return std::nullopt;
    ParamValues values;
    for (const F &f : paramFields()) {
        const QVariant v = q.value(f.name());
        QString text;
        // An empty stored text counts as null here, so it shows nullShows too and skips the date
        // and number formatting.
        if (v.isNull() || v.toString().isEmpty())
            text = QString::fromLatin1(f.nullShows);
        else if (f.kind == F::Kind::Date)
            text = DateText::format(q.date(f.name()));
        else if (f.kind == F::Kind::Number)
            text = q.decimal(f.name()).toString();
        else
            text = v.toString();
        values.insert(f.name(), text);
    }
    // Runs after the loop because it replaces a text the loop has set. FOBROKPAYCODE comes
    // straight from the row, so it needs no box of its own.
    if (values.value(QStringLiteral("COMBROKCODE")).isEmpty())
        values.insert(QStringLiteral("COMBROKCODE"), q.text(QStringLiteral("FOBROKPAYCODE")));
    return values;
}

namespace {

QDate parameterDate(Database &db, const QString &text) { return db.toDbDate(RebuildDateText(text)); }

bool isAccountCode(Database &db, const QString &code) { return ClientExists(db, code); }

} // namespace

QString storedNumberText(const QString &text)
{
    // leadingNumber gives 0 for text without a number, so a blank box has to return before it;
    // otherwise a box left empty would turn into a number to store.
    if (text.trimmed().isEmpty())
        return QString();
    return leadingNumber(text).toString();
}

namespace {

// Every date box holds a date or nothing; every number box a number its
// column can hold, or nothing.
void checkTypedBoxes(const ParamValues &v)
{
    for (const F &f : paramFields()) {
        const QString text = v.value(f.name()).trimmed();
        if (text.isEmpty())
            continue;
        if (f.kind == F::Kind::Date && !DateText::parse(RebuildDateText(text)))
            throw Refusal(QStringLiteral("Invalid Date"), f.name());
        if (f.kind == F::Kind::Number) {
            const db::Column &c = schema::column(QStringLiteral("CUPARA"), f.name());
            // Digits the column keeps before the decimal point: length 6 with scale 2 leaves 4, so
            // 9999 passes and 12345 is refused. A negative scale counts as 0. The sign is dropped
            // before counting, and at least one digit is allowed so that 0 fits a column whose
            // length equals its scale.
            const int whole = c.length - qMax(0, c.scale);
            if (leadingNumber(text).abs().toFixed(0).size() > qMax(1, whole))
                throw Refusal(QStringLiteral("Invalid value for %1!").arg(QLatin1String(f.caption)), f.name());
        }
    }
}

} // namespace

void checkParameters(Database &db, ParamValues &v)
{
    // Comes first so that the later checks see the numbers as they will be stored. A column absent
    // from the map is not added, and the rewritten texts stay in the map even when a later check
    // throws.
    for (const F &f : paramFields())
        if (f.kind == F::Kind::Number && v.contains(f.name()))
            v.insert(f.name(), storedNumberText(v.value(f.name())));
    checkTypedBoxes(v);
    const auto title = QStringLiteral("Validate");
    const auto misspelt = QStringLiteral("Valiadate");
    const QString lock = v.value(QStringLiteral("DATABLOCKDATE"));
    if (!lock.isEmpty()) {
        const QDate d = parameterDate(db, lock);
        // Both ends of the year are allowed: for 01-04-2024 to 31-03-2025, a lock date of
        // 31-03-2025 passes and 01-04-2025 is refused.
        if (d < parameterDate(db, v.value(QStringLiteral("FINYRFROM"))) || d > parameterDate(db, v.value(QStringLiteral("FINYRTO"))))
            throw Refusal(QStringLiteral(" Lock Date must be in Between Financial Year"), QString(), title);
    }
    // Looked up even when empty, unlike the account codes below, which are checked only when
    // filled.
    if (!isAccountCode(db, v.value(QStringLiteral("PROCODE"))))
        throw Refusal(QStringLiteral("Invalid PRO Code!"), QStringLiteral("PROCODE"), misspelt);

    struct AccountCheck {
        const char *column;
        const char *message;
        bool misspeltTitle;
    };
    auto failing = [&](const AccountCheck &c) {
        const QString code = v.value(QLatin1String(c.column));
        return !code.isEmpty() && !isAccountCode(db, code);
    };
    // Stands apart from the other codes because the upper-casing below must come after this check
    // and before the lookup of STAXSTAMP_CONTROL. The lambda reads the map by reference, so it
    // sees the capitals.
    const AccountCheck first{"ACOPENCHARGECODE", "Invalid Account Code!", true};
    if (failing(first))
        throw Refusal(QLatin1String(first.message), QLatin1String(first.column), misspelt);
    v.insert(QStringLiteral("STAXSTAMP_CONTROL"), v.value(QStringLiteral("STAXSTAMP_CONTROL")).toUpper());
    // The order here decides which bad code is reported when several are wrong.
    static const AccountCheck rest[] = {
        {"STAXSTAMP_CONTROL", "Invalid Code!", false},   {"TAX1CONTROL", "Invalid Account Code!", true},
        {"STAX_TAX1", "Invalid Account Code!", true},    {"TAX2CONTROL", "Invalid Account Code!", true},
        {"STAX_TAX2", "Invalid Account Code!", false},   {"TAX3CONTROL", "Invalid Account Code!", false},
        {"STAX_TAX3", "Invalid Account Code!", false},   {"TOT_CONTROLAC", "Invalid Account Code!", false},
    };
    for (const auto &c : rest)
        if (failing(c))
            throw Refusal(QLatin1String(c.message), QLatin1String(c.column), c.misspeltTitle ? misspelt : title);
    // The names are built from the prefix: a filled TAX1CONTROL requires TAX1NARR.
    for (const char *tax : {"TAX1", "TAX2"}) {
        const QString control = QLatin1String(tax) + QStringLiteral("CONTROL");
        const QString narration = QLatin1String(tax) + QStringLiteral("NARR");
        if (!v.value(control).isEmpty() && v.value(narration).isEmpty())
            throw Refusal(QStringLiteral("Narration is Missing"), narration, title);
    }
}

namespace {

// The value a box stores; none when the column is left as it is.
std::optional<QVariant> storedParameter(Database &db, const F &f, const QString &text)
{
    // Two kinds of "nothing" differ here: no value keeps the column out of the UPDATE, while a
    // value holding a null QVariant writes null.
    switch (f.save) {
    case F::Save::Text: return QVariant(text);
    case F::Save::UpperText: return QVariant(text.toUpper());
    case F::Save::TextIfNotEmpty:
        if (text.isEmpty())
            return std::nullopt;
        return QVariant(text);
    case F::Save::NumberIfNotEmpty:
        if (text.isEmpty())
            return std::nullopt;
        return QVariant::fromValue(leadingNumber(text));
    case F::Save::Date:
        // The null carries the QDate type, so the bind still says which type the column takes.
        if (text.isEmpty())
            return QVariant(QMetaType::fromType<QDate>());
        try {
            return QVariant(parameterDate(db, text));
        } catch (const db::DbError &) {
            // Rethrown with the box's caption and text, so the message tells the user which date
            // to correct.
            throw db::DbError(db::DbError::Kind::BadInput,
                              QStringLiteral("%1: \"%2\" is not a valid date").arg(QLatin1String(f.caption), text));
        }
    case F::Save::TextElseDefault: {
        const QString value = text.isEmpty() ? QString::fromLatin1(f.orElse) : text;
        if (f.kind == F::Kind::Number)
            return QVariant::fromValue(leadingNumber(value));
        return QVariant(value);
    }
    }
    return std::nullopt;
}

// A column missing from the map reads as empty text and is stored by the rule for an empty box, so
// callers pass the full set of boxes rather than just the changed ones.
void updateParameterRows(Database &db, F::Scope scope, const QString &exchange, const ParamValues &values)
{
    QStringList sets;
    QVariantList binds;
    for (const F &f : paramFields()) {
        // The company-wide columns go to every row, the chosen row among them.
        if (f.scope != scope)
            continue;
        if (const auto v = storedParameter(db, f, values.value(f.name()))) {
            // Placeholder and bound value are added together, which keeps both lists in the same
            // order; a skipped box adds neither.
            sets << f.name() + QStringLiteral(" = ?");
            binds << *v;
        }
    }
    QString sql = QStringLiteral("UPDATE {CUPARA} SET ") + sets.join(u", ");
    if (scope == F::Scope::ExchangeRow) {
        sql += QStringLiteral(" WHERE EXCHANGE = ?");
        // Bound last, because its placeholder follows those of the SET list.
        binds << exchange;
    }
    db.exec(sql, binds);
}

} // namespace

void saveParameters(Database &db, const QString &exchange, const ParamValues &values)
{
    // Runs before the transaction opens, so a badly typed box is refused without touching the
    // table.
    checkTypedBoxes(values);
    db::Transaction tx(db);
    updateParameterRows(db, F::Scope::ExchangeRow, exchange, values);
    updateParameterRows(db, F::Scope::AllRows, exchange, values);
    tx.commit();
}

} // namespace kovra::masters
