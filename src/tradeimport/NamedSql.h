#pragma once

#include "db/NamedSql.h"

namespace kovra::tradeimport {

using db::NamedSql;
using db::requireSingle;

} // namespace kovra::tradeimport
