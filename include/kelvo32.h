/*
 * kelvo32: read and write the data of Q7D CNCs through the interface board.
 *
 * The one public header of the library, plain C (C99 and C++). Every exported call returns a
 * 16-bit signed result code (0 on success) and fills records in buffers the caller supplies.
 * A handle is opened for a node with cnc_allclibhndl2, passed to every further call and closed
 * with cnc_freelibhndl; it belongs to the thread that opened it.
 *
 * Pointer arguments are required unless the description of a call says that one may be null: a
 * required pointer that is null makes the call answer 2 (KV_LENGTH, a null buffer has no room)
 * before anything is read or written. A call that cannot get the memory it needs answers -1.
 *
 * Buffer room. A call with a length argument never writes beyond it. A call without one writes
 * as much as its arguments or the CNC ask for, and the caller's buffer must hold all of it:
 * - axis -1, one entry per controlled axis (at most 8, KV_MAX_AXES): cnc_rdfixoffs and
 *   cnc_wrfixoffs (kv_fixoffs_value entries: a single entry overflows with axis -1),
 *   cnc_rdactfixofs (room in kv_actfixofs); cnc_getfigure fills one word per axis slot for data
 *   types 0 and 3 (at most 8);
 * - one entry per spindle of the path (cnc_rdnspdl): cnc_rdspdlalm, one byte each;
 * - a count: cnc_rdmacror2, cnc_wrmacror2, cnc_rdpmacror2 and cnc_wrpmacror2 (*count doubles,
 *   up to the end of the variable range when *count is -1), cnc_rdhsparam and cnc_rdhsparamm
 *   (count blocks in, count value slots out), cnc_rdgrpinfo4 (count kv_tlife_grpinfo4 records),
 *   cnc_rdaxisdata (type_count x *count kv_axis_datum entries), the information calls
 *   cnc_rdparainfo, cnc_rdsetinfo and cnc_rddiaginfo (6 + 4 x count bytes), and the signal
 *   history writes (the count in the record: a kv_hissgnl holds 20 records, see cnc_wrhissgnl);
 * - a count in and out (*count is the room in records on entry, the records written on return):
 *   cnc_rdaxisname, cnc_exaxisname, cnc_rdspdlname, cnc_rdspdlnamem, cnc_rdspmeter,
 *   cnc_rdsvmeter, cnc_rdposition, cnc_rdhndintrpt, cnc_rdgcode, cnc_rdgcodem, cnc_rdcommand,
 *   cnc_rdopmsg3, cnc_rdopmsg3m, cnc_rdopmsgmps, cnc_rdomhistry, cnc_rdexchgtgrp, the zone,
 *   punch-press, multi-tool and magazine calls, the tool management calls and the PM item reads;
 * - a size the CNC gives: cnc_rdmdlconfig2 (KV_MDLCONFIG_MAX bytes);
 * - a fixed size: every other call fills its record type and no more (cnc_rdcncid: 16 bytes).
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
 * variable is written only on success. -8 when no handle can be opened (a null handle pointer
 * too: the open answers -8, not 2), otherwise a code of the open (-3 driver, -7 CNC tables, a
 * link code). cnc_allclibhndl opens node 0. cnc_freelibhndl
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
 * cnc_ftosjis converts a CNC text into Shift-JIS text: a byte 0x01 to 0x1f and the byte after it
 * form a two-byte CNC character code; the text ends at its first zero byte, also when that byte
 * follows such a lead byte (the lead byte is then dropped). The destination needs room for as
 * many bytes as the source up to and including its first zero byte; no more are written. 6
 * without the CNC option.
 *
 * cnc_getfigure gives, for a data type, the number of significant figures and the decimal
 * places of input and output: for data types 0 and 3 input_places and output_places are arrays
 * of one word per axis slot (the CNC's maximum number of axes; at most 8 are filled), for data
 * types 1, 2 and 4 single words. 4 for another data type, nothing written then. */
KV_API int16_t KV_CALL cnc_ftosjis(uint16_t handle, const char* source, char* destination);
KV_API int16_t KV_CALL cnc_getfigure(uint16_t handle, int16_t data_type, int16_t* figures,
                                     int16_t* input_places, int16_t* output_places);

/* ---- Data types ----
 * The size of one item moved by cnc_rdfbusmem, cnc_wrfbusmem, pmc_rdpmcrng and pmc_wrpmcrng;
 * items are in the PC's byte order. Any other value answers 4. */
enum kv_data_type {
  KV_DATA_BYTE = 0, /* 1 byte */
  KV_DATA_WORD = 1, /* 2 bytes */
  KV_DATA_LONG = 2  /* 4 bytes */
};

/* ---- Bus memory by space ----
 * cnc_rdfbusmem reads and cnc_wrfbusmem writes count items of data_type (enum kv_data_type) at
 * (space, address) of the CNC's memory; the buffer holds count x item size bytes, item i at byte
 * i x item size, in the PC's byte order. 4 for another data type; 3 when address lies above the
 * last item of the space (0xfffff, 0xffffe, 0xffffc in the CNC's own space, 0x2ffffff,
 * 0x2fffffe, 0x2fffffc in any other); 2 when count is below 1, above 65536 bytes' worth of items,
 * or reaches beyond the end of the space (0x100000 or 0x3000000). Nothing is moved when a check
 * fails.
 *
 * The CNC's own space is the code that the board keeps in its word KV_BOARD_WORD_OWN_SPACE (read
 * it as a KV_DATA_WORD from KV_SPACE_BOARD_AREA); an address in it is an offset into the CNC
 * window, read through the window with word and long reads repeated until two agree. Any other
 * code is passed to the board as it is. */
enum kv_memory_space {
  KV_SPACE_PMC_MEMORY = 1,        /* the PMC's memory, the space of the PMC memory calls */
  KV_SPACE_BOARD_AREA = 0x10,     /* the board's own words (the CNC's own space code among them) */
  KV_SPACE_WINDOW = 0x20,         /* the CNC window, from address KV_WINDOW_BASE */
  KV_SPACE_BOARD_REGISTERS = 0x30 /* the board's registers, from address 0x800000 */
};
/* The board word (in KV_SPACE_BOARD_AREA) that holds the code of the CNC's own space. */
#define KV_BOARD_WORD_OWN_SPACE 0x110u
/* The CNC window in KV_SPACE_WINDOW: path p (1 to 8) has the 64 KB from KV_WINDOW_BASE +
 * (p - 1) x KV_PATH_WINDOW_SIZE. */
#define KV_WINDOW_BASE 0xc00000u
#define KV_PATH_WINDOW_SIZE 0x10000u
/* The end of a space: an item must lie wholly below it. */
#define KV_OWN_SPACE_END 0x100000u /* the CNC's own space */
#define KV_SPACE_END 0x3000000u    /* any other space */
/* The most bytes one call moves (65536 bytes, 32768 words or 16384 longs). */
#define KV_BUS_MEMORY_MAX_BYTES 0x10000
KV_API int16_t KV_CALL cnc_rdfbusmem(uint16_t handle, int16_t data_type, int16_t space,
                                     uint32_t address, int32_t count, void* buffer);
KV_API int16_t KV_CALL cnc_wrfbusmem(uint16_t handle, int16_t data_type, int16_t space,
                                     uint32_t address, int32_t count, const void* buffer);

/* ---- PMC signal ranges ----
 * pmc_rdpmcrng reads and pmc_wrpmcrng writes the PMC signal bytes first to last of one address
 * type (enum kv_pmc_address_type) as bytes, words or longs (enum kv_data_type), in a
 * kv_pmc_range record (or any buffer laid out alike); length counts the whole record, head
 * included: KV_PMC_RANGE_LENGTH(last - first + 1). A read fills the record (its last number
 * clipped to the end of the PMC's area); a write takes type, numbers and data from the record.
 * 4 for a wrong type or letter and for a write to a read-only area; 3 for numbers outside the
 * areas, a count that is no multiple of the data size, or a write touching
 * R KV_PMC_R_PROTECTED_FIRST to KV_PMC_R_PROTECTED_LAST; 2 when the record is too short; 1 when
 * the path has no PMC. The record is written only on success. */
enum kv_pmc_address_type {
  KV_PMC_G = 0,
  KV_PMC_F = 1,
  KV_PMC_Y = 2,
  KV_PMC_X = 3,
  KV_PMC_A = 4,
  KV_PMC_R = 5,
  KV_PMC_T = 6,
  KV_PMC_K = 7,
  KV_PMC_C = 8,
  KV_PMC_D = 9,
  KV_PMC_M = 10,
  KV_PMC_N = 11,
  KV_PMC_E = 12 /* the highest address type; 13 and above answer 4 */
};
/* The R signals that pmc_wrpmcrng never writes. */
#define KV_PMC_R_PROTECTED_FIRST 9000
#define KV_PMC_R_PROTECTED_LAST 9099

/* The bytes of the head of a range record, and the data room of kv_pmc_range. */
#define KV_PMC_RANGE_HEAD 8
#define KV_PMC_RANGE_BYTES 256
/* The length argument for a range of n signal bytes. */
#define KV_PMC_RANGE_LENGTH(n) ((uint16_t)(KV_PMC_RANGE_HEAD + (n)))

typedef struct kv_pmc_range {
  int16_t address_type; /* enum kv_pmc_address_type */
  int16_t data_type;    /* enum kv_data_type */
  uint16_t first;       /* first signal byte number */
  uint16_t last;        /* last signal byte number; a read lowers it to the end of the area */
  union {               /* the signal bytes first to last, by data type */
    uint8_t bytes[KV_PMC_RANGE_BYTES];      /* KV_DATA_BYTE: bytes[i] is signal byte first + i */
    uint16_t words[KV_PMC_RANGE_BYTES / 2]; /* KV_DATA_WORD: signal bytes first + 2i, + 2i + 1 */
    uint32_t longs[KV_PMC_RANGE_BYTES / 4]; /* KV_DATA_LONG: signal bytes first + 4i to + 4i + 3 */
  } data;
} kv_pmc_range;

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
/* ---- Machine state: identity and configuration ----
 * What CNC the handle is connected to, read afresh from the CNC on every call. Texts hold the
 * CNC's characters as stored, without a terminating zero unless a field says so; a 5-byte text
 * holds four characters and a zero byte.
 *
 * cnc_sysinfo fills kv_sysinfo. cnc_statinfo fills kv_statinfo (reserved is not written; flag is
 * left as it was when the CNC lacks its table); cnc_statinfo2 fills kv_statinfo2. cnc_sysconfig
 * fills kv_sysconfig with the installed modules (-7 when the CNC type has no configuration
 * area). cnc_rdsyssoft and cnc_rdsyssoft2 fill kv_syssoft and kv_syssoft2 with the module and
 * system software texts (-7 when the CNC has no system area or does not offer them; 6 or -7
 * when it lacks a table they need). cnc_rdmdlconfig fills kv_mdlconfig (words the current path
 * does not give stay -1; 6 or -7 without the module configuration table). cnc_rdmdlconfig2
 * copies the module configuration table as the CNC holds it: its size in bytes, at most
 * KV_MDLCONFIG_MAX; the buffer needs room for KV_MDLCONFIG_MAX bytes. cnc_getcncmodel gives the
 * model number 0 to 15 (-7 when the CNC type has no system area). cnc_rdcncid asks the CNC for
 * its identification number: id points to an array of four uint32_t (16 bytes), filled in the
 * CNC's order on success (-6 when the thread holds the request lock, else the CNC's status).
 * cnc_chkversion gives the CNC's version word (6 or -7 without
 * its table). cnc_rdnspdl gives the number of spindles. */
#define KV_MDLCONFIG_MAX 256
#define KV_MODULE_SLOTS 16

typedef struct kv_sysinfo {
  uint16_t option_flags; /* 0 on CNCs whose system record is too short to hold them */
  uint16_t max_axes;     /* axis slots of the per-axis records */
  char cnc_type[2];      /* " Q" for this series */
  char machine_type[2];  /* " M", "MM", " T", "TT", " P" */
  char series[4];
  char version[4];
  char axes[2]; /* number of axes as two characters */
} kv_sysinfo;

typedef struct kv_statinfo {
  uint16_t reserved;  /* not written */
  uint16_t flag;      /* 0 or 1 */
  uint16_t status[7]; /* the CNC's seven status bytes */
} kv_statinfo;

typedef struct kv_statinfo2 {
  uint16_t reserved;
  uint16_t flag;
  uint16_t status[7];
  uint16_t zero_a[2]; /* 0 */
  uint16_t code;      /* 0 to 3 */
  uint16_t zero_b;    /* 0 */
} kv_statinfo2;

/* A module slot is listed up to the first slot code 0xff. */
typedef struct kv_sysconfig {
  uint8_t slot_codes[KV_MODULE_SLOTS];       /* 0xff ends the list */
  uint8_t module_positions[KV_MODULE_SLOTS]; /* 0xff: not found, and ends the text lists */
  uint16_t first_ids[KV_MODULE_SLOTS];       /* 0xffff for unlisted slots */
  uint16_t second_ids[KV_MODULE_SLOTS];
  char series[KV_MODULE_SLOTS][5];
  char version[KV_MODULE_SLOTS][5];
  uint8_t reserved[16]; /* not written */
  uint8_t table146[2];
  uint8_t table147[2]; /* written on CNCs of more than one path only */
  uint8_t table150[8];
  uint8_t table143[6];
  uint8_t table144[6];
  uint8_t table151[7];
  uint8_t reserved2; /* not written */
  uint8_t table148[6];
  uint8_t table149[6];
  int16_t module_config[43]; /* module configuration bytes 0 to 32 and 39 to 48 */
} kv_sysconfig;

typedef struct kv_syssoft {
  uint8_t slot_codes[KV_MODULE_SLOTS];
  uint8_t module_positions[KV_MODULE_SLOTS];
  uint16_t first_ids[KV_MODULE_SLOTS];
  uint16_t second_ids[KV_MODULE_SLOTS];
  char series[KV_MODULE_SLOTS][5]; /* as the CNC holds them, also 0 and 0xffffffff */
  char version[KV_MODULE_SLOTS][5];
  uint16_t system_code;
  char system_texts[2][5]; /* the texts from here on: five zero bytes where the CNC holds none */
  char table150_texts[2][5];
  char table143_texts[2][5];
  char table144_texts[2][5];
  char software[18][5];
  char software_pairs[15][2][5];
  char path_texts[2][5];
} kv_syssoft;

typedef struct kv_syssoft2 {
  kv_syssoft soft;
  char first_list[10][2][5]; /* all zero when the CNC does not offer the list */
  char second_list[10][2][5];
} kv_syssoft2;

typedef struct kv_mdlconfig {
  int16_t words[92]; /* -1 where the current path gives none */
} kv_mdlconfig;

KV_API int16_t KV_CALL cnc_sysinfo(uint16_t handle, kv_sysinfo* info);
KV_API int16_t KV_CALL cnc_statinfo(uint16_t handle, kv_statinfo* info);
KV_API int16_t KV_CALL cnc_statinfo2(uint16_t handle, kv_statinfo2* info);
KV_API int16_t KV_CALL cnc_sysconfig(uint16_t handle, kv_sysconfig* config);
KV_API int16_t KV_CALL cnc_rdsyssoft(uint16_t handle, kv_syssoft* soft);
KV_API int16_t KV_CALL cnc_rdsyssoft2(uint16_t handle, kv_syssoft2* soft);
KV_API int16_t KV_CALL cnc_rdmdlconfig(uint16_t handle, kv_mdlconfig* config);
KV_API int16_t KV_CALL cnc_rdmdlconfig2(uint16_t handle, uint8_t* buffer);
KV_API int16_t KV_CALL cnc_getcncmodel(uint16_t handle, uint16_t* model);
KV_API int16_t KV_CALL cnc_rdcncid(uint16_t handle, uint32_t* id); /* uint32_t id[4] */
KV_API int16_t KV_CALL cnc_chkversion(uint16_t handle, uint32_t* version);
KV_API int16_t KV_CALL cnc_rdnspdl(uint16_t handle, uint16_t* spindles);

/* ---- Machine state: axis positions ----
 * The position readers fill kv_axis_values for one axis (1 to the controlled axes) or all axes
 * (-1, one value per controlled axis); length counts the record's bytes, head included. Values
 * are in the CNC's units. 2 for a length too short (checked before the axis), 4 for a wrong
 * axis; the library holds KV_MAX_AXES axes, and a call that would reach beyond them answers 2.
 * cnc_absolute, cnc_absolute2, cnc_relative, cnc_relative2 and cnc_distance read absolute,
 * relative and distance-to-go positions; cnc_machine machine positions (converted between inch
 * and metric where the machine's unit differs); cnc_distance2 the distance to go halved where the
 * axis is not a diameter axis (option gate: 6); cnc_distancem the distance to go modulo
 * 100000000; cnc_skip the skip position (6 without it); cnc_srvdelay and cnc_accdecdly the servo
 * and acceleration delays. A PMC signal may double (milling) or halve (turning) the values of
 * an axis. cnc_rdmovrlap fills kv_move_overlap for axis -1 (4 otherwise; 6 without the overlap
 * function); cnc_rdmovrlapm kv_move_overlap_m (length at least its size). cnc_wrrelpos presets
 * relative positions from a kv_axis_values record; cnc_canmovrlap cancels the overlap of one axis
 * or all; both answer the CNC's status, -6 when the request lock is already held by this thread.
 */
#define KV_MAX_AXES 8
#define KV_MAX_SPINDLES 4

typedef struct kv_axis_values {
  uint16_t reserved;            /* not written (cnc_distance2: 0) */
  int16_t axis;                 /* the axis argument */
  int32_t values[KV_MAX_AXES]; /* one value, or one per controlled axis */
} kv_axis_values;

/* Two lists of one slot per axis slot of the CNC (max_axes of kv_sysinfo): the overlap values
 * converted to the machine's unit from values[0], then as the CNC holds them from
 * values[max_axes]. Slots beyond the controlled axes are not written. */
typedef struct kv_move_overlap {
  uint16_t reserved;
  int16_t axis;
  int32_t values[2 * KV_MAX_AXES];
} kv_move_overlap;

typedef struct kv_move_overlap_m {
  uint16_t reserved; /* not written */
  int16_t axis;
  int32_t converted[32]; /* slots beyond the controlled axes are not written */
  int32_t unconverted[32];
} kv_move_overlap_m;

KV_API int16_t KV_CALL cnc_absolute(uint16_t handle, int16_t axis, int16_t length,
                                    kv_axis_values* values);
KV_API int16_t KV_CALL cnc_absolute2(uint16_t handle, int16_t axis, int16_t length,
                                     kv_axis_values* values);
KV_API int16_t KV_CALL cnc_machine(uint16_t handle, int16_t axis, int16_t length,
                                   kv_axis_values* values);
KV_API int16_t KV_CALL cnc_relative(uint16_t handle, int16_t axis, int16_t length,
                                    kv_axis_values* values);
KV_API int16_t KV_CALL cnc_relative2(uint16_t handle, int16_t axis, int16_t length,
                                     kv_axis_values* values);
KV_API int16_t KV_CALL cnc_distance(uint16_t handle, int16_t axis, int16_t length,
                                    kv_axis_values* values);
KV_API int16_t KV_CALL cnc_distance2(uint16_t handle, int16_t axis, int16_t length,
                                     kv_axis_values* values);
KV_API int16_t KV_CALL cnc_distancem(uint16_t handle, int16_t axis, int16_t length,
                                     kv_axis_values* values);
KV_API int16_t KV_CALL cnc_skip(uint16_t handle, int16_t axis, int16_t length,
                                kv_axis_values* values);
KV_API int16_t KV_CALL cnc_srvdelay(uint16_t handle, int16_t axis, int16_t length,
                                    kv_axis_values* values);
KV_API int16_t KV_CALL cnc_accdecdly(uint16_t handle, int16_t axis, int16_t length,
                                     kv_axis_values* values);
KV_API int16_t KV_CALL cnc_rdmovrlap(uint16_t handle, int16_t axis, int16_t length,
                                     kv_move_overlap* overlap);
KV_API int16_t KV_CALL cnc_rdmovrlapm(uint16_t handle, int16_t axis, int16_t length,
                                      kv_move_overlap_m* overlap);
KV_API int16_t KV_CALL cnc_wrrelpos(uint16_t handle, int16_t length, const kv_axis_values* values);
KV_API int16_t KV_CALL cnc_canmovrlap(uint16_t handle, int16_t axis);

/* ---- Machine state: 5-axis machining ----
 * All three need the CNC option (6) and its 5-axis table (6 absent, -7 beyond the CNC's
 * directory). cnc_rd5axmandt fills kv_5ax_manual. cnc_rd5axovrlap fills kv_axis_values with the
 * manual overlap of one axis (1 to max axes) or all (-1, one per axis slot), halved where the
 * axis is not a diameter axis; 4 for a wrong axis, 2 for a short length. cnc_clr5axpls asks the
 * CNC to clear the manual pulses of axis 1 to 8 or all (-1); 3 for another axis. */
typedef struct kv_5ax_manual {
  int16_t first;
  int16_t second;
  int16_t third;
  uint8_t unused[2]; /* not written */
  int32_t first_group[5];
  int32_t zero; /* 0 */
  int32_t second_group[6];
} kv_5ax_manual;

KV_API int16_t KV_CALL cnc_rd5axmandt(uint16_t handle, kv_5ax_manual* data);
KV_API int16_t KV_CALL cnc_rd5axovrlap(uint16_t handle, int16_t axis, int16_t length,
                                       kv_axis_values* values);
KV_API int16_t KV_CALL cnc_clr5axpls(uint16_t handle, int16_t axis);

/* ---- Machine state: axis and spindle names ----
 * count is in and out: the room in entries on entry, the entries written on return (2 when it
 * is below 1; all four calls need the CNC option, 6). cnc_rdaxisname gives name letter and
 * suffix (0: none) of each controlled axis; the suffix is the path digit on CNCs of more than
 * one path unless the CNC gives one. cnc_exaxisname gives kv_name_entry records of the axes
 * (type 0: name, suffix, 0, 0) or the spindles (type 1); 4 for another type. cnc_rdspdlname and
 * cnc_rdspdlnamem give the spindle names ("S", the spindle digit, a suffix or 0, 0); 1 when the
 * CNC lacks the spindle name parameter, 2 on CNCs of more than KV_MAX_SPINDLES spindles;
 * cnc_rdspdlnamem answers no names (count 0) where the CNC's spindle display shows none. The
 * library names at most KV_MAX_AXES axes: more asked for answers 2. */
typedef struct kv_axis_name {
  char name;
  char suffix;
} kv_axis_name;

typedef struct kv_name_entry {
  char text[4];
} kv_name_entry;

KV_API int16_t KV_CALL cnc_rdaxisname(uint16_t handle, int16_t* count, kv_axis_name* names);
KV_API int16_t KV_CALL cnc_exaxisname(uint16_t handle, int16_t type, int16_t* count,
                                      kv_name_entry* names);
KV_API int16_t KV_CALL cnc_rdspdlname(uint16_t handle, int16_t* count, kv_name_entry* names);
KV_API int16_t KV_CALL cnc_rdspdlnamem(uint16_t handle, int16_t* count, kv_name_entry* names);

/* ---- Machine state: dynamic data, feeds, speeds and servo readings ----
 * Dynamic data: one record with the alarm status word, the running and main program numbers,
 * the sequence number, the actual feed and spindle speed and four position lists (absolute,
 * machine, relative, distance to go), each of one value (axis 1 to the controlled axes) or of
 * one slot per axis slot of the CNC (axis -1; slots of axes not controlled are not written).
 * length counts the record's bytes: cnc_rddynamic kv_dynamic, 24 + 16 x slots (1 while the
 * 8-digit program-number mode is on; 6 without the option); cnc_rddynamico8 and cnc_rddynamic2
 * kv_dynamic2, 28 + 16 x slots (cnc_rddynamico8 leaves the upper half of alarm as it was,
 * cnc_rddynamic2 clears it); cnc_rddynamic3 kv_dynamic2 with 44 bytes for one axis and 156 for
 * all (distances halved where the axis is not a diameter axis; option: 6); cnc_rddynamic3m
 * kv_dynamic3m, 44 or 540 bytes (distances modulo 100000000). 2 for a shorter length, 4 for a
 * wrong axis (the head fields are written then). The library holds KV_MAX_AXES axes: a CNC of
 * more axis slots answers 2 for axis -1. cnc_rdseqnum, cnc_actf and cnc_acts fill kv_actual with
 * the sequence number, the actual feed and the actual spindle speed; cnc_rdblkcount the block
 * counter (6 without it).
 *
 * Spindles: cnc_acts2 the actual speed of one spindle or all (-1) into kv_spindle_speeds (3 for
 * a spindle outside 1 to the spindles); cnc_rdspeed feed (type 0), spindle speed (1) or both
 * (-1) as kv_display_value records; cnc_rdspdlspeed the speed in rpm of one spindle or all (-1)
 * from the speed code, the PMC gear signals and the gear's maximum speed parameter, for gear
 * selector 1 to 3 (4 otherwise); cnc_rdspload, cnc_rdspmaxrpm and cnc_rdspgear the load, speed
 * code and gear word of one spindle or all into kv_spindle_words (raw CNC words: the load word
 * is not a percentage; its full scale is 32767, that of the speed code 16383); cnc_rdspmeter the
 * load (type 0), speed (1) or both (-1) meters of the spindles, count in and out: the load meter
 * is |load word x w / 32767| with the spindle's load-meter weight parameter w (4127, or 4093,
 * 4274, 4279 by the spindle's settings), that is the load in percent where w is 100; the speed
 * meter |speed code x w / 16383| with the weight parameter 4020 (or 4196), times 10 by bit 2 of
 * parameter 4006 (or 4182); both with 0 decimal places; cnc_rdspcss the three
 * constant-surface-speed values; cnc_rdctrldi and cnc_rdctrldo the 4 PMC control input or
 * output bytes of each spindle. The library holds KV_MAX_SPINDLES spindles: more answer 2.
 *
 * Servo and spindle readings, one value per controlled axis or spindle: cnc_rdloopgain loop
 * gains, cnc_rdcurrent motor currents in percent of the reference, cnc_rdsrvspeed servo speeds,
 * cnc_rdopmode spindle operation modes, cnc_rdposerrs spindle position errors (6 without
 * spindles); cnc_rdposerrs2, cnc_rdposerrz, cnc_rdsynerrsy and cnc_rdsynerrrg position and
 * synchronisation errors; cnc_rdproctime up to 10 program processing times; cnc_rdsvmeter the
 * servo load meters, count in and out: the absolute value of cnc_rdcurrent's percentage (motor
 * current x 100 / its reference, truncated); cnc_rdsvfeedback the feedback data of type 1, 2 or both
 * (-1) through a handshake with the CNC (-1 when it does not answer within 8 ms, 9 and 13 from
 * the CNC, 1 without the feedback block); cnc_rdbaxis the B-axis data of turning machines (1 on
 * others). Tables the CNC lacks answer 6 or -7.
 *
 * Axis data by kind: cnc_rdposition the four positions (type -1 all, 0 to 3 one) and
 * cnc_rdhndintrpt the two handle-interrupt values (-1 both, 0 or 1) of each controlled axis as
 * labelled values (count in and out, 2 below 1, 4 for another type); cnc_rdaxisdata a list of
 * kv_axis_datum entries for up to 4 types of one class: 1 axis values (types 0 to 3 positions,
 * 4 and 5 handle interrupt, 12 to 14 skip position, servo delay and acc/dec delay), 2 servo
 * meters (type 0), 3 spindles (0 load meter, 1 speed meter, 2 speed), 5 feed (0) and spindle
 * speed (1); count in as the room per type, out as the entries of the last type. 1 for class 4
 * or a type the class lacks, 3 for another class, 4 for a number of types outside 1 to 4. */
typedef struct kv_dyn_one {
  int32_t absolute, machine, relative, distance;
} kv_dyn_one;
typedef struct kv_dyn_all {
  int32_t absolute[KV_MAX_AXES], machine[KV_MAX_AXES], relative[KV_MAX_AXES],
      distance[KV_MAX_AXES];
} kv_dyn_all;

