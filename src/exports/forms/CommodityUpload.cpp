/*
 * Lets the operator write the clients of a date range to a text file for the MCX and NCDEX
 * markets. The constructor declares the fields and fills in a path and both market ticks; the
 * button handlers then work on the same fields through the kit, looking them up by name. Export
 * asks before replacing an existing file, gathers the fields into a CommodityUploadChoice and
 * hands it with the path to exportCommodityClientUpload, whose counts come back for the status
 * field and the closing message.
 */
#include "exports/forms/CommodityUpload.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "exports/TerminalUploads.h"
#include "exports/UccExport.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace kovra::exports {

using ui::Button;
using ui::Field;

// The window keeps a reference to the session, so the session must outlive it. Fields and buttons
// are declared first, then build() runs, and widgets are looked up or given values after that.
frmodinexpCOM::frmodinexpCOM(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Client Upload"))
{
    setObjectName(QStringLiteral("frmodinexpCOM"));
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("File Name")).spanning(2));
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("..."), [this] { chooseFile(); }));
    k.section(QStringLiteral("Market"), 2, QStringLiteral("Frame1"));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("MCX")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("NCDEX")));
    k.section(QString(), 2);
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date Range")));
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("To")));
    k.field(Field::text(QStringLiteral("status"), QStringLiteral("Rec. Exported")).readonly().onNewRow());
    k.button({QStringLiteral("Command1"), QStringLiteral("Export"), {}, [this] { exportClients(); }});
    k.button(Button::exit(QStringLiteral("Command2"), QStringLiteral("Exit")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    k.as<QLineEdit>(QStringLiteral("Text1"))->setMinimumWidth(360);
    k.guarded([this] {
        m_kit.setText(QStringLiteral("Text1"), QDir::toNativeSeparators(QDir(m_session.exportFolder())
                                                                            .filePath(QStringLiteral("Upload_client.txt"))));
    });
    k.setChecked(QStringLiteral("Check1"), true);
    k.setChecked(QStringLiteral("Check2"), true);
    k.markClean();
}

void frmodinexpCOM::chooseFile()
{
    const QString file = ui::pickFileToSave(this, QString(), m_kit.text(QStringLiteral("Text1")));
    if (!file.isEmpty())
        m_kit.setText(QStringLiteral("Text1"), QDir::toNativeSeparators(file));
}

void frmodinexpCOM::exportClients()
{
    m_kit.setText(QStringLiteral("status"), QString());
    // A blank box skips the replace question, and the empty path goes on to the export as it is.
    // Answering no leaves the status blank, because it was cleared before the question was put.
    const QString path = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text1")).trimmed());
    if (!path.isEmpty() && QFileInfo::exists(path)
        && !Messages::current().ask(QStringLiteral("The file %1 already exists. Replace it?").arg(QDir::toNativeSeparators(path)),
                                    QStringLiteral("Confirm")))
        return;
    CommodityUploadChoice c;
    c.from = m_kit.date(QStringLiteral("Text2"));
    c.to = m_kit.date(QStringLiteral("Text3"));
    c.mcx = m_kit.checked(QStringLiteral("Check1"));
    c.ncdex = m_kit.checked(QStringLiteral("Check2"));
    c.company = m_session.CompPrefix;
    // The job holds copies of the choice and the path, so it reads neither the widgets nor the
    // session; its database work goes through the db it is handed.
    const CommodityUploadFile out = m_kit.runOffThread<CommodityUploadFile>(
        m_session.db(), QStringLiteral("The export was stopped: no client was marked sent."),
        [c, path](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("writing the clients"));
            return exportCommodityClientUpload(db, c, path);
        });
    m_kit.setText(QStringLiteral("status"), QString::number(out.lines));
    QString done = QStringLiteral("File Exportted At %1 Successfully").arg(QDir::toNativeSeparators(path))
                 + QStringLiteral("\n%1 MCX and %2 NCDEX records; %3 clients marked sent.").arg(out.mcx).arg(out.ncdex).arg(out.clients);
    if (!out.cleaned.isEmpty())
        done += QStringLiteral("\nA \"|\" or line break inside a value was blanked for: ") + out.cleaned.join(QStringLiteral(", "));
    Messages::current().information(done);
}

} // namespace kovra::exports

// This stands outside the namespace, so the types are written with their full names.
KOVRA_REGISTER_FORM("m_odinexpcom", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::exports::frmodinexpCOM(s, parent); });
