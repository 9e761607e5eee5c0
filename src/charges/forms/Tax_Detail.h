#pragma once

#include "ui/FormKit.h"
#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::charges {

// "Tax Detail": whether each charge of an exchange attracts GST.
class Tax_Detail : public QWidget {
    Q_OBJECT
public:
    explicit Tax_Detail(Session &session, QWidget *parent = nullptr);

    void showFlag();   // the stored flag of the exchange and charge shown
    void saveFlag();   // "SAVE(F9)"
    void clearEntry(); // "Refresh(F2)"

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::charges
