/*
 * Opens and prepares a tape drive and builds the list of backups it holds. Open comes first, then
 * Prepare, which settles the block size and the feature flags that later reads and positioning
 * use. ReadCatalog rewinds and goes from setmark to setmark, reading the backup header after each;
 * where a single file is wanted, SearchBackup goes through that backup's files, filemark by
 * filemark. Results land in three parallel arrays, a date and the two halves of a block address,
 * which must stay equal in length.
 */
#include "media/tape_drive.h"

#include "media/tape_file_header.h"
#include "platform/case_fold.h"
#include "platform/version.h"

namespace media {
namespace {

using platform::TapePositionMethod;

bool IsTransient(uint32_t code) {
    return code == platform::kTapeMediaChanged || code == platform::kTapeBusReset;
}

// A drive that never stops reporting a transient condition is given up on
// after this many tries instead of holding the program forever.
constexpr int kMaxTransientRetries = 100;
// A block must at least hold a whole backup header, since headers are parsed from a single block.
constexpr uint32_t kMinBlockSize = kTapeBackupHeaderSize;
// 16 MiB; buffers are allocated at the block size the medium reports, so this bounds them.
constexpr uint32_t kMaxBlockSize = 16u << 20;

bool HasTapeInterface() {
    const auto version = platform::GetVersionInfo();
    return version && version->platformId == platform::kPlatformNt;
}

}  // namespace

CTapeDrive::CTapeDrive(std::string deviceName, TapeOpener opener)
    : m_strDeviceName(std::move(deviceName)),
      m_bTapeApi(HasTapeInterface()),
      m_opener(std::move(opener)) {}

CTapeDrive::~CTapeDrive() {
    if (m_bTapeApi) Close();
}

void CTapeDrive::SetDeviceName(std::string_view deviceName) {
    if (!m_bTapeApi) return;
    // A name differing only in case keeps the open device and the stored spelling. Any other name
    // leaves the drive closed until Open is called again.
    if (platform::EqualsNoCase(deviceName, m_strDeviceName)) return;
    if (m_bOpen) Close();
    m_strDeviceName = std::string(deviceName);
}

uint32_t CTapeDrive::Open() {
    if (!m_bTapeApi) return kTapeNoInterface;
    if (m_bOpen) return 0;
    // Preset so that an empty opener, or one that fails without setting a code, still yields an
    // error and never 0.
    uint32_t error = platform::kTapeFileNotFound;
    auto device = m_opener ? m_opener(m_strDeviceName, error) : nullptr;
    if (!device) return error != 0 ? error : platform::kTapeFileNotFound;
    m_hDevice = std::move(device);
    m_bOpen = true;
    return 0;
}

uint32_t CTapeDrive::Close() {
    if (!m_bTapeApi) return kTapeNoInterface;
    if (!m_bOpen) return 0;
    m_hDevice.reset();
    m_bOpen = false;
    return 0;
}

uint32_t CTapeDrive::Prepare() {
    if (!m_bTapeApi) return kTapeNoInterface;
    if (!m_bOpen) return platform::kTapeInvalidParameter;
    platform::TapeDevice& device = *m_hDevice;

    uint32_t rc = 0;
    for (int attempt = 0; attempt < kMaxTransientRetries; ++attempt) {
        // Until drive information has been read once, the feature flags are 0, so a first load is
        // requested without the immediate option.
        rc = device.Prepare(platform::TapePrepareOp::kLoad,
                            HighFeature(platform::TAPE_DRIVE_LOAD_UNLD_IMMED));
        if (!IsTransient(rc)) break;
    }
    if (rc != 0) return rc;
    // The status check has its own full count of tries, separate from the load's.
    for (int attempt = 0; attempt < kMaxTransientRetries; ++attempt) {
        rc = device.GetStatus();
        if (!IsTransient(rc)) break;
    }
    if (rc != 0) return rc;

    platform::TapeMediaInfo media;
    if ((rc = device.GetMediaInfo(media)) != 0) return rc;
    // A medium reporting block size 0 has no fixed size yet, so 512 is set on it; any other size
    // is taken over if within bounds.
    if (media.blockSize != 0) {
        if (media.blockSize < kMinBlockSize || media.blockSize > kMaxBlockSize) {
            return platform::kTapeInvalidBlockLength;
        }
        m_dwBlockSize = media.blockSize;
    } else {
        if ((rc = device.SetMediaBlockSize(512)) != 0) return rc;
        m_dwBlockSize = 512;
    }

    platform::TapeDriveInfo drive;
    if ((rc = device.GetDriveInfo(drive)) != 0) return rc;
    m_dwFeaturesLow = drive.featuresLow;
    m_dwFeaturesHigh = drive.featuresHigh;
    // The catalog scan recognises a backup's end by the setmark code, so reporting must be on. The
    // other settings are copied from the drive because they are all sent together.
    if (drive.reportSetmarks) return 0;
    platform::TapeDriveSettings settings;
    settings.ecc = drive.ecc;
    settings.compression = drive.compression;
    settings.dataPadding = drive.dataPadding;
    settings.eotWarningZoneSize = drive.eotWarningZoneSize;
    settings.reportSetmarks = true;
    return device.SetDriveInfo(settings);
}

uint32_t CTapeDrive::ReadBlock(std::span<char> block) {
    if (!m_bOpen) return platform::kTapeInvalidParameter;
    uint32_t bytesRead = 0;
    const uint32_t rc = m_hDevice->Read(block, bytesRead);
    if (rc != 0) return rc;
    // A short block counts as an error, so callers can parse the whole buffer after a 0.
    return bytesRead == block.size() ? 0 : platform::kTapeInvalidBlockLength;
}

// Reads one block and so moves the tape on; any read failure counts as no label.
bool CTapeDrive::HasBackupLabel() {
    if (!m_bTapeApi) return false;
    std::vector<char> block(m_dwBlockSize);
    if (ReadBlock(block) != 0) return false;
    return IsTapeLabel(block);
}

void CTapeDrive::ListBackup(const std::string& date, uint64_t address) {
    m_arrDates.push_back(date);
    // Address 0x100000005 is stored as low 5 and high 1.
    m_arrBlockLow.push_back(static_cast<uint32_t>(address));
    m_arrBlockHigh.push_back(static_cast<uint32_t>(address >> 32));
}

uint32_t CTapeDrive::SearchBackup(std::span<char> block, const std::string& date,
                                  TapeBackupKind kind, std::string_view fileName,
                                  const std::vector<std::string>& fileList, bool& positionFailed) {
    positionFailed = false;
    for (;;) {
        if (const uint32_t rc = ReadBlock(block); rc != 0) return rc;
        bool match = false;
        if (const auto path = ReadTapeFilePath(block)) {
            if (kind == kDataFileBackup) {
                // A data file search compares with the one name; otherwise the first header
                // matching any listed file decides.
                match = platform::EqualsNoCase(*path, fileName);
            } else {
                for (const std::string& name : fileList) {
                    if (platform::EqualsNoCase(*path, name)) {
                        match = true;
                        break;
                    }
                }
            }
        }
        if (match) {
            uint64_t position = 0;
            if (const uint32_t rc = m_hDevice->GetPosition(position); rc != 0) {
                positionFailed = true;
                return rc;
            }
            // Reading the header moved the tape one block past it: with the position now 42, the
            // header is block 41, and that is listed so a restore starts by reading it.
            ListBackup(date, position - 1);
            return 0;
        }
        // Skips the rest of this file's data. After the backup's last file this meets the closing
        // setmark, whose code ends the search.
        if (const uint32_t rc =
                m_hDevice->SetPosition(TapePositionMethod::kSpaceFilemarks, 0, 1,
                                       HighFeature(platform::TAPE_DRIVE_SPACE_IMMEDIATE));
            rc != 0) {
            return rc;
        }
    }
}

uint32_t CTapeDrive::ReadCatalog(TapeBackupKind kind, std::string_view fileName,
                                 const std::vector<std::string>* fileList) {
    if (!m_bTapeApi) return kTapeNoInterface;
    // Cleared before the open check, so a call on a closed drive leaves no old entries behind.
    m_arrDates.clear();
    m_arrBlockLow.clear();
    m_arrBlockHigh.clear();
    if (!m_bOpen) return platform::kTapeInvalidParameter;
    platform::TapeDevice& device = *m_hDevice;

    uint32_t rc = device.SetPosition(TapePositionMethod::kRewind, 0, 0,
                                     HighFeature(platform::TAPE_DRIVE_REWIND_IMMEDIATE));
    if (rc != 0) return rc;
    const bool spaceImmediate = HighFeature(platform::TAPE_DRIVE_SPACE_IMMEDIATE);
    rc = device.SetPosition(TapePositionMethod::kSpaceSetmarks, 0, 1, spaceImmediate);
    // No setmark at all means a tape without backups: an empty list, not an error.
    if (rc == platform::kTapeNoDataDetected) return 0;
    if (rc != 0) return rc;

    static const std::vector<std::string> kNoFiles;
    const std::vector<std::string>& files = fileList != nullptr ? *fileList : kNoFiles;
    std::vector<char> block(m_dwBlockSize);
    // The backups listed before the one being read: a backup is kept only
    // once the scan has passed its end.
    size_t whole = 0;
    for (;;) {
        whole = m_arrDates.size();
        if ((rc = ReadBlock(block)) != 0) break;
        const auto header = ReadTapeBackupHeader(block);
        if (!header) {
            rc = platform::kTapeInvalidData;
            break;
        }
        const uint32_t k = header->kind;
        // The whole backup is wanted, so no search is needed. The position after the backup header
        // is already that of the first file header, hence no minus 1 as in SearchBackup.
        if ((kind == kFullBackup && k == kFullBackup) ||
            (kind == kControlFileBackup && k == kControlFileBackup)) {
            uint64_t position = 0;
            if ((rc = device.GetPosition(position)) != 0) break;
            ListBackup(header->date, position);
        } else if ((kind == kDataFileBackup && (k == kDataFileBackup || k == kFullBackup)) ||
                   (kind == kControlFileBackup && k == kFullBackup)) {
            bool positionFailed = false;
            rc = SearchBackup(block, header->date, kind, fileName, files, positionFailed);
            // Other search failures do not end the scan: the move to the next setmark below
            // replaces their code.
            if (positionFailed) break;
        }
        if (rc == platform::kTapeSetmarkDetected) {
            // Spacing once more here would skip the following backup.
            rc = 0;  // the closing setmark has just been crossed
        } else {
            rc = device.SetPosition(TapePositionMethod::kSpaceSetmarks, 0, 1, spaceImmediate);
        }
        if (rc != 0) break;
    }
    // Running out of recorded data is the normal end of the scan, and the last backup listed is
    // kept.
    if (rc == platform::kTapeEndOfMedia || rc == platform::kTapeNoDataDetected) rc = 0;
    if (rc != 0) {
        // The tape is damaged here: what was read whole before it can still
        // be restored, the backup the damage is in cannot.
        m_arrDates.resize(whole);
        m_arrBlockLow.resize(whole);
        m_arrBlockHigh.resize(whole);
    }
    return rc;
}

}  // namespace media
