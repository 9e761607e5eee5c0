/*
 * Opens the voucher list and the voucher grid from their menu items and checks what each shows
 * against a small set of saved vouchers. A fixture builds the company, its session and two
 * vouchers, one released and one left unposted; the tests then fill in the controls, click the
 * buttons and read back the grid rows. Messages go to a recorder that must exist before the form
 * is used, so that an unexpected one fails the test. A picked list line is followed on to the
 * entry screen it opens, while the grid test counts the stored rows before and after to show that
 * nothing was written.
 */
#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/VoucherLists.h"
#include "accounts/forms/VoucherListForms.h"
#include "accounts/forms/Vou_Entry.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace voucherlistformstest {

// Owns both the database and the session, so a form opened on the session must not outlive it; the
// tests declare it before their forms, which are therefore destroyed first.
struct ListBooks : AccountsCompany {
    Session s;
    ListBooks()
    {
        s.con3 = t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.MachineIp = QStringLiteral("10.0.0.7");
        s.CompanyName = ctx.companyName;
        s.CompPrefix = ctx.compPrefix;
        s.FinYrFrom = ctx.finYrFrom;
        s.FinYrTo = ctx.finYrTo;
        s.user = s.SchemaUser = t.owner();
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        s.exchange = QStringLiteral("NSE");
    }

    // A released bank payment of two lines and an unposted journal, both of 05-04-2024.
    void vouchers()
    {
        const qint64 paid = saveNewVoucher(db(), ctx, bankPayment(),
                                           {line(QStringLiteral("C001"), QStringLiteral("1000"), QString(), QStringLiteral("rent"),
                                                 QStringLiteral("100201")),
                                            line(QStringLiteral("C002"), QStringLiteral("250.50"), QString(), QStringLiteral("fees, April"),
                                                 QStringLiteral("100202"))})
                                .controlNo;
        // VOUFILE holds one row per voucher line, so the control number matches two rows here and
        // MIN settles on the first. The release starts from that one line's key, yet both lines
        // turn up in the released list afterwards.
        const qint64 key = db().scalar(QStringLiteral("SELECT MIN(VOUFILE_ID) FROM {VOUFILE} WHERE CONTROLNO = ?"), {paid}).toLongLong();
        QCOMPARE(releaseVoucher(db(), ctx, QStringLiteral("NSE"), selectReleaseLine(db(), ctx, key), false), QStringLiteral("BPV1-0504"));
        // Saved but never passed to releaseVoucher, so this one stays UnPosted and gives the list
        // its second kind of voucher.
        saveNewVoucher(db(), ctx, journal(),
                       {line(QStringLiteral("C001"), QStringLiteral("75"), QStringLiteral("0"), QStringLiteral("charges")),
                        line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("75"), QStringLiteral("charges"))});
    }

    std::unique_ptr<vouedit> openList()
    {
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_vouedit"))(s, nullptr));
        auto *list = qobject_cast<vouedit *>(w.get());
        if (!list)
            return nullptr;
        // Ownership moves only once the cast has succeeded: on the early return above, w still
        // holds the form and deletes it.
        w.release();
        return std::unique_ptr<vouedit>(list);
    }
};

// Row 0 of shownRows() is the headings, so reading starts at 1 and a grid with headings alone
// gives an empty list. A row too short for the column gives an empty string.
QStringList column(ui::Grid *g, int col)
{
    QStringList out;
    const QList<QStringList> shown = g->shownRows();
    for (int r = 1; r < shown.size(); ++r)
        out << shown[r].value(col);
    return out;
}

// Has to return void, because QVERIFY leaves the function with a plain return.
void choose(QWidget &form, const char *combo, const QString &text)
{
    auto *c = form.findChild<QComboBox *>(QString::fromLatin1(combo));
    QVERIFY(c);
    const int i = c->findText(text);
    QVERIFY(i >= 0);
    c->setCurrentIndex(i);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is sent by hand
    // for handlers that wait for it.
    Q_EMIT c->activated(i);
}

} // namespace voucherlistformstest

