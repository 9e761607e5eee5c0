/*
 * Builds one form that serves as either the bank book or the cash book, the kind being fixed when
 * the form is created. The criteria fields are gathered by args(), which showBook hands to the
 * matching book query; the resulting report is put into a viewer embedded in the form. Text export
 * and printing go through the same path, so they rebuild the book from the criteria as they stand
 * at that moment rather than reusing what was last viewed. The bank kind has extra fields, and
 * code that reads them has to test the kind first.
 */
#include "accounts/forms/BookForms.h"
#include "common/ProposedDate.h"

#include "accounts/VoucherPrint.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "report/TextReport.h"
#include "ui/ReportPrinting.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/WorkArea.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kovra::accounts {

using ui::Field;

// Text2, Combo2 and Text1 are created for Kind::Bank only. The form deletes itself when closed, so
// it has to be created with new and no pointer to it may be used after that.
BookForm::BookForm(Session &session, Kind kind, QWidget *parent)
    : QWidget(parent), m_session(session), m_kind(kind),
      m_kit(this, kind == Kind::Bank ? QStringLiteral("Bank Book") : QStringLiteral("Cash Book"))
{
    const bool bank = kind == Kind::Bank;
    setObjectName(bank ? QStringLiteral("BankBookFrm") : QStringLiteral("CashBookFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 4);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("All")}));
    k.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("DTP2"), QStringLiteral("To")));
    if (bank) {
        k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Voucher No."), 25).upper());
        k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Bank")).source([this] { return bankAccountNames(m_session.db()); })
                    .onNewRow()
                    .spanning(2));
        k.field(Field::text(QStringLiteral("Text1"), QString(), 10).readonly());
    }
    auto *box = new QGroupBox(QStringLiteral("Sort Option"));
    box->setObjectName(QStringLiteral("Frame1"));
    auto *lay = new QHBoxLayout(box);
    m_byCode = new QRadioButton(QStringLiteral("Code"));
    m_byCode->setObjectName(QStringLiteral("Option1"));
    m_byDate = new QRadioButton(QStringLiteral("Date"));
    m_byDate->setObjectName(QStringLiteral("Option2"));
    lay->addWidget(m_byCode);
    lay->addWidget(m_byDate);
    m_byCode->setChecked(true);
    k.widget(box, 1);
    k.section(QString(), 1);
    m_viewerHost = new QWidget;
    m_viewerHost->setObjectName(QStringLiteral("CRVHost"));
    new QVBoxLayout(m_viewerHost);
    m_viewerHost->setMinimumHeight(380);
    k.widget(m_viewerHost, 1);
    // The shortcuts depend on the kind: F7 exports in the bank book but views in the cash book.
    if (bank) {
        k.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), Qt::Key_F11, [this] { showBook(); }});
        k.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), Qt::Key_F12, [this] { dosPrint(); }});
        k.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), Qt::Key_F7, [this] { exportText(); }});
        k.button({QStringLiteral("Command4"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    } else {
        k.button({QStringLiteral("Command1"), QStringLiteral("&View"), Qt::Key_F7, [this] { showBook(); }});
        k.button({QStringLiteral("Command2"), QStringLiteral("&Dos Print"), Qt::Key_F6, [this] { dosPrint(); }});
        k.button({QStringLiteral("Command3"), QStringLiteral("E&xport"), Qt::Key_F5, [this] { exportText(); }});
        k.button({QStringLiteral("Command4"), QStringLiteral("&Exit"), {}, [this] { close(); }});
    }
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    // Full Screen gives the book the whole screen; again, the form's own size.
    if (k.optionsMenu()) {
        auto *full = k.optionsMenu()->addAction(QStringLiteral("Full Screen"));
        full->setObjectName(QStringLiteral("m_full"));
        full->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        full->setCheckable(true);
        connect(full, &QAction::toggled, this, [this](bool on) { ui::showFull(this, on); });
    }
    k.setText(QStringLiteral("Combo1"), session.exchange);
    // The proposed date goes in first as a fallback, then each end of the financial year replaces
    // it only if valid. With a valid start and no end, the period runs from the year's start to
    // the proposed date. The year is looked up once, for the session's exchange; choosing another
    // in Combo1 leaves the dates alone.
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("DTP1"), today);
    k.setDate(QStringLiteral("DTP2"), today);
    const auto year = exchangeFinancialYear(session.db(), session.exchange);
    if (year.first.isValid())
        k.setDate(QStringLiteral("DTP1"), year.first);
    if (year.second.isValid())
        k.setDate(QStringLiteral("DTP2"), year.second);
    if (bank) {
        auto *names = k.as<QComboBox>(QStringLiteral("Combo2"));
        // The selection is cleared before the signal is connected, so this reset does not run the
        // code lookup. The form therefore opens with no bank chosen, which bankMissing relies on.
        names->setCurrentIndex(-1);
        connect(names, &QComboBox::currentTextChanged, this, [this](const QString &name) {
            m_kit.guarded([this, name] { m_kit.setText(QStringLiteral("Text1"), bankAccountCode(m_session.db(), name)); });
        });
    }
    k.markClean();
    resize(1000, 680);
}

