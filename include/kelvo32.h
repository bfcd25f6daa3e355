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
 * its four identification words. cnc_chkversion gives the CNC's version word (6 or -7 without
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
KV_API int16_t KV_CALL cnc_rdcncid(uint16_t handle, uint32_t* id);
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
 * of the executing block(s) without the blanks outside comments; length is in and out (2 for 0).
 * cnc_wractpt asks the CNC to move the execution pointer (-1 when the thread holds the request
 * lock). The MDI pointer readers need run mode 0 (12 otherwise); cnc_rdprstrinfo and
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

#ifdef __cplusplus
}
#endif

#endif /* KELVO32_H */
