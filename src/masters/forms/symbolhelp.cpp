#include "masters/forms/symbolhelp.h"

#include "masters/ContractPickers.h"

#include "ui/FormRegistry.h"

namespace kovra::masters {

symbolhelp::symbolhelp(kovra::db::Database &db, const QString &v_exch, QWidget *parent)
    : PickerDialog(QStringLiteral("Symbol Help"), QStringLiteral("Symbol"), parent), m_db(db), m_exchange(v_exch)
{
    setObjectName(QStringLiteral("symbolhelp"));
    setClickChooses(ClickChooses::SelectorColumn);
    setEscapeCloses(false);
    m_enterColumn = 0;
    setColumns({QStringLiteral("SYMBOL")}, {1500});
    refresh();
}

std::optional<QString> symbolhelp::pick(kovra::db::Database &db, const QString &v_exch, QWidget *parent)
{
    symbolhelp dialog(db, v_exch, parent);
    kovra::ui::runModal(dialog);
    if (!dialog.m_chosen)
        return std::nullopt;
    return dialog.V_symbol;
}

QList<QStringList> symbolhelp::rows(const QString &prefix)
{
    QList<QStringList> out;
    for (const QString &s : kovra::masters::symbolChoices(m_db, m_exchange, prefix))
        out << QStringList{s};
    return out;
}

void symbolhelp::chosen(const QStringList &row, bool)
{
    V_symbol = row.value(0).trimmed();
    m_chosen = true;
}

} // namespace kovra::masters
