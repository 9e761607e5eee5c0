#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::exports {

// "Client Upload": the commodity terminals' client upload file.
class frmodinexpCOM : public QDialog {
    Q_OBJECT
public:
    explicit frmodinexpCOM(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    void exportClients(); // "Export"
    void chooseFile();    // the file button

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::exports
