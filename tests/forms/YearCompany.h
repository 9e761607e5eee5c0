/*
 * Sets up a database with its schema and one company row, then a session whose company name, year
 * and exchange agree with that row. The upgrade has to come before the insert, which needs the
 * table. The session is declared after the database, so it is destroyed first.
 */
#pragma once

#include "TestDb.h"

#include "common/Session.h"
#include "schema/Schema.h"

#include <QDate>

namespace kovra::test {

// A company of the year 2025-26 on NSE and MCX, its session logged in as
// ADMIN on NSE.
struct YearCompany {
    TestDb t;
    Session session;
    YearCompany()
    {
        schema::upgrade(t.db());
        // The row is for NSE; MCX is only listed in the session.
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, FINYRFROM, FINYRTO) VALUES ('NSE', 'ACME BROKING', ?, ?)"),
                {QDate(2025, 4, 1), QDate(2026, 3, 31)});
        session.con3 = t.openAnother();
        session.user = session.SchemaUser = t.owner();
        session.CompanyName = QStringLiteral("ACME BROKING");
        session.CompPrefix = QStringLiteral("ACM");
        session.LoginUser = QStringLiteral("ADMIN");
        session.UserRecordId = QStringLiteral("00");
        session.FinYrFrom = QDate(2025, 4, 1);
        session.FinYrTo = QDate(2026, 3, 31);
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX")};
        session.exchange = QStringLiteral("NSE");
    }
};

} // namespace kovra::test
