#pragma once

#include "margin/MarginImport.h"
#include "margin/MarginSettings.h"

#include "ui/FormKit.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::margin {

// "Margin File Import": the day's margin files of one exchange into the client
// margin records. Each reader is a public operation that reads the window's
// boxes; "Proceed(F9)" runs the readers the exchange and the options call for,
// lists the codes left without a client, and hands the date over to the
// posting by components where the company asks for it.
class frmmargin : public QWidget {
    Q_OBJECT
public:
    explicit frmmargin(Session &session, QWidget *parent = nullptr);

    // The import run. `QuietMode`: the unattended import, whose readers leave
    // out the closing messages they may leave out.
    void importMarginFiles(bool QuietMode = false);
    // The default file names of the exchange and date.
    void SetImpPath();

    void NSE_import() { runAlone(MarginReader::NseMg13, QStringLiteral("Text3")); }
    void NSE_INT_import() { runAlone(MarginReader::NseInterestFutures, QStringLiteral("Text3")); }
    void NSE_MG18import() { runAlone(MarginReader::NseMg18, QStringLiteral("Text5")); }
    void NSE_MG12import() { runAlone(MarginReader::NseMg12, QStringLiteral("Text8")); }
    void NSE_MG17import(const QString &fileType, const QString &path);
    void NSE_PEAKimport() { runAlone(MarginReader::NsePeak, QStringLiteral("Text9")); }
    void NCL_NSE_import() { runAlone(MarginReader::NclMg13, QStringLiteral("Text3")); }
    void NCL_NSE_MG18import() { runAlone(MarginReader::NclMg18, QStringLiteral("Text5")); }
    void BSE_MG01_import() { runAlone(MarginReader::BseMg01, QStringLiteral("Text5")); }
    void mcx_import() { runAlone(MarginReader::Mcx, QStringLiteral("Text3")); }
    void USE_import() { runAlone(MarginReader::Use, QStringLiteral("Text3")); }
    void BSE_import() { runAlone(MarginReader::BseMg13, QStringLiteral("Text3")); }
    void BSE_MG02_import() { runAlone(MarginReader::BseMg02, QStringLiteral("Text3")); }

private:
    void exchangeChosen();
    void runAlone(MarginReader reader, const QString &box, const std::optional<QString> &path = std::nullopt);
    // Runs one reader and tells its outcome; throws what ends the run.
    void runReader(MarginReader reader, const QString &box, const QString &path, bool quiet);
    void listMissingCodes(const QStringList &codes);
    void updateMainCaption();

    Session &m_session;
    MarginSettings m_settings;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    QLabel *m_status = nullptr;
    qint64 m_count = 0;
};

} // namespace kovra::margin
