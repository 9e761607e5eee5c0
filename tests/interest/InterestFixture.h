/*
 * Builds the small brokerage company the interest tests share and gives them short ways to add
 * data, calculate and read results. The constructor creates the schema and the master rows; a test
 * then adds ledger lines, cycles or fixed terms, passes inputs() to calculate(), and hands the run
 * number it gets back to days(). rows() turns a query's result into plain strings that compare the
 * same on both databases. LinkedSchema adds a second database, and the golden-file helpers compare
 * printed reports.
 */
#pragma once

#include "TestDb.h"

#include "core/Decimal.h"
#include "db/Clock.h"
#include "db/Dialect.h"
#include "interest/InterestCalc.h"
#include "schema/Schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace kovra::test {

// A company for the interest: NSE's parameters for 2017-18 (its own state
// 27, service tax account STAX01), GST of 9 + 9 % or 18 % from 01-07-2017,
// the interest income account INT01 and the GST heads of state 27, clients
// A101 (state 27), B202 (state 29) and C303 (a union territory, 04, dealt
// from branch CH of state 04), and the user RAVI.
struct InterestCompany {
    // The first member, so the database is open before the constructor's body runs and is closed
    // last.
    TestDb t;

    InterestCompany()
    {
        // Creates the tables, so it has to come before the first insert.
        schema::upgrade(t.db());
        db::Database &db = t.db();
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, FINYRFROM, FINYRTO, DEF_STCODE, STAXCD, NEWSTAXDATE, STAXPER, "
                               "STAXPER_OLD) VALUES ('NSE', 'Kovra Test Brokers Ltd', ?, ?, '27', 'STAX01', ?, 0, 0)"),
                {QDate(2017, 4, 1), QDate(2018, 3, 31), QDate(2017, 4, 1)});
        db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('RAVI')"));
        // The rates begin on 1 July 2017, so a day before that finds no GST row. Within a state 9
        // + 9 makes the same 18 % as IGST charges across states.
        for (const auto &[type, per] : {std::pair("CGST", 9), std::pair("SGST", 9), std::pair("IGST", 18), std::pair("UTT", 9)})
            db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', ?, ?, ?, ?)"),
                    {QString::fromLatin1(type), QDate(2017, 7, 1), QDate(2050, 12, 31), per});
        db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, STCODE, NAME) VALUES ('HO', '27', 'Head Office'), "
                               "('CH', '04', 'Chandigarh')"));
        // State 04 is marked as a union territory, which is what makes C303 a case for UTT rather
        // than SGST.
        db.exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, STATEID, NAME, UT) VALUES ('MH', '27', 'Maharashtra', 'N'), ('KA', '29', 'Karnataka', 'N'), "
                               "('CH', '04', 'Chandigarh', 'Y')"));
        client(QStringLiteral("A101"), QStringLiteral("RAM"), QStringLiteral("27"), QStringLiteral("HO"));
        client(QStringLiteral("B202"), QStringLiteral("SITA"), QStringLiteral("29"), QStringLiteral("HO"));
        client(QStringLiteral("C303"), QStringLiteral("GOPAL"), QStringLiteral("04"), QStringLiteral("CH"));
        // Each code doubles as part of the name, as in "Head INT01". State 04 has heads of its own
        // beside those of state 27, since C303's branch is there.
        for (const char *head : {"INT01", "STAX01", "CGST-27", "SGST-27", "IGST-27", "CGST-04", "UTT-04", "IGST-04", "SGST-04"})
            account(QString::fromLatin1(head), QStringLiteral("Head ") + QString::fromLatin1(head), QStringLiteral("Income"));
    }

    db::Database &db() { return t.db(); }

    // The group here goes into GROUPCODE, the accounting group. It is not the GROUPCLIENT column
    // by which the commodity tests group clients.
    void client(const QString &code, const QString &name, const QString &state, const QString &branch,
                const QString &group = QStringLiteral("Sundry Debtors/Creditors"))
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GROUPCODE, GROUPLEVEL1, GSTSTATECODE, BRANCHIND) "
                               "VALUES (?, ?, ?, 'Sundry Debtors', ?, ?)"),
                {code, name, group, state, branch});
    }

    // An account has no state and no branch, unlike a client. Without a top group the group itself
    // is written at both levels.
    void account(const QString &code, const QString &name, const QString &group, const QString &top = QString())
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GROUPCODE, GROUPLEVEL1) VALUES (?, ?, ?, ?)"),
                {code, name, group, top.isEmpty() ? group : top});
    }

    // A ledger line; a debit as "5000", a credit as "-2000".
    void ledger(const QString &code, const QDate &day, const QString &amount, const QString &bill = QStringLiteral("DLYMTM"),
                const QString &scrip = QString(), const QString &exchange = QStringLiteral("NSE"))
    {
        // The sign picks the column, and the amount is stored there without it: "5000" gives DEBIT
        // 5000 and CREDIT 0, "-2000" gives DEBIT 0 and CREDIT 2000.
        const Decimal a = Decimal::fromString(amount);
        t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, DEBIT, CREDIT, BILLNO, EXCHANGE, SCRIPCD, TRN_TYPE) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, 'F')"),
                {code, day, QVariant::fromValue(a > Decimal() ? a : Decimal()), QVariant::fromValue(a < Decimal() ? -a : Decimal()),
                 bill, exchange, scrip});
    }

    // Writes a client's own terms for NSE. An empty string is stored as NULL and "0" as a real
    // zero, so a test can tell a term that is not set from one set to nothing.
    void fixes(const QString &code, const QString &intmin, const QString &amount = QString(), const QString &amountPer = QString())
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (EXCHANGE, PARTY_CD, INTMIN, INTAMT, INTAMTPER) VALUES ('NSE', ?, ?, ?, ?)"),
                {code, intmin.isEmpty() ? QVariant() : QVariant::fromValue(Decimal::fromString(intmin)),
                 amount.isEmpty() ? QVariant() : QVariant::fromValue(Decimal::fromString(amount)),
                 amountPer.isEmpty() ? QVariant() : QVariant::fromValue(Decimal::fromString(amountPer))});
    }

    void cycle(const QString &no, const QDate &from, const QDate &to)
    {
        t->exec(QStringLiteral("INSERT INTO {INTCYCLE} (CYCLENO, PERIODFROM, PERIODTO) VALUES (?, ?, ?)"), {no, from, to});
    }

    // Gives each row as one string with its cells joined by "|". A null is "-", a date is day and
    // month without the year, and a number has one decimal form. A row of 2017-07-01, null and
    // 10.5 reads "01-07|-|10.5".
    QStringList rows(const QString &sql, const QVariantList &binds = {})
    {
        QStringList out;
        for (auto q = t->query(sql, binds); q.next();) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                const QString text = v.toString();
                // The order of these tests matters. A null has an empty text and must be caught
                // first; a date or timestamp is known by its dashes at positions 4 and 7. What
                // still reads as a number goes through Decimal, since the databases may write the
                // same value differently; a code made of digits takes that path too.
                if (v.isNull())
                    cells << QStringLiteral("-");
                else if (text.size() >= 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-'))
                    cells << QDate::fromString(text.left(10), Qt::ISODate).toString(QStringLiteral("dd-MM"));
                else if (Decimal::parse(text))
                    cells << q.decimal(i).toString();
                else
                    cells << text;
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // The run's rows day by day, as the reports read them.
    QStringList days(qint64 run, const QString &columns, const QString &order = QStringLiteral("DT"))
    {
        // The inner query takes the run twice, hence the two binds. The columns and the order are
        // put in as SQL text. Rows with the same DT have no fixed order, so a test with several
        // clients should pass a fuller one. The three texts go in with one arg() call, so a
        // percent sign in the inner SQL is not taken for a place marker.
        return rows(QStringLiteral("SELECT %1 FROM (%2) x ORDER BY %3").arg(columns, interest::dailyInterestSql(t.db()), order), {run, run});
    }

    // Dates and rate stay text, as a user would type them, so that checkInterest() has to read
    // them.
    static interest::InterestInputs inputs(const QString &from, const QString &to, const QString &rate = QStringLiteral("10"))
    {
        interest::InterestInputs in;
        in.dateFrom = from;
        in.dateTo = to;
        in.rate = rate;
        in.user = QStringLiteral("RAVI");
        return in;
    }

    qint64 calculate(const interest::InterestInputs &in)
    {
        // The inputs pass through the check first and the calculation gets what the check returns.
        // The number returned here is the one days() expects.
        return interest::calculateInterest(t.db(), interest::checkInterest(t.db(), in)).run;
    }
};

// Another segment's database under a link: a schema of its own on
// PostgreSQL (dropped at the end), an attached file on SQLite.
struct LinkedSchema {
    // A reference, so the TestDb must outlive this object: the destructor still runs a statement
    // through it.
    TestDb &t;
    QString link;
    LinkedSchema(TestDb &db, const QString &name) : t(db), link(name)
    {
        if (TestDb::onPostgres()) {
            // Clears a schema left by a run that ended before its destructor, which would make the
            // CREATE fail.
            t->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(t->schemaOf(link)));
            t->exec(QStringLiteral("CREATE SCHEMA %1").arg(t->schemaOf(link)));
        } else {
            // The file lies in the test database's own folder, so the destructor has nothing to
            // drop on SQLite.
            t->attachOwner(link, QDir(t.folder()).filePath(link.toLower() + QStringLiteral(".db")));
        }
    }
    ~LinkedSchema()
    {
        if (TestDb::onPostgres())
            t->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(t->schemaOf(link)));
    }
    // The opening brace is added here and the closing one must be in the argument: "NAME} (COL
    // type)".
    void create(const QString &tableAndColumns) { t->exec(QStringLiteral("CREATE TABLE {") + tableAndColumns); }
};

