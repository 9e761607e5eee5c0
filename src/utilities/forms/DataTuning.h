#pragma once

#include "ui/FormKit.h"

#include <QDialog>

class QRadioButton;

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::utilities {

// "Data Tuning": the main tables' indexes built again and their statistics
// gathered; the tables without any index; the main window's colour.
class DataTuning : public QDialog {
    Q_OBJECT

public:
    explicit DataTuning(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *fp1() const { return m_fp1; }

    void tuneData();      // Proceed(F9)
    void saveColour();    // Save (the colour)
    void showUpdations(); // Updations

private:
    void fillTablesWithoutIndex();
    void paintSwatches();

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_fp1 = nullptr;
    QList<QRadioButton *> m_options;
};

// "Recent Updations": the notes delivered with the program, read-only.
class Updations : public QDialog {
    Q_OBJECT

public:
    explicit Updations(QWidget *parent = nullptr);
    ui::Grid *grid() const { return m_grid; }

private:
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
};

} // namespace kovra::utilities