typedef struct kv_dynamic {
  uint16_t reserved; /* not written */
  int16_t axis;
  uint16_t alarm;
  uint16_t running_program;
  uint16_t main_program;
  uint16_t padding; /* not written */
  int32_t sequence;
  int32_t feed;
  int32_t speed;
  union {
    kv_dyn_one one; /* axis 1 to the controlled axes */
    kv_dyn_all all; /* axis -1 on a CNC of KV_MAX_AXES axis slots */
  } pos;
} kv_dynamic;

typedef struct kv_dynamic2 {
  uint16_t reserved; /* not written; cnc_rddynamic3: 0 */
  int16_t axis;
  int32_t alarm; /* the status word in the low half */
  int32_t running_program;
  int32_t main_program;
  int32_t sequence;
  int32_t feed;
  int32_t speed;
  union {
    kv_dyn_one one;
    kv_dyn_all all;
  } pos;
} kv_dynamic2;

#define KV_DYN3M_SLOTS 32
typedef struct kv_dynamic3m {
  uint16_t reserved;
  int16_t axis;
  int32_t alarm;
  int32_t running_program;
  int32_t main_program;
  int32_t sequence;
  int32_t feed;
  int32_t speed;
  union {
    kv_dyn_one one;
    struct {
      int32_t absolute[KV_DYN3M_SLOTS], machine[KV_DYN3M_SLOTS], relative[KV_DYN3M_SLOTS],
          distance[KV_DYN3M_SLOTS];
    } all; /* first KV_MAX_AXES slots used */
  } pos;
} kv_dynamic3m;

typedef struct kv_actual {
  int16_t reserved[2]; /* not written */
  int32_t value;
} kv_actual;

typedef struct kv_spindle_speeds {
  int16_t spindle;
  int16_t unused; /* not written */
  int32_t values[KV_MAX_SPINDLES];
} kv_spindle_speeds;

/* A labelled value (cnc_rdspeed, cnc_rdposition, cnc_rdhndintrpt). unit codes:
 * - positions and handle-interrupt values: 0 metric, 1 inch (the input unit, parameter 0 bit 2;
 *   the machine position by the machine's unit, parameter 1001 bit 0), 2 for an axis with
 *   parameter 1006 bit 0 set, whose values are never converted between inch and metric;
 * - the feed of cnc_rdspeed: 0, 1, 3 or 4: 1 added for the inch input (parameter 0 bit 2), 3
 *   added where parameter 3107 bit 3 is set and bit 0 of the modal code of G-code group 4 is
 *   set (on turning machines with parameter 3191 bit 0 set instead: parameter 3191 bit 5, or
 *   that modal bit with F0 bit 7 and F2 bit 6 set and G46 bit 7 clear);
 * - the spindle speed of cnc_rdspeed: 2.
 * The display's meaning of each code is the application's; the library computes the numbers. */
typedef struct kv_display_value {
  int32_t value;
  int16_t places;  /* decimal places */
  int16_t unit;    /* unit code, above */
  int16_t display; /* 1: shown */
  char name;
  char suffix; /* 0: none */
} kv_display_value;

typedef struct kv_speed {
  kv_display_value feed;
  kv_display_value speed;
} kv_speed;

typedef struct kv_spindle_rpm {
  int32_t rpm[KV_MAX_SPINDLES];
} kv_spindle_rpm;

typedef struct kv_spindle_words {
  int16_t spindle;
  int16_t unused; /* not written */
  uint16_t values[KV_MAX_SPINDLES];
} kv_spindle_words;

typedef struct kv_meter_value {
  int32_t value;   /* the meter: the load in percent of its weight parameter, or the speed */
  int16_t places;  /* 0 */
  int16_t unit; /* 0 load, 1 speed */
  char name[3]; /* the spindle's name */
  char unused;  /* not written */
} kv_meter_value;

typedef struct kv_spindle_meter {
  kv_meter_value load;
  kv_meter_value speed;
} kv_spindle_meter;

typedef struct kv_css {
  int32_t values[3];
} kv_css;

typedef struct kv_control_signals {
  uint8_t bytes[KV_MAX_SPINDLES][4];
} kv_control_signals;

typedef struct kv_axis_longs {
  int32_t values[KV_MAX_AXES];
} kv_axis_longs;
typedef struct kv_axis_words {
  uint16_t values[KV_MAX_AXES];
} kv_axis_words;
typedef struct kv_spindle_longs {
  int32_t values[KV_MAX_SPINDLES];
} kv_spindle_longs;
typedef struct kv_spindle_modes {
  uint16_t values[KV_MAX_SPINDLES];
} kv_spindle_modes;
typedef struct kv_two_longs {
  int32_t values[2];
} kv_two_longs;

#define KV_PROCTIME_ENTRIES 10
typedef struct kv_proctime_entry {
  uint32_t program;
  uint16_t minutes; /* saturated at 65535 */
  uint8_t seconds;
  uint8_t value; /* the second time value / 1000, low 8 bits */
} kv_proctime_entry;
typedef struct kv_proctime {
  uint16_t count;
  uint16_t unused; /* not written */
  kv_proctime_entry entries[KV_PROCTIME_ENTRIES];
} kv_proctime;

typedef struct kv_servo_meter {
  int32_t value;
  int16_t places; /* 0 */
  int16_t unit;   /* 0 */
  char name;
  char suffix;
  char zero;
  char unused; /* not written */
} kv_servo_meter;

typedef struct kv_svfeedback {
  int32_t reserved; /* not written */
  uint32_t first[8];
  uint32_t second[8];
} kv_svfeedback;

typedef struct kv_baxis_entry {
  int16_t valid;
  int16_t a;
  int16_t b;      /* first entry only */
  int16_t unused; /* not written */
  int32_t c;
} kv_baxis_entry;
typedef struct kv_baxis {
  kv_baxis_entry entries[2];
} kv_baxis;

typedef struct kv_position {
  kv_display_value absolute;
  kv_display_value machine;
  kv_display_value relative;
  kv_display_value distance;
} kv_position;

typedef struct kv_hndintrpt {
  kv_display_value first;
  kv_display_value second;
} kv_hndintrpt;

/* One entry of cnc_rdaxisdata. unit: class 1 the unit code of kv_display_value's positions;
 * class 2 (servo meter) 8; class 3 the load meter 8, the speed meter and the speed 5; class 5 the
 * feed its cnc_rdspeed unit + 3 (3 to 7), the spindle speed 5. */
typedef struct kv_axis_datum {
  char name;
  char suffix;
  char third; /* third name byte of spindle entries, else 0 */
  uint8_t zero;
  int32_t value;
  int16_t places;
  int16_t unit;
  int16_t display;
  int16_t zero2;
} kv_axis_datum;

KV_API int16_t KV_CALL cnc_rddynamic(uint16_t handle, int16_t axis, int16_t length,
                                     kv_dynamic* data);
KV_API int16_t KV_CALL cnc_rddynamico8(uint16_t handle, int16_t axis, int16_t length,
                                       kv_dynamic2* data);
KV_API int16_t KV_CALL cnc_rddynamic2(uint16_t handle, int16_t axis, int16_t length,
                                      kv_dynamic2* data);
KV_API int16_t KV_CALL cnc_rddynamic3(uint16_t handle, int16_t axis, int16_t length,
                                      kv_dynamic2* data);
KV_API int16_t KV_CALL cnc_rddynamic3m(uint16_t handle, int16_t axis, int16_t length,
                                       kv_dynamic3m* data);
KV_API int16_t KV_CALL cnc_rdseqnum(uint16_t handle, kv_actual* data);
KV_API int16_t KV_CALL cnc_rdblkcount(uint16_t handle, uint32_t* count);
KV_API int16_t KV_CALL cnc_actf(uint16_t handle, kv_actual* data);
KV_API int16_t KV_CALL cnc_acts(uint16_t handle, kv_actual* data);
KV_API int16_t KV_CALL cnc_acts2(uint16_t handle, int16_t spindle, kv_spindle_speeds* data);
KV_API int16_t KV_CALL cnc_rdspeed(uint16_t handle, int16_t type, kv_speed* data);
KV_API int16_t KV_CALL cnc_rdspdlspeed(uint16_t handle, int16_t spindle, int16_t gear,
                                       kv_spindle_rpm* data);
KV_API int16_t KV_CALL cnc_rdspload(uint16_t handle, int16_t spindle, kv_spindle_words* data);
KV_API int16_t KV_CALL cnc_rdspmaxrpm(uint16_t handle, int16_t spindle, kv_spindle_words* data);
KV_API int16_t KV_CALL cnc_rdspgear(uint16_t handle, int16_t spindle, kv_spindle_words* data);
KV_API int16_t KV_CALL cnc_rdspmeter(uint16_t handle, int16_t type, int16_t* count,
                                     kv_spindle_meter* meters);
KV_API int16_t KV_CALL cnc_rdspcss(uint16_t handle, kv_css* data);
KV_API int16_t KV_CALL cnc_rdctrldi(uint16_t handle, kv_control_signals* data);
KV_API int16_t KV_CALL cnc_rdctrldo(uint16_t handle, kv_control_signals* data);
KV_API int16_t KV_CALL cnc_rdloopgain(uint16_t handle, kv_axis_longs* data);
KV_API int16_t KV_CALL cnc_rdcurrent(uint16_t handle, kv_axis_words* data);
KV_API int16_t KV_CALL cnc_rdsrvspeed(uint16_t handle, kv_axis_longs* data);
KV_API int16_t KV_CALL cnc_rdopmode(uint16_t handle, kv_spindle_modes* data);
KV_API int16_t KV_CALL cnc_rdposerrs(uint16_t handle, kv_spindle_longs* data);
KV_API int16_t KV_CALL cnc_rdposerrs2(uint16_t handle, kv_two_longs* data);
KV_API int16_t KV_CALL cnc_rdposerrz(uint16_t handle, int32_t* data);
KV_API int16_t KV_CALL cnc_rdsynerrsy(uint16_t handle, int32_t* data);
KV_API int16_t KV_CALL cnc_rdsynerrrg(uint16_t handle, int32_t* data);
KV_API int16_t KV_CALL cnc_rdproctime(uint16_t handle, kv_proctime* data);
KV_API int16_t KV_CALL cnc_rdsvmeter(uint16_t handle, int16_t* count, kv_servo_meter* meters);
KV_API int16_t KV_CALL cnc_rdsvfeedback(uint16_t handle, int16_t type, kv_svfeedback* data);
KV_API int16_t KV_CALL cnc_rdbaxis(uint16_t handle, kv_baxis* data);
KV_API int16_t KV_CALL cnc_rdposition(uint16_t handle, int16_t type, int16_t* count,
                                      kv_position* data);
KV_API int16_t KV_CALL cnc_rdhndintrpt(uint16_t handle, int16_t type, int16_t* count,
                                       kv_hndintrpt* data);
KV_API int16_t KV_CALL cnc_rdaxisdata(uint16_t handle, int16_t cls, const int16_t* types,
                                      int16_t type_count, int16_t* count, kv_axis_datum* data);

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
/* ---- Machine state: modal data, programs and timers ----
 * Modal data: cnc_modal fills kv_modal with the raw modal item of a type (0 to 23 a G-code
 * group, 31 on an extended group, -1 and -5 all groups, 100 to 126 an address item, -2 all of
 * them, 200 to 207 an axis item, -3 all of them, 300 and -4 the one-shot code) for modal block 0
 * to 2 (4 for another block); bit 7 of a code byte marks a commanded code. cnc_rdgcode and
 * cnc_rdgcodem (the same call) name the G codes of a group (0 to 23), all groups (-1) or the
 * one-shot code (100, -2) in kv_gcode entries; cnc_rdcommand gives the commanded address values
 * as kv_command entries. Their block is 1 or 2 (0 answers 1); count is in and out (2 below 1).
 * cnc_rdmultipieceno reads the multi-piece counter (6 when the CNC lacks it).
 *
 * Programs: cnc_rdprgnum and cnc_rdprgnumo8 give the running and main program numbers
 * (cnc_rdprgnum answers 1 on a CNC with 8-digit program numbers); cnc_exeprgname the running
 * program's name ("O" and its number). The execution-pointer readers give program number and
 * block number (end-of-block codes before the pointer): 12 when the CNC's run mode has no
 * pointer, 13 while it is busy or the pointer cannot be read. cnc_rdexecprog copies the text
 * of the executing block(s) without the blanks outside comments ("(" to ")"): *length is the
 * room of data on entry (2 for 0 or less) and the characters kept on return; the text is cut
 * at that room and carries no terminating zero (give one byte more and add it yourself; the
 * bytes of data after *length are not meaningful); *blocks is the number of blocks the CNC
 * marks as buffered (0 where it marks none).
 * cnc_wractpt asks the CNC to move the execution pointer: program -1 moves it in the running
 * program (one request), another program number names the program (a first request, and the
 * running-program request again when the CNC answers 1 to it). flag is passed to the CNC as it
 * is and *value is sent with program; when the call succeeds with flag not 0 and *value 0,
 * *value receives the CNC's answer word, otherwise *value is left as it was. -1 when the
 * thread holds the request lock, else the CNC's status. The MDI pointer readers need run mode 0 (12 otherwise); cnc_rdprstrinfo and
 * cnc_rdprstrinfom read the program restart information (6 without it).
 *
 * Timers and commands: cnc_gettimer and cnc_settimer read and set the date (type 0) or the time
 * (type 1) in kv_timer (3 for another type, -7 when the CNC lacks its clock); cnc_start and
 * cnc_reset send the start and reset commands; cnc_reset2 raises a reset of the paths (1 when
 * the CNC cannot); cnc_seqsrch and cnc_rstrseqsrch start sequence-number searches. Requests
 * answer -6 when the thread holds the request lock, and the CNC's status otherwise. */
typedef struct kv_modal_aux {
  int32_t value;
  uint8_t flag;      /* bit 7: commanded */
  uint8_t extra;     /* the F-code kind for the F item, else 0 */
  uint8_t unused[2]; /* not written */
} kv_modal_aux;

#define KV_MODAL_DATA 216
typedef struct kv_modal {
  int16_t type;
  int16_t block;
  union {
    uint8_t code;                 /* one group or the one-shot code */
    uint8_t codes[KV_MODAL_DATA]; /* groups 0 on, extended groups from byte 31 */
    kv_modal_aux aux;             /* one address or axis item */
    kv_modal_aux aux_list[27];    /* all address items (27) or axis items (8) */
  } data;
} kv_modal;

typedef struct kv_gcode {
  int16_t group; /* group number, or 300 / -4 for the one-shot code */
  int16_t flag;  /* 0x80: commanded */
  char name[8];  /* NUL-terminated; the bytes after the NUL are not written */
} kv_gcode;

typedef struct kv_command {
  char letter;
  uint8_t index;  /* 1, 2, 3 for the three M entries, else 0 */
  uint16_t flags; /* 0x8000 commanded, 0x0800 always, 0x10 places given, 0x20, 0x40 F code */
  int32_t value;
  int32_t places;
} kv_command;

typedef struct kv_program_numbers {
  uint8_t unused[4]; /* not written */
  int16_t running;
  int16_t main;
} kv_program_numbers;

typedef struct kv_program_numbers_o8 {
  uint8_t unused[4]; /* not written */
  int32_t running;
  int32_t main;
} kv_program_numbers_o8;

typedef struct kv_exec_program_name {
  char name[36];
  int32_t number;
} kv_exec_program_name;

typedef struct kv_exec_pointer {
  int32_t program;
  int32_t block;
} kv_exec_pointer;

typedef struct kv_mdi_pointer {
  int16_t program_a;
  uint8_t unused_a[2]; /* not written */
  int32_t block_a;
  int16_t program_b;
  uint8_t unused_b[2]; /* not written */
  int32_t block_b;
} kv_mdi_pointer;

typedef struct kv_mdi_pointer_o8 {
  int32_t program_a;
  int32_t block_a;
  int32_t program_b;
  int32_t block_b;
} kv_mdi_pointer_o8;

/* Restart information: counts (cut to the room of their arrays), the restart value, the four
 * arrays and the per-axis restart positions (max axes, then the controlled axes). */
typedef struct kv_restart_info {
  uint8_t unused_a[4]; /* not written */
  int16_t one;         /* 1 */
  int16_t counts[4];
  uint8_t unused_b[2]; /* not written */
  int32_t value;
  int32_t first[35];
  int32_t second[2];
  int32_t third[1];
  int32_t fourth[1];
  /* the restart position of each axis slot (max axes), then from the entry after them the
   * second position of each controlled axis */
  int32_t axes[2 * KV_MAX_AXES];
} kv_restart_info;

typedef struct kv_restart_info_m {
  uint8_t unused_a[4]; /* not written */
  int16_t one;
  int16_t counts[4];
  uint8_t unused_b[2]; /* not written */
  int32_t value;
  int32_t first[35];
  int32_t second[2];
  int32_t third[1];
  int32_t fourth[1];
  int32_t positions[32];        /* 8 filled */
  int32_t second_positions[32]; /* 8 filled */
} kv_restart_info_m;

typedef struct kv_timer {
  int16_t type;      /* 0 date, 1 time */
  uint8_t unused[2]; /* not written */
  uint16_t first;    /* year or hour */
  uint16_t second;   /* month or minute */
  uint16_t third;    /* day or second */
} kv_timer;

KV_API int16_t KV_CALL cnc_modal(uint16_t handle, int16_t type, int16_t block, kv_modal* modal);
KV_API int16_t KV_CALL cnc_rdgcode(uint16_t handle, int16_t type, int16_t block, int16_t* count,
                                   kv_gcode* codes);
KV_API int16_t KV_CALL cnc_rdgcodem(uint16_t handle, int16_t type, int16_t block, int16_t* count,
                                    kv_gcode* codes);
KV_API int16_t KV_CALL cnc_rdcommand(uint16_t handle, int16_t type, int16_t block, int16_t* count,
                                     kv_command* commands);
KV_API int16_t KV_CALL cnc_rdmultipieceno(uint16_t handle, int32_t* number);

KV_API int16_t KV_CALL cnc_rdprgnum(uint16_t handle, kv_program_numbers* numbers);
KV_API int16_t KV_CALL cnc_rdprgnumo8(uint16_t handle, kv_program_numbers_o8* numbers);
KV_API int16_t KV_CALL cnc_exeprgname(uint16_t handle, kv_exec_program_name* name);
KV_API int16_t KV_CALL cnc_rdactpt(uint16_t handle, int32_t* program, int32_t* block);
KV_API int16_t KV_CALL cnc_rdexecpt(uint16_t handle, kv_exec_pointer* current,
                                    kv_exec_pointer* next);
KV_API int16_t KV_CALL cnc_rdexecptm(uint16_t handle, kv_exec_pointer* current,
                                     kv_exec_pointer* next);
KV_API int16_t KV_CALL cnc_rduvactpt(uint16_t handle, int32_t* program, int32_t* block,
                                     int32_t* block4);
KV_API int16_t KV_CALL cnc_rdexecprog(uint16_t handle, int16_t* length, int16_t* blocks,
                                      char* data);
KV_API int16_t KV_CALL cnc_rdrepeatval(uint16_t handle, int32_t* count);
KV_API int16_t KV_CALL cnc_rdrepeatval_ext(uint16_t handle, int32_t* count, int32_t* second);
KV_API int16_t KV_CALL cnc_wractpt(uint16_t handle, int32_t program, int16_t flag, int32_t* value);

KV_API int16_t KV_CALL cnc_rdmdipntr(uint16_t handle, kv_mdi_pointer* pointer);
KV_API int16_t KV_CALL cnc_rdmdipntro8(uint16_t handle, kv_mdi_pointer_o8* pointer);
KV_API int16_t KV_CALL cnc_wrmdipntr(uint16_t handle, int32_t pointer);
KV_API int16_t KV_CALL cnc_rdprstrinfo(uint16_t handle, kv_restart_info* info);
KV_API int16_t KV_CALL cnc_rdprstrinfom(uint16_t handle, kv_restart_info_m* info);

KV_API int16_t KV_CALL cnc_gettimer(uint16_t handle, kv_timer* timer);
KV_API int16_t KV_CALL cnc_settimer(uint16_t handle, kv_timer* timer);
KV_API int16_t KV_CALL cnc_start(uint16_t handle);
KV_API int16_t KV_CALL cnc_reset(uint16_t handle);
KV_API int16_t KV_CALL cnc_reset2(uint16_t handle);
KV_API int16_t KV_CALL cnc_seqsrch(uint16_t handle, int32_t number);
KV_API int16_t KV_CALL cnc_rstrseqsrch(uint16_t handle, int32_t first, int32_t second, int16_t kind,
                                       int16_t mode);

/* ---- Tool life management ----
 * The CNC keeps tools in numbered groups (1 to the maximum, cnc_rdmaxgrp); each group has a
 * life (uses or time), a life counter and an ordered list of tools, one of them in use. Group 0
 * stands for the group in use; with none in use the reads answer 0 with values 0. Tool numbers
 * are 1 to 9999, or 1 to 99999999 on a machining centre with 8-digit tool numbers, where the
 * calls taking a 16-bit tool number answer 1 (use cnc_rdgrpid2, cnc_rd1tlifedat2 and
 * cnc_wr1tlifedat2 there).
 *
 * Time: the counter of a group that counts time (count type 1) is kept by the CNC in units of
 * its own; the reads report it divided by 15, or by 60 when bit 5 of parameter 6801 is set
 * (integer division), and cnc_wrcountr multiplies the counter it sends by the same factor. A
 * group's life and the counters of groups that count uses are moved as the CNC holds them.
 *
 * cnc_rdgrpinfo4 walks from group start (1 to the maximum, else 3) with direction 0 up to the
 * maximum group or 1 down to group 1 (any other direction answers 4), skips the groups without
 * tools and fills at most count (1 or more, else 2) kv_tlife_grpinfo4 records, one per group
 * found, from records[0]; *read receives the records filled.
 *
 * Reads come straight from the CNC's memory; writes and deletions are requests the CNC checks
 * and applies (its status is the result). 1: tool life management is not usable on this CNC;
 * 6: the option is off or the CNC has no tool life management; 3: a bad group or range; 4: a
 * bad tool number or index, or a tool not in the group; 2: a length too short for the groups.
 * Fields named dummy are left as the caller had them.
 *
 * Range records (cnc_rdgrpinfo, cnc_rdgrpinfo2, cnc_rdgrpinfo3, cnc_rdusetlno, cnc_rdtoolrng,
 * and the writes cnc_wrgrpinfo, cnc_wrgrpinfo2, cnc_wrgrpinfo3, cnc_wrcountr) are a
 * kv_tlife_range head followed by one item per group: kv_tlife_grpinfo_item (16 bytes),
 * a uint32_t (the extended values and the in-use index), kv_tlife_toolrng_item (12 bytes).
 * length is the record's bytes, head included; the last group is clipped to the maximum. */

typedef struct kv_tlife_size { /* cnc_rdmaxgrp, cnc_rdmaxtool */
  int16_t dummy[2];
  uint16_t data;
  int16_t dummy2;
} kv_tlife_size;

typedef struct kv_tlife_ngrp { /* cnc_rdngrp */
  int16_t dummy[2];
  int32_t data; /* groups with at least one tool */
} kv_tlife_ngrp;

typedef struct kv_tlife_value { /* group (and tool number or index) and one value */
  int16_t group;
  int16_t tool; /* tool number or index; dummy for cnc_rdntool, cnc_rdlife, cnc_rdcount */
  int32_t data;
} kv_tlife_value;

typedef struct kv_tlife_grpid2 { /* cnc_rdgrpid2 */
  int16_t dummy[2];
  int32_t tool;
  int32_t group;
} kv_tlife_grpid2;

typedef struct kv_tlife_usegrp { /* cnc_rdusegrpid */
  int16_t dummy[2];
  int32_t next_group; /* copied from the CNC as it is */
  int32_t current_group;
  int32_t selected_group; /* copied from the CNC as it is */
} kv_tlife_usegrp;

typedef struct kv_tlife_tool { /* cnc_rd1tlifedata, cnc_rd2tlifedata, cnc_wr1tlifedata,
                                  cnc_wr2tlifedata */
  int16_t group;
  int16_t tool; /* tool number (writes: the key; reads by number: dummy) or index */
  int32_t number;
  int32_t length; /* length offset number */
  int32_t radius; /* radius offset number */
  int32_t status; /* 0 none, 1 waiting, 2 used up, 3 in use (lathe); the CNC's bits */
} kv_tlife_tool;

typedef struct kv_tlife_tool2 { /* cnc_rd1tlifedat2, cnc_wr1tlifedat2 */
  int16_t group;
  int16_t dummy;
  int32_t tool; /* the key of the write; dummy for the read */
  int32_t number;
  int32_t length;
  int32_t radius;
  int32_t status;
} kv_tlife_tool2;

typedef struct kv_tlife_range {
  int16_t first;
  int16_t dummy;
  int16_t last;
  int16_t dummy2;
} kv_tlife_range;

typedef struct kv_tlife_grpinfo_item {
  int32_t tools;
  int32_t life;
  int32_t count;
  int32_t type; /* 0 counts uses, 1 counts time */
} kv_tlife_grpinfo_item;

typedef struct kv_tlife_toolrng_item {
  int32_t tools;
  int32_t life;
  int32_t count;
} kv_tlife_toolrng_item;

typedef struct kv_tlife_grpinfo4 { /* cnc_rdgrpinfo4 */
  int16_t group;
  int16_t dummy;
  int32_t tools;
  int32_t life;
  int32_t count;
  int32_t type;
  int32_t extra1; /* extended values: 8-digit tool numbers on a machining centre, else 0 */
  int32_t extra2;
} kv_tlife_grpinfo4;

typedef struct kv_tlife_exchange { /* cnc_rdexchgtgrp */
  int32_t group;
  int32_t extra; /* first extended value (not on a lathe, 8-digit tool numbers), else 0 */
} kv_tlife_exchange;

typedef struct kv_tlife_toolgrp_item {
  int32_t index;
  int32_t number;
  int32_t length;
  int32_t radius;
  int32_t status;
} kv_tlife_toolgrp_item;

typedef struct kv_tlife_toolgrp { /* cnc_rdtoolgrp: then `tools` kv_tlife_toolgrp_item */
  int16_t group;
  int16_t dummy[3];
  int32_t tools;
  int32_t life;
  int32_t count;
} kv_tlife_toolgrp;

KV_API int16_t KV_CALL cnc_rdmaxgrp(uint16_t handle, kv_tlife_size* record);
KV_API int16_t KV_CALL cnc_rdmaxtool(uint16_t handle, kv_tlife_size* record);
KV_API int16_t KV_CALL cnc_rdngrp(uint16_t handle, kv_tlife_ngrp* record);
KV_API int16_t KV_CALL cnc_rdntool(uint16_t handle, int16_t group, kv_tlife_value* record);
KV_API int16_t KV_CALL cnc_rdlife(uint16_t handle, int16_t group, kv_tlife_value* record);
KV_API int16_t KV_CALL cnc_rdcount(uint16_t handle, int16_t group, kv_tlife_value* record);
KV_API int16_t KV_CALL cnc_rdgrpid(uint16_t handle, int16_t tool, kv_tlife_value* record);
KV_API int16_t KV_CALL cnc_rdgrpid2(uint16_t handle, int32_t tool, kv_tlife_grpid2* record);
KV_API int16_t KV_CALL cnc_rdusegrpid(uint16_t handle, kv_tlife_usegrp* record);
KV_API int16_t KV_CALL cnc_rd1length(uint16_t handle, int16_t group, int16_t tool,
                                     kv_tlife_value* record);
KV_API int16_t KV_CALL cnc_rd1radius(uint16_t handle, int16_t group, int16_t tool,
                                     kv_tlife_value* record);
KV_API int16_t KV_CALL cnc_rd2length(uint16_t handle, int16_t group, int16_t index,
                                     kv_tlife_value* record);
KV_API int16_t KV_CALL cnc_rd2radius(uint16_t handle, int16_t group, int16_t index,
                                     kv_tlife_value* record);
KV_API int16_t KV_CALL cnc_t1info(uint16_t handle, int16_t group, int16_t tool,
                                  kv_tlife_value* record);
