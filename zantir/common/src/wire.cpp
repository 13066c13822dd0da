/*
 * Packs integers and strings into bytes and reads them back, lowest byte first, with strings
 * behind a 32-bit length. WireWriter collects a message and Frame puts its length in front;
 * FrameBuffer gathers arriving bytes and hands out whole payloads, ready for a WireReader to take
 * apart.
 */
#include "zancommon/wire.h"

#include <cstring>

namespace zantir::common {

void WireWriter::U16(uint16_t v) {
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    m_strData.append(b, sizeof b);
}

void WireWriter::U32(uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    m_strData.append(b, sizeof b);
}

void WireWriter::Str(std::string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    m_strData.append(s);
}

std::string WireWriter::Frame() const {
    WireWriter frame;
    frame.m_strData.reserve(4 + m_strData.size());
    frame.U32(static_cast<uint32_t>(m_strData.size()));
    frame.m_strData += m_strData;
    return std::move(frame.m_strData);
}

bool WireReader::Take(size_t n, const char** p) {
    // One failed read makes all later ones fail, so a caller may read several fields before
    // testing.
    if (!m_bOk || Left() < n) {
        m_bOk = false;
        return false;
    }
    *p = m_data.data() + m_nPos;
    m_nPos += n;
    return true;
}

bool WireReader::U8(uint8_t* out) {
    const char* p = nullptr;
    if (!Take(1, &p)) return false;
    *out = static_cast<uint8_t>(*p);
    return true;
}

bool WireReader::U16(uint16_t* out) {
    const char* p = nullptr;
    if (!Take(2, &p)) return false;
    *out = static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
    return true;
}

bool WireReader::U32(uint32_t* out) {
    const char* p = nullptr;
    if (!Take(4, &p)) return false;
    uint32_t v = 0;
    // Starts at the highest byte, p[3]: 2C 01 00 00 gives 0x12C, which is 300. The uint8_t cast
    // keeps bytes from 0x80 up from being sign-extended.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    *out = v;
    return true;
}

bool WireReader::I32(int32_t* out) {
    uint32_t v = 0;
    if (!U32(&v)) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

bool WireReader::Str(std::string* out) {
    uint32_t n = 0;
    const size_t start = m_nPos;
    if (!U32(&n)) return false;
    const char* p = nullptr;
    if (!Take(n, &p)) {
        // Puts the position back before the length, though the reader stays failed.
        m_nPos = start;
        return false;
    }
    out->assign(p, n);
    return true;
}

void FrameBuffer::Append(std::string_view bytes) {
    // Dropping the taken bytes only when they are at least half the buffer
    // moves each byte at most once on average.
    if (m_nPos > 0 && m_nPos >= m_strData.size() - m_nPos) {
        // With 100 bytes held and 60 taken, the other 40 are moved; with 30 taken, nothing is.
        m_strData.erase(0, m_nPos);
        m_nPos = 0;
    }
    m_strData.append(bytes);
}

FrameStatus FrameBuffer::Take(std::string* payload) {
    if (Size() < 4) return FrameStatus::NeedMore;
    WireReader head(std::string_view(m_strData).substr(m_nPos, 4));
    uint32_t n = 0;
    head.U32(&n);
    // Checked before waiting for the payload, so an oversized length is refused at once. Nothing
    // is consumed, so later calls return Bad too until Clear.
    if (n > kMaxFrameBytes) return FrameStatus::Bad;
    if (Size() - 4 < n) return FrameStatus::NeedMore;
    payload->assign(m_strData, m_nPos + 4, n);
    m_nPos += 4 + static_cast<size_t>(n);
    if (m_nPos == m_strData.size()) Clear();
    return FrameStatus::Frame;
}

void FrameBuffer::Clear() {
    m_strData.clear();
    m_nPos = 0;
}

}  // namespace zantir::common
