#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::margin {

// "Posting Parameters": the default of the margin edit forms' variance
// choice per exchange ("Exclude ELM Variance Apply"). The margin edit form
// opens it modally from its menu item "Default Parameter".
class Margin_Para : public QDialog {
    Q_OBJECT
public:
    explicit Margin_Para(Session &session, QWidget *parent = nullptr);

    void saveParameters(); // "Save"

private:
    void exchangeChosen();

    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::margin
