#include "NotesFixture.h"
#include "TestMain.h"

#include "contractnotes/ContractNumbering.h"
#include "contractnotes/CustodianNotes.h"
#include "contractnotes/CustodianReports.h"
#include "core/Refusal.h"

#include <QDir>
#include <QFile>

using namespace kovra;
using namespace kovra::contractnotes;
using namespace kovra::test;

namespace {

// The custodial trades of the fixture's day: A001 buys the June future twice
// (one contract side) and sells the option; B002, whose name has a comma,
// sells the June future. Each trade has its charge row.
void custodialDay(NotesDay &d)
{
    const QString table = QStringLiteral("CUCTRNMAST");
    d.trade("A001", "11", "2", "83.30", "0", d.expiry, "FUTCURUSDINR26JUN2025", 6001, "10:00:00", "FUTCUR", "0", table);
    d.trade("A001", "11", "1", "83.40", "0", d.expiry, "FUTCURUSDINR26JUN2025", 6002, "10:05:00", "FUTCUR", "0", table);
    d.trade("A001", "11", "-4", "0.25", "0", d.expiry, "OPTCURUSDINR26JUN2025", 6003, "10:06:00", "OPTCUR", "83", table);
    d.trade("B002", "11", "-5", "83.40", "0", d.expiry, "FUTCURUSDINR26JUN2025", 6004, "11:00:00", "FUTCUR", "0", table);
    auto charge = [&](const char *client, const char *contract, const char *option, const char *strike, const char *side,
                      const char *qty, const char *rate, const char *brok, const char *trxn) {
        d.db().exec(QStringLiteral("INSERT INTO {CUST_CUCHARGES} (EXCHANGE, TRADE_DATE, CLIENTCD, CONTNAME, OPTIONTYPE, STRIKEPRICE, "
                                   "BSFLAG, CUST_QTY, MKTRATE, TURNOVER, BROK, STAX, DEBIT, CUST_TRXN, CUST_SEBI, CUST_STAMP, "
                                   "CGST, SGST) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 0.01, 0.02, 0.09, 0.09)"),
                    {d.exchange, d.day, QString::fromLatin1(client), QString::fromLatin1(contract), QString::fromLatin1(option),
                     money(strike), QString::fromLatin1(side), money(qty), money(rate),
                     QVariant::fromValue(Decimal::fromString(QString::fromLatin1(qty)) * Decimal::fromString(QString::fromLatin1(rate))),
                     money(brok), money(brok), money(trxn)});
    };
    charge("A001", "FUTCURUSDINR26JUN2025", "FX", "0", "BUY", "2000", "83.30", "1.00", "0.50");
    charge("A001", "FUTCURUSDINR26JUN2025", "FX", "0", "BUY", "1000", "83.40", "0.50", "0.25");
    charge("A001", "OPTCURUSDINR26JUN2025", "CE", "83", "SELL", "4000", "0.25", "2.00", "0.10");
    charge("B002", "FUTCURUSDINR26JUN2025", "FX", "0", "SELL", "5000", "83.40", "3.00", "1.00");
}

QByteArray custodianFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class CustodianNotesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each contract side of a client-day gets one number of the exchange's
    // series and the client one GST bill number of its branch's state; a second
    // run numbers nothing.
    void numbersEachContractSideOnce()
    {
        NotesDay d;
        custodialDay(d);
        QCOMPARE(NumberCustodianNotes(d.db(), d.exchange, d.day, QString()), 3);
        QCOMPARE(NumberCustodianNotes(d.db(), d.exchange, d.day, QString()), 0);
        QStringList got;
        auto q = d.db().query(QStringLiteral("SELECT PARTY_CD, CONTNO, BSFLAG, GSTBILLNO FROM {CUCPARTYCONT} ORDER BY CONTSLNO"));
        while (q.next())
            got << QStringList{q.text(0), q.text(1), q.text(2), q.text(3)}.join(QLatin1Char('|'));
        QCOMPARE(got, (QStringList{QStringLiteral("A001|NSE/1|BUY|CX27/JUN25/1"), QStringLiteral("A001|NSE/2|SELL|CX27/JUN25/1"),
                                   QStringLiteral("B002|NSE/3|SELL|CX29/JUN25/1")}));
        QCOMPARE(LastCustodianNoteText(d.db(), d.exchange), QStringLiteral("Last Contract Note No .NSE/3 Date : 16-06-2025"));
        QCOMPARE(NextCustodianSerial(d.db(), d.exchange, d.day), qint64(4));
    }

