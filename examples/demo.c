/*
 * kelvo-demo: what an application sees of a machine through libkelvo32.so.
 *
 *   kelvo-demo [node]
 *
 * Opens a handle on the node (default 0), runs every section below in turn, closes the handle
 * and exits non-zero when any call failed. Each section is one function that prints what it
 * reads and answers the number of calls that failed; a new family adds its section to the
 * table at the end of this file.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kelvo32.h"

/* ---- Reporting ---- */

static const char* result_text(int16_t rc) {
  switch (rc) {
    case KV_OK:
      return "success";
    case KV_NOT_NOW:
      return "cannot run now";
    case KV_LENGTH:
      return "wrong length";
    case KV_NUMBER:
      return "wrong number or range";
    case KV_ATTRIBUTE:
      return "wrong axis, kind or type";
    case KV_DATA:
      return "wrong data";
    case KV_NO_OPTION:
      return "the CNC lacks the option or table";
    case KV_PROTECTED:
      return "protected";
    case KV_CNC_REPLY:
      return "CNC reply";
    case KV_PARAM_FORBIDS:
      return "a CNC parameter forbids it";
    case KV_BUFFER:
      return "buffer full or empty";
    case KV_PATH:
      return "invalid path";
    case KV_MODE:
      return "wrong CNC mode";
    case KV_REJECTED:
      return "rejected by the CNC, or no answer";
    case KV_DATA_SERVER:
      return "data-server error";
    case KV_BUSY:
      return "busy";
    case KV_RESET:
      return "reset or stopped";
    case KV_DRIVER:
      return "the driver cannot be used";
    case KV_LOCK_HELD:
      return "request lock held, or ring full";
    case KV_VERSION:
      return "CNC tables missing or too old";
    case KV_HANDLE:
      return "invalid handle, or the CNC restarted or is not ready";
    case KV_LINK_DOWN:
      return "link down";
    default:
      return "board status error";
  }
}

static uint16_t demo_handle;

/* Prints a failed call with its detail codes; answers 1 when the call failed, else 0. */
static int check(const char* call, int16_t rc) {
  kv_detail_error detail = {0, 0};
  if (rc == KV_OK) return 0;
  printf("  FAILED %s: %d (%s)", call, rc, result_text(rc));
  if (demo_handle != 0 && cnc_getdtailerr(demo_handle, &detail) == KV_OK)
    printf(", detail %d/%d", detail.number, detail.data);
  printf("\n");
  return 1;
}

static void hex_line(const char* label, const uint8_t* bytes, int n) {
  int i;
  printf("  %-10s", label);
  for (i = 0; i < n; ++i) printf(" %02X", bytes[i]);
  printf("\n");
}

/* ---- Sections ---- */

static int paths_section(uint16_t h) {
  int16_t current = 0, highest = 0, p;
  int failed = check("cnc_getpath", cnc_getpath(h, &current, &highest));
  if (failed) return failed;
  printf("  current path %d, highest path number %d\n", current, highest);
  for (p = 1; p <= highest; ++p) {
    int16_t rc = cnc_setpath(h, p);
    int16_t now = 0, top = 0;
    if (rc == KV_PATH) continue; /* a gap between the machining and the loader paths */
    failed += check("cnc_setpath", rc);
    if (rc != KV_OK) continue;
    failed += check("cnc_getpath", cnc_getpath(h, &now, &top));
    printf("  path %d selected: cnc_getpath says %d\n", p, now);
    if (now != p) {
      printf("  FAILED: path %d asked for, %d current\n", p, now);
      ++failed;
    }
  }
  failed += check("cnc_setpath", cnc_setpath(h, current));
  return failed;
}

static int figures_section(uint16_t h) {
  /* Significant figures and decimal places (A and B) of the values of each data type; types 0
   * and 3 have one pair of places per axis slot. */
  int failed = 0;
  int16_t type;
  for (type = 0; type <= 4; ++type) {
    int16_t figures = 0, places_a[8], places_b[8];
    int16_t rc;
    int axis;
    memset(places_a, 0, sizeof places_a);
    memset(places_b, 0, sizeof places_b);
    rc = cnc_getfigure(h, type, &figures, places_a, places_b);
    failed += check("cnc_getfigure", rc);
    if (rc != KV_OK) continue;
    printf("  data type %d: %d figures, decimal places", type, figures);
    if (type == 0 || type == 3) {
      printf(" by axis:");
      for (axis = 0; axis < 8; ++axis) printf(" %d/%d", places_a[axis], places_b[axis]);
    } else {
      printf(" %d/%d", places_a[0], places_b[0]);
    }
    printf("\n");
  }
  return failed;
}

