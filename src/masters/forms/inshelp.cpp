#include "masters/forms/inshelp.h"

#include "masters/ContractPickers.h"
#include "ui/FormRegistry.h"

#include <QLayout>
#include <QPushButton>

namespace kovra::masters {

inshelp::inshelp(kovra::db::Database &db, const QString &v_exch, QWidget *parent)
    : PickerDialog(QStringLiteral("Instrument Help"), QStringLiteral("Search On Symbol"), parent), m_db(db), m_exchange(v_exch)
{
    setObjectName(QStringLiteral("inshelp"));
    setClickChooses(ClickChooses::SelectorColumn);
    auto *close = new QPushButton(QStringLiteral("X"), this);
    close->setObjectName(QStringLiteral("Command1"));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout()->addWidget(close);
    setColumns({QStringLiteral("Instrument"), QStringLiteral("Symbol"), QStringLiteral("Exp. Date"), QStringLiteral("Multiplier"),
                QStringLiteral("UnitPrice"), QStringLiteral("DelvLot"), QStringLiteral("UM")},
               {900, 1400, 1300, 1000, 1200, 1000, 600});
    refresh();
}

std::optional<inshelp::Choice> inshelp::pick(kovra::db::Database &db, const QString &v_exch, QWidget *parent)
{
    inshelp dialog(db, v_exch, parent);
    kovra::ui::runModal(dialog);
    return dialog.m_choice;
}

QList<QStringList> inshelp::rows(const QString &prefix) { return instrumentChoices(m_db, m_exchange, prefix); }

void inshelp::chosen(const QStringList &row, bool) { m_choice = Choice{row.value(1), row.value(2)}; }

} // namespace kovra::masters
