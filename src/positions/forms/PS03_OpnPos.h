#pragma once

#include "positions/OpeningPositions.h"
#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::positions {

// "Generate Open Position": a commodity exchange's position file of a day
// loaded, and the day's opening trades generated from it.
class PS03_OpnPos : public QDialog {
    Q_OBJECT
public:
    explicit PS03_OpnPos(Session &session, QWidget *parent = nullptr);

    OpeningRequest request() const;
    void importPositions(); // "&Import"
    const QString &lastDone() const { return m_done; }

private:
    void browse();

    Session &m_session;
    ui::FormKit m_kit;
    QString m_done;
};

} // namespace kovra::positions
