#pragma once

#include "masters/ParamFields.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QComboBox;
class QPushButton;
class QTabWidget;

namespace kovra {
struct Session;
}

// "Parameters": the exchange parameter rows, one exchange at a time, with the
// company-wide values, on three tabs. Each box is named after its column.
class PARAM1 : public QWidget {
    Q_OBJECT
public:
    explicit PARAM1(kovra::Session &session, QWidget *parent = nullptr);

    void Combo4_Click();   // an exchange chosen: its row fills every box
    void Command1_Click(); // "Save(F9)"
    void Command2_Click(); // "Exit(Esc)"
    void Command3_Click(); // "Update GSTStateCode"

    kovra::masters::ParamValues values() const;
    void setValues(const kovra::masters::ParamValues &values);

    // The GST state-code set-up run by "Update GSTStateCode"; the schema
    // upgrade registers it.
    static void setGstStateSetup(std::function<void(kovra::Session &)> setup);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();

    kovra::Session &m_session;
    QComboBox *m_exchange = nullptr;
    QTabWidget *m_tabs = nullptr;
    QHash<QString, QWidget *> m_boxes; // by column
};
