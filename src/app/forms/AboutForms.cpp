/*
 * Builds the about panel and the start-up picture window, both with pictures read from the program
 * folder. The main window feeds the panel through its show methods, which write into labels and
 * boxes made once in the constructor. A timer drives the blinking link and reads the company code
 * that showCompany stored. The batch boxes stay hidden until showBatchClock, though showTime may
 * fill them before.
 */
#include "app/forms/AboutForms.h"

#include "core/PlainFile.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace kovra::app {

// Named, not anonymous: the folder may be built as one unity source.
namespace about_forms {
// The parent owns the label and deletes it with itself; the object name lets it be found by the
// name of its member.
QLabel *label(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}
QLineEdit *hiddenBox(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(40);
    // Hidden explicitly, the box does not appear with its parent; it needs its own
    // setVisible(true), which showBatchClock gives.
    e->setVisible(false);
    return e;
}
// A picture of the program folder, read as every file is (a FIFO or a folder
// under its name shows none); empty when it cannot be read.
QPixmap pictureOf(const QString &path)
{
    QPixmap p;
    PlainFile f(path);
    // No format is passed, so Qt finds it from the bytes and not from the file name. Data it
    // cannot decode leaves the pixmap null.
    if (f.open(QIODevice::ReadOnly))
        p.loadFromData(f.readAll());
    return p;
}
} // namespace about_forms
using namespace about_forms;

frmAbout::frmAbout(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    Image1 = label(this, "Image1");
    const QString logo = programFile(QStringLiteral("companylogo.BMP"));
    if (QFile::exists(logo))
        Image1->setPixmap(pictureOf(logo));
    Label7 = label(this, "Label7");
    Label9 = label(this, "Label9");
    Label10 = label(this, "Label10");
    Label4 = label(this, "Label4", Settings::value(QStringLiteral("AboutLinkText")));
    Label4->setStyleSheet(QStringLiteral("color: blue"));
    // Label4 and Label12 both start hidden, so the first tick shows them together and they blink
    // in step.
    Label4->setVisible(false);
    Label12 = label(this, "Label12", QStringLiteral("Visit Site:"));
    Label12->setVisible(false);
    Label16 = label(this, "Label16", QStringLiteral("Batch Process Timer"));
    Label16->setVisible(false);
    Label17 = label(this, "Label17", QStringLiteral("Batch Process Timer Start"));
    Label17->setVisible(false);
    Text1 = hiddenBox(this, "Text1");
    Text2 = hiddenBox(this, "Text2");
    Text3 = hiddenBox(this, "Text3");
    Text4 = hiddenBox(this, "Text4");

    auto *g = new QGridLayout(this);
    // The logo spans three rows beside the name, address and notice. Below it Text4 holds the
    // batch time, and Text1 to Text3 the hours, minutes and seconds.
    g->addWidget(Image1, 0, 0, 3, 1);
    g->addWidget(Label7, 0, 1, 1, 4);
    g->addWidget(Label9, 1, 1, 1, 4);
    g->addWidget(Label10, 2, 1, 1, 4);
    g->addWidget(Label12, 3, 0);
    g->addWidget(Label4, 3, 1, 1, 4);
    g->addWidget(Label16, 4, 0);
    g->addWidget(Text4, 4, 1);
    g->addWidget(Label17, 5, 0);
    g->addWidget(Text1, 5, 1);
    g->addWidget(Text2, 5, 2);
    g->addWidget(Text3, 5, 3);

    const QString target = Settings::value(QStringLiteral("AboutLinkTarget"));
    if (!target.isEmpty()) {
        // the link opens the configured address; without one the label is plain text
        Label4->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), Label4->text().toHtmlEscaped()));
        // The label then opens a clicked link itself instead of emitting linkActivated, so no slot
        // is needed here.
        Label4->setOpenExternalLinks(true);
    }
    connect(&Timer1, &QTimer::timeout, this, &frmAbout::blinkBanner);
    // One tick shows and the next hides, so a full blink takes a second.
    Timer1.setInterval(500);
    Timer1.start();
}

void frmAbout::blinkBanner()
{
    // The flag is read at each tick with the current company code, so a company set later by
    // showCompany takes effect within half a second.
    if (Settings::flag(QStringLiteral("SteadyBanner"), m_company)) {
        Label4->setVisible(true);
        return;
    }
    // "Visit Site:" with no link after it says nothing: no link text, no blink.
    const bool link = !Label4->text().isEmpty();
    // isVisibleTo asks whether the label would show if the panel did. isVisible would be false
    // while the panel is hidden, and the toggle would then not alternate.
    Label4->setVisible(link && !Label4->isVisibleTo(this));
    Label12->setVisible(link && !Label12->isVisibleTo(this));
}

void frmAbout::showBatchClock(const QString &batchTime)
{
    // The casts give the braced list a single element type; labels and line edits mixed would not
    // compile in this loop.
    for (QWidget *w : {static_cast<QWidget *>(Label16), static_cast<QWidget *>(Label17), static_cast<QWidget *>(Text1),
                       static_cast<QWidget *>(Text2), static_cast<QWidget *>(Text3), static_cast<QWidget *>(Text4)})
        w->setVisible(true);
    Text4->setText(batchTime);
}

PictureForm::PictureForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PictureForm"));
    auto *img = label(this, "Image1");
    const QString picture = programFile(QStringLiteral("picture.png"));
    // Tells that the file is there, not that it could be decoded.
    m_hasPicture = QFile::exists(picture);
    if (m_hasPicture)
        img->setPixmap(pictureOf(picture));
    auto *g = new QGridLayout(this);
    g->addWidget(img, 0, 0);
    setFixedSize(360, 228);
}

// The code is optional: without it m_company becomes empty and the steady banner is looked up with
// an empty code.
void frmAbout::showCompany(const QString &name, const QString &address, const QString &companyCode)
{
    m_company = companyCode;
    Label7->setText(name);
    Label9->setText(address);
}

void frmAbout::showNotice(const QString &label) { Label10->setText(label); }

void frmAbout::showTime(const QString &hours, const QString &minutes, const QString &seconds)
{
    Text1->setText(hours);
    Text2->setText(minutes);
    Text3->setText(seconds);
}

// Returns what showBatchClock last wrote, as text; empty before that.
QString frmAbout::batchTime() const { return Text4->text(); }

} // namespace kovra::app
