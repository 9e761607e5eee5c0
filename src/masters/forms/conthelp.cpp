/*
 * Lets the user pick one contract name from a list narrowed by the caller's filter, and hands it
 * back with its multiplier. pick() owns the dialog for one modal run; rows() feeds the list and
 * chosen() fills m_choice, which stays empty after a close by the X button.
 */
#include "masters/forms/conthelp.h"

#include "ui/FormRegistry.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace kovra::masters {

conthelp::conthelp(kovra::db::Database &db, const kovra::masters::ContractFilter &filter, QWidget *parent)
    : PickerDialog(QStringLiteral("Contract Help"), QStringLiteral("Symbol"), parent), m_db(db), m_filterValues(filter)
{
    setObjectName(QStringLiteral("conthelp"));
    auto *close = new QPushButton(QStringLiteral("X"), this);
    close->setObjectName(QStringLiteral("Command1"));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout()->addWidget(close);
    setColumns({QStringLiteral("CONTNAME")}, {3500});
    // rows() reads m_db and m_filterValues, so the list can be filled only once both are set.
    refresh();
}

std::optional<conthelp::Choice> conthelp::pick(kovra::db::Database &db, const kovra::masters::ContractFilter &filter,
                                               QWidget *parent)
{
    conthelp dialog(db, filter, parent);
    kovra::ui::runModal(dialog);
    return dialog.m_choice;
}

QList<QStringList> conthelp::rows(const QString &prefix)
{
    QList<QStringList> out;
    for (const QString &c : kovra::masters::contractChoices(m_db, m_filterValues, prefix))
        out << QStringList{c};
    return out;
}

void conthelp::chosen(const QStringList &row, bool)
{
    // The multiplier is looked up for the chosen name alone, not for each listed row.
    m_choice = Choice{row.value(0), kovra::masters::contractMultiplier(m_db, m_filterValues.exchange, row.value(0))};
}

} // namespace kovra::masters
