#pragma once

#include "masters/ParamFields.h"
#include "ui/FormKit.h"

#include <QWidget>

#include <functional>

namespace kovra {
struct Session;
}

namespace kovra::masters {

// "Parameters": the exchange parameter rows, one exchange at a time, with the
// company-wide values, on three tabs. Each box is named after its column.
class PARAM1 : public QWidget {
    Q_OBJECT
public:
    explicit PARAM1(Session &session, QWidget *parent = nullptr);

    void showExchange();      // an exchange chosen: its row fills every box
    void saveEntry();         // "Save(F9)"
    void openGstStateSetup(); // "Update GSTStateCode"

    ParamValues values() const;
    void setValues(const ParamValues &values);

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Parameters")};
};

} // namespace kovra::masters
