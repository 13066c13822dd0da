/*
 * Keeps the table definitions and high water marks in the SYSTEM file from block 1 on, as a 4-byte
 * length followed by one byte stream cut across block bodies. SaveDictionary encodes the whole
 * dictionary and writes it through a transaction; LoadDictionary gathers the stream again and
 * decodes it in the same field order. DictionaryMarks separately remembers the high water marks
 * and each table's block range, so these can be put back without copying the definitions.
 */
#include "dictionary.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <tuple>

#include "byte_codec.h"
#include "data_file_set.h"

namespace zantir {
namespace {

constexpr uint32_t kMaxColumns = 1000;
constexpr uint32_t kMaxTables = 100000;

// Names block 1, where the stream starts, whichever part of it could not be read.
ErrorStack Damaged(uint32_t systemFile) {
    return MakeError(err::kBlockCorrupted, "data block corrupted (file # " +
                                               std::to_string(systemFile) +
                                               ", block # 1): dictionary unreadable");
}

// The order and width of the fields are the stored format, so a change here needs the same change
// in Decode.
std::vector<uint8_t> Encode(const Dictionary& d) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    w.U32(d.nextTableId);
    w.U32(static_cast<uint32_t>(d.highWater.size()));
    for (const auto& [file, hwm] : d.highWater) {
        w.U32(file);
        w.U32(hwm);
    }
    w.U32(static_cast<uint32_t>(d.tables.size()));
    for (const auto& t : d.tables) {
        w.Str(t.name);
        w.U32(t.id);
        w.U32(t.file);
        w.U32(t.firstBlock);
        w.U32(t.lastBlock);
        w.U32(static_cast<uint32_t>(t.columns.size()));
        for (const auto& c : t.columns) {
            w.Str(c.name);
            w.U8(static_cast<uint8_t>(c.type));
            w.U32(static_cast<uint32_t>(c.size));
            w.U16(static_cast<uint16_t>(c.precision));
            // Negative values survive the unsigned form: a scale of -2 is stored as 65534 and
            // Decode casts it back to -2.
            w.U16(static_cast<uint16_t>(c.scale));
            w.U8(c.nullable ? 1 : 0);
        }
    }
    return out;
}

// May leave *d partly filled when it returns false, so the contents count only after true.
bool Decode(std::span<const uint8_t> bytes, Dictionary* d) {
    ByteReader r(bytes);
    d->nextTableId = r.U32();
    uint32_t nFiles = r.U32();
    // Counts are checked before their loops, so a damaged one is refused at once instead of adding
    // entries until the bytes run out.
    if (!r.ok() || nFiles > 4096) return false;
    for (uint32_t i = 0; i < nFiles && r.ok(); ++i) {
        uint32_t file = r.U32();
        uint32_t hwm = r.U32();
        d->highWater.emplace_back(file, hwm);
    }
    uint32_t nTables = r.U32();
    if (!r.ok() || nTables > kMaxTables) return false;
    for (uint32_t i = 0; i < nTables && r.ok(); ++i) {
        TableDef t;
        t.name = r.Str(128);
        t.id = r.U32();
        t.file = r.U32();
        t.firstBlock = r.U32();
        t.lastBlock = r.U32();
        uint32_t nCols = r.U32();
        if (nCols > kMaxColumns) return false;
        for (uint32_t c = 0; c < nCols && r.ok(); ++c) {
            Column col;
            col.name = r.Str(128);
            uint8_t type = r.U8();
            // Checked before the cast, so that a damaged byte does not become a column type
            // outside the stored range of 1 to 4.
            if (type < 1 || type > 4) return false;
            col.type = static_cast<ColumnType>(type);
            col.size = static_cast<int32_t>(r.U32());
            col.precision = static_cast<int16_t>(r.U16());
            col.scale = static_cast<int16_t>(r.U16());
            col.nullable = r.U8() != 0;
            t.columns.push_back(std::move(col));
        }
        d->tables.push_back(std::move(t));
    }
    // Bytes left over mean that the length and the contents disagree, which counts as damage too.
    return r.ok() && r.Remaining() == 0;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
    // The sizes must be compared first, because std::equal is given no end for b and would read
    // past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Returns the entry itself, not a copy, so changes made through the pointer change the dictionary.
TableDef* Dictionary::Find(std::string_view name) {
    for (auto& t : tables)
        if (SameName(t.name, name)) return &t;
    return nullptr;
}

const TableDef* Dictionary::Find(std::string_view name) const {
    for (const auto& t : tables)
        if (SameName(t.name, name)) return &t;
    return nullptr;
}

DictionaryMarks::DictionaryMarks(const Dictionary& dict) : m_highWater(dict.highWater) {
    m_tableBlocks.reserve(dict.tables.size());
    for (const auto& t : dict.tables) m_tableBlocks.emplace_back(t.firstBlock, t.lastBlock);
}

void DictionaryMarks::Restore(Dictionary* dict) const {
    dict->highWater = m_highWater;
    // Ranges are matched by position, so the tables must still be in the order they had when the
    // marks were taken. With three tables remembered and four present, the fourth keeps its own
    // range.
    for (size_t i = 0; i < dict->tables.size() && i < m_tableBlocks.size(); ++i)
        std::tie(dict->tables[i].firstBlock, dict->tables[i].lastBlock) = m_tableBlocks[i];
}

// The value in first is used only when the file has no mark yet. The reference is to the stored
// mark, so assigning to it moves the mark.
uint32_t& Dictionary::HighWater(uint32_t file, uint32_t first) {
    for (auto& [f, hwm] : highWater)
        if (f == file) return hwm;
    highWater.emplace_back(file, first);
    return highWater.back().second;
}

ErrorStack LoadDictionary(Transaction* tx, uint32_t systemFile, Dictionary* out) {
    *out = Dictionary{};
    std::vector<uint8_t> bytes;
    uint64_t length = 0;
    for (uint32_t b = 1; b <= kDictionaryBlocks; ++b) {
        const BlockImage* image = nullptr;
        ErrorStack s = tx->Read({systemFile, b}, &image);
        if (!s.ok()) return s;
        size_t from = 0;
        if (b == 1) {
            length = LoadLe(image->body.data(), 4);
            // No dictionary has been stored yet; *out stays the empty one set above, and this is
            // not an error.
            if (length == 0) return ErrorStack{};
            if (length > static_cast<uint64_t>(kDictionaryBlocks) * kBodySize - 4)
                return Damaged(systemFile);
            from = 4;
        }
        // For a length of kBodySize + 96, block 1 gives kBodySize - 4 bytes after the length field
        // and block 2 the last 100.
        size_t take = std::min<uint64_t>(kBodySize - from, length - bytes.size());
        bytes.insert(bytes.end(), image->body.begin() + static_cast<std::ptrdiff_t>(from),
                     image->body.begin() + static_cast<std::ptrdiff_t>(from + take));
        // Blocks past the end of the stream are not read, so leftovers in them do not matter.
        if (bytes.size() == length) break;
    }
    if (bytes.size() != length || !Decode(bytes, out)) return Damaged(systemFile);
    return ErrorStack{};
}

ErrorStack SaveDictionary(Transaction* tx, uint32_t systemFile, const Dictionary& dict) {
    std::vector<uint8_t> bytes = Encode(dict);
    // The four length bytes use up space as well. LoadDictionary applies the same limit, so a
    // stream accepted here is not refused there for its length.
    if (bytes.size() > static_cast<size_t>(kDictionaryBlocks) * kBodySize - 4)
        return MakeError(err::kCannotExtend,
                         "unable to extend the dictionary in tablespace SYSTEM");
    std::vector<uint8_t> framed(4);
    StoreLe(framed.data(), bytes.size(), 4);
    framed.insert(framed.end(), bytes.begin(), bytes.end());
    // Block b holds the stream from (b - 1) * kBodySize on: kBodySize + 1 framed bytes fill block
    // 1 and put one byte in block 2. The limit above keeps b within kDictionaryBlocks.
    for (uint32_t b = 1; (b - 1) * static_cast<size_t>(kBodySize) < framed.size(); ++b) {
        BlockImage* image = nullptr;
        ErrorStack s = tx->Write({systemFile, b}, &image);
        if (!s.ok()) return s;
        size_t from = (b - 1) * static_cast<size_t>(kBodySize);
        size_t take = std::min<size_t>(kBodySize, framed.size() - from);
        // In the last block only the first take bytes are replaced. Whatever follows them is
        // ignored on load, because the stored length ends the stream.
        std::memcpy(image->body.data(), framed.data() + from, take);
    }
    return ErrorStack{};
}

}  // namespace zantir