KV_API int16_t KV_CALL cnc_t2info(uint16_t handle, int16_t group, int16_t index,
                                  kv_tlife_value* record);
KV_API int16_t KV_CALL cnc_toolnum(uint16_t handle, int16_t group, int16_t index,
                                   kv_tlife_value* record);
KV_API int16_t KV_CALL cnc_rd1tlifedata(uint16_t handle, int16_t group, int16_t tool,
                                        kv_tlife_tool* record);
KV_API int16_t KV_CALL cnc_rd1tlifedat2(uint16_t handle, int16_t group, int32_t tool,
                                        kv_tlife_tool2* record);
KV_API int16_t KV_CALL cnc_rd2tlifedata(uint16_t handle, int16_t group, int16_t index,
                                        kv_tlife_tool* record);

KV_API int16_t KV_CALL cnc_rdgrpinfo(uint16_t handle, int16_t first, int16_t last,
                                     int16_t length, void* record);
KV_API int16_t KV_CALL cnc_rdgrpinfo2(uint16_t handle, int16_t first, int16_t last,
                                      int16_t length, void* record);
KV_API int16_t KV_CALL cnc_rdgrpinfo3(uint16_t handle, int16_t first, int16_t last,
                                      int16_t length, void* record);
KV_API int16_t KV_CALL cnc_rdgrpinfo4(uint16_t handle, int16_t start, int16_t direction,
                                      int16_t count, int16_t* read, kv_tlife_grpinfo4* records);
KV_API int16_t KV_CALL cnc_rdexchgtgrp(uint16_t handle, int16_t* count,
                                       kv_tlife_exchange* records);
KV_API int16_t KV_CALL cnc_rdtoolgrp(uint16_t handle, int16_t group, int16_t length,
                                     void* record);
KV_API int16_t KV_CALL cnc_rdtoolrng(uint16_t handle, int16_t first, int16_t last,
                                     int16_t length, void* record);
KV_API int16_t KV_CALL cnc_rdusetlno(uint16_t handle, int16_t first, int16_t last,
                                     int16_t length, void* record);

KV_API int16_t KV_CALL cnc_wr1tlifedata(uint16_t handle, const kv_tlife_tool* record);
KV_API int16_t KV_CALL cnc_wr2tlifedata(uint16_t handle, const kv_tlife_tool* record);
KV_API int16_t KV_CALL cnc_wr1tlifedat2(uint16_t handle, const kv_tlife_tool2* record);
KV_API int16_t KV_CALL cnc_instlifedt(uint16_t handle, const kv_tlife_value* record);
KV_API int16_t KV_CALL cnc_wrgrpinfo(uint16_t handle, int16_t length, const void* record);
KV_API int16_t KV_CALL cnc_wrgrpinfo2(uint16_t handle, int16_t length, const void* record);
KV_API int16_t KV_CALL cnc_wrgrpinfo3(uint16_t handle, int16_t length, const void* record);
KV_API int16_t KV_CALL cnc_wrcountr(uint16_t handle, int16_t length, const void* record);
KV_API int16_t KV_CALL cnc_clrcntinfo(uint16_t handle, int16_t first, int16_t last);
KV_API int16_t KV_CALL cnc_deltlifegrp(uint16_t handle, int16_t group);
KV_API int16_t KV_CALL cnc_deltlifedt(uint16_t handle, int16_t group, int16_t index);

/* ---- Macro variables and fixture offsets ----
 * Custom macro variables (#1 to #33 local, #100 on and #500 on common, #1000 on system) and
 * P-code macro variables. A value is {value, places}: in the decimal form (value type 0, the
 * default) the number value x 10^-places, in the binary form (any other type, set with
 * cnc_setmactype or cnc_setpmactype) the CNC's float, mantissa x 2^-exponent. In both forms
 * {0, -1} is a vacant variable and {0, 0} the value zero. In the double forms a vacant variable
 * is the double whose bits are all ones.
 *
 * Double forms: cnc_rdmacror2, cnc_wrmacror2, cnc_rdpmacror2 and cnc_wrpmacror2 move *count
 * doubles from variable first on, in chunks of 30, and set *count to the variables done (a
 * chunk that fails after others succeeded ends the call with 0 and the count so far). *count is
 * taken as unsigned in all four (0 answers 2): -1 is 4294967295 and runs to the end of the
 * variable range that first lies in, so a read with -1 needs room for every variable from first
 * to that end. A write takes the values 30 at a time: give it the count the buffer holds, since
 * a count past the range's end has the call read the buffer to the end of its last chunk of 30.
 * The kind argument of the P-code forms must be 0 to 2 (else 4) and selects nothing else.
 *
 * Fixture offsets: numbers 1 to 8 (cnc_rdfixoffs: 0 the active offset), axis 1 to the
 * controlled axes or -1 for all of them. cnc_rdfixoffs and cnc_wrfixoffs have no length: with
 * axis -1 they fill or send one kv_fixoffs_value per controlled axis (at most KV_FIXOFS_AXES),
 * so the caller gives an array of that many; values carry the axis's input decimal places.
 * cnc_rdfixofs and cnc_wrfixofs move plain integers in a kv_fixofs whose length must hold
 * 8 + numbers x slots x 4 bytes (slots: 1, or the CNC's maximum axes for -1); numbers are not
 * clipped (3). 1 on machine type " T", 6 without the fixture offset function. */

#define KV_MACRO_RANGE_VALUES 30
#define KV_PMACRO_RANGE_VALUES 30
#define KV_FIXOFS_VALUES 64
#define KV_FIXOFS_AXES 8

typedef struct kv_macro {
  int16_t number; /* written on success */
  int16_t reserved;
  int32_t value;
  int16_t places;  /* the call needs 10 bytes and writes no further */
  int16_t padding; /* not written */
} kv_macro;

typedef struct kv_macro_value {
  int32_t value;
  int16_t places;
  int16_t reserved; /* not written */
} kv_macro_value;

/* cnc_rdmacror, cnc_wrmacror: as many values as the length covers. */
typedef struct kv_macro_range {
  int16_t first; /* -1 until a read succeeds; then the first and last numbers read */
  int16_t reserved0;
  int16_t last;
  int16_t reserved1;
  kv_macro_value values[KV_MACRO_RANGE_VALUES];
} kv_macro_range;

typedef struct kv_macro_info {
  uint16_t locals; /* 33 */
  uint16_t ranges; /* 0: #100-149 and #500-531; 1: #100-199, #500-999; 2: #100-199, #500-599 */
} kv_macro_info;

typedef struct kv_pmacro_value {
  int32_t value;
  int16_t places;
  int16_t reserved; /* not written */
} kv_pmacro_value;

typedef struct kv_pmacro {
  int32_t number; /* written on success */
  int32_t reserved;
  kv_pmacro_value value;
} kv_pmacro;

typedef struct kv_pmacro_range {
  int32_t first; /* -1 until a read succeeds; then the first and last numbers read */
  int32_t reserved;
  int32_t last;
  kv_pmacro_value values[KV_PMACRO_RANGE_VALUES];
} kv_pmacro_range;

typedef struct kv_pmacro_info {
  uint16_t count_10000; /* variables from #10000 */
  uint16_t size_20000;  /* size of the range from #20000 */
  uint16_t kind_20000;  /* 0 5-byte, 1 16-bit variables, 2 or 3 the wide ranges */
} kv_pmacro_info;

typedef struct kv_pmacro_info2 {
  uint32_t count_10000;
  uint32_t size_20000;
  uint32_t size_200000;
  uint16_t kind_10000;
  uint16_t kind_20000;
  uint16_t kind_200000;
  uint16_t padding; /* the call writes 18 bytes */
} kv_pmacro_info2;

typedef struct kv_fixoffs_value {
  int32_t value;
  int16_t places;
  int16_t reserved; /* not written */
} kv_fixoffs_value;

/* cnc_rdfixofs, cnc_wrfixofs: per number one value (one axis) or one slot per axis of the CNC's
 * maximum (axis -1). */
typedef struct kv_fixofs {
  int16_t first;
  int16_t axis;
  int16_t last;
  int16_t reserved;
  int32_t data[KV_FIXOFS_VALUES];
} kv_fixofs;

typedef struct kv_actfixofs {
  int16_t number; /* the active fixture offset number */
  int16_t axis;
  int32_t data[KV_FIXOFS_AXES];
} kv_actfixofs;

KV_API int16_t KV_CALL cnc_rdmacro(uint16_t handle, int16_t number, int16_t length,
                                   kv_macro* macro);
KV_API int16_t KV_CALL cnc_wrmacro(uint16_t handle, int16_t number, int16_t length, int32_t value,
                                   int16_t places);
KV_API int16_t KV_CALL cnc_rdmacror(uint16_t handle, int16_t first, int16_t last, int16_t length,
                                    kv_macro_range* range);
KV_API int16_t KV_CALL cnc_wrmacror(uint16_t handle, int16_t length, const kv_macro_range* range);
KV_API int16_t KV_CALL cnc_rdmacror2(uint16_t handle, int16_t first, uint32_t* count,
                                     double* values);
KV_API int16_t KV_CALL cnc_wrmacror2(uint16_t handle, int16_t first, uint32_t* count,
                                     const double* values);
KV_API int16_t KV_CALL cnc_rdmacroinfo(uint16_t handle, kv_macro_info* info);
KV_API int16_t KV_CALL cnc_getmactype(uint16_t handle, uint16_t* type);
KV_API int16_t KV_CALL cnc_setmactype(uint16_t handle, uint16_t type);
KV_API int16_t KV_CALL cnc_getexemacstat(uint16_t handle, uint16_t* status);

KV_API int16_t KV_CALL cnc_rdpmacro(uint16_t handle, int32_t number, kv_pmacro* macro);
KV_API int16_t KV_CALL cnc_wrpmacro(uint16_t handle, int32_t number, int32_t value,
                                    int16_t places);
KV_API int16_t KV_CALL cnc_rdpmacror(uint16_t handle, int32_t first, int32_t last, int16_t length,
                                     kv_pmacro_range* range);
KV_API int16_t KV_CALL cnc_wrpmacror(uint16_t handle, int16_t length, kv_pmacro_range* range);
KV_API int16_t KV_CALL cnc_rdpmacror2(uint16_t handle, int32_t first, int32_t* count,
                                      int16_t kind, double* values);
KV_API int16_t KV_CALL cnc_wrpmacror2(uint16_t handle, int32_t first, int32_t* count,
                                      int16_t kind, const double* values);
KV_API int16_t KV_CALL cnc_rdpmacroinfo(uint16_t handle, kv_pmacro_info* info);
KV_API int16_t KV_CALL cnc_rdpmacroinfo2(uint16_t handle, kv_pmacro_info2* info);
KV_API int16_t KV_CALL cnc_getpmactype(uint16_t handle, uint16_t* type);
KV_API int16_t KV_CALL cnc_setpmactype(uint16_t handle, int16_t type);

/* values: one entry, or one per controlled axis for axis -1 (kv_fixoffs_value[KV_FIXOFS_AXES]
 * holds every case). */
KV_API int16_t KV_CALL cnc_rdfixoffs(uint16_t handle, int16_t number, int16_t axis,
                                     kv_fixoffs_value* values);
KV_API int16_t KV_CALL cnc_wrfixoffs(uint16_t handle, int16_t number, int16_t axis,
                                     const kv_fixoffs_value* values);
KV_API int16_t KV_CALL cnc_rdfixofs(uint16_t handle, int16_t first, int16_t axis, int16_t last,
                                    int16_t length, kv_fixofs* range);
KV_API int16_t KV_CALL cnc_wrfixofs(uint16_t handle, int16_t length, const kv_fixofs* range);
KV_API int16_t KV_CALL cnc_rdactfixofs(uint16_t handle, int16_t axis, kv_actfixofs* active);

/* ---- Offsets and pitch error ----
 * Tool offsets. The CNC keeps them in the machining-center layout (machine type M) or the lathe
 * layout; cnc_rdtofsinfo gives the offset memory type, which sets the kinds of value per number,
 * and the number of offsets (valid numbers 1 to it). The range calls take the CNC's own type
 * numbers: lathe memory type 1 types 0 to 8 (-2 all nine), other lathe memory types 0 to 4 (-1
 * all five), type 0 being one byte per number (a u16 in the records); machining-center memory
 * type 0 type 0 (-1), memory type 1 types 0 and 1 (-2), others types 0 to 3 (-3). cnc_rdtofs and
 * cnc_wrtofs take the application's type numbers (0 and above; a negative type answers 4) and
 * translate them to the CNC's type, which then takes the checks of the range calls:
 *   machining center, memory type 0:  application type t is CNC type t (0 only);
 *   machining center, memory type 1:  0 -> 1, 1 -> 0 (application type 0 is CNC type 1);
 *   machining center, memory type 2:  0 -> 3, 1 -> 2, 2 -> 1, 3 -> 0;
 *   machining center, memory type 3 and above: unchanged;
 *   lathe, memory type 1:  0 -> 5, 1 -> 1, 2 -> 7, 3 -> 3, 4 -> 8, 5 -> 4, 6 -> 0, 7 -> 0,
 *                          8 -> 6, 9 -> 2 (application types 6 and 7 are the byte type);
 *   lathe, other memory types:  0 -> 1, 2 -> 3, 4 -> 4, 6 -> 0 (the byte type), 8 -> 2; the odd
 *                          types 1, 3, 5, 7 and 9 answer 4;
 *   every layout: 10 and above are passed unchanged (and answer 4 where the CNC lacks them).
 * So with machining-center memory types 1 and 2 the single calls and the range calls number the
 * CNC's types in opposite orders: use the range calls' numbers with cnc_rdtofsr and
 * cnc_wrtofsr only, and kv_tool_offset.type keeps the application's number. Which offset each
 * CNC type holds is the CNC's. A range record holds per
 * number a u16 (lathe type 0), an i32 (other single types), a kv_lathe_offset_set (lathe -1), a
 * kv_lathe_offset_set2 (lathe -2), or 1, 2 or 4 i32 (machining center -1, -2, -3). When the CNC
 * is set so (table 76 bit 0), the i32 values read are divided by 50 (by 127 with table 77 bit 2),
 * halves rounded away from zero; writes are sent as given.
 *
 * Range records: first and last read -1 until a read succeeds, then the first and the last
 * number really handled (a last number beyond the count is cut to it). length is the record's
 * bytes; 2 when it does not hold the values, 3 for numbers, 4 for a type or axis, 6 when the CNC
 * lacks the option or a table, -7 when its directory is too old, -6 when the thread holds the
 * request lock, else the CNC's status for a write (requests already answered stay applied).
 *
 * Work zero offsets: numbers 0 to count - 1 (cnc_rdzofsinfo), axis 1 to the controlled axes or
 * -1 for all (one KV_MAX_AXES-slot array per number, the controlled axes' slots used). Work
 * shift (two sets, lathes only: 1 elsewhere; 9 when the CNC does not allow it) and the work
 * coordinate preset use kv_work_shift. B-axis offsets (lathes only): numbers 1 to 9, memory type
 * 0 type 0 (-1), memory type 1 types 0 and 1 (-2: both per number). Pitch error data: signed
 * values of -8 to 7, one byte each; numbers 0 to points - 1, or two banks 0 to points - 1 and
 * 3000 to 3000 + points - 1 when cnc_rdpitchinfo's points come from a CNC with more than 1024
 * (a range stays in its bank). */
#define KV_TOOL_OFFSET_RANGE 5 /* numbers of a kv_tool_offsets (any count works with its length) */
#define KV_WORK_OFFSET_RANGE 7 /* numbers of a kv_work_offsets */
#define KV_B_OFFSET_COUNT 9    /* B-axis offset numbers */
#define KV_PITCH_RANGE 128     /* values of a kv_pitch_error */

typedef struct kv_tool_offset {
  int16_t number;
  int16_t type;  /* the application's type number */
  int32_t value; /* lathe byte type: a u16 in the low half, the high half 0 */
} kv_tool_offset;

typedef struct kv_lathe_offset_set { /* lathe type -1 */
  uint16_t type0;                    /* type 0, the byte type */
  uint16_t reserved;                 /* not written, skipped on writes */
  int32_t values[4];                 /* types 1 to 4 */
} kv_lathe_offset_set;

typedef struct kv_lathe_offset_set2 { /* lathe type -2 */
  uint16_t type0;
  uint16_t reserved;
  int32_t values[8]; /* types 1 to 8 */
} kv_lathe_offset_set2;

typedef struct kv_tool_offsets {
  int16_t first;
  int16_t type;
  int16_t last;
  int16_t reserved; /* not written */
  union {
    uint16_t bytes[KV_TOOL_OFFSET_RANGE];
    int32_t values[4 * KV_TOOL_OFFSET_RANGE]; /* single types; machining center -1, -2, -3 */
    kv_lathe_offset_set sets[KV_TOOL_OFFSET_RANGE];
    kv_lathe_offset_set2 sets2[KV_TOOL_OFFSET_RANGE];
  } data;
} kv_tool_offsets;

typedef struct kv_tool_offset_info {
  uint16_t memory_type;
  uint16_t count;
} kv_tool_offset_info;

typedef struct kv_work_offset {
  int16_t number;
  int16_t axis;
  int32_t values[KV_MAX_AXES]; /* values[0] for one axis */
} kv_work_offset;

typedef struct kv_work_offsets {
  int16_t first;
  int16_t axis;
  int16_t last;
  int16_t reserved;                                   /* not written */
  int32_t values[KV_WORK_OFFSET_RANGE * KV_MAX_AXES]; /* one or KV_MAX_AXES a number */
} kv_work_offsets;

typedef struct kv_work_offset_info {
  uint16_t count; /* work offset numbers */
} kv_work_offset_info;

typedef struct kv_work_shift {
  int16_t reserved; /* neither read nor written */
  int16_t axis;
  int32_t values[KV_MAX_AXES];
} kv_work_shift;

typedef struct kv_b_offsets {
  int16_t first;
  int16_t type;
  int16_t last;
  int16_t reserved;                          /* not written */
  int32_t values[2 * KV_B_OFFSET_COUNT];     /* one a number, two (type 0, type 1) for -2 */
} kv_b_offsets;

typedef struct kv_b_offset_info {
  uint16_t memory_type;
  uint16_t count; /* always KV_B_OFFSET_COUNT */
  uint16_t flags; /* the CNC's B-axis flag byte */
} kv_b_offset_info;

typedef struct kv_pitch_error {
  int16_t first;
  int16_t reserved; /* not written */
  int16_t last;
  int8_t values[KV_PITCH_RANGE];
} kv_pitch_error;

KV_API int16_t KV_CALL cnc_rdtofs(uint16_t handle, int16_t number, int16_t type, int16_t length,
                                  kv_tool_offset* offset);
KV_API int16_t KV_CALL cnc_rdtofsr(uint16_t handle, int16_t first, int16_t type, int16_t last,
                                   int16_t length, kv_tool_offsets* offsets);
KV_API int16_t KV_CALL cnc_wrtofs(uint16_t handle, int16_t number, int16_t type, int16_t length,
                                  int32_t value);
KV_API int16_t KV_CALL cnc_wrtofsr(uint16_t handle, int16_t length,
                                   const kv_tool_offsets* offsets);
KV_API int16_t KV_CALL cnc_rdtofsinfo(uint16_t handle, kv_tool_offset_info* info);
KV_API int16_t KV_CALL cnc_rdzofs(uint16_t handle, int16_t number, int16_t axis, int16_t length,
                                  kv_work_offset* offset);
KV_API int16_t KV_CALL cnc_rdzofsr(uint16_t handle, int16_t first, int16_t axis, int16_t last,
                                   int16_t length, kv_work_offsets* offsets);
KV_API int16_t KV_CALL cnc_wrzofs(uint16_t handle, int16_t length, const kv_work_offset* offset);
KV_API int16_t KV_CALL cnc_wrzofsr(uint16_t handle, int16_t length,
                                   const kv_work_offsets* offsets);
KV_API int16_t KV_CALL cnc_rdzofsinfo(uint16_t handle, kv_work_offset_info* info);
KV_API int16_t KV_CALL cnc_rdwkcdshft(uint16_t handle, int16_t axis, int16_t length,
                                      kv_work_shift* shift);
KV_API int16_t KV_CALL cnc_wrwkcdshft(uint16_t handle, int16_t length, const kv_work_shift* shift);
KV_API int16_t KV_CALL cnc_rdwkcdsfms(uint16_t handle, int16_t axis, int16_t length,
                                      kv_work_shift* shift);
KV_API int16_t KV_CALL cnc_wrwkcdsfms(uint16_t handle, int16_t length, const kv_work_shift* shift);
KV_API int16_t KV_CALL cnc_prstwkcd(uint16_t handle, int16_t length, const kv_work_shift* preset);
KV_API int16_t KV_CALL cnc_rdcoordnum(uint16_t handle, uint16_t* count);
KV_API int16_t KV_CALL cnc_rdbtofsr(uint16_t handle, int16_t first, int16_t type, int16_t last,
                                    int16_t length, kv_b_offsets* offsets);
KV_API int16_t KV_CALL cnc_wrbtofsr(uint16_t handle, int16_t length, const kv_b_offsets* offsets);
KV_API int16_t KV_CALL cnc_rdbtofsinfo(uint16_t handle, kv_b_offset_info* info);
KV_API int16_t KV_CALL cnc_rdpitchinfo(uint16_t handle, uint16_t* points);
KV_API int16_t KV_CALL cnc_rdpitchr(uint16_t handle, int16_t first, int16_t last, int16_t length,
                                    kv_pitch_error* pitch);
KV_API int16_t KV_CALL cnc_wrpitchr(uint16_t handle, int16_t length, const kv_pitch_error* pitch);

/* ---- Histories: alarms, operator messages, operations, signals and keys ----
 * The alarm history can be read while this handle holds the operation history stopped
 * (cnc_stopophis until cnc_startophis; 1 otherwise). cnc_rdalmhistry and cnc_rdalmhistry3 read
 * entries first to last (1 = newest) into the buffer of length bytes: a kv_almhis_head, then
 * kv_almhis records (48 bytes) or kv_almhis3 records (52 bytes). The length must hold the head
 * and every record asked for (2); the list ends early at the oldest entry, and the head's last
 * says which entry that was. 3 for an empty history or a first entry outside 1 to last and the
 * count.
 *
 * The operator message history is held stopped by one handle of a node at a time, across every
 * process (cnc_stopomhis answers 1 while another handle holds it); its readers answer 1 unless
 * this handle holds it. cnc_rdomhistry reads *count entries from index first (0 = oldest) into
 * kv_omhis records; cnc_rdomhistry2 reads entries first to last (from 1) into the buffer of
 * length bytes: a kv_omhis2_head, then kv_omhis2 records (2 when they do not fit).
 *
 * cnc_rdophistry reads operation history entries first to last (1 = oldest) into the buffer of
 * length bytes: a kv_ophis_head, then kv_ophis records (2 when they do not fit). */

typedef struct kv_almhis_head {
  uint16_t first;    /* first entry asked for */
  uint16_t reserved; /* not written */
  uint16_t last;     /* last entry read (first - 1 when none) */
} kv_almhis_head;

#define KV_ALMHIS_TEXT 32
#define KV_ALMHIS3_TEXT 36

typedef struct kv_almhis {
  uint16_t reserved[2]; /* not written */
  uint16_t number;      /* alarm number */
  uint8_t axis;         /* 0: no axis, else from 1 */
  uint8_t year;         /* modulo 100 */
  uint8_t month, day, hour, minute, second;
  uint8_t reserved2;    /* not written */
  uint16_t text_length; /* bytes of text written */
  char text[KV_ALMHIS_TEXT];
} kv_almhis;

typedef struct kv_almhis3 {
  uint16_t reserved[2];
  uint16_t number;
  uint8_t axis;
  uint8_t year;
  uint8_t month, day, hour, minute, second;
  uint8_t reserved2;
  uint16_t text_length;
  char text[KV_ALMHIS3_TEXT];
} kv_almhis3;

typedef struct kv_omhisinfo {
  uint16_t max_entries;
  uint16_t entries;   /* never above max_entries */
  uint16_t text_size; /* bytes of text an entry holds */
} kv_omhisinfo;

#define KV_OMHIS_TEXT 256

typedef struct kv_omhis {
  uint16_t number;                            /* message number */
  uint16_t year, month, day, hour, minute, second; /* as the CNC keeps them */
  char text[KV_OMHIS_TEXT];                   /* Shift-JIS, zero-terminated */
} kv_omhis;

typedef struct kv_omhis2_head {
  uint16_t first; /* first entry asked for */
  uint16_t last;  /* last entry read */
} kv_omhis2_head;

typedef struct kv_omhis2 {
  uint16_t reserved; /* 0 */
  uint16_t number;
  uint16_t year, month, day, hour, minute, second;
  char text[KV_OMHIS_TEXT]; /* zero-filled behind the text */
} kv_omhis2;

typedef struct kv_ophis_head {
  uint16_t first;
  uint16_t reserved; /* not written */
  uint16_t last;     /* last entry asked for, lowered to the count */
} kv_ophis_head;

/* One operation history entry; kind is always written, the other fields by kind, and a field
 * not listed for a kind is not written (it keeps what the buffer held):
 * - kinds 0, 5, 10: data[0] the low byte of the entry word (the key code), data[1] its bit 8;
 *   data[2], data[3] and value not written;
 * - kinds 1, 6, 11: data[0] the signal type 1 to 4, data[1] and data[2] the high and low byte
 *   of the entry's second word, value the signal's number (types 2 and 4: the entry word's low
 *   byte, + 1000 for kind 6, + 2000 for kind 11, + 256 when flagged; types 1 and 3: its low 7
 *   bits, + 1000 when bit 7 is set, + 200 when flagged); data[3] not written;
 * - kinds 2, 7, 12: data[0..1] the entry's second word and data[2..3] the entry word's low 14
 *   bits, each a u16 in the PC's byte order; value not written;
 * - kind 3 (date): data[0] year modulo 100, data[1] month, data[2] day, data[3] bit 8 of the
 *   entry word; value not written;
 * - kind 4 (time): data[0] hour, data[1] minute, data[2] second, data[3] bit 8 of the entry
 *   word; value not written;
 * - kinds 8 and 9: nothing but kind.
 * Clear the buffer before the call to tell written fields from old ones. */
typedef struct kv_ophis {
  uint16_t kind;
  uint8_t data[4];
  uint16_t value;
} kv_ophis;

/* Signal history settings: 20 signals (45 on CNCs that keep 45; cnc_rdhissgnl answers 2
 * there). type: 1 to 4 as the CNC's signal code maps it, 0 for none.
 *
 * The writes send count records (count 1 to 20, or 1 to 45 on a CNC that keeps 45; else 4) from
 * the record's signals as one request. cnc_wrhissgnl reads its records from a kv_hissgnl, which
 * holds 20 (KV_HISSGNL_SIGNALS): a count above 20 needs a kv_hissgnl2 buffer (45 records, the
 * same head; pass it cast to kv_hissgnl, or use cnc_wrhissgnl2), else the call reads past the
 * record's end. cnc_wrhissgnl3 sends 1 to 20 records. */
typedef struct kv_hissgnl_item {
  uint16_t number; /* 1 to 20 or 45 */
  uint16_t address;
  uint8_t type;
  uint8_t bit;
} kv_hissgnl_item;

#define KV_HISSGNL_SIGNALS 20
#define KV_HISSGNL2_SIGNALS 45
#define KV_HISSGNL3_SIGNALS 60

typedef struct kv_hissgnl {
  uint16_t reserved; /* not read or written */
  uint16_t count;    /* records sent (writes); cnc_rdhissgnl2 stores the records read */
  kv_hissgnl_item signals[KV_HISSGNL_SIGNALS];
} kv_hissgnl;

typedef struct kv_hissgnl2 {
  uint16_t reserved;
  uint16_t count;
  kv_hissgnl_item signals[KV_HISSGNL2_SIGNALS];
} kv_hissgnl2;

typedef struct kv_hissgnl3_item {
  uint16_t number;
  uint16_t reserved; /* 0 */
  uint16_t address;
  uint8_t type;
  uint8_t bit;
} kv_hissgnl3_item;

