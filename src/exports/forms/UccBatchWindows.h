#pragma once

#include "exports/UccExport.h"
#include "exports/forms/FormBits.h"

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::exports {

// The UCC export windows of USE, MCX and BSE: one design, each with its
// exchange (and NCDEX where the company trades there, from the USE and MCX
// windows), its file name and its batches.
class UccBatchWindow : public QDialog {
    Q_OBJECT
public:
    UccBatchWindow(Session &session, UccWindow window, QWidget *parent = nullptr);

    UccChoice choice() const;
    // The file name the window offers for its exchange now.
    void refreshFileName();

private:
    void exportFile();
    void exportTypeChanged();
    void chooseFolder();

    Session &m_session;
    UccWindow m_window;
    ui::FormKit m_kit;
    OptionPair m_type, m_code;
};

// "UCC Export" of USE.
class FRMUSE_UCC_EXP : public UccBatchWindow {
    Q_OBJECT
public:
    explicit FRMUSE_UCC_EXP(Session &session, QWidget *parent = nullptr) : UccBatchWindow(session, UccWindow::Use, parent) {}
};

// "UCC Export" of MCX (the MSEI file).
class FRMCOM_UCC_EXP : public UccBatchWindow {
    Q_OBJECT
public:
    explicit FRMCOM_UCC_EXP(Session &session, QWidget *parent = nullptr) : UccBatchWindow(session, UccWindow::Mcx, parent) {}
};

// "Bse Ucc Export".
class FrmUcc_Bse : public UccBatchWindow {
    Q_OBJECT
public:
    explicit FrmUcc_Bse(Session &session, QWidget *parent = nullptr) : UccBatchWindow(session, UccWindow::Bse, parent) {}
};

} // namespace kovra::exports
