/*
 * kelvo32: read and write the data of Q7D CNCs through the interface board.
 *
 * The one public header of the library, plain C (C99 and C++). Every exported call returns a
 * 16-bit signed result code (0 on success) and fills records in buffers the caller supplies.
 * A handle is opened for a node with cnc_allclibhndl2, passed to every further call and closed
 * with cnc_freelibhndl; it belongs to the thread that opened it.
 */
#ifndef KELVO32_H
#define KELVO32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* KV_API marks an exported call. KV_CALL is its calling convention: __stdcall in the 32-bit
 * Windows DLL (kelvo32.dll exports the plain names, undecorated), the platform's default
 * elsewhere. Every call declared here carries both. */
#if defined(_WIN32)
#if defined(KELVO_BUILDING_LIBRARY)
#define KV_API __declspec(dllexport)
#else
#define KV_API __declspec(dllimport)
#endif
#define KV_CALL __stdcall
#else
#if defined(KELVO_BUILDING_LIBRARY)
#define KV_API __attribute__((visibility("default")))
#else
#define KV_API
#endif
#define KV_CALL
#endif

/* Result codes. */
enum kv_result {
  KV_OK = 0,              /* success */
  KV_NOT_NOW = 1,         /* the function cannot run now (a transfer is in progress, ...) */
  KV_LENGTH = 2,          /* a length or count argument is wrong */
  KV_NUMBER = 3,          /* a number or range argument is wrong */
  KV_ATTRIBUTE = 4,       /* an axis, kind, type or data-form argument is wrong */
  KV_DATA = 5,            /* the data are wrong */
  KV_NO_OPTION = 6,       /* the CNC lacks the option or the table */
  KV_PROTECTED = 7,       /* the data are protected */
  KV_CNC_REPLY = 8,       /* passed on from a CNC reply */
  KV_PARAM_FORBIDS = 9,   /* a CNC parameter forbids the operation */
  KV_BUFFER = 10,         /* a buffer or ring is full or empty */
  KV_PATH = 11,           /* the path is invalid */
  KV_MODE = 12,           /* the CNC is in the wrong mode */
  KV_REJECTED = 13,       /* the CNC rejected the request or did not answer in time */
  KV_DATA_SERVER = 14,    /* a data-server error */
  KV_BUSY = -1,           /* busy */
  KV_RESET = -2,          /* reset or stopped; a driver control call failed */
  KV_DRIVER = -3,         /* the driver cannot be used, or a request could not be posted */
  KV_BOARD_STATUS0 = -4,  /* board status: bit 0 of the status word */
  KV_BOARD_STATUS1 = -5,  /* board status: bit 1 of the status word */
  KV_LOCK_HELD = -6,      /* the request lock is already held by this thread, or a ring is full */
  KV_VERSION = -7,        /* the CNC's tables are missing or too old */
  KV_HANDLE = -8,         /* invalid handle, CNC restarted or not ready, or no handle available */
  KV_LINK_DOWN = -9,      /* the link to the CNC is down */
  KV_BOARD_STATUS8 = -10, /* board status: bit 8 of the status word */
  KV_BOARD_ERROR = -11    /* a board error the status bits do not explain */
};

/* ---- Handles ----
 * cnc_allclibhndl2 opens a handle for node 0 to 7 and writes it (1 to 1024) into *handle; the
 * variable is written only on success. -8 when no handle can be opened, otherwise a code of the
 * open (-3 driver, -7 CNC tables, a link code). cnc_allclibhndl opens node 0. cnc_freelibhndl
 * answers 1 and keeps the handle while a transfer or the reserved channel is active, -8 for an
 * invalid handle, else 0. A handle is valid only on the thread that opened it. */
KV_API int16_t KV_CALL cnc_allclibhndl2(int32_t node, uint16_t* handle);
KV_API int16_t KV_CALL cnc_allclibhndl(uint16_t* handle);
KV_API int16_t KV_CALL cnc_freelibhndl(uint16_t handle);

