#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::clients {

// "Custodial Parameters": how the custodial brokerage posting prices one
// client's trades, and the client's SEBI registration, CP and UCC codes.
class CLNTMST_CUST : public QWidget {
    Q_OBJECT
public:
    explicit CLNTMST_CUST(Session &session, QWidget *parent = nullptr);

    void loadClient(); // loads the typed client
    void save();

private:
    Session &m_session;
    QString m_loaded; // the client whose settings the boxes show
    ui::FormKit m_kit{this, QStringLiteral("Custodial Parameters")};
};

} // namespace kovra::clients
