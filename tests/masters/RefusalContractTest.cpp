/*
 * Checks that a refused form action shows exactly one message and leaves no transaction open. A
 * table of cases gives the form, its box values, the button and the expected message, and the data
 * function turns each entry into a test row. The test sets up a new company for the row, fills the
 * form, presses the button, then reads the recorder and the transaction counters. Another refusal
 * is covered by adding an entry to the table.
 */
#include "ClientFixture.h"
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/forms/Holiday.h"
#include "masters/forms/PARAM1.h"
#include "masters/forms/PartymstNew.h"
#include "masters/forms/SymbolMst.h"
#include "masters/forms/contspec.h"
#include "masters/forms/expupdate.h"

#include "db/Database.h"
#include "schema/Schema.h"

#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace kovra;
using namespace kovra::masters;
using test::setBox;

namespace refusalcontracttest {

// One refusal of one form: how the form is filled, which button is pressed,
// and what the operator is told.
struct Case {
    // Creates the form on the heap, and the caller takes ownership. Because it is a function, the
    // table can be built without constructing a widget.
    std::function<QWidget *(Session &)> make;
    QStringList boxes; // name=value
    QString button;
    QString message;
};

// Built on the first call and kept for the whole run, so references into it stay valid. QMap sorts
// by key, so the rows run in alphabetical order, not as written.
QMap<QString, Case> &cases()
{
    static QMap<QString, Case> c = {
        {"client without a name", {[](Session &s) { return new PartymstNew(s); }, {"Text1=C009"}, "Command2", "Client Name is Mandatory"}},
        {"client in an unknown branch",
         {[](Session &s) { return new PartymstNew(s); }, {"Text1=C009", "Text2=ASHA", "Text12=B77"}, "Command2", "Invalid Branch Code B77"}},
        {"client with text as net worth",
         {[](Session &s) { return new PartymstNew(s); }, {"Text1=C009", "Text2=ASHA", "Text51=lots"}, "Command2",
          "Invalid value for Net Worth (In Rs.): \"lots\""}},
        {"parameters with stamp duty too large for its column",
         {[](Session &s) { return new PARAM1(s); }, {"STAMPDUTYPER=123456789012345%"}, "Command1", "Invalid value for Stamp Duty %!"}},
        {"contract with a negative lot",
         {[](Session &s) { return new contspec(s); }, {"Text1=USDINR", "Text2=26-12-2026", "Text3=-10"}, "Command1",
          "Invalid Multiplier!"}},
        {"holiday without a reason", {[](Session &s) { return new Holiday(s); }, {"Text2="}, "Command1", "Reason for Holiday is Missing!"}},
        {"symbol without an index", {[](Session &s) { return new SymbolMst(s); }, {"Text1=USDINR"}, "Command1", "Index is Missing!"}},
        {"expiry change without an index",
         {[](Session &s) { return new expupdate(s); }, {"Combo2=", "Text1=28-11-2026", "Text2=27-11-2026"}, "Command1", "Index is Missing!"}},
    };
    return c;
}

class RefusalContractTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aRefusalLeavesNoTransactionAndIsNeverShownInsideOne_data()
    {
        QTest::addColumn<QString>("name");
        for (auto it = cases().cbegin(); it != cases().cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }
    void aRefusalLeavesNoTransactionAndIsNeverShownInsideOne()
    {
        QFETCH(QString, name);
        // The non-const operator[] would add an empty case for an unknown name; the names come
        // from this same map, so each is found.
        const Case &c = cases()[name];
        struct Company {
            test::TestDb t;
            Session session;
        } company;
        schema::upgrade(company.t.db());
        company.session.con3 = company.t.openAnother();
        company.session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE")};
        company.session.exchange = QStringLiteral("NSE");
        company.t->exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, ACOPENCHARGEYN, INTCODE) VALUES ('HO', 'N', 'INT1')"));
        company.t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, PROCODE) VALUES ('NSE', 'PRO1')"));
        company.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('PRO1', 'PRO'), ('INT1', 'INTRODUCER')"));
        ScopedRecorder rec;
        // Declared after company, so the form is destroyed while its session still exists.
        std::unique_ptr<QWidget> form(c.make(company.session));
        // The unique_ptr owns the form; if closing it also deleted it, it would be freed twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        // Only the first "=" separates name from value: "Text2=" gives an empty value that blanks
        // the box, and a value may itself contain "=".
        for (const QString &box : c.boxes)
            setBox(*form, box.section(u'=', 0, 0), box.section(u'=', 1));
        // Drops what was reported while the form was built and filled, so the list below holds
        // only what the button caused.
        rec.clear();
        test::control<QPushButton>(*form, c.button)->click();
        QCOMPARE(rec.texts(), QStringList{c.message});
        QCOMPARE(rec.shownInsideTransaction(), QStringList());
        QCOMPARE(company.session.db().transactionDepth(), 0);
        // A static count, not tied to the session's connection as the depth above is.
        QCOMPARE(db::Database::openTransactions(), 0);
    }
};

KOVRA_TEST(RefusalContractTest)

} // namespace refusalcontracttest

#include "RefusalContractTest.moc"