typedef struct kv_hissgnl3 {
  uint16_t reserved; /* 0 after a read */
  uint16_t count;    /* 0 after a read; records sent (writes, 1 to 20) */
  kv_hissgnl3_item signals[KV_HISSGNL3_SIGNALS];
} kv_hissgnl3;

KV_API int16_t KV_CALL cnc_rdalmhisno(uint16_t handle, uint16_t* count);
KV_API int16_t KV_CALL cnc_rdalmhistry(uint16_t handle, uint16_t first, uint16_t last,
                                       uint16_t length, void* buffer);
KV_API int16_t KV_CALL cnc_rdalmhistry3(uint16_t handle, uint16_t first, uint16_t last,
                                        uint16_t length, void* buffer);
KV_API int16_t KV_CALL cnc_stopomhis(uint16_t handle);
KV_API int16_t KV_CALL cnc_startomhis(uint16_t handle);
KV_API int16_t KV_CALL cnc_clearomhis(uint16_t handle);
KV_API int16_t KV_CALL cnc_rdomhisinfo(uint16_t handle, kv_omhisinfo* info);
KV_API int16_t KV_CALL cnc_rdomhisno(uint16_t handle, uint16_t* count);
KV_API int16_t KV_CALL cnc_rdomhistry(uint16_t handle, uint16_t first, int16_t* count,
                                      kv_omhis* records);
KV_API int16_t KV_CALL cnc_rdomhistry2(uint16_t handle, uint16_t first, uint16_t last,
                                       uint16_t length, void* buffer);
KV_API int16_t KV_CALL cnc_stopophis(uint16_t handle);
KV_API int16_t KV_CALL cnc_startophis(uint16_t handle);
KV_API int16_t KV_CALL cnc_clearophis(uint16_t handle, int16_t kind);
KV_API int16_t KV_CALL cnc_rdophisno(uint16_t handle, uint16_t* count);
KV_API int16_t KV_CALL cnc_rdophistry(uint16_t handle, uint16_t first, uint16_t last,
                                      uint16_t length, void* buffer);
KV_API int16_t KV_CALL cnc_rdhissgnl(uint16_t handle, kv_hissgnl* signals);
KV_API int16_t KV_CALL cnc_rdhissgnl2(uint16_t handle, kv_hissgnl2* signals);
KV_API int16_t KV_CALL cnc_rdhissgnl3(uint16_t handle, kv_hissgnl3* signals);
KV_API int16_t KV_CALL cnc_wrhissgnl(uint16_t handle, const kv_hissgnl* signals);
KV_API int16_t KV_CALL cnc_wrhissgnl2(uint16_t handle, const kv_hissgnl2* signals);
KV_API int16_t KV_CALL cnc_wrhissgnl3(uint16_t handle, const kv_hissgnl3* signals);
KV_API int16_t KV_CALL cnc_wrkeyhistry(uint16_t handle, int16_t key);

/* ---- Zones, punch-press and multi-tool data ---- */

/* A safety zone: valid bits (bit j: value j + 1), then the two bounds (lower, upper) or the
 * width and centre, and the third value. */
typedef struct kv_safety_zone {
  uint16_t valid;
  uint16_t reserved;
  int32_t value[3];
} kv_safety_zone;

typedef struct kv_tool_zone {
  uint16_t valid;
  uint16_t reserved;
  int32_t value[2];
} kv_tool_zone;

typedef struct kv_active_tool_zone {
  int16_t zone;
  int16_t reserved;
  int32_t value[2];
} kv_active_tool_zone;

/* One entry of the punch-press tool data; the mask bit of each field follows it. The CNC's
 * items are moved by position and width; item 7 is a byte and three 32-bit values. */
typedef struct kv_punch_tool {
  uint16_t mask;
  uint16_t reserved;
  int32_t item0;     /* bit 0 */
  int32_t item2;     /* bit 1 */
  int32_t item3;     /* bit 2 */
  int32_t item4;     /* bit 3 */
  int32_t item5;     /* bit 4 */
  int32_t item1;     /* bit 5 */
  int32_t item6;     /* bit 6 */
  int32_t item9;     /* bit 7 */
  int32_t item8;     /* bit 8 */
  int8_t item7_byte; /* bit 9 */
  uint8_t reserved2[3];
  int32_t item7[3]; /* bits 10, 11, 12 */
  uint8_t reserved3[12];
} kv_punch_tool;

/* Entry counts of the tool, multi-tool and magazine data, and the widths of their fields by
 * mask bit (0 for a field the CNC lacks). */
typedef struct kv_punch_tool_info {
  int16_t tools;
  int16_t multi_tools;
  int16_t magazines;
  int16_t tool_widths[16];
  int16_t multi_tool_widths[16];
  int16_t magazine_widths[16];
} kv_punch_tool_info;

typedef struct kv_multi_tool {
  uint16_t mask;
  int16_t item0;     /* bit 0 */
  int32_t item4;     /* bit 1 */
  int32_t item1;     /* bit 2 */
  int32_t item5;     /* bit 3 */
  int32_t item2;     /* bit 4 */
  int8_t item3_byte; /* bit 5 */
  uint8_t reserved[3];
  int32_t item3[3]; /* bits 6, 7, 8 */
  uint8_t reserved2[28];
} kv_multi_tool;

typedef struct kv_magazine_tool {
  uint16_t mask;
  uint16_t reserved;
  int32_t item0; /* bit 0 */
  int32_t item3; /* bit 1 */
  int32_t item4; /* bit 2 */
  int32_t item1; /* bit 3 */
  int32_t item2; /* bit 4 */
  uint8_t reserved2[44];
} kv_magazine_tool;

/* Tool-life control data: mask bit i for item i. */
typedef struct kv_tool_life_control {
  uint16_t mask;
  int16_t item0;
  int16_t item1;
  uint16_t reserved;
  int32_t item2;
  int32_t item3;
  int32_t item4[2];
} kv_tool_life_control;

KV_API int16_t KV_CALL cnc_rdsafetyzone(uint16_t handle, int16_t first, int16_t* count,
                                        kv_safety_zone* zones);
KV_API int16_t KV_CALL cnc_wrsafetyzone(uint16_t handle, int16_t first, int16_t* count,
                                        const kv_safety_zone* zones);
KV_API int16_t KV_CALL cnc_rdtoolzone(uint16_t handle, int16_t first, int16_t* count,
                                      kv_tool_zone* zones);
KV_API int16_t KV_CALL cnc_wrtoolzone(uint16_t handle, int16_t first, int16_t* count,
                                      const kv_tool_zone* zones);
KV_API int16_t KV_CALL cnc_rdacttlzone(uint16_t handle, kv_active_tool_zone* active);
KV_API int16_t KV_CALL cnc_rdsetzone(uint16_t handle, int16_t* zone);
KV_API int16_t KV_CALL cnc_wrsetzone(uint16_t handle, int16_t zone);
KV_API int16_t KV_CALL cnc_rdtooldata(uint16_t handle, int16_t first, int16_t* count,
                                      kv_punch_tool* tools);
KV_API int16_t KV_CALL cnc_wrtooldata(uint16_t handle, int16_t first, int16_t* count,
                                      const kv_punch_tool* tools);
KV_API int16_t KV_CALL cnc_rdtoolinfo(uint16_t handle, kv_punch_tool_info* info);
KV_API int16_t KV_CALL cnc_rdmultitldt(uint16_t handle, int16_t first, int16_t* count,
                                       kv_multi_tool* tools);
KV_API int16_t KV_CALL cnc_wrmultitldt(uint16_t handle, int16_t first, int16_t* count,
                                       const kv_multi_tool* tools);
KV_API int16_t KV_CALL cnc_rdmtapdata(uint16_t handle, int16_t first, int16_t* count,
                                      kv_magazine_tool* magazines);
KV_API int16_t KV_CALL cnc_wrmtapdata(uint16_t handle, int16_t first, int16_t* count,
                                      const kv_magazine_tool* magazines);
KV_API int16_t KV_CALL cnc_rdtlctldata(uint16_t handle, kv_tool_life_control* record);
KV_API int16_t KV_CALL cnc_wrtlctldata(uint16_t handle, const kv_tool_life_control* record);

/* ---- NC data: tool management, interference, cutting conditions and other data ---- */

/* A tool of the tool management option. The CNC gives the fields their meaning; the library
   moves them by width (bytes 46 to 59 are never moved). The level-1 longs travel on CNCs of
   option level 1 and 2, the level-2 longs of kv_tool_f2 on level 2 only. */
typedef struct kv_tool {
  uint32_t head[4];     /* +0 */
  uint8_t flags[2];     /* +16 */
  uint16_t codes[3];    /* +18 */
  uint32_t counts[2];   /* +24 */
  uint16_t words[7];    /* +32 */
  uint8_t reserved[14]; /* +46, left as it is */
  uint32_t tail[4];     /* +60 */
  uint32_t level1[16];  /* +76 */
} kv_tool;              /* 140 bytes */
typedef struct kv_tool_f2 {
  uint32_t head[4];
  uint8_t flags[2];
  uint16_t codes[3];
  uint32_t counts[2];
  uint16_t words[7];
  uint8_t reserved[14];
  uint32_t tail[4];
  uint32_t level1[16];
  uint32_t level2[20]; /* +140 */
} kv_tool_f2;          /* 220 bytes */
/* One item of one tool (cnc_wrtool2): kinds 5 and 6 carry the value's low byte, 7 to 9 its
   low 16 bits, every other kind all 32 bits. */
typedef struct kv_tool_item {
  int16_t kind;
  int16_t reserved;
  int32_t value;
} kv_tool_item;

/* A magazine entry: a and b name it, c is its value. */
typedef struct kv_magazine {
  int16_t a;
  int16_t b;
  int16_t c;
} kv_magazine;
typedef struct kv_magazine_key {
  int16_t a;
  int16_t b;
} kv_magazine_key;
/* The group value of one data number (cnc_rdmgrpdata). */
typedef struct kv_tool_group {
  int32_t group;  /* -1: the data number has no group */
  uint16_t value;
  uint8_t reserved[22];
} kv_tool_group;
#define KV_TOOL_GROUP_VALUES 500
/* Values for the data numbers first .. first + count - 1 (cnc_wrmgrpdata). */
typedef struct kv_tool_group_write {
  int16_t first;
  int16_t reserved;
  int16_t count;
  uint16_t values[KV_TOOL_GROUP_VALUES];
} kv_tool_group_write;
typedef struct kv_tool_geometry {
  uint8_t data[5];
} kv_tool_geometry;

KV_API int16_t KV_CALL cnc_regtool(uint16_t handle, int16_t number, int16_t* count,
                                   kv_tool* tools);
KV_API int16_t KV_CALL cnc_regtool_f2(uint16_t handle, int16_t number, int16_t* count,
                                      kv_tool_f2* tools);
KV_API int16_t KV_CALL cnc_deltool(uint16_t handle, int16_t number, int16_t* count);
KV_API int16_t KV_CALL cnc_rdtool(uint16_t handle, int16_t number, int16_t* count, kv_tool* tools);
KV_API int16_t KV_CALL cnc_rdtool_f2(uint16_t handle, int16_t number, int16_t* count,
                                     kv_tool_f2* tools);
KV_API int16_t KV_CALL cnc_wrtool(uint16_t handle, int16_t number, const kv_tool* tool);
KV_API int16_t KV_CALL cnc_wrtool_f2(uint16_t handle, int16_t number, const kv_tool_f2* tool);
KV_API int16_t KV_CALL cnc_wrtool2(uint16_t handle, int16_t number, const kv_tool_item* item);

KV_API int16_t KV_CALL cnc_regmagazine(uint16_t handle, int16_t* count,
                                       const kv_magazine* records);
KV_API int16_t KV_CALL cnc_wrmagazine(uint16_t handle, int16_t a, int16_t b, int16_t c);
KV_API int16_t KV_CALL cnc_delmagazine(uint16_t handle, int16_t* count,
                                       const kv_magazine_key* keys);
KV_API int16_t KV_CALL cnc_rdmagazine(uint16_t handle, int16_t* count, kv_magazine* records);
KV_API int16_t KV_CALL cnc_rdmgrpdata(uint16_t handle, int16_t first, int16_t* count,
                                      kv_tool_group* records);
KV_API int16_t KV_CALL cnc_wrmgrpdata(uint16_t handle, const kv_tool_group_write* data);
KV_API int16_t KV_CALL cnc_rdtoolgeom_tlm(uint16_t handle, int16_t first, int16_t* count,
                                          kv_tool_geometry* records);
KV_API int16_t KV_CALL cnc_wrtoolgeom_tlm(uint16_t handle, int16_t first, int16_t* count,
                                          const kv_tool_geometry* records);
KV_API int16_t KV_CALL cnc_btlfpotsrh(uint16_t handle, int16_t first, int16_t second,
                                      int16_t third, int16_t* value);

/* One A/D conversion value (cnc_adcnv). */
typedef struct kv_ad_value {
  int16_t type;
  int16_t channel;
  int16_t value;
} kv_ad_value;
/* The communication settings (cnc_rdcomparam, cnc_wrcomparam): two texts of at most 64
   characters, each ended by a NUL within its field, and the numbers of the settings. */
typedef struct kv_comm_param {
  char text1[66];     /* +0x00 */
  char text2[66];     /* +0x42 */
  uint32_t values[6]; /* +0x84 */
  uint16_t words[2];  /* +0x9c */
  uint32_t longs[2];  /* +0xa0 */
} kv_comm_param;      /* 168 bytes */

KV_API int16_t KV_CALL cnc_adcnv(uint16_t handle, int16_t type, int16_t channel,
                                 kv_ad_value* record);
KV_API int16_t KV_CALL cnc_rdcomparam(uint16_t handle, kv_comm_param* record);
KV_API int16_t KV_CALL cnc_wrcomparam(uint16_t handle, const kv_comm_param* record);

/* ---- PM items ---- */

/* A PM item name as Shift-JIS text ended by a NUL (cnc_rdpm_mcnitem, cnc_wrpm_mcnitem,
   cnc_rdpm_cncitem). */
typedef struct kv_pm_name {
  char name[62];
} kv_pm_name; /* 62 bytes */
/* One PM item (cnc_rdpm_item, cnc_wrpm_item). */
typedef struct kv_pm_item {
  char name[64];    /* +0  Shift-JIS text ended by a NUL */
  int32_t kind;     /* +64 */
  int32_t value1;   /* +68 */
  int32_t value2;   /* +72 */
  int32_t reserved; /* +76 0 when read */
} kv_pm_item;       /* 80 bytes */

KV_API int16_t KV_CALL cnc_rdpm_mcnitem(uint16_t handle, int16_t first, int16_t* count,
                                        kv_pm_name* names);
KV_API int16_t KV_CALL cnc_wrpm_mcnitem(uint16_t handle, int16_t first, int16_t count,
                                        const kv_pm_name* names);
KV_API int16_t KV_CALL cnc_rdpm_cncitem(uint16_t handle, int16_t first, int16_t* count,
                                        kv_pm_name* names);
KV_API int16_t KV_CALL cnc_rdpm_item(uint16_t handle, int16_t first, int16_t* count,
                                     kv_pm_item* items);
KV_API int16_t KV_CALL cnc_wrpm_item(uint16_t handle, int16_t first, int16_t selector,
                                     int16_t count, const kv_pm_item* items);

/* ---- Interference check data ---- */

/* Interference check sets (cnc_rdintchk, cnc_wrintchk): type -1 holds every value of each set
   (6 on "MM", 8 on "TT"), another type one value per set; the values run on past the record
   for as many sets as the length covers. */
typedef struct kv_interference {
  int16_t first;      /* +0 */
  int16_t type;       /* +2 */
  int16_t last;       /* +4 */
  int16_t unused;     /* +6 */
  int32_t values[8];  /* +8 */
} kv_interference;    /* 40 bytes */
/* The two words of cnc_rdinterference. */
typedef struct kv_interference_answer {
  uint16_t words[2];
} kv_interference_answer;

KV_API int16_t KV_CALL cnc_rdintchk(uint16_t handle, int16_t first, int16_t type, int16_t last,
                                    int16_t length, kv_interference* record);
KV_API int16_t KV_CALL cnc_wrintchk(uint16_t handle, int16_t length, kv_interference* record);
KV_API int16_t KV_CALL cnc_rdintinfo(uint16_t handle, uint16_t* sets);
KV_API int16_t KV_CALL cnc_rdinterference(uint16_t handle, kv_interference_answer* answer);

/* ---- Cutting-condition selection ---- */

/* A parameter record of a condition set (number, axis 0xff for all, data type 3, values). */
typedef struct kv_cd_param {
  uint16_t number;
  uint8_t axis;
  uint8_t type;
  int32_t values[8];
} kv_cd_param; /* 36 bytes */
/* The values of a condition set; a field is written only when its mask bit is set. */
typedef struct kv_cutting_values {
  int32_t values1[8]; /* +0x00 mask 0x001 */
  int32_t value2;     /* +0x20 mask 0x002 */
  int32_t values3[8]; /* +0x24 mask 0x004 */
  int32_t values4[8]; /* +0x44 mask 0x008 */
  uint8_t value5;     /* +0x64 mask 0x010 */
  uint8_t pad[3];
  int32_t values6[8]; /* +0x68 mask 0x020 */
  int16_t values7[8]; /* +0x88 mask 0x040 */
  int32_t values8[8]; /* +0x98 mask 0x080 */
  int32_t values9[8]; /* +0xb8 mask 0x100 */
} kv_cutting_values;  /* 216 bytes */
/* cnc_rdcdslctprm */
typedef struct kv_cutting_conditions {
  kv_cutting_values values;
  kv_cd_param record_a; /* +0xd8 mask 0x200 */
  kv_cd_param record_b; /* +0xfc mask 0x400 */
} kv_cutting_conditions; /* 288 bytes */
/* cnc_rdcdslctprmm: the parameter records in 260-byte slots. */
typedef struct kv_cutting_conditions_m {
  kv_cutting_values values;
  uint8_t reserved[0x64c - 0xd8];
  kv_cd_param record_a; /* +0x64c */
  uint8_t slot_a[224];
  kv_cd_param record_b; /* +0x750 */
  uint8_t slot_b[224];
} kv_cutting_conditions_m; /* 0x854 bytes */

KV_API int16_t KV_CALL cnc_rdcdslctprm(uint16_t handle, int16_t type, int16_t* mask,
                                       kv_cutting_conditions* record);
KV_API int16_t KV_CALL cnc_rdcdslctprmm(uint16_t handle, int16_t type, int16_t* mask,
                                        kv_cutting_conditions_m* record);
KV_API int16_t KV_CALL cnc_cdautoset(uint16_t handle, int16_t function, int16_t set);

/* ---- NC programs: transfers ----
 * Download, verify, upload, DNC and the program transfer ring. Program text is single-byte
 * characters, "%" opening and closing a program and LF ending a block, passed unchanged. */

/* -- Download, verify and the free-slot count -- */
/* A download registers the program text sent between cnc_dwnstart and cnc_dwnend (or
 * cnc_dwnend2) in the CNC; a verify compares the text sent between cnc_vrfstart (or
 * cnc_vrfstart4) and cnc_vrfend (cnc_vrfend4) with the program the CNC holds. Each data call puts
 * one record of 1 to 256 bytes (the download ring's slot size) into the ring, unchanged:
 * cnc_download and cnc_verify wait while the ring is full, cnc_cdownload and cnc_cverify answer
 * 10 then. An answer the CNC gives early (an error) is answered by every further data call and
 * by the end call, which always closes the transfer. 13 when the CNC stops taking the text or
 * does not answer within the time-out. */

/* cnc_buff: the free slots of the download ring. */
typedef struct kv_free_slots {
  int16_t reserved[2]; /* +0 not written */
  int16_t free_slots;  /* +4 */
} kv_free_slots;       /* 6 bytes */

KV_API int16_t KV_CALL cnc_dwnstart(uint16_t handle);
KV_API int16_t KV_CALL cnc_download(uint16_t handle, const char* data, int16_t length);
KV_API int16_t KV_CALL cnc_cdownload(uint16_t handle, const char* data, int16_t length);
KV_API int16_t KV_CALL cnc_dwnend(uint16_t handle);
/* The end text may be null (or empty): the record blank LF "%" blank LF "%" then. */
KV_API int16_t KV_CALL cnc_dwnend2(uint16_t handle, const char* text);
KV_API int16_t KV_CALL cnc_vrfstart(uint16_t handle);
KV_API int16_t KV_CALL cnc_verify(uint16_t handle, const char* data, int16_t length);
KV_API int16_t KV_CALL cnc_cverify(uint16_t handle, const char* data, int16_t length);
KV_API int16_t KV_CALL cnc_vrfend(uint16_t handle);
/* The name is not used and may be null. */
KV_API int16_t KV_CALL cnc_vrfstart4(uint16_t handle, const char* name);
/* *length bytes in records of at most 256; when the ring fills, *length becomes the bytes
 * taken. */
KV_API int16_t KV_CALL cnc_verify4(uint16_t handle, int32_t* length, const char* data);
KV_API int16_t KV_CALL cnc_vrfend4(uint16_t handle);
KV_API int16_t KV_CALL cnc_buff(uint16_t handle, kv_free_slots* buf);

/* -- Upload --
 * cnc_upstart (16-bit numbers; 1 on a CNC with 8-digit numbers) or cnc_upstarto8 names the
 * program (0: the program the CNC keeps as 10000, or 100000000); each cnc_upload or
 * cnc_cupload delivers the next piece of its text, "%" LF first, into data[] and ends at the
 * closing "%" (0 bytes after it); cnc_upend closes the upload. 7: the program is protected;
 * -1: an upload is open, or alarms of types 1 or 2 are present; 10: the CNC has sent nothing yet
 * (call again); 13: the CNC did not answer in time. */
#define KV_UPLOAD_TEXT 256

/* One data step's record. *length gives the room of data[] (1 to 65531; an application may
 * declare a larger text area) and becomes the bytes delivered; no NUL is added. */
typedef struct kv_upload {
  uint16_t unused[2]; /* not written */
  char data[KV_UPLOAD_TEXT];
} kv_upload;

KV_API int16_t KV_CALL cnc_upstart(uint16_t handle, int16_t number);
KV_API int16_t KV_CALL cnc_upstarto8(uint16_t handle, int32_t number);
KV_API int16_t KV_CALL cnc_upload(uint16_t handle, kv_upload* buffer, uint16_t* length);
KV_API int16_t KV_CALL cnc_cupload(uint16_t handle, kv_upload* buffer, uint16_t* length);
KV_API int16_t KV_CALL cnc_upend(uint16_t handle);

/* -- DNC and DNC2 --
 * The CNC runs program text that the application feeds while it runs. DNC: cnc_dncstart opens
 * the feed, cnc_dnc (waits for room) and cnc_cdnc (answers 10 without room) write text, and
 * cnc_dncend closes the feed once the CNC has finished with it. DNC2: the CNC asks for a program
 * by name; cnc_dncstart2 answers the request (the name into a buffer of KV_DNC2_NAME bytes, not
 * NUL-terminated at 16 characters), cnc_dnc2 writes as much as fits (*length becomes the bytes
 * written) and cnc_dncend2 ends the feed with an end code. A CNC offers one of the two protocols
 * and answers the other with 9. cnc_rddncfname reads the DNC file name into a buffer of
 * KV_DNC_FILE_NAME bytes (NUL-terminated); cnc_wrdncfname sets it (at most 64 characters). */
#define KV_DNC2_NAME 16     /* bytes cnc_dncstart2 writes at most */
#define KV_DNC_FILE_NAME 65 /* bytes cnc_rddncfname writes at most, the NUL included */

/* The DNC2 state, as cnc_rddncdgndt reads it. */
typedef struct kv_dnc2_diagnosis {
  uint16_t request;     /* the CNC's request word: 1 while it asks for a program, or the end code */
  int16_t state;        /* the CNC's state; negative: the CNC has stopped the feed */
  char name[16];        /* the program the CNC asked for (NUL-terminated when shorter) */
  uint16_t cnc_index;   /* the ring's read index (the CNC's) */
  uint16_t pc_index;    /* the ring's write index (the PC's) */
  uint16_t empty_count; /* times a write found the ring empty after data were sent */
  uint16_t reserved;    /* not written */
  uint32_t bytes_sent;  /* bytes written since cnc_dncstart2 */
} kv_dnc2_diagnosis;

/* The program running in DNC operation, as cnc_dncprgname reads it. */
typedef struct kv_dnc_program {
  char name[36];  /* NUL-terminated */
  int32_t number; /* the program's number */
} kv_dnc_program;

KV_API int16_t KV_CALL cnc_dncstart(uint16_t handle);
KV_API int16_t KV_CALL cnc_dnc(uint16_t handle, const char* data, int16_t length);
KV_API int16_t KV_CALL cnc_cdnc(uint16_t handle, const char* data, int16_t length);
KV_API int16_t KV_CALL cnc_dncend(uint16_t handle);
KV_API int16_t KV_CALL cnc_dncstart2(uint16_t handle, char* name);
KV_API int16_t KV_CALL cnc_dnc2(uint16_t handle, int32_t* length, const char* data);
KV_API int16_t KV_CALL cnc_dncend2(uint16_t handle, int16_t end_code);
KV_API int16_t KV_CALL cnc_rddncdgndt(uint16_t handle, kv_dnc2_diagnosis* diagnosis);
KV_API int16_t KV_CALL cnc_dncprgname(uint16_t handle, kv_dnc_program* program);
KV_API int16_t KV_CALL cnc_rddncfname(uint16_t handle, char* name);
KV_API int16_t KV_CALL cnc_wrdncfname(uint16_t handle, const char* name);

/* -- The program transfer ring -- */

/* The transfer ring's header as the CNC keeps it: its first 36 bytes (cb_transinfo). */
typedef struct kv_transfer_info {
  uint32_t buffer_size;  /* +0  bytes in the data buffer */
  uint32_t reserved_4;   /* +4 */
  uint16_t mode;         /* +8  16 ready for a download, 32 for an upload, 0 idle */
  uint16_t reserved_10;  /* +10 */
  uint32_t value1;       /* +12 the first value cb_upstart returns */
  uint16_t value2;       /* +16 the second value cb_upstart returns */
  uint16_t reserved_18;  /* +18 */
  uint32_t write_index;  /* +20 the PC's in a download, the CNC's in an upload */
  uint32_t read_index;   /* +24 the CNC's in a download, the PC's in an upload */
  uint32_t written;      /* +28 bytes written so far in a download */
  uint16_t error;        /* +32 the CNC's error code; nonzero stops the data steps */
  uint16_t writer_busy;  /* +34 1 while the writer updates its index */
} kv_transfer_info;      /* 36 bytes */

KV_API int16_t KV_CALL cb_dwnstart(uint16_t handle, int16_t argument, int32_t length);
KV_API int16_t KV_CALL cb_download(uint16_t handle, int32_t* length, const char* data);
KV_API int16_t KV_CALL cb_dwnend(uint16_t handle);
KV_API int16_t KV_CALL cb_upstart(uint16_t handle, uint32_t* value1, uint16_t* value2);
KV_API int16_t KV_CALL cb_upload(uint16_t handle, int32_t* length, char* buffer);
KV_API int16_t KV_CALL cb_upend(uint16_t handle);
KV_API int16_t KV_CALL cb_transinfo(uint16_t handle, kv_transfer_info* info);

/* -- Typed download and the offset text -- */
/* A typed download sends CNC data of one data type as NC text through the download ring:
 * type 0 an NC program (registered under its "O" number), -32768 a verify, -32767 the MDI
 * program, 18 fixture offsets (the library itself sets the offsets that G10 L21 P blocks name),
 * any other type the CNC's data of that type. A data call puts *length bytes in records of at
 * most 256 bytes as far as the ring takes them and sets *length to the bytes taken (fixture
 * offsets: whole lines per call, *length left as it is). The end closes the text with "%" LF
 * "%" and answers the CNC's final status; 13 when the CNC stops taking the text or does not
 * answer within the time-out (the download is closed all the same). A typed download and the
 * download, verify and MDI-program transfers exclude each other on a path. */
