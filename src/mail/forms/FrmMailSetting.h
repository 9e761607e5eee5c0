#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::mail {

struct MailSetup;

// "Mail Server Setting": the company's outgoing and incoming mail accounts,
// upload folder, default subject and body, folder conventions and bulk mail
// queue. The passwords are never shown: a stored one is kept unless a new
// one is typed.
class FrmMailSetting : public QDialog {
    Q_OBJECT
public:
    explicit FrmMailSetting(Session &session, QWidget *parent = nullptr);

    void saveSettings(); // "Save"
    void clearEntry();   // "Refresh"

private:
    void showSettings();
    void show(const MailSetup &s);
    void markStoredPasswords();

    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::mail
