// What the console's ports share: the terminal, the language library's
// texts, the options that answer for the user in an unattended run, and
// whether a question went without an answer (which ends the run).
#pragma once

#include <string>

#include "console/language_texts.h"
#include "console/terminal.h"

namespace console {

// Where an unattended run takes each backup from.
enum class BackupFrom {
    kPreset,    // where the selection starts (the settings file's latest backup)
    kFolder,    // --from folder=DIR
    kTape,      // --from tape=TAPEn
    kRecreate,  // --from recreate
};

// The options that answer for the user.
struct Answers {
    bool unattended = false;        // a mode was given: every selection is answered from here
    bool yes = false;               // questions get the answer that goes on with the repair
    bool acceptLoss = false;        // even where that loses committed rows
    bool noInput = false;           // a question without an answer ends the run
    bool verbose = false;           // the journal's lines are shown as they come
    std::string backup = "newest";  // "newest" or a date text
    BackupFrom from = BackupFrom::kPreset;
    std::string fromValue;  // the folder or the drive name
};

struct ConsoleContext {
    Terminal& terminal;
    LanguageTexts& texts;
    Answers answers;
    bool unanswered = false;  // a question had no answer: every later one is declined
};

}  // namespace console