KV_API int16_t KV_CALL cnc_dwnstart3(uint16_t handle, int16_t type);
/* For type 0 the program `number` (-1: none) replaces a program the CNC is running when CNC
 * parameter 3201 bit 2 asks for it (the running program is deleted first; 13 when it cannot
 * be), and cnc_dwnend3m(handle, 1) selects it as the main program. */
KV_API int16_t KV_CALL cnc_dwnstart3m(uint16_t handle, int16_t type, int32_t number);
/* The name is not used and may be null. */
KV_API int16_t KV_CALL cnc_dwnstart4(uint16_t handle, int16_t type, const char* name);
KV_API int16_t KV_CALL cnc_download3(uint16_t handle, int32_t* length, const char* data);
KV_API int16_t KV_CALL cnc_download3m(uint16_t handle, int32_t* length, const char* data);
KV_API int16_t KV_CALL cnc_download4(uint16_t handle, int32_t* length, const char* data);
KV_API int16_t KV_CALL cnc_dwnend3(uint16_t handle);
/* select 1: the program of cnc_dwnstart3m selected as the main program once the download
 * answered 0; a refused selection answers its code, the program registered all the same. */
KV_API int16_t KV_CALL cnc_dwnend3m(uint16_t handle, int16_t select);
KV_API int16_t KV_CALL cnc_dwnend4(uint16_t handle);

/* -- Upload of CNC data as NC text --
 * CNC data of a type as NC text: type 0 the programs from the start to the end number, 18 the
 * fixture offsets (not on a lathe), other types the CNC's data of that type. cnc_upstart3 opens
 * (cnc_upstart4 names one program, "O" and its number); each cnc_upload3 delivers the next text
 * into buffer, *length in: its room (at least one record of the CNC's upload ring, 256 bytes on
 * the presets), out: the characters delivered; -2 once the text is over; cnc_upend3 closes.
 * -1: a data upload or an upload is open, or this thread holds the upload lock; 10: the CNC has
 * sent nothing yet (call again); 13: the CNC did not answer in time. */
KV_API int16_t KV_CALL cnc_upstart3(uint16_t handle, int16_t type, int32_t start, int32_t end);
KV_API int16_t KV_CALL cnc_upstart4(uint16_t handle, int16_t type, const char* name);
KV_API int16_t KV_CALL cnc_upload3(uint16_t handle, int32_t* length, char* buffer);
KV_API int16_t KV_CALL cnc_upload4(uint16_t handle, int32_t* length, char* buffer);
KV_API int16_t KV_CALL cnc_upend3(uint16_t handle);
KV_API int16_t KV_CALL cnc_upend4(uint16_t handle);

/* ---- NC programs: the program store ----
 * The CNC's programs: the directory, delete, rename and selection, text lines and word search,
 * program locks, the MDI program and the program counts. */

/* -- The program directory --
 * The programs the CNC holds and the program memory left. cnc_rdprogdir (4-digit numbers) and
 * cnc_rdprogdiro8 write the directory as NC text closed by "%" (not NUL-terminated): type 0
 * "O<number>" per program, type 1 "%", LF, then "O<number><comment>" and LF per program, type 2
 * "O<number><comment><size in characters>". cnc_rdproginfo type 0 fills a kv_prog_info, type 1
 * writes the same four values as text. The record readers fill one record per program from the
 * lowest number not below *first (cnc_rdprogdir4: from the position-th program, 1 the lowest);
 * *count gives the records wanted and becomes the records written, *first the number of the
 * first one. Type 0 gives numbers only, type 1 adds the comment, type 2 the length and time. */
#define KV_PROG_COMMENT 52      /* comment bytes of the directory records */
#define KV_PROG_TIME_COMMENT 51 /* comment bytes of kv_prog_dir_time */
#define KV_PROG_TIME_TEXT 13    /* time text bytes of kv_prog_dir_time */

typedef struct kv_prog_dir2 {
  int16_t number;                /* +0 */
  uint16_t unused;               /* +2 not written */
  int32_t length;                /* +4 characters (type 2), else 0 */
  char comment[KV_PROG_COMMENT]; /* +8 "(...)", NUL-terminated; empty for type 0 */
} kv_prog_dir2;                  /* 60 bytes */

typedef struct kv_prog_dir2o8 {
  int32_t number;                /* +0 */
  int32_t length;                /* +4 */
  char comment[KV_PROG_COMMENT]; /* +8 */
} kv_prog_dir2o8;                /* 60 bytes */

/* A time; a time not known reads year 0, month 1, day 1, 00:00:00. */
typedef struct kv_prog_date_time {
  int16_t year;
  int16_t month;
  int16_t day;
  int16_t hour;
  int16_t minute;
  int16_t second;
} kv_prog_date_time; /* 12 bytes */

typedef struct kv_prog_dir3 {
  int32_t number;                 /* +0 */
  int32_t length;                 /* +4 characters (type 2), else 0 */
  int32_t reserved;               /* +8 always 0 */
  char comment[KV_PROG_COMMENT];  /* +12 */
  kv_prog_date_time modified;     /* +64 the last change (type 2, when the CNC keeps it) */
  kv_prog_date_time unknown_time; /* +76 always the default */
} kv_prog_dir3;                   /* 88 bytes */

/* The comment and the time stamp "(hhhHmmMssS)" of a program's first line (cnc_rdprgdirtime). */
typedef struct kv_prog_dir_time {
  int32_t number;                     /* +0 */
  char comment[KV_PROG_TIME_COMMENT]; /* +4 NUL-terminated */
  char time[KV_PROG_TIME_TEXT];       /* +55 NUL-terminated; "()" without a time stamp */
} kv_prog_dir_time;                   /* 68 bytes */

typedef struct kv_prog_info {
  uint16_t registered;  /* +0 programs */
  uint16_t free_slots;  /* +2 programs that can still be registered */
  uint32_t used;        /* +4 characters of program memory in use */
  uint32_t free_memory; /* +8 characters free */
} kv_prog_info;         /* 12 bytes */

KV_API int16_t KV_CALL cnc_rdprogdir(uint16_t handle, int16_t type, uint16_t first, uint16_t last,
                                     uint16_t length, char* text);
KV_API int16_t KV_CALL cnc_rdprogdiro8(uint16_t handle, int16_t type, int32_t first, int32_t last,
                                       uint16_t length, char* text);
KV_API int16_t KV_CALL cnc_rdproginfo(uint16_t handle, int16_t type, int16_t length, void* buffer);
KV_API int16_t KV_CALL cnc_rdprogdir2(uint16_t handle, int16_t type, int16_t* first, int16_t* count,
                                      kv_prog_dir2* records);
KV_API int16_t KV_CALL cnc_rdprogdir2o8(uint16_t handle, int16_t type, int32_t* first,
                                        int16_t* count, kv_prog_dir2o8* records);
KV_API int16_t KV_CALL cnc_rdprogdir3(uint16_t handle, int16_t type, int32_t* first, int16_t* count,
                                      kv_prog_dir3* records);
KV_API int16_t KV_CALL cnc_rdprogdir4(uint16_t handle, int16_t type, int32_t position,
                                      int16_t* count, kv_prog_dir3* records);
KV_API int16_t KV_CALL cnc_rdprgdirtime(uint16_t handle, int32_t* first, int16_t* count,
                                        kv_prog_dir_time* records);

/* -- Program delete, rename and selection -- */
KV_API int16_t KV_CALL cnc_delall(uint16_t handle);
KV_API int16_t KV_CALL cnc_delete(uint16_t handle, uint16_t number);
KV_API int16_t KV_CALL cnc_deleteo8(uint16_t handle, int32_t number);
KV_API int16_t KV_CALL cnc_delrange(uint16_t handle, int32_t first, int32_t last);
KV_API int16_t KV_CALL cnc_renameprog(uint16_t handle, int32_t old_number, int32_t new_number);
KV_API int16_t KV_CALL cnc_search(uint16_t handle, int16_t number);
KV_API int16_t KV_CALL cnc_searcho8(uint16_t handle, int32_t number);
KV_API int16_t KV_CALL cnc_rewind(uint16_t handle);

/* -- Program text lines, word search, condense and merge -- */
/* Lines of a program's text: `lines` in: lines wanted, out: lines read ("%" counts as a line
 * end); `length` in: the buffer's size, out: characters read (only these are valid).
 * cnc_rdprogdata reads the MDI program for number -1. cnc_wrprogline writes 1 to 200
 * characters as line `line`; cnc_searchword starts the CNC's search of a NUL-terminated word
 * of 1 to 34 characters, whose result cnc_searchresult fetches once. */
KV_API int16_t KV_CALL cnc_rdprogline(uint16_t handle, int32_t number, int32_t first,
                                      char* buffer, uint32_t* lines, uint32_t* length);
KV_API int16_t KV_CALL cnc_rdprogline2(uint16_t handle, int32_t number, int32_t first,
                                       char* buffer, uint32_t* lines, uint32_t* length);
KV_API int16_t KV_CALL cnc_rdprogdata(uint16_t handle, int32_t number, int32_t first,
                                      char* buffer, uint32_t* lines, uint32_t* length);
KV_API int16_t KV_CALL cnc_wrprogline(uint16_t handle, int32_t number, int32_t line,
                                      const char* text, uint32_t length);
KV_API int16_t KV_CALL cnc_delprogline(uint16_t handle, int32_t number, int32_t first,
                                       int32_t count);
KV_API int16_t KV_CALL cnc_searchword(uint16_t handle, int32_t number, int32_t line,
                                      int16_t option1, int16_t option2, int32_t option3,
                                      const char* word);
KV_API int16_t KV_CALL cnc_searchword2(uint16_t handle, int32_t number, int32_t line,
                                       int16_t option1, int16_t option2, int32_t option3,
                                       const char* word);
KV_API int16_t KV_CALL cnc_searchresult(uint16_t handle, int32_t* line);
KV_API int16_t KV_CALL cnc_searchresult2(uint16_t handle, int32_t* line);
KV_API int16_t KV_CALL cnc_condense(uint16_t handle, int16_t kind, int32_t number);
KV_API int16_t KV_CALL cnc_mergeprog(uint16_t handle, int16_t mode, int32_t value1,
                                     int32_t value2, int32_t value3);


/* -- Program lock, MDI program and program counts -- */

/* Lock and unlock a program against editing on the CNC; the locked programs (in: places in the
 * array, at least the CNC's lock places; out: the numbers returned). */
KV_API int16_t KV_CALL cnc_setpglock(uint16_t handle, int32_t number);
KV_API int16_t KV_CALL cnc_resetpglock(uint16_t handle, int32_t number);
KV_API int16_t KV_CALL cnc_rdpglockstat(uint16_t handle, int32_t* count, int32_t* numbers);
/* The MDI program: written from 1 to 500 characters of text; its state word (4 not readable,
 * 1 or 5 empty, 2 or 6 holding a program). */
KV_API int16_t KV_CALL cnc_wrmdiprog(uint16_t handle, int16_t length, const char* text);
KV_API int16_t KV_CALL cnc_rdmdiprgstat(uint16_t handle, int16_t* status);
/* The registered programs by protection: never protected, protected unless the CNC lifts the
 * protection, always protected; the number of system folders. */
KV_API int16_t KV_CALL cnc_getregprgnum(uint16_t handle, int16_t* unprotected, int16_t* lifted,
                                        int16_t* locked);
KV_API int16_t KV_CALL cnc_getsysfolder_num(uint16_t handle, int16_t* folders);

/* -- Sequence-number search in program text -- */

/* Moves the execution pointer of the running program to the block of sequence number `number`
 * (the last N word of a line, comments and the lines' skipped parts left out); the CNC searches
 * itself when it can. */
KV_API int16_t KV_CALL cnc_seqsrch2(uint16_t handle, int32_t number);

/* -- Program copy -- */

/* Copies a program of the CNC under a new number (0 is the program the CNC keeps as 10000, or
 * 100000000 with 8-digit numbers); the folder form names both programs as "O" and the number. */
KV_API int16_t KV_CALL cnc_copyprog(uint16_t handle, int32_t source, int32_t destination);
KV_API int16_t KV_CALL cnc_pdf_copy(uint16_t handle, const char* source, const char* destination);

/* -- Program folder calls -- */
/* Programs named by text instead of by number: "MDI" (the MDI program) or the letter O and the
 * number in decimal ("O12"). The CNC keeps one flat program store, so any other name, a folder
 * path among them, names no program: cnc_pdf_del and cnc_pdf_rename refuse it with 5 and send
 * nothing; the other calls pass it on as program number 0. cnc_pdf_rdactpt writes the running
 * program's name into a buffer of at least KV_PDF_NAME bytes. cnc_wrpdf_attr is refused (1). */
#define KV_PDF_NAME 12         /* room of the name buffer of cnc_pdf_rdactpt */
#define KV_FOLDER_PATH 212     /* room for a folder path in kv_folder_request (not read) */
#define KV_FOLDER_NAME 36      /* name bytes of kv_folder_entry */
#define KV_FOLDER_TIME_TEXT 12 /* time text bytes of kv_folder_entry (no terminator) */

/* What cnc_rdpdf_alldir lists: from the first-th program (0 the lowest number), with the
 * detail kind 1 also the length, comment and time text. */
typedef struct kv_folder_request {
  char path[KV_FOLDER_PATH]; /* +0 not read */
  int16_t first;             /* +0xd4 index of the first entry wanted */
  int16_t reserved1;         /* +0xd6 not read */
  int16_t detail;            /* +0xd8 1: with length, comment and time text */
  int16_t reserved2;         /* +0xda not read */
} kv_folder_request;         /* 220 bytes */

/* One program of a folder listing, zeroed before it is filled. */
typedef struct kv_folder_entry {
  uint16_t kind;                  /* +0 always 0 */
  int16_t year;                   /* +2 the last change (year 0, month 1, day 1, 0:00 unknown) */
  int16_t month;                  /* +4 */
  int16_t day;                    /* +6 */
  int16_t hour;                   /* +8 */
  int16_t minute;                 /* +10 */
  uint8_t reserved1[8];           /* +12 0 */
  int32_t length;                 /* +20 characters (detail 1) */
  uint8_t reserved2[4];           /* +24 0 */
  char name[KV_FOLDER_NAME];      /* +28 "O" and the number, NUL-terminated */
  char comment[KV_PROG_COMMENT];  /* +64 the directory comment (detail 1) */
  char time[KV_FOLDER_TIME_TEXT]; /* +116 "(hhhHmmMssS)" of the first line, no NUL (detail 1) */
} kv_folder_entry;                /* 128 bytes */

KV_API int16_t KV_CALL cnc_pdf_slctmain(uint16_t handle, const char* name);
KV_API int16_t KV_CALL cnc_pdf_del(uint16_t handle, const char* name);
KV_API int16_t KV_CALL cnc_pdf_rename(uint16_t handle, const char* old_name, const char* new_name);
KV_API int16_t KV_CALL cnc_rdpdf_line(uint16_t handle, const char* name, int32_t first,
                                      char* buffer, uint32_t* lines, uint32_t* length);
KV_API int16_t KV_CALL cnc_wrpdf_line(uint16_t handle, const char* name, int32_t line,
                                      const char* text, uint32_t length);
KV_API int16_t KV_CALL cnc_pdf_delline(uint16_t handle, const char* name, int32_t first,
                                       int32_t count);
KV_API int16_t KV_CALL cnc_pdf_searchword(uint16_t handle, const char* name, int32_t line,
                                          int32_t option1, int32_t option2, int32_t option3,
                                          const char* word);
KV_API int16_t KV_CALL cnc_pdf_searchresult(uint16_t handle, int32_t* line);
KV_API int16_t KV_CALL cnc_pdf_cond(uint16_t handle, const char* name);
KV_API int16_t KV_CALL cnc_pdf_rdactpt(uint16_t handle, char* name, int32_t* position);
KV_API int16_t KV_CALL cnc_pdf_wractpt(uint16_t handle, const char* name, int16_t value,
                                       int32_t* position);
/* `entries` in: entries wanted (the room of the array), out: entries written. */
KV_API int16_t KV_CALL cnc_rdpdf_alldir(uint16_t handle, int16_t* entries,
                                        const kv_folder_request* request, kv_folder_entry* list);
KV_API int16_t KV_CALL cnc_wrpdf_attr(uint16_t handle, const char* name, const void* attributes);

/* ---- Data server and Ethernet board ---- */

/* -- Word search and Ethernet board -- */

/* A word of up to KV_SEARCH_WORD_MAX characters for ds_searchword. */
#define KV_SEARCH_WORD_MAX 14

/* A settings group of types 1 to 3 of the Ethernet board. */
typedef struct kv_etb_group {
  uint16_t word;   /* +0 (record +2) */
  char text1[16];  /* +2 */
  char text2[32];  /* +0x12 */
  char text3[32];  /* +0x32 */
  char text4[128]; /* +0x52 */
} kv_etb_group;    /* 210 bytes */

/* The status of the Ethernet board (type 5, read only). */
typedef struct kv_etb_status {
  char text[13];     /* +0 (record +2) */
  uint8_t unused;    /* +0xd not written */
  uint16_t channels; /* +0xe transfer channels */
  uint16_t flag;     /* +0x10 2 when the board's flag word is nonzero, else 0 */
  uint16_t messages; /* +0x12 number of error messages */
} kv_etb_status;     /* 20 bytes */

/* A group of the Ethernet board's settings or status, by type 0 to 5. Every text holds at most
 * its room less one and ends in a NUL. */
typedef struct kv_etb_param {
  int16_t type; /* +0 */
  union {
    struct {
      char text[3][16];
    } type0;            /* +2 three texts */
    kv_etb_group group; /* +2 types 1, 2, 3 */
    struct {
      char text1[32];
      char text2[32];
      char text3[128];
    } type4;              /* +2 */
    kv_etb_status status; /* +2 type 5 */
  } u;
} kv_etb_param; /* 212 bytes */

#define KV_ETB_MESSAGE_LINES 10

/* One error message of the Ethernet board: a title and ten lines. */
typedef struct kv_etb_errmsg {
  char title[33];                       /* +0 at most 32 characters */
  char lines[KV_ETB_MESSAGE_LINES][39]; /* +33 at most 38 characters each */
} kv_etb_errmsg;                        /* 423 bytes */

KV_API int16_t KV_CALL ds_searchword(uint16_t handle, const char* word);
KV_API int16_t KV_CALL ds_searchresult(uint16_t handle);
KV_API int16_t KV_CALL etb_rdparam(uint16_t handle, int16_t type, kv_etb_param* param);
KV_API int16_t KV_CALL etb_wrparam(uint16_t handle, const kv_etb_param* param);
KV_API int16_t KV_CALL etb_rderrmsg(uint16_t handle, int16_t number, kv_etb_errmsg* message);

/* -- Data-server host-file transfer --
 * ds_rdfile copies a file of the data server's disk into a new PC file (an existing PC file is
 * refused with 5 and left untouched); ds_wrfile copies an existing PC file to the disk. The PC
 * path is used as given; a null or empty one answers 5 with detail 1 and sends nothing. A
 * transfer that fails part-way leaves what ds_rdfile received in its PC file. ds_rdmntinfo
 * reads the header of transfer channel 1 to 8 (3 for a channel the data server lacks). */
typedef struct kv_mnt_info {
  int16_t word;         /* +0 the data server's word of the channel (not interpreted) */
  uint8_t reserved[2];  /* +2 not written */
  uint32_t total;       /* +4 bytes of the file the data server is sending */
  uint16_t read_index;  /* +8 ring read index (the PC's) */
  uint16_t write_index; /* +10 ring write index (the data server's) */
} kv_mnt_info;          /* 12 bytes */

KV_API int16_t KV_CALL ds_rdfile(uint16_t handle, const char* name, const char* host_path);
KV_API int16_t KV_CALL ds_wrfile(uint16_t handle, const char* host_path, const char* name);
KV_API int16_t KV_CALL ds_rdmntinfo(uint16_t handle, int16_t channel, kv_mnt_info* info);

/* -- Data-server commands -- */
/* File copies between the host computer and the data server's disk, the disk's files and
 * directories, its listings, the host's directory and the names the CNC uses for DNC operation
 * and M198. The copies and deletions (ds_gethostfile, ds_puthddfile, ds_delhddfile,
 * ds_copyhddfile, ds_mgethostfile, ds_mputhddfile, ds_lgethostfile, ds_lputhddfile,
 * ds_ldelhddfile) return 0 once started and hold the data server until ds_rdresult (-1 while it
 * runs) takes the result or ds_cancel stops it. A command that does not end within the CNC
 * time-out answers 13 and holds the data server until ds_cancel. Names may be null (empty);
 * host names keep at most 255 characters, disk names 63. The time limits are in seconds (0 or
 * less: none); when one runs out the command is asked to stop and its final answer awaited. */
#define KV_HDD_INFO_TEXT 32 /* text bytes of kv_hdd_info */
#define KV_HDD_NAME 64      /* name bytes of kv_hdd_dir_entry */
#define KV_HDD_TEXT2 80     /* second text bytes of kv_hdd_dir_entry */
#define KV_HDD_TEXT3 16     /* third text bytes of kv_hdd_dir_entry */
#define KV_HOST_NAME 128    /* bytes of kv_host_dir_entry */
#define KV_DS_DISK_FILE 32  /* room of the texts of ds_rddnchddfile and ds_rdm198hdddir */
#define KV_DS_HOST_FILE 256 /* room of the text of ds_rddnchostfile */
#define KV_DS_ENTRIES 32    /* directory entries one call delivers at most */

/* The disk information as the data server gives it. */
typedef struct kv_hdd_info {
  uint32_t total;              /* +0 */
  uint32_t second;             /* +4 */
  uint32_t third;              /* +8 */
  char text[KV_HDD_INFO_TEXT]; /* +12 NUL-terminated */
} kv_hdd_info;                 /* 44 bytes */

/* One entry of a disk directory; the values are the data server's. */
typedef struct kv_hdd_dir_entry {
  char name[KV_HDD_NAME];   /* +0 NUL-terminated; empty ends the list */
  char text2[KV_HDD_TEXT2]; /* +64 NUL-terminated */
  uint16_t value16;         /* +144 */
  uint8_t reserved[2];      /* +146 not written */
  uint32_t value32;         /* +148 */
  char text3[KV_HDD_TEXT3]; /* +152 NUL-terminated */
} kv_hdd_dir_entry;         /* 168 bytes */

/* One entry of the host's directory. */
typedef struct kv_host_dir_entry {
  char name[KV_HOST_NAME]; /* NUL-terminated */
} kv_host_dir_entry;       /* 128 bytes */

KV_API int16_t KV_CALL ds_gethostfile(uint16_t handle, const char* host_name,
                                      const char* disk_name);
KV_API int16_t KV_CALL ds_puthddfile(uint16_t handle, const char* host_name,
                                     const char* disk_name);
KV_API int16_t KV_CALL ds_delhddfile(uint16_t handle, const char* disk_name);
KV_API int16_t KV_CALL ds_copyhddfile(uint16_t handle, const char* source,
                                      const char* destination);
KV_API int16_t KV_CALL ds_mgethostfile(uint16_t handle, const char* host_name);
KV_API int16_t KV_CALL ds_mputhddfile(uint16_t handle, const char* disk_name);
KV_API int16_t KV_CALL ds_lgethostfile(uint16_t handle, const char* host_name);
KV_API int16_t KV_CALL ds_lputhddfile(uint16_t handle, const char* disk_name);
KV_API int16_t KV_CALL ds_ldelhddfile(uint16_t handle, const char* disk_name);
KV_API int16_t KV_CALL ds_renhddfile(uint16_t handle, const char* old_name, const char* new_name);
KV_API int16_t KV_CALL ds_formathdd(uint16_t handle);
KV_API int16_t KV_CALL ds_checkhdd(uint16_t handle);
KV_API int16_t KV_CALL ds_makehdddir(uint16_t handle, const char* directory);
KV_API int16_t KV_CALL ds_chghdddir(uint16_t handle, const char* directory);
KV_API int16_t KV_CALL ds_delhdddir(uint16_t handle, const char* directory);
KV_API int16_t KV_CALL ds_wrdnchddfile(uint16_t handle, const char* disk_name);
KV_API int16_t KV_CALL ds_wrdnchostfile(uint16_t handle, const char* host_name);
KV_API int16_t KV_CALL ds_wrm198hdddir(uint16_t handle);
KV_API int16_t KV_CALL ds_wrm198host(uint16_t handle);
KV_API int16_t KV_CALL ds_wrhostno(uint16_t handle, int16_t number);
KV_API int16_t KV_CALL ds_rdhddinfo(uint16_t handle, kv_hdd_info* info);
/* `count` in: entries wanted, 1 to KV_DS_ENTRIES; out: entries delivered. A null directory
 * lists the current one, from entry `first`. */
KV_API int16_t KV_CALL ds_rdhdddir(uint16_t handle, const char* directory, int32_t first,
                                   int16_t* count, kv_hdd_dir_entry* entries);
KV_API int16_t KV_CALL ds_rdhostinfo(uint16_t handle, int32_t* entries, int32_t seconds);
/* `kind` 0 the names, 1 with details; `count` as for ds_rdhdddir. */
KV_API int16_t KV_CALL ds_rdhostdir(uint16_t handle, int16_t kind, int32_t first, int16_t* count,
                                    kv_host_dir_entry* list, int32_t seconds);
KV_API int16_t KV_CALL ds_rdhostdir2(uint16_t handle, int16_t kind, int32_t first,
                                     int16_t* count, int32_t* total, kv_host_dir_entry* list,
                                     int32_t seconds);
KV_API int16_t KV_CALL ds_delhostfile(uint16_t handle, const char* host_name, int32_t seconds);
KV_API int16_t KV_CALL ds_rdhostno(uint16_t handle, int16_t* number);
KV_API int16_t KV_CALL ds_rddnchddfile(uint16_t handle, char* name);
KV_API int16_t KV_CALL ds_rddnchostfile(uint16_t handle, int16_t* number, char* name);
KV_API int16_t KV_CALL ds_rdm198hdddir(uint16_t handle, char* directory);
KV_API int16_t KV_CALL ds_rdm198host(uint16_t handle, int16_t* number);
KV_API int16_t KV_CALL ds_rdresult(uint16_t handle);
KV_API int16_t KV_CALL ds_cancel(uint16_t handle);

/* -- CNC-file requests and data-server mode -- */

/* The CNC reads a file of the data server's disk into its program memory: by name (file_number
 * 0; at most 63 characters are sent) or by number; ds_rdncfile2 takes "O" and the program
 * number's digits. ds_wrncfile writes program `number` onto the disk, `argument` passed on to
 * the CNC. Each call lasts until the CNC has ended the transfer. */
KV_API int16_t KV_CALL ds_rdncfile(uint16_t handle, int16_t file_number, const char* name);
KV_API int16_t KV_CALL ds_rdncfile2(uint16_t handle, const char* name);
KV_API int16_t KV_CALL ds_wrncfile(uint16_t handle, int16_t argument, int32_t number);
/* The data server's mode, 0 to 2 (-1 with the result -6 when the CNC shows none). */
KV_API int16_t KV_CALL ds_rdmode(uint16_t handle, int16_t* mode);
KV_API int16_t KV_CALL ds_wrmode(uint16_t handle, int16_t mode);

/* -- Data-server channel -- */
/* The commands of the data server as the cnc_dtsv* calls give them, for the CNC's own data
 * server (board 0) or one on an option board. cnc_dtsvftpget and cnc_dtsvftpput return 0 once
 * the FTP command has started and hold the data server until cnc_dtsvftpstat reports its end
 * (-1 while it runs); meanwhile the other commands answer -1. A command that the data server
 * does not end within the CNC time-out answers 13 and also holds it until cnc_dtsvftpstat
 * finds it ended. 14 is a data-server error, its number the first detail word (499: the data
 * server refuses commands now). Host names are cut at 256 bytes and data-server names at 16,
 * without a NUL then. */

#define KV_DTSV_DIR_ENTRIES 32
#define KV_DTSV_DIR_ENTRY 100

/* The data server's directory listing: entries as the data server wrote them. */
typedef struct kv_dtsv_dir {
  uint32_t first;                                       /* +0 the data server's first value */
  uint32_t second;                                      /* +4 its second value */
  uint16_t count;                                       /* +8 entries copied */
  uint8_t reserved[2];                                  /* +10 not written */
  char entries[KV_DTSV_DIR_ENTRIES][KV_DTSV_DIR_ENTRY]; /* +12 */
} kv_dtsv_dir;                                          /* 3212 bytes */