BookArgs BookForm::args() const
{
    BookArgs a;
    a.exchange = m_kit.text(QStringLiteral("Combo1"));
    a.from = m_kit.date(QStringLiteral("DTP1"));
    a.to = m_kit.date(QStringLiteral("DTP2"));
    // The two radio buttons share a group box and exclude each other, so reading one of them is
    // enough.
    a.byDate = m_byDate->isChecked();
    if (m_kind == Kind::Bank) {
        a.voucherNo = m_kit.text(QStringLiteral("Text2"));
        // The code is taken from Text1 only while a bank name is present, so a code left there
        // from an earlier choice cannot reach the query once Combo2 is empty.
        a.bankCode = m_kit.text(QStringLiteral("Combo2")).isEmpty() ? QString() : m_kit.text(QStringLiteral("Text1"));
    }
    return a;
}

ui::FrmMG13 *BookForm::viewer() const { return m_viewer; }

// Printing and exporting stop silently on this test. showBook does not make it, so viewing without
// a bank runs with an empty bankCode.
bool BookForm::bankMissing() const
{
    return m_kind == Kind::Bank && m_kit.text(QStringLiteral("Combo2")).isEmpty();
}

std::shared_ptr<report::Report> BookForm::showBook()
{
    auto r = m_kind == Kind::Bank ? bankBook(m_session.db(), args()) : cashBook(m_session.db(), args());
    const QStringList printers = ui::installedPrinters();
    // The report alone goes to the books' printer; the program's stays.
    r->layout().printer = bookPrinter(printers);
    // The paper size is set only when a books' printer was found, and before the viewer receives
    // the report.
    if (!r->layout().printer.isEmpty())
        r->layout().setUserPaper(2400, m_kind == Kind::Bank ? 3000 : 3500);
    // m_viewer is a QPointer, so a viewer that has been destroyed is passed here as null instead
    // of as a dangling pointer.
    m_viewer = ui::FrmMG13::showIn(m_viewerHost, r, m_viewer);
    return r;
}

std::shared_ptr<report::Report> BookForm::exportBook()
{
    // The file is written from the very report object just shown, so the screen and report.txt
    // come from one run of the query.
    auto r = showBook();
    r->writeText(workFile(QStringLiteral("report.txt")));
    return r;
}

void BookForm::dosPrint()
{
    if (bankMissing())
        return;
    // report.txt has to be written before the print batch is started.
    exportBook();
    report::runPrintBatch(QStringLiteral("print"));
}

void BookForm::exportText()
{
    if (bankMissing())
        return;
    exportBook();
    Messages::current().information(QStringLiteral("File Exported Successfully"));
}

} // namespace kovra::accounts

KOVRA_REGISTER_FORM("m_bankbookfrm", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::BookForm(s, kovra::accounts::BookForm::Kind::Bank, parent);
});
KOVRA_REGISTER_FORM("m_CashBookFrm", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::BookForm(s, kovra::accounts::BookForm::Kind::Cash, parent);
});
