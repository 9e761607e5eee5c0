#pragma once

#include "exports/UccExport.h"
#include "exports/forms/FormBits.h"

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::exports {

// "Export": the NSE client registration file in the 56-field layout. Its
// twin UCC_EXPORT_NEW_NSE writes the 263-field layout; both number their
// files from one counter of the day.
class UCC_EXPORT : public QDialog {
    Q_OBJECT
public:
    explicit UCC_EXPORT(Session &session, QWidget *parent = nullptr);

    // The next file's name in the folder chosen, into "File(full path)".
    void GETFILENAME();
    // What the window's boxes choose.
    NseChoice choice() const;

protected:
    UCC_EXPORT(Session &session, bool newLayout, QWidget *parent);
    bool event(QEvent *e) override;

private:
    void exportFile();
    void exportTypeChanged();
    void missingOnlyToggled(bool on);
    void chooseFolder();
    void openNewFormat();

    Session &m_session;
    bool m_newLayout;
    ui::FormKit m_kit;
    OptionPair m_type, m_code, m_activity;
};

// "Export New NSE UCC": the same file in the 263-field layout, of clients
// active on NSE.
class UCC_EXPORT_NEW_NSE : public UCC_EXPORT {
    Q_OBJECT
public:
    explicit UCC_EXPORT_NEW_NSE(Session &session, QWidget *parent = nullptr);
};

} // namespace kovra::exports
