#pragma once

#include "ui/FormKit.h"

#include <QWidget>

class QLabel;

namespace kovra {
struct Session;
}

namespace kovra::clients {

// "Client Merging": moves one client's business of an exchange and a range
// of days to another client.
class clntmerg : public QWidget {
    Q_OBJECT
public:
    explicit clntmerg(Session &session, QWidget *parent = nullptr);

    void startMerge(); // "&Start"

private:
    void codeLeft(const QString &box, const QString &nameBox);
    void pickClient(const QString &box, const QString &nameBox);
    void pickContract();
    Session &m_session;
    QLabel *m_working = nullptr; // "Working File :" and the step
    ui::FormKit m_kit{this, QStringLiteral("Client Merging")};
};

} // namespace kovra::clients
