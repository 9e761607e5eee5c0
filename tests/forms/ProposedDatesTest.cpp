#include "TestDb.h"
#include "TestMain.h"
#include "YearCompany.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QComboBox>
#include <QTest>

#include <memory>

using namespace kovra;

namespace proposeddatestest {

// Boxes that open on a fixed range of their window, not on a day proposed
// from the clock: the client upload's introduction range.
const QStringList kFixedRanges = {QStringLiteral("ftupl.Text1"), QStringLiteral("ftupl.Text2")};

// A company of the year 2025-26 that traded last on 16-06-2025.
struct Company : test::YearCompany {
    void trade(const QDate &day)
    {
        t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (EXCHANGE, TRADE_DATE, CLIENTCODE, TRN_SLNO) VALUES ('NSE', ?, 'C1', 1)"), {day});
    }
    QString proposed(const QString &menuItem, const QString &box)
    {
        ScopedRecorder rec;
        rec.defaultAnswer = false;
        ui::ScopedModalRunner runner([](QDialog &) { return int(QDialog::Rejected); });
        std::unique_ptr<QWidget> form(ui::formFor(menuItem)(session, nullptr));
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        auto *b = form->findChild<QLineEdit *>(box);
        return b ? b->text() : QStringLiteral("no box ") + box;
    }
    // The boxes and lists of a window, as it opens, that show a date outside
    // the year 2025-26: "name=text".
    QStringList datesOutsideTheYear(const QString &name)
    {
        ScopedRecorder rec;
        rec.defaultAnswer = false;
        ui::ScopedModalRunner runner([](QDialog &) { return int(QDialog::Rejected); });
        std::unique_ptr<QWidget> form(ui::formFor(name)(session, nullptr));
        if (!form)
            return {};
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        QCoreApplication::processEvents();
        QStringList outside;
        const auto check = [&](const QObject *box, const QString &text) {
            const QDate d = QDate::fromString(text, QStringLiteral("dd-MM-yyyy"));
            if (d.isValid() && (d < session.FinYrFrom || d > session.FinYrTo))
                outside << box->objectName() + QLatin1Char('=') + text;
        };
        for (const auto *e : form->findChildren<QLineEdit *>())
            if (!kFixedRanges.contains(name + QLatin1Char('.') + e->objectName()))
                check(e, e->text());
        for (const auto *l : form->findChildren<QComboBox *>())
            check(l, l->currentText());
        return outside;
    }
};

const QList<QPair<const char *, const char *>> kDateBoxes = {
    {"import_sm2", "Text4"},  {"m_rentry", "Text2"},      {"m_clentryexp", "Text1"},  {"import_sm1", "Text1"},
    {"bcal", "Text1"},        {"poscar", "DTP1"},         {"mnuoptbillpost", "DTP1"}, {"m_Cont", "Text1"},
    {"m_htmlCont", "DTPDate"}, {"com_sm2", "Text1"},      {"m_margimp", "Text1"},     {"m_margpost", "Text1"},
    {"vou_sm1", "Text6"},     {"m_shortpenal", "Text1"},  {"m_penalitylog", "Text1"}, {"m_marginedit", "Text1"},
    {"m_frmriskparam", "TxtDate"},
};

class ProposedDatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { db::Clock::setFixed(QDateTime(QDate(2025, 6, 16), QTime(10, 30, 0))); }

