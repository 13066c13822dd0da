/* libzanclnt: the Zantir client library.
 *
 * Thirteen operations, and zan_exec_commit of this library's own, over
 * three byte areas that the caller owns:
 *   logon area  (ZAN_LDA_SIZE bytes): return code, uint16 at offset 12
 *   cursor area (ZAN_CDA_SIZE bytes): statement kind, uint16 at offset 2
 *                                     (ZAN_KIND_QUERY for a query); return
 *                                     code, uint16 at offset 12
 *   host area   (ZAN_HDA_SIZE bytes): opaque to the caller
 * Every other byte of the areas belongs to the library. Each operation
 * returns 0 on success and non-zero on failure, with the error code in the
 * return-code field of the first area passed; zan_errtext, zan_startup and
 * zan_shutdown return the code itself.
 */
#ifndef ZANCLNT_H
#define ZANCLNT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZAN_LDA_SIZE 64
#define ZAN_CDA_SIZE 64
#define ZAN_HDA_SIZE 256
#define ZAN_RC_OFFSET 12
#define ZAN_KIND_OFFSET 2
#define ZAN_KIND_QUERY 4

/* External types for zan_define. */
#define ZAN_EXT_INTEGER 3 /* 32-bit signed integer */
#define ZAN_EXT_FLOAT 4   /* 32-bit float */
#define ZAN_EXT_STRING 5  /* zero-terminated text */
#define ZAN_EXT_LONG 8    /* long text */

/* Column types reported by zan_describe. */
#define ZAN_TYPE_TEXT 1
#define ZAN_TYPE_NUMBER 2
#define ZAN_TYPE_LONG 8
#define ZAN_TYPE_ROWID 11
#define ZAN_TYPE_DATE 12

/* Shut-down modes. */
#define ZAN_SHUTDOWN_BEGIN 2 /* first step of an orderly shut-down */
#define ZAN_SHUTDOWN_END 8   /* last step: the instance ends */
#define ZAN_SHUTDOWN_ABORT 64

typedef struct ZanStartRoutines {
    void (*routine[2])(void);
} ZanStartRoutines;

/* 1. Logs on as user/password (lengths -1: zero-terminated); user may carry
 *    "@connect". startup_flag 1 attaches to an idle instance. */
int zan_logon(unsigned char* lda, unsigned char* hda, const char* user, int user_len,
              const char* password, int password_len, int startup_flag);
/* 2. Logs off. */
int zan_logoff(unsigned char* lda);
/* 3. Opens a cursor on a logged-on session. */
int zan_open(unsigned char* cda, unsigned char* lda, const char* dbname, int dbname_len,
             int area_size, const char* uid, int uid_len);
/* 4. Closes a cursor. */
int zan_close(unsigned char* cda);
/* 5. Parses a statement (sql_len -1: zero-terminated); sets the statement kind. */
int zan_parse(unsigned char* cda, const char* sql, int sql_len, int defer, int language);
/* 6. Describes select-list column pos (from 1); 1007 past the last column. */
int zan_describe(unsigned char* cda, int pos, int32_t* declared_size, int16_t* type, char* name,
                 int32_t* name_len, int32_t* display_size, int16_t* precision, int16_t* scale,
                 int16_t* nullable);
/* 7. Defines the output buffer of column pos for every later fetch. */
int zan_define(unsigned char* cda, int pos, void* buffer, int buffer_len, int ext_type, int scale,
               int16_t* indicator, const char* fmt, int fmt_len, int fmt_type,
               uint16_t* returned_len, uint16_t* column_rc);
/* 8. Executes the parsed statement. */
int zan_exec(unsigned char* cda);
/* Executes the parsed statement as zan_exec does and commits the session's
 * transaction with it, in one exchange with the instance instead of the two
 * of zan_exec and a COMMIT. On success everything the transaction holds,
 * this statement's row included, is durably committed when the call
 * returns. On failure (of the statement or of its commit) nothing of the
 * statement is committed or kept, and the rows inserted before it are still
 * pending, as they were. A query's rows are fetched as after zan_exec; a
 * COMMIT, ROLLBACK or CREATE TABLE run this way does what it does under
 * zan_exec. */
int zan_exec_commit(unsigned char* cda);
/* 9. Fetches one row into the defined buffers: 1403 at the end, 1405 when a
 *    value of the row is NULL (the row is filled all the same). */
int zan_fetch(unsigned char* cda);
/* 10. Copies up to buffer_len bytes of long column pos of the current row,
 *     starting at offset, into buffer. */
int zan_flng(unsigned char* cda, int pos, void* buffer, int buffer_len, int ext_type,
             uint32_t* returned_len, int32_t offset);
/* 11. Writes the text of code into buffer (size bytes, zero-terminated): the
 *     whole stack of the session's most recent error for its code, else the
 *     catalogue line. Returns 0, or the code when it has no text. */
int zan_errtext(unsigned char* lda, int code, char* buffer, int size);
/* 12. Starts the instance the host area is attached to with the parameter
 *     text ("name=value " ...). Returns the start-up error code. */
int zan_startup(unsigned char* hda, const char* params, int reserved,
                const ZanStartRoutines* routines);
/* 13. Shuts the instance down in the given mode. Returns its error code. */
int zan_shutdown(unsigned char* hda, int mode);

#ifdef __cplusplus
}
#endif

#endif
