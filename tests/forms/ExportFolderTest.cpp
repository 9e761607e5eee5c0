#include "TestDb.h"
#include "TestMain.h"
#include "YearCompany.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace kovra;

namespace exportfoldertest {

using Company = test::YearCompany;

// Environment variables set for a scope, restored after it.
struct ScopedEnvironment {
    QList<std::pair<const char *, std::optional<QByteArray>>> saved;
    ScopedEnvironment(std::initializer_list<std::pair<const char *, QString>> values)
    {
        for (const auto &[name, value] : values) {
            saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            qputenv(name, value.toLocal8Bit());
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto &[name, value] : saved)
            value ? (void)qputenv(name, *value) : (void)qunsetenv(name);
    }
};

} // namespace exportfoldertest
using namespace exportfoldertest;

// What the windows propose to write went three ways: the UCC files into the
// export folder, the HTML notes, the trial balance's workbook and several
// exports into the operator's documents folder whatever the export folder, and
// the custodian CSV, the ledger's export, the margin reporting file and
// statements into the program folder. Every box of every window that proposes
// a file or a folder to write now proposes it in the export folder (the
// setting ExportFolder), and without the setting in the documents folder.
class ExportFolderTest : public QObject {
    Q_OBJECT

    // Boxes that name a folder of the program folder for another reason: the
    // mailing's folder of the documents it sends, the settings window's
    // program folder shown.
    const QStringList m_notOutputs{QStringLiteral("frmsendmail.Text1"), QStringLiteral("m_information.Text3")};

    // Every box of every window, as it opens, whose text is a path of `roots`:
    // "window.box" and the root it lies in.
    QMap<QString, QString> pathBoxes(const QStringList &roots)
    {
        QStringList names = ui::registeredForms();
        names.sort();
        Company c;
        QMap<QString, QString> found;
        for (const QString &n : names) {
            ScopedRecorder rec;
            rec.defaultAnswer = false;
            ui::ScopedModalRunner runner([](QDialog &) { return int(QDialog::Rejected); });
            std::unique_ptr<QWidget> form(ui::formFor(n)(c.session, nullptr));
            if (!form)
                continue;
            form->setAttribute(Qt::WA_DeleteOnClose, false);
            for (const auto *e : form->findChildren<QLineEdit *>()) {
                const QString path = QDir::fromNativeSeparators(e->text());
                const QString box = n + QLatin1Char('.') + e->objectName();
                for (const QString &root : roots)
                    if ((path == root || path.startsWith(root + QLatin1Char('/'))) && !m_notOutputs.contains(box))
                        found.insert(box, root);
            }
        }
        return found;
    }

private Q_SLOTS:
    void everyProposedFileIsInTheExportFolder()
    {
        QTemporaryDir login, program, exports;
        ScopedEnvironment env{{"HOME", login.path()}, {"KOVRA_HOME", program.path()}, {"KOVRA_EXPORTFOLDER", exports.path()}};
        const QString documents = documentsFolder();
        QVERIFY(documents.startsWith(login.path()));
        const QStringList roots{exports.path(), documents, program.path()};
        const QMap<QString, QString> set = pathBoxes(roots);
        QStringList elsewhere;
        for (auto it = set.cbegin(); it != set.cend(); ++it)
            if (it.value() != exports.path())
                elsewhere << it.key() + QStringLiteral(" in ") + it.value();
        QVERIFY2(elsewhere.isEmpty(), qPrintable(elsewhere.join(QStringLiteral(", "))));
        for (const char *box : {"m_htmlCont.Text4", "M_UCCEXPORT.Dir1", "contcust.Text4", "m_clfinled.Text13", "financial_ssm2.Text5",
                                "m_marginedit.Text5", "m_marginedit.Text7", "m_ordtrdper.Text2"})
            QVERIFY2(set.contains(QLatin1String(box)), box);
        // without the setting the same boxes propose the operator's documents folder
        qunsetenv("KOVRA_EXPORTFOLDER");
        const QMap<QString, QString> unset = pathBoxes(roots);
        QCOMPARE(unset.keys(), set.keys());
        QCOMPARE(QSet<QString>(unset.cbegin(), unset.cend()), QSet<QString>{documents});
    }
};

KOVRA_TEST(ExportFolderTest)
#include "ExportFolderTest.moc"