/* ---- Detail codes ----
 * cnc_getdtailerr gives the detail number and detail data that the last failing call of the
 * handle left (they are not cleared by later calls that succeed). cnc_getdtailerr2 explains a
 * busy answer (-1) of the last call of the handle when it was one of cnc_dwnstart,
 * cnc_vrfstart, cnc_dncstart, cnc_upstart, cnc_upstarto8, cnc_search, cnc_searcho8, cnc_delall,
 * cnc_delete, cnc_deleteo8, cnc_wrmdiprog or cnc_renameprog: number is the class 0 to 7
 * (0 none or the call did not answer -1, 1 a transfer of that kind is already open on the
 * handle, 2 to 7 CNC conditions), data is 0; it answers 1 with both 0 after any other call. */
typedef struct kv_detail_error {
  int16_t number; /* detail number, or the class of cnc_getdtailerr2 */
  int16_t data;   /* detail data; 0 from cnc_getdtailerr2 */
} kv_detail_error;

KV_API int16_t KV_CALL cnc_getdtailerr(uint16_t handle, kv_detail_error* detail);
KV_API int16_t KV_CALL cnc_getdtailerr2(uint16_t handle, kv_detail_error* detail);

/* ---- Paths ----
 * A handle works on one path of the CNC at a time: 1 to n, and the loader paths from 5 on.
 * cnc_setpath selects a path (0 or a negative number selects path 1); 11 when the CNC has no
 * such path, nothing changed then. cnc_getpath gives the current path and the highest path
 * number (4 + the loader paths when there are loader paths, else the number of paths); both are
 * written only on success. */
KV_API int16_t KV_CALL cnc_setpath(uint16_t handle, int16_t path);
KV_API int16_t KV_CALL cnc_getpath(uint16_t handle, int16_t* path, int16_t* highest);

/* ---- Character codes and axis figures ----
 * cnc_ftosjis converts a CNC text into Shift-JIS text: a byte 0x01 to 0x1f and the byte after it,
 * whatever that is (zero included), form a two-byte CNC character code; the text ends at a zero
 * byte where a character starts. The destination needs room for as many bytes as the
 * source including its zero byte; no more are written. 6 without the CNC option.
 *
 * cnc_getfigure gives, for a data type, the number of significant figures and the decimal
 * places of input and output: for data types 0 and 3 input_places and output_places are arrays
 * of one word per axis slot (the CNC's maximum number of axes; at most 8 are filled), for data
 * types 1, 2 and 4 single words. 4 for another data type, nothing written then. */
KV_API int16_t KV_CALL cnc_ftosjis(uint16_t handle, const char* source, char* destination);
KV_API int16_t KV_CALL cnc_getfigure(uint16_t handle, int16_t data_type, int16_t* figures,
                                     int16_t* input_places, int16_t* output_places);

/* ---- Bus memory by space ----
 * cnc_rdfbusmem reads and cnc_wrfbusmem writes count items of data_type 0 (bytes), 1 (words) or
 * 2 (longs) at (space, address) of the CNC's memory; the buffer holds count x item size bytes,
 * item i at byte i x item size, in the PC's byte order. 4 for another data type; 3 when address
 * lies above the last item of the space (0xfffff, 0xffffe, 0xffffc in the CNC's own space,
 * 0x2ffffff, 0x2fffffe, 0x2fffffc in any other); 2 when count is below 1, above 65536 bytes'
 * worth of items, or reaches beyond the end of the space (0x100000 or 0x3000000). Nothing is
 * moved when a check fails. */
KV_API int16_t KV_CALL cnc_rdfbusmem(uint16_t handle, int16_t data_type, int16_t space,
                                     uint32_t address, int32_t count, void* buffer);
KV_API int16_t KV_CALL cnc_wrfbusmem(uint16_t handle, int16_t data_type, int16_t space,
                                     uint32_t address, int32_t count, const void* buffer);

