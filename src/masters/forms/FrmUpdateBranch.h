#pragma once

#include <QDialog>

class QLineEdit;

namespace kovra {
struct Session;
}

// "Update Data": moves the clients named in a file to another branch or RM.
class FrmUpdateBranch : public QDialog {
    Q_OBJECT
public:
    explicit FrmUpdateBranch(kovra::Session &session, QWidget *parent = nullptr);

    void Command1_Click(); // "Import"
    void Command2_Click(); // "<>": choose the file
    void Command3_Click(); // "Exit"

private:
    kovra::Session &m_session;
    QLineEdit *m_file = nullptr;
    QLineEdit *m_count = nullptr;
    bool m_running = false;
};
