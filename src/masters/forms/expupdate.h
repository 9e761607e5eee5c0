#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::masters {

// "Expiry Update": moves one expiry date of an instrument type of an exchange
// in every table that carries it.
class expupdate : public QDialog {
    Q_OBJECT
public:
    explicit expupdate(Session &session, QWidget *parent = nullptr);

    void updateExpiry(); // "&Update"
    void openBackup();   // "Click here for Backup"
    // Leaving "Old Expiry Date": false when no contract of the exchange has it.
    bool oldDateLeft();

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Expiry Update")};
};

} // namespace kovra::masters
