// A scripted stand-in for the thirteen client-library operations: it answers
// from what the test sets up and records every call, so the session can be
// driven through what a real server rarely produces.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "db/client_library.h"

namespace dbtest {

struct ScriptColumn {
    int16_t type = 1;
    int32_t size = 30;
    int16_t precision = 0;
    int16_t scale = 0;
};

// A fetched cell: nullopt is NULL; numbers for number columns, text for the others.
using Cell = std::optional<std::variant<double, std::string>>;

struct ScriptQuery {
    std::vector<ScriptColumn> columns;
    std::vector<std::vector<Cell>> rows;
    int fetchErrorAtRow = -1;  // this fetch (0-based) fails with fetchError
    int fetchError = 0;
};

// A long-piece read that fails: row and column (1-based position) of the
// query being fetched, at offset, with code.
struct LongFailure {
    int row = 0;
    int position = 1;
    int32_t offset = 0;
    int code = 0;
};

class ScriptedClient {
  public:
    ScriptedClient();
    ~ScriptedClient();
    ScriptedClient(const ScriptedClient&) = delete;
    ScriptedClient& operator=(const ScriptedClient&) = delete;

    // Returns a table whose operations reach the current ScriptedClient.
    static const db::ClientLibrary& Table();

    // Answers, taken in order; an empty queue answers 0.
    std::deque<int> logonCodes;
    std::deque<int> logoffCodes;
    std::deque<int> startupCodes;
    std::map<int, int> shutdownCodes;            // mode -> code, every time
    std::map<std::string, int> parseErrors;      // statement text -> code
    std::map<std::string, int> executeErrors;    // statement text -> code
    std::map<std::string, ScriptQuery> queries;  // statement text -> result
    std::map<int, int> describeErrors;           // position -> code
    std::optional<LongFailure> longFailure;
    int openCode = 0;

    // What was called, one line per operation ("logon <user> <flag>", "parse <text>", ...).
    std::vector<std::string> calls;
    std::vector<std::string> statements;   // texts parsed, in order
    std::vector<std::string> passwords;    // passwords given to logon, in order
    std::vector<std::string> startParams;  // parameter texts given to startup
    std::vector<int> shutdownModes;
    std::vector<int> defineLengths;  // buffer lengths given to define, in order
    std::vector<int> defineTypes;    // external types given to define, in order

    // Returns how many calls start with prefix.
    int CountCalls(const std::string& prefix) const;

    // Operations, reached through Table().
    int Logon(unsigned char* lda, const char* user, const char* password, int flag);
    int Logoff(unsigned char* lda);
    int Open(unsigned char* cda);
    int Close(unsigned char* cda);
    int Parse(unsigned char* cda, const char* sql);
    int Describe(unsigned char* cda, int pos, int32_t* size, int16_t* type, char* name,
                 int32_t* nameLen, int32_t* display, int16_t* precision, int16_t* scale,
                 int16_t* nullable);
    int Define(unsigned char* cda, int pos, void* buffer, int length, int extType,
               int16_t* indicator, uint16_t* returnedLen, uint16_t* columnRc);
    int Exec(unsigned char* cda);
    int Fetch(unsigned char* cda);
    int Flng(unsigned char* cda, int pos, void* buffer, int length, uint32_t* returned,
             int32_t offset);
    int Errtext(int code, char* buffer, int size);
    int Startup(unsigned char* hda, const char* params);
    int Shutdown(unsigned char* hda, int mode);

  private:
    struct Defined {
        void* buffer = nullptr;
        int length = 0;
        int extType = 0;
        int16_t* indicator = nullptr;
        uint16_t* returnedLen = nullptr;
    };
    static int Fail(unsigned char* area, int code);
    static int Pop(std::deque<int>& codes);

    std::string m_parsed;
    const ScriptQuery* m_query = nullptr;
    int m_nextRow = 0;
    std::map<int, Defined> m_defined;
    ScriptedClient* m_previous;
};

}  // namespace dbtest
