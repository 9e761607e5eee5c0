/*
 * Collects the documents of one type and day into a grid, and then mails the rows of that grid.
 * "Get Data" runs collectMailData(), which fills the grid through showCollection(); "Proceed" runs
 * sendMails(), which reads the rows back from it, so the grid is what links the two steps.
 * Changing the type, exchange, date or data folder empties it again. Both long runs work on copies
 * of the request, outside the form's own code, and report progress as short texts. m_uploadPath
 * and m_mailBody carry what was last set for the chosen type.
 */
#include "mail/forms/frmsendmail.h"
#include "db/Database.h"
#include "common/ProposedDate.h"

#include "mail/ReportMessages.h"
#include "mail/Signing.h"

#include "common/Session.h"
#include "common/ShowError.h"
#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/SharedFile.h"
#include "db/Clock.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/WorkArea.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopeGuard>

#include <memory>

namespace kovra::mail {

using ui::Field;

// Fields and widgets are declared first, build() follows, and only then are boxes looked up and
// signals connected. The default values come last, when the connections already work.
frmsendmail::frmsendmail(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Sending Mails"))
{
    setObjectName(QStringLiteral("frmsendmail"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);

    m_kit.section(QString(), 2, QStringLiteral("Frame1"));
    m_kit.field(Field::list(QStringLiteral("Combo4"), QStringLiteral("Exchange"), m_session.exchanges));
    auto *frame = new QGroupBox(QStringLiteral("Mail Type"));
    frame->setObjectName(QStringLiteral("Frame2"));
    auto *types = new QHBoxLayout(frame);
    m_outlook = new QRadioButton(QStringLiteral("MS Outlook"));
    m_outlook->setObjectName(QStringLiteral("Option4"));
    m_smtp = new QRadioButton(QStringLiteral("Using SMTP Server"));
    m_smtp->setObjectName(QStringLiteral("Option5"));
    m_express = new QRadioButton(QStringLiteral("Outlook Express"));
    m_express->setObjectName(QStringLiteral("Option1"));
    // The three buttons share one parent, which makes Qt keep at most one of them checked;
    // mailPath() relies on this.
    for (auto *b : {m_outlook, m_smtp, m_express})
        types->addWidget(b);
    // Starts without entries: Get_Digital() fills it from the certificate store.
    m_kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Digital Id")).spanning(2));
    m_kit.field(Field::label(QStringLiteral("Label7"), QStringLiteral("Certificate Mail Id")).spanning(2));
    m_kit.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("File Type"), documentTypeNames()));
    m_kit.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Exclude Cert.")));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("File Name")).readonly().spanning(2));
    m_kit.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Date")));
    m_kit.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Client Code From ")).upper().onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Client Code To")).upper());
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Data Path")).spanning(2));
    m_kit.field(Field::action(QStringLiteral("Dir1"), QStringLiteral("..."), [this] { chooseDataFolder(); }));
    m_kit.widget(frame, 2);

    m_kit.section(QString(), 2, QStringLiteral("Frame3"));
    m_kit.field(Field::text(QStringLiteral("Text7"), QStringLiteral("Files Uploaded")).readonly());
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("pb1"));
    m_progress->setVisible(false);
    m_kit.widget(m_progress, 2);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setCols(6);
    // The heading row and one empty row, the same shape that showCollection() gives an empty list.
    m_grid->setRows(2);
    const QStringList headings = {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Date/Time"),
                                  QStringLiteral("File Path"), QStringLiteral("Upload Path")};
    for (int c = 0; c < headings.size(); ++c)
        m_grid->setCellText(0, c + 1, headings.at(c));
    m_grid->setMinimumHeight(220);
    m_kit.widget(m_grid, 2);
    // The names of every file of the folder, skipped ones included.
    m_files = new QComboBox(this);
    m_files->setObjectName(QStringLiteral("Combo1"));
    m_files->setVisible(false);

    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Get Data"), {}, [this] { collectMailData(); }});
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Proceed"), {}, [this] { sendMails(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command4"), QStringLiteral("Exit")));
    m_kit.build();

    const QList<QPair<QString, QString>> menu = {{QStringLiteral("m_mailset"), QStringLiteral("Mail Setting")},
                                                 {QStringLiteral("m_bouncemail"), QStringLiteral("Bounce Mail")},
                                                 {QStringLiteral("m_frmcontlog"), QStringLiteral("Log Report")},
                                                 {QStringLiteral("m_frmbounceLog"), QStringLiteral("Bounce Log Report")},
                                                 {QStringLiteral("M_DELETElOG"), QStringLiteral("Delete Log")}};
    // The log forms are the contract note part's; they may be registered by their own names.
    const QHash<QString, QString> formNames = {{QStringLiteral("m_frmcontlog"), QStringLiteral("FrmDavContLog")},
                                               {QStringLiteral("M_DELETElOG"), QStringLiteral("FrmDelDigitalLOg")}};
    // Each entry tries its own name and then the second one: "m_frmcontlog" gives the keys
    // "m_frmcontlog" and "FrmDavContLog". An entry without a second name, such as "m_mailset",
    // gets the same key twice, which does no harm. With neither key registered the entry is
    // disabled.
    for (const auto &[name, caption] : menu) {
        QAction *a = m_kit.menuBar()->addAction(caption);
        a->setObjectName(name);
        const QStringList keys = {name, formNames.value(name, name)};
        a->setEnabled(ui::hasForm(keys.first()) || ui::hasForm(keys.last()));
        connect(a, &QAction::triggered, this, [this, keys] { openForm(keys); });
    }

    // activated is emitted only for a choice by the user. Code that sets these lists must call
    // showCertificateAddress() or showTypeSettings() itself, as Get_Digital(), fillDefaults() and
    // preset() do.
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo2")), &QComboBox::activated, this,
            [this] { m_kit.guarded([this] { showCertificateAddress(); }); });
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo3")), &QComboBox::activated, this,
            [this] { m_kit.guarded([this] { showTypeSettings(); }); });
    // The list belongs to the type, date, folder and exchange it was got
    // for: changing any of them empties it, so "Proceed" never mails one
    // day's or type's documents under another's name.
    const auto emptyList = [this] { showCollection(Collection()); };
    // Unlike activated, these signals also fire when the program changes a box, so new values from
    // preset() empty the list too.
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo3")), &QComboBox::currentTextChanged, this, emptyList);
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo4")), &QComboBox::currentTextChanged, this, emptyList);
    connect(m_kit.as<QLineEdit>(QStringLiteral("Text3")), &QLineEdit::textChanged, this, emptyList);
    connect(m_kit.as<QLineEdit>(QStringLiteral("Text1")), &QLineEdit::textChanged, this, emptyList);
    resize(900, 640);
    m_kit.guarded([this] { fillDefaults(); });
}

