#pragma once

// The scenario day lives with the program, which makes the demo company from
// it; the day's tests know it under their own namespace.
#include "app/DemoScenario.h"

namespace kovra::e2e {
using demo::Scenario;
using demo::ScenarioMargin;
using demo::ScenarioPrice;
using demo::ScenarioSize;
using demo::ScenarioTrade;
} // namespace kovra::e2e