    // The CSV: a line per contract side with its charges summed once, the
    // client's name with a comma quoted; no file for a client without charges.
    void csvQuotesAndGroupsBySide()
    {
        NotesDay d;
        custodialDay(d);
        NumberCustodianNotes(d.db(), d.exchange, d.day, QString());
        const QString a = QDir(d.t.folder()).filePath(QStringLiteral("a.csv"));
        QCOMPARE(ExportCustodianChargesCsv(d.db(), d.exchange, d.day, QStringLiteral("A001"), a), 2);
        const QList<QByteArray> lines = custodianFile(a).split('\n');
        QCOMPARE(lines.at(0).trimmed(), kCustodianCsvHeader.toLatin1());
        QVERIFY2(lines.at(1).startsWith("A001,\"Asha \"\"A&B\"\" <Traders>\",16-06-2025,FUTCURUSDINR26JUN2025,0,FX,BUY,3000,"),
                 lines.at(1).constData());
        QVERIFY2(lines.at(1).contains(",1.5,0.75,0.02,"), lines.at(1).constData());
        QVERIFY2(lines.at(1).trimmed().endsWith(",NSE/1,0.04"), lines.at(1).constData());
        const QString b = QDir(d.t.folder()).filePath(QStringLiteral("b.csv"));
        QCOMPARE(ExportCustodianChargesCsv(d.db(), d.exchange, d.day, QStringLiteral("B002"), b), 1);
        QVERIFY(custodianFile(b).contains("\r\nB002,\"Bhavna Exports, Pune\",16-06-2025,"));
        const QString none = QDir(d.t.folder()).filePath(QStringLiteral("none.csv"));
        QCOMPARE(ExportCustodianChargesCsv(d.db(), d.exchange, d.posting, QStringLiteral("A001"), none), 0);
        QVERIFY(!QFile::exists(none));

        // the grid and the report carry the side once too
        QCOMPARE(CustodianChargesGrid(d.db(), d.exchange, d.day, QStringLiteral("A001")).size(), 2);
    }

    // The run writes one escaped, parseable note per contract number, or one
    // per client-day with every contract.
    void runWritesParseableNotes()
    {
        NotesDay d;
        custodialDay(d);
        NumberCustodianNotes(d.db(), d.exchange, d.day, QString());
        CustodianRunRequest r;
        r.exchange = d.exchange;
        r.from = r.to = d.day;
        r.baseFolder = QDir(d.t.folder()).filePath(QStringLiteral("cust"));
        r.logPath = QDir(d.t.folder()).filePath(QStringLiteral("currency_cust.log"));
        NoteRunResult result = RunCustodianNotes(d.db(), r);
        QCOMPARE(result.generated, 3);
        for (const WrittenNote &n : result.notes) {
            const QByteArray page = custodianFile(n.path);
            QVERIFY2(parseError(page).isEmpty(), qPrintable(n.path + QLatin1Char(' ') + parseError(page)));
            QVERIFY(!page.contains("<Traders>"));
        }
        QVERIFY(result.notes.at(0).path.endsWith(QStringLiteral("CUCN_CUST_A001_16062025_NSE_1.html")));
        QVERIFY(custodianFile(result.notes.at(0).path).contains("Asha &quot;A&amp;B&quot; &lt;Traders&gt;"));

        r.allContracts = true;
        r.client = QStringLiteral(" B002 ");
        result = RunCustodianNotes(d.db(), r);
        QCOMPARE(result.generated, 1);
        QVERIFY(result.notes.at(0).path.endsWith(QStringLiteral("CUCN_CUST_B002_16062025_NSE.html")));
        QVERIFY(parseError(custodianFile(result.notes.at(0).path)).isEmpty());

        // refused before anything is written
        for (auto bad : {+[](CustodianRunRequest &x) { x.to = x.from.addDays(-1); },
                         +[](CustodianRunRequest &x) { x.exchange = QStringLiteral("USE"); },
                         +[](CustodianRunRequest &x) { x.client = QStringLiteral("NOBODY"); },
                         +[](CustodianRunRequest &x) { x.baseFolder = QStringLiteral(" "); }}) {
            CustodianRunRequest x = r;
            x.baseFolder = QDir(d.t.folder()).filePath(QStringLiteral("refused"));
            bad(x);
            QVERIFY_THROWS_EXCEPTION(Refusal, RunCustodianNotes(d.db(), x));
            QVERIFY(!QDir(QDir(d.t.folder()).filePath(QStringLiteral("refused"))).exists());
        }
    }
};

KOVRA_TEST(CustodianNotesTest)
#include "CustodianNotesTest.moc"