// The order matters at the end: showTypeSettings() makes the type's folder below m_uploadPath, so
// the path has to be known and the type chosen before it is called.
void frmsendmail::fillDefaults()
{
    auto &db = m_session.db();
    // Stands until showTypeSettings() finds a known type and puts that type's body in its place.
    m_mailBody = DefaultMailBodyText;
    m_kit.setDate(QStringLiteral("Text3"), proposedDate(m_session));
    m_kit.setText(QStringLiteral("Text5"), QStringLiteral("0"));
    m_kit.setText(QStringLiteral("Text6"), QStringLiteral("Z"));
    m_kit.setText(QStringLiteral("Text1"), QDir::toNativeSeparators(m_session.workFolder())); // where the runs' day folders are
    Get_Digital();
    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo4"));
    // Index -1, no choice, when the session has no exchanges.
    exchange->setCurrentIndex(exchange->count() ? 0 : -1);
    m_outlook->setChecked(true);
    m_uploadPath = companyUploadPath(db, m_session.workFolder());
    m_kit.as<QComboBox>(QStringLiteral("Combo3"))->setCurrentIndex(0);
    showTypeSettings();
}

// Fills the "Digital Id" list with "key|name" entries and shows the address of the first. A store
// that cannot be opened gives a message and an empty list. The form remains usable, since a run
// that excludes the certificate opens no store.
void frmsendmail::Get_Digital()
{
    auto *combo = m_kit.as<QComboBox>(QStringLiteral("Combo2"));
    combo->clear();
    try {
        const CertificateStore store = CertificateStore::open(m_session.CompPrefix);
        for (const auto &c : store.certificates())
            combo->addItem(c.entry());
    } catch (const SigningError &e) {
        Messages::current().show(e.text(), QString(), Messages::Icon::None);
        combo->setCurrentIndex(-1);
        return;
    }
    if (combo->count() == 0) {
        Messages::current().validation(QStringLiteral("No Digital Certificate Found!"));
        return;
    }
    combo->setCurrentIndex(0);
    showCertificateAddress();
}

