#pragma once

#include "ui/FormKit.h"

#include <QWidget>

#include <functional>

namespace kovra {
struct Session;
}

namespace kovra::utilities {

struct BatchSettings;

// "Batch_Setting ": one exchange's settings of the unattended daily batch.
class Batch_Setting : public QWidget {
    Q_OBJECT
public:
    // Host, user id, password in; whether the transfer account logs in.
    using ConnectionCheck = std::function<bool(const QString &, const QString &, const QString &)>;

    explicit Batch_Setting(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    // The check Save/Update runs (the real one unless a test sets another).
    void setConnectionCheck(ConnectionCheck check) { m_check = std::move(check); }

    void showExchange(); // an exchange chosen in Combo1
    void saveSettings(); // "Save/Update"

private:
    void showSettings(const BatchSettings &s);
    void markStoredPassword();
    BatchSettings typed() const;

    Session &m_session;
    ui::FormKit m_kit;
    ConnectionCheck m_check;
};

} // namespace kovra::utilities
