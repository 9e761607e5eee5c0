#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::span {

// "Risk Parameter File Import": one exchange's risk parameter file for one
// business date.
class FrmRiskParamFile : public QWidget {
    Q_OBJECT
public:
    explicit FrmRiskParamFile(Session &session, QWidget *parent = nullptr);

    void importFile();
    void browseFile(); // browse
    bool importing() const { return m_importing; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    bool m_importing = false;
};

} // namespace kovra::span
