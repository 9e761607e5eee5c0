#pragma once

#include "ui/FormKit.h"
#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class FrmMG13;
}

namespace kovra::penalties {

// "Penality Log": the penalty letters of an exchange and trade date, shown
// in the report viewer or mailed to each client as a signed PDF.
class Penality_Log : public QWidget {
    Q_OBJECT
public:
    explicit Penality_Log(Session &session, QWidget *parent = nullptr);

    void viewLetters(); // View
    void mailLetters(); // Email
    void Get_Digital();
    ui::FormKit *kit() { return &m_kit; }
    ui::FrmMG13 *lastViewer() const { return m_viewer; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::FrmMG13 *m_viewer = nullptr;
};

} // namespace kovra::penalties