namespace voucherlistformstest {

// Each test builds its own ListBooks: the grid test begins by expecting an empty voucher table.
class VoucherListFormsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // From its menu item: the released list shows the payment's client lines
    // only (exported as the golden list), the unposted list the journal; a
    // click on the pick column of a line opens the voucher on the entry screen
    // and closes the list, a click before Show does nothing.
    void listOpensTheVoucherPicked()
    {
        // Set before the list opens, since its preset date depends on today: 16-06-2025 lies after
        // 31-03-2025, so the latter is expected.
        db::Clock::setFixed(QDateTime(QDate(2025, 6, 16), QTime(10, 30)));
        ListBooks b;
        b.vouchers();
        ScopedRecorder rec;
        std::unique_ptr<vouedit> list = b.openList();
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), QStringLiteral("Voucher List"));
        QCOMPARE(list->kit().text(QStringLiteral("Combo1")), QStringLiteral("All Type"));
        QCOMPARE(list->kit().text(QStringLiteral("Combo2")), QStringLiteral("NSE"));
        // today lies past the company's year 2024-25: the year's last day
        QCOMPARE(list->kit().text(QStringLiteral("Text1")), QStringLiteral("31-03-2025"));
        list->pick(0); // an empty line of the list never shown
        QVERIFY(!Vou_Entry::existing());

        list->kit().setText(QStringLiteral("Text1"), QStringLiteral("05-04-2024"));
        list->kit().setText(QStringLiteral("Text3"), QStringLiteral("BPV9-0504")); // no effect with "All Type"
        list->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QVERIFY(rec.shown.isEmpty());
        // The comma in the second narration makes the export below handle a field that contains
        // the separator.
        QCOMPARE(column(list->grid(), 2), (QStringList{QStringLiteral("rent"), QStringLiteral("fees, April")}));
        // Declared before the QFile, so the file is closed before the directory is removed.
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("list.csv"));
        list->grid()->exportCsv(csv);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        compareGolden(QString::fromUtf8(f.readAll()), QStringLiteral("voucher_list.csv"));

        list->kit().setText(QStringLiteral("Text3"), QString());
        list->kit().setChecked(QStringLiteral("Check1"), true);
        choose(*list, "Combo1", QStringLiteral("Journal Voucher"));
        list->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QCOMPARE(list->grid()->shownRows().value(0).value(3), QStringLiteral("VOUNO"));
        // One row for each journal line, C001 and RENT01, both under the same unposted voucher.
        QCOMPARE(column(list->grid(), 3), (QStringList{QStringLiteral("UnPosted"), QStringLiteral("UnPosted")}));
        list->pick(1);
        QCOMPARE(list->result(), int(QDialog::Accepted));
        Vou_Entry *entry = Vou_Entry::existing();
        QVERIFY(entry);
        QCOMPARE(entry->mode(), QStringLiteral("UPDATE"));
        QCOMPARE(entry->kit().text(QStringLiteral("Combo1")), QStringLiteral("Journal Voucher"));
        QVERIFY(entry->kit().checked(QStringLiteral("Check1")));
        // On the entry screen Text3 is the total debit, 75 + 0, whereas on the list Text3 takes a
        // voucher number.
        QCOMPARE(entry->kit().text(QStringLiteral("Text3")), QStringLiteral("75.00"));
        QCOMPARE(entry->grid()->text(2, ColCode), QStringLiteral("RENT01"));
        // existing() only finds the screen that the pick opened; no smart pointer here holds it,
        // so it is deleted by hand.
        delete entry;

        // opened again: the presets, not the last choice
        list = b.openList();
        // The assignment destroys the old list only after the new one has been built.
        QCOMPARE(list->kit().text(QStringLiteral("Combo1")), QStringLiteral("All Type"));
        QVERIFY(!list->kit().checked(QStringLiteral("Check1")));
        list->kit().setText(QStringLiteral("Text1"), QStringLiteral("31-02-2024"));
        list->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Invalid Date"));
    }

    // The grid form reads the whole voucher table when it opens (only the
    // headings when it is empty), again on the next visit, and writes nothing;
    // Command1 adds an empty line and puts "ABC" in the unbound grid.
    void gridFormShowsTheVoucherTable()
    {
        ListBooks b;
        ScopedRecorder rec;
        auto open = [&] { return std::unique_ptr<QWidget>(ui::formFor(QStringLiteral("m_vougrid"))(b.s, nullptr)); };
        {
            // The inner scope destroys the first form before any voucher is saved, so the second
            // visit has to read the table anew.
            std::unique_ptr<QWidget> w = open();
            auto *m = qobject_cast<map *>(w.get());
            QVERIFY(m);
            QCOMPARE(m->windowTitle(), QStringLiteral("about"));
            const QList<QStringList> shown = m->grid()->shownRows();
            QCOMPARE(shown.size(), 1);
            QVERIFY(shown[0].contains(QStringLiteral("CLIENTCODE")));
            QVERIFY(shown[0].contains(QStringLiteral("VOUFILE_ID")));
        }
        b.vouchers();
        const int stored = b.count(QStringLiteral("VOUFILE"));
        QCOMPARE(stored, 4);
        std::unique_ptr<QWidget> w = open();
        auto *m = qobject_cast<map *>(w.get());
        QCOMPARE(m->grid()->shownRows().size(), stored + 1);
        // Found by its heading, so the check does not depend on the order of the table's columns.
        const int codeCol = int(m->grid()->shownRows()[0].indexOf(QStringLiteral("CLIENTCODE")));
        QCOMPARE(column(m->grid(), codeCol), (QStringList{QStringLiteral("C001"), QStringLiteral("C002"), QStringLiteral("C001"),
                                                          QStringLiteral("RENT01")}));
        m->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        // One heading, four stored lines and the added one make six rows; the count in VOUFILE
        // below must still be four.
        QCOMPARE(m->grid()->shownRows().size(), stored + 2);
        QCOMPARE(m->grid()->shownRows().last().join(QString()), QString());
        QCOMPARE(m->dataGrid()->cellText(1, 1), QStringLiteral("ABC"));
        QVERIFY(rec.shown.isEmpty());
        QCOMPARE(b.count(QStringLiteral("VOUFILE")), stored);
    }
};

} // namespace voucherlistformstest

using voucherlistformstest::VoucherListFormsTest;

KOVRA_TEST(VoucherListFormsTest)

#include "VoucherListFormsTest.moc"