    void theDayWindowsProposeADayOfTheYear_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("box");
        for (const auto &[item, box] : kDateBoxes)
            QTest::newRow(item) << QString::fromLatin1(item) << QString::fromLatin1(box);
    }

    // Every date box proposed today, outside the financial year of the
    // company (the demo's year is 2025-26): outside it the box proposes the
    // company's last trade date of the year, or the year's last day; inside
    // it, today as before.
    void theDayWindowsProposeADayOfTheYear()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, box);
        QVERIFY2(ui::hasForm(menuItem), qPrintable(menuItem));
        Company c;
        db::Clock::setFixed(QDateTime(QDate(2026, 12, 28), QTime(10, 0)));
        QCOMPARE(c.proposed(menuItem, box), QStringLiteral("31-03-2026"));
        c.trade(QDate(2025, 6, 16));
        QCOMPARE(c.proposed(menuItem, box), QStringLiteral("16-06-2025"));
        db::Clock::setFixed(QDateTime(QDate(2025, 8, 1), QTime(10, 0)));
        QCOMPARE(c.proposed(menuItem, box), QStringLiteral("01-08-2025"));
    }

    // About forty-five windows (the position file import, the stamp file,
    // the interest cycles, the MTM report, the portfolio, the log summary,
    // the contract note report, the bank reconciliation's "To", STT/CTT ...)
    // proposed today, or a day worked out from today, outside the company's
    // year. With the clock after the year's end or before its start, every
    // box of every window that shows a date opens on a day of the year (the
    // company traded last mid-year, so that a previous day or a posting day
    // worked out from the proposed day stays in the year too).
    void everyWindowProposesADayOfTheYear()
    {
        QStringList names = ui::registeredForms();
        names.sort();
        QVERIFY(names.size() > 100);
        Company c;
        c.trade(QDate(2025, 6, 16));
        QStringList outside;
        for (const QDate &today : {QDate(2026, 12, 28), QDate(2025, 1, 10)}) {
            db::Clock::setFixed(QDateTime(today, QTime(10, 0)));
            for (const QString &form : names)
                for (const QString &box : c.datesOutsideTheYear(form))
                    outside << today.toString(Qt::ISODate) + QLatin1Char(' ') + form + QLatin1Char('.') + box;
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
    }

    // Reports > Client Net Position proposed "Previous Date" 15-06-2025, the
    // Sunday before Monday 16-06-2025, where the other windows propose the
    // exchange's working day before (13-06-2025).
    void thePreviousDayIsTheWorkingDayBefore_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("box");
        QTest::newRow("Client Net Position, Previous Date") << "m_compcr_net" << "Text3";
        QTest::newRow("Margin Posting, Rev.Margin Date") << "m_margpost" << "Text2";
    }
    void thePreviousDayIsTheWorkingDayBefore()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, box);
        Company c;
        QCOMPARE(c.proposed(menuItem, box), QStringLiteral("13-06-2025"));
        // a holiday of the exchange is passed over too
        c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (EXCHANGE, HDATE) VALUES ('NSE', ?)"), {QDate(2025, 6, 13)});
        QCOMPARE(c.proposed(menuItem, box), QStringLiteral("12-06-2025"));
    }

    // The HTML notes' "To" stayed on its first date when "Date" was changed,
    // and their folder was the exchange's import folder of the parameters:
    // "To" follows "Date", and the folder is the operator's own documents folder.
    void htmlNotesFollowTheDateIntoTheOperatorsFolder()
    {
        Company c;
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET FOLDERS = '/srv/kovra/day-16062025'"));
        QTemporaryDir login;
        const QByteArray oldHome = qgetenv("HOME"), oldExports = qgetenv("KOVRA_EXPORTFOLDER");
        qputenv("HOME", login.path().toLocal8Bit());
        qunsetenv("KOVRA_EXPORTFOLDER"); // no export folder set: the documents folder
        ScopedRecorder rec;
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("m_htmlCont"))(c.session, nullptr));
        const QString folder = form->findChild<QLineEdit *>(QStringLiteral("Text4"))->text();
        qputenv("HOME", oldHome);
        qputenv("KOVRA_EXPORTFOLDER", oldExports);
        QCOMPARE(folder, QDir(login.path()).filePath(QStringLiteral("Documents")));
        auto *date = form->findChild<QLineEdit *>(QStringLiteral("DTPDate"));
        QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
        QApplication::sendEvent(date, &in);
        date->setText(QStringLiteral("13-06-2025"));
        QApplication::sendEvent(date, &out);
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("DTPto"))->text(), QStringLiteral("13-06-2025"));
    }
};

} // namespace proposeddatestest

using proposeddatestest::ProposedDatesTest;
KOVRA_TEST(ProposedDatesTest)

#include "ProposedDatesTest.moc"
