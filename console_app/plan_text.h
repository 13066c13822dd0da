// The plan of the automatic recovery as the console prints it, one line per
// thing it tells, in the language library's words.
#pragma once

#include <string>

#include "console/language_texts.h"
#include "recovery/recovery_plan.h"

namespace consoleapp {

// Returns the text of plan, each line ending in a line end.
std::string PlanText(const recovery::RecoveryPlan& plan, const console::LanguageTexts& texts);

}  // namespace consoleapp
