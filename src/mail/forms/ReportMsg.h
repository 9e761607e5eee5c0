#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::mail {

// "Report Message": the footer of a report or the body of a kind of mail,
// one text per report type.
class ReportMsg : public QDialog {
    Q_OBJECT
public:
    explicit ReportMsg(Session &session, QWidget *parent = nullptr);

    void showMessage(); // shows the chosen type's text
    void saveMessage(); // "Save"

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::mail
