#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::contractnotes {

// "Contract Note Parameters": the signatories, addresses, PAN, place and
// grievance mail of the session's exchange, and the compliance officer and
// corporate office of every exchange. Saves into the exchange it opened on.
class ContPARA : public QDialog {
    Q_OBJECT
public:
    explicit ContPARA(Session &session, QWidget *parent = nullptr);

    void saveParameters(); // "SAVE(F9)"
    const QString &exchange() const { return m_exchange; }

private:
    Session &m_session;
    QString m_exchange;
    ui::FormKit m_kit{this, QStringLiteral("Contract Note Parameters")};
};

} // namespace kovra::contractnotes
