#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::masters {

// "Symbol Master": the regular lot and MTM percentage of a symbol.
class SymbolMst : public QWidget {
    Q_OBJECT
public:
    explicit SymbolMst(Session &session, QWidget *parent = nullptr);

    void SymbolData(const QString &instrumentType, const QString &symbol);
    void saveEntry();  // "&Save"
    void clearEntry(); // "&Refresh"
    void pickSymbol(); // symbol help

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Symbol Master")};
};

} // namespace kovra::masters
