#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::brokerage {

// "STT Calculation": the STT of a commodity trading day's sells, computed
// into the STT records while the day is not yet posted.
class STTCAL : public QDialog {
    Q_OBJECT
public:
    explicit STTCAL(Session &session, QWidget *parent = nullptr);

    void Proceed(); // "Proceed(F9)"
    ui::FormKit &kit() { return m_kit; }

private:
    void brokerLeft(const QString &box);

    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::brokerage
