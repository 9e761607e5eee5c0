#pragma once

#include "core/Messages.h"

#include <QString>

#include <optional>

namespace kovra::masters {

// Why a master form refuses to go on: the message, its title and the box that
// gets the focus (empty: the focus stays where it is).
struct MasterRefusal {
    QString text;
    QString field;
    QString title = QStringLiteral("Validate");
    Messages::Icon icon = Messages::Icon::Information;

    void show(Messages &messages = Messages::current()) const { messages.show(text, title, icon); }
};

using MasterCheck = std::optional<MasterRefusal>;

} // namespace kovra::masters
