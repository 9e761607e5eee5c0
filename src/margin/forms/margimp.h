#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::margin {

// "Daily Margin Import": the NCDEX daily margin file of a margin date.
class margimp : public QWidget {
    Q_OBJECT
public:
    explicit margimp(Session &session, QWidget *parent = nullptr);

    void importFile();
    void browseFile();
    // The file box takes the proposed file of the margin date.
    void proposeFile();

protected:
    bool event(QEvent *e) override;

private:
    Session &m_session;
    ui::FormKit m_kit;
    bool m_browsing = false;
};

} // namespace kovra::margin
