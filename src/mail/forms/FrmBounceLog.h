#pragma once

#include "ui/FrmMG13.h"
#include "ui/ReportForm.h"

namespace kovra {
struct Session;
}

namespace kovra::mail {

// "Bounce Mail Log": the bounces recorded for a range of days, of every
// client or of one.
class FrmBounceLog : public ui::ReportForm {
    Q_OBJECT
public:
    explicit FrmBounceLog(Session &session, QWidget *parent = nullptr);

protected:
    std::optional<report::ReportLayout> prepare() override;

private:
    void checkClient();
    void pickClient();

    Session &m_session;
};

} // namespace kovra::mail
