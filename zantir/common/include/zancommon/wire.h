// Length-prefixed binary frames and their bounds-checked fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zantir::common {

// Largest payload of one frame; a peer that announces more is broken.
inline constexpr uint32_t kMaxFrameBytes = 16u << 20;

// Builds one payload field by field (little-endian integers, strings with a
// 32-bit length).
class WireWriter {
  public:
    // Each appends one field.
    void U8(uint8_t v) { m_strData.push_back(static_cast<char>(v)); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Str(std::string_view s);
    // Returns the payload built so far.
    const std::string& Payload() const { return m_strData; }
    // Returns the payload with its 4-byte length prefix, ready to send.
    std::string Frame() const;

  private:
    std::string m_strData;
};

// Reads fields from one payload; every read checks the bytes left and, once
// one fails, all later ones fail too.
class WireReader {
  public:
    explicit WireReader(std::string_view payload) : m_data(payload) {}
    // Each returns false (and leaves *out alone) when the payload is too short.
    bool U8(uint8_t* out);
    bool U16(uint16_t* out);
    bool U32(uint32_t* out);
    bool I32(int32_t* out);
    bool Str(std::string* out);
    // Returns true when every byte was read and no read failed.
    bool Done() const { return m_bOk && m_nPos == m_data.size(); }
    // Returns false once any read failed.
    bool ok() const { return m_bOk; }
    // Returns the number of bytes not read yet.
    size_t Left() const { return m_data.size() - m_nPos; }

  private:
    bool Take(size_t n, const char** p);
    std::string_view m_data;
    size_t m_nPos = 0;
    bool m_bOk = true;
};

enum class FrameStatus { NeedMore, Frame, Bad };

// The bytes received from a peer, cut into frames from the front. Taking a
// frame only moves past it; what was taken is dropped in one move once it is
// most of the buffer, so a stream of many small frames costs time in
// proportion to its bytes.
class FrameBuffer {
  public:
    // Appends bytes as they arrived.
    void Append(std::string_view bytes);
    // Takes the first complete frame into *payload. Returns NeedMore when the
    // frame is not complete yet, Bad when its length exceeds kMaxFrameBytes
    // (the buffer is then left as it is).
    FrameStatus Take(std::string* payload);
    // Returns the number of bytes not taken yet.
    size_t Size() const { return m_strData.size() - m_nPos; }
    // Returns true when every byte received was taken.
    bool Empty() const { return Size() == 0; }
    // Forgets every byte.
    void Clear();

  private:
    std::string m_strData;
    size_t m_nPos = 0;  // where the bytes not taken yet start
};

}  // namespace zantir::common
