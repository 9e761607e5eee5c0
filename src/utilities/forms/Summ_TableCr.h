#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::utilities {

// "Summary Table Creation": the trade summary made again from every trade.
class Summ_TableCr : public QDialog {
    Q_OBJECT

public:
    explicit Summ_TableCr(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    void generateSummary(); // Generate

private:
    Session &m_session;
    ui::FormKit m_kit;
};

// "Cutrnmast vs Cutrnmast_Summ": the trades' keys the summary lacks.
class CUTRNMAST_SUMM_RECO : public QDialog {
    Q_OBJECT

public:
    explicit CUTRNMAST_SUMM_RECO(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    void listMissingKeys(); // Show(F8)

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
};

} // namespace kovra::utilities
