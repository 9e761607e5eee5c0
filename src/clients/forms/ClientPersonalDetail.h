#pragma once

#include "clients/forms/DetailForm.h"

namespace kovra::clients {

// "Personal Detail": a client's KYC proofs of identity and address, its
// depository ids and Aadhaar number, and the client master's risk category.
class ClientPersonalDetail : public DetailForm {
    Q_OBJECT
public:
    explicit ClientPersonalDetail(Session &session, QWidget *parent = nullptr);

protected:
    void loadExtra(const QString &code) override;
    void saveRow(const QString &code, const QVariantMap &values) override;
    void clearExtra() override;
};

} // namespace kovra::clients
