/*
 * Puts up the criteria form of the delivery ledger and turns its boxes into a report layout. The
 * constructor builds the boxes and presets them from the session; prepare() later reads them as
 * they then stand and hands them to deliveryLedgerReport. Boxes are addressed by name, so a name
 * used in the constructor must match the one read in the other methods.
 */
#include "delivery/forms/DelvLedgerFrm.h"

#include "common/Session.h"
#include "delivery/DeliveryLedger.h"
#include "masters/forms/symbolhelp.h"
#include "report/PrinterChoice.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/InputHelpers.h"
#include "ui/ReportPrinting.h"

#include <QComboBox>

namespace kovra::delivery {

DelvLedgerFrm::DelvLedgerFrm(Session &session, QWidget *parent)
    : ui::ReportForm(session, QStringLiteral("Delivery Ledger"), parent), m_session(session)
{
    setObjectName(QStringLiteral("DelvLedgerFrm"));
    using ui::Field;
    kit().field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    kit().field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")).onNewRow());
    kit().field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    kit().field(Field::text(QStringLiteral("Text3"), QStringLiteral("Symbol"), 10).upper().onNewRow());
    kit().field(Field::action(QStringLiteral("Command8"), QStringLiteral("F5"), [this] { pickSymbol(); }, Qt::Key_F5)
                    .tip(QStringLiteral("Client Help(F3)")));
    kit().build();
    // The exchange list is filled before the session's exchange is chosen from it, and both follow
    // build().
    ui::FillExchangeCombo(kit().as<QComboBox>(QStringLiteral("Combo1")), session.exchanges);
    kit().setText(QStringLiteral("Combo1"), session.exchange);
    kit().setDate(QStringLiteral("Text1"), session.FinYrFrom);
    kit().setDate(QStringLiteral("Text2"), session.FinYrTo);
}

void DelvLedgerFrm::pickSymbol()
{
    // The symbols offered are those of the exchange chosen at that moment. Without a pick, the
    // Symbol box keeps its text.
    if (const auto symbol = masters::symbolhelp::pick(m_session.db(), kit().text(QStringLiteral("Combo1")), this))
        kit().setText(QStringLiteral("Text3"), *symbol);
}

std::optional<report::ReportLayout> DelvLedgerFrm::prepare()
{
    auto layout = deliveryLedgerReport(m_session.db(), kit().text(QStringLiteral("Combo1")), kit().text(QStringLiteral("Text1")),
                                       kit().text(QStringLiteral("Text2")), kit().text(QStringLiteral("Text3")));
    // When no printer is returned, the layout and the program's printer both stay as they were.
    if (const QString printer = deliveryLedgerPrinter(ui::installedPrinters()); !printer.isEmpty()) {
        layout.printer = printer;
        report::setProgramPrinter(printer);
    }
    return layout;
}

} // namespace kovra::delivery

KOVRA_REGISTER_FORM("m_delvledger", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::delivery::DelvLedgerFrm(s, parent); });
