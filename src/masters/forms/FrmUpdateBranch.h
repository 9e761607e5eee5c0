#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::masters {

// "Update Data": moves the clients named in a file to another branch or RM.
class FrmUpdateBranch : public QDialog {
    Q_OBJECT
public:
    explicit FrmUpdateBranch(Session &session, QWidget *parent = nullptr);

    void importBranches(); // "Import"
    void browseFile();     // "<>": choose the file

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Update Data")};
    bool m_running = false;
};

} // namespace kovra::masters
