#pragma once

#include "TestDb.h"

#include "core/Decimal.h"
#include "db/SchemaRunner.h"
#include "schema/Schema.h"

#include <QDate>

namespace kovra::test {

// A company with the shared tables (the full catalogue: nothing to do on a
// TestDb), and small writers of the rows the shared procedures read.
inline void prepareCommon(TestDb &t) { db::ensureSchema(t.db(), schema::fullCatalogue()); }

inline void addParty(TestDb &t, const QString &code, const QString &name, const QString &branch = QString())
{
    t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND) VALUES (?, ?, ?)"), {code, name, branch});
}

inline void addExchange(TestDb &t, const QString &exchange)
{
    t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES (?)"), {exchange});
}

// An amount, or NULL for nullptr.
inline QVariant money(const char *text)
{
    return text ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text))) : QVariant();
}

// One ledger entry.
inline void addEntry(TestDb &t, const QString &party, const QDate &date, const char *debit, const char *credit,
                     const QString &exchange = QStringLiteral("NSE"), const QString &narr = QStringLiteral("entry"),
                     const QString &billno = QString(), const QString &flag = QString(), const QString &type = QString())
{
    t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, DEBIT, CREDIT, EXCHANGE, NARR, BILLNO, TRN_FLAG, TRN_TYPE) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {party, date, money(debit), money(credit), exchange, narr, billno, flag, type});
}

} // namespace kovra::test
