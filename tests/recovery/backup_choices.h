// What the backup selection dialogs return on OK, played for the restore
// tests: the newest backup of a folder's catalog with its saved copies, or the
// newest backup on a tape with the drive left open on it; and a reader of the
// records of a tape image, to cut or damage an image zanbackup wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/backup_catalog.h"
#include "media/backup_date.h"
#include "media/tape_drive.h"
#include "recovery/recovery_ports.h"

namespace recoverytest {

// Returns the newest entry of entries (the first of equal dates), or null.
inline const media::CBackupEntry* Newest(const std::vector<media::CBackupEntry>& entries) {
    const media::CBackupEntry* newest = nullptr;
    for (const media::CBackupEntry& e : entries) {
        if (!newest || media::CompareBackupDates(e.m_strDescription, newest->m_strDescription) > 0)
            newest = &e;
    }
    return newest;
}

// Fills choice as the full backup dialog's OK does for the newest complete full
// backup of folder; returns false when the folder offers none.
inline bool ChooseFolderFullBackup(const std::string& folder, recovery::FullBackupChoice& choice) {
    const media::CBackupCatalog catalog(folder);
    const auto entries =
        catalog.SelectFullBackups(*choice.m_pDataFiles, *choice.m_pLogFiles, *choice.m_pCtlFiles);
    const media::CBackupEntry* entry = Newest(entries);
    if (!entry) return false;
    choice.m_source = recovery::BackupSource::kFolder;
    choice.m_strFolder = folder;
    const auto lookUp = [&](const std::vector<std::string>& files) {
        std::vector<std::string> sources;
        for (const std::string& file : files)
            sources.push_back(catalog.GetSavedCopy(entry->m_strKey, file));
        return sources;
    };
    choice.m_arrDataSrc = lookUp(*choice.m_pDataFiles);
    choice.m_arrLogSrc = lookUp(*choice.m_pLogFiles);
    choice.m_arrCtlSrc = lookUp(*choice.m_pCtlFiles);
    return true;
}

// Fills choice as the data file backup dialog's OK does for the newest backup
// of folder holding the data file; returns false when there is none.
inline bool ChooseFolderDataFileBackup(const std::string& folder,
                                       recovery::TblsBackupChoice& choice) {
    const auto entries = media::CBackupCatalog(folder).SelectDataFileBackups(choice.m_strFileName);
    const media::CBackupEntry* entry = Newest(entries);
    if (!entry) return false;
    choice.m_source = recovery::BackupSource::kFolder;
    choice.m_strSavedCopy = entry->m_arrSavedFiles.at(0);
    return true;
}

// Opens drive device as a dialog's tape scan does and reads its catalog of
// kind; returns the drive open on the tape with date set to the newest listed
// backup, or null.
inline std::unique_ptr<media::CTapeDrive> OpenTape(const std::string& device,
                                                   media::TapeBackupKind kind,
                                                   const std::string& fileName,
                                                   const std::vector<std::string>* fileList,
                                                   std::string& date) {
    auto drive = std::make_unique<media::CTapeDrive>(device);
    if (drive->Open() != 0 || drive->Prepare() != 0 || !drive->HasBackupLabel() ||
        drive->ReadCatalog(kind, fileName, fileList) != 0 || drive->m_arrDates.empty())
        return nullptr;
    date = drive->m_arrDates.front();
    for (const std::string& d : drive->m_arrDates)
        if (media::CompareBackupDates(d, date) > 0) date = d;
    return drive;
}

// The records of a SIMH tape image, as the image device reads them.
struct TapeRecord {
    enum Kind { Data, Filemark, Setmark } kind;
    size_t offset;  // of the record's first word in the image
    size_t size;    // bytes of the record in the image, words included
    std::string data;
};

// Returns the records of image up to its end or its first word that is no record.
inline std::vector<TapeRecord> TapeRecords(const std::string& image) {
    std::vector<TapeRecord> records;
    const auto word = [&](size_t at) {
        uint32_t w = 0;
        std::memcpy(&w, image.data() + at, 4);
        return w;
    };
    for (size_t at = 0; at + 4 <= image.size();) {
        const uint32_t w = word(at);
        if (w == 0) {
            records.push_back({TapeRecord::Filemark, at, 4, {}});
        } else if (w == 0x704B4D53) {
            records.push_back({TapeRecord::Setmark, at, 4, {}});
        } else if ((w & 0xF0000000u) == 0) {
            const size_t padded = w + (w % 2);
            if (at + 8 + padded > image.size()) break;
            records.push_back({TapeRecord::Data, at, 8 + padded, image.substr(at + 4, w)});
        } else {
            break;
        }
        at += records.back().size;
    }
    return records;
}

// Returns the indexes of the file header records of the first backup on a
// tape of records: the record after the backup header, and each after a filemark.
inline std::vector<size_t> FileHeaderRecords(const std::vector<TapeRecord>& records) {
    std::vector<size_t> headers;
    // Label, setmark, backup header: the first file header follows.
    size_t i = 3;
    if (records.size() <= i) return headers;
    headers.push_back(i);
    for (++i; i < records.size() && records[i].kind != TapeRecord::Setmark; ++i) {
        if (records[i].kind == TapeRecord::Filemark && i + 1 < records.size())
            headers.push_back(i + 1);
    }
    return headers;
}

// Returns the path a file header record names.
inline std::string HeaderPath(const TapeRecord& header) { return header.data.c_str(); }

// Marks a data record of image as read with an error (the image format's flag
// on both its length words).
inline void MarkRecordBad(std::string& image, const TapeRecord& record) {
    ASSERT_EQ(record.kind, TapeRecord::Data);
    image[record.offset + 3] = static_cast<char>(image[record.offset + 3] | 0x80);
    image[record.offset + record.size - 1] =
        static_cast<char>(image[record.offset + record.size - 1] | 0x80);
}

}  // namespace recoverytest
