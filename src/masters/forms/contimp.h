#pragma once

#include "ui/FormKit.h"

#include <QWidget>

class QProgressBar;

namespace kovra {
struct Session;
}

namespace kovra::masters {

// "Contract Master Import": loads an exchange's contract master file.
class contimp : public QWidget {
    Q_OBJECT
public:
    explicit contimp(Session &session, QWidget *parent = nullptr);

    void importFile(); // "Import(F9)"
    // The default file of the exchange (NCDEX, MCX) for the business date,
    // or for today when the form becomes the active window.
    void setDefaultFile(bool today = false);

protected:
    bool event(QEvent *event) override;

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Contract Master Import")};
    QProgressBar *m_progress;
};

} // namespace kovra::masters
