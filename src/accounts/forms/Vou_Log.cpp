/*
 * Shows a dialog that collects date, voucher number, account and status criteria and lists the
 * matching voucher log in a grid. The two ticks decide which of three queries Show runs; each
 * query takes its criteria from args() and hands its result to fill(), which rebuilds the grid. An
 * unusable date travels as a thrown Refusal out through the query method to whoever called it. The
 * Excel export writes what the grid holds at that moment, while the text export queries the
 * database again.
 */
#include "accounts/forms/Vou_Log.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QComboBox>

namespace kovra::accounts {

using ui::Field;

Vou_Log::Vou_Log(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Voucher Log Details"))
{
    setObjectName(QStringLiteral("Vou_Log"));
    auto &k = m_kit;
    k.section(QString(), 4);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Vou No"), 25).upper());
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Status"),
                        {QStringLiteral("ADD"), QStringLiteral("CHANGE"), QStringLiteral("DELETE"), QStringLiteral("ALL")}));
    k.field(Field::text(QStringLiteral("clntcode"), QStringLiteral("Bank/Cash Cd"), 10).upper().onNewRow());
    // Combo3 is filled in the order of m_accounts, and the handler below uses the combo index to
    // look up the code, so the two must keep the same order.
    m_accounts = registerAccounts(session.db());
    QStringList names;
    for (const auto &a : std::as_const(m_accounts))
        names << a.second;
    k.field(Field::list(QStringLiteral("Combo3"), QString(), names).spanning(3));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Log Register")).onNewRow());
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Log Register SEBI")));
    k.section(QString(), 1);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid2"));
    m_grid->setMinimumHeight(360);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { show_(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Export Excel"), {}, [this] { exportExcel(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("Export Txt"), {}, [this] { generatetxt(); }});
    k.button(ui::Button::exit(QStringLiteral("Command2")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.setText(QStringLiteral("Combo1"), QStringLiteral("ALL"));
    k.setDate(QStringLiteral("Text1"), firstLoggedVoucherDate(session.db()));
    k.setDate(QStringLiteral("Text2"), session.FinYrTo);
    auto *accounts = k.as<QComboBox>(QStringLiteral("Combo3"));
    // Cleared before the handler is connected, so the dialog opens with no account picked and the
    // handler does not run for it.
    accounts->setCurrentIndex(-1);
    // Picking a name only copies its code into clntcode, and args() reads that box, not the combo.
    // An index of -1, meaning no selection, leaves the code as it is.
    connect(accounts, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < m_accounts.size())
            m_kit.setText(QStringLiteral("clntcode"), m_accounts.at(i).first);
    });
    k.markClean();
    resize(1100, 640);
}

// Checks From before To, so with both dates invalid the Refusal names Text1. The voucher number
// and account code are passed on unchecked, even when empty.
RegisterArgs Vou_Log::args() const
{
    const QDate from = m_kit.date(QStringLiteral("Text1")), to = m_kit.date(QStringLiteral("Text2"));
    if (!from.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    if (!to.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text2"));
    return {from, to, m_kit.text(QStringLiteral("Text3")), m_kit.text(QStringLiteral("clntcode"))};
}

void Vou_Log::fill(const RegisterGrid &g)
{
    // The dates for the heading line are read from the screen again, not carried in g, so this
    // must run while the criteria are still those of the query.
    const RegisterArgs a = args();
    const int cols = int(g.headings.size());
    // Cutting back to one row drops the previous result and keeps only the row for the column
    // headings.
    m_grid->setRows(1);
    m_grid->setCols(cols + 1);
    for (int c = 0; c < cols; ++c) {
        m_grid->setCellText(0, c + 1, g.headings[c]);
        // amountColumns counts from the first heading, while the grid is shifted by one: an entry
        // of 2 right-aligns grid column 3.
        m_grid->setColumnAlignment(c + 1, (g.amountColumns.contains(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    // The three heading lines of the printed register, then its rows.
    m_grid->AddItem(m_session.CompanyName, false);
    m_grid->AddItem(QStringLiteral("Date From - ") + DateText::format(a.from) + QStringLiteral(" To ") + DateText::format(a.to), false);
    m_grid->AddItem(QString(), false);
    for (const QStringList &r : g.rows)
        m_grid->AddItem(r.join(QLatin1Char('\t')), false);
    m_grid->redraw();
    // Widths are fitted after the rows are in, so that their text can count; column 0 is left out.
    for (int c = 1; c <= cols; ++c)
        m_grid->autoFit(c);
}

void Vou_Log::logregister()
{
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. args() is
    // called inside the try because it can throw, and the catch restores the cursor before passing
    // the exception on. When args() or the query fails, fill() is not reached and the grid keeps
    // its earlier rows.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        fill(logRegister(m_session.db(), args()));
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void Vou_Log::LogRegisterSebi()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        fill(sebiRegisterGrid(sebiRegister(m_session.db(), args())));
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void Vou_Log::browse()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The status in Combo1 is used only here; the two registers ignore it.
        fill(voucherLog(m_session.db(), args(), m_kit.text(QStringLiteral("Combo1"))));
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void Vou_Log::show_()
{
    // Check1 is tested first, so with both ticked the log register is shown; with neither, the
    // plain log.
    if (m_kit.checked(QStringLiteral("Check1")))
        logregister();
    else if (m_kit.checked(QStringLiteral("Check2")))
        LogRegisterSebi();
    else
        browse();
}

QString Vou_Log::exportExcel()
{
    const QString path = workFile(QStringLiteral("_Log_Register.xlsx"));
    m_grid->exportXlsx(path);
    Messages::current().information(QStringLiteral("File Export to ") + path);
    ui::OpenAndExporeFile(path);
    return path;
}

QString Vou_Log::generatetxt()
{
    // Without the SEBI tick nothing is written and the caller gets an empty path.
    if (!m_kit.checked(QStringLiteral("Check2")))
        return QString();
    const QString path = writeSebiRegisterFile(m_session.db(), args(), m_session.CompanyName, m_session.workFolder());
    ui::OpenAndExporeFile(path);
    return path;
}

} // namespace kovra::accounts

// Opened from the voucher entry window's menu item "VoucherLog".
KOVRA_REGISTER_FORM("Vou_Log", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::accounts::Vou_Log(s, parent); });
