#pragma once

#include "TestDb.h"

#include "common/Session.h"
#include "core/Decimal.h"
#include "db/Clock.h"
#include "schema/Schema.h"

#include <QDate>
#include <QStringList>
#include <QTest>

#include <functional>

namespace kovra::test {

// A company with its catalogue and a session on it, as the main window
// gives one to a form.
struct UtilityCompany {
    db::ScopedClock clock{QDateTime(QDate(2024, 6, 14), QTime(10, 0))};
    TestDb t;
    Session session;

    UtilityCompany()
    {
        session.con3 = t.openAnother();
        session.user = t.owner();
        session.CompanyName = QStringLiteral("ACME BROKING");
        session.CompPrefix = QStringLiteral("ACM");
        session.LoginUser = QStringLiteral("ADMIN");
        session.FinYrFrom = QDate(2024, 4, 1);
        session.FinYrTo = QDate(2025, 3, 31);
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX")};
        session.exchange = QStringLiteral("MCX");
    }
    db::Database &db() { return t.db(); }
};

inline QVariant num(const char *text) { return text ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text))) : QVariant(); }

// The rows of a table as text, each column's value read as a decimal where it
// is one (a REAL to 15 digits), sorted: two states of a table compare as lists.
inline QStringList rowsOf(db::Database &db, const QString &select)
{
    QStringList out;
    for (auto q = db.query(select); q.next();) {
        QStringList r;
        for (int i = 0; i < q.columnCount(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                r << QStringLiteral("-");
            else if (v.typeId() == QMetaType::QDate)
                r << v.toDate().toString(Qt::ISODate);
            else if (v.typeId() == QMetaType::Double) // a REAL of SQLite, to the digits it holds
                r << Decimal::parse(QString::number(v.toDouble(), 'g', 15))->toString();
            else if (const auto d = Decimal::parse(v.toString()); d && !v.toString().isEmpty())
                r << d->toString();
            else
                r << v.toString();
        }
        out << r.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

// Runs `work` with its n-th statement failing, for n = 1, 2, ... until a
// run completes, and checks after each failed run that `state` is as it was
// before it. Returns the statements of the run that completed (0 when a
// failed run changed the state, which fails the test).
inline int failEveryStatement(db::Database &db, const std::function<void()> &work, const std::function<QStringList()> &state)
{
    for (int n = 1; n < 2000; ++n) {
        const QStringList before = state();
        db.failStatement(n);
        bool failed = false;
        try {
            work();
        } catch (const std::exception &) {
            failed = true;
        }
        db.failStatement(0);
        if (!failed)
            return n - 1;
        const QStringList after = state();
        if (after != before) {
            QTest::qFail(qPrintable(QStringLiteral("a failure at statement %1 changed the tables").arg(n)), __FILE__, __LINE__);
            return 0;
        }
    }
    QTest::qFail("the run never completed", __FILE__, __LINE__);
    return 0;
}

} // namespace kovra::test