inline QString interestFixture(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    // Without the variable the folder is found from this header's own path, so the tests then need
    // the source tree where it was compiled.
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("interest/") + name);
}

// Compares a text with its golden file (KOVRA_WRITE_GOLDEN=1 writes it instead).
inline void compareInterestGolden(const QString &text, const QString &name)
{
    // The checks in this helper return from the helper alone. After a mismatch the test is marked
    // as failed, but its caller runs on.
    const QString path = interestFixture(name);
    // Being set is enough, whatever the value, even 0. The file is then replaced and nothing is
    // compared.
    if (qEnvironmentVariableIsSet("KOVRA_WRITE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return;
    }
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    const QString golden = QString::fromUtf8(f.readAll());
    if (golden != text) {
        const QStringList a = text.split(QLatin1Char('\n')), b = golden.split(QLatin1Char('\n'));
        // Looks for the first line that differs, so the failure shows that line and not two whole
        // reports. value() gives an empty string past the end, so texts of different lengths can
        // be walked together.
        for (int i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i)) {
                QCOMPARE(a.value(i), b.value(i));
                break;
            }
        // Reached when the lines agree but the texts do not, as with "a" against "a" and a line
        // break: the missing last line counts as empty above, and this comparison still fails.
        QCOMPARE(text, golden);
    }
}

} // namespace kovra::test
