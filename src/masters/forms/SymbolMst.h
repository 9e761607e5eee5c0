#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace kovra {
struct Session;
}

// "Symbol Master": the regular lot and MTM percentage of a symbol.
class SymbolMst : public QWidget {
    Q_OBJECT
public:
    explicit SymbolMst(kovra::Session &session, QWidget *parent = nullptr);

    void SymbolData(const QString &instrumentType, const QString &symbol);
    void Command1_Click(); // "&Save"
    void Command2_Click(); // "&Refresh"
    void Command3_Click(); // "&Exit"
    void Command4_Click(); // symbol help

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    kovra::Session &m_session;
    QComboBox *m_index;
    QLineEdit *m_symbol;
    QLineEdit *m_lot;
    QLineEdit *m_mtm;
};
