#pragma once

#include "masters/ClientRecord.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace kovra {
struct Session;
}

// "Client Detail": one client of the party master with its exchange-wise
// settings, on five tabs.
class PartymstNew : public QWidget {
    Q_OBJECT
public:
    explicit PartymstNew(kovra::Session &session, QWidget *parent = nullptr);

    // Shows a client, or turns the form into an empty new client keeping the code.
    void ShowClientDetail(const QString &code);
    // Empties the form for a new client with its defaults.
    void ref();

    void Command2_Click();  // "Save(F9)"
    void Command3_Click();  // "Exit(Esc)"
    void Command4_Click();  // "Delete(Ctrl+D)"
    void Command5_Click();  // "Refresh(F2)"
    void Command1_Click();  // "F6": the branch's introducer and RM for a new client
    void Command17_Click(); // "Bank Help": the bank master's address, MICR and IFSC
    void Command19_Click(); // "->": the address into the permanent address

    // What the form holds, as the save takes it.
    kovra::masters::ClientForm collect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *control(const QString &name) const { return m_controls.value(name); }
    QString value(const QString &name) const;
    void setValue(const QString &name, const QString &value);
    void apply(const kovra::masters::ClientView &view);
    void applyRights(bool existingClient);
    void leaving(QWidget *box);
    void run(const std::function<void()> &handler);

    kovra::Session &m_session;
    QHash<QString, QWidget *> m_controls;     // by control name
    QHash<QString, QString> m_partyControl;   // CUPARTYMST column -> control
    QHash<QString, QString> m_settingControl; // CUPARTYMST_FIXES column -> control
    QTabWidget *m_tabs = nullptr;
    QTableWidget *m_grid = nullptr;
    QString m_branchAsLoaded;
    QString m_gstStateAsLoaded;
    QString m_enableAsLoaded;
};
