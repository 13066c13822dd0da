// Little-endian encoding of the on-disk structures. The reader never reads
// past its span: a short or malformed input only clears ok().
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace zantir {

class ByteWriter {
  public:
    explicit ByteWriter(std::vector<uint8_t>* out) : m_pOut(out) {}
    // Each Put appends its value.
    void U8(uint8_t v) { m_pOut->push_back(v); }
    void U16(uint16_t v) { PutLe(v, 2); }
    void U32(uint32_t v) { PutLe(v, 4); }
    void U64(uint64_t v) { PutLe(v, 8); }
    void Bytes(std::span<const uint8_t> b) {
        if (!b.empty()) std::memcpy(Grow(b.size()), b.data(), b.size());
    }
    // Appends a 16-bit length and the text (texts longer than 65535 bytes are cut).
    void Str(const std::string& s) {
        size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
        U16(static_cast<uint16_t>(n));
        if (n > 0) std::memcpy(Grow(n), s.data(), n);
    }

  private:
    // Returns room for n more bytes at the end. Records are made of many small
    // fields: a resize into reserved room costs less than a ranged insert.
    uint8_t* Grow(size_t n) {
        const size_t at = m_pOut->size();
        m_pOut->resize(at + n);
        return m_pOut->data() + at;
    }
    void PutLe(uint64_t v, int n) {
        uint8_t* b = Grow(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    std::vector<uint8_t>* m_pOut;
};

class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> data) : m_data(data) {}
    // Each getter returns the next value, or 0 / empty once the input is short.
    uint8_t U8() { return static_cast<uint8_t>(GetLe(1)); }
    uint16_t U16() { return static_cast<uint16_t>(GetLe(2)); }
    uint32_t U32() { return static_cast<uint32_t>(GetLe(4)); }
    uint64_t U64() { return GetLe(8); }
    // Returns the next n bytes, or an empty span when fewer remain.
    std::span<const uint8_t> Bytes(size_t n) {
        if (!m_bOk || Remaining() < n) {
            m_bOk = false;
            return {};
        }
        auto out = m_data.subspan(m_nPos, n);
        m_nPos += n;
        return out;
    }
    // Returns a text written by ByteWriter::Str; fails when longer than maxLen.
    std::string Str(size_t maxLen = 0xFFFF) {
        uint16_t n = U16();
        if (n > maxLen) m_bOk = false;
        auto b = Bytes(n);
        return m_bOk ? std::string(b.begin(), b.end()) : std::string();
    }
    // Returns how many bytes are left.
    size_t Remaining() const { return m_data.size() - m_nPos; }
    // Returns the read position.
    size_t Position() const { return m_nPos; }
    // Returns false once any read went past the end or failed a limit.
    bool ok() const { return m_bOk; }
    // Marks the input as malformed.
    void Fail() { m_bOk = false; }

  private:
    uint64_t GetLe(size_t n) {
        if (!m_bOk || Remaining() < n) {
            m_bOk = false;
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(m_data[m_nPos + i]) << (8 * i);
        m_nPos += n;
        return v;
    }
    std::span<const uint8_t> m_data;
    size_t m_nPos = 0;
    bool m_bOk = true;
};

// Stores v little-endian at p (n bytes).
inline void StoreLe(uint8_t* p, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Returns the little-endian value of n bytes at p.
inline uint64_t LoadLe(const uint8_t* p, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

}  // namespace zantir
