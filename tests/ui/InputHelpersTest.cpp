/*
 * Runs the form input helpers on widgets that are built in each test and never shown. What a
 * helper does is read back from the widget's text and selection, and the messages it raises from a
 * ScopedRecorder, which is set up before the helper is called.
 */
#include "TestMain.h"

#include "core/Messages.h"
#include "ui/InputHelpers.h"

#include <QComboBox>
#include <QTest>

using namespace kovra;

class InputHelpersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dateBoxRefusesImpossibleDate()
    {
        ScopedRecorder rec;
        QWidget form;
        auto *box = new QLineEdit(&form);
        // Six digits are taken as day, month, two-digit year: 310224 becomes 31-02-2024 even
        // though February has no 31st.
        box->setText(QStringLiteral("310224"));
        ui::FormatDateBox(box);
        QCOMPARE(box->text(), QStringLiteral("31-02-2024"));
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Invalid Date")});
        QCOMPARE(rec.shown[0].title, QString());
        // The refused date is left wholly selected, so the next key typed replaces it.
        QCOMPARE(box->selectedText(), QStringLiteral("31-02-2024"));

        // Emptied so that the last check covers both calls below: neither a valid date nor an
        // empty box may raise a message.
        rec.clear();
        box->setText(QStringLiteral("010424"));
        ui::FormatDateBox(box);
        QCOMPARE(box->text(), QStringLiteral("01-04-2024"));
        box->clear();
        ui::FormatDateBox(box);
        QVERIFY(rec.shown.isEmpty());
    }

    void numericBox()
    {
        ScopedRecorder rec;
        QLineEdit box;
        box.setText(QStringLiteral("12.50"));
        QVERIFY(ui::CheckNumericBox(&box));
        box.setText(QStringLiteral("12a"));
        QVERIFY(!ui::CheckNumericBox(&box));
        QCOMPARE(rec.last(), QStringLiteral("Invalid value!"));
        QCOMPARE(rec.shown.last().title, QStringLiteral("Validate"));
    }

    void comboTypeAhead()
    {
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems({QStringLiteral("NCDEX"), QStringLiteral("NSE")});
        combo.setEditText(QStringLiteral("ns"));
        combo.lineEdit()->setCursorPosition(2);
        ui::ComboAutoComplete(&combo);
        // Matching ignores case and the list's spelling wins: ns becomes NSE. Only the added E is
        // selected, so further typing overwrites it.
        QCOMPARE(combo.currentText(), QStringLiteral("NSE"));
        QCOMPARE(combo.lineEdit()->selectedText(), QStringLiteral("E"));
        combo.setEditText(QStringLiteral("x"));
        ui::ComboAutoComplete(&combo);
        QCOMPARE(combo.currentText(), QStringLiteral("x"));
    }

    void exchangeComboIsRefilled()
    {
        QComboBox combo;
        const QStringList exchanges{QStringLiteral("NSE"), QStringLiteral("BSE")};
        ui::FillExchangeCombo(&combo, exchanges);
        ui::FillExchangeCombo(&combo, exchanges);
        // A second fill that appended would give 4.
        QCOMPARE(combo.count(), 2);
    }

    void clearTextBoxesLeavesOtherControls()
    {
        QWidget form;
        auto *a = new QLineEdit(QStringLiteral("x"), &form);
        auto *combo = new QComboBox(&form);
        // An editable combo holds a line edit of its own inside the form, which clearing must pass
        // over.
        combo->setEditable(true);
        combo->setEditText(QStringLiteral("keep"));
        ui::ClearTextBoxes(&form);
        QVERIFY(a->text().isEmpty());
        QCOMPARE(combo->currentText(), QStringLiteral("keep"));
    }
};

KOVRA_TEST(InputHelpersTest)
#include "InputHelpersTest.moc"
