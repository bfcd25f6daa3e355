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

#if defined(KELVO_BUILDING_LIBRARY)
#define KV_API __attribute__((visibility("default")))
#else
#define KV_API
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
KV_API int16_t cnc_allclibhndl2(int32_t node, uint16_t* handle);
KV_API int16_t cnc_allclibhndl(uint16_t* handle);
KV_API int16_t cnc_freelibhndl(uint16_t handle);

#ifdef __cplusplus
}
#endif

#endif /* KELVO32_H */
