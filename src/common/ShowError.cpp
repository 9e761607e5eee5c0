/*
 * Turns a caught exception or a plain text into one message for the operator. A Refusal shows
 * itself; everything else is sorted by classify, from its text and its database error kind, and
 * worded by show.
 */
#include "common/ShowError.h"

#include "core/Refusal.h"
#include "db/DbError.h"

namespace kovra {

namespace {

// Holds the one opener shared by the whole program. The reference lets setDuplicateCheckOpener
// assign it and show call it; until then it is empty and tests false.
std::function<void()> &duplicateCheck()
{
    static std::function<void()> opener;
    return opener;
}

enum class Case { DataCollection, ServiceDown, Duplicate, Other };

// The order decides when several tests fit: a lost connection whose text contains "CRYSTAL" is
// reported as a data collection failure. Those words are found in any case and place, but the ORA
// codes only at the start and in capitals.
Case classify(const QString &d, db::DbError::Kind kind)
{
    // an entry the engine may not open is named in its own words, whatever its path holds
    if (kind == db::DbError::Kind::Refused)
        return Case::Other;
    const QString upper = d.toUpper();
    if (upper.contains(QLatin1String("CRYSTAL")) || upper.contains(QLatin1String("DATA NECESSARY")))
        return Case::DataCollection;
    if (kind == db::DbError::Kind::ConnectionLost || d.startsWith(QLatin1String("ORA-12500")))
        return Case::ServiceDown;
    if (kind == db::DbError::Kind::TooManyRows || d.startsWith(QLatin1String("ORA-01427")))
        return Case::Duplicate;
    return Case::Other;
}

void show(const QString &d, db::DbError::Kind kind, Messages &m)
{
    using Icon = Messages::Icon;
    switch (classify(d, kind)) {
    case Case::DataCollection:
        m.show(QStringLiteral("Error occured while collecting data!"), QStringLiteral("Error"), Icon::Information);
        break;
    case Case::ServiceDown:
        m.show(QStringLiteral("Database Service Not Started!"), QStringLiteral("Validate"), Icon::Information);
        break;
    case Case::Duplicate:
        // A clash the program found itself names the rows after the heading.
        m.show(d.startsWith(QLatin1String("Duplicate Entry Exist in Data!\n")) ? d : QStringLiteral("Duplicate Entry Exist in Data!"),
               QStringLiteral("Validate"), Icon::Information);
        // Opened only after the message call has returned.
        if (duplicateCheck())
            duplicateCheck()();
        break;
    case Case::Other:
        m.show(d, QStringLiteral("Error"), Icon::Information);
        break;
    }
}

} // namespace

void ShowError(const std::exception &error, Messages &messages)
{
    if (const auto *refusal = dynamic_cast<const Refusal *>(&error)) {
        refusal->show(messages);
        return;
    }
    if (const auto *db = dynamic_cast<const db::DbError *>(&error)) {
        show(db->text(), db->kind(), messages);
        return;
    }
    // Other exceptions carry no kind, yet their text is still sorted: one starting with
    // "ORA-01427" gets the duplicate message.
    show(QString::fromStdString(error.what()), db::DbError::Kind::Other, messages);
}

void ShowError(const QString &description, Messages &messages) { show(description, db::DbError::Kind::Other, messages); }

void setDuplicateCheckOpener(std::function<void()> opener) { duplicateCheck() = std::move(opener); }

} // namespace kovra
