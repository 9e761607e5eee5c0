#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::utilities {

// "Data Update": the repairs of data written by older versions.
class oldbillupd : public QDialog {
    Q_OBJECT

public:
    explicit oldbillupd(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    void updateOldBills();   // &Update
    void convertBrokerage(); // Brokerage Convert

private:
    void updateBills();
    void widenCodes();

    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::utilities
