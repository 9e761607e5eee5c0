#pragma once

#include "ui/FrmMG13.h"
#include "ui/ReportForm.h"

namespace kovra {
struct Session;
}

namespace kovra::margin {

struct CommodityMarginRequest;

// "Daily Margin Report(Commodity)": each client's margin on its open NCDEX
// or MCX positions of a day.
class codlymargin : public ui::ReportForm {
    Q_OBJECT
public:
    explicit codlymargin(Session &session, QWidget *parent = nullptr);

    // The previous-date box takes the latest margin date before the date.
    void proposePreviousDate();
    void pickClient();

protected:
    std::optional<report::ReportLayout> prepare() override;
    ui::ReportRead reader(const report::ReportLayout &layout) override;

private:
    CommodityMarginRequest request();
    Session &m_session;
};

} // namespace kovra::margin
