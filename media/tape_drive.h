// One tape drive holding backup tapes: open it, load the tape and settle its
// block size, check the label, read the tape's catalog of backups, and
// restore files from it. Nothing is ever written to the tape.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/tape_backup_kind.h"
#include "media/tape_file_header.h"
#include "platform/atomic_file.h"
#include "platform/tape_device.h"
#include "zanchecksum/saved_sum.h"

namespace platform {
class StagedFiles;
}

namespace media {

// Result of every operation when the platform offers no tape interface.
inline constexpr uint32_t kTapeNoInterface = 1;
// RestoreBackup: the date is not in the drive's catalog.
inline constexpr uint32_t kTapeDateNotListed = 232;
// RestoreFile: the file read differs from what its sum block records (or the
// block after its data is neither a sum block nor a mark); nothing written.
inline constexpr uint32_t kTapeCopyDamaged = 1392;

// Opens a device by name; returns it, or null with the error code set.
using TapeOpener =
    std::function<std::unique_ptr<platform::TapeDevice>(std::string_view, uint32_t&)>;

// One file of a tape backup, as its header records it.
struct TapeBackupFile {
    std::string path;   // where the tape records it came from
    uint64_t size = 0;  // its length in bytes
    std::string start;  // the first bytes of its data (up to one block)
};

class CTapeDrive {
  public:
    // Stores the device name; the drive is closed, B = 512. opener opens the
    // devices (the platform's tape devices unless a test gives its own).
    explicit CTapeDrive(std::string deviceName, TapeOpener opener = platform::OpenTapeDevice);
    virtual ~CTapeDrive();
    CTapeDrive(const CTapeDrive&) = delete;
    CTapeDrive& operator=(const CTapeDrive&) = delete;

    // Changes the device name, closing an open device first unless the new
    // name is the current one in another case.
    void SetDeviceName(std::string_view deviceName);
    // Returns 0 when the device is open (also when it already was), 1 without
    // the tape interface, or the open's error code.
    [[nodiscard]] uint32_t Open();
    // Returns 0 when the device is closed, 1 without the tape interface.
    uint32_t Close();
    // Loads the tape, settles the block size and switches setmark reporting
    // on; returns 0 or the failing step's code.
    [[nodiscard]] uint32_t Prepare();
    // Returns true when the block at the current position carries the backup label.
    bool HasBackupLabel();
    // Lists the backups of kind (by search for fileName or one of fileList
    // where the kind asks for it) in m_arrDates, m_arrBlockLow and
    // m_arrBlockHigh; returns 0 or the code the scan ended with, the arrays
    // then holding the backups the scan passed whole before the damage.
    [[nodiscard]] uint32_t ReadCatalog(TapeBackupKind kind, std::string_view fileName,
                                       const std::vector<std::string>* fileList);

    // Moves to the listed backup of date text date and, for kinds 1 and 2,
    // restores the one file there; returns 0, kTapeNoInterface, kTapeDateNotListed or
    // the failing code.
    [[nodiscard]] uint32_t RestoreBackup(TapeBackupKind kind, std::string_view date,
                                         const std::vector<std::string>* copies);
    // Moves to the listed backup of date and reads every file's header and
    // first data block, writing nothing, up to the backup's closing setmark;
    // files gets them in tape order. Returns 0, kTapeNoInterface,
    // kTapeDateNotListed or the failing code (files then holds those read).
    [[nodiscard]] uint32_t ReadBackupFiles(std::string_view date,
                                           std::vector<TapeBackupFile>& files);
    // Restores the file at the current position (header and data) to the
    // path its header names (as m_fnTarget allows it), then over the other
    // copies when that path is one of copies. On a tape written with
    // checksums the file replaces its target only when its length and
    // checksum are those of its sum block. Where the disk has no room for the
    // copy beside an existing target, the target is written over in place,
    // but only once the file was read through and found whole and the tape
    // went back to it (never for a staged restore). Returns 0,
    // kTapeCopyDamaged, a tape code, or a file error as
    // platform::FileErrorCode gives it.
    [[nodiscard]] uint32_t RestoreFile(const std::vector<std::string>* copies);
    // Restores the file at the current position and passes the filemark after
    // it; end is set on failure and after the backup's last file. Returns 0 or
    // the failing code.
    [[nodiscard]] uint32_t RestoreNextFile(bool& end, const std::vector<std::string>* copies);