/* ---- PMC signal ranges ----
 * pmc_rdpmcrng reads and pmc_wrpmcrng writes the PMC signal bytes first to last of one address
 * type (0 G, 1 F, 2 Y, 3 X, 4 A, 5 R, 6 T, 7 K, 8 C, 9 D, 10 M, 11 N, 12 E) as bytes (data type
 * 0), words (1) or longs (2). The record is {int16_t address type, int16_t data type, uint16_t
 * first, uint16_t last} followed by the last - first + 1 data bytes in the PC's byte order;
 * length counts the whole record. A read fills the record (its last number clipped to the end of
 * the PMC's area); a write takes type, numbers and data from the record. 4 for a wrong type or
 * letter and for a write to a read-only area; 3 for numbers outside the areas, a count that is no
 * multiple of the data size, or a write touching R9000 to R9099; 2 when the record is too short;
 * 1 when the path has no PMC. The record is written only on success. */
KV_API int16_t KV_CALL pmc_rdpmcrng(uint16_t handle, int16_t address_type, int16_t data_type,
                                    uint16_t first, uint16_t last, uint16_t length, void* record);
KV_API int16_t KV_CALL pmc_wrpmcrng(uint16_t handle, uint16_t length, const void* record);

/* ---- Parameters, settings and diagnosis data ----
 * Parameters are numbered values (0 to 29999) of the CNC's current path; settings are the
 * parameters the CNC marks as settings, and the setting calls refuse every other number.
 * Diagnosis data (0 to 1349) are read-only values the CNC publishes about itself.
 *
 * Single reads (cnc_rdparam, cnc_rdset, cnc_diagnoss) fill one kv_param: axis 0 for a value of
 * its own, n for value n of a per-axis (or per-spindle) value, -1 for all values (a slot for
 * each of the CNC's maximum number of axes, the first ones filled); length is the room of the
 * record, at least 4 + the bytes of the values filled. 2 for a length below 5 or too short, 3
 * for a number the CNC does not have (or not a setting), 4 for an axis the value does not take,
 * 7 for the protected parameters 3211 and 3221 (3210 and 3220 while their value is not 0).
 *
 * Range reads (cnc_rdparar, cnc_rdsetr, cnc_diagnosr) fill the buffer with one kv_param_head
 * and its values per number found, each record padded to a multiple of 4 bytes (an all-values
 * record has a slot for each of the maximum number of axes). *first, *last and *length are the
 * range and the room on entry, and the first and last number read (-1 when none) and the bytes
 * used on return. Numbers the CNC does not have are skipped (cnc_rdsetr and cnc_diagnosr need
 * the first number itself); 3 when nothing was read; 2 or 4 end the read and keep the records
 * already written.
 *
 * Writes are requests the CNC checks and applies: cnc_wrparam and cnc_wrset send one
 * kv_param_write of length bytes as it is; cnc_wrparas and cnc_wrsets send consecutive records
 * (kv_param_head and values, each padded to a multiple of 4 bytes, the padding counted in
 * length). Values: one for axis 0 or n, a slot for each of the maximum number of axes for 0xff;
 * 1, 1, 2 or 4 bytes by type. 2 for a length of 4 or less or a record that does not fit one
 * request, 4 for a record with a wrong type or axis, -6 when the thread holds the request lock;
 * otherwise the CNC's status (records of requests already answered stay applied).
 *
 * Information calls list the numbers that exist from start on (at most count entries; the
 * caller gives room for 6 + 4 x count bytes: a kv_param_info holds KV_INFO_ENTRIES), with the
 * numbers before the first and after the last listed one (the list is cyclic); 2 for a count
 * below 1, 3 for a negative start or nothing at or above it. The number calls give the lowest
 * and highest number and how many there are.
 *
 * High-speed reads: cnc_rdhsprminfo fills one kv_hs_param_block (a location per path 1 to 8,
 * number -1 where the path lacks the parameter; 3 when no path has it, 7 for 3211 and 3221);
 * cnc_rdhsparam then reads count parameters through count such blocks into count
 * kv_hs_param_value slots (values packed from the slot's start, at most 32 bytes), and
 * cnc_rdhsparamm into kv_hs_param_wide slots (the first 32 bytes of each). 2 for a count below
 * 1; 3 for a block whose location of the current path is -1 or does not match the CNC's
 * parameter areas; 7 for 3210 or 3220 with a value other than 0 (the value reads 0); 6 without
 * the CNC option. */
