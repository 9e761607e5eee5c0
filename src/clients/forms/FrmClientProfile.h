#pragma once

#include "ui/FrmMG13.h"
#include "ui/ReportForm.h"

namespace kovra {
struct Session;
}

namespace kovra::clients {

// "Client Profile ": the profile of the clients introduced in a range, and
// the welcome letter mailed to each of them.
class FrmClientProfile : public ui::ReportForm {
    Q_OBJECT
public:
    explicit FrmClientProfile(Session &session, QWidget *parent = nullptr);

    void mailWelcomeLetters(); // "Email (WL)"

protected:
    std::optional<report::ReportLayout> prepare() override;

private:
    void pickClient();
    Session &m_session;
};

} // namespace kovra::clients