void frmsendmail::showCertificateAddress()
{
    const QString entry = m_kit.text(QStringLiteral("Combo2"));
    if (entry.isEmpty())
        return;
    try {
        // The store is opened anew here and again in sendMails(), and not kept from the listing. A
        // certificate in the list may therefore be gone by now, which is why the result of find()
        // is tested.
        const CertificateStore store = CertificateStore::open(m_session.CompPrefix);
        // The key is the part before the first "|": an entry "3F0A|Office" is looked up as "3F0A".
        // A name that itself contains "|" does not disturb this.
        if (const auto c = store.find(certificateKeyOf(entry)))
            m_kit.setText(QStringLiteral("Label7"), c->email);
        else
            Messages::current().show(QStringLiteral("No certificate of the store has the key %1").arg(certificateKeyOf(entry)),
                                     QString(), Messages::Icon::None);
    } catch (const SigningError &e) {
        Messages::current().show(e.text(), QString(), Messages::Icon::None);
    }
}

void frmsendmail::showTypeSettings()
{
    const QString type = m_kit.text(QStringLiteral("Combo3"));
    // An unknown type gives null; the pattern, the mail body and the folders then stay as they
    // are.
    const DocumentType *t = documentType(type);
    if (!t)
        return;
    // the type's upload folder, owner-only; the collection reports a folder it
    // cannot make, or one it may not write in
    if (!m_uploadPath.trimmed().isEmpty() && untrustedFolderProblem(QString(), m_uploadPath).isEmpty()) {
        try {
            makeDocumentFolder(m_uploadPath, {type});
        } catch (const DocumentError &) {
        }
    }
    m_kit.setText(QStringLiteral("Text2"), t->pattern);
    // sendMails() takes the body from m_mailBody and does not look it up again, so this must run
    // whenever the type changes.
    m_mailBody = mailBodyFor(m_session.db(), type);
}

// Lets other code open the form for a given day, folder, exchange and type. It sets the boxes in
// place of the user and then loads the settings of the type, since setting the list does not emit
// activated.
void frmsendmail::preset(const QString &dateText, const QString &dataFolder, const QString &exchange, const QString &documentType)
{
    m_kit.setText(QStringLiteral("Text3"), dateText);
    m_kit.setText(QStringLiteral("Text1"), dataFolder);
    m_kit.setText(QStringLiteral("Text5"), QStringLiteral("0"));
    m_kit.setText(QStringLiteral("Text6"), QStringLiteral("Z"));
    m_kit.setText(QStringLiteral("Combo4"), exchange);
    m_kit.setText(QStringLiteral("Combo3"), documentType);
    m_kit.guarded([this] { showTypeSettings(); });
}

void frmsendmail::chooseDataFolder()
{
    const QString folder = ui::pickFolder(this, QStringLiteral("Data Folder"), m_kit.text(QStringLiteral("Text1")));
    // An empty folder means that none was picked, and the box keeps its path. Otherwise the new
    // text empties the list through the connection made in the constructor.
    if (!folder.isEmpty())
        m_kit.setText(QStringLiteral("Text1"), QDir::toNativeSeparators(folder));
}

// Outlook and Outlook Express are asked for by their buttons; SMTP is what remains, also if no
// button were checked. fillDefaults() checks Outlook.
MailPath frmsendmail::mailPath() const
{
    if (m_outlook->isChecked())
        return MailPath::Outlook;
    if (m_express->isChecked())
        return MailPath::OutlookExpress;
    return MailPath::Smtp;
}