#define KV_MAX_AXES 8      /* axis slots of the records: the CNC's maximum number of axes */
#define KV_INFO_ENTRIES 10 /* entries of a kv_param_info */
#define KV_HS_PATHS 8      /* locations of a kv_hs_param_block */

typedef union kv_param_values {
  int8_t bytes[KV_MAX_AXES]; /* types 0 (bit flags) and 1 */
  int16_t words[KV_MAX_AXES];
  int32_t longs[KV_MAX_AXES]; /* long parameters as their remainder by 100000000 */
} kv_param_values;

typedef struct kv_param {
  int16_t number;
  int16_t axis; /* 0, n or -1 */
  kv_param_values data;
} kv_param;
typedef kv_param kv_diag;

/* Data types of parameter records: 0 bit flags, 1 byte, 2 word, 3 long. Diagnosis records: 0
 * byte, 1 word, 2 long, 3 bit flags, 4 a single bit (value 0 or 1). */
typedef struct kv_param_head {
  uint16_t number;
  uint8_t axis; /* 0, n, or 0xff for all values */
  uint8_t type;
} kv_param_head;

typedef struct kv_param_write {
  uint16_t number;
  uint8_t axis; /* 0, n, or 0xff for all values */
  uint8_t type; /* 0 bit flags, 1 byte, 2 word, 3 long */
  kv_param_values data;
} kv_param_write;

/* Type words of the information calls: bits 0-1 the data type, 0x04 per axis (or per
 * spindle), 0x10 a setting, 0x100 per spindle, 0x08, 0x20, 0x40 and 0x80 further CNC
 * attributes. Diagnosis: the CNC's attribute word masked with 0x181f. */
typedef struct kv_param_info_entry {
  uint16_t number;
  uint16_t type;
} kv_param_info_entry;

typedef struct kv_param_info {
  uint16_t count;    /* entries listed */
  uint16_t previous; /* the number before the first listed one */
  uint16_t next;     /* the number after the last listed one */
  kv_param_info_entry entries[KV_INFO_ENTRIES];
} kv_param_info;

typedef struct kv_param_num {
  uint16_t lowest;
  uint16_t highest;
  uint16_t count;
} kv_param_num;

typedef struct kv_hs_param_location {
  int32_t number;     /* -1: the path lacks the parameter */
  uint16_t attribute; /* the CNC's attribute word of the parameter */
  uint16_t space;     /* memory space of its values */
  uint32_t address;   /* of its first value */
  uint32_t reserved;  /* not written */
} kv_hs_param_location;

typedef struct kv_hs_param_block {
  kv_hs_param_location paths[KV_HS_PATHS]; /* path 1 to 8 */
} kv_hs_param_block;

typedef union kv_hs_param_value {
  uint8_t bytes[32];
  int16_t words[16];
  int32_t longs[8];
} kv_hs_param_value;

typedef union kv_hs_param_wide {
  uint8_t bytes[256];
  int16_t words[128];
  int32_t longs[64];
} kv_hs_param_wide;

KV_API int16_t KV_CALL cnc_rdparam(uint16_t handle, int16_t number, int16_t axis, int16_t length,
                                   kv_param* param);
KV_API int16_t KV_CALL cnc_rdset(uint16_t handle, int16_t number, int16_t axis, int16_t length,
                                 kv_param* param);
KV_API int16_t KV_CALL cnc_rdparar(uint16_t handle, int16_t* first, int16_t axis, int16_t* last,
                                   int16_t* length, void* buffer);
KV_API int16_t KV_CALL cnc_rdsetr(uint16_t handle, int16_t* first, int16_t axis, int16_t* last,
                                  int16_t* length, void* buffer);
KV_API int16_t KV_CALL cnc_wrparam(uint16_t handle, int16_t length, const kv_param_write* param);
KV_API int16_t KV_CALL cnc_wrset(uint16_t handle, int16_t length, const kv_param_write* param);
KV_API int16_t KV_CALL cnc_wrparas(uint16_t handle, int16_t length, const void* records);
KV_API int16_t KV_CALL cnc_wrsets(uint16_t handle, int16_t length, const void* records);
KV_API int16_t KV_CALL cnc_rdparainfo(uint16_t handle, int16_t start, int16_t count,
                                      kv_param_info* info);
