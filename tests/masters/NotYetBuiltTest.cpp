#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/forms/PARAM1.h"
#include "masters/forms/expupdate.h"

#include "ui/FormRegistry.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;

// Buttons and menu items whose form is not built used to stay live and do
// nothing: they are disabled, say "Not available in this version", and come
// on once a form registers.
class NotYetBuiltTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void disabledUntilTheirFormRegisters()
    {
        test::MastersCompany c;
        ScopedRecorder rec;
        const QString notAvailable = QStringLiteral("Not available in this version");
        auto states = [&] {
            PARAM1 parameters(c.session);
            expupdate expiry(c.session);
            auto *report = parameters.findChild<QAction *>(QStringLiteral("rptmsg"));
            auto *backup = test::control<QPushButton>(expiry, "Command3");
            return QList<QPair<bool, QString>>{{report->isEnabled(), report->toolTip()}, {backup->isEnabled(), backup->toolTip()}};
        };
        if (!ui::hasForm(QStringLiteral("rptmsg")) && !ui::hasForm(QStringLiteral("m_backup"))) {
            for (const auto &s : states())
                QCOMPARE(s, qMakePair(false, notAvailable));
        }
        ui::registerForm(QStringLiteral("rptmsg"), [](Session &, QWidget *) -> QWidget * { return nullptr; });
        ui::registerForm(QStringLiteral("m_backup"), [](Session &, QWidget *) -> QWidget * { return nullptr; });
        for (const auto &s : states())
            QVERIFY(s.first);
    }
};

KOVRA_TEST(NotYetBuiltTest)
#include "NotYetBuiltTest.moc"
