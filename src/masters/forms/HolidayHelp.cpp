/*
 * Lists the holidays of one exchange and hands back the date and reason of the row chosen. The
 * list is filled once at construction through rows(), chosen() stores the pick, and pick() returns
 * it after the dialog closes.
 */
#include "masters/forms/HolidayHelp.h"

#include "core/DateText.h"
#include "ui/FormRegistry.h"

#include <QLineEdit>
#include <QPushButton>

namespace kovra::masters {

HolidayHelp::HolidayHelp(kovra::db::Database &db, const QString &v_exch, QWidget *parent)
    : PickerDialog(QStringLiteral("Holiday Help"), QString(), parent), m_db(db), m_exchange(v_exch)
{
    setObjectName(QStringLiteral("HolidayHelp"));
    // The search box is hidden because rows() ignores the prefix it is given.
    m_filter->hide();
    setClickChooses(ClickChooses::SelectorColumn);
    auto *close = new QPushButton(QStringLiteral("X"), this);
    close->setObjectName(QStringLiteral("Command1"));
    close->setToolTip(QStringLiteral("Close"));
    // Closing this way stores no choice, so pick() returns none.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout()->addWidget(close);
    // The exchange column has width 0: it is part of each row but takes no space.
    setColumns({QStringLiteral("Date"), QStringLiteral("Reason"), QStringLiteral("EXCHANGE")}, {1500, 3000, 0});
    refresh();
}

std::optional<HolidayHelp::Choice> HolidayHelp::pick(kovra::db::Database &db, const QString &v_exch, QWidget *parent)
{
    HolidayHelp dialog(db, v_exch, parent);
    kovra::ui::runModal(dialog);
    return dialog.m_choice;
}

QList<QStringList> HolidayHelp::rows(const QString &)
{
    QList<QStringList> out;
    for (const auto &h : kovra::masters::holidays(m_db, m_exchange))
        out << QStringList{kovra::DateText::format(h.date), h.reason, h.exchange};
    return out;
}

// value() gives an empty text where a row is too short, so a missing date arrives as empty instead
// of failing.
void HolidayHelp::chosen(const QStringList &row, bool) { m_choice = Choice{row.value(0), row.value(1)}; }

} // namespace kovra::masters
