#pragma once

#include "delivery/StockDetail.h"
#include "ui/FrmMG13.h"
#include "ui/ReportForm.h"

namespace kovra {
struct Session;
}

namespace kovra::delivery {

// "Stock Detail": the stock register of an exchange up to a date, by symbol,
// by date and symbol (mismatch report) or for one symbol by date.
class stkpos : public ui::ReportForm {
    Q_OBJECT
public:
    explicit stkpos(Session &session, QWidget *parent = nullptr);
    StockDetailRequest request() const;

protected:
    std::optional<report::ReportLayout> prepare() override;
    ui::ReportRead reader(const report::ReportLayout &layout) override;

private:
    void clientLeft();
    Session &m_session;
};

} // namespace kovra::delivery
