#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::masters {

// "Contract Specification": adds a contract by hand, looks one up, or removes
// the contracts of an instrument type, symbol and expiry.
class contspec : public QWidget {
    Q_OBJECT
public:
    explicit contspec(Session &session, QWidget *parent = nullptr);

    void getcontdata(const QString &exchange, const QString &contractName);
    void saveEntry();    // "Save(F9)"
    void clearEntry();   // "Refresh(F2)"
    void deleteEntry();  // "Delete(Ctrl+D)"
    void pickContract(); // "F4": contract help

private:
    struct ContractEntry entry() const;
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Contract Specification")};
};

} // namespace kovra::masters
