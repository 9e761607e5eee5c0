#pragma once

#include "ui/FormKit.h"

#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}

namespace kovra::clients {

// The depositories' static code lists: a file of NSDL or CDSL codes replaces
// the list kept for that depository.
class LIVEEXCEL : public QWidget {
    Q_OBJECT
public:
    explicit LIVEEXCEL(Session &session, QWidget *parent = nullptr);

    void importCodes(); // "Import"
    void browseFile();  // browse for the file

private:
    Session &m_session;
    QRadioButton *m_nsdl = nullptr;
    QRadioButton *m_cdsl = nullptr;
    ui::FormKit m_kit{this, QStringLiteral("Static Code Import")};
};

} // namespace kovra::clients
