/*
 * Checks the contract import form: the file name it proposes, a successful import, and an import
 * that meets a bad line. The exchange and date settle the proposed path, and the user can type
 * over it before importing. The import is all or nothing, so the last test counts the contracts as
 * well as reading the message.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/forms/contimp.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;
using test::boxText;
using test::setBox;

namespace contimptest {

class contimpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultFileFollowsExchangeAndDate()
    {
        test::MastersCompany c;
        // NCDEX alone gets a folder, so the names proposed for MCX and NSE start with a bare "/".
        c.t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FOLDERS) VALUES ('NCDEX', '/data/ncdex')"));
        c.session.exchanges << QStringLiteral("NCDEX");
        contimp form(c.session);
        setBox(form, "Combo1", "MCX");
        QCOMPARE(boxText(form, "Text2"), QStringLiteral("/ContractMaster.csv"));
        setBox(form, "Combo1", "NSE");
        QCOMPARE(boxText(form, "Text2"), QStringLiteral("/ContractMaster.csv"));
        setBox(form, "Text1", "02-05-2013");
        setBox(form, "Combo1", "NCDEX");
        // The date is part of the NCDEX name without its dashes: 02-05-2013 becomes 02052013.
        QCOMPARE(boxText(form, "Text2"), QStringLiteral("/data/ncdex/NCDEX_CN01_02052013.CSV"));
    }

    void importsAndReports()
    {
        test::MastersCompany c;
        ScopedRecorder rec;
        contimp form(c.session);
        setBox(form, "Combo1", "BSE");
        test::control<QCheckBox>(form, "Check1")->setChecked(true);
        setBox(form, "Text1", "15-12-2026");
        // Clears the proposed path, so the import is refused for want of a file.
        setBox(form, "Text2", "");
        test::control<QPushButton>(form, "Command2")->click();
        QCOMPARE(rec.last(), QStringLiteral("Specify the file to import."));
        setBox(form, "Text2", test::mastersFixture("X_CN01_BSE_15122026_1.CSV"));
        test::control<QPushButton>(form, "Command2")->click();
        QCOMPARE(rec.last(), QStringLiteral("File Successfully Imported"));
        QCOMPARE(boxText(form, "Text3"), QStringLiteral("3"));
        // The form reports 3 while six contract rows are stored, so the two figures are separate
        // and need not agree.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS}")).toInt(), 6);
    }

    // A bad line used to stop the import with the lines before it kept.
    void badLineKeepsNothingAndSaysWhere()
    {
        test::MastersCompany c;
        ScopedRecorder rec;
        contimp form(c.session);
        setBox(form, "Combo1", "NSE");
        setBox(form, "Text1", "15-12-2026");
        const QByteArray content = test::readFile(test::mastersFixture("nse_contracts.csv")) + "110,FUTCUR\n";
        setBox(form, "Text2", test::writeFile(c.t.folder(), "nse.csv", content));
        test::control<QPushButton>(form, "Command2")->click();
        QCOMPARE(rec.last(), QStringLiteral("Line 10 of the file: the line has 2 fields, the NSE layout needs at least 4.\n"
                                            "Nothing was imported."));
        // The form's count goes to 0 along with the table, so it does not report lines that were
        // read and then dropped.
        QCOMPARE(boxText(form, "Text3"), QStringLiteral("0"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS}")).toInt(), 0);
    }
};

KOVRA_TEST(contimpTest)

} // namespace contimptest

#include "contimpTest.moc"
