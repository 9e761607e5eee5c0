#include "delivery/forms/DelvLedgerFrm.h"

#include "common/Session.h"
#include "db/Clock.h"
#include "delivery/DeliveryLedger.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/InputHelpers.h"

#include <QComboBox>

namespace kovra::delivery {

DelvLedgerFrm::DelvLedgerFrm(Session &session, QWidget *parent)
    : ui::ReportForm(session.db(), QStringLiteral("Delivery Ledger"), parent), m_session(session)
{
    setObjectName(QStringLiteral("DelvLedgerFrm"));
    using ui::Field;
    kit().field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    kit().field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")).onNewRow());
    kit().field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    kit().field(Field::text(QStringLiteral("Text3"), QStringLiteral("Symbol"), 10).upper().onNewRow());
    kit().build();
    ui::FillExchangeCombo(kit().as<QComboBox>(QStringLiteral("Combo1")), session.exchanges);
    kit().setText(QStringLiteral("Combo1"), session.exchange);
    const QDate today = db::Clock::today(session.db());
    kit().setDate(QStringLiteral("Text1"), QDate(today.month() >= 4 ? today.year() : today.year() - 1, 4, 1));
    kit().setDate(QStringLiteral("Text2"), today);
}

std::optional<report::ReportLayout> DelvLedgerFrm::prepare()
{
    return deliveryLedgerReport(m_session.db(), kit().text(QStringLiteral("Combo1")), kit().text(QStringLiteral("Text1")),
                                kit().text(QStringLiteral("Text2")), kit().text(QStringLiteral("Text3")));
}

} // namespace kovra::delivery

KOVRA_REGISTER_FORM("m_delvledger", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::delivery::DelvLedgerFrm(s, parent); });