KV_API int16_t KV_CALL cnc_rdsetinfo(uint16_t handle, int16_t start, int16_t count,
                                     kv_param_info* info);
KV_API int16_t KV_CALL cnc_rdparanum(uint16_t handle, kv_param_num* num);
KV_API int16_t KV_CALL cnc_rdsetnum(uint16_t handle, kv_param_num* num);
KV_API int16_t KV_CALL cnc_diagnoss(uint16_t handle, int16_t number, int16_t axis, int16_t length,
                                    kv_diag* diag);
KV_API int16_t KV_CALL cnc_diagnosr(uint16_t handle, int16_t* first, int16_t axis, int16_t* last,
                                    int16_t* length, void* buffer);
KV_API int16_t KV_CALL cnc_rddiaginfo(uint16_t handle, int16_t start, int16_t count,
                                      kv_param_info* info);
KV_API int16_t KV_CALL cnc_rddiagnum(uint16_t handle, kv_param_num* num);
KV_API int16_t KV_CALL cnc_rdhsprminfo(uint16_t handle, int32_t number, kv_hs_param_block* block);
KV_API int16_t KV_CALL cnc_rdhsparam(uint16_t handle, int32_t count,
                                     const kv_hs_param_block* blocks, kv_hs_param_value* values);
KV_API int16_t KV_CALL cnc_rdhsparamm(uint16_t handle, int32_t count,
                                      const kv_hs_param_block* blocks, kv_hs_param_wide* values);

/* ---- Alarms and messages ----
 * cnc_alarm stores the CNC's alarm status word in kv_alarm.status (bit n set: alarms of type n
 * are present; the two reserved words are not written); cnc_alarm2 stores it zero-extended.
 *
 * cnc_rdalminfo and cnc_rdalminfo2 list the active alarms of one type (0 to 6, 8 to 11, 13, 15;
 * 4 for another type) into the buffer of length bytes: kv_alarm_info records (4 bytes) with
 * message flag 0, kv_alarm_text records (38 bytes, texts of up to 32 bytes) or kv_alarm_text2
 * records (40 bytes, up to 34 bytes) with message flag 1, then the word KV_ALARM_END. Only the
 * first text_length bytes of a text are written; the texts are Shift-JIS and carry no zero byte
 * (those of type 15 end with one, counted in text_length). first is the axis mask of axis alarms
 * (bit k: axis k + 1), the spindle mask of some spindle alarms, else 0. 3 for a message flag
 * other than 0 and 1, 2 for a length below 2 (nothing written then); 2 when the records do not
 * all fit (those that fit and the end mark are written); -7 when a table the type needs is
 * missing.
 *
 * cnc_clralm asks the CNC to clear its alarms (kind 0 or 1; 4 for another kind, -6 when the
 * thread holds the request lock, 6 without the CNC option). cnc_rdspdlalm gives the alarm code
 * byte of every spindle of the path, spindle 1 first (the buffer holds one byte per spindle;
 * 6 when the path has no spindle or a spindle's table, -7 when the CNC's tables are too old).
 *
 * Operator messages: kind 0 to 3 (4: the extra message of some CNCs, -1: all). number is
 * 0xffff when the kind is not shown; length counts the text's zero byte. cnc_rdopmsg reads the
 * single message into a kv_opmsg of length bytes (2 when the text and its zero byte do not fit
 * length - 6 bytes); cnc_rdopmsg2 reads one or four kv_opmsg2 records (length: the bytes of the
 * buffer, at least 70 a record; 9 when the CNC shows one message only); cnc_rdopmsg3,
 * cnc_rdopmsg3m and cnc_rdopmsgmps read kv_opmsg records, *count being the records the buffer
 * holds on entry and the records filled (cnc_rdopmsgmps: the messages shown) on return.
 * cnc_rdlnopmsg gives the line message, at most 24 characters and a zero byte.
 *
 * cnc_sendmessage sends a text (its first 80 bytes) to the CNC and cnc_clrmsgbuff clears the
 * CNC's message buffer of a kind (6 without the CNC option). cnc_dispoptmsg has the CNC show a
 * message (at most 480 bytes; null: 480 blanks) that the operator answers; cnc_optmsgans gives
 * the answer. Both answer -1 while a message is shown and not yet answered. */