/* The data server's settings: seven texts, each read back with a NUL in its last byte. field3
 * is written only: cnc_dtsvrdset leaves it as it was. */
typedef struct kv_dtsv_settings {
  char field1[16];  /* +0 */
  char field2[32];  /* +16 */
  char field3[32];  /* +48 */
  char field4[128]; /* +80 */
  char field5[13];  /* +208 */
  char field6[16];  /* +221 */
  char field7[16];  /* +237 */
} kv_dtsv_settings; /* 253 bytes */

/* The header of transfer channel 1. */
typedef struct kv_dtsv_mntinfo {
  uint32_t word;        /* +0 the data server's word of the channel (not interpreted) */
  uint32_t total;       /* +4 bytes of the file the data server is sending */
  uint32_t read_index;  /* +8 ring read index (the PC's) */
  uint32_t write_index; /* +12 ring write index (the data server's) */
} kv_dtsv_mntinfo;      /* 16 bytes */

/* The buffer of cnc_dtsvrderrmsg: 480 text bytes and a NUL. */
#define KV_DTSV_MESSAGE 481

KV_API int16_t KV_CALL cnc_dtsvftpget(uint16_t handle, const char* host_name,
                                      const char* server_name);
KV_API int16_t KV_CALL cnc_dtsvftpput(uint16_t handle, const char* host_name,
                                      const char* server_name);
KV_API int16_t KV_CALL cnc_dtsvftpstat(uint16_t handle);
KV_API int16_t KV_CALL cnc_dtsvdelete(uint16_t handle, const char* server_name);
/* `count` 1 to 32 asks for entries; the data server's list ends at its first empty entry. */
KV_API int16_t KV_CALL cnc_dtsvrdpgdir(uint16_t handle, const char* name, int16_t count,
                                       kv_dtsv_dir* dir);
KV_API int16_t KV_CALL cnc_dtsvrdset(uint16_t handle, kv_dtsv_settings* settings);
KV_API int16_t KV_CALL cnc_dtsvwrset(uint16_t handle, const kv_dtsv_settings* settings);
KV_API int16_t KV_CALL cnc_dtsvhdformat(uint16_t handle);
KV_API int16_t KV_CALL cnc_dtsvchkdsk(uint16_t handle);
KV_API int16_t KV_CALL cnc_dtsvsavecram(uint16_t handle);
/* Reads `*length` bytes of the data-server block from `start` (0 to 65535), cut at its end;
 * `*length` becomes the number copied. */
KV_API int16_t KV_CALL cnc_dtsvrdcram(uint16_t handle, int32_t start, int32_t* length,
                                      void* buffer);
KV_API int16_t KV_CALL cnc_dtsvmntinfo(uint16_t handle, kv_dtsv_mntinfo* info);
/* `kind` 0 or 1; `message` holds KV_DTSV_MESSAGE bytes. */
KV_API int16_t KV_CALL cnc_dtsvrderrmsg(uint16_t handle, int16_t kind, char* message);

/* -- Data-server file transfer channels -- */
/* Files between the PC and the data server of an option board, through the channel of device
 * 11 to 17. The PC file is used as given: cnc_dtsvwrfile opens an existing one to read,
 * cnc_dtsvrdfile creates a new one (an existing file is refused) and leaves what it wrote when
 * the transfer fails. The data-server name keeps at most 63 characters. */
KV_API int16_t KV_CALL cnc_dtsvwrfile(uint16_t handle, const char* host_path, const char* name,
                                      int16_t device);
KV_API int16_t KV_CALL cnc_dtsvrdfile(uint16_t handle, const char* name, const char* host_path,
                                      int16_t device);

/* -- C-executor and FL-net SRAM -- */
/* The SRAM of the C executor and of the FL-net interface, copied byte by byte at an offset.
 * cnc_rdcexesram and cnc_wrcexesram: `length` in: the bytes wanted (1 or more); out: the bytes
 * copied, written only when the copy reached the area's last byte.
 * cnc_rdflnetsram and cnc_wrflnetsram: `type` 1 or 2; `length` in: the bytes wanted (0 or more);
 * cut to the rest of the area and written back when it reaches further. */
KV_API int16_t KV_CALL cnc_cexesramsize(uint16_t handle, int32_t* size);
KV_API int16_t KV_CALL cnc_cexesraminfo(uint16_t handle, int16_t* space, int32_t* address,
                                        int32_t* size);
KV_API int16_t KV_CALL cnc_rdcexesram(uint16_t handle, int32_t offset, void* buffer,
                                      int32_t* length);
KV_API int16_t KV_CALL cnc_wrcexesram(uint16_t handle, int32_t offset, const void* buffer,
                                      int32_t* length);
KV_API int16_t KV_CALL cnc_rdflnetsram(uint16_t handle, int16_t type, int32_t offset,
                                       int32_t* length, void* buffer);
KV_API int16_t KV_CALL cnc_wrflnetsram(uint16_t handle, int16_t type, int32_t offset,
                                       int32_t* length, const void* buffer);

/* -- Data-server program transfer and mode requests -- */

/* Programs between program memory and the data server's disk, named "O" and the digits (1 to
 * 4, 1 to 8 in 8-digit mode). The transfer runs on in the CNC: cnc_dtsvupdnstat answers -1
 * while it runs, then its result once (1 when none is waiting); a new download or upload is
 * refused with -1 until that result is taken. */
KV_API int16_t KV_CALL cnc_dtsvdownload(uint16_t handle, const char* name);
KV_API int16_t KV_CALL cnc_dtsvupload(uint16_t handle, const char* name);
KV_API int16_t KV_CALL cnc_dtsvupdnstat(uint16_t handle);
/* Stops a running transfer and answers its result (0 when it stopped as asked); a result that
 * is waiting is taken unchanged. */
KV_API int16_t KV_CALL cnc_dtsvcnclupdn(uint16_t handle);
/* The program for DNC operation from the disk; read back into a buffer of
 * KV_DTSV_PROGRAM_NAME bytes: "O" and 4 digits (8 in 8-digit mode) and a NUL. */
#define KV_DTSV_PROGRAM_NAME 9
KV_API int16_t KV_CALL cnc_dtsvsetdncpg(uint16_t handle, const char* name);
KV_API int16_t KV_CALL cnc_dtsvgetdncpg(uint16_t handle, char* name);
/* The data server's mode as the cnc_dtsv calls see it: 0 or 1. */
KV_API int16_t KV_CALL cnc_dtsvgetmode(uint16_t handle, int16_t* mode);
KV_API int16_t KV_CALL cnc_dtsvsetmode(uint16_t handle, int16_t mode);

/* ---- FROM and SRAM backup ---- */

/* -- FROM directory -- */

/* The FROM of a CNC module: its identification text and its files, each with the size of its
 * transfer stream (the 128-byte head and the file's 128 KB pages). Texts hold 8 characters and
 * a NUL; the three bytes after it are zero. At most KV_FROM_FILES files are listed. */
#define KV_FROM_TEXT 12         /* bytes of the texts of the FROM records */
#define KV_FROM_FILES 32        /* files one module's directory lists at most */
#define KV_FROM_DEVICE_FILES 128 /* room of kv_from_device_info for files */

typedef struct kv_from_file {
  char name[KV_FROM_TEXT]; /* +0 */
  int32_t size;            /* +12 bytes of the transfer stream */
} kv_from_file;            /* 16 bytes */

typedef struct kv_from_info {
  char ident[KV_FROM_TEXT];          /* +0 identification text of the module's FROM */
  int32_t count;                     /* +12 files listed */
  kv_from_file files[KV_FROM_FILES]; /* +16 the first `count` written */
} kv_from_info;                      /* 528 bytes */

typedef struct kv_from_device_file {
  char name[KV_FROM_TEXT]; /* +0 */
  int32_t size;            /* +12 bytes of the transfer stream */
  int32_t attribute;       /* +16 the CNC's attribute word */
} kv_from_device_file;     /* 20 bytes */

typedef struct kv_from_device_info {
  int32_t module;                                  /* +0 module identifier */
  char ident[KV_FROM_TEXT];                        /* +4 */
  int32_t count;                                   /* +16 files listed, at most KV_FROM_FILES */
  kv_from_device_file files[KV_FROM_DEVICE_FILES]; /* +20 the first `count` written */
} kv_from_device_info;                             /* 2580 bytes */

/* Results: 0; 1 the CNC has no backup functions; 5 the module is not present (detail 10) or the
 * CNC failed (detail: its error code); 13 another holds the backup function. */
KV_API int16_t KV_CALL cnc_rdfrominfo(uint16_t handle, int16_t module, kv_from_info* info);
/* One module (its record filled, *count 1 when it has files, a module not present answers 0
 * with *count 0), or with module -1 every module 0 to 15 that has files: `records` must then
 * have room for 16 records (16 x 2580 bytes). Error 9 of the CNC ends the walk with 5 and the
 * module in the second detail word. */
KV_API int16_t KV_CALL cnc_getfrominfo(uint16_t handle, int16_t module, int16_t* count,
                                       kv_from_device_info* records);

/* -- FROM file transfers -- */

/* A FROM file travels as a transfer stream: a 128-byte head made by the library, then the
 * file's pages of 128 KB as the module holds them; a saved stream loads back unchanged. A
 * transfer is a start, data steps of any length, and an end; the backup function stays owned
 * from the start to the end. Data steps: `length` in: room (save) or bytes given (load); out:
 * bytes moved. Results: 0; 1 no backup functions, or no open transfer of this direction; 2 a
 * length below 1 (the transfer stays open); -1 a start while a FROM or SRAM transfer is open;
 * 5 a CNC error (detail: its code), a name or module not found (detail 5 or 10), a save ended
 * early (144), a load given more than the file's size (145) or ended early (146, the missing
 * pages sent as 0xff); 13 another holds the backup function or the CNC does not answer. After a
 * failed step the transfer stays open with 5 recorded until its end. */
KV_API int16_t KV_CALL cnc_fromsvstart(uint16_t handle, int16_t module, const char* name,
                                       int32_t unused);
KV_API int16_t KV_CALL cnc_fromgetstart(uint16_t handle, int16_t module, const char* name);
/* *more: 1 while bytes of the stream remain. */
KV_API int16_t KV_CALL cnc_fromsave(uint16_t handle, int16_t* more, void* buffer, int32_t* length);
KV_API int16_t KV_CALL cnc_fromget(uint16_t handle, int16_t* more, void* buffer, int32_t* length);
KV_API int16_t KV_CALL cnc_fromsvend(uint16_t handle);
KV_API int16_t KV_CALL cnc_fromgetend(uint16_t handle);
KV_API int16_t KV_CALL cnc_fromldstart(uint16_t handle, int16_t module, int32_t unused);
KV_API int16_t KV_CALL cnc_fromputstart(uint16_t handle, int16_t module);
KV_API int16_t KV_CALL cnc_fromload(uint16_t handle, const void* buffer, int32_t* length);
KV_API int16_t KV_CALL cnc_fromput(uint16_t handle, const void* buffer, int32_t* length);
KV_API int16_t KV_CALL cnc_fromldend(uint16_t handle);
KV_API int16_t KV_CALL cnc_fromputend(uint16_t handle);
/* Deletes a FROM file; names keep at most 8 characters. */
KV_API int16_t KV_CALL cnc_fromdelete(uint16_t handle, int16_t module, const char* name,
                                      int32_t unused);
KV_API int16_t KV_CALL cnc_fromremove(uint16_t handle, int16_t module, const char* name);

/* -- SRAM backup and restore -- */
/* The CNC's battery-backed memory is divided into named areas. cnc_rdsraminfo and
 * cnc_getsraminfo list them (at most KV_SRAM_AREAS, the room of kv_sram_info: 1,860 bytes; a CNC
 * that reports more lists the first 16 and a count of 16). A start opens one area by its name
 * (compared over 8 characters); the data steps copy its image (the concatenation of its 1 to 3
 * segments) out of the CNC (cnc_srambackup, cnc_sramget, cnc_sramget2) or into it
 * (cnc_sramput, cnc_sramput2), *length bytes at most per call, *more 1 while bytes remain; an
 * end closes it, 5 when the image was not moved whole. A transfer opened for a backup or get
 * continues and ends only with the backup and get forms, one opened for a put only with the put
 * forms (1 otherwise, the transfer kept). The forms without 2, and cnc_srambkstart,
 * cnc_srambackup and cnc_srambkend, first require the CNC's backup state on the paths the
 * area's memory belongs to (13 when it is not set, or when the CNC lacks that path). An open
 * SRAM transfer holds nothing in the CNC: the handle may be freed with one open.
 * cnc_sramstatus reads the CNC's status texts from a first number on. */
#define KV_SRAM_AREAS 16       /* areas of a kv_sram_info */
#define KV_SRAM_ITEMS 6        /* description items of an area */
#define KV_SRAM_NAME 12        /* bytes of an area name field: 8 characters and a NUL */
#define KV_SRAM_ITEM 16        /* bytes of an item field: 12 characters and a NUL */
#define KV_SRAM_STATUS_TEXT 64 /* bytes of a status text: at most 63 characters and a NUL */
typedef struct kv_sram_area {
  char name[KV_SRAM_NAME];                  /* +0 the area's name */
  int32_t size;                             /* +12 bytes of the area's image */
  int16_t item_count;                       /* +16 items delivered, 0 to 6 */
  char items[KV_SRAM_ITEMS][KV_SRAM_ITEM];  /* +18 its description items */
  uint8_t reserved[2];                      /* +114 not written */
} kv_sram_area;                             /* 116 bytes */
typedef struct kv_sram_info {
  int32_t count;                     /* +0 areas delivered, 0 to 16 */
  kv_sram_area areas[KV_SRAM_AREAS]; /* +4 */
} kv_sram_info;                      /* 1860 bytes */
typedef struct kv_sram_status {
  int16_t number;                 /* +0 the status number the CNC echoes */
  char text[KV_SRAM_STATUS_TEXT]; /* +2 its text */
} kv_sram_status;                 /* 66 bytes */

KV_API int16_t KV_CALL cnc_rdsraminfo(uint16_t handle, kv_sram_info* info);
KV_API int16_t KV_CALL cnc_getsraminfo(uint16_t handle, kv_sram_info* info);
KV_API int16_t KV_CALL cnc_srambkstart(uint16_t handle, const char* name, int32_t unused);
KV_API int16_t KV_CALL cnc_sramgetstart(uint16_t handle, const char* name);
KV_API int16_t KV_CALL cnc_sramgetstart2(uint16_t handle, const char* name);
KV_API int16_t KV_CALL cnc_sramputstart(uint16_t handle, const char* name);
KV_API int16_t KV_CALL cnc_sramputstart2(uint16_t handle, const char* name);
KV_API int16_t KV_CALL cnc_srambackup(uint16_t handle, int16_t* more, void* buffer,
                                      int32_t* length);
KV_API int16_t KV_CALL cnc_sramget(uint16_t handle, int16_t* more, void* buffer,
                                   int32_t* length);
KV_API int16_t KV_CALL cnc_sramget2(uint16_t handle, int16_t* more, void* buffer,
                                    int32_t* length);
KV_API int16_t KV_CALL cnc_sramput(uint16_t handle, int16_t* more, const void* buffer,
                                   int32_t* length);
KV_API int16_t KV_CALL cnc_sramput2(uint16_t handle, int16_t* more, const void* buffer,
                                    int32_t* length);
KV_API int16_t KV_CALL cnc_srambkend(uint16_t handle);
KV_API int16_t KV_CALL cnc_sramgetend(uint16_t handle);
KV_API int16_t KV_CALL cnc_sramgetend2(uint16_t handle);
KV_API int16_t KV_CALL cnc_sramputend(uint16_t handle);
KV_API int16_t KV_CALL cnc_sramputend2(uint16_t handle);
KV_API int16_t KV_CALL cnc_sramstatus(uint16_t handle, int16_t first, int16_t* count,
                                      kv_sram_status* records);

/* ---- PMC ---- */

/* -- Keep memory, area information, title, raw memory and detail codes -- */

/* Every call of this section but pmc_rdpmcmem and pmc_wrpmcmem answers 1 when the PMC is not
 * there. On paths 2 to 4 they reach path 1's PMC; a loader path has its own.
 *
 * Keep memory: pmc_kpmsiz gives its size in bytes (6 when the PMC has none). pmc_rdkpm and
 * pmc_rdkpm2 read, pmc_wrkpm and pmc_wrkpm2 write `length` bytes from byte `start` of the keep
 * memory, one byte at a time: 6 no keep memory; 3 start at or beyond the end; 2 length 0 or the
 * bytes reaching beyond the end. Nothing is moved when a check fails. */
KV_API int16_t KV_CALL pmc_kpmsiz(uint16_t handle, uint32_t* size);
KV_API int16_t KV_CALL pmc_rdkpm(uint16_t handle, uint32_t start, void* data, uint16_t length);
KV_API int16_t KV_CALL pmc_rdkpm2(uint16_t handle, uint32_t start, void* data, uint32_t length);
KV_API int16_t KV_CALL pmc_wrkpm(uint16_t handle, uint32_t start, const void* data,
                                 uint16_t length);
KV_API int16_t KV_CALL pmc_wrkpm2(uint16_t handle, uint32_t start, const void* data,
                                  uint32_t length);

/* Area information: pmc_rdpmcinfo lists the PMC's areas of one address type (enum
 * kv_pmc_address_type) in ascending numbers, or of every type in turn for KV_PMC_ALL_TYPES; 4
 * for any other type, nothing written then. The record takes the most areas a PMC has. */
#define KV_PMC_ALL_TYPES (-1)
#define KV_PMC_MAX_AREAS 64
typedef struct kv_pmc_area_entry {
  uint8_t letter; /* the address letter, 'G', 'F', ... */
  uint8_t flags;  /* bit 7: read-only */
  uint16_t first; /* first number */
  uint16_t last;  /* last number; 0 for an area without numbers */
} kv_pmc_area_entry;
typedef struct kv_pmc_area_info {
  uint16_t count; /* entries written */
  kv_pmc_area_entry areas[KV_PMC_MAX_AREAS];
} kv_pmc_area_info;
KV_API int16_t KV_CALL pmc_rdpmcinfo(uint16_t handle, int16_t address_type, kv_pmc_area_info* info);

/* Title: pmc_rdpmctitle copies the ten texts of the PMC's title block, each followed by zeros
 * to the room of its field (the PMC gives them meaning; the library copies them). 13 while the
 * PMC has not made its title ready, 5 while it marks it invalid (the record is all zeros then);
 * -7 when the PMC has no title block. */
typedef struct kv_pmc_title {
  char field1[48];  /* 32 bytes copied */
  char field2[48];  /* 32 */
  char field3[48];  /* 32 */
  char field4[8];   /* 4 */
  char field5[4];   /* 2 */
  char field6[48];  /* 32 */
  char field7[32];  /* 16 */
  char field8[48];  /* 32 */
  char field9[48];  /* 32 */
  char field10[48]; /* 32 */
} kv_pmc_title;
KV_API int16_t KV_CALL pmc_rdpmctitle(uint16_t handle, kv_pmc_title* title);

/* Raw memory: pmc_rdpmcmem and pmc_wrpmcmem are cnc_rdfbusmem and cnc_wrfbusmem in
 * KV_SPACE_PMC_MEMORY (the same checks and codes: 4 data type, 3 address, 2 count); they do
 * not look whether the PMC is there. */
KV_API int16_t KV_CALL pmc_rdpmcmem(uint16_t handle, int16_t data_type, int32_t address,
                                    int32_t count, void* buffer);
KV_API int16_t KV_CALL pmc_wrpmcmem(uint16_t handle, int16_t data_type, int32_t address,
                                    int32_t count, const void* buffer);

/* Detail codes: pmc_getdtailerr gives the detail of the last refused PMC control-data or
 * PROFIBUS write of the handle (both 0 after one that succeeded, and after the open); reading
 * them does not clear them. */
typedef struct kv_pmc_detail_error {
  int16_t number; /* error number */
  int16_t data;   /* error data number: the group or item refused */
} kv_pmc_detail_error;
KV_API int16_t KV_CALL pmc_getdtailerr(uint16_t handle, kv_pmc_detail_error* detail);

/* -- PMC control groups and control data -- */

/* The PMC's control groups divide its D area into groups, each with a first D address, a size
 * in bytes, a data type (KV_DATA_BYTE, KV_DATA_WORD or KV_DATA_LONG: the unit of its values)
 * and a flags byte the library only carries. A group count above what the PMC's group table
 * has room for is taken as that room.
 *
 * pmc_rdcntlgrp gives the group count; pmc_wrcntlgrp sets it (the groups are not touched): 5
 * above the table's room. pmc_rdcntldata reads groups first to last (last clipped to the count
 * and written back to the record): 3 first 0 or above the count, or above last; 2 when
 * `length` is below KV_PMC_CONTROL_DATA_LENGTH(groups). pmc_wrcntldata writes the groups
 * first to last of the record (not clipped): 3 group numbers outside 1 to the count or last
 * below first; 2 record too short; 5 a group refused, pmc_getdtailerr then gives the reason
 * (2 data type, 3 the group runs past the last D number, 4 its first address does) and the
 * group number. A refused group is left as it was; the groups before it are written. All answer
 * 1 without a group table or when the PMC is not there. */
#define KV_PMC_MAX_CONTROL_GROUPS 128
#define KV_PMC_CONTROL_DATA_LENGTH(groups) (6 + 8 * (groups))
typedef struct kv_pmc_control_group {
  uint8_t flags;
  uint8_t data_type; /* 0 byte, 1 word, 2 long */
  uint16_t size;     /* bytes */
  uint16_t first;    /* first D address */
  uint16_t reserved; /* not used */
} kv_pmc_control_group;
typedef struct kv_pmc_control_data {
  int16_t first;    /* first group number (from 1) */
  int16_t reserved; /* left as the caller set it */
  int16_t last;     /* last group number; a read answers the last group read */
  kv_pmc_control_group groups[KV_PMC_MAX_CONTROL_GROUPS];
} kv_pmc_control_data;
KV_API int16_t KV_CALL pmc_rdcntlgrp(uint16_t handle, int16_t* count);
KV_API int16_t KV_CALL pmc_wrcntlgrp(uint16_t handle, int16_t count);
KV_API int16_t KV_CALL pmc_rdcntldata(uint16_t handle, int16_t first, int16_t last, int16_t length,
                                      kv_pmc_control_data* record);
KV_API int16_t KV_CALL pmc_wrcntldata(uint16_t handle, int16_t length,
                                      const kv_pmc_control_data* record);

/* -- PMC messages -- */
/* Messages between the application and the PMC's ladder program, byte strings the library
 * neither frames nor reads, through PMC channels 32 (from the PMC) and 48 (to the PMC), one
 * message a call. pmc_rdmsg waits for a message, pmc_crdmsg answers 10 when none is there;
 * pmc_wrmsg answers 10 when the ring is full, pmc_cwrmsg waits for room. A wait gives up with 10
 * after the library's ring bound. The read forms take the size of the buffer in *length and give
 * the length of the message; a message longer than the buffer is consumed and answered with 2
 * (*length unchanged), an empty one with 2 and *length 0. The longest message either way is the
 * ring's slot buffer size (u16 at +0x08 of the channel's ring header). -2 when the PMC has reset
 * channel 48 (the next write finds it empty) or a ring's indexes or lengths are damaged; -3 when
 * a channel is not enabled or has no doorbell; 1 without a PMC. */
KV_API int16_t KV_CALL pmc_rdmsg(uint16_t handle, int16_t* length, void* data);
KV_API int16_t KV_CALL pmc_crdmsg(uint16_t handle, int16_t* length, void* data);
KV_API int16_t KV_CALL pmc_wrmsg(uint16_t handle, int16_t length, const void* data);
KV_API int16_t KV_CALL pmc_cwrmsg(uint16_t handle, int16_t length, const void* data);

/* -- PMC parameter text transfer -- */
/* The PMC parameters (the T, C and K areas, the control groups, the D units inside the groups
 * and, in one configuration, the E area) as one text, read and written back a piece per call.
 * Reading: pmc_rdprmstart, pmc_rdpmcparam until it answers -2, pmc_rdprmend. Writing:
 * pmc_wrprmstart, pmc_wrpmcparam with the text in whole lines, pmc_wrprmend. Either end call
 * ends whichever transfer the handle has, and answers the last failure a read or write stored
 * (0 when none did; 1 when no transfer runs on the current path).
 *
 * The text: "%" LF; with long numbers the title line "(PMC=QR5 ,MSID=0)" LF; then one line
 * "N<number> P<value>" LF per datum, each padded with a blank to an even length with its LF;
 * "%" without LF. Numbers (short, five digits / long, six digits): T word n 60000 + n / 600000
 * + n (unsigned), C word n 61000 + n / 610000 + n, K byte n 62000 + n / 620000 + n (eight binary
 * digits, bit 7 first), control groups 63000 + n / 630000 + n (n = 0 the group count, then for
 * group g from 2 + 8 (g - 1): + 0 the flags in binary, + 1 the data type, + 2 the size, + 4 the
 * first D address), D address a 64000 + a / 640000 + a (signed, in the unit of a's group; a
 * unit cut by the last D number as the bytes up to it), and with long numbers unless bit 3 of
 * K906 is set E byte n 690000 + n (signed). Long numbers are chosen at the start by the CNC.
 *
 * pmc_rdprmstart: 0; -1 another transfer runs on the node (in this or any other process); 12
 * the CNC does not let the parameters be read; 5 more than KV_PMC_PARAM_MAX_GROUPS control
 * groups; the codes of pmc_rdcntlgrp and pmc_rdcntldata. A start that fails starts nothing and
 * leaves the node free. pmc_wrprmstart: 0; -1; 9 a CNC parameter forbids writing; 13 the CNC
 * does not take the parameters now.
 *
 * pmc_rdpmcparam: *length, the size of the buffer, becomes the bytes placed (no terminating
 * zero): 0; -2 the text is complete (*length 0); 1 no transfer started on the current path; 2
 * *length not positive, or the next line does not fit; 12; the codes of pmc_rdpmcrng. On such a
 * failure *length is the room left: the bytes before it are placed, and the next call produces
 * the failing line again.
 *
 * pmc_wrpmcparam: *length, the bytes of the text, becomes the bytes consumed: 0; -2 the closing
 * "%" was consumed already (*length 0); 1; 2 *length not positive; 9; 13; 5 the text does not
 * end with LF or "%", or a line is wrong (malformed, a value out of range or too large, a number
 * outside the PMC's areas or groups); the codes of pmc_wrpmcrng and pmc_wrcntldata (a refused
 * group leaves the detail codes of pmc_getdtailerr). On a failure *length is the bytes of the
 * lines written before the failing one, so the caller can resend from there. The closing "%"
 * ends the text: bytes after it are ignored.
 *
 * One transfer runs per node at a time. Freeing the handle (cnc_freelibhndl, the end of its
 * thread, the unload of the library) ends its transfer and frees the node; a process killed
 * during a transfer leaves the node taken while other processes have the library loaded, and
 * free once the last of them unloads it. */
#define KV_PMC_PARAM_MAX_GROUPS 58
KV_API int16_t KV_CALL pmc_rdprmstart(uint16_t handle);
KV_API int16_t KV_CALL pmc_rdpmcparam(uint16_t handle, int32_t* length, char* data);
KV_API int16_t KV_CALL pmc_rdprmend(uint16_t handle);
KV_API int16_t KV_CALL pmc_wrprmstart(uint16_t handle);
KV_API int16_t KV_CALL pmc_wrpmcparam(uint16_t handle, int32_t* length, const char* data);
KV_API int16_t KV_CALL pmc_wrprmend(uint16_t handle);

