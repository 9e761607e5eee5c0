#pragma once

#include "ui/FrmMG13.h"
#include "ui/ReportForm.h"

namespace kovra {
struct Session;
}

namespace kovra::delivery {

// "Delivery Ledger": the delivery stock rows of an exchange and period.
class DelvLedgerFrm : public ui::ReportForm {
    Q_OBJECT
public:
    explicit DelvLedgerFrm(Session &session, QWidget *parent = nullptr);
    void pickSymbol(); // "F5": the exchange's symbols into the Symbol box

protected:
    std::optional<report::ReportLayout> prepare() override;

private:
    Session &m_session;
};

} // namespace kovra::delivery
