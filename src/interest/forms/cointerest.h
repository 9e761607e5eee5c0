#pragma once

#include "interest/CommodityInterest.h"

#include "ui/FrmMG13.h"
#include "ui/ReportForm.h"

class QRadioButton;

namespace kovra {
struct Session;
}

namespace kovra::interest {

// "Interest Calculation Report(Commoidty)": interest on the clients' daily
// balances by client or group, in detail or in summary.
class cointerest : public ui::ReportForm {
    Q_OBJECT
public:
    explicit cointerest(Session &session, QWidget *parent = nullptr);

    CoInterestLayout chosenLayout() const;
    void pickClient();

protected:
    std::optional<report::ReportLayout> prepare() override;
    ui::ReportRead reader(const report::ReportLayout &layout) override;

private:
    CoInterestRequest request();

    Session &m_session;
    QRadioButton *m_group, *m_client, *m_groupDate, *m_detail, *m_summary;
};

} // namespace kovra::interest
