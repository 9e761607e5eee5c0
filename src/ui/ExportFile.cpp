/*
 * Works out the path to propose for an export and asks for the final one, through an installed
 * chooser if there is one and the file picker otherwise. The chooser and the callback for the open
 * company's folder are function-local statics, shared by all callers and made on first use.
 */
#include "ui/ExportFile.h"

#include "core/ProgramFolder.h"
#include "ui/FilePickers.h"

#include <QDir>

namespace kovra::ui {

namespace {
SaveFileChooser &chooser()
{
    static SaveFileChooser c;
    return c;
}
std::function<QString()> &openCompanyFolder()
{
    static std::function<QString()> f;
    return f;
}
} // namespace

void setOpenCompanyExportFolder(std::function<QString()> folder) { openCompanyFolder() = std::move(folder); }

QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter, const QString &folder)
{
    const QDir in(!folder.isEmpty()       ? folder
                  : openCompanyFolder() ? openCompanyFolder()()
                                        : exportFolder(QString(), QString()));
    // With the folder /out, an empty name proposes /out/, x.csv proposes /out/x.csv, and an
    // absolute path is kept as it is.
    const QString proposal = suggested.isEmpty() ? in.path() + QLatin1Char('/')
                           : QDir::isRelativePath(suggested) ? in.filePath(suggested)
                                                              : suggested;
    if (chooser())
        return chooser()(parent, caption, proposal, filter);
    return ui::pickFileToSave(parent, caption, proposal, filter);
}

ScopedSaveFileChooser::ScopedSaveFileChooser(SaveFileChooser c) : m_previous(std::move(chooser()))
{
    // The destructor puts the previous chooser back, so nested scopes must end in reverse order.
    chooser() = std::move(c);
}

ScopedSaveFileChooser::~ScopedSaveFileChooser() { chooser() = std::move(m_previous); }

QString reportExportFilter()
{
    return QStringLiteral("PDF (*.pdf);;Excel (*.xlsx);;CSV (*.csv);;Text (*.txt)");
}

QString gridExportFilter() { return QStringLiteral("Excel (*.xlsx);;CSV (*.csv)"); }

} // namespace kovra::ui
