#pragma once

#include "ui/FrmMG13.h"
#include "ui/ReportForm.h"

namespace kovra {
struct Session;
}

namespace kovra::clients {

// "Client Detail": the clients of one exchange with their particulars.
class ClientList_Ins_Frm : public ui::ReportForm {
    Q_OBJECT
public:
    explicit ClientList_Ins_Frm(Session &session, QWidget *parent = nullptr);

protected:
    std::optional<report::ReportLayout> prepare() override;

private:
    Session &m_session;
};

// "Client Master Printing": the party master with the brokerage of each
// account, or the fields the operator ticks.
class partylist : public ui::ReportForm {
    Q_OBJECT
public:
    explicit partylist(Session &session, QWidget *parent = nullptr);

protected:
    std::optional<report::ReportLayout> prepare() override;

private:
    void detailToggled();
    Session &m_session;
};

} // namespace kovra::clients