static int pmc_section(uint16_t h) {
  static const struct {
    int16_t type;
    const char* letter;
  } areas[] = {{0, "G"}, {1, "F"}, {2, "Y"}, {3, "X"}, {5, "R"}};
  int failed = 0;
  size_t i;
  for (i = 0; i < sizeof areas / sizeof areas[0]; ++i) {
    /* {address type, data type, first, last} and the bytes first to last. */
    struct {
      int16_t type, data_type;
      uint16_t first, last;
      uint8_t data[8];
    } record;
    char label[16];
    int16_t rc;
    memset(&record, 0, sizeof record);
    rc = pmc_rdpmcrng(h, areas[i].type, 0, 0, 7, (uint16_t)sizeof record, &record);
    if (rc == KV_NOT_NOW) {
      printf("  this path has no PMC\n");
      return failed;
    }
    failed += check("pmc_rdpmcrng", rc);
    if (rc != KV_OK) continue;
    snprintf(label, sizeof label, "%s%u-%s%u", areas[i].letter, record.first, areas[i].letter,
             record.last);
    hex_line(label, record.data, record.last - record.first + 1);
  }
  return failed;
}

static int detail_section(uint16_t h) {
  /* A call that fails (an address type that does not exist), and the detail codes the handle
   * gives after it. */
  uint8_t record[16];
  kv_detail_error detail = {0, 0};
  int16_t rc = pmc_rdpmcrng(h, 99, 0, 0, 3, (uint16_t)sizeof record, record);
  int failed = 0;
  printf("  pmc_rdpmcrng with address type 99 answers %d (%s)\n", rc, result_text(rc));
  if (rc != KV_ATTRIBUTE) {
    printf("  FAILED: 4 expected\n");
    ++failed;
  }
  failed += check("cnc_getdtailerr", cnc_getdtailerr(h, &detail));
  printf("  cnc_getdtailerr: detail number %d, detail data %d\n", detail.number, detail.data);
  return failed;
}

static int memory_section(uint16_t h) {
  /* The head of the CNC window (space 0x20 from 0xc00000): the path window's header, with the
   * table directory's entry count at offset 0x1c and its address at 0x20. */
  uint8_t head[0x28];
  uint32_t directory = 0;
  uint16_t entries = 0;
  int16_t rc = cnc_rdfbusmem(h, 0, 0x20, 0xc00000, (int32_t)sizeof head, head);
  int row;
  if (check("cnc_rdfbusmem", rc)) return 1;
  for (row = 0; row < (int)sizeof head; row += 8) {
    char label[16];
    snprintf(label, sizeof label, "+%02X", row);
    hex_line(label, head + row, (int)sizeof head - row < 8 ? (int)sizeof head - row : 8);
  }
  memcpy(&entries, head + 0x1c, sizeof entries);
  memcpy(&directory, head + 0x20, sizeof directory);
  printf("  table directory: %u entries at window offset 0x%X\n", entries, directory);
  return 0;
}

static int identity_section(uint16_t h) {
  /* What the machine is (kv_sysinfo, model, identification, modules), its axis names and where
   * the axes stand: absolute, machine, relative and distance to go, one value per controlled
   * axis. */
  static const struct {
    const char* label;
    int16_t(KV_CALL* read)(uint16_t, int16_t, int16_t, kv_axis_values*);
  } kinds[] = {{"absolute", cnc_absolute},
               {"machine", cnc_machine},
               {"relative", cnc_relative},
               {"to go", cnc_distance}};
  kv_sysinfo info;
  kv_statinfo status;
  kv_sysconfig config;
  kv_axis_name names[KV_MAX_AXES];
  uint32_t id[4] = {0, 0, 0, 0};
  uint16_t spindles = 0, model = 0;
  int16_t count = KV_MAX_AXES, i;
  int failed = check("cnc_sysinfo", cnc_sysinfo(h, &info));
  size_t k;
  if (failed) return failed;
  printf(
      "  CNC type \"%.2s\", machine type \"%.2s\", series %.4s version %.4s, axes \"%.2s\" of %u"
      " slots\n",
      info.cnc_type, info.machine_type, info.series, info.version, info.axes, info.max_axes);
  failed += check("cnc_rdnspdl", cnc_rdnspdl(h, &spindles));
  failed += check("cnc_getcncmodel", cnc_getcncmodel(h, &model));
  failed += check("cnc_rdcncid", cnc_rdcncid(h, id));
  printf("  %u spindle(s), model %u, CNC id %08X-%08X-%08X-%08X\n", spindles, model, id[0], id[1],
         id[2], id[3]);
  memset(&status, 0, sizeof status);
  failed += check("cnc_statinfo", cnc_statinfo(h, &status));
  printf("  status bytes");
  for (i = 0; i < 7; ++i) printf(" %u", status.status[i]);
  printf("\n");
  memset(&config, 0, sizeof config);
  failed += check("cnc_sysconfig", cnc_sysconfig(h, &config));
  for (i = 0; i < KV_MODULE_SLOTS && config.slot_codes[i] != 0xff; ++i)
    printf("  module slot code %02X: position %u, IDs %04X/%04X, software %.4s %.4s\n",
           config.slot_codes[i], config.module_positions[i], config.first_ids[i],
           config.second_ids[i], config.series[i], config.version[i]);
  if (check("cnc_rdaxisname", cnc_rdaxisname(h, &count, names))) return failed + 1;
  printf("  %-10s", "axis");
  for (i = 0; i < count; ++i)
    printf(" %8c%c", names[i].name, names[i].suffix ? names[i].suffix : ' ');
  printf("\n");
  for (k = 0; k < sizeof kinds / sizeof kinds[0]; ++k) {
    kv_axis_values values;
    int16_t rc = kinds[k].read(h, -1, (int16_t)(4 + 4 * count), &values);
    failed += check(kinds[k].label, rc);
    if (rc != KV_OK) continue;
    printf("  %-10s", kinds[k].label);
    for (i = 0; i < count; ++i) printf(" %9ld", (long)values.values[i]);
    printf("\n");
  }
  return failed;
}