#define KV_ALARM_END 0xffff  /* the word behind the last alarm record */
#define KV_ALARM_TEXT 32     /* text bytes of a kv_alarm_text */
#define KV_ALARM_TEXT2 34    /* text bytes of a kv_alarm_text2 */
#define KV_OPMSG_TEXT 256    /* text bytes of a kv_opmsg */
#define KV_OPMSG2_TEXT 64    /* text bytes of a kv_opmsg2 */
#define KV_LNOPMSG_SIZE 25   /* bytes cnc_rdlnopmsg writes at most */
#define KV_OPTMSG_TEXT 480   /* text bytes cnc_dispoptmsg sends at most */

typedef struct kv_alarm {
  uint16_t reserved[2]; /* not written */
  uint16_t status;      /* bit n: alarms of type n */
} kv_alarm;

typedef struct kv_alarm_info {
  uint16_t first; /* axis or spindle mask, or 0 */
  uint16_t number;
} kv_alarm_info;

typedef struct kv_alarm_text {
  uint16_t first;
  uint16_t number;
  uint16_t text_length;
  char text[KV_ALARM_TEXT];
} kv_alarm_text;

typedef struct kv_alarm_text2 {
  uint16_t first;
  uint16_t number;
  uint16_t text_length;
  char text[KV_ALARM_TEXT2];
} kv_alarm_text2;

typedef struct kv_opmsg {
  uint16_t number; /* 0xffff: the kind is not shown */
  int16_t kind;
  int16_t length; /* text bytes, the zero byte included when there was room for it */
  char text[KV_OPMSG_TEXT];
} kv_opmsg;

typedef struct kv_opmsg2 {
  uint16_t number; /* 0xffff: not shown; 0 for CNC numbers from 2100 on */
  int16_t kind;
  int16_t length;
  char text[KV_OPMSG2_TEXT];
} kv_opmsg2;

KV_API int16_t KV_CALL cnc_alarm(uint16_t handle, kv_alarm* alarm);
KV_API int16_t KV_CALL cnc_alarm2(uint16_t handle, uint32_t* status);
KV_API int16_t KV_CALL cnc_rdalminfo(uint16_t handle, int16_t message, int16_t type,
                                     int16_t length, void* buffer);
KV_API int16_t KV_CALL cnc_rdalminfo2(uint16_t handle, int16_t message, int16_t type,
                                      int16_t length, void* buffer);
KV_API int16_t KV_CALL cnc_clralm(uint16_t handle, int16_t kind);
KV_API int16_t KV_CALL cnc_rdspdlalm(uint16_t handle, uint8_t* alarms);
KV_API int16_t KV_CALL cnc_rdopmsg(uint16_t handle, int16_t kind, int16_t length, kv_opmsg* msg);
KV_API int16_t KV_CALL cnc_rdopmsg2(uint16_t handle, int16_t kind, int16_t length,
                                    kv_opmsg2* msgs);
KV_API int16_t KV_CALL cnc_rdopmsg3(uint16_t handle, int16_t kind, int16_t* count,
                                    kv_opmsg* msgs);
KV_API int16_t KV_CALL cnc_rdopmsg3m(uint16_t handle, int16_t kind, int16_t* count,
                                     kv_opmsg* msgs);
KV_API int16_t KV_CALL cnc_rdopmsgmps(uint16_t handle, int16_t kind, int16_t* count,
                                      kv_opmsg* msgs);
KV_API int16_t KV_CALL cnc_rdlnopmsg(uint16_t handle, char* text);
KV_API int16_t KV_CALL cnc_sendmessage(uint16_t handle, const char* text);
KV_API int16_t KV_CALL cnc_clrmsgbuff(uint16_t handle, int16_t kind);
KV_API int16_t KV_CALL cnc_dispoptmsg(uint16_t handle, const char* text);
KV_API int16_t KV_CALL cnc_optmsgans(uint16_t handle, int16_t* answer);

#ifdef __cplusplus
}
#endif

#endif /* KELVO32_H */
