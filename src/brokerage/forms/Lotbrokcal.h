#pragma once

#include "ui/FormKit.h"
#include "brokerage/SchemeBrokerage.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::brokerage {

// "Brok Calc": the scheme brokerage of an exchange and range of trade dates
// (see SchemeBrokerageRun), then the lists of what it left alone and of the
// clients whose trades still carry no brokerage.
class Lotbrokcal : public QDialog {
    Q_OBJECT
public:
    explicit Lotbrokcal(Session &session, QWidget *parent = nullptr);

    void calculateBrokerage();  // "Proceed(F9)"
    SchemeRequest request() const;

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::brokerage
