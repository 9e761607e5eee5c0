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

protected:
    std::optional<report::ReportLayout> prepare() override;

private:
    Session &m_session;
};

} // namespace kovra::delivery