/* -- PMC alarm messages -- */
/* The PMC's own alarms (errors and warnings of its ladder controller) as texts. The PMC signals
 * them in status bytes of its R and K areas, which depend on its type: the series code at
 * offset 284 of the system configuration record (kv_sysconfig.table143) names one of 18 PMC
 * types (docs/calls/pmc.md). pmc_rdalmmsg numbers the messages from 1 in the PMC's own order and
 * fills slots with the messages from `start` on: *count gives the number of slots on entry and
 * the number of messages placed on return; *more is -1 when the PMC has no alarm message at
 * all, 1 when the slots filled up before every message was seen, else 0. Slots not filled are
 * left as they were. Results: 0; 1 no PMC, or a series code of no PMC type; 3 start below 1;
 * 5 *count below 1; the codes of the system configuration read and of the PMC range reads (a
 * failed read writes neither count, more nor any slot).
 *
 * The texts come from the file "kvpmcalm.ini" of the application's folder, or when that file
 * cannot be opened from the system folder; the type-1 PMC reads its section [PMC-VE], every
 * other type [OTHERS], with keys such as ER01=... or WN06=...; a key the file lacks, or a
 * missing file, gives the built-in text. Each section is read once per process (a changed file
 * takes effect in a new process). A text is plain text, at most 127 characters: its first
 * "%02d" or "%02x" is replaced by the message's number (two digits at least, decimal or
 * hexadecimal) and every other character is kept as it is. */
#define KV_PMC_ALARM_TEXT 128
typedef struct kv_pmc_alarm_text {
  char text[KV_PMC_ALARM_TEXT]; /* zero-terminated */
} kv_pmc_alarm_text;
KV_API int16_t KV_CALL pmc_rdalmmsg(uint16_t handle, int16_t start, int16_t* count, int16_t* more,
                                    kv_pmc_alarm_text* messages);

/* -- PROFIBUS functions -- */

/* The settings and states of a PROFIBUS-DP board on the CNC (master of up to 126 slaves, and a
 * slave itself), held in CNC tables 348 to 351. Two board kinds differ in layout: each call
 * works on one kind or both and needs the master or the slave function; every call reads the
 * board kind afresh. Results they share: 6 the board tables are absent or the board lacks the
 * function; -7 an unknown board kind or a call the board does not allow; 3 a slave or entry
 * number out of range. The write calls check every field before writing any: a refused field
 * answers 5 and pmc_getdtailerr gives its number (0 after a write that passed).
 *
 * PMC addresses in settings are a letter byte and a number; the number 0xffff means none. */
#define KV_PRF_NO_ADDRESS 0xffff
#define KV_PRF_MASTER 0x0001 /* kv_prf_info.functions */
#define KV_PRF_SLAVE 0x0002

typedef struct kv_prf_info {
  int16_t kind;       /* 0, 1, or -1 unknown */
  int16_t major;      /* version; -1 unknown */
  int16_t minor;      /* -1 unknown */
  uint16_t functions; /* KV_PRF_MASTER, KV_PRF_SLAVE */
} kv_prf_info;

/* Series and version of one piece of board software; all zeros when the board lacks it. */
typedef struct kv_prf_software {
  char series[4];
  char nul1;
  char version[2];
  char nul2;
} kv_prf_software;
typedef struct kv_prf_config {
  kv_prf_software master; /* the master function */
  kv_prf_software slave;  /* the slave function */
  kv_prf_software board;  /* the board */
} kv_prf_config;

/* Bus parameters; the write refuses a field outside the range in its comment (error number in
 * brackets). */
typedef struct kv_prf_bus_params {
  uint8_t station;         /* 0 to 125 (1) */
  uint8_t rate;            /* 0 to 9 (2) */
  uint16_t time1;          /* at least 1 (3) */
  uint16_t time2;          /* at least 1 (4) */
  uint16_t time3;          /* at least 1 (5) */
  uint8_t value8;          /* any */
  uint8_t value9;          /* 1 to 255 (6) */
  uint8_t reserved10[2];   /* not read or written */
  uint32_t rotation_time;  /* 1 to 1677215 (7) */
  uint8_t gap_factor;      /* 1 to 100 (8) */
  uint8_t highest_station; /* 2 to 126 (9) */
  uint8_t retries;         /* 1 to 8 (10) */
  uint8_t value19;         /* any */
  uint16_t time20;         /* at least 1 (11) */
  uint16_t time22;         /* at least 1 (12) */
  uint16_t time24;         /* at least 1 (13) */
  uint8_t bytes26[6];
  uint8_t bytes32[32];
  uint16_t extra_length; /* at most 62 (14) */
  uint8_t extra[62];
  uint8_t bytes128[96];
} kv_prf_bus_params;

/* Slave parameters of one slave (0 to 125), in two forms: the short form on a kind-0 board of
 * version 7 or below (32 bytes of user data), the long form on the others (206); pass the
 * form the board has (pmc_prfrdinfo). Write checks: active 0 or 1 (1), the three bytes 1 to
 * 255 (2, 3, 4), user_length at most 32 or 206 (5), config_length at most 126 (6),
 * extra_length at most 30 (7); on boards of version 9 on, user_length + config_length at most
 * 207 (6) and with extra_length at most 207 (7). */
typedef struct kv_prf_slave_params {
  uint16_t active; /* 0 or 1 */
  uint16_t ident;
  uint8_t byte4;
  uint8_t byte5;
  uint8_t bytes6[12];
  uint8_t byte18;
  uint8_t value19; /* 1 to 255 */
  uint8_t value20; /* 1 to 255 */
  uint8_t value21; /* 1 to 255 */
  uint8_t byte22;
  uint8_t byte23;
  uint16_t user_length;
  uint8_t user_data[32];
  uint16_t config_length;
  uint8_t config_data[126];
  uint16_t extra_length;
  uint8_t extra_data[30];
  uint8_t bytes218[8];
} kv_prf_slave_params;
typedef struct kv_prf_slave_params_long {
  uint16_t active;
  uint16_t ident;
  uint8_t byte4;
  uint8_t byte5;
  uint8_t bytes6[12];
  uint8_t byte18;
  uint8_t value19;
  uint8_t value20;
  uint8_t value21;
  uint8_t byte22;
  uint8_t byte23;
  uint16_t user_length;
  uint8_t user_data[206];
  uint16_t config_length;
  uint8_t config_data[126];
  uint16_t extra_length;
  uint8_t extra_data[30];
  uint8_t bytes392[8];
} kv_prf_slave_params_long;

/* Where a slave's data lie in the PMC: three {size, letter, number} settings. Sizes are signed
 * bytes of at most 32 (kind-0 board of version 7 or below) or 244; on the latter input and
 * output together at most 244. Write checks per setting: size (1, 4, 7), letter (2, 5, 8),
 * number (3, 6, 9), the end of the run against the size's number. */
typedef struct kv_prf_config_address {
  uint8_t input_size;
  uint8_t input_letter;
  uint16_t input_number;
  uint16_t input_word;
  uint8_t output_size;
  uint8_t output_letter;
  uint16_t output_number;
  uint16_t output_word;
  uint8_t third_size;
  uint8_t third_letter;
  uint16_t third_number;
} kv_prf_config_address;

#if defined(_MSC_VER) || defined(__GNUC__)
#pragma pack(push, 1)
#endif
/* The board's own slave address and its PMC data. Write checks: station 0 to 125 (1), input
 * size (2), letter (3), number (4), output size (5), letter (6), number (7); sizes 1 to 32 on a
 * kind-0 board of version 7 or below, else 0 to 244 with both together at most 244 (5). On a
 * kind-1 board a negative station writes the empty setting. */
typedef struct kv_prf_slave_address {
  uint8_t station;
  uint8_t input_size;
  uint8_t input_letter;
  uint8_t unused;
  uint16_t input_number;
  uint8_t output_size;
  uint8_t output_letter;
  uint16_t output_number;
  uint8_t bytes10[7];
} kv_prf_slave_address;

/* One DI/DO assignment entry (0 to 47) with the data of its station. Write checks: input size
 * at most 244 (3), letter (4), number (5); output size at most 244 (6), letter (7), number
 * (8); flag 0 or 1 (9); data length at most 128, with the station's other entries (10). */
typedef struct kv_prf_dido {
  int16_t station; /* -1: empty entry */
  int16_t index;   /* of the entry among the station's */
  uint8_t input_size;
  uint8_t input_letter;
  uint16_t input_number;
  uint8_t output_size;
  uint8_t output_letter;
  uint16_t output_number;
  uint16_t flag;  /* 0 or 1; one for the whole board */
  uint8_t length; /* data bytes */
  uint8_t data[128];
} kv_prf_dido;
#if defined(_MSC_VER) || defined(__GNUC__)
#pragma pack(pop)
#endif

typedef struct kv_prf_slave_status {
  uint8_t status[4];
  uint16_t word;
} kv_prf_slave_status;

/* Identification of slave slot 0 to 47. Write checks (none for a negative station, which
 * empties the slot): in_use 0 or 1 (1); station 0 to 125 and held by no other slot (2);
 * modules 0 to 8 (board with the slave function) or 24, all slots together at most 48 (3);
 * size at most 242 (4); letter (5); number (6). A positive module count rebuilds the DI/DO
 * table for the slave's entries; a count of 0 keeps the slot's count. */
typedef struct kv_prf_slave_id {
  uint16_t in_use;
  int16_t station; /* -1: none */
  int16_t modules;
  uint8_t size;
  uint8_t letter;
  uint16_t number;
} kv_prf_slave_id;

/* Slave parameters of slave slot 0 to 47 (second form). Write: 13 when the slot has no station
 * (error number 1) or no module count (2); checks: value17, value18, value19 1 to 255 (1, 2,
 * 3), user_length at most 206 (4), extra_length at most 30 (5). */
typedef struct kv_prf_slave_params2 {
  uint16_t ident;
  uint8_t byte2;
  uint8_t byte3;
  uint8_t bytes4[12];
  uint8_t byte16;
  uint8_t value17; /* 1 to 255 */
  uint8_t value18; /* 1 to 255 */
  uint8_t value19; /* 1 to 255 */
  uint8_t zero;    /* 0 */
  uint8_t byte21;
  uint16_t user_length;
  uint8_t user_data[206];
  uint16_t extra_length;
  uint8_t extra_data[30];
} kv_prf_slave_params2;

/* The indication address. Write checks: letter (1), number (2). */
typedef struct kv_prf_indication {
  uint8_t flag;
  uint8_t letter;
  uint16_t number;
} kv_prf_indication;

KV_API int16_t KV_CALL pmc_prfrdinfo(uint16_t handle, kv_prf_info* info);
KV_API int16_t KV_CALL pmc_prfrdconfig(uint16_t handle, kv_prf_config* config);
KV_API int16_t KV_CALL pmc_prfrdbusprm(uint16_t handle, kv_prf_bus_params* params);
KV_API int16_t KV_CALL pmc_prfwrbusprm(uint16_t handle, const kv_prf_bus_params* params);
/* params: a kv_prf_slave_params or kv_prf_slave_params_long by the board. */
KV_API int16_t KV_CALL pmc_prfrdslvprm(uint16_t handle, int16_t slave, void* params);
KV_API int16_t KV_CALL pmc_prfwrslvprm(uint16_t handle, int16_t slave, const void* params);
KV_API int16_t KV_CALL pmc_prfrdallcadr(uint16_t handle, int16_t slave,
                                        kv_prf_config_address* address);
KV_API int16_t KV_CALL pmc_prfwrallcadr(uint16_t handle, int16_t slave,
                                        const kv_prf_config_address* address);
KV_API int16_t KV_CALL pmc_prfrdslvaddr(uint16_t handle, kv_prf_slave_address* address);
KV_API int16_t KV_CALL pmc_prfwrslvaddr(uint16_t handle, const kv_prf_slave_address* address);
KV_API int16_t KV_CALL pmc_prfrdslvstat(uint16_t handle, kv_prf_slave_status* status);
KV_API int16_t KV_CALL pmc_prfrdslvid(uint16_t handle, int16_t slave, kv_prf_slave_id* id);
KV_API int16_t KV_CALL pmc_prfwrslvid(uint16_t handle, int16_t slave, const kv_prf_slave_id* id);
KV_API int16_t KV_CALL pmc_prfrdslvprm2(uint16_t handle, int16_t slave,
                                        kv_prf_slave_params2* params);
KV_API int16_t KV_CALL pmc_prfwrslvprm2(uint16_t handle, int16_t slave,
                                        const kv_prf_slave_params2* params);
/* pmc_prfwrdido: entry -1 finds the entry of the record's station and index. */
KV_API int16_t KV_CALL pmc_prfrddido(uint16_t handle, int16_t entry, kv_prf_dido* dido);
KV_API int16_t KV_CALL pmc_prfwrdido(uint16_t handle, int16_t entry, const kv_prf_dido* dido);
KV_API int16_t KV_CALL pmc_prfrdindiadr(uint16_t handle, kv_prf_indication* indication);
KV_API int16_t KV_CALL pmc_prfwrindiadr(uint16_t handle, const kv_prf_indication* indication);
/* Operation mode 0 to 3. The write (4 for another mode) waits 192 ms for the board's answer
 * and gives it in *answer (0 to 4); 13 and -1 when the board gave none it knows. */
KV_API int16_t KV_CALL pmc_prfrdopmode(uint16_t handle, int16_t* mode);
KV_API int16_t KV_CALL pmc_prfwropmode(uint16_t handle, int16_t mode, int16_t* answer);

/* ---- Diagnosis, screens and special functions ---- */

/* -- Sampling channels and control -- */

/* Servo and spindle sampling on up to 8 channels. A channel whose mode has bit 10 set is counted:
 * it gets a words-per-sample multiplier from its rate code (mode bits 0-3) and the CNC's base;
 * the CNC writes sample blocks into a ring that cnc_sdreadsmpl reads. Tag, axis, kind, the other
 * mode bits, the start records, signal entries, one-shot words and beta bytes are the CNC's. */
#define KV_SAMPLING_CHANNELS 8
#define KV_SAMPLING_SIGNALS 16

typedef struct kv_sampling_channel {
  int8_t tag;           /* only the low byte reaches the CNC */
  int8_t axis;          /* -50..-1: spindle channel (path 1 + (-axis) / 10) */
  uint8_t reserved[2];  /* not read */
  uint32_t limit;       /* most words the channel's buffer receives after a start */
  uint16_t mode;        /* bits 0-3 rate code; bit 10 counted */
  uint16_t kind;
} kv_sampling_channel;

typedef struct kv_sampling_signal {
  uint16_t word1;
  uint8_t byte1;
  uint8_t byte2;
  uint16_t word2;
} kv_sampling_signal;

typedef struct kv_sampling_channel2 {
  int16_t tag;
  int16_t axis; /* -127: the record's signal entries are sent (the last such record's) */
  uint32_t limit;
  uint16_t mode;
  uint16_t kind;
  kv_sampling_signal signals[KV_SAMPLING_SIGNALS];
} kv_sampling_channel2;

/* Passed to the CNC unchanged; the u32 first is split in two u16 (low first) so that the record
 * keeps its 10 bytes. */
typedef struct kv_sampling_start {
  uint16_t value_low;
  uint16_t value_high;
  uint16_t word;
  uint8_t byte1;
  uint8_t byte2;
  uint16_t last;
} kv_sampling_start;

/* One entry of the CNC's beta information table: field j is byte j of the entry. */
typedef struct kv_beta_info {
  uint16_t byte0;
  uint16_t byte1;
  uint16_t byte2;
  uint8_t byte3;
  uint8_t byte4;
  uint16_t byte5;
  uint16_t byte6;
  uint16_t byte7;
} kv_beta_info;

KV_API int16_t KV_CALL cnc_sdsetchnl(uint16_t handle, int16_t count,
                                     const kv_sampling_channel* channels);
KV_API int16_t KV_CALL cnc_sdsetchnl2(uint16_t handle, int16_t count,
                                      const kv_sampling_channel2* channels);
KV_API int16_t KV_CALL cnc_sdclrchnl(uint16_t handle);
/* multipliers: 8 words, written on success */
KV_API int16_t KV_CALL cnc_sdstartsmpl(uint16_t handle, int16_t word, int32_t value,
                                       uint16_t* multipliers);
KV_API int16_t KV_CALL cnc_sdstartsmpl2(uint16_t handle, int16_t first, int16_t second,
                                        const kv_sampling_start* start);
KV_API int16_t KV_CALL cnc_sdstartsmplb(uint16_t handle, int16_t a, int32_t b, int16_t c,
                                        int16_t d, int32_t e);
KV_API int16_t KV_CALL cnc_sdcancelsmpl(uint16_t handle);
KV_API int16_t KV_CALL cnc_sdendsmpl(uint16_t handle);
KV_API int16_t KV_CALL cnc_sdendsmpl2(uint16_t handle);
/* words: 8 words */
KV_API int16_t KV_CALL cnc_sdread1shot(uint16_t handle, uint16_t* words);
/* count: in, the records there is room for (1 or more); out, the records filled */
KV_API int16_t KV_CALL cnc_sdbetainfo(uint16_t handle, int16_t* count, kv_beta_info* records);

/* -- Sampling data read -- */

/* One channel's buffer: the words it receives and their count in this call. Entries 0 to n-1 are
 * used, n being one more than the highest channel with a nonzero multiplier. Two C pointers: 8
 * bytes in the 32-bit library, 16 in a 64-bit one. */
typedef struct kv_sample_buffer {
  uint16_t* data;
  uint32_t* count;
} kv_sample_buffer;

/* count: ring words to read, block headers included. status: -1 no sampling data; plain form 1
 * sampling runs, 0 ended and read; event form 0 runs without event, an event word (bit 15 clear)
 * that stopped the read, 0x8000 | the last event word when sampling has ended. An empty ring is
 * polled every millisecond for a bound, then the call answers 0 with status 1 (event form 0). */
KV_API int16_t KV_CALL cnc_sdreadsmpl(uint16_t handle, int16_t* status, int32_t count,
                                      kv_sample_buffer* buffers);
KV_API int16_t KV_CALL cnc_sdreadsmpl2(uint16_t handle, int16_t* status, int32_t count,
                                       kv_sample_buffer* buffers);

/* -- Sampling by axis and signal kind -- */

/* Axis numbers code the path in the tens: 1..8 path 1, 11..18 path 2, 21..28 path 3, 101..104
 * path 5; spindles (cnc_sdtsetchnl only) -1..-4, -11..-14, -21..-24. Refusals answer 5 with the
 * detail number (cnc_getdtailerr): 3 limit below 8, 4 axis (sfb), 20 kind index, 21 tag, 22 axis,
 * 23 mode value. */
typedef struct kv_sfb_channel {
  int8_t tag;
  int8_t axis;   /* servo axes only */
  uint16_t mode; /* low 4 bits sent as mode bits 12-15 */
} kv_sfb_channel;

typedef struct kv_sdt_channel {
  int16_t kind; /* 0..26 servo axis, 0..8 spindle */
  int8_t tag;   /* 1..8 */
  int8_t axis;  /* servo positive, spindle negative */
  uint16_t mode; /* 0..15 */
} kv_sdt_channel;

KV_API int16_t KV_CALL cnc_sfbsetchnl(uint16_t handle, int16_t count, int32_t limit,
                                      const kv_sfb_channel* channels);
KV_API int16_t KV_CALL cnc_sfbclrchnl(uint16_t handle);
KV_API int16_t KV_CALL cnc_sfbstartsmpl(uint16_t handle, int16_t word, int32_t value);
KV_API int16_t KV_CALL cnc_sfbcancelsmpl(uint16_t handle);
/* length: ring words as 8 x the count of cnc_sdreadsmpl (3 below 8) */
KV_API int16_t KV_CALL cnc_sfbreadsmpl(uint16_t handle, int16_t* status, int32_t length,
                                       kv_sample_buffer* buffers);
KV_API int16_t KV_CALL cnc_sfbendsmpl(uint16_t handle);
KV_API int16_t KV_CALL cnc_sdtsetchnl(uint16_t handle, int16_t count, int32_t limit,
                                      const kv_sdt_channel* channels);
KV_API int16_t KV_CALL cnc_sdtclrchnl(uint16_t handle);
KV_API int16_t KV_CALL cnc_sdtstartsmpl(uint16_t handle, int16_t word, int32_t value);
KV_API int16_t KV_CALL cnc_sdtcancelsmpl(uint16_t handle);
KV_API int16_t KV_CALL cnc_sdtreadsmpl(uint16_t handle, int16_t* status, int32_t length,
                                       kv_sample_buffer* buffers);
KV_API int16_t KV_CALL cnc_sdtendsmpl(uint16_t handle);
KV_API int16_t KV_CALL cnc_sdtread1shot(uint16_t handle, uint16_t* words);

/* -- Waveform diagnosis -- */
/* The CNC records, around a trigger, the course of servo values and PMC signals in up to eight
 * channels. Channels 0 to 5 have the fixed kinds 0, 1, 2, 5, 6 and 7 and an axis each; channels
 * 6 and 7 take kind and axis from the CNC's channel code, kind 13 being a PMC signal (letter
 * "G", "X", "Y" or "F", byte and address). The set-up keeps an axis as a one-bit mask
 * (1 << (axis - 1); 0 for axis 0 or an axis above 16); the CNC's axis byte of channels 0 to 5 is
 * an axis number for the set-up reads and a mask of axes (bit k: axis k + 1) for the data read,
 * which returns one item per axis of the mask. Results: 9 when a waveform table of the CNC is
 * absent, -7 when the CNC's table directory does not reach it, -3 when CNC parameter 3120 is
 * missing, -6 when the calling thread already holds the request lock. */
#define KV_WAVE_CHANNELS 8
#define KV_WAVE_CHANNELS2 12
#define KV_WAVE_SIGNAL_KIND 13

typedef struct kv_wave_channel {
  int16_t kind;
  union {
    uint16_t axis_mask; /* kinds other than 13 */
    struct {
      char letter;  /* kind 13: "G", "X", "Y", "F" (a write also takes the lower case); 0 none */
      uint8_t byte; /* kind 13: the signal's bit */
    } signal;
  } u;
  uint16_t address; /* kind 13: the signal address; other kinds: the reads leave it as it was */
} kv_wave_channel;

typedef struct kv_wave_param {
  int16_t condition;   /* trigger condition */
  char trigger_letter; /* trigger signal: letter, byte and address */
  uint8_t trigger_byte;
  uint16_t trigger_address;
  int16_t parameter;  /* CNC parameter 3120 (read; a write sends what is here) */
  int16_t setup_word; /* the CNC's further set-up word, passed through */
  kv_wave_channel channels[KV_WAVE_CHANNELS];
} kv_wave_param;

typedef struct kv_wave_channel2 {
  int16_t kind;
  uint16_t spare; /* neither read nor written */
  union {
    int32_t axis_mask; /* kinds other than 13 */
    struct {
      char letter;
      uint8_t byte;
      uint16_t address;
    } signal; /* kind 13 */
  } u;
  uint8_t reserved[4]; /* neither read nor written */
} kv_wave_channel2;

/* The wide set-up record: entries 8 to 11 read as kind 0, mask 0 and are not sent. */
typedef struct kv_wave_param2 {
  int16_t condition;
  char trigger_letter;
  uint8_t trigger_byte;
  uint16_t trigger_address;
  uint16_t spare;     /* neither read nor written */
  int32_t parameter;  /* CNC parameter 3120, sign-extended; a write sends the low 16 bits */
  int32_t setup_word; /* sign-extended; a write sends the low 16 bits */
  kv_wave_channel2 channels[KV_WAVE_CHANNELS2];
} kv_wave_param2;

/* The record of cnc_rdwavedata: a 16-byte head, then the samples. A buffer for n samples is
 * KV_WAVE_DATA_SIZE(n) bytes. */
typedef struct kv_wave_data {
  int16_t channel; /* as given */
  int16_t kind;
  union {
    uint16_t axis; /* channels 0 to 5: the CNC's axis mask of the channel; 6, 7: the axis digit */
    struct {
      char letter;
      uint8_t byte;
    } signal; /* kind 13 */
  } u;
  uint16_t address; /* kind 13: the signal address; else left as it was */
  uint8_t year;     /* two digits */
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  int16_t layout_items; /* 2 in the classic layout, 8 in the extended layout */
  uint16_t samples[1];  /* *count samples; a kind-13 sample of 100 is given as 1 */
} kv_wave_data;
#define KV_WAVE_DATA_HEAD 16
#define KV_WAVE_DATA_SIZE(n) (KV_WAVE_DATA_HEAD + 2 * (n))

KV_API int16_t KV_CALL cnc_wavestart(uint16_t handle);
KV_API int16_t KV_CALL cnc_wavestop(uint16_t handle);
/* *state: 1 while a recording runs, 0 when it has finished. */
KV_API int16_t KV_CALL cnc_wavestat(uint16_t handle, int16_t* state);
KV_API int16_t KV_CALL cnc_rdwaveprm(uint16_t handle, kv_wave_param* param);
KV_API int16_t KV_CALL cnc_wrwaveprm(uint16_t handle, const kv_wave_param* param);
KV_API int16_t KV_CALL cnc_rdwaveprm2(uint16_t handle, kv_wave_param2* param);
KV_API int16_t KV_CALL cnc_wrwaveprm2(uint16_t handle, const kv_wave_param2* param);
/* The samples of channel 0 to 7 (and, for channels 0 to 5, axis 1 to the controlled axes) from
 * sample `start` on, at most *count, oldest first; *count becomes the samples read. 1 while a
 * recording runs; 3 channel, 4 axis, 5 start below 0 or beyond the samples, 2 count not above 0;
 * 10 when the channel (or axis) is not recorded or nothing is (the head is filled then). */
KV_API int16_t KV_CALL cnc_rdwavedata(uint16_t handle, int16_t channel, int16_t axis, int32_t start,
                                      int32_t* count, kv_wave_data* data);

/* -- Servo data transfer -- */
/* A byte stream between the application and the CNC through a 64 KB ring per channel (tables
 * 317 and 318 for channel 0, 470 and 471 for channel 1). A start opens a transfer in one
 * direction on one channel (target number given) or two (the "2" forms, second target 0 = one
 * channel; equal targets answer 3). The data calls move what the ring holds or has room for now
 * and answer 10 when nothing can move; *status gives 1 (read: more may follow), 3 (read: all
 * read), 2 (write: more may be written) or 4 (write: the CNC has taken everything). The "2" data
 * calls take at most 0xFFFF bytes per channel; the pointers of channel 1 may be null unless a
 * second target is active. 5: the CNC ended a channel (the "2" calls set the detail words: end
 * code, target number); the end calls answer 5 then too, after ending the transfer. An end call
 * answers 13 (read) or -1 (write) while the CNC is not done, and the transfer stays open.
 * cnc_svdtstopexec always ends the transfer (1 when none was open). 6 or -7 without the tables;
 * 1 when the direction's transfer is not open; 2 for a bad length. */
KV_API int16_t KV_CALL cnc_svdtstartrd(uint16_t handle, int16_t target);
KV_API int16_t KV_CALL cnc_svdtstartwr(uint16_t handle, int16_t target);
KV_API int16_t KV_CALL cnc_svdtstartrd2(uint16_t handle, int16_t target1, int16_t target2);
KV_API int16_t KV_CALL cnc_svdtstartwr2(uint16_t handle, int16_t target1, int16_t target2);
KV_API int16_t KV_CALL cnc_svdtrddata(uint16_t handle, int16_t* status, int32_t* length,
                                      void* data);
KV_API int16_t KV_CALL cnc_svdtwrdata(uint16_t handle, int16_t* status, int32_t* length,
                                      const void* data);
KV_API int16_t KV_CALL cnc_svdtrddata2(uint16_t handle, int16_t* status1, int32_t* length1,
                                       void* data1, int16_t* status2, int32_t* length2,
                                       void* data2);
KV_API int16_t KV_CALL cnc_svdtwrdata2(uint16_t handle, int16_t* status1, int32_t* length1,
                                       const void* data1, int16_t* status2, int32_t* length2,
                                       const void* data2);
KV_API int16_t KV_CALL cnc_svdtendrd(uint16_t handle);
KV_API int16_t KV_CALL cnc_svdtendwr(uint16_t handle);
KV_API int16_t KV_CALL cnc_svdtendrd2(uint16_t handle);
KV_API int16_t KV_CALL cnc_svdtendwr2(uint16_t handle);
KV_API int16_t KV_CALL cnc_svdtstopexec(uint16_t handle);

