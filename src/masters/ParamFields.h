#pragma once

#include <QList>
#include <QMap>
#include <QStringList>

namespace kovra::masters {

// One box of the parameters form and the CUPARA column behind it.
struct ParamField {
    enum class Kind { Text, Date, Number, Choice };
    // Which rows a save writes: the chosen exchange's, or every row (the
    // company-wide values).
    enum class Scope { ExchangeRow, AllRows };
    enum class Save {
        Text,             // the text; empty stores null
        UpperText,        // the text in upper case
        TextIfNotEmpty,   // an empty box leaves the stored value
        NumberIfNotEmpty, // the number the text begins with; empty leaves the stored value
        Date,             // dd-mm-yyyy (any punctuation between the parts); empty stores null
        TextElseDefault,  // the text, or `orElse` when empty
    };
    enum class Choices { None, YesNo, ClearingHouse, BuyType };

    const char *column;
    const char *caption;
    int tab;             // 1 to 3
    Kind kind;
    Scope scope;
    Save save;
    const char *nullShows; // what the box shows for a null column ("" empty)
    const char *orElse;
    Choices choices;
    int maxLength;       // 0: no limit
    bool upperCase;      // typed letters become capitals

    QString name() const { return QString::fromLatin1(column); }
    QStringList choiceList() const;
};

// Every box, tab by tab, in the order the form lays them out.
const QList<ParamField> &paramFields();
const ParamField *paramField(const QString &column);

// The boxes' texts by column; a combo box with nothing chosen is empty text.
using ParamValues = QMap<QString, QString>;

} // namespace kovra::masters
