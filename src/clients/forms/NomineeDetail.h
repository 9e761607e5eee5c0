#pragma once

#include "clients/forms/DetailForm.h"

namespace kovra::clients {

// "Nominee Detail": the person a client has nominated, and that nominee's guardian.
class NomineeDetail : public DetailForm {
    Q_OBJECT
public:
    explicit NomineeDetail(Session &session, QWidget *parent = nullptr);
};

} // namespace kovra::clients