static int program_section(uint16_t h) {
  /* The program the machine runs (numbers and name), where its execution pointer stands (block
   * numbers count the ends of block before it), the text of the executing block and the modal
   * G codes in force. */
  kv_program_numbers_o8 numbers;
  kv_exec_program_name name;
  kv_exec_pointer current, next;
  kv_gcode codes[24];
  char text[128];
  int16_t length = (int16_t)(sizeof text - 1), blocks = 0, count = 24, i;
  int failed = check("cnc_rdprgnumo8", cnc_rdprgnumo8(h, &numbers));
  failed += check("cnc_exeprgname", cnc_exeprgname(h, &name));
  if (failed) return failed;
  printf("  running %s (number %ld), main program O%ld\n", name.name, (long)name.number,
         (long)numbers.main);
  failed += check("cnc_rdexecpt", cnc_rdexecpt(h, &current, &next));
  if (!failed)
    printf("  execution pointer: program %ld block %ld, next block %ld\n", (long)current.program,
           (long)current.block, (long)next.block);
  failed += check("cnc_rdexecprog", cnc_rdexecprog(h, &length, &blocks, text));
  if (!failed) {
    char* end;
    text[length] = '\0';
    end = strchr(text, '\n');
    if (end != NULL) *end = '\0';
    printf("  executing block \"%s\" (%d block(s) buffered)\n", text, blocks);
  }
  if (check("cnc_rdgcode", cnc_rdgcode(h, -1, 1, &count, codes))) return failed + 1;
  printf("  modal G codes:");
  for (i = 0; i < count; ++i)
    if (codes[i].name[0] != '\0') printf(" %s%s", codes[i].name, codes[i].flag ? "*" : "");
  printf("  (* commanded in this block)\n");
  return failed;
}

/* ---- The sections, in the order they run ---- */

static const struct {
  const char* title;
  int (*run)(uint16_t handle);
} sections[] = {
    {"Paths (cnc_getpath, cnc_setpath)", paths_section},
    {"Axis figures (cnc_getfigure)", figures_section},
    {"PMC signals (pmc_rdpmcrng)", pmc_section},
    {"Detail codes (cnc_getdtailerr)", detail_section},
    {"CNC memory (cnc_rdfbusmem)", memory_section},
    {"Identity, axis names and positions (cnc_sysinfo, cnc_rdaxisname, cnc_absolute, ...)",
     identity_section},
    {"Running program, execution pointer and modal G codes (cnc_rdprgnumo8, cnc_rdexecpt, "
     "cnc_rdgcode, ...)",
     program_section},
};

int main(int argc, char** argv) {
  int node = argc > 1 ? atoi(argv[1]) : 0;
  int failed = 0;
  size_t i;
  int16_t rc = cnc_allclibhndl2(node, &demo_handle);
  printf("== Connection\n");
  if (rc != KV_OK) {
    printf("  FAILED cnc_allclibhndl2(%d): %d (%s)\n", node, rc, result_text(rc));
    return 1;
  }
  printf("  node %d, handle %u\n", node, demo_handle);

  for (i = 0; i < sizeof sections / sizeof sections[0]; ++i) {
    printf("== %s\n", sections[i].title);
    failed += sections[i].run(demo_handle);
  }

  printf("== Closing\n");
  failed += check("cnc_freelibhndl", cnc_freelibhndl(demo_handle));
  demo_handle = 0;
  if (failed != 0) {
    printf("%d call(s) failed\n", failed);
    return 1;
  }
  printf("all calls succeeded\n");
  return 0;
}
