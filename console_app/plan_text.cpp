/*
 * Builds the printed report of a RecoveryPlan by joining texts of the language library with the
 * plan's own values. PlanText leads: outcomes without a refusal return early with a short text,
 * and a refusal goes on to the error, the file, the repair, the backup and the possible loss, in
 * that order. KindText and RepairText only choose text ids, while BackupLines and LossLines return
 * finished lines. The plan is only read, never changed.
 */
#include "console_app/plan_text.h"

#include <sstream>

#include "recovery/saved_copy_report.h"
#include "ui/resource_ids.h"

namespace consoleapp {

namespace {

using recovery::RecoveryPlan;

// kNone and kInNoList share the text after the switch, which also serves a value outside the enum.
unsigned KindText(recovery::NamedFileKind kind) {
    switch (kind) {
        case recovery::NamedFileKind::kControlFile:
            return ids::kStrConPlanKindControl;
        case recovery::NamedFileKind::kDataFile:
            return ids::kStrConPlanKindData;
        case recovery::NamedFileKind::kLogFile:
            return ids::kStrConPlanKindLog;
        case recovery::NamedFileKind::kNone:
        case recovery::NamedFileKind::kInNoList:
            break;
    }
    return ids::kStrConPlanKindNone;
}

// With no default label, a compiler can warn when a new Repair value is not handled here; such a
// value would get the report text.
unsigned RepairText(recovery::Repair repair) {
    switch (repair) {
        case recovery::Repair::kMediaRecovery:
            return ids::kStrConPlanRepairMedia;
        case recovery::Repair::kControlFile:
            return ids::kStrConPlanRepairControl;
        case recovery::Repair::kDataFile:
            return ids::kStrConPlanRepairData;
        case recovery::Repair::kFullRestore:
            return ids::kStrConPlanRepairFull;
        case recovery::Repair::kLogFile:
            return ids::kStrConPlanRepairLog;
        case recovery::Repair::kReport:
            break;
    }
    return ids::kStrConPlanRepairReport;
}

// Returns the refusal's error text, each of its lines indented.
std::string Indented(const std::string& text) {
    std::istringstream lines(text);
    std::string out;
    // getline drops the line ends and the loop puts one back, so the last line ends properly even
    // when text does not, and an empty text gives no lines.
    for (std::string line; std::getline(lines, line);) out += "    " + line + "\n";
    return out;
}

// The tests narrow the case in order: no selection prints nothing, an empty location leaves
// nothing to name, and a location without a date is named alone. BackupDateOf is therefore reached
// only with a date that is not empty.
std::string BackupLines(const RecoveryPlan& plan, const console::LanguageTexts& texts) {
    if (!plan.selection) return {};
    if (plan.backup.location.empty()) return texts.String(ids::kStrConPlanNoBackupKey) + "\n";
    if (plan.backup.date.empty())
        return texts.Format(ids::kStrConPlanNoBackupIn, {plan.backup.location}) + "\n";
    return texts.Format(ids::kStrConPlanBackup,
                        {recovery::BackupDateOf(plan.backup), plan.backup.location}) +
           "\n";
}

// The lines on the log mode and the logs appear only when the plan holds their values; the verdict
// closes the text in every case.
std::string LossLines(const RecoveryPlan& plan, const console::LanguageTexts& texts) {
    std::string out;
    if (plan.logMode) {
        const std::string mode =
            *plan.logMode == db::LogMode::kArchiveLog ? "ARCHIVELOG" : "NOARCHIVELOG";
        out += texts.Format(plan.logModeFromParameters ? ids::kStrConPlanLogModeGuessed
                                                       : ids::kStrConPlanLogMode,
                            {mode}) +
               "\n";
    }
    // A 0 means there is no number to print, so each line needs both of its numbers. A missing
    // archive goes first: with 40 needed and 42 missing, the missing-log line is printed even if
    // onlineFrom is 45.
    if (plan.sequenceNeeded != 0 && plan.firstMissingArchive != 0)
        out += texts.Format(ids::kStrConPlanLogMissing,
                            {std::to_string(plan.sequenceNeeded),
                             std::to_string(plan.firstMissingArchive), plan.missingArchive}) +
               "\n";
    else if (plan.sequenceNeeded != 0 && plan.onlineFrom != 0)
        out += texts.Format(ids::kStrConPlanLogsThere, {std::to_string(plan.sequenceNeeded),
                                                        std::to_string(plan.onlineFrom)}) +
               "\n";
    // Any value other than kNone and kAfterBackup gets the unknown verdict, so a new one would not
    // be shown as no loss.
    const unsigned verdict = plan.loss == RecoveryPlan::Loss::kNone ? ids::kStrConPlanNoLoss
                             : plan.loss == RecoveryPlan::Loss::kAfterBackup
                                 ? ids::kStrConPlanLoss
                                 : ids::kStrConPlanLossUnknown;
    return out + texts.String(verdict) + "\n";
}

}  // namespace

std::string PlanText(const RecoveryPlan& plan, const console::LanguageTexts& texts) {
    std::string out = texts.String(ids::kStrConPlanTitle) + "\n";
    if (plan.instanceWasRunning) out += texts.String(ids::kStrConPlanRunning) + "\n";
    // Of the listed outcomes only kRefused leaves the switch, so the code, text, file and repair
    // below are read for a refusal alone.
    switch (plan.outcome) {
        case RecoveryPlan::Outcome::kNotChecked:
            return out;
        case RecoveryPlan::Outcome::kRunsUnmounted:
            return out + texts.String(ids::kStrConPlanUnmounted) + "\n";
        case RecoveryPlan::Outcome::kOpens:
            return out + texts.String(ids::kStrConPlanOpens) + "\n" +
                   texts.String(ids::kStrConPlanNothingWritten) + "\n";
        case RecoveryPlan::Outcome::kRefused:
            break;
    }
    out += texts.Format(ids::kStrConPlanRefusal, {std::to_string(plan.code)}) + "\n";
    out += Indented(plan.text);
    out += plan.file.empty() ? texts.String(ids::kStrConPlanNoFile) + "\n"
                             : texts.Format(ids::kStrConPlanFile,
                                            {plan.file, texts.String(KindText(plan.kind))}) +
                                   "\n";
    out += texts.Format(ids::kStrConPlanRepair, {texts.String(RepairText(plan.repair))}) + "\n";
    if (!plan.copyFrom.empty()) out += texts.Format(ids::kStrConPlanCopy, {plan.copyFrom}) + "\n";
    out += BackupLines(plan, texts);
    out += LossLines(plan, texts);
    return out + texts.String(ids::kStrConPlanNothingWritten) + "\n";
}

}  // namespace consoleapp
