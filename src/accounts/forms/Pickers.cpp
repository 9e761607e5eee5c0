/*
 * Three look-up dialogs that share one pattern: the constructor sets the columns and fills the
 * list, rows() supplies the lines matching a typed prefix, and chosen() copies the picked line
 * into public members. The caller reads those members after the dialog has run.
 */
#include "accounts/forms/Pickers.h"

#include "accounts/Compliance.h"
#include "accounts/VoucherBasics.h"
#include "core/DateText.h"
#include "ui/FormRegistry.h"

namespace kovra::accounts {

BankAcHelp::BankAcHelp(db::Database &db, const QString &client, QWidget *parent)
    : PickerDialog(QStringLiteral("Bank Detail Help"), QStringLiteral("A/c No"), parent), m_db(db), m_client(client)
{
    setObjectName(QStringLiteral("BankAcHelp"));
    setColumns({QStringLiteral("A/c No"), QStringLiteral("Bank Name"), QStringLiteral("Client"), QStringLiteral("Name")},
               {1800, 2500, 1200, 2500});
    // Filled here and not from the base constructor, because a virtual call made there would not
    // reach this class's rows(), and m_db would not be bound yet.
    refresh();
}

QList<QStringList> BankAcHelp::rows(const QString &prefix) { return bankAccountChoices(m_db, m_client, prefix); }

void BankAcHelp::chosen(const QStringList &row, bool)
{
    v_BkAcno = row.value(0);
    V_BkClient = row.value(2);
}

FrmBillingHelp::FrmBillingHelp(db::Database &db, QWidget *parent)
    : PickerDialog(QStringLiteral("Interest Cycle Help"), QStringLiteral("Cycle No"), parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBillingHelp"));
    setColumns({QStringLiteral("Period From"), QStringLiteral("Period To"), QStringLiteral("Cycle No")}, {1400, 1400, 1000});
    refresh();
}

QList<QStringList> FrmBillingHelp::rows(const QString &prefix)
{
    QList<QStringList> out;
    // The prefix is compared as text: "12" keeps 12 and also 120. An empty prefix keeps the full
    // list.
    for (const auto &c : interestCycles(m_db))
        if (c.number.startsWith(prefix))
            out << QStringList{DateText::format(c.from), DateText::format(c.to), c.number};
    return out;
}

void FrmBillingHelp::chosen(const QStringList &row, bool)
{
    V_Cyclefrom = row.value(0);
    V_CycleTo = row.value(1);
    V_CycleNo = row.value(2);
    // Tells a real choice from a dialog that was closed.
    picked = true;
}

BRHELP::BRHELP(db::Database &db, QWidget *parent)
    : PickerDialog(QStringLiteral("Branch Help"), QStringLiteral("Branch"), parent), m_db(db)
{
    setObjectName(QStringLiteral("BRHELP"));
    setColumns({QStringLiteral("Branch Code")}, {2000});
    refresh();
}

// The dialog lives on the stack, so the code is copied out before it is destroyed.
QString BRHELP::pick(db::Database &db, QWidget *parent)
{
    BRHELP dialog(db, parent);
    ui::runModal(dialog);
    return dialog.v_brcode;
}

QList<QStringList> BRHELP::rows(const QString &prefix)
{
    QList<QStringList> out;
    // Case is ignored, so "b" finds "BR1".
    for (const QString &b : branchCodes(m_db))
        if (b.startsWith(prefix, Qt::CaseInsensitive))
            out << QStringList{b};
    return out;
}

void BRHELP::chosen(const QStringList &row, bool) { v_brcode = row.value(0); }

} // namespace kovra::accounts
