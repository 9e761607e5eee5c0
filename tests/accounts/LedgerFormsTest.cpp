/*
 * Runs the client ledger and the statements window against one small ledger and checks what they
 * show, open, print, export and mail. The session fixture posts three entries for client C001, and
 * nearly every figure below follows from them. Messages, modal dialogs and outgoing mail are all
 * caught by handlers, so a test can check both the wording and the moment of a message. Several
 * checks depend on earlier steps in the same test, so the order of the steps matters.
 */
#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/VoucherLists.h"
#include "accounts/forms/ClFinLed_New.h"
#include "accounts/forms/COFINLED.h"
#include "accounts/forms/Vou_Entry.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>

#include <quazip/quazipfile.h>

#include "../report/SheetReader.h"

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace {

// C001 ends up with a debit of 250 from the released voucher, a credit of 90 from the bill and a
// debit of 5 for fees, in that date order. Rows 0, 1 and 2 of the ledger grid are these entries,
// so another entry for C001 would change the totals and the row numbers used below.
struct LedgerSession : AccountsCompany {
    Session s;
    QTemporaryDir home;
    LedgerSession()
    {
        // Has to come before any window prints or exports; the printed report is read back from
        // this folder.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        QFile batch(home.filePath(QStringLiteral("print.sh")));
        batch.open(QIODevice::WriteOnly);
        batch.write("exit 0\n");
        batch.close();
        s.con3 = t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.MachineIp = QStringLiteral("10.0.0.7");
        s.CompanyName = ctx.companyName;
        s.CompAdd1 = QStringLiteral("1 Dalal Street");
        s.CompAdd2 = QStringLiteral("Fort");
        s.CompAdd3 = QStringLiteral("Mumbai");
        s.CompAdd4 = QStringLiteral("400001");
        s.CompPrefix = ctx.compPrefix;
        s.FinYrFrom = ctx.finYrFrom;
        s.FinYrTo = ctx.finYrTo;
        s.user = t.owner();
        s.SchemaUser = t.owner();
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        s.exchange = QStringLiteral("NSE");
        // a released bank payment and a bill of C001
        const qint64 ctrl = saveNewVoucher(db(), ctx, bankPayment(),
                                           {line(QStringLiteral("C001"), QStringLiteral("250"), QString(), QStringLiteral("rent paid"),
                                                 QStringLiteral("100201"))})
                                .controlNo;
        // Saving gives back a control number, but the release starts from the key of a voucher
        // line. The lowest key under that number is the voucher's first line.
        const qint64 key = db().scalar(QStringLiteral("SELECT MIN(VOUFILE_ID) FROM {VOUFILE} WHERE CONTROLNO = ?"), {ctrl}).toLongLong();
        // The release puts the voucher into the ledger. Without it C001 would have two entries
        // instead of three.
        releaseVoucher(db(), ctx, QStringLiteral("NSE"), selectReleaseLine(db(), ctx, key), false);
        db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, VALUE_DATE, PARTY_CD, DEBIT, CREDIT, NARR, BILLNO, TRN_TYPE, "
                                 "CONTROLNO, USERID) VALUES ('NSE', '2024-04-08', '2024-04-08', 'C001', 0, 90, 'MTM profit', "
                                 "'DLYMTM/C001-0804', 'F', 77, 'BILLRUN')"));
        db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, VALUE_DATE, PARTY_CD, DEBIT, CREDIT, NARR, BILLNO, TRN_TYPE, "
                                 "CONTROLNO, USERID) VALUES ('NSE', '2024-04-09', '2024-04-09', 'C001', 5, 0, 'Fees', 'X1', 'C', 78, 'RAVI')"));
        // Has the same bill number as the ledger entry of 08-04. The bill window opened from that
        // entry shows this net amount of 90.
        db().exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, BDATE, EXCHANGE, BILLNO, NETAMT) VALUES ('C001', '2024-04-08', 'NSE', "
                                 "'DLYMTM/C001-0804', 90)"));
        db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD) VALUES ('C001', 'NSE', 'Pay')"));
    }
    // Clears the variable before the folder itself is removed, so the next test doesn't start with
    // a dead path.
    ~LedgerSession() { qunsetenv("KOVRA_HOME"); }
};

