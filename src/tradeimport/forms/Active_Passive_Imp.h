#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::tradeimport {

// "A/P Imp": an exchange's active/passive flag file for one trade date.
class Active_Passive_Imp : public QDialog {
    Q_OBJECT
public:
    explicit Active_Passive_Imp(Session &session, QWidget *parent = nullptr);

    void importFile();

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::tradeimport