    // Told while RestoreFile writes a file: the bytes of it written so far and
    // its size; called after every piece written (at most 1 MiB apart), last
    // with the whole size (never for an empty file). Unset: nobody is told.
    std::function<void(uint64_t bytesDone, uint64_t fileSize)> m_fnProgress;

    // Where RestoreFile may write a file: given the path its header records,
    // returns the path to write (and to compare with the copies list), or
    // nullopt to refuse the file with kTapeInvalidData, nothing written.
    // Unset: the recorded path itself.
    std::function<std::optional<std::string>(const std::string& recordedPath)> m_fnTarget;

    uint32_t m_dwBlockSize = 512;
    std::unique_ptr<platform::TapeDevice> m_hDevice;
    bool m_bOpen = false;
    std::string m_strDeviceName;
    std::vector<std::string> m_arrDates;
    std::vector<uint32_t> m_arrBlockLow;
    std::vector<uint32_t> m_arrBlockHigh;
    uint32_t m_dwFeaturesLow = 0;
    uint32_t m_dwFeaturesHigh = 0;
    bool m_bTapeApi = false;
    // The file RestoreFile last began to restore (where it goes), and how many
    // files it restored without a sum block to check them by.
    std::string m_strLastFile;
    uint32_t m_nUncheckedFiles = 0;
    // Where RestoreFile leaves the files it restores (and their copies) when
    // set: staged beside their targets, replaced only when the set is
    // committed, never written in place. Null: each replaces its target at once.
    platform::StagedFiles* m_pStaging = nullptr;

  private:
    // Returns true when the high feature flags hold bit.
    bool HighFeature(uint32_t bit) const { return (m_dwFeaturesHigh & bit) != 0; }
    // Reads one block of exactly B bytes; returns 0 or the code.
    [[nodiscard]] uint32_t ReadBlock(std::span<char> block);
    // Lists a backup at address.
    void ListBackup(const std::string& date, uint64_t address);
    // Scans one backup's files for a matching header; returns 0 when listed,
    // otherwise the code that ended the search (positionFailed: the position
    // request failed, which ends the whole scan).
    [[nodiscard]] uint32_t SearchBackup(std::span<char> block, const std::string& date,
                                        TapeBackupKind kind, std::string_view fileName,
                                        const std::vector<std::string>& fileList,
                                        bool& positionFailed);
    // Moves to the listed backup of date text date; returns 0, kTapeNoInterface,
    // kTapeDateNotListed or the failing code.
    [[nodiscard]] uint32_t MoveToListedBackup(std::string_view date);
    // Returns 0 when the data of a file of size bytes fit on what is left of the medium.
    [[nodiscard]] uint32_t CheckFileFits(uint32_t size);
    // Copies the restored file at path over every other element of copies.
    [[nodiscard]] uint32_t CopyOverOthers(const std::string& path,
                                          const std::vector<std::string>& copies);
    // Reads a file header into header and where it goes into target; returns
    // 0 or the code (kTapeInvalidData for a header outside the layout or a
    // path m_fnTarget refuses).
    [[nodiscard]] uint32_t ReadFileHeader(std::span<char> block, TapeFileHeader& header,
                                          std::string& target);
    // Reads the data blocks of a file of size bytes into sum and, while it
    // takes them, writer (when given); returns 0 or the tape's code, with
    // writeError the first failed write's errno value (the rest then only read).
    [[nodiscard]] uint32_t StreamFileData(uint64_t size, platform::AtomicFileWriter* writer,
                                          zantir::SavedSum& sum, int& writeError);
    // Reads what follows a file's data; returns 0 when it is the file's sum
    // block recording sum (or, on a tape without sums, a mark), else
    // kTapeCopyDamaged or the tape's code.
    [[nodiscard]] uint32_t CheckFileSum(std::span<char> block, const zantir::SavedSum& sum,
                                        uint64_t size);
    // RestoreFile's one pass; noRoom tells that the disk had no room for the
    // copy beside its target and the file was read through and found whole.
    [[nodiscard]] uint32_t RestoreFileOnce(const std::vector<std::string>* copies,
                                           platform::WhenDiskFull whenFull, bool& noRoom);

    TapeOpener m_opener;
    // The mark after the last file restored was read already (a tape without
    // sum blocks): a filemark, or the backup's closing setmark.
    uint32_t m_dwMarkPassed = 0;
};

}  // namespace media
