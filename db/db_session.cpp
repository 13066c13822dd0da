/*
 * Keeps one logon and at most one cursor on the client library, and turns the library's failures
 * into numeric codes. The library reports through two byte areas, one for the logon and one for
 * the cursor, and the code of a failed call is read back from the area it used. LogOn ends an
 * earlier logon first, LogOff closes the cursor before the session, and ForgetLogon clears what
 * was remembered. The password is either the session's own copy or a flag pointing to the stored
 * one.
 */
#include "db/db_session.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "db/db_error_codes.h"
#include "db/secret_text.h"
#include "db/stored_password.h"
#include "ui/user_port.h"

namespace db {

namespace {

// The program-wide buffer of ErrorText.
std::array<char, kErrorTextSize> g_errorText{};

// Copies the bytes out because the offset need not be aligned for a 16-bit read.
uint16_t ReadU16(const unsigned char* area, std::size_t offset) {
    uint16_t value;
    std::memcpy(&value, area + offset, sizeof value);
    return value;
}

// Returns how many bytes of text fit in limit without ending inside a UTF-8 sequence.
std::size_t CutUtf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    // Steps back while the first byte left out is a continuation byte: "aé" is 3 bytes, so a limit
    // of 2 gives 1 and drops the whole é.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

}  // namespace

CDbSession::CDbSession(const ClientLibrary& library) : m_pLibrary(&library) {}

// LogOff closes the cursor itself; the second check covers one left open without a logon.
// ForgetLogon then wipes the password even when the log-off failed.
CDbSession::~CDbSession() {
    if (m_bLoggedOn) (void)LogOff();  // nothing is left to tell a failure to
    if (m_bCursorOpen) CloseCursor();
    ForgetLogon();
}

int CDbSession::LogonCode() const { return ReadU16(m_logonArea.data(), ZAN_RC_OFFSET); }

int CDbSession::CursorCode() const { return ReadU16(m_cursorArea.data(), ZAN_RC_OFFSET); }

// Startup and shutdown work on the host area, so their result is put here by hand for LogonCode to
// find. Only the low 16 bits are kept.
void CDbSession::RecordLogonCode(int code) {
    const uint16_t value = static_cast<uint16_t>(code);
    std::memcpy(m_logonArea.data() + ZAN_RC_OFFSET, &value, sizeof value);
}

const std::string& CDbSession::LogonPassword() const {
    return m_bLogonWithStoredPassword ? StoredPassword().Get() : m_strLogonPassword;
}

void CDbSession::ForgetLogon() {
    m_bLoggedOn = 0;
    m_bLogonWithStoredPassword = false;
    m_bChannelLost = false;
    m_strLogonUser.clear();
    WipeString(m_strLogonPassword);
    m_strLogonConnect.clear();
}

int CDbSession::LogOn(std::string user, const std::string& passwordArg, std::string connect,
                      int startupFlag) {
    // The log-off below empties the logon strings; a caller may have passed them.
    std::string passwordCopy;
    // Compared by address: the log-off below would wipe this very string before it is used.
    const bool aliased = &passwordArg == &m_strLogonPassword;
    if (aliased) passwordCopy = passwordArg;
    const std::string& password = aliased ? passwordCopy : passwordArg;
    ScopedWipe wipeCopy(passwordCopy);
    // Also by address: an equal password held in another string counts as the session's own.
    const bool stored = &passwordArg == &StoredPassword().Get();

    if (m_bLoggedOn) {
        if (int rc = LogOff(); rc != 0) return rc;
    }
    if (m_bCursorOpen) CloseCursor();

    std::string_view logonText = user;
    std::string joined;
    if (!connect.empty()) {
        joined = user + "@" + connect;
        logonText = joined;
    }
    logonText = logonText.substr(0, CutUtf8(logonText, kLogonTextLimit));

    std::array<char, kLogonBufferSize> userBuffer{};
    std::array<char, kLogonBufferSize> passwordBuffer{};
    // The buffers start zeroed and one byte stays free, so both texts end in a zero even when cut.
    const std::size_t room = kLogonBufferSize - 1;
    std::memcpy(userBuffer.data(), logonText.data(), CutUtf8(logonText, room));
    std::memcpy(passwordBuffer.data(), password.data(), CutUtf8(password, room));

    const int rc = Library().logon(m_logonArea.data(), m_hostArea.data(), userBuffer.data(), -1,
                                   passwordBuffer.data(), -1, startupFlag);
    // Wiped before the result is looked at, so a refused logon leaves no password in the buffer
    // either.
    WipeBytes(passwordBuffer);
    if (rc != 0) return LogonCode();

    m_bLoggedOn = 1;
    m_strLogonUser = std::move(user);
    // The stored password is the one copy the program keeps: not copied again.
    m_bLogonWithStoredPassword = stored;
    if (stored)
        WipeString(m_strLogonPassword);
    else
        ReplaceSecret(m_strLogonPassword, password);
    m_strLogonConnect = std::move(connect);
    return 0;
}

// After a failure with the channel intact, the session still counts as logged on and keeps its
// logon data, though its cursor is closed.
int CDbSession::LogOff() {
    if (!m_bLoggedOn) return 0;
    if (m_bCursorOpen) CloseCursor();
    // Over a lost channel the log-off can only fail: the logon is over all the same.
    if (Library().logoff(m_logonArea.data()) != 0 && !m_bChannelLost) return LogonCode();
    ForgetLogon();
    return 0;
}

int CDbSession::ConnectInternal(const std::string& connect) {
    if (m_bLoggedOn) {
        if (int rc = LogOff(); rc != 0) return rc;
    }
    if (m_bCursorOpen) CloseCursor();

    const int rc = LogOn("internal", "", connect, 0);
    switch (rc) {
        case 0:
        // A refusal over the password or privilege still proves that an instance answered, so it
        // counts as up.
        case kZanEmptyPassword:
        case kZanBadPrivilege:
        case kZanPasswordRequired:
            m_nInstanceUp = 1;
            break;
        case kZanNoInstance:
            m_nInstanceUp = 0;
            break;
        default:
            // Other codes say nothing certain about the instance, so m_nInstanceUp keeps its
            // value.
            return rc;
    }
    // The probe has learnt what it asked; its log-off changes nothing of that.
    if (m_bLoggedOn) (void)LogOff();
    return 0;
}

// The view points into the program-wide buffer, so the next call overwrites it; copy the text to
// keep it.
std::string_view CDbSession::ErrorText(int code) {
    const ui::BusyScope busy(ui::UserOrSilent());
    g_errorText.fill('\0');
    if (auto own = OwnErrorText(code)) {
        const std::size_t n = std::min(own->size(), g_errorText.size() - 1);
        std::memcpy(g_errorText.data(), own->data(), n);
    } else {
        Library().errtext(m_logonArea.data(), code, g_errorText.data(),
                          static_cast<int>(g_errorText.size() - 1));
    }
    // Whatever the library did, the text ends within the buffer.
    g_errorText.back() = '\0';
    return std::string_view(g_errorText.data());
}

std::string CDbSession::LibraryErrorText(int code, int size) const {
    if (size <= 0) return {};
    // One byte less than size, matching the library path, which gives up its last byte to the
    // ending zero: size 1999 yields at most 1998 bytes.
    if (auto own = OwnErrorText(code)) return own->substr(0, static_cast<std::size_t>(size - 1));
    std::string buffer(static_cast<std::size_t>(size), '\0');
    Library().errtext(m_logonArea.data(), code, buffer.data(), size);
    buffer[static_cast<std::size_t>(size) - 1] = '\0';
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

void CDbSession::ShowDbError(int code, ui::Window* owner) const {
    if (ui::UserPort* user = ui::CurrentUser()) user->ShowDbError(*this, code, owner);
}

int CDbSession::OpenCursor() {
    if (m_bCursorOpen) return -1;
    if (Library().open(m_cursorArea.data(), m_logonArea.data(), nullptr, -1, -1, nullptr, -1) != 0)
        return CursorCode();
    m_bCursorOpen = 1;
    return 0;
}

int CDbSession::CloseCursor() {
    if (!m_bCursorOpen) return -1;
    const int rc = Library().close(m_cursorArea.data()) != 0 ? CursorCode() : 0;
    // Marked closed even when the library reports a failure, so OpenCursor can be called again.
    m_bCursorOpen = 0;
    return rc;
}

int CDbSession::Parse(const char* text) {
    return Library().parse(m_cursorArea.data(), text, -1, 1, 1) != 0 ? CursorCode() : 0;
}

int CDbSession::ExecuteCursor() {
    return Library().exec(m_cursorArea.data()) != 0 ? CursorCode() : 0;
}

}  // namespace db
