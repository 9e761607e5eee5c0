/*
 * Shows the journal book for an exchange, a date range and an optional voucher number, and writes
 * it out as text. The constructor sets the default filters, args() reads them, and ShowJBook()
 * builds the report and shows it in a viewer inside the form. Printing and exporting both go
 * through JBookExport(), which calls ShowJBook() first, so each of them builds the report afresh
 * from the current filters.
 */
#include "accounts/forms/JBookFrm.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "report/TextReport.h"
#include "ui/ReportPrinting.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kovra::accounts {

using ui::Field;

JBookFrm::JBookFrm(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Journal Vouchers"))
{
    setObjectName(QStringLiteral("JBookFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 4);
    k.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges).upper());
    k.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("DTP2"), QStringLiteral("To")));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Voucher No.")).upper());
    // Makes a titled box with two radio buttons and hands them back through ra and rb. Buttons
    // under one parent exclude each other, so each pair needs its own box; in a shared parent,
    // choosing a format would undo the sort choice. The first button starts checked, which gives
    // Code and Old as defaults.
    auto radios = [&](const char *frame, const QString &title, const char *a, const QString &ca, const char *b, const QString &cb,
                      QRadioButton *&ra, QRadioButton *&rb) {
        auto *box = new QGroupBox(title);
        box->setObjectName(QString::fromLatin1(frame));
        auto *lay = new QHBoxLayout(box);
        ra = new QRadioButton(ca);
        ra->setObjectName(QString::fromLatin1(a));
        rb = new QRadioButton(cb);
        rb->setObjectName(QString::fromLatin1(b));
        lay->addWidget(ra);
        lay->addWidget(rb);
        ra->setChecked(true);
        k.widget(box, 1);
    };
    radios("Frame1", QStringLiteral("Sort Option"), "Option1", QStringLiteral("Code"), "Option2", QStringLiteral("Date"), m_byCode,
           m_byDate);
    radios("Frame2", QStringLiteral("Format"), "Option4", QStringLiteral("Old"), "Option3", QStringLiteral("New"), m_old, m_new);
    k.section(QString(), 1);
    m_viewerHost = new QWidget;
    m_viewerHost->setObjectName(QStringLiteral("CRVHost"));
    // The layout attaches itself to the host, which then owns it, so the pointer need not be kept.
    new QVBoxLayout(m_viewerHost);
    m_viewerHost->setMinimumHeight(380);
    k.widget(m_viewerHost, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), Qt::Key_F7, [this] { ShowJBook(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), Qt::Key_F6, [this] { dosPrint(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), Qt::Key_F5, [this] { exportText(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.setText(QStringLiteral("Combo1"), session.exchange);
    // Both dates start at the proposed date and are then replaced by the financial year's ends
    // where these are valid. With a valid start alone, the range runs from the year's start to the
    // proposed date.
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("DTP1"), today);
    k.setDate(QStringLiteral("DTP2"), today);
    const auto year = exchangeFinancialYear(session.db(), session.exchange);
    if (year.first.isValid())
        k.setDate(QStringLiteral("DTP1"), year.first);
    if (year.second.isValid())
        k.setDate(QStringLiteral("DTP2"), year.second);
    resize(1000, 680);
}

JournalBookArgs JBookFrm::args() const
{
    JournalBookArgs a;
    a.exchange = m_kit.text(QStringLiteral("Combo1"));
    a.from = m_kit.date(QStringLiteral("DTP1"));
    a.to = m_kit.date(QStringLiteral("DTP2"));
    a.voucherNo = m_kit.text(QStringLiteral("Text1"));
    // One button of each pair is enough to read: if New is not checked, Old is, and the same holds
    // for Date and Code.
    a.newFormat = m_new->isChecked();
    a.sortByDate = m_byDate->isChecked();
    return a;
}

std::shared_ptr<report::Report> JBookFrm::ShowJBook()
{
    VoucherContext ctx;
    ctx.schemaUser = voucherSchemaOwner(m_session.db());
    auto r = journalBook(m_session.db(), ctx, args());
    const QStringList printers = ui::installedPrinters();
    // The printer is set before the viewer receives the report, so the viewer gets a report whose
    // layout is already complete.
    r->layout().printer = voucherPrinter(printers);
    // The earlier viewer is passed in and the returned one kept, so the next call can hand it over
    // again.
    m_viewer = ui::FrmMG13::showIn(m_viewerHost, r, m_viewer);
    return r;
}

std::shared_ptr<report::Report> JBookFrm::JBookExport()
{
    auto r = ShowJBook();
    // The text comes from the same report object that was just shown, so screen and file agree.
    r->writeText(workFile(QStringLiteral("report.txt")));
    return r;
}

void JBookFrm::dosPrint()
{
    JBookExport();
    report::runPrintBatch(QStringLiteral("print"));
}

void JBookFrm::exportText()
{
    JBookExport();
    Messages::current().information(QStringLiteral("File Exported Successfully"));
}

} // namespace kovra::accounts

// Creates a new window on each opening, so several can be open side by side; each deletes itself
// when closed.
KOVRA_REGISTER_FORM("m_jbookfrm", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::JBookFrm(s, parent);
});
