#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::masters {

// "State Import": replaces the city/state code list from a file.
class StateImport : public QDialog {
    Q_OBJECT
public:
    explicit StateImport(Session &session, QWidget *parent = nullptr);

    void importFile(); // "Import"
    void browseFile(); // "...": choose the file

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("State Import")};
};

} // namespace kovra::masters
