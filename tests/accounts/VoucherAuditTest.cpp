/*
 * Exercises the cheque search and the voucher change log in two ways: as plain calls that take
 * typed text and return rows, and through the dialogs opened from the voucher entry's menu. Each
 * test run builds a fresh company, seeded so that sorting or comparing by the wrong column gives a
 * different result. The dialog tests install a modal runner before they trigger the menu action,
 * and drive the dialog from inside its callback. Row lists are flattened to one string, so a
 * single comparison covers content, count and order.
 */
#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/VoucherAudit.h"
#include "accounts/forms/AuditForms.h"
#include "accounts/forms/Vou_Entry.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace {

// Adds to the fixture a session the forms can be opened with. Its company name, prefix and year
// are copied from ctx, so that forms and direct calls work on the same company and year.
struct AuditCompany : AccountsCompany {
    Session s;
    AuditCompany()
    {
        s.con3 = t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.CompanyName = ctx.companyName;
        s.CompPrefix = ctx.compPrefix;
        s.FinYrFrom = ctx.finYrFrom;
        s.FinYrTo = ctx.finYrTo;
        s.user = t.owner();
        s.SchemaUser = t.owner();
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        s.exchange = QStringLiteral("NSE");
        // ledger lines with cheques: as text, 1000 sorts between 100 and 120
        const QList<std::tuple<const char *, QDate, const char *, QVariant>> lines{
            {"NSE", QDate(2024, 4, 2), "120", 500}, {"NSE", QDate(2024, 4, 3), "1000", 700}, {"NSE", QDate(2024, 4, 1), "100", QVariant()},
            {"NSE", QDate(2024, 4, 4), "0100", 300}, {"NSE", QDate(2024, 4, 5), "99", 200}, {"NSE", QDate(2024, 4, 6), "NEFT7", 100},
            {"BSE", QDate(2024, 4, 1), "100", 900}};
        // The first cheque 100 has a null debit, since a default QVariant binds as NULL. 100 and
        // 0100 are one number in two spellings, and NEFT7 is no number at all: it must neither
        // match a range nor upset the comparison of the others.
        for (const auto &[exchange, date, cheque, debit] : lines)
            t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, PARTY_CD, NARR, CHQNO, DEBIT, CREDIT, TRN_TYPE) "
                                   "VALUES (?, ?, 'C001', 'paid', ?, ?, 10, 'V')"),
                    {QString::fromLatin1(exchange), date, QString::fromLatin1(cheque), debit});
        // This line has no CHQNO, so the column stays null; no range may find it.
        t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, PARTY_CD, DEBIT, TRN_TYPE) VALUES ('NSE', ?, 'C002', 5, 'V')"),
                {QDate(2024, 4, 1)});
        // the change log: voucher date, number, change date and time
        const QList<std::tuple<QDate, const char *, QDate, const char *>> log{
            {QDate(2024, 4, 9), "JV1-0904", QDate(2024, 5, 2), "09:00:00"},
            {QDate(2024, 4, 5), "BPV1-0504", QDate(2024, 5, 3), "10:00:00"},
            {QDate(2024, 4, 7), "BPV2-0704", QDate(2024, 5, 1), "17:30:00"},
            {QDate(2023, 12, 1), "JV4-0112", QDate(2024, 5, 3), "08:00:00"}};
        // Sorted by change date the rows run BPV2, JV1, JV4, BPV1; sorted by voucher date they run
        // JV4, BPV1, BPV2, JV1. JV4 also lies before 1 April 2024, so a filter on the wrong date
        // shows up as well.
        for (const auto &[vdate, no, cdate, time] : log)
            t->exec(QStringLiteral("INSERT INTO {VOU_LOG} (EXCHANGE, VOUDATE, CONTROLNO, VOUNO, CHNGFIELD, CHNGITEM, CHNGTO, CHNGDATE, "
                                   "CHNGTIME, MACHINEIP, LOGIN_USERID, ORIGINAL_DATA) "
                                   "VALUES ('NSE', ?, '77', ?, ': Debit', ':100', ':150', ?, ?, '10.0.0.9', 'MEERA', 'C001  : 100 : 0')"),
                    {vdate, QString::fromLatin1(no), cdate, QString::fromLatin1(time)});
    }
};

// Keeps the order of the lines, and gives an empty string for an empty list, which is what the
// cases without a match compare with.
QString cheques(const QList<ChequeLine> &lines)
{
    QStringList out;
    for (const ChequeLine &l : lines)
        out << l.cheque;
    return out.join(QLatin1Char(' '));
}