void frmsendmail::collectMailData()
{
    m_kit.guarded([this] {
        // Lets waiting events run before the boxes are read.
        QApplication::processEvents();
        // A refused or failed collection leaves no earlier list behind.
        showCollection(Collection());
        // The request takes copies of all the boxes, so the run below needs no widget and later
        // typing can't change it.
        CollectRequest r;
        r.digitalId = m_kit.text(QStringLiteral("Combo2"));
        r.documentType = m_kit.text(QStringLiteral("Combo3"));
        r.dateText = m_kit.text(QStringLiteral("Text3"));
        r.dataFolder = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text1")));
        r.codeFrom = m_kit.text(QStringLiteral("Text5"));
        r.codeTo = m_kit.text(QStringLiteral("Text6"));
        r.exchange = m_kit.text(QStringLiteral("Combo4"));
        r.uploadPath = m_uploadPath;
        r.workFolder = m_session.workFolder();
        r.userId = m_session.LoginUser;
        // Its result is not used, so it can refuse only by throwing; the collection below then
        // never starts.
        checkCollectRequest(r);

        Collection c;
        {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_progress->setValue(0);
            m_progress->setVisible(true);
            // Hides the bar and restores the cursor at the end of the block, also when the run
            // throws. The final message thus opens with the normal cursor.
            auto restore = qScopeGuard([this] {
                m_progress->setVisible(false);
                QApplication::restoreOverrideCursor();
            });
            c = m_kit.runOffThread<Collection>(
                m_session.db(), QStringLiteral("The collection was stopped: no document was collected."),
                [r](db::Database &db, const ui::RunSteps &steps) {
                    // The step text doubles as the data for the bar: "3 of 12 documents" is split
                    // at its spaces, part 2 giving the maximum 12 and part 0 the value 3. A change
                    // of the wording must keep these places.
                    return collectDocuments(db, r, [&steps](int done, int total) { steps.say(QStringLiteral("%1 of %2 documents").arg(done).arg(total)); });
                },
                [this](const QString &step) {
                    // The maximum is set before the value, because QProgressBar ignores a value
                    // above its maximum: with the default of 100, document 101 of 250 would not
                    // show.
                    m_progress->setMaximum(step.section(QLatin1Char(' '), 2, 2).toInt());
                    m_progress->setValue(step.section(QLatin1Char(' '), 0, 0).toInt());
                });
        }
        showCollection(c);
        const DocumentType *type = documentType(r.documentType);
        // Types not marked as collected get no closing message, but their list is shown. A type
        // that is not known still gets the message.
        if (type && !type->collected)
            return;
        Messages::current().information(c.message());
    });
}

// Replaces the whole list, grid, file names and count together. Called with an empty Collection it
// clears the form, leaving 2 rows and the count 0.
void frmsendmail::showCollection(const Collection &c)
{
    m_files->clear();
    m_files->addItems(c.fileNames);
    // The documents from row 1, then one empty row.
    m_grid->setRows(int(c.documents.size()) + 2);
    int row = 1;
    for (const auto &d : c.documents) {
        m_grid->setCellText(row, 1, d.code);
        m_grid->setCellText(row, 2, d.name);
        m_grid->setCellText(row, 3, d.stamp);
        m_grid->setCellText(row, 4, QDir::toNativeSeparators(d.sourcePath));
        m_grid->setCellText(row, 5, QDir::toNativeSeparators(d.uploadPath));
        // Marks documents whose client does not exist. The colour is only a sign for the user:
        // sendMails() reads these rows like the others.
        m_grid->setRowColour(row, d.clientExists ? QColor() : QColor(255, 160, 160));
        ++row;
    }
    // The last row may have held a document of a longer list before, so its texts, and below its
    // colour, are reset.
    for (int col = 1; col <= 5; ++col)
        m_grid->setCellText(row, col, QString());
    m_grid->setRowColour(row, QColor());
    for (int col = 1; col <= 5; ++col)
        m_grid->autoFit(col);
    m_kit.setText(QStringLiteral("Text7"), QString::number(c.documents.size()));
}

