#pragma once

#include "span/ExposurePercent.h"

#include "ui/EditGrid.h"
#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::span {

// "Exposure Margin Percentage  Entry/Edit": the exposure margin percentage
// and lot quantity of each instrument and type.
class ExpoMgnPer : public QWidget {
    Q_OBJECT
public:
    explicit ExpoMgnPer(Session &session, QWidget *parent = nullptr);

    void ShowList();
    void saveRows();  // Save(F9)
    void addRow();    // Add Row
    void deleteRow(); // Delete Row
    ui::EditGrid *grid() const { return m_grid; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::EditGrid *m_grid = nullptr;
    QList<qint64> m_deleted;
};

} // namespace kovra::span