/* -- Reserved channel -- */
/* A command and data channel to the CNC that one connection at a time holds. cnc_srcsrsvchnl
 * reserves it on the current path (13 when this connection holds it already, or the CNC's
 * refusal); every other channel call answers 1 unless the channel is reserved by this
 * connection on the current path, and cnc_freelibhndl keeps the handle (1) until
 * cnc_srcsfreechnl frees it. Parameter A is 0 to 65535 (else 3), B 0 to 255 (else 4). The calls
 * that wait for the CNC's status word answer 13 when it stays busy beyond the library's
 * response bound. All answer -7 or 6 when the CNC has no command block or data area, -6 when
 * the calling thread holds the request lock. cnc_srcsrdidinfo and cnc_srcswridinfo answer the
 * CNC's status word; the parts of kv_srcs_id_info are read for the selection bits 2 to 6 that
 * the CNC leaves set (the others are left as they were). cnc_srcsrdexstat answers the status
 * word itself (-1 while the CNC is busy). The data calls move bytes of the 64 KB data area:
 * offset 0 to 65535 (else 3), a read past its end is cut and the length written back, a write
 * past it answers 2; -1 while the CNC is busy. cnc_srcsrdlayout and cnc_srcsrddrvcp need no
 * reservation; kv_srcs_layout holds 8 axes and never more. cnc_srcsrddrvcp answers -7 when the
 * CNC's drive control table does not hold the value. */
typedef struct kv_srcs_id_info {
  uint32_t param_a;      /* parameter A */
  uint16_t param_b;      /* parameter B */
  uint16_t selection;    /* bits 2-6 select parts 1 to 5 */
  uint16_t head[7];      /* identification head words */
  uint16_t part1[2];     /* selection bit 2 */
  char part1_text[60];   /* selection bit 2, no terminator */
  uint8_t reserved[2];   /* not used */
  uint32_t part2;        /* selection bit 3 */
  uint16_t part3[2];     /* selection bit 4 */
  char part3_text[12];   /* selection bit 4, no terminator */
  uint32_t part4;        /* selection bit 5 */
  uint32_t part5;        /* selection bit 6 */
} kv_srcs_id_info;
typedef struct kv_srcs_exec_status {
  uint16_t selection;   /* the selection word */
  uint16_t head0;       /* head words 0, 1 and 3 */
  uint16_t head1;
  uint16_t head3;
  uint16_t exec_status; /* the execution status word */
} kv_srcs_exec_status;
typedef struct kv_srcs_layout {
  uint16_t param5921;      /* CNC parameter 5921 */
  uint16_t param5922;      /* CNC parameter 5922 */
  uint8_t reserved[4];     /* not written */
  uint16_t axis_words[8];  /* parameter 5920 of each controlled axis */
  uint8_t axis_bytes[8];   /* parameter 1020 of each controlled axis */
} kv_srcs_layout;
KV_API int16_t KV_CALL cnc_srcsrsvchnl(uint16_t handle);
KV_API int16_t KV_CALL cnc_srcsfreechnl(uint16_t handle);
KV_API int16_t KV_CALL cnc_srcsrdidinfo(uint16_t handle, int32_t param_a, int16_t param_b,
                                        int16_t selection, kv_srcs_id_info* info);
KV_API int16_t KV_CALL cnc_srcswridinfo(uint16_t handle, kv_srcs_id_info* info);
KV_API int16_t KV_CALL cnc_srcsstartrd(uint16_t handle, int32_t param_a, int16_t param_b);
KV_API int16_t KV_CALL cnc_srcsstartwrt(uint16_t handle, int32_t param_a, int16_t param_b);
KV_API int16_t KV_CALL cnc_srcsstopexec(uint16_t handle);
KV_API int16_t KV_CALL cnc_srcsrdexstat(uint16_t handle, kv_srcs_exec_status* status);
KV_API int16_t KV_CALL cnc_srcsrdopdata(uint16_t handle, int32_t offset, int32_t* length,
                                        void* data);
KV_API int16_t KV_CALL cnc_srcswropdata(uint16_t handle, int32_t offset, int32_t length,
                                        const void* data);
KV_API int16_t KV_CALL cnc_srcsrdlayout(uint16_t handle, kv_srcs_layout* layout);
KV_API int16_t KV_CALL cnc_srcsrddrvcp(uint16_t handle, uint16_t* value);

/* -- Graphics command buffer -- */
/* The drawing commands the CNC hands over while it draws positions (cnc_startdrawpos) or runs
 * dynamic graphics (cnc_startdyngrph), as bytes in a 256-byte ring in path 1's window.
 * cnc_rdgrphcmd copies up to *length unread bytes without taking them (10: none; 1: no stream
 * started on this handle; 2: *length not above 0); cnc_wrgrphcmdptr takes count bytes (0 to
 * 255; 5 past the CNC's write index); cnc_clrgrphcmd drops every unread byte, as a stop does.
 * cnc_rdgrphcanflg gives the CNC's cancel flag as it stands. The stops answer 1 for a stream
 * not started on this handle. -2 when the ring's indexes in CNC memory are out of its range. */
KV_API int16_t KV_CALL cnc_startdrawpos(uint16_t handle);
KV_API int16_t KV_CALL cnc_stopdrawpos(uint16_t handle);
KV_API int16_t KV_CALL cnc_startdyngrph(uint16_t handle);
KV_API int16_t KV_CALL cnc_stopdyngrph(uint16_t handle);
KV_API int16_t KV_CALL cnc_rdgrphcmd(uint16_t handle, int16_t* length, void* data);
KV_API int16_t KV_CALL cnc_wrgrphcmdptr(uint16_t handle, int16_t count);
KV_API int16_t KV_CALL cnc_rdgrphcanflg(uint16_t handle, int16_t* flag);
KV_API int16_t KV_CALL cnc_clrgrphcmd(uint16_t handle);

/* -- Remote diagnosis -- */
/* Byte streams with the CNC's remote diagnosis function, in an area of path 1's window.
 * cnc_rdrmtdgn takes the block the CNC has ready: the buffer must hold KV_RMTDGN_BLOCK (2028)
 * bytes, the longest block the area holds (the call has no size to check); *length is the
 * block's length, 0 after every failure. A block the CNC marks for refusal is refused with 0
 * and length 0; one whose length does not fit the area is refused with 5. 10: no block ready.
 * cnc_wrrmtdgn puts up to *length bytes into the outgoing ring, *length lowered to what fitted
 * (10: no room; 2: *length not above 0). Both answer 1 before cnc_startrmtdgn succeeds on the
 * handle, -2 when the ring's indexes in CNC memory are out of its range. cnc_wrcommstatus tells
 * the CNC the line state (0 or 1, else 5); cnc_chkrmtdgn answers 0 when the CNC has remote
 * diagnosis, else -7. */
#define KV_RMTDGN_BLOCK 2028
KV_API int16_t KV_CALL cnc_startrmtdgn(uint16_t handle);
KV_API int16_t KV_CALL cnc_stoprmtdgn(uint16_t handle);
KV_API int16_t KV_CALL cnc_rdrmtdgn(uint16_t handle, int32_t* length, void* data);
KV_API int16_t KV_CALL cnc_wrrmtdgn(uint16_t handle, int32_t* length, const void* data);
KV_API int16_t KV_CALL cnc_wrcommstatus(uint16_t handle, int16_t status);
KV_API int16_t KV_CALL cnc_chkrmtdgn(uint16_t handle);

/* -- Screens and NC commands -- */
/* The screen the CNC shows, its display mode and language, the NC command (started with or
 * without a text, stopped) and the interface board's own screen number (boards of the first type
 * only: 1 on the others, -3 when the driver call fails). cnc_setcurscrn always goes through path
 * 1's request ring, whatever the current path. The text of cnc_startnccmd2 is at most
 * KV_NC_COMMAND_TEXT_MAX characters (2 when longer, nothing sent); an empty one starts the
 * command as cnc_startnccmd does. -6 when the calling thread already holds the request lock. */
#define KV_NC_COMMAND_TEXT_MAX 255
KV_API int16_t KV_CALL cnc_setcurscrn(uint16_t handle, int16_t screen);
KV_API int16_t KV_CALL cnc_getdspmode(uint16_t handle, int16_t* mode);
KV_API int16_t KV_CALL cnc_startnccmd(uint16_t handle);
KV_API int16_t KV_CALL cnc_startnccmd2(uint16_t handle, const char* text);
KV_API int16_t KV_CALL cnc_stopnccmd(uint16_t handle);
KV_API int16_t KV_CALL cnc_getcrntscrn(uint16_t handle, int16_t* screen);
KV_API int16_t KV_CALL cnc_slctscrn(uint16_t handle, int16_t screen);
KV_API int16_t KV_CALL cnc_getlanguage(uint16_t handle, int16_t* language);

/* -- Screen display program -- */
/* The screen display program, a separate program that shows the CNC's screens in a window,
 * found through the blocks it publishes for the node. cnc_sdfstatchg waits up to `timeout`
 * seconds (0: one look; negative: 3) for the program, then by kind: 0 closes it, 1 sets the CNC
 * screen (screen 7 only on a CNC with the module of ID 73, else skipped) and shows the window
 * with `value` as the show command, 2 and 3 pass `value` to it; 4 for another kind.
 * cnc_sdfmnghwnd waits up to 3 seconds and passes the two values (lparam 0 to 0x3fff, else 3)
 * with kind 0 or 1 (else 4). Both answer 1 when the program does not appear in time, or when a
 * message is not delivered within 5 seconds or answered with nonzero. cnc_getprntname copies the
 * name of the program's print output file, with its NUL, into a buffer of
 * KV_PRINT_FILE_NAME_SIZE bytes: 1 without the program, 2 when the name has no NUL within those
 * bytes (the buffer untouched). */
#define KV_PRINT_FILE_NAME_SIZE 256
KV_API int16_t KV_CALL cnc_sdfstatchg(uint16_t handle, int16_t kind, int16_t screen, int32_t value,
                                      int32_t timeout);
KV_API int16_t KV_CALL cnc_sdfmnghwnd(uint16_t handle, int16_t kind, int32_t wparam,
                                      int32_t lparam);
KV_API int16_t KV_CALL cnc_getprntname(uint16_t handle, char* name);

/* -- Operator panel -- */
/* The CNC's software operator panel: eight general switches (bit i of the switch word is
 * switch i) with eight-character names, and thirteen panel signal words (signal 6 has no value
 * of its own: its word is never read). A mask selects the items a call concerns: bits 0 to 7
 * the switches and names, bits 0 to 5 and 7 to 12 the signals. The reads write the record only
 * on success: the selected items and the mask, the others as they were; a name is 8 characters
 * and a NUL. cnc_wropnlgnrl and cnc_wropnlsgnl send the CNC the selected switches and signals
 * (the record's mask); cnc_wropnlgsname writes each selected name as its eight byte parameters
 * 7220 + 8i to 7227 + 8i (the ninth byte is not used), stopping at the first the CNC refuses.
 * All answer 6 without the option or when the CNC has no such table, -7 when the CNC's table
 * directory does not reach it, -6 (writes) when the calling thread holds the request lock. The
 * first word of every record is neither read nor written. */
typedef struct kv_opnl_general {
  int16_t spare;
  int16_t mask;      /* bits 0 to 7 */
  uint16_t switches; /* bit i: switch i on */
} kv_opnl_general;
typedef struct kv_opnl_names {
  int16_t spare;
  int16_t mask;      /* bits 0 to 7 */
  char names[8][9];  /* 8 characters and a NUL */
} kv_opnl_names;
typedef struct kv_opnl_signals {
  int16_t spare;
  int16_t mask;          /* bits 0 to 5 and 7 to 12 */
  uint16_t signals[13];  /* signal k */
} kv_opnl_signals;
KV_API int16_t KV_CALL cnc_rdopnlgnrl(uint16_t handle, int16_t mask, kv_opnl_general* general);
KV_API int16_t KV_CALL cnc_wropnlgnrl(uint16_t handle, const kv_opnl_general* general);
KV_API int16_t KV_CALL cnc_rdopnlgsname(uint16_t handle, int16_t mask, kv_opnl_names* names);
KV_API int16_t KV_CALL cnc_wropnlgsname(uint16_t handle, const kv_opnl_names* names);
KV_API int16_t KV_CALL cnc_rdopnlsgnl(uint16_t handle, int16_t mask, kv_opnl_signals* signals);
KV_API int16_t KV_CALL cnc_wropnlsgnl(uint16_t handle, const kv_opnl_signals* signals);

/* -- Communication messages -- */
/* Texts the CNC keeps about its communication with outside stations. The calls carry no buffer
 * length; the buffers must hold: cnc_rdcomlogmsg the CNC's log ring size + 1 bytes (at most
 * KV_COM_LOG_TEXT), the log's text without its NUL bytes and a NUL; cnc_rdcomopemsg
 * KV_COM_OPEMSG_TEXT bytes, five slots of KV_COM_OPEMSG_SLOT bytes, each a text of at most 128
 * characters and a NUL; cnc_rdrcvmsg and cnc_rdsndmsg KV_COM_MSG_TEXT bytes, the 640 characters
 * of the received or sent text and a NUL. cnc_rdrcvmsg then tells the CNC that the received
 * message has been read. cnc_rdrcvstat gives 1 while a received message waits, else 0. The log
 * and the two texts are read again while the CNC moves them: 13 when they never stand still,
 * and when the CNC's message area is not readable (cnc_rdrcvmsg, cnc_rdsndmsg); -2 when the
 * CNC's indexes lie outside its log ring or text (nothing copied from them). cnc_rdcomlogmsg
 * answers 1 on a machine other than M or T. All answer 6 without the option or the CNC's table,
 * -7 when the CNC's table directory does not reach it; cnc_rdrcvmsg -6 when the calling thread
 * holds the request lock, -3 when the CNC's request ring is full. On a failure after copying
 * has begun the buffer holds what was copied. */
#define KV_COM_LOG_TEXT 65536
#define KV_COM_OPEMSG_SLOT 129
#define KV_COM_OPEMSG_TEXT 645
#define KV_COM_MSG_TEXT 641
KV_API int16_t KV_CALL cnc_rdcomlogmsg(uint16_t handle, char* text);
KV_API int16_t KV_CALL cnc_rdcomopemsg(uint16_t handle, char* text);
KV_API int16_t KV_CALL cnc_rdrcvmsg(uint16_t handle, char* text);
KV_API int16_t KV_CALL cnc_rdrcvstat(uint16_t handle, int16_t* state);
KV_API int16_t KV_CALL cnc_rdsndmsg(uint16_t handle, char* text);

/* -- Laser processing-condition tables -- */
/* The four tables of a laser CNC's processing conditions, rows addressed by condition number:
 * edge 201 to 205, piercing 101 to 103, processing 1 to 10, slope 301 to 305. Each record starts
 * with a mask of the fields it carries: a read sets it to all fields (0x0fff; slope 0x3fffff), a
 * write sends the caller's mask as it is; the meaning of the values is the CNC's. *count is the
 * number of records (cut to the table's last number); a write answers in it the rows the CNC
 * took, and on 5 the first detail word names the refused condition number. Results: 1 the
 * machine is no laser (" L" or " P"), 6 / -7 the table is absent / beyond the directory, 3 a
 * number out of range, 2 a count below 1 (or a request slot too small for one row), -6 the
 * calling thread holds the request lock. */
typedef struct kv_edge_condition {
  int16_t mask;
  int16_t words_a[4];
  int16_t reserved;
  int32_t long_a;
  int16_t words_b[2];
  int32_t long_b;
  int16_t words_c[6];
  int16_t words_d[2]; /* 0 on read */
} kv_edge_condition;
typedef struct kv_piercing_condition {
  int16_t mask;
  int16_t words_a[7];
  int32_t long_a;
  int16_t words_b[4];
  uint8_t reserved[8]; /* neither read nor sent */
} kv_piercing_condition;
typedef struct kv_processing_condition {
  int16_t mask;
  int16_t reserved1;
  int32_t long_a;
  int16_t words_a[7];
  int16_t reserved2;
  int32_t long_b;
  int16_t words_b[3];
  uint8_t reserved3[10]; /* neither read nor sent */
} kv_processing_condition;
typedef struct kv_slope_condition {
  int32_t mask;
  int32_t long_a;
  int16_t words_a[10];
  int32_t long_b;
  int16_t words_b[10];
  uint8_t reserved[20]; /* neither read nor sent */
} kv_slope_condition;
KV_API int16_t KV_CALL cnc_rdpscdedge(uint16_t handle, int16_t number, int16_t* count,
                                      kv_edge_condition* records);
KV_API int16_t KV_CALL cnc_wrpscdedge(uint16_t handle, int16_t number, int16_t* count,
                                      const kv_edge_condition* records);
KV_API int16_t KV_CALL cnc_rdpscdpirc(uint16_t handle, int16_t number, int16_t* count,
                                      kv_piercing_condition* records);
KV_API int16_t KV_CALL cnc_wrpscdpirc(uint16_t handle, int16_t number, int16_t* count,
                                      const kv_piercing_condition* records);
KV_API int16_t KV_CALL cnc_rdpscdproc(uint16_t handle, int16_t number, int16_t* count,
                                      kv_processing_condition* records);
KV_API int16_t KV_CALL cnc_wrpscdproc(uint16_t handle, int16_t number, int16_t* count,
                                      const kv_processing_condition* records);
KV_API int16_t KV_CALL cnc_rdpscdslop(uint16_t handle, int16_t number, int16_t* count,
                                      kv_slope_condition* records);
KV_API int16_t KV_CALL cnc_wrpscdslop(uint16_t handle, int16_t number, int16_t* count,
                                      const kv_slope_condition* records);

/* -- Laser settings held in CNC parameters -- */
/* Laser settings the CNC keeps in its parameters. The single-value calls read or write one i16:
 * the power control bit (bit 0 of parameter 15000), the power select bit (bit 6 of 15002), read
 * as 0 or 1 and written as nonzero or 0 with the byte's other bits kept, and the values of
 * 15215 and 15530 (written unchecked). The record calls start each record (each row of the
 * assist-gas record) with a mask, bit k for field k: a read sets it to all fields and reads
 * them in order; a write checks every selected field marked below against -9999 to 9999, then
 * writes the selected fields one parameter at a time in order and stops at the first the CNC
 * refuses. Each write is one parameter record of the value's data type (0 for the two bits, 2
 * for 16-bit values, 3 for the i32 field), which the CNC checks. Results: 1 the machine is no laser (" L" or " P"), -6 a parameter is missing (read;
 * the fields read before it are kept), 5 a value out of range (nothing written) or refused by
 * the CNC (the fields before it are written), with the first detail word the field number + 1
 * (within its row), -6 the calling thread holds the request lock, the CNC's status, and for the
 * bit writes the codes of reading the current byte (3 the parameter is missing). */
typedef struct kv_laser_power_duty {
  int16_t mask;      /* 3 on read */
  int16_t values[2]; /* 15093 (not range-checked), 15092 */
} kv_laser_power_duty;
typedef struct kv_laser_gas_select {
  int16_t mask;      /* 3 on read */
  int16_t values[2]; /* 15100, 15101 */
} kv_laser_gas_select;
typedef struct kv_laser_edge_processing {
  int16_t mask;      /* 7 on read */
  int16_t values[3]; /* 15040, 15041, 15042 */
} kv_laser_edge_processing;
/* Parameters 15080, 15081, 15083, 15087 while bit 1 of the CNC's option-flags word is set,
 * else 15070 to 15073; the i32 field is not range-checked. */
typedef struct kv_laser_processing {
  int16_t mask; /* 15 on read */
  int16_t values[3];
  int32_t long_value;
} kv_laser_processing;
/* Row r (0 to 2) of the assist gas: parameters 15102 + r, 15114 + r, 15120 + r, 15108 + r,
 * 15126 + r. */
typedef struct kv_laser_gas_row {
  int16_t mask; /* 31 on read */
  int16_t values[5];
  int16_t reserved[3]; /* neither read nor sent */
} kv_laser_gas_row;
typedef struct kv_laser_gas_settings {
  kv_laser_gas_row rows[3];
} kv_laser_gas_settings;
KV_API int16_t KV_CALL cnc_rdlpwrctrl(uint16_t handle, int16_t* value);
KV_API int16_t KV_CALL cnc_wrlpwrctrl(uint16_t handle, int16_t value);
KV_API int16_t KV_CALL cnc_rdlpwrslt(uint16_t handle, int16_t* value);
KV_API int16_t KV_CALL cnc_wrlpwrslt(uint16_t handle, int16_t value);
KV_API int16_t KV_CALL cnc_rdlpwrcpst(uint16_t handle, int16_t* value);
KV_API int16_t KV_CALL cnc_wrlpwrcpst(uint16_t handle, int16_t value);
KV_API int16_t KV_CALL cnc_rdldsplc(uint16_t handle, int16_t* value);
KV_API int16_t KV_CALL cnc_wrldsplc(uint16_t handle, int16_t value);
KV_API int16_t KV_CALL cnc_rdlpwrdty(uint16_t handle, kv_laser_power_duty* record);
KV_API int16_t KV_CALL cnc_wrlpwrdty(uint16_t handle, const kv_laser_power_duty* record);
KV_API int16_t KV_CALL cnc_rdlagslt(uint16_t handle, kv_laser_gas_select* record);
KV_API int16_t KV_CALL cnc_wrlagslt(uint16_t handle, const kv_laser_gas_select* record);
KV_API int16_t KV_CALL cnc_rdledgprc(uint16_t handle, kv_laser_edge_processing* record);
KV_API int16_t KV_CALL cnc_wrledgprc(uint16_t handle, const kv_laser_edge_processing* record);
KV_API int16_t KV_CALL cnc_rdlprcprc(uint16_t handle, kv_laser_processing* record);
KV_API int16_t KV_CALL cnc_wrlprcprc(uint16_t handle, const kv_laser_processing* record);
KV_API int16_t KV_CALL cnc_rdlagst(uint16_t handle, kv_laser_gas_settings* record);
KV_API int16_t KV_CALL cnc_wrlagst(uint16_t handle, const kv_laser_gas_settings* record);

/* -- Laser data read from CNC tables -- */
/* Values a laser CNC keeps in small tables (one value each), some beside laser parameters; the
 * meaning of the values is the CNC's. The masked records start with a mask, set to 0 first, in
 * which bit k is set once field k is filled (for a parameter field: as it is about to be read);
 * on an error the fields filled before it stay filled. Results: 1 the machine is no laser
 * (" L" or " P"; cnc_rddischarge runs on any machine), 6 / -7 a table is absent / beyond the
 * directory, -6 a parameter of cnc_rdlcmddat is missing, 2 a comment without its NUL in 25
 * bytes or in its table (cut to 24 characters, or to the table's end, and a NUL). */
typedef struct kv_laser_actual {
  int16_t mask;
  int16_t values[3]; /* bits 0 to 2: tables 289, 290, 291 */
} kv_laser_actual;
typedef struct kv_laser_power {
  int16_t mask;
  int16_t words[3]; /* bits 0 to 2: tables 278, 279, 280 */
  int32_t value;    /* bit 3: table 281 */
} kv_laser_power;
typedef struct kv_laser_command {
  int16_t mask;
  int16_t reserved1;
  int32_t long_a; /* bit 0: table 282 */
  /* bits 1 to 7: tables 283, 284, 285, parameters 15100, 15135, table 286, parameter 15530 */
  int16_t words[7];
  int16_t reserved2;
  int32_t long_b; /* bit 8: table 287 */
} kv_laser_command;
/* The discharge block of table 429: dates {year, month, day} and times {hour, minute, second}
 * as the CNC's decimal numbers split in three; the CNC's 16-bit values widened with zeros. */
typedef struct kv_discharge_record {
  uint16_t kind;
  int16_t date[3];
  int16_t time[3];
  int16_t words[4];
  int16_t reserved;
  uint32_t value;
  uint32_t arrays[5][8];
} kv_discharge_record;
#define KV_LASER_COMMENT_SIZE 25 /* 24 characters and the NUL */
KV_API int16_t KV_CALL cnc_rdlactnum(uint16_t handle, kv_laser_actual* record);
KV_API int16_t KV_CALL cnc_rdlpwrdat(uint16_t handle, kv_laser_power* record);
KV_API int16_t KV_CALL cnc_rdlcmddat(uint16_t handle, kv_laser_command* record);
KV_API int16_t KV_CALL cnc_rdlcmmt(uint16_t handle, char* comment);
KV_API int16_t KV_CALL cnc_rdlerrz(uint16_t handle, int16_t* value);
KV_API int16_t KV_CALL cnc_rddischarge(uint16_t handle, kv_discharge_record* record);

/* -- Laser histories and management times -- */
/* The laser's offset history (entries 0 to 29) and discharge alarm history (entries 0 to 4),
 * which the CNC places in its memory on request, and its 40 management-time pairs (table 428).
 * *count is the number of records wanted (cut at the history's end); the history reads answer
 * in it the records delivered, never more than wanted. Dates are {year, month, day}, times
 * {hour, minute, second}. Results: 3 first entry (or entry number) out of range, 2 a count
 * below 1, -6 the calling thread holds the request lock, 6 / -7 table 428 absent / beyond the
 * directory, the CNC's status. The laser machine check does not apply to these calls. */
typedef struct kv_offset_history {
  uint32_t value1;
  uint32_t value2;
  int16_t date[3];
  int16_t time[3];
} kv_offset_history;
typedef struct kv_discharge_alarm {
  int16_t date[3];
  int16_t time[3];
  uint32_t value_a;
  uint32_t value_b;
  int16_t words[4];
  uint32_t value_c;
  uint16_t bytes[4];
  uint32_t arrays[5][8];
  uint16_t flags[8];
} kv_discharge_alarm;
typedef struct kv_management_time {
  uint32_t first;
  uint32_t second;
} kv_management_time;
KV_API int16_t KV_CALL cnc_rdpwofsthis(uint16_t handle, int32_t first, int32_t* count,
                                       kv_offset_history* records);
KV_API int16_t KV_CALL cnc_rddischrgalm(uint16_t handle, int32_t first, int32_t* count,
                                        kv_discharge_alarm* records);
KV_API int16_t KV_CALL cnc_rdmngtime(uint16_t handle, int32_t first, int32_t* count,
                                     kv_management_time* records);
KV_API int16_t KV_CALL cnc_wrmngtime(uint16_t handle, int32_t number,
                                     const kv_management_time* record);

/* -- Laser feedback data table -- */
/* The laser's feedback data sets 0 to 7 (table 473), each a head value, a row of ten values
 * (by column), a column of ten values (by row) and a 10 x 10 matrix. The selection names the
 * first set, the parts (bits 0 to 3; the calls keep only those and need one), columns 0 to 7 and
 * rows 0 to 5 (first -1: all of them); the calls write their corrections back into it. The read
 * fills *count records with the selected values only, the rest 0; the write hands whole sets to
 * the CNC, one request each, the selection telling it what to take, and on failure answers in
 * *count the sets written before it (on 5 the second detail word is the refused set). Results:
 * 3 a selection field out of range (first detail word 1 to 6: set, parts, first and last
 * column, first and last row), 2 a count below 1 or past set 7, 1 / 6 table 473 beyond the
 * directory / absent, -6 the calling thread holds the request lock, the CNC's status. */
#define KV_FEEDBACK_SETS 8
typedef struct kv_feedback_selection {
  int16_t first_set;
  int16_t parts;
  int16_t first_column;
  int16_t last_column;
  int16_t first_row;
  int16_t last_row;
} kv_feedback_selection;
typedef struct kv_feedback_data {
  int16_t head;
  int16_t reserved; /* 0 on read */
  int16_t row[10];  /* by column */
  int16_t column[10]; /* by row */
  int16_t matrix[10][10]; /* [row][column] */
} kv_feedback_data;
KV_API int16_t KV_CALL cnc_rdlppfbdt(uint16_t handle, kv_feedback_selection* selection,
                                     int16_t* count, kv_feedback_data* records);
KV_API int16_t KV_CALL cnc_wrlppfbdt(uint16_t handle, kv_feedback_selection* selection,
                                     int16_t* count, const kv_feedback_data* records);

#ifdef __cplusplus
}
#endif

#endif /* KELVO32_H */