// Builds the request from the boxes and the grid, checks it and the certificate, and only then
// starts the run. Refusals are thrown, so one at any check leaves before a mail is sent.
void frmsendmail::sendMails()
{
    m_kit.guarded([this] {
        QApplication::processEvents();
        auto &db = m_session.db();
        MailRunRequest r;
        r.certificateEntry = m_kit.text(QStringLiteral("Combo2"));
        r.documentType = m_kit.text(QStringLiteral("Combo3"));
        r.dateText = m_kit.text(QStringLiteral("Text3"));
        r.dataPath = m_kit.text(QStringLiteral("Text1"));
        r.exchange = m_kit.text(QStringLiteral("Combo4"));
        r.excludeCertificate = m_kit.checked(QStringLiteral("Check1"));
        r.path = mailPath();
        r.mailBody = m_mailBody;
        r.sender = m_session.LoginId;
        r.company = m_session.CompPrefix;
        // Skips the heading and the empty last row: of 5 rows, 1 to 3 are taken. An empty grid has
        // 2 rows and gives none. Column 5 goes back from native separators to the form that
        // showCollection() had converted.
        for (int row = 1; row < m_grid->rows() - 1; ++row)
            r.rows << MailRunRow{m_grid->cellText(row, 1), QDir::fromNativeSeparators(m_grid->cellText(row, 5))};
        checkMailRun(r);
        const MailSettings smtp = smtpForRun(db, m_session.CompPrefix);

        // Stays empty when the certificate is excluded, and runMail() then gets a null pointer.
        std::optional<CertificateStore> store;
        if (!r.excludeCertificate) {
            try {
                store = CertificateStore::open(m_session.CompPrefix);
            } catch (const SigningError &e) {
                // Turned into a Refusal that names the "Digital Id" box, like the refusal for a
                // missing certificate below.
                throw Refusal(e.text(), QStringLiteral("Combo2"));
            }
            const auto certificate = store->find(certificateKeyOf(r.certificateEntry));
            if (!certificate)
                throw Refusal(QStringLiteral("The Digital Id %1 is not in the certificate store").arg(r.certificateEntry),
                              QStringLiteral("Combo2"));
            const QString warning = certificateMailWarning(db, *certificate);
            // Only a warning: the run goes on once the message is closed.
            if (!warning.isEmpty())
                Messages::current().show(warning, QStringLiteral("Validate"), Messages::Icon::Warning);
        }

        // At least 1, because a QProgressBar whose minimum and maximum are both 0 shows a busy bar
        // without a value.
        m_progress->setMaximum(qMax(1, int(r.rows.size())));
        m_progress->setValue(0);
        m_progress->setVisible(true);
        // The guard needs a name: an unnamed one would be destroyed at once and hide the bar
        // before the run.
        const auto hidden = qScopeGuard([this] { m_progress->setVisible(false); });
        // (the store is the run's while it goes)
        const auto held = std::make_shared<std::optional<CertificateStore>>(std::move(store));
        const MailRunResult result = m_kit.runOffThread<MailRunResult>(
            db, QStringLiteral("The mailing was stopped: the mails not yet sent are not sent."),
            [r, held, smtp](db::Database &d, const ui::RunSteps &steps) {
                return runMail(d, r, *held ? &**held : nullptr, smtp, [&steps](int row, MailStep step) {
                    // Of the steps of a mail only the finished one is reported. Rows count from 0
                    // here, so row 0 gives "1 mails sent", and the bar reads the 1 at its front.
                    if (step == MailStep::Finished)
                        steps.say(QStringLiteral("%1 mails sent").arg(row + 1));
                });
            },
            [this](const QString &step) { m_progress->setValue(step.section(QLatin1Char(' '), 0, 0).toInt()); });
        Messages::current().show(result.message(), QStringLiteral("Send Mail"),
                                 result.stopped.isEmpty() ? Messages::Icon::Information : Messages::Icon::Warning);
        // Problems of single mails come in a second message, one to a line, apart from the result
        // of the run.
        if (!result.problems.isEmpty())
            Messages::current().show(result.problems.join(QLatin1Char('\n')), QStringLiteral("Send Mail"),
                                     Messages::Icon::Warning);
    });
}

void frmsendmail::openForm(const QStringList &names)
{
    m_kit.guarded([&] {
        ui::FormFactory factory;
        // Takes the first name that has a factory, in the order given; the menu passes the entry's
        // own name first.
        for (const QString &n : names)
            if ((factory = ui::formFor(n)))
                break;
        if (!factory)
            return;
        QWidget *w = factory(m_session, this);
        if (auto *dialog = qobject_cast<QDialog *>(w)) {
            ui::runModal(*dialog);
            // A dialog is finished when runModal() returns. It has this form as its parent, so
            // without the delete each opening would leave one more dialog alive until this form
            // goes. Other windows are still in use after showWindow() and are not deleted here.
            delete dialog;
        } else if (w) {
            ui::showWindow(w);
        }
    });
}

KOVRA_REGISTER_FORM("frmsendmail", [](Session &s, QWidget *parent) -> QWidget * { return new frmsendmail(s, parent); });

} // namespace kovra::mail
