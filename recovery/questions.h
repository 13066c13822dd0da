// The questions the recovery operations ask, as an unattended run answers
// them: the answer that goes on with the repair, and whether that answer may
// lose committed work. A question that is not listed is taken to lose work,
// so that no new question is answered blindly.
#pragma once

#include <algorithm>
#include <array>

#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace recovery {

struct QuestionInfo {
    unsigned id;          // the message number
    int goOn;             // the answer that goes on with the repair
    bool losesCommitted;  // going on may lose committed rows
};

inline constexpr std::array<QuestionInfo, 4> kQuestions = {{
    // Ends the other sessions; their committed work stays in the logs.
    {ids::kMsgOtherSessions, ui::kIdYes, false},
    // The database goes back to the backup's date.
    {ids::kMsgConfirmFullRestoreLoss, ui::kIdYes, true},
    // What was committed after the last archived log is lost.
    {ids::kMsgRestoreEveryDataFile, ui::kIdYes, true},
    // The recovery stops before a missing archived log: what came after it is lost.
    {ids::kMsgStopBeforeMissingLog, ui::kIdYes, true},
}};

// Returns what is known of question id; an unlisted one goes on with Yes and may lose rows.
constexpr QuestionInfo QuestionFor(unsigned id) {
    const auto* found = std::find_if(kQuestions.begin(), kQuestions.end(),
                                     [id](const QuestionInfo& q) { return q.id == id; });
    return found != kQuestions.end() ? *found : QuestionInfo{id, ui::kIdYes, true};
}

}  // namespace recovery
