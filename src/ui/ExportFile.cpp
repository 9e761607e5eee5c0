#include "ui/ExportFile.h"

#include <QFileDialog>

namespace kovra::ui {

namespace {
SaveFileChooser &chooser()
{
    static SaveFileChooser c;
    return c;
}
} // namespace

QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter)
{
    if (chooser())
        return chooser()(parent, caption, suggested, filter);
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

ScopedSaveFileChooser::ScopedSaveFileChooser(SaveFileChooser c) : m_previous(std::move(chooser()))
{
    chooser() = std::move(c);
}

ScopedSaveFileChooser::~ScopedSaveFileChooser() { chooser() = std::move(m_previous); }

QString reportExportFilter()
{
    return QStringLiteral("PDF (*.pdf);;Excel (*.xlsx);;CSV (*.csv);;Text (*.txt)");
}

QString gridExportFilter() { return QStringLiteral("Excel (*.xlsx);;CSV (*.csv)"); }

} // namespace kovra::ui
