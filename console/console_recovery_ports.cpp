/*
 * Settles which backup a recovery step restores from, by asking at the terminal or by reading the
 * options of an unattended run. The three Choose methods go through ChooseInto, which runs Select
 * and copies the result into the caller's choice. Select keeps a current place (folder, tape drive
 * or recreate), lists what lies there and loops, since a reply may move to another place instead
 * of naming a line. The damage marks and progress counters live in the run state and the options
 * in the console context, so both last longer than one selection.
 */
#include "console/console_recovery_ports.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "console/progress_line.h"
#include "media/backup_date.h"
#include "recovery/damaged_backups.h"
#include "ui/resource_ids.h"

namespace console {

namespace {

// Where a selection stands while the user looks at it.
struct Place {
    recovery::BackupSource source = recovery::BackupSource::kFolder;
    std::string folder;
    std::string drive;
};

std::string Trimmed(std::string text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Returns text as a number from 1 to count, 0 when it is none.
std::size_t LineNumber(const std::string& text, std::size_t count) {
    // At most six digits keep std::stoul within its range, and the digit test rules out signs and
    // blanks. With count 12, "3" gives 3 and "007" gives 7, while "0", "13" and "-1" give 0.
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const std::size_t n = std::stoul(text);
    return n >= 1 && n <= count ? n : 0;
}

// Returns the drive a user or an option names ("TAPE0", "tape0", "0"), in the list's spelling.
std::string DriveNamed(const std::string& text, const std::vector<std::string>& drives) {
    for (const std::string& drive : drives) {
        const std::string number = drive.substr(4);
        std::string upper = text;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // Only the typed text is raised to upper case, so the match relies on the list holding
        // upper-case names: "tape1" becomes "TAPE1", and "1" matches by number.
        if (upper == drive || text == number) return drive;
    }
    return {};
}

}  // namespace

int ConsoleRecoveryPorts::LineForOption(const std::vector<std::string>& lines,
                                        std::size_t preset) const {
    const std::string& wanted = m_context.answers.backup;
    if (lines.empty()) return -1;
    if (wanted.empty() || wanted == "newest") return static_cast<int>(preset);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Only a date text that yields six fields can match; a shorter one gives -1 rather than
        // the nearest backup. The first equal line wins.
        const media::BackupDateFields fields = media::ReadBackupDate(wanted);
        if (fields.count == 6 && media::CompareBackupDates(lines[i], wanted) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Works out a starting place from the preset, lets the options replace it in an unattended run,
// then lists and asks until a line is chosen or the selection ends. selection is written only on
// the way to returning true, but tape is already used for listing, whatever the outcome.
bool ConsoleRecoveryPorts::Select(int templateId, const recovery::BackupRequest& request,
                                  bool canRecreate, recovery::BackupSource presetSource,
                                  const std::string& preset,
                                  std::unique_ptr<media::CTapeDrive>& tape, Selection& selection) {
    Terminal& term = m_context.terminal;
    const LanguageTexts& texts = m_context.texts;
    const Answers& answers = m_context.answers;
    if (m_context.unanswered) return false;
    const std::vector<std::string> drives = recovery::ListTapeDrives(m_tapeOpener);

    // Where the dialog would start.
    Place place;
    if (drives.empty()) {
        // A tape preset carries a drive name, not a path, so without drives the folder starts
        // empty instead of taking that name.
        place.folder = presetSource != recovery::BackupSource::kTape ? preset : std::string();
    } else if (presetSource == recovery::BackupSource::kTape) {
        place.source = recovery::BackupSource::kTape;
        place.drive = DriveNamed(preset, drives);
        if (place.drive.empty()) place.drive = drives.front();
    } else {
        place.folder = preset;
    }
    if (answers.unattended) {
        switch (answers.from) {
            case BackupFrom::kPreset:
                break;
            case BackupFrom::kFolder:
                place = Place{recovery::BackupSource::kFolder, answers.fromValue, {}};
                break;
            case BackupFrom::kTape:
                // Unlike an unknown preset drive, an unknown drive in the option is not replaced
                // by the first one: DriveNamed gives an empty name, nothing is listed and Select
                // returns false.
                place =
                    Place{recovery::BackupSource::kTape, {}, DriveNamed(answers.fromValue, drives)};
                break;
            case BackupFrom::kRecreate:
                if (canRecreate) place = Place{recovery::BackupSource::kRecreate, {}, {}};
                break;
        }
    }

    term.Write("\n" + texts.Label(templateId, 0, "Backup") + "\n");
    if (!request.dataFile.empty()) term.Write("  " + request.dataFile + "\n");
    for (;;) {
        std::vector<recovery::FolderBackup> folderLines;
        std::vector<std::string> lines;  // the texts shown, newest first
        std::string where;
        // Recreating needs no list, so it is tested before anything is read. The "r" reply sets
        // this source and comes back here through continue; folder, date and backup reference stay
        // empty.
        if (place.source == recovery::BackupSource::kRecreate) {
            if (answers.unattended)
                term.Write(texts.Format(ids::kStrConAnsweredBy,
                                        {texts.String(ids::kStrConRecreate), "--from recreate"}) +
                           "\n");
            selection = Selection{recovery::BackupSource::kRecreate, {}, {}, {}, {}};
            return true;
        }
        if (place.source == recovery::BackupSource::kTape) {
            where = place.drive;
            std::vector<std::string> dates;
            const unsigned failed =
                place.drive.empty() ? ids::kMsgTapeOpenFailed
                                    : recovery::ListTapeBackups(*tape, place.drive, request, dates);
            // Damage part way along the tape is no full failure: the dates that were found are
            // still offered after the message. Other non-zero results leave lines empty.
            if (failed == ids::kMsgTapeDamagedAfter) {
                term.Write("\n[" + std::to_string(failed) + "] " +
                           texts.Format(failed, {tape->m_arrDates.back()}) + "\n");
            }
            if (failed != 0 && failed != ids::kMsgTapeDamagedAfter) {
                term.Write("\n[" + std::to_string(failed) + "] " + texts.String(failed) + "\n");
            } else {
                lines = dates;
                term.Write(texts.Format(ids::kStrConTapeBackups, {place.drive}) + "\n");
            }
        } else {
            where = recovery::WithoutTrailingSpaces(place.folder);
            folderLines = recovery::ListFolderBackups(place.folder, request);
            if (const int cause = recovery::FolderCatalogReadError(place.folder); cause != 0) {
                const std::string catalog = where + "/vsbackup.ini";
                term.Write(
                    "\n[" + std::to_string(ids::kMsgCatalogUnreadable) + "] " +
                    texts.Format(ids::kMsgCatalogUnreadable, {catalog, std::strerror(cause)}) +
                    "\n");
            }
            // lines and folderLines must keep the same length and order, because the index chosen
            // from lines is used on folderLines at the end.
            for (const recovery::FolderBackup& line : folderLines) lines.push_back(line.text);
            if (!lines.empty()) term.Write(texts.Format(ids::kStrConFolderBackups, {where}) + "\n");
        }
        if (lines.empty() && where.size() > 0)
            term.Write(texts.Format(ids::kStrConNoBackups, {where}) + "\n");
        // A backup found damaged in this run is marked, and the preset passes
        // over it to the next older one that is not, as in the dialogs.
        const std::string placeName = recovery::BackupPlace(where);
        std::vector<bool> damaged;
        for (const std::string& line : lines)
            damaged.push_back(recovery::IsDamagedBackup(m_state.damagedBackups, placeName, line));
        const std::size_t presetLine =
            recovery::PresetBackup(m_state.damagedBackups, placeName, lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The mark changes only the text shown. lines keeps the plain text, which the option
            // match and the stored backup reference work on.
            const std::string text =
                damaged[i] ? texts.Format(ids::kStrDamagedBackup, {lines[i]}) : lines[i];
            term.Write("  " + std::to_string(i + 1) + "  " + text +
                       (i == 0 ? "  " + texts.String(ids::kMsgLatestBackup) : std::string()) +
                       "\n");
        }

        // Counts from 1 like the numbers on screen, which leaves 0 for a reply that names no line;
        // typing 3 ends up as lines[2].
        std::size_t chosen = 0;
        if (answers.unattended) {
            const int line = LineForOption(lines, presetLine);
            if (line < 0) {
                if (!lines.empty())
                    term.Write(texts.Format(ids::kStrConNoMatch, {answers.backup, where}) + "\n");
                return false;  // nothing the options name: not restored
            }
            chosen = static_cast<std::size_t>(line) + 1;
        } else {
            term.Write(
                texts.Format(canRecreate ? ids::kStrConChooseRecreate : ids::kStrConChooseBackup,
                             {std::to_string(presetLine + 1)}));
            const std::optional<std::string> reply = term.ReadLine();
            if (!reply) return false;
            const std::string text = Trimmed(*reply);
            // With an empty list Enter has no preset to take, so it falls through to LineNumber,
            // is reported as unknown and the place is listed again.
            if (text.empty() && !lines.empty()) {
                chosen = presetLine + 1;  // Enter takes the preset line, as OK in the dialog
            } else if (text == "c") {
                return false;
            } else if (text == "r" && canRecreate) {
                place.source = recovery::BackupSource::kRecreate;
                continue;
            } else if (text.rfind("f ", 0) == 0) {
                place = Place{recovery::BackupSource::kFolder, Trimmed(text.substr(2)), {}};
                continue;
            } else if (text.rfind("t", 0) == 0 && !drives.empty()) {
                // "t1" and "t 1" both name TAPE1, and "t" alone takes the first drive. Without
                // drives the reply reaches LineNumber and is rejected.
                const std::string drive = DriveNamed(Trimmed(text.substr(1)), drives);
                place = Place{
                    recovery::BackupSource::kTape, {}, drive.empty() ? drives.front() : drive};
                continue;
            } else {
                chosen = LineNumber(text, lines.size());
                if (chosen == 0) {
                    term.Write(texts.Format(ids::kStrConUnknown, {text}) + "\n");
                    continue;
                }
            }
        }
        const std::size_t at = chosen - 1;
        selection.source = place.source;
        // Holds the same place name and plain text that the damage test above uses, so the two
        // must change together.
        selection.backup = {placeName, lines[at]};
        if (place.source == recovery::BackupSource::kTape) {
            selection.tapeDate = lines[at];
        } else {
            selection.folder = place.folder;
            selection.folderBackup = folderLines[at];
        }
        term.Write(texts.Format(ids::kStrConChosen, {lines[at], where}) + "\n");
        return true;
    }
}

// On a cancel choice stays as it was, since it is written only after Select succeeds. The drive
// object made here is destroyed unless a tape was chosen, when its ownership moves to choice.
// Recreate changes only the source and the backup reference.
template <class Choice, class TakeFolder>
bool ConsoleRecoveryPorts::ChooseInto(int templateId, const recovery::BackupRequest& request,
                                      bool canRecreate, Choice& choice, TakeFolder takeFolder) {
    auto tape = std::make_unique<media::CTapeDrive>(
        std::string(recovery::kTapeDevicePrefix) + "TAPE0", m_tapeOpener);
    Selection selection;
    if (!Select(templateId, request, canRecreate, choice.m_source, choice.m_strFolder, tape,
                selection))
        return false;
    choice.m_source = selection.source;
    choice.m_backup = selection.backup;
    if (selection.source == recovery::BackupSource::kTape) {
        // For a tape this field carries the backup's date text, not a path, so it has to be read
        // together with m_source.
        choice.m_strFolder = selection.tapeDate;
        choice.m_tape = std::move(tape);
    } else if (selection.source == recovery::BackupSource::kFolder) {
        takeFolder(selection);
    }
    return true;
}

// Recreating is not offered here, so an "r" reply is unknown and --from recreate leaves the preset
// place in force.
bool ConsoleRecoveryPorts::ChooseFullBackup(ui::Window*, recovery::FullBackupChoice& choice) {
    return ChooseInto(
        ids::kDlgFullBackup, recovery::RequestFor(choice), false, choice,
        [&](const Selection& s) { recovery::TakeFolderBackup(s.folder, s.folderBackup, choice); });
}

bool ConsoleRecoveryPorts::ChooseControlFileBackup(ui::Window*,
                                                   recovery::CntlBackupChoice& choice) {
    return ChooseInto(
        ids::kDlgCntlBackup, recovery::RequestFor(choice), true, choice,
        [&](const Selection& s) { recovery::TakeFolderBackup(s.folderBackup, choice); });
}

bool ConsoleRecoveryPorts::ChooseDataFileBackup(ui::Window*, recovery::TblsBackupChoice& choice) {
    return ChooseInto(
        ids::kDlgTblsBackup, recovery::RequestFor(choice), true, choice,
        [&](const Selection& s) { recovery::TakeFolderBackup(s.folderBackup, choice); });
}

std::unique_ptr<recovery::ProgressWindow> ConsoleRecoveryPorts::ShowProgress(ui::Window*,
                                                                             uint64_t total) {
    return std::make_unique<ConsoleProgress>(m_context, total, m_state.progressTotal);
}

std::unique_ptr<recovery::TapeProgressWindow> ConsoleRecoveryPorts::ShowTapeProgress(ui::Window*) {
    return std::make_unique<ConsoleTapeProgress>(m_context, m_state.tapeFileCounter);
}

void ConsoleRecoveryPorts::Wait(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 0)));
}

}  // namespace console
