#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/forms/Vou_Entry.h"
#include "accounts/forms/VoucherListForms.h"
#include "masters/forms/clienthelp.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/EditGrid.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace voucherlayoutstest {

namespace {

// A company with a session on it, as the main window hands it to the forms.
struct LayoutSession : AccountsCompany {
    Session s;
    LayoutSession()
    {
        s.con3 = t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.MachineIp = QStringLiteral("10.0.0.7");
        s.CompanyName = ctx.companyName;
        s.CompPrefix = ctx.compPrefix;
        s.FinYrFrom = ctx.finYrFrom;
        s.FinYrTo = ctx.finYrTo;
        s.user = t.owner();
        s.SchemaUser = t.owner();
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        s.exchange = QStringLiteral("NSE");
        s.BRANCHNAME = QStringLiteral("PUNE");
    }
};

// The screen the main menu's item opens.
QPointer<Vou_Entry> openFromMenu(LayoutSession &c, const char *item)
{
    const auto make = ui::formFor(QString::fromLatin1(item));
    if (!make)
        qFatal("no window for %s", item);
    QPointer<Vou_Entry> f = qobject_cast<Vou_Entry *>(make(c.s, nullptr));
    if (!f)
        qFatal("%s opens no voucher entry", item);
    f->show();
    return f;
}

template <class W = QWidget>
W *child(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

void choose(QWidget &form, const char *combo, const QString &text)
{
    auto *c = child<QComboBox>(form, combo);
    const int i = c->findText(text);
    if (i < 0)
        qFatal("%s has no item %s", combo, qPrintable(text));
    c->setCurrentIndex(i);
    Q_EMIT c->activated(i);
}

// Keys one payment line: the code, the narration, the cheque when the
// cursor stops there (a null cheque keeps the proposed one), the debit.
void keyPayment(ui::EditGrid *g, int row, const QString &code, const QString &cheque, const QString &amount)
{
    g->setActiveCell(row, ColCode);
    g->lockRow(row, false);
    g->enterText(row, ColCode, code);
    g->moveNext();
    QCOMPARE(g->activeCol(), int(ColNarr));
    g->moveNext();
    QCOMPARE(g->activeCol(), int(ColCheque)); // the hidden bank account column is stepped over
    if (!cheque.isNull())
        g->enterText(row, ColCheque, cheque);
    g->moveNext();
    QCOMPARE(g->activeCol(), int(ColDebit));
    g->enterText(row, ColDebit, amount);
    g->moveNext();
}

bool hasAction(QWidget &form, const char *name, const QString &caption)
{
    auto *a = form.findChild<QAction *>(QString::fromLatin1(name));
    return a && a->text() == caption;
}

const QString kSavedUnposted = QStringLiteral("Save successful.\nThe voucher is UnPosted until it is released: Voucher > "
                                              "Voucher Release gives it its number and posts it to the ledger.");

} // namespace

class VoucherLayoutsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "Voucher Entry/Edit" from its menu item: the older boxes only; a cash
    // payment keyed and saved without payout boxes, under the user and his
    // branch, its amount kept to the paisa; a date typed "1-4-2024" read as
    // 01-04-2024, never "1--4--2024".
    void olderScreenFromItsMenuItem()
    {
        LayoutSession c;
        ScopedRecorder rec;
        QPointer<Vou_Entry> f = openFromMenu(c, "m_vouentry");
        QCOMPARE(f->objectName(), QStringLiteral("Vouentry"));
        QCOMPARE(f->layout(), EntryLayout::Older);
        for (const char *hidden : {"Combo2", "Combo4", "Combo10", "Combo11", "Combo7", "Check2", "Check15", "Text7", "Text8"})
            QVERIFY2(!f->kit().control(QString::fromLatin1(hidden))->isVisible(), hidden);
        QVERIFY(f->grid()->isColumnHidden(ColBankAc - 1));
        QCOMPARE(child<QPushButton>(*f, "Command2")->text(), QStringLiteral("&Add Row"));
        QVERIFY(hasAction(*f, "m_edit", QStringLiteral("Voucher E&dit")));
        {
            QString opened;
            ui::ScopedModalRunner runner([&](QDialog &d) {
                opened = d.objectName();
                return int(QDialog::Rejected);
            });
            f->findChild<QAction *>(QStringLiteral("m_edit"))->trigger();
            QCOMPARE(opened, QStringLiteral("vouedit"));
        }
        QVERIFY(!f->findChild<QAction *>(QStringLiteral("m_copyvou")));

        auto *date = qobject_cast<ui::DateBox *>(f->kit().control(QStringLiteral("Text6")));
        QVERIFY(date);
        date->setText(QStringLiteral("1-4-2024"));
        QVERIFY(date->normalise());
        QCOMPARE(date->text(), QStringLiteral("01-04-2024"));
        date->setText(QStringLiteral("050424"));
        QVERIFY(date->normalise());
        QCOMPARE(date->text(), QStringLiteral("05-04-2024"));

        choose(*f, "Combo1", QStringLiteral("Cash Payment Voucher"));
        choose(*f, "Combo3", QStringLiteral("Cash in Hand"));
        child<QPushButton>(*f, "Command2")->click();
        keyPayment(f->grid(), 1, QStringLiteral("C001"), QString(), QStringLiteral("123456.75"));
        QCOMPARE(f->grid()->text(1, ColNarr), QStringLiteral("Cash Paid"));
        rec.clear();
        child<QPushButton>(*f, "Command1")->click();
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("Do you want to save it"), kSavedUnposted}));
        QCOMPARE(c.db().texts(QStringLiteral("SELECT VOUTYPE || ' ' || BRANCHCODE || ' ' || USERID || ' ' || BANKCASHCD || ' ' || "
                                             "COALESCE(REASON, '-') FROM {VOUFILE}")),
                 QStringList{QStringLiteral("CPV PUNE RAVI CASH01 -")});
        QCOMPARE(Decimal::fromVariant(c.db().scalar(QStringLiteral("SELECT DEBIT FROM {VOUFILE}"))),
                 Decimal::fromString(QStringLiteral("123456.75")));

        // F3: the picked code goes into its line; a picker closed without a
        // choice writes nothing, not the code picked before
        ui::EditGrid *g = f->grid();
        auto pick = [&](int row, bool choose) {
            ui::ScopedModalRunner runner([choose](QDialog &d) {
                if (!choose)
                    return int(QDialog::Rejected);
                auto *help = qobject_cast<masters::clienthelp *>(&d);
                help->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("RAV"));
                help->choose(0, true);
                return int(QDialog::Accepted);
            });
            g->setActiveCell(row, ColCode);
            g->runKey(Qt::Key_F3);
        };
        pick(1, true);
        QCOMPARE(g->text(1, ColCode), QStringLiteral("C002"));
        pick(2, false);
        QCOMPARE(g->text(2, ColCode), QString());
        delete f;
    }

    // "Voucher Entry(New)" from its menu item, with its branch and bank
    // boxes and its menu. The bank's next free cheque above the last one is
    // proposed, passing a leaf another voucher of the bank carries; a cheque
    // of the bank already on a voucher is refused at Save, and nothing is
    // written.
    void newScreenProposesAndGuardsCheques()
    {
        LayoutSession c;
        for (int leaf : {101, 102, 103, 105})
            c.db().exec(QStringLiteral("INSERT INTO {CHEQUEFILE} (BANKCODE, CHQNO) VALUES ('HDFC01', ?)"), {leaf});
        VoucherHead h = bankPayment();
        saveNewVoucher(c.db(), c.ctx, h, {line(QStringLiteral("XYZ02"), QStringLiteral("5"), QString(), QStringLiteral("old"),
                                               QStringLiteral("102"))});
        c.db().exec(QStringLiteral("UPDATE {CHEQUEFILE} SET ISSDATE = NULL, NAME = NULL, CHQDETAIL = NULL")); // a leaf not marked
        ScopedRecorder rec;
        QPointer<Vou_Entry> f = openFromMenu(c, "m_vouentrynew");
        QCOMPARE(f->objectName(), QStringLiteral("VouEntryNew"));
        for (const char *shown : {"Combo2", "Check2", "Text7", "Text8"})
            QVERIFY2(f->kit().control(QString::fromLatin1(shown))->isVisible(), shown);
        for (const char *hidden : {"Combo10", "Combo11", "Combo4", "Text10"})
            QVERIFY2(!f->kit().control(QString::fromLatin1(hidden))->isVisible(), hidden);
        QVERIFY(hasAction(*f, "m_findchq", QStringLiteral("Missing Cheques")));
        QVERIFY(hasAction(*f, "m_narr", QStringLiteral("Narration")));
        QVERIFY(hasAction(*f, "m_vouEdit", QStringLiteral("Voucher Edit")));

        f->kit().setText(QStringLiteral("Text6"), QStringLiteral("05-04-2024"));
        choose(*f, "Combo1", QStringLiteral("Bank Payment Voucher"));
        choose(*f, "Combo3", QStringLiteral("HDFC Bank"));
        ui::EditGrid *g = f->grid();
        keyPayment(g, 1, QStringLiteral("C001"), QString(), QStringLiteral("10"));
        keyPayment(g, 2, QStringLiteral("C002"), QString(), QStringLiteral("20"));
        keyPayment(g, 3, QStringLiteral("ABC01"), QString(), QStringLiteral("30"));
        QCOMPARE(g->text(1, ColCheque), QStringLiteral("101"));
        QCOMPARE(g->text(2, ColCheque), QStringLiteral("103")); // 102 is on a voucher of the bank
        QCOMPARE(g->text(3, ColCheque), QStringLiteral("105"));
        g->setText(3, ColCheque, QStringLiteral("102"));
        rec.clear();
        child<QPushButton>(*f, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Cheque No 102 is already on voucher UnPosted of 05-04-2024 (XYZ02) of this bank (Row:3)"));
        QCOMPARE(c.count(QStringLiteral("VOUFILE")), 1);

        // the same cheque of another bank is no clash
        g->setText(3, ColCheque, QStringLiteral("104"));
        rec.clear();
        child<QPushButton>(*f, "Command1")->click();
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("Do you want to save it"), kSavedUnposted}));
        QCOMPARE(c.db().texts(QStringLiteral("SELECT CHQNO || ' ' || BRANCHCODE FROM {VOUFILE} WHERE CLIENTCODE <> 'XYZ02' "
                                             "ORDER BY CHQNO")),
                 (QStringList{QStringLiteral("101 PUNE"), QStringLiteral("103 PUNE"), QStringLiteral("104 PUNE")}));
        QCOMPARE(c.count(QStringLiteral("CHEQUEFILE"), QStringLiteral("ISSDATE IS NOT NULL")), 2); // 101 and 103 of the book
        delete f;
    }

    // An opened voucher given another type is saved as itself; a voucher
    // that cannot be found opens nothing.
    void openedVoucherStaysItself()
    {
        LayoutSession c;
        const qint64 ctrl = saveNewVoucher(c.db(), c.ctx, receipt(), {line(QStringLiteral("C001"), QString(), QStringLiteral("40"))})
                                .controlNo;
        ScopedRecorder rec;
        QPointer<Vou_Entry> f = openFromMenu(c, "m_vouentrynew");
        QVERIFY(!f->vouedit(QStringLiteral("UnPosted"), ctrl + 100, QStringLiteral("05-04-2024"), QStringLiteral("UnPosted"), false,
                            QStringLiteral("NSE")));
        QCOMPARE(f->mode(), QStringLiteral("SAVE"));
        QCOMPARE(f->kit().text(QStringLiteral("Text5")), QString());
        QVERIFY(f->vouedit(QStringLiteral("UnPosted"), ctrl, QStringLiteral("05-04-2024"), QStringLiteral("UnPosted"), false,
                           QStringLiteral("NSE")));
        choose(*f, "Combo1", QStringLiteral("Cash Receipt Voucher"));
        QCOMPARE(f->mode(), QStringLiteral("UPDATE"));
        choose(*f, "Combo3", QStringLiteral("Cash in Hand"));
        rec.clear();
        child<QPushButton>(*f, "Command1")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Do you want to save it")});
        QCOMPARE(c.db().texts(QStringLiteral("SELECT VOUTYPE || ' ' || CONTROLNO FROM {VOUFILE}")),
                 QStringList{QStringLiteral("CRV ") + QString::number(ctrl)});
        delete f;
    }
};

} // namespace voucherlayoutstest

using voucherlayoutstest::VoucherLayoutsTest;
KOVRA_TEST(VoucherLayoutsTest)

#include "VoucherLayoutsTest.moc"