// Stops the run with the name of a control that isn't found, so the result can be used without a
// check.
template <class W = QWidget>
W *lchild(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Reads one entry of a zip file, here a part of the exported workbook. An entry that can't be
// opened gives empty bytes, not an error.
QByteArray zipEntry(const QString &zip, const QString &name)
{
    QuaZipFile f(zip, name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class LedgerFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every box of the ledger has its caption beside it (the account's name
    // stood beside the code without one).
    void everyBoxOfTheLedgerIsLabelled()
    {
        LedgerSession c;
        ClFinLed_New f(c.s);
        const QList<QLabel *> labels = f.findChildren<QLabel *>();
        // Collects the names of all boxes without a caption, so that one failure lists every one
        // of them.
        QStringList bare;
        for (const QString &name : f.kit().fieldNames()) {
            QWidget *box = f.kit().control(name);
            // Only boxes that are typed in or chosen from are checked; other controls are passed
            // over.
            if (!qobject_cast<QLineEdit *>(box) && !qobject_cast<QComboBox *>(box))
                continue;
            // A caption counts when the label names the box as its buddy and has some text. A
            // label that merely stands beside the box isn't enough.
            if (std::none_of(labels.begin(), labels.end(),
                             [box](const QLabel *l) { return l->buddy() == box && !l->text().trimmed().isEmpty(); }))
                bare << name;
        }
        QCOMPARE(bare, QStringList());
    }

    // Show, the search that filters what is on screen, the hover, the drill-down and Print.
    void clientLedgerScreen()
    {
        LedgerSession c;
        ScopedRecorder rec;
        ClFinLed_New f(c.s);
        f.show();
        QCOMPARE(f.kit().text(QStringLiteral("Combo1")), QStringLiteral("All"));
        QCOMPARE(f.kit().text(QStringLiteral("Text11")), QStringLiteral("01-04-2024"));
        lchild<QPushButton>(f, "Command2")->click();
        QCOMPARE(rec.last(), QStringLiteral("Client Code is Missing!"));
        f.kit().setText(QStringLiteral("Text1"), QStringLiteral("C001"));
        // One day before the start date of 01-04-2024, so the range runs backwards and must be
        // refused.
        f.kit().setText(QStringLiteral("Text12"), QStringLiteral("31-03-2024"));
        lchild<QPushButton>(f, "Command2")->click();
        QCOMPARE(rec.last(), QStringLiteral("Invalid Date Range!"));
        f.kit().setText(QStringLiteral("Text12"), QStringLiteral("31-03-2025"));
        rec.clear();
        lchild<QPushButton>(f, "Command2")->click();
        QVERIFY(rec.texts().isEmpty());
        // The three entries give 90 less 250 less 5, which is -165. The minus stands for a debit,
        // and the label beside the balance says so.
        QCOMPARE(f.ledger().lines.size(), 3);
        // money, and one sign: the closing balance agrees with the net balance
        // (it was "165" beside "-165")
        QCOMPARE(f.kit().text(QStringLiteral("Text10")), QStringLiteral("-165.00"));
        QCOMPARE(f.kit().text(QStringLiteral("Text15")), QStringLiteral("-165.00"));
        QCOMPARE(f.kit().as<QLineEdit>(QStringLiteral("Text15"))->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(f.findChild<QLabel *>(QStringLiteral("Label21"))->text(), QStringLiteral(" Debit"));
        // typing a search reads nothing again
        const qint64 before = c.s.db().statementCount();
        // The lower-case "mt" matches "MTM profit" in row 1 and nothing in row 0. The statement
        // count shows that the search works on the lines already loaded.
        f.kit().as<QLineEdit>(QStringLiteral("Text14"))->setText(QStringLiteral("mt"));
        QCOMPARE(c.s.db().statementCount(), before);
        // Rows are hidden and not removed, so a row number keeps pointing to the same ledger line
        // for the hover and the drill-down.
        QVERIFY(f.grid()->isRowHidden(0));
        QVERIFY(!f.grid()->isRowHidden(1));
        f.kit().as<QLineEdit>(QStringLiteral("Text14"))->clear();
        // Shows the user who posted the line, again from the loaded data: the statement count
        // stays as it was.
        f.hover(1);
        QCOMPARE(f.kit().text(QStringLiteral("Text17")), QStringLiteral("BILLRUN"));
        QCOMPARE(c.s.db().statementCount(), before);

        // the bill behind a line
        QString billTitle, billNet;
        // Answers modal dialogs until the end of the test and keeps the bill's title and net
        // amount, since the dialog is closed by the time the checks run.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            if (auto *bill = qobject_cast<clfinled_MTMEXP *>(&d)) {
                billTitle = bill->windowTitle();
                billNet = bill->kit().text(QStringLiteral("Text10"));
            }
            return int(QDialog::Accepted);
        });
        // Column 3 is the bill number, the one column used here to open something. Row 1 is the
        // bill entry and leads to the bill window.
        f.drill(1, 3);
        QCOMPARE(billTitle, QStringLiteral("Client MTM/Difference Bill"));
        QCOMPARE(billNet, QStringLiteral("90.00"));
        // the voucher behind a line
        f.drill(0, 3);
        // The voucher window isn't modal, so the runner never sees it and it has to be fetched as
        // the existing instance.
        Vou_Entry *v = Vou_Entry::existing();
        QVERIFY(v);
        QVERIFY(v->DrillFromFin);
        QCOMPARE(v->kit().text(QStringLiteral("Text2")), QStringLiteral("BPV1-0504"));
        v->close();
        // Waits, because the window may go only after further events have run. It must be gone
        // before the next check, which expects that no voucher window exists.
        QTRY_VERIFY(!Vou_Entry::existing());
        // a click off the bill number opens nothing
        f.drill(0, 2);
        QVERIFY(!Vou_Entry::existing());

        // Print and Export take the filters Show used, every time
        f.kit().setText(QStringLiteral("Combo2"), QStringLiteral("Voucher All"));
        lchild<QPushButton>(f, "Command2")->click();
        // Changes the client without clicking Show. The printout must still hold the voucher of
        // C001, because it follows the filters of the last Show and not the boxes.
        f.kit().setText(QStringLiteral("Text1"), QStringLiteral("C002"));
        // Prints twice, since the first printout could itself disturb the filters that were kept.
        for (int i = 0; i < 2; ++i) {
            lchild<QPushButton>(f, "Command4")->click();
            QFile out(c.home.filePath(QStringLiteral("report.txt")));
            QVERIFY(out.open(QIODevice::ReadOnly));
            const QString text = QString::fromLatin1(out.readAll());
            QVERIFY(text.contains(QLatin1String("BPV1-0504")));
            QVERIFY(!text.contains(QLatin1String("DLYMTM")));
        }
        // A message box waits for the user, and an open transaction would keep its locks all that
        // time. So no message may appear inside one.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // The statement grid and its exports; a failed mail is reported, not a success.
    void statementsScreen()
    {
        LedgerSession c;
        ScopedRecorder rec;
        COFINLED f(c.s);
        f.kit().setText(QStringLiteral("Text3"), QStringLiteral("01-04-2024"));
        f.kit().setText(QStringLiteral("Text4"), QStringLiteral("30-04-2024"));
        // The same code in both boxes limits the statement to one client. Both are emptied later,
        // which takes in all of them.
        f.kit().setText(QStringLiteral("Text1"), QStringLiteral("C001"));
        f.kit().setText(QStringLiteral("Text2"), QStringLiteral("C001"));
        FinledGrid grid(c.s);
        // The grid is filled straight from the window's arguments, with no click on the way.
        grid.showStatements(f.args());
        const QString csv = grid.exportCsv();
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QFileInfo(csv).fileName(), QStringLiteral("FinLedger.csv"));
        compareGolden(QString::fromUtf8(file.readAll()), QStringLiteral("FinLedger.csv"));
        // The reader asks for the parts of the workbook by name, and each request exports the
        // workbook again. The export must therefore give the same content each time.
        const Sheet sheet = readSheet([&](const QString &e) { return zipEntry(grid.exportWorkbook(), e); });
        QCOMPARE(sheet.at(0, 0), QStringLiteral("Kovra Test Brokers Ltd"));
        QCOMPARE(sheet.at(2, 0), QStringLiteral("Client Financial Ledger :01-04-2024 To 30-04-2024"));
        QCOMPARE(sheet.at(5, 0), QStringLiteral("Client:  C001   Asha Traders"));
        QCOMPARE(sheet.at(7, 4), QStringLiteral("250"));
        // The debit total: 250 for the payment and 5 for the fees.
        QCOMPARE(sheet.at(10, 4), QStringLiteral("255"));

        f.kit().setText(QStringLiteral("Text1"), QString());
        f.kit().setText(QStringLiteral("Text2"), QString());
        c.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'asha@client.test' WHERE PAR_CODE = 'C001'"));
        c.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'bank@client.test' WHERE PAR_CODE = 'HDFC01'"));
        f.kit().setChecked(QStringLiteral("Check3"), true);
        int sent = 0;
        // Takes the place of the real mail sending. The bank's address fails with an error and any
        // other is counted as sent.
        f.setMailSender([&](const MailMessage &m) {
            if (m.to.first().startsWith(QLatin1String("bank")))
                throw MailError(QStringLiteral("550 mailbox unavailable"));
            ++sent;
        });
        rec.clear();
        lchild<QPushButton>(f, "Command3")->click();
        // The failure for HDFC01 doesn't keep the mail to C001 from going out.
        QCOMPARE(sent, 1);
        QVERIFY(!rec.texts().contains(QStringLiteral("Financial Ledger Emailed to Clients Successfully")));
        // The report names the account together with the mail server's own answer, so the user can
        // tell which client got nothing and why.
        QVERIFY(rec.last().contains(QLatin1String("HDFC01: 550 mailbox unavailable")));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }
};

KOVRA_TEST(LedgerFormsTest)

#include "LedgerFormsTest.moc"
