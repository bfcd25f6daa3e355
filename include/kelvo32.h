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

#ifdef __cplusplus
}
#endif

#endif /* KELVO32_H */