QString numbers(const QList<ChangeLogRow> &rows)
{
    QStringList out;
    for (const ChangeLogRow &r : rows)
        out << r.voucherNo;
    return out.join(QLatin1Char(' '));
}

// Ends the run through qFatal when the control is missing or of another class, so callers can use
// the pointer without a null check, even inside callbacks where a QVERIFY could not leave the
// test.
template <class W>
W *auditChild(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace

class VoucherAuditTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Cheque numbers compared as numbers, by date; bad ranges refused.
    void chequeRange_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("result");
        // Both 100 (1 April) and 0100 (4 April) equal the number 100, so a range of one number
        // gives two lines, in date order.
        QTest::newRow("one cheque") << "NSE" << "100" << "100" << "100 0100";
        // As texts, "99" is above "120" and this range would be empty. As numbers it takes 100,
        // 120, 0100 and 99 in the order of their dates and leaves out 1000.
        QTest::newRow("numbers, not texts") << "NSE" << "99" << "120" << "100 120 0100 99";
        QTest::newRow("leading zeros typed") << "NSE" << "0999" << "1000" << "1000";
        QTest::newRow("other exchange") << "BSE" << "1" << "99999" << "100";
        // An empty exchange finds nothing and is not refused; it does not mean all exchanges.
        QTest::newRow("no exchange") << "" << "1" << "99999" << "";
        QTest::newRow("empty from") << "NSE" << "" << "100" << "Please Specify Valid Date Range";
        // A To of one blank counts as empty and gets the same message as an empty From.
        QTest::newRow("empty to") << "NSE" << "100" << " " << "Please Specify Valid Date Range";
        QTest::newRow("letters") << "NSE" << "10A" << "100" << "Cheque No. From takes digits only.";
        // As texts "120" is below "99" and would pass; only a comparison of numbers refuses it.
        QTest::newRow("reversed") << "NSE" << "120" << "99" << "Cheque No. From 120 is above Cheque No To 99.";
    }
    void chequeRange()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, result);
        AuditCompany c;
        QString got;
        const QString refusal = refusalOf([&] { got = cheques(chequeLines(c.db(), exchange, from, to)); });
        // refusalOf() gives "(done)" when the call ran through, so one result column can hold
        // either the expected cheques or the expected message.
        QCOMPARE(refusal == QLatin1String("(done)") ? got : refusal, result);
    }

    // "Find Cheques" of the voucher entry: the entry's exchange, the From
    // number copied into To, digits only, an empty debit shown as 0.00.
    void findChequesFromTheEntryMenu()
    {
        AuditCompany c;
        ScopedRecorder rec;
        QStringList shown;
        QString exchange;
        // The runner has to exist before trigger(), because it is what receives the modal dialog
        // the action opens. The values needed later are copied out of the dialog here, while it is
        // alive.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto *f = qobject_cast<misscheque *>(&d);
            if (!f)
                return int(QDialog::Rejected);
            exchange = f->v_exch;
            f->show();
            QApplication::setActiveWindow(f);
            // QVERIFY leaves by a plain return, which a callback returning int cannot contain; the
            // inner lambda returns nothing, so it can.
            [&] { QVERIFY(QTest::qWaitForWindowActive(f)); }();
            auto *from = auditChild<QLineEdit>(*f, "Text1");
            from->setFocus();
            // Key events pass through the box's input check, which setText() would bypass: the x
            // has to be dropped, leaving 100.
            QTest::keyClicks(from, QStringLiteral("1x00"));
            // Nothing is typed into To. Leaving From is the point at which its number has to be
            // carried over.
            auditChild<QLineEdit>(*f, "Text2")->setFocus();
            QApplication::processEvents();
            f->show_();
            ui::Grid *g = f->grid();
            // Row 0 is the heading, so the data starts at row 1.
            for (int r = 1; r < g->rows(); ++r)
                shown << QStringList{g->cellText(r, 1), g->cellText(r, 4), g->cellText(r, 5)}.join(QLatin1Char('|'));
            return int(QDialog::Accepted);
        });
        Vou_Entry entry(c.s);
        // The form lives on the stack; deleting itself on close would free memory that was never
        // allocated with new.
        entry.setAttribute(Qt::WA_DeleteOnClose, false);
        entry.findChild<QAction *>(QStringLiteral("m_findchq"))->trigger();
        QCOMPARE(exchange, QStringLiteral("NSE"));
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(shown, (QStringList{QStringLiteral("01-04-2024|100|0.00"), QStringLiteral("04-04-2024|0100|300.00")}));
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
    }

    // By voucher date the changes come by change date and time; by change
    // date by voucher date; a number typed in lower case finds its voucher.
    void changeLogSelection_data()
    {
        QTest::addColumn<bool>("byChange");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("vouNo");
        QTest::addColumn<QString>("result");
        // JV4 is left out, as its voucher date of 1 December 2023 is before the range. The others
        // follow their change dates of 1, 2 and 3 May.
        QTest::newRow("by voucher date") << false << "01-04-2024" << "31-03-2025" << "" << "BPV2-0704 JV1-0904 BPV1-0504";
        QTest::newRow("by change date") << true << "01-05-2024" << "03-05-2024" << "" << "JV4-0112 BPV1-0504 BPV2-0704 JV1-0904";
        QTest::newRow("earlier year by voucher date") << false << "01-12-2023" << "01-12-2023" << "" << "JV4-0112";
        QTest::newRow("one voucher, lower case") << false << "01-04-2024" << "31-03-2025" << "bpv1-0504" << "BPV1-0504";
        // A missing To date gives an empty list without a message, unlike a text that is no date,
        // which is refused in the next case.
        QTest::newRow("empty to date") << false << "01-04-2024" << "" << "" << "";
        QTest::newRow("no date") << true << "32-05-2024" << "03-05-2024" << "" << "Invalid Date";
    }
    void changeLogSelection()
    {
        QFETCH(bool, byChange);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, vouNo);
        QFETCH(QString, result);
        AuditCompany c;
        QString got;
        const QString refusal = refusalOf([&] { got = numbers(changeLog(c.db(), {byChange, from, to, vouNo})); });
        QCOMPARE(refusal == QLatin1String("(done)") ? got : refusal, result);
    }

    // "Voucher Log(New)" of the voucher entry: the earliest logged voucher
    // date and the year's end at opening, the option relabels the boxes, the
    // grid shows the change without the machine; a failing Show gives the
    // pointer and the button back.
    void changeLogFromTheEntryMenu()
    {
        AuditCompany c;
        ScopedRecorder rec;
        bool ran = false;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto *f = qobject_cast<Voucher_Log *>(&d);
            if (!f)
                return int(QDialog::Rejected);
            ran = true;
            auto &k = f->kit();
            // The checks sit in a lambda without a result so that a failing one can return; the
            // callback still ends the dialog afterwards.
            [&] {
                QCOMPARE(k.text(QStringLiteral("Text1")), QStringLiteral("01-12-2023"));
                QCOMPARE(k.text(QStringLiteral("Text2")), QStringLiteral("31-03-2025"));
                auditChild<QRadioButton>(*f, "Option2")->setChecked(true);
                QCOMPARE(auditChild<QLabel>(*f, "lblText1")->text(), QStringLiteral("Chng Date From"));
                // Switching the option changes the labels but must leave the dates in the boxes
                // alone.
                QCOMPARE(k.text(QStringLiteral("Text1")), QStringLiteral("01-12-2023"));
                auditChild<QRadioButton>(*f, "Option1")->setChecked(true);
                QCOMPARE(auditChild<QLabel>(*f, "lblText2")->text(), QStringLiteral("Vou Date To"));
                k.setText(QStringLiteral("Text3"), QStringLiteral("JV4-0112"));
                auto *show = auditChild<QPushButton>(*f, "Command1");
                show->click();
                ui::Grid *g = f->grid();
                // Text3 narrows the log to one voucher: the heading and one data row.
                QCOMPARE(g->rows(), 2);
                QStringList row;
                for (int col = 1; col <= 10; ++col)
                    row << g->cellText(1, col);
                QCOMPARE(row.join(QLatin1Char('|')), QStringLiteral("NSE|01-12-2023|JV4-0112|: Debit|:100|:150|03-05-2024|08:00:00|"
                                                                    "MEERA|C001  : 100 : 0"));
                // Makes the next statement on the session's connection fail; 0 switches this off
                // again, so that the last Show can succeed.
                c.s.db().failStatement(1);
                show->click();
                c.s.db().failStatement(0);
                QCOMPARE(rec.shown.size(), 1); // the error, through the central handler
                QVERIFY(!QApplication::overrideCursor());
                QVERIFY(show->isEnabled());
                show->click();
                QCOMPARE(g->rows(), 2);
            }();
            return int(QDialog::Accepted);
        });
        Vou_Entry entry(c.s);
        entry.setAttribute(Qt::WA_DeleteOnClose, false);
        entry.findChild<QAction *>(QStringLiteral("m_voulognew"))->trigger();
        // The checks run only inside the callback. Without this flag the test would pass if the
        // menu action opened no dialog.
        QVERIFY(ran);
    }
};

KOVRA_TEST(VoucherAuditTest)

#include "VoucherAuditTest.moc"
