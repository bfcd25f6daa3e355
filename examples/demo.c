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

#ifdef _WIN32
#include <process.h>
#define demo_process_id() _getpid()
#else
#include <unistd.h>
#define demo_process_id() getpid()
#endif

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
  } areas[] = {{KV_PMC_G, "G"}, {KV_PMC_F, "F"}, {KV_PMC_Y, "Y"}, {KV_PMC_X, "X"}, {KV_PMC_R, "R"}};
  int failed = 0;
  size_t i;
  for (i = 0; i < sizeof areas / sizeof areas[0]; ++i) {
    kv_pmc_range record; /* {address type, data type, first, last} and the bytes first to last */
    char label[16];
    int16_t rc;
    memset(&record, 0, sizeof record);
    rc = pmc_rdpmcrng(h, areas[i].type, KV_DATA_BYTE, 0, 7, KV_PMC_RANGE_LENGTH(8), &record);
    if (rc == KV_NOT_NOW) {
      printf("  this path has no PMC\n");
      return failed;
    }
    failed += check("pmc_rdpmcrng", rc);
    if (rc != KV_OK) continue;
    snprintf(label, sizeof label, "%s%u-%s%u", areas[i].letter, record.first, areas[i].letter,
             record.last);
    hex_line(label, record.data.bytes, record.last - record.first + 1);
  }
  return failed;
}

static int detail_section(uint16_t h) {
  /* A call that fails (an address type that does not exist), and the detail codes the handle
   * gives after it. */
  uint8_t record[16];
  kv_detail_error detail = {0, 0};
  int16_t rc = pmc_rdpmcrng(h, 99, KV_DATA_BYTE, 0, 3, (uint16_t)sizeof record, record);
  int failed = 0;
  printf("  pmc_rdpmcrng with address type 99 answers %d (%s)\n", rc, result_text(rc));
  if (rc != KV_ATTRIBUTE) {
    printf("  FAILED: %d expected\n", KV_ATTRIBUTE);
    ++failed;
  }
  failed += check("cnc_getdtailerr", cnc_getdtailerr(h, &detail));
  printf("  cnc_getdtailerr: detail number %d, detail data %d\n", detail.number, detail.data);
  return failed;
}

static int memory_section(uint16_t h) {
  /* The head of the CNC window (KV_SPACE_WINDOW from KV_WINDOW_BASE): path 1's header, with the
   * table directory's entry count at offset 0x1c and its address at 0x20. */
  uint8_t head[0x28];
  uint32_t directory = 0;
  uint16_t entries = 0;
  int16_t rc =
      cnc_rdfbusmem(h, KV_DATA_BYTE, KV_SPACE_WINDOW, KV_WINDOW_BASE, (int32_t)sizeof head, head);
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

static int ncdata_section(uint16_t h) {
  /* A few parameters (axis names, rapid traverse rates, a part counter), how many the CNC has,
   * a write read back, diagnosis data (position errors, a status bit) and a high-speed read. The
   * axis names (parameter 1020) tell how many axes there are. */
  kv_param param;
  kv_param_write write;
  kv_param_num num;
  kv_hs_param_block block;
  kv_hs_param_value value;
  int16_t rc;
  int failed = 0, axes = 0, i;
  int32_t parts;

  memset(&param, 0, sizeof param);
  rc = cnc_rdparam(h, 1020, -1, (int16_t)sizeof param, &param);
  failed += check("cnc_rdparam", rc);
  if (rc == KV_OK) {
    printf("  axis names (1020):");
    for (axes = 0; axes < KV_MAX_AXES && param.data.bytes[axes] != 0; ++axes)
      printf(" %c", param.data.bytes[axes]);
    printf("\n");
  }
  rc = cnc_rdparam(h, 1420, -1, (int16_t)sizeof param, &param);
  failed += check("cnc_rdparam", rc);
  if (rc == KV_OK) {
    printf("  rapid traverse (1420):");
    for (i = 0; i < axes; ++i) printf(" %ld", (long)param.data.longs[i]);
    printf("\n");
  }
  rc = cnc_rdparam(h, 3211, 0, (int16_t)sizeof param, &param);
  printf("  parameter 3211 answers %d (%s)\n", rc, result_text(rc));
  failed += check("cnc_rdparanum", cnc_rdparanum(h, &num));
  printf("  parameters %u to %u, %u in all\n", num.lowest, num.highest, num.count);

  rc = cnc_rdparam(h, 6711, 0, 8, &param);
  failed += check("cnc_rdparam", rc);
  parts = param.data.longs[0];
  memset(&write, 0, sizeof write);
  write.number = 6711;
  write.type = 3;
  write.data.longs[0] = parts + 1;
  failed += check("cnc_wrparam", cnc_wrparam(h, 8, &write));
  failed += check("cnc_rdparam", cnc_rdparam(h, 6711, 0, 8, &param));
  printf("  parts machined (6711): %ld, written %ld, read back %ld\n", (long)parts,
         (long)(parts + 1), (long)param.data.longs[0]);

  rc = cnc_diagnoss(h, 300, -1, (int16_t)sizeof param, &param);
  failed += check("cnc_diagnoss", rc);
  if (rc == KV_OK) {
    printf("  position errors (diagnosis 300):");
    for (i = 0; i < axes; ++i) printf(" %ld", (long)param.data.longs[i]);
    printf("\n");
  }
  rc = cnc_diagnoss(h, 0, 0, 5, &param);
  failed += check("cnc_diagnoss", rc);
  if (rc == KV_OK) printf("  in-position bit (diagnosis 0): %d\n", param.data.bytes[0]);
  failed += check("cnc_rddiagnum", cnc_rddiagnum(h, &num));
  printf("  diagnosis data %u to %u, %u in all\n", num.lowest, num.highest, num.count);

  rc = cnc_rdhsprminfo(h, 1825, &block);
  failed += check("cnc_rdhsprminfo", rc);
  if (rc == KV_OK) {
    memset(&value, 0, sizeof value);
    rc = cnc_rdhsparam(h, 1, &block, &value);
    failed += check("cnc_rdhsparam", rc);
    if (rc == KV_OK) {
      printf("  servo loop gains (1825, high-speed):");
      for (i = 0; i < axes; ++i) printf(" %d", value.words[i]);
      printf("\n");
    }
  }
  return failed;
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

static int alarms_section(uint16_t h) {
  /* The alarm status word, the active alarms of every type with their texts, the operator
   * messages shown and the line message, and an option message that the operator answers. */
  static const int16_t types[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 13, 15};
  kv_alarm alarm;
  kv_alarm_text2 list[8];
  kv_opmsg msgs[5];
  char line[KV_LNOPMSG_SIZE];
  int16_t count = 5, answer = -1, rc;
  int failed = 0, shown = 0;
  size_t t, i;

  memset(&alarm, 0, sizeof alarm);
  rc = cnc_alarm(h, &alarm);
  failed += check("cnc_alarm", rc);
  if (rc != KV_OK) return failed;
  printf("  alarm status word: 0x%04X\n", alarm.status);
  for (t = 0; t < sizeof types / sizeof types[0]; ++t) {
    if ((alarm.status >> types[t] & 1) == 0) continue;
    rc = cnc_rdalminfo2(h, 1, types[t], (int16_t)sizeof list, list);
    failed += check("cnc_rdalminfo2", rc);
    if (rc != KV_OK) continue;
    for (i = 0; i < sizeof list / sizeof list[0] && list[i].first != KV_ALARM_END; ++i) {
      printf("  type %2d alarm %4u", types[t], list[i].number);
      if (list[i].first != 0) printf(" (mask 0x%02X)", list[i].first);
      printf(": %.*s\n", (int)list[i].text_length, list[i].text);
    }
  }

  rc = cnc_rdopmsg3(h, -1, &count, msgs);
  failed += check("cnc_rdopmsg3", rc);
  for (i = 0; rc == KV_OK && i < (size_t)count; ++i) {
    if (msgs[i].number == 0xffff) continue;
    printf("  operator message %u (kind %d): %s\n", msgs[i].number, msgs[i].kind, msgs[i].text);
    ++shown;
  }
  if (rc == KV_OK && shown == 0) printf("  no operator message shown\n");
  rc = cnc_rdlnopmsg(h, line);
  if (rc == KV_NO_OPTION || rc == KV_VERSION)
    printf("  the CNC has no line messages\n");
  else if (check("cnc_rdlnopmsg", rc) == 0)
    printf("  line message: %s\n", line[0] != 0 ? line : "(none)");
  else
    ++failed;

  failed += check("cnc_sendmessage", cnc_sendmessage(h, "PART 17 DONE"));
  rc = cnc_dispoptmsg(h, "START THE NEXT PART? 1 = YES, 0 = NO");
  failed += check("cnc_dispoptmsg", rc);
  if (rc == KV_OK) {
    rc = cnc_optmsgans(h, &answer);
    if (rc == KV_BUSY)
      printf("  option message shown, not answered yet\n");
    else if (check("cnc_optmsgans", rc) == 0)
      printf("  option message answered: %d\n", answer);
    else
      ++failed;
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

static int tool_life_section(uint16_t h) {
  /* The tool-life groups with their tools: sizes, the group in use, each group that holds tools
   * (life, counter, what it counts, its tools with their status), then the counter of the group
   * in use cleared and read back. */
  static const char* const status_names[] = {"empty", "waiting", "used up", "in use"};
  kv_tlife_size size;
  kv_tlife_usegrp use;
  kv_tlife_grpinfo4 groups[16];
  kv_tlife_value count;
  unsigned char record[20 + 8 * 20];
  kv_tlife_toolgrp head;
  kv_tlife_toolgrp_item item;
  int16_t read = 0, rc, last = 0;
  int failed = 0, i, k;

  memset(&size, 0, sizeof size);
  rc = cnc_rdmaxgrp(h, &size);
  failed += check("cnc_rdmaxgrp", rc);
  if (rc != KV_OK) return failed;
  printf("  up to %u groups", size.data);
  if (check("cnc_rdmaxtool", cnc_rdmaxtool(h, &size)) == 0)
    printf(" of up to %u tools", size.data);
  else
    ++failed;
  memset(&use, 0, sizeof use);
  if (check("cnc_rdusegrpid", cnc_rdusegrpid(h, &use)) == 0)
    printf("; group in use: %d\n", (int)use.current_group);
  else
    ++failed;

  rc = cnc_rdgrpinfo4(h, 1, 0, 16, &read, groups);
  failed += check("cnc_rdgrpinfo4", rc);
  for (i = 0; rc == KV_OK && i < read; ++i) {
    printf("  group %2d: life %d %s, counter %d, %d tool(s)\n", groups[i].group,
           (int)groups[i].life, groups[i].type != 0 ? "min" : "uses", (int)groups[i].count,
           (int)groups[i].tools);
    if (check("cnc_rdtoolgrp", cnc_rdtoolgrp(h, groups[i].group, (int16_t)sizeof record, record)) !=
        0) {
      ++failed;
      continue;
    }
    memcpy(&head, record, sizeof head);
    for (k = 0; k < head.tools && k < 8; ++k) {
      memcpy(&item, record + sizeof head + (size_t)k * sizeof item, sizeof item);
      printf("    %d. T%-8d length offset %3d, radius offset %3d, %s\n", (int)item.index,
             (int)item.number, (int)item.length, (int)item.radius, status_names[item.status & 3]);
    }
    last = groups[i].group;
  }
  if (rc == KV_OK && read == 0) printf("  no group holds tools\n");

  if (use.current_group != 0) last = (int16_t)use.current_group;
  if (last != 0) {
    failed += check("cnc_clrcntinfo", cnc_clrcntinfo(h, last, last));
    memset(&count, 0, sizeof count);
    if (check("cnc_rdcount", cnc_rdcount(h, last, &count)) == 0)
      printf("  counter of group %d cleared: now %d\n", last, (int)count.data);
    else
      ++failed;
  }
  return failed;
}

/* ---- Macro variables and fixture offsets ---- */

/* value x 10^-places */
static double scaled(int32_t value, int16_t places) {
  double d = value;
  int16_t p;
  for (p = places; p > 0; --p) d /= 10;
  for (p = places; p < 0; ++p) d *= 10;
  return d;
}

static void print_macro(const char* label, int32_t value, int16_t places) {
  if (value == 0 && places == -1)
    printf("  %-8s vacant\n", label);
  else
    printf("  %-8s %.6g\n", label, scaled(value, places));
}

static int macros_section(uint16_t h) {
  /* Common variables #100 to #102 and #500, #501 as a range, a write read back, a system
   * variable (#3901, the parts counter), whether a macro program runs, a P-code macro variable
   * and the P-code layout, and fixture offset 1 (on machining centres). */
  kv_macro_range range;
  kv_macro one;
  kv_macro_info info;
  kv_pmacro pcode;
  kv_pmacro_info layout;
  kv_pmacro_info2 layout2;
  uint16_t executing = 0;
  kv_fixoffs_value fixture[KV_FIXOFS_AXES];
  double values[2];
  uint32_t count = 2;
  char label[16];
  int16_t rc;
  int failed = 0, i;

  failed += check("cnc_rdmacroinfo", cnc_rdmacroinfo(h, &info));
  printf("  %u local variables, range set %u\n", info.locals, info.ranges);
  memset(&range, 0, sizeof range);
  rc = cnc_rdmacror(h, 100, 102, (int16_t)(8 + 8 * 3), &range);
  failed += check("cnc_rdmacror", rc);
  for (i = 0; rc == KV_OK && i <= range.last - range.first; ++i) {
    sprintf(label, "#%d", range.first + i);
    print_macro(label, range.values[i].value, range.values[i].places);
  }
  rc = cnc_rdmacror2(h, 500, &count, values);
  failed += check("cnc_rdmacror2", rc);
  if (rc == KV_OK) printf("  #500, #501 as doubles: %g %g\n", values[0], values[1]);
  failed += check("cnc_wrmacro", cnc_wrmacro(h, 102, 10, 254, 1));
  rc = cnc_rdmacro(h, 102, 10, &one);
  failed += check("cnc_rdmacro", rc);
  if (rc == KV_OK) print_macro("#102 now", one.value, one.places);
  rc = cnc_rdmacro(h, 3901, 10, &one);
  failed += check("cnc_rdmacro", rc);
  if (rc == KV_OK) print_macro("#3901", one.value, one.places);
  rc = cnc_getexemacstat(h, &executing);
  failed += check("cnc_getexemacstat", rc);
  if (rc == KV_OK) printf("  macro program running: %s\n", executing ? "yes" : "no");
  rc = cnc_rdpmacro(h, 500, &pcode);
  failed += check("cnc_rdpmacro", rc);
  if (rc == KV_OK) print_macro("P #500", pcode.value.value, pcode.value.places);
  /* The extended layout answers the wider record; the classic one (1) only the short one. */
  rc = cnc_rdpmacroinfo2(h, &layout2);
  if (rc == KV_OK) {
    printf("  P-code layout: %lu variables from #10000, %lu from #20000 (%s)\n",
           (unsigned long)layout2.count_10000, (unsigned long)layout2.size_20000,
           layout2.kind_20000 == 1 ? "16-bit" : "5-byte");
  } else if (rc == 1) {
    rc = cnc_rdpmacroinfo(h, &layout);
    failed += check("cnc_rdpmacroinfo", rc);
    if (rc == KV_OK)
      printf("  P-code layout (classic): %u variables from #10000, %u from #20000 (%s)\n",
             layout.count_10000, layout.size_20000, layout.kind_20000 == 1 ? "16-bit" : "5-byte");
  } else {
    failed += check("cnc_rdpmacroinfo2", rc);
  }
  rc = cnc_rdfixoffs(h, 1, -1, fixture);
  if (rc == 1) {
    printf("  fixture offsets: not on this machine type\n");
  } else {
    failed += check("cnc_rdfixoffs", rc);
    if (rc == KV_OK)
      printf("  fixture offset 1: %.*f %.*f\n", fixture[0].places,
             scaled(fixture[0].value, fixture[0].places), fixture[1].places,
             scaled(fixture[1].value, fixture[1].places));
  }
  return failed;
}

/* The answer of a call whose data this machine type or CNC lacks. */
static int is_absent(int16_t rc) { return rc == 1 || rc == KV_NO_OPTION; }

/* The pitch error data of the first axis's points, the two work shift sets, the number of work
 * coordinate systems and the first B-axis offsets; what a machine lacks is printed as such. */
static int shift_and_pitch_lines(uint16_t h, const char* names, int axes) {
  kv_pitch_error pitch;
  kv_work_shift shift;
  kv_b_offset_info binfo;
  kv_b_offsets boffsets;
  uint16_t points = 0, systems = 0;
  int16_t rc, n;
  int failed = 0, set, i;

  rc = cnc_rdpitchinfo(h, &points);
  if (is_absent(rc))
    printf("  pitch error: not on this CNC (cnc_rdpitchinfo answers %d)\n", rc);
  else
    failed += check("cnc_rdpitchinfo", rc);
  memset(&pitch, 0, sizeof pitch);
  if (rc == KV_OK) {
    rc = cnc_rdpitchr(h, 0, 15, (int16_t)(6 + 16), &pitch);
    failed += check("cnc_rdpitchr", rc);
  }
  if (rc == KV_OK) {
    printf("  pitch error: %u points; the first axis, numbers %d to %d:", points, pitch.first,
           pitch.last);
    for (n = 0; n <= pitch.last - pitch.first; ++n) printf(" %d", pitch.values[n]);
    printf("\n");
  }

  for (set = 0; set <= 1; ++set) {
    memset(&shift, 0, sizeof shift);
    rc = set == 0 ? cnc_rdwkcdshft(h, -1, (int16_t)sizeof shift, &shift)
                  : cnc_rdwkcdsfms(h, -1, (int16_t)sizeof shift, &shift);
    if (is_absent(rc)) {
      printf("  work shift: not on this machine type (%s answers %d)\n",
             set == 0 ? "cnc_rdwkcdshft" : "cnc_rdwkcdsfms", rc);
      break;
    }
    failed += check(set == 0 ? "cnc_rdwkcdshft" : "cnc_rdwkcdsfms", rc);
    if (rc != KV_OK) continue;
    printf("  work shift, set %d:", set + 1);
    for (i = 0; i < axes; ++i) printf("  %c %9ld", names[i], (long)shift.values[i]);
    printf("\n");
  }
  rc = cnc_rdcoordnum(h, &systems);
  if (is_absent(rc))
    printf("  work coordinate systems: not on this CNC (cnc_rdcoordnum answers %d)\n", rc);
  else
    failed += check("cnc_rdcoordnum", rc);
  if (rc == KV_OK) printf("  work coordinate systems: %u\n", systems);

  rc = cnc_rdbtofsinfo(h, &binfo);
  if (is_absent(rc)) {
    printf("  B-axis offsets: not on this machine type (cnc_rdbtofsinfo answers %d)\n", rc);
    return failed;
  }
  failed += check("cnc_rdbtofsinfo", rc);
  if (rc != KV_OK) return failed;
  memset(&boffsets, 0, sizeof boffsets);
  /* Memory type 1 keeps two values a number (type -2 reads both), memory type 0 one (-1). */
  rc = cnc_rdbtofsr(h, 1, binfo.memory_type == 1 ? -2 : -1, 3, (int16_t)sizeof boffsets, &boffsets);
  failed += check("cnc_rdbtofsr", rc);
  if (rc != KV_OK) return failed;
  printf("  B-axis offsets: memory type %u, %u offsets\n", binfo.memory_type, binfo.count);
  for (n = boffsets.first; n <= boffsets.last; ++n) {
    if (binfo.memory_type == 1)
      printf("  B offset %d:  type 0 %9ld  type 1 %9ld\n", n,
             (long)boffsets.values[2 * (n - boffsets.first)],
             (long)boffsets.values[2 * (n - boffsets.first) + 1]);
    else
      printf("  B offset %d:  %9ld\n", n, (long)boffsets.values[n - boffsets.first]);
  }
  return failed;
}

static int offsets_section(uint16_t h) {
  /* The tool offset layout and the first offsets of two types, one offset written and read
   * back, the work zero offsets of numbers 0 to 6 on every axis (parameter 1020 names the
   * axes), then the work shift, pitch error and B-axis data. */
  kv_tool_offset_info info;
  kv_tool_offset offset;
  kv_work_offset_info sets;
  kv_work_offsets work;
  kv_param names;
  int16_t rc, n, t;
  int failed = 0, axes = 0, i;
  int32_t before;

  rc = cnc_rdtofsinfo(h, &info);
  failed += check("cnc_rdtofsinfo", rc);
  if (rc != KV_OK) return failed;
  printf("  tool offsets: memory type %u, %u offsets\n", info.memory_type, info.count);
  for (n = 1; n <= 4; ++n) {
    printf("  offset %2d:", n);
    for (t = 0; t <= 1; ++t) {
      rc = cnc_rdtofs(h, n, t, (int16_t)sizeof offset, &offset);
      failed += check("cnc_rdtofs", rc);
      if (rc == KV_OK) printf("  type %d %9ld", t, (long)offset.value);
    }
    printf("\n");
  }
  failed += check("cnc_rdtofs", cnc_rdtofs(h, 12, 1, (int16_t)sizeof offset, &offset));
  before = offset.value;
  failed += check("cnc_wrtofs", cnc_wrtofs(h, 12, 1, 8, before + 10));
  failed += check("cnc_rdtofs", cnc_rdtofs(h, 12, 1, (int16_t)sizeof offset, &offset));
  printf("  offset 12 type 1: %ld, written %ld, read back %ld\n", (long)before, (long)(before + 10),
         (long)offset.value);

  memset(&names, 0, sizeof names);
  failed += check("cnc_rdparam", cnc_rdparam(h, 1020, -1, (int16_t)sizeof names, &names));
  while (axes < KV_MAX_AXES && names.data.bytes[axes] != 0) ++axes;
  rc = cnc_rdzofsinfo(h, &sets);
  failed += check("cnc_rdzofsinfo", rc);
  if (rc != KV_OK) return failed;
  printf("  work zero offsets: numbers 0 to %d\n", sets.count - 1);
  memset(&work, 0, sizeof work);
  rc = cnc_rdzofsr(h, 0, -1, KV_WORK_OFFSET_RANGE - 1, (int16_t)sizeof work, &work);
  failed += check("cnc_rdzofsr", rc);
  if (rc != KV_OK) return failed;
  for (n = work.first; n <= work.last; ++n) {
    printf("  number %d:", n);
    for (i = 0; i < axes; ++i)
      printf("  %c %9ld", names.data.bytes[i],
             (long)work.values[(n - work.first) * KV_MAX_AXES + i]);
    printf("\n");
  }
  return failed + shift_and_pitch_lines(h, (const char*)names.data.bytes, axes);
}

static int histories_section(uint16_t h) {
  /* The last alarms of the history with their dates (readable while the operation history is
   * stopped), the operator message history and the newest operations. */
  static const char* const kinds[] = {"key", "signal", "word", "date", "time"};
  uint8_t buffer[sizeof(kv_almhis_head) + 5 * sizeof(kv_almhis3)];
  uint8_t ops[sizeof(kv_ophis_head) + 4 * sizeof(kv_ophis)];
  kv_almhis_head head;
  kv_almhis3 rec;
  kv_omhis msgs[3];
  kv_ophis op;
  uint16_t count = 0, last, n, first;
  int16_t msg_count = 3, rc;
  int failed = 0;

  rc = cnc_stopophis(h);
  failed += check("cnc_stopophis", rc);
  if (rc != KV_OK) return failed;
  rc = cnc_rdalmhisno(h, &count);
  failed += check("cnc_rdalmhisno", rc);
  printf("  alarm history: %u entries\n", count);
  last = count < 5 ? count : 5;
  if (rc == KV_OK && last > 0) {
    rc = cnc_rdalmhistry3(h, 1, last, (uint16_t)sizeof buffer, buffer);
    failed += check("cnc_rdalmhistry3", rc);
    memcpy(&head, buffer, sizeof head);
    for (n = head.first; rc == KV_OK && n <= head.last; ++n) {
      memcpy(&rec, buffer + sizeof head + (size_t)(n - head.first) * sizeof rec, sizeof rec);
      printf("  20%02u-%02u-%02u %02u:%02u:%02u  alarm %4u", rec.year, rec.month, rec.day, rec.hour,
             rec.minute, rec.second, rec.number);
      if (rec.axis != 0) printf(" (axis %u)", rec.axis);
      printf(": %.*s\n", (int)rec.text_length, rec.text);
    }
  }
  rc = cnc_rdophisno(h, &count);
  failed += check("cnc_rdophisno", rc);
  if (rc == KV_OK && count > 0) {
    first = count > 4 ? (uint16_t)(count - 3) : 1;
    rc = cnc_rdophistry(h, first, count, (uint16_t)sizeof ops, ops);
    failed += check("cnc_rdophistry", rc);
    for (n = 0; rc == KV_OK && n <= count - first; ++n) {
      memcpy(&op, ops + sizeof(kv_ophis_head) + n * sizeof op, sizeof op);
      printf("  operation %u: %s", first + n, op.kind <= 4 ? kinds[op.kind] : "other");
      if (op.kind == 0) printf(" 0x%02X", op.data[0]);
      if (op.kind == 1) printf(" %u: 0x%02X (was 0x%02X)", op.value, op.data[1], op.data[2]);
      if (op.kind == 3) printf(" 20%02u-%02u-%02u", op.data[0], op.data[1], op.data[2]);
      if (op.kind == 4) printf(" %02u:%02u:%02u", op.data[0], op.data[1], op.data[2]);
      printf("\n");
    }
  }
  failed += check("cnc_startophis", cnc_startophis(h));

  rc = cnc_stopomhis(h);
  failed += check("cnc_stopomhis", rc);
  if (rc != KV_OK) return failed;
  rc = cnc_rdomhistry(h, 0, &msg_count, msgs);
  failed += check("cnc_rdomhistry", rc);
  for (n = 0; rc == KV_OK && n < (uint16_t)msg_count; ++n)
    printf("  %04u-%02u-%02u %02u:%02u  message %u: %s\n", msgs[n].year, msgs[n].month, msgs[n].day,
           msgs[n].hour, msgs[n].minute, msgs[n].number, msgs[n].text);
  failed += check("cnc_startomhis", cnc_startomhis(h));
  return failed;
}

static int dynamic_section(uint16_t h) {
  /* What a monitoring screen polls: the dynamic record (program, sequence, feed, speed and the
   * positions), feed and spindle speed with their display format, the spindle load and speed
   * meters, the servo load of each axis and the processing times of the last programs. */
  kv_dynamic2 dyn;
  kv_speed speed;
  kv_spindle_meter spindles[KV_MAX_SPINDLES];
  kv_servo_meter servo[KV_MAX_AXES];
  kv_proctime times;
  int16_t count, rc, i;
  int failed = 0;

  memset(&dyn, 0, sizeof dyn);
  rc = cnc_rddynamic2(h, -1, (int16_t)sizeof dyn, &dyn);
  failed += check("cnc_rddynamic2", rc);
  if (rc == KV_OK) {
    printf("  program O%d (main O%d), N%d, alarms 0x%04X\n", (int)dyn.running_program,
           (int)dyn.main_program, (int)dyn.sequence, (unsigned)dyn.alarm);
    printf("  feed %d, spindle %d; absolute", (int)dyn.feed, (int)dyn.speed);
    for (i = 0; i < KV_MAX_AXES && dyn.pos.all.absolute[i] != 0; ++i)
      printf(" %d", (int)dyn.pos.all.absolute[i]);
    printf("\n");
  }
  memset(&speed, 0, sizeof speed);
  rc = cnc_rdspeed(h, -1, &speed);
  failed += check("cnc_rdspeed", rc);
  if (rc == KV_OK)
    printf("  %c %d (%d places, unit %d)   %c%c %d (unit %d)\n", speed.feed.name,
           (int)speed.feed.value, speed.feed.places, speed.feed.unit, speed.speed.name,
           speed.speed.suffix != 0 ? speed.speed.suffix : ' ', (int)speed.speed.value,
           speed.speed.unit);
  count = KV_MAX_SPINDLES;
  rc = cnc_rdspmeter(h, -1, &count, spindles);
  failed += check("cnc_rdspmeter", rc);
  for (i = 0; rc == KV_OK && i < count; ++i)
    printf("  spindle %.3s: load %d %%, speed %d rpm\n", spindles[i].load.name,
           (int)spindles[i].load.value, (int)spindles[i].speed.value);
  count = KV_MAX_AXES;
  rc = cnc_rdsvmeter(h, &count, servo);
  failed += check("cnc_rdsvmeter", rc);
  if (rc == KV_OK) {
    printf("  servo load:");
    for (i = 0; i < count; ++i)
      printf(" %c%c %d %%", servo[i].name, servo[i].suffix != 0 ? servo[i].suffix : ' ',
             (int)servo[i].value);
    printf("\n");
  }
  rc = cnc_rdproctime(h, &times);
  failed += check("cnc_rdproctime", rc);
  for (i = 0; rc == KV_OK && i < times.count; ++i)
    printf("  O%u ran %u min %u s\n", (unsigned)times.entries[i].program, times.entries[i].minutes,
           times.entries[i].seconds);
  return failed;
}

static int punch_section(uint16_t h) {
  /* The punch-press tool data: how many tools, multi-tools and magazine entries the CNC keeps,
   * and the first tools (tool number, shape code, sizes and angle). Machines other than punch
   * presses have none: the calls answer 1 or 6 there. */
  kv_punch_tool_info info;
  kv_punch_tool tools[3];
  int16_t count = 3, i;
  int16_t rc = cnc_rdtoolinfo(h, &info);
  if (rc == 1 || rc == KV_NO_OPTION) {
    printf("  not a punch press (cnc_rdtoolinfo answers %d)\n", rc);
    return 0;
  }
  if (check("cnc_rdtoolinfo", rc)) return 1;
  printf("  %d tools, %d multi-tools, %d magazine entries\n", info.tools, info.multi_tools,
         info.magazines);
  memset(tools, 0, sizeof tools);
  rc = cnc_rdtooldata(h, 1, &count, tools);
  if (check("cnc_rdtooldata", rc)) return 1;
  for (i = 0; i < count; ++i)
    printf("  entry %d: tool %ld, shape %ld, size %ld x %ld, angle %ld\n", i + 1,
           (long)tools[i].item0, (long)tools[i].item1, (long)tools[i].item2, (long)tools[i].item3,
           (long)tools[i].item4);
  return 0;
}

/* ---- Tool management ---- */

static int tool_mgmt_section(uint16_t h) {
  /* The tools the CNC's tool management holds, magazine 1 pot by pot, the first free pot, the
   * group values of the first data numbers and the tools' geometry; then a tool registered,
   * put into the free pot, read back, and taken out and deleted again. The CNC gives the fields
   * of a tool their meaning; here the first long is the tool's number. */
  kv_tool_f2 tools[4];
  kv_magazine pots[5];
  kv_tool_group groups[4];
  kv_tool_geometry geometry[3];
  int16_t count = 3, rc, free_pot = 0, i;
  int failed = 0;

  memset(tools, 0, sizeof tools);
  rc = cnc_rdtool_f2(h, 1, &count, tools);
  if (rc == KV_NO_OPTION) {
    printf("  no tool management on this CNC (cnc_rdtool_f2 answers 6)\n");
    return 0;
  }
  failed += check("cnc_rdtool_f2", rc);
  for (i = 0; i < count; ++i)
    printf("  tool %d: number %u, fields %u %u | %u %u | %u %u %u | %u\n", i + 1,
           (unsigned)tools[i].head[0], (unsigned)tools[i].head[1], (unsigned)tools[i].head[2],
           tools[i].flags[0], tools[i].flags[1], tools[i].codes[0], tools[i].codes[1],
           tools[i].codes[2], (unsigned)tools[i].tail[0]);

  for (i = 0; i < 5; ++i) {
    pots[i].a = 1;
    pots[i].b = (int16_t)(i + 1);
    pots[i].c = 0;
  }
  count = 5;
  rc = cnc_rdmagazine(h, &count, pots);
  failed += check("cnc_rdmagazine", rc);
  printf("  magazine 1:");
  for (i = 0; i < count; ++i) {
    if (pots[i].c != 0)
      printf(" pot %d tool %d,", pots[i].b, pots[i].c);
    else
      printf(" pot %d empty,", pots[i].b);
  }
  printf("\n");
  rc = cnc_btlfpotsrh(h, 1, 0, 0, &free_pot);
  failed += check("cnc_btlfpotsrh", rc);
  if (rc == KV_OK) printf("  first empty pot of magazine 1: %d\n", free_pot);

  count = 4;
  memset(groups, 0, sizeof groups);
  rc = cnc_rdmgrpdata(h, 0, &count, groups);
  failed += check("cnc_rdmgrpdata", rc);
  if (rc == KV_OK) {
    printf("  group values:");
    for (i = 0; i < count; ++i)
      printf(" data %d (group %d) %u;", i, (int)groups[i].group, groups[i].value);
    printf("\n");
  }

  count = 3;
  memset(geometry, 0, sizeof geometry);
  rc = cnc_rdtoolgeom_tlm(h, 1, &count, geometry);
  if (rc == KV_NO_OPTION) {
    printf("  no tool geometry option\n");
  } else if (check("cnc_rdtoolgeom_tlm", rc) == 0) {
    for (i = 0; i < count; ++i) {
      char label[16];
      snprintf(label, sizeof label, "geometry %d", i + 1);
      hex_line(label, geometry[i].data, 5);
    }
  } else {
    ++failed;
  }

  if (free_pot > 0) {
    /* Tool 9 into the free pot and out again: the CNC keeps what the calls write. */
    kv_magazine entry;
    memset(&tools[3], 0, sizeof tools[3]);
    tools[3].head[0] = 9009;
    tools[3].head[1] = 40;
    tools[3].flags[0] = 1;
    tools[3].codes[0] = 1;
    tools[3].tail[0] = 8000;
    count = 1;
    rc = cnc_regtool_f2(h, 9, &count, &tools[3]);
    failed += check("cnc_regtool_f2", rc);
    if (rc == KV_OK) {
      failed += check("cnc_wrmagazine", cnc_wrmagazine(h, 1, free_pot, 9));
      entry.a = 1;
      entry.b = free_pot;
      entry.c = 0;
      count = 1;
      memset(&tools[3], 0, sizeof tools[3]);
      if (check("cnc_rdmagazine", cnc_rdmagazine(h, &count, &entry)) +
              check("cnc_rdtool_f2", cnc_rdtool_f2(h, 9, &count, &tools[3])) ==
          0)
        printf("  registered tool 9 (number %u) in pot %d: the pot now holds tool %d\n",
               (unsigned)tools[3].head[0], free_pot, entry.c);
      else
        ++failed;
      failed += check("cnc_wrmagazine", cnc_wrmagazine(h, 1, free_pot, 0));
      count = 1;
      failed += check("cnc_deltool", cnc_deltool(h, 9, &count));
    }
  }
  return failed;
}

/* ---- Interference check and cutting conditions ---- */

static void print_values(const char* label, const int32_t* values, int n) {
  int i;
  printf("  %-10s", label);
  for (i = 0; i < n; ++i) printf(" %ld", (long)values[i]);
  printf("\n");
}

static int interference_section(uint16_t h) {
  /* A two-path machine's interference check sets (eight values a set on a two-path lathe, six
   * on a two-path machining centre), the tool management's interference words, the cutting
   * conditions of both selection functions, and a set selected. */
  int32_t buffer[2 + 8 * 8];
  kv_interference* sets = (kv_interference*)buffer;
  kv_interference_answer words;
  kv_cutting_conditions cond;
  uint16_t count = 0;
  int16_t rc, mask = 0, i, type, per_set;
  int failed = 0;
  static const int16_t types[] = {1, 2, 3, 11, 12, 13};

  rc = cnc_rdintinfo(h, &count);
  if (rc == 1 || rc == KV_NO_OPTION) {
    printf("  no interference check data (cnc_rdintinfo answers %d: not a two-path machine)\n", rc);
  } else if (check("cnc_rdintinfo", rc) == 0) {
    char system[2] = {0, 0};
    kv_sysinfo info;
    if (cnc_sysinfo(h, &info) == KV_OK) memcpy(system, info.machine_type, 2);
    per_set = system[0] == 'M' ? 6 : 8;
    if (count > 8) count = 8;
    rc = cnc_rdintchk(h, 1, -1, (int16_t)count, (int16_t)(8 + 4 * per_set * count), sets);
    failed += check("cnc_rdintchk", rc);
    printf("  %u sets of %d values (%.2s)\n", count, per_set, system);
    for (i = 0; rc == KV_OK && i < (int16_t)count; ++i) {
      char label[16];
      snprintf(label, sizeof label, "set %d", i + 1);
      print_values(label, buffer + 2 + i * per_set, per_set);
    }
  } else {
    ++failed;
  }
  rc = cnc_rdinterference(h, &words);
  if (rc == KV_NO_OPTION)
    printf("  no tool management interference words\n");
  else if (check("cnc_rdinterference", rc) == 0)
    printf("  tool management interference words: %u %u\n", words.words[0], words.words[1]);
  else
    ++failed;

  for (i = 0; i < (int16_t)(sizeof types / sizeof types[0]); ++i) {
    type = types[i];
    memset(&cond, 0, sizeof cond);
    rc = cnc_rdcdslctprm(h, type, &mask, &cond);
    if (rc == KV_NO_OPTION) {
      printf("  cutting conditions of type %d: not enabled on this CNC\n", type);
      continue;
    }
    if (check("cnc_rdcdslctprm", rc)) {
      ++failed;
      continue;
    }
    printf("  cutting conditions type %2d (mask 0x%03X): value 1 %ld, value 2 %ld, value 5 %u\n",
           type, (unsigned)mask, (long)cond.values.values1[0], (long)cond.values.value2,
           cond.values.value5);
    print_values("  values 3", cond.values.values3, 4);
    print_values("  values 9", cond.values.values9, 4);
  }
  /* The CNC takes a selection only when it is not running a program from memory. */
  rc = cnc_cdautoset(h, 0, 2);
  if (rc == KV_MODE || rc == KV_NO_OPTION)
    printf("  cnc_cdautoset(function 0, set 2) answers %d (%s)\n", rc, result_text(rc));
  else if (check("cnc_cdautoset", rc) == 0)
    printf("  condition set 2 of function 0 selected\n");
  else
    ++failed;
  return failed;
}

/* ---- A/D conversion, communication settings and PM items ---- */

/* Prints the named ones of the ten PM item names a reader gives; answers 1 when it failed. */
static int print_pm_names(uint16_t h, const char* call,
                          int16_t(KV_CALL* read)(uint16_t, int16_t, int16_t*, kv_pm_name*),
                          const char* label) {
  kv_pm_name names[10];
  int16_t count = 10, i;
  memset(names, 0, sizeof names);
  if (check(call, read(h, 1, &count, names))) return 1;
  for (i = 0; i < count; ++i)
    if (names[i].name[0] != 0) printf("  %s %d: \"%s\"\n", label, i + 1, names[i].name);
  return 0;
}

static int settings_section(uint16_t h) {
  /* The A/D conversion values of the type-0 and type-2 channels, the CNC's communication
   * settings, and its PM items with their machine and CNC item names. */
  kv_ad_value ad;
  kv_comm_param comm;
  kv_pm_item items[10];
  int16_t count, rc, ch, i;
  int failed = 0;

  printf("  A/D type 0:");
  for (ch = 0; ch <= 3; ++ch) {
    rc = cnc_adcnv(h, 0, ch, &ad);
    if (rc == KV_NO_OPTION) {
      printf(" none");
      break;
    }
    if (check("cnc_adcnv", rc)) {
      ++failed;
      break;
    }
    printf(" ch%d=%d", ch, ad.value);
  }
  printf("\n  A/D type 2:");
  for (ch = 1; ch <= 8; ++ch) {
    rc = cnc_adcnv(h, 2, ch, &ad);
    if (check("cnc_adcnv", rc)) {
      ++failed;
      break;
    }
    printf(" ch%d=%d", ch, ad.value);
  }
  printf("\n");

  memset(&comm, 0, sizeof comm);
  rc = cnc_rdcomparam(h, &comm);
  if (rc == KV_NO_OPTION) {
    printf("  no communication settings\n");
  } else if (check("cnc_rdcomparam", rc) == 0) {
    printf("  communication: \"%s\", \"%s\"\n", comm.text1, comm.text2);
    printf("  values");
    for (i = 0; i < 6; ++i) printf(" %lu", (unsigned long)comm.values[i]);
    printf("; words %u %u; longs %lu %lu\n", comm.words[0], comm.words[1],
           (unsigned long)comm.longs[0], (unsigned long)comm.longs[1]);
  } else {
    ++failed;
  }

  count = 10;
  memset(items, 0, sizeof items);
  rc = cnc_rdpm_item(h, 1, &count, items);
  if (rc == KV_NO_OPTION) {
    printf("  no PM items\n");
    return failed;
  }
  failed += check("cnc_rdpm_item", rc);
  for (i = 0; rc == KV_OK && i < count; ++i)
    if (items[i].name[0] != 0 || items[i].value1 != 0)
      printf("  PM item %d \"%s\": kind %ld, %ld of %ld\n", i + 1, items[i].name,
             (long)items[i].kind, (long)items[i].value2, (long)items[i].value1);
  failed += print_pm_names(h, "cnc_rdpm_mcnitem", cnc_rdpm_mcnitem, "machine item name");
  failed += print_pm_names(h, "cnc_rdpm_cncitem", cnc_rdpm_cncitem, "CNC item name");
  return failed;
}

/* A program of the demo's own, sent to the CNC, verified, read back and fed to DNC. */
static const char demo_program[] =
    "\nO7001(DEMO SQUARE)\nG90 G54 G00 X0 Y0\nG01 X40. F300\nY40.\nX0\nY0\nM30\n%";
#define DEMO_PROGRAM_NUMBER 7001

/* Sends the text in records of at most 256 bytes through one of the data calls. */
static int16_t send_records(uint16_t h, int16_t(KV_CALL* call)(uint16_t, const char*, int16_t),
                            const char* text, size_t n) {
  size_t at = 0;
  while (at < n) {
    int16_t piece = (int16_t)(n - at < 256 ? n - at : 256);
    int16_t rc = call(h, text + at, piece);
    if (rc != KV_OK) return rc;
    at += (size_t)piece;
  }
  return KV_OK;
}

static int transfers_section(uint16_t h) {
  /* Download a program, verify it against the CNC's copy, read it back as text, and count the
   * free slots of the download ring. */
  kv_free_slots slots;
  kv_upload record;
  char text[1024];
  size_t n = 0;
  int failed = check("cnc_buff", cnc_buff(h, &slots));
  if (!failed) printf("  download ring: %d free slot(s)\n", slots.free_slots);
  /* A CNC refuses a program number it holds already: an earlier run against the same CNC left
   * the program there, and it is verified and read back as it stands. */
  if (cnc_upstart(h, DEMO_PROGRAM_NUMBER) == KV_OK) {
    failed += check("cnc_upend", cnc_upend(h));
    printf("  O%d is in the CNC already (an earlier run downloaded it)\n", DEMO_PROGRAM_NUMBER);
  } else {
    if (check("cnc_dwnstart", cnc_dwnstart(h))) return failed + 1;
    failed +=
        check("cnc_download", send_records(h, cnc_download, demo_program, strlen(demo_program)));
    failed += check("cnc_dwnend", cnc_dwnend(h));
    printf("  downloaded O%d (%u bytes)\n", DEMO_PROGRAM_NUMBER, (unsigned)strlen(demo_program));
  }
  if (!check("cnc_vrfstart", cnc_vrfstart(h))) {
    failed += check("cnc_verify", send_records(h, cnc_verify, demo_program, strlen(demo_program)));
    failed += check("cnc_vrfend", cnc_vrfend(h));
    printf("  verified O%d against the CNC's copy\n", DEMO_PROGRAM_NUMBER);
  } else {
    ++failed;
  }
  if (check("cnc_upstart", cnc_upstart(h, DEMO_PROGRAM_NUMBER))) return failed + 1;
  for (;;) {
    uint16_t length = (uint16_t)sizeof record.data;
    int16_t rc = cnc_upload(h, &record, &length);
    if (rc == KV_BUFFER) continue; /* nothing yet */
    if (check("cnc_upload", rc)) {
      ++failed;
      break;
    }
    if (length == 0 || n + length >= sizeof text) break;
    memcpy(text + n, record.data, length);
    n += length;
    if (record.data[length - 1] == '%' && n > 1) break;
  }
  failed += check("cnc_upend", cnc_upend(h));
  text[n] = '\0';
  printf("  uploaded O%d, %u characters:\n", DEMO_PROGRAM_NUMBER, (unsigned)n);
  {
    char* line = text;
    while (line != NULL && *line != '\0') {
      char* end = strchr(line, '\n');
      if (end != NULL) *end = '\0';
      if (*line != '\0') printf("    %s\n", line);
      line = end != NULL ? end + 1 : NULL;
    }
  }
  return failed;
}

static int dnc_section(uint16_t h) {
  /* The DNC file name the CNC keeps, and a feed of the demo program to the CNC's DNC operation
   * (DNC, or the DNC2 state on a CNC that asks for its programs by name). */
  char name[KV_DNC_FILE_NAME];
  kv_dnc2_diagnosis diagnosis;
  int16_t rc;
  int failed = 0;
  rc = cnc_rddncfname(h, name);
  if (is_absent(rc)) {
    printf("  no DNC file name on this CNC\n");
  } else if (!(failed += check("cnc_rddncfname", rc))) {
    printf("  DNC file name \"%s\"\n", name);
  }
  rc = cnc_rddncdgndt(h, &diagnosis);
  if (rc == KV_OK) {
    char asked[KV_DNC2_NAME + 1];
    int32_t length = (int32_t)strlen(demo_program);
    printf("  DNC2: request word %u, state %d\n", diagnosis.request, diagnosis.state);
    if (diagnosis.request != 1) return failed;
    memset(asked, 0, sizeof asked);
    if (check("cnc_dncstart2", cnc_dncstart2(h, asked))) return failed + 1;
    printf("  the CNC asks for \"%s\"\n", asked);
    failed += check("cnc_dnc2", cnc_dnc2(h, &length, demo_program));
    failed += check("cnc_rddncdgndt", cnc_rddncdgndt(h, &diagnosis));
    failed += check("cnc_dncend2", cnc_dncend2(h, -1));
    printf("  fed %ld byte(s) of O%d; the CNC counts %lu byte(s) sent\n", (long)length,
           DEMO_PROGRAM_NUMBER, (unsigned long)diagnosis.bytes_sent);
    return failed;
  }
  if (rc != KV_PARAM_FORBIDS) return failed + check("cnc_rddncdgndt", rc);
  if (check("cnc_dncstart", cnc_dncstart(h))) return failed + 1;
  /* A DNC feed is a whole tape: "%" first, then the program up to its closing "%". */
  failed += check("cnc_dnc", cnc_dnc(h, "%", 1));
  failed += check("cnc_dnc", send_records(h, cnc_dnc, demo_program, strlen(demo_program)));
  failed += check("cnc_dncend", cnc_dncend(h));
  printf("  fed O%d to DNC operation (%u bytes); the CNC ran it to its end\n", DEMO_PROGRAM_NUMBER,
         (unsigned)strlen(demo_program));
  return failed;
}

static int transfer_ring_section(uint16_t h) {
  /* The program transfer ring: its header, a download through it and an upload back. */
  kv_transfer_info info;
  char text[512];
  int32_t length = (int32_t)strlen(demo_program);
  uint32_t value1 = 0;
  uint16_t value2 = 0;
  int16_t rc = cb_transinfo(h, &info);
  int failed = 0;
  size_t n = 0;
  if (rc == KV_NO_OPTION) {
    printf("  no program transfer ring on this CNC\n");
    return 0;
  }
  if (check("cb_transinfo", rc)) return 1;
  printf("  transfer ring: %lu-byte buffer, mode %u\n", (unsigned long)info.buffer_size, info.mode);
  if (check("cb_dwnstart", cb_dwnstart(h, 0, length))) return 1;
  failed += check("cb_download", cb_download(h, &length, demo_program));
  failed += check("cb_dwnend", cb_dwnend(h));
  printf("  sent %ld byte(s) through the ring\n", (long)length);
  if (check("cb_upstart", cb_upstart(h, &value1, &value2))) return failed + 1;
  for (;;) {
    int32_t room = (int32_t)(sizeof text - 1 - n);
    rc = cb_upload(h, &room, text + n);
    if (rc == KV_BUFFER || room <= 0) break;
    if (check("cb_upload", rc)) {
      ++failed;
      break;
    }
    n += (size_t)room;
  }
  failed += check("cb_upend", cb_upend(h));
  text[n] = '\0';
  printf("  received %u byte(s) back (upload values %lu, %u)\n", (unsigned)n, (unsigned long)value1,
         value2);
  return failed;
}

static int program_store_section(uint16_t h) {
  /* The programs the CNC holds, with comment, size and last change; program memory in use; the
   * programs locked against editing; the first lines of program 1 and a word searched in it. */
  kv_prog_info info;
  kv_prog_dir3 records[8];
  int32_t first = 0, locked[16], count32 = 16, line = -1, shown = 0, i;
  int16_t rc;
  int16_t count = 8, unprotected = 0, lifted = 0, always = 0;
  char lines[256];
  uint32_t wanted = 3, length = (uint32_t)sizeof lines - 1;
  int failed = check("cnc_rdproginfo", cnc_rdproginfo(h, 0, (int16_t)sizeof info, &info));
  if (!failed)
    printf("  %u program(s), %u more possible; %lu characters in use, %lu free\n", info.registered,
           info.free_slots, (unsigned long)info.used, (unsigned long)info.free_memory);
  if (!check("cnc_rdprogdir3", cnc_rdprogdir3(h, 2, &first, &count, records))) {
    for (i = 0; i < count; ++i) {
      const kv_prog_date_time* t = &records[i].modified;
      printf("  O%-8ld %-20s %6ld characters", (long)records[i].number, records[i].comment,
             (long)records[i].length);
      if (t->year != 0)
        printf(", changed %04d-%02d-%02d %02d:%02d", t->year, t->month, t->day, t->hour, t->minute);
      printf("\n");
    }
  } else {
    ++failed;
  }
  if (!check("cnc_getregprgnum", cnc_getregprgnum(h, &unprotected, &lifted, &always)))
    printf("  by protection: %d open, %d protected unless lifted, %d always protected\n",
           unprotected, lifted, always);
  else
    ++failed;
  if (!check("cnc_rdpglockstat", cnc_rdpglockstat(h, &count32, locked))) {
    printf("  locked against editing:");
    for (i = 0; i < count32; ++i)
      if (locked[i] != 0) printf(" O%ld", (long)locked[i]);
    printf("\n");
  } else {
    ++failed;
  }
  if (count < 1) return failed;
  shown = records[0].number;
  if (!check("cnc_rdprogline", cnc_rdprogline(h, shown, 1, lines, &wanted, &length))) {
    char* at = lines;
    lines[length] = '\0';
    printf("  O%ld, %u line(s) from line 1:\n", (long)shown, (unsigned)wanted);
    while (at != NULL && *at != '\0') {
      char* end = strchr(at, '\n');
      if (end != NULL) *end = '\0';
      printf("    %s\n", at);
      at = end != NULL ? end + 1 : NULL;
    }
  } else {
    ++failed;
  }
  if (check("cnc_searchword", cnc_searchword(h, shown, 0, 0, 0, 0, "M30"))) return failed + 1;
  rc = cnc_searchresult(h, &line);
  if (rc == KV_OK)
    printf("  \"M30\" found in O%ld at line %ld\n", (long)shown, (long)line);
  else if (rc == KV_NOT_NOW)
    printf("  \"M30\" not found in O%ld\n", (long)shown);
  else
    failed += check("cnc_searchresult", rc);
  return failed;
}

/* Prints a text line by line, indented; CRs are left out. */
static void print_text_lines(char* text, int limit) {
  char* line = text;
  int shown = 0;
  while (line != NULL && *line != '\0' && shown < limit) {
    char* end = strchr(line, '\n');
    char* cr;
    if (end != NULL) *end = '\0';
    while ((cr = strchr(line, '\r')) != NULL) memmove(cr, cr + 1, strlen(cr));
    if (*line != '\0') {
      printf("    %s\n", line);
      ++shown;
    }
    line = end != NULL ? end + 1 : NULL;
  }
}

/* Reads CNC data of a type as NC text into text (room bytes with the NUL): 0 with *n the
 * characters, else the failing call's result (already reported). */
static int16_t upload_typed(uint16_t h, int16_t type, char* text, int32_t room, int32_t* n) {
  int16_t rc = cnc_upstart3(h, type, 0, 0);
  *n = 0;
  if (rc != KV_OK) return rc;
  for (;;) {
    int32_t length = room - 1 - *n;
    if (length < 256) break;
    rc = cnc_upload3(h, &length, text + *n);
    if (rc == KV_BUFFER) continue; /* nothing yet */
    if (rc == KV_RESET) break;     /* the text is over */
    if (check("cnc_upload3", rc)) {
      cnc_upend3(h);
      return rc;
    }
    *n += length;
  }
  text[*n] = '\0';
  rc = cnc_upend3(h);
  if (check("cnc_upend3", rc)) return rc;
  return KV_OK;
}

static int typed_section(uint16_t h) {
  /* Fixture offsets as NC text, read and written back unchanged; CNC data of type 1 (the
   * parameters) as text; the program folder listing; the demo program copied under another
   * number and deleted again; a sequence number searched in the running program. */
  static char text[8192];
  kv_folder_request request;
  kv_folder_entry entries[6];
  int16_t count = 6, rc, i;
  int32_t n = 0;
  int failed = 0;
  rc = upload_typed(h, 18, text, (int32_t)sizeof text, &n);
  if (rc == KV_ATTRIBUTE || rc == KV_NO_OPTION) {
    printf("  fixture offsets as text: not on this CNC (%d, %s)\n", rc, result_text(rc));
  } else if (rc != KV_OK) {
    failed += check("cnc_upstart3", rc);
  } else {
    printf("  fixture offsets as text, %ld characters:\n", (long)n);
    print_text_lines(text, 4);
    /* The same text written back through the typed download sets every offset as it was. */
    if (!check("cnc_dwnstart3", cnc_dwnstart3(h, 18))) {
      int32_t length = n;
      failed += check("cnc_download3", cnc_download3(h, &length, text));
      failed += check("cnc_dwnend3", cnc_dwnend3(h));
      printf("  written back with cnc_dwnstart3(18), cnc_download3, cnc_dwnend3\n");
    } else {
      ++failed;
    }
  }
  rc = upload_typed(h, 1, text, (int32_t)sizeof text, &n);
  if (rc == KV_OK) {
    printf("  CNC data of type 1 as text, %ld characters, from:\n", (long)n);
    print_text_lines(text, 3);
  } else if (rc != KV_DATA) {
    failed += check("cnc_upstart3", rc);
  }

  memset(&request, 0, sizeof request);
  request.first = 0;
  request.detail = 1;
  if (!check("cnc_rdpdf_alldir", cnc_rdpdf_alldir(h, &count, &request, entries))) {
    printf("  program folder, the first %d program(s):\n", count);
    for (i = 0; i < count; ++i)
      printf("    %-10s %6ld characters  %s\n", entries[i].name, (long)entries[i].length,
             entries[i].comment);
  } else {
    ++failed;
  }

  /* An earlier run that stopped half-way may have left the copy: it goes first. */
  cnc_pdf_del(h, "O7002");
  rc = cnc_copyprog(h, DEMO_PROGRAM_NUMBER, DEMO_PROGRAM_NUMBER + 1);
  if (rc == KV_OK) {
    char lines[256];
    uint32_t wanted = 1, length = (uint32_t)sizeof lines - 1;
    printf("  copied O%d to O%d", DEMO_PROGRAM_NUMBER, DEMO_PROGRAM_NUMBER + 1);
    if (cnc_rdpdf_line(h, "O7002", 1, lines, &wanted, &length) == KV_OK) {
      lines[length] = '\0';
      if (length > 0 && lines[length - 1] == '\n') lines[length - 1] = '\0';
      printf(", its first block \"%s\"", lines);
    }
    printf("\n");
    failed += check("cnc_pdf_del", cnc_pdf_del(h, "O7002"));
    printf("  deleted O7002 again with cnc_pdf_del\n");
  } else {
    failed += check("cnc_copyprog", rc);
  }

  /* The search reads the running program's text itself unless the CNC searches on its own. */
  rc = cnc_seqsrch2(h, 10);
  if (rc == KV_OK)
    printf("  cnc_seqsrch2: N10 found, the execution pointer moved to its block\n");
  else if (rc == KV_DATA)
    printf("  cnc_seqsrch2: the running program has no block N10 (%d)\n", rc);
  else if (rc == KV_MODE || rc == KV_NO_OPTION)
    printf("  cnc_seqsrch2(N10) answers %d (%s)\n", rc, result_text(rc));
  else
    failed += check("cnc_seqsrch2", rc);
  return failed;
}

static int data_server_section(uint16_t h) {
  /* The data server's disk (its information and current directory), the host computer's
   * directory, transfer channel 1's header and the Ethernet board's status. */
  kv_hdd_info info;
  kv_hdd_dir_entry files[8];
  kv_host_dir_entry host[8];
  kv_mnt_info channel;
  kv_etb_param board;
  int16_t count = 8, host_count = 8, i;
  int failed = 0;
  int16_t rc = ds_rdhddinfo(h, &info);
  if (rc == KV_NO_OPTION) {
    printf("  no data server on this CNC (%d, %s)\n", rc, result_text(rc));
    return 0;
  }
  if (!check("ds_rdhddinfo", rc))
    printf("  disk \"%s\": %lu file(s), %lu bytes free, %lu in use\n", info.text,
           (unsigned long)info.total, (unsigned long)info.second, (unsigned long)info.third);
  else
    ++failed;
  if (!check("ds_rdhdddir", ds_rdhdddir(h, NULL, 0, &count, files))) {
    printf("  current directory, %d entr%s:\n", count, count == 1 ? "y" : "ies");
    for (i = 0; i < count; ++i)
      printf("    %-16s %-5s %8lu  %s\n", files[i].name, files[i].text3,
             (unsigned long)files[i].value32, files[i].text2);
  } else {
    ++failed;
  }
  if (!check("ds_rdhostdir", ds_rdhostdir(h, 0, 0, &host_count, host, 5))) {
    printf("  host computer:");
    for (i = 0; i < host_count; ++i) printf(" %s", host[i].name);
    printf("\n");
  } else {
    ++failed;
  }
  if (!check("ds_rdmntinfo", ds_rdmntinfo(h, 1, &channel)))
    printf("  transfer channel 1: read index %u, write index %u\n", channel.read_index,
           channel.write_index);
  else
    ++failed;
  if (!check("etb_rdparam", etb_rdparam(h, 5, &board)))
    printf("  Ethernet board \"%s\": %u transfer channel(s), %u error message(s)\n",
           board.u.status.text, board.u.status.channels, board.u.status.messages);
  else
    ++failed;
  return failed;
}

/* A PC file of this demo run in the temporary folder: the process id in its name keeps demos
 * run side by side (one per machine, say) off each other's files. */
static void demo_pc_file(char* path, size_t room, const char* name) {
  const char* folder = getenv("TMPDIR");
  if (folder == NULL || folder[0] == '\0') folder = getenv("TEMP");
#ifdef _WIN32
  if (folder == NULL || folder[0] == '\0') folder = ".";
#else
  if (folder == NULL || folder[0] == '\0') folder = "/tmp";
#endif
  snprintf(path, room, "%s/kelvo-demo-%ld-%s", folder, (long)demo_process_id(), name);
}

/* A PC file's bytes (at most `room`); -1 when it cannot be read. */
static long read_pc_file(const char* path, char* bytes, size_t room) {
  FILE* f = fopen(path, "rb");
  size_t n;
  if (f == NULL) return -1;
  n = fread(bytes, 1, room, f);
  fclose(f);
  return (long)n;
}

static int ds_files_section(uint16_t h) {
  /* A small PC file sent to the data server's disk with ds_wrfile, found in the disk's current
   * directory, and read back into a new PC file with ds_rdfile. */
  static const char text[] = "%\nO9000(SENT FROM THE PC)\nG90G00X0Y0\nM30\n%\n";
  char sent[512], back[512], bytes[256];
  kv_hdd_dir_entry files[32];
  int16_t count = 32, rc, i;
  long n;
  FILE* f;
  int failed = 0, listed = 0;
  demo_pc_file(sent, sizeof sent, "sent.nc");
  demo_pc_file(back, sizeof back, "back.nc");
  remove(back); /* ds_rdfile makes a new file only */
  f = fopen(sent, "wb");
  if (f == NULL || fwrite(text, 1, sizeof text - 1, f) != sizeof text - 1) {
    printf("  FAILED: no PC file %s\n", sent);
    if (f != NULL) fclose(f);
    return 1;
  }
  fclose(f);
  rc = ds_wrfile(h, sent, "O9000.NC");
  if (rc == KV_NO_OPTION) {
    printf("  no data server on this CNC (%d, %s)\n", rc, result_text(rc));
    remove(sent);
    return 0;
  }
  if (!check("ds_wrfile", rc)) {
    printf("  ds_wrfile sent %s (%d bytes) to the disk as O9000.NC\n", sent,
           (int)(sizeof text - 1));
    if (!check("ds_rdhdddir", ds_rdhdddir(h, NULL, 0, &count, files))) {
      for (i = 0; i < count; ++i)
        if (strcmp(files[i].name, "O9000.NC") == 0) {
          printf("  the disk lists O9000.NC with %lu bytes\n", (unsigned long)files[i].value32);
          listed = 1;
        }
      if (!listed) {
        printf("  FAILED: O9000.NC is not in the disk's directory\n");
        ++failed;
      }
    } else {
      ++failed;
    }
    if (!check("ds_rdfile", ds_rdfile(h, "O9000.NC", back))) {
      n = read_pc_file(back, bytes, sizeof bytes);
      if (n == (long)(sizeof text - 1) && memcmp(bytes, text, sizeof text - 1) == 0) {
        printf("  ds_rdfile read it back into %s, byte for byte\n", back);
      } else {
        printf("  FAILED: %s holds %ld bytes other than those sent\n", back, n);
        ++failed;
      }
    } else {
      ++failed;
    }
  } else {
    ++failed;
  }
  remove(sent);
  remove(back);
  return failed;
}

static void print_sram_text(const char* what, const unsigned char* bytes, int32_t n) {
  int32_t i;
  printf("  %s: \"", what);
  for (i = 0; i < n; ++i) putchar(bytes[i] >= ' ' && bytes[i] <= '~' ? bytes[i] : '.');
  printf("\"\n");
}

static int option_sram_section(uint16_t h) {
  /* Where the C executor's SRAM lies and its first bytes; the first bytes of the FL-net
   * interface's two areas. A CNC without them answers 1. */
  unsigned char bytes[24];
  int16_t space = 0, type;
  int32_t address = 0, size = 0, length;
  int failed = 0;
  int16_t rc = cnc_cexesraminfo(h, &space, &address, &size);
  if (rc == 1) {
    printf("  no C-executor SRAM on this CNC (%d, %s)\n", rc, result_text(rc));
  } else if (!check("cnc_cexesraminfo", rc)) {
    printf("  C-executor SRAM: %ld bytes at space %d, address 0x%06lX\n", (long)size, space,
           (unsigned long)address);
    length = sizeof bytes;
    if (!check("cnc_rdcexesram", cnc_rdcexesram(h, 0, bytes, &length)))
      print_sram_text("its first bytes", bytes, length);
    else
      ++failed;
  } else {
    ++failed;
  }
  for (type = 1; type <= 2; ++type) {
    length = sizeof bytes;
    rc = cnc_rdflnetsram(h, type, 0, &length, bytes);
    if (rc == 1) {
      printf("  no FL-net module on this CNC (%d, %s)\n", rc, result_text(rc));
      break;
    }
    if (!check("cnc_rdflnetsram", rc))
      print_sram_text(type == 1 ? "FL-net SRAM type 1" : "FL-net SRAM type 2", bytes, length);
    else
      ++failed;
  }
  return failed;
}

static int sram_section(uint16_t h) {
  /* The CNC's SRAM areas, a backup of the first one in steps of 256 bytes (the form that
   * checks no CNC state), and the CNC's SRAM status texts. */
  static kv_sram_info info;
  static uint8_t image[65536];
  kv_sram_status statuses[8];
  int16_t count = 8, more = 1, i, j;
  uint32_t done = 0, sum = 0;
  int failed = 0;
  int16_t rc = cnc_rdsraminfo(h, &info);
  if (rc == KV_NOT_NOW) {
    printf("  no SRAM areas on this CNC (%d, %s)\n", rc, result_text(rc));
    return 0;
  }
  if (check("cnc_rdsraminfo", rc)) return 1;
  for (i = 0; i < info.count; ++i) {
    printf("  %-8s %7ld bytes ", info.areas[i].name, (long)info.areas[i].size);
    for (j = 0; j < info.areas[i].item_count; ++j)
      printf("%s%s", j == 0 ? " " : ", ", info.areas[i].items[j]);
    printf("\n");
  }
  if (info.count > 0 && !check("cnc_sramgetstart2", cnc_sramgetstart2(h, info.areas[0].name))) {
    while (more != 0 && done < sizeof image) {
      int32_t length = 256;
      if (check("cnc_sramget2", cnc_sramget2(h, &more, image + done, &length))) {
        ++failed;
        break;
      }
      done += (uint32_t)length;
    }
    failed += check("cnc_sramgetend2", cnc_sramgetend2(h));
    for (i = 0; (uint32_t)i < done; ++i) sum += image[i];
    printf("  backup of %s: %lu bytes, byte sum %lu\n", info.areas[0].name, (unsigned long)done,
           (unsigned long)sum);
    hex_line("first bytes", image, done < 16 ? (int)done : 16);
  }
  if (!check("cnc_sramstatus", cnc_sramstatus(h, 0, &count, statuses))) {
    for (i = 0; i < count; ++i) printf("  status %d: %s\n", statuses[i].number, statuses[i].text);
  } else {
    ++failed;
  }
  return failed;
}

static int board_files_section(uint16_t h) {
  /* A PC file sent to the disk of the option board's data server through the channel of
   * device 11, then fetched back into a new PC file and compared. */
  static const char text[] = "%\nO4100(SENT BY THE DEMO)\nG90G00X0Y0\nM30\n%\n";
  char sent[512], back[512], got[sizeof text];
  size_t n = 0;
  int16_t rc;
  FILE* f;
  demo_pc_file(sent, sizeof sent, "sent.nc");
  demo_pc_file(back, sizeof back, "back.nc");
  f = fopen(sent, "wb");
  if (f == NULL) {
    printf("  no PC file can be written at %s\n", sent);
    return 0;
  }
  fwrite(text, 1, sizeof text - 1, f);
  fclose(f);
  rc = cnc_dtsvwrfile(h, sent, "O4100", 11);
  if (rc == KV_NO_OPTION) {
    printf("  no data server on an option board of this CNC (%d, %s)\n", rc, result_text(rc));
    remove(sent);
    return 0;
  }
  if (check("cnc_dtsvwrfile", rc)) {
    remove(sent);
    return 1;
  }
  printf("  sent %u bytes to O4100 on the board (device 11)\n", (unsigned)(sizeof text - 1));
  remove(back);
  rc = cnc_dtsvrdfile(h, "O4100", back, 11);
  remove(sent);
  if (check("cnc_dtsvrdfile", rc)) return 1;
  f = fopen(back, "rb");
  if (f != NULL) {
    n = fread(got, 1, sizeof got, f);
    fclose(f);
  }
  remove(back);
  printf("  fetched %u bytes back, %s\n", (unsigned)n,
         n == sizeof text - 1 && memcmp(got, text, n) == 0 ? "the same" : "DIFFERENT");
  return n == sizeof text - 1 && memcmp(got, text, n) == 0 ? 0 : 1;
}

static int from_section(uint16_t h) {
  /* The FROM files of every module, and the first file saved to the PC in 64 KB steps. */
  static kv_from_device_info modules[16];
  static unsigned char chunk[65536];
  int16_t count = 0, more = 1, i, k;
  int32_t length;
  unsigned long total = 0;
  unsigned char marks[2] = {'?', '?'};
  int16_t rc = cnc_getfrominfo(h, -1, &count, modules);
  if (rc == KV_NOT_NOW) {
    printf("  no backup functions on this CNC (%d, %s)\n", rc, result_text(rc));
    return 0;
  }
  if (check("cnc_getfrominfo", rc)) return 1;
  if (count == 0) {
    printf("  no FROM module with files\n");
    return 0;
  }
  for (i = 0; i < count; ++i) {
    printf("  module %ld \"%s\", %ld file(s):\n", (long)modules[i].module, modules[i].ident,
           (long)modules[i].count);
    for (k = 0; k < modules[i].count && k < KV_FROM_FILES; ++k)
      printf("    %-8s %8ld bytes  attribute %ld\n", modules[i].files[k].name,
             (long)modules[i].files[k].size, (long)modules[i].files[k].attribute);
  }
  if (check("cnc_fromsvstart",
            cnc_fromsvstart(h, (int16_t)modules[0].module, modules[0].files[0].name, 0)))
    return 1;
  while (more == 1) {
    length = (int32_t)sizeof chunk;
    rc = cnc_fromsave(h, &more, chunk, &length);
    if (rc != KV_OK) break;
    if (total == 0 && length >= 60) {
      marks[0] = chunk[58];
      marks[1] = chunk[59];
    }
    total += (unsigned long)length;
  }
  if (check("cnc_fromsave", rc)) {
    cnc_fromsvend(h);
    return 1;
  }
  if (check("cnc_fromsvend", cnc_fromsvend(h))) return 1;
  printf("  saved %s: %lu bytes, kind mark '%c', form mark '%c'\n", modules[0].files[0].name, total,
         marks[0], marks[1]);
  return 0;
}

static int dtsv_section(uint16_t h) {
  /* The data server as the cnc_dtsv* calls see it: its directory listing, its settings and
   * message 0, a disk check, and an FTP copy from the host polled until it ends. */
  kv_dtsv_dir dir;
  kv_dtsv_settings settings;
  kv_dtsv_mntinfo channel;
  char message[KV_DTSV_MESSAGE];
  int16_t i, rc;
  int polls = 0, failed = 0;
  memset(&settings, 0, sizeof settings);
  rc = cnc_dtsvrdpgdir(h, "", KV_DTSV_DIR_ENTRIES, &dir);
  if (rc == KV_NO_OPTION || rc == -7) {
    printf("  no data server on this CNC (%d, %s)\n", rc, result_text(rc));
    return 0;
  }
  if (!check("cnc_dtsvrdpgdir", rc)) {
    printf("  listing: %d entr%s (%lu, %lu)\n", dir.count, dir.count == 1 ? "y" : "ies",
           (unsigned long)dir.first, (unsigned long)dir.second);
    for (i = 0; i < dir.count; ++i) printf("    %.36s\n", dir.entries[i]);
  } else {
    ++failed;
  }
  /* The settings and the messages belong to the CNC's own data server: one on an option
   * board answers 1 to them. */
  rc = cnc_dtsvrdset(h, &settings);
  if (rc == 1)
    printf("  the data server sits on an option board: no settings or messages to read\n");
  else if (!check("cnc_dtsvrdset", rc))
    printf("  settings: \"%s\" at %s, folder %s\n", settings.field1, settings.field2,
           settings.field4);
  else
    ++failed;
  rc = cnc_dtsvrderrmsg(h, 0, message);
  if (rc != 1 && !check("cnc_dtsvrderrmsg", rc))
    printf("  message 0: \"%s\"\n", message);
  else if (rc != 1)
    ++failed;
  failed += check("cnc_dtsvchkdsk", cnc_dtsvchkdsk(h));
  rc = cnc_dtsvftpget(h, "PART1.NC", "PART1.NC");
  if (!check("cnc_dtsvftpget", rc)) {
    while ((rc = cnc_dtsvftpstat(h)) == -1 && polls < 100000) ++polls;
    printf("  FTP get of PART1.NC: %d (%s) after %d poll(s)\n", rc, result_text(rc), polls);
    if (rc != KV_OK) ++failed;
  } else {
    ++failed;
  }
  if (!check("cnc_dtsvmntinfo", cnc_dtsvmntinfo(h, &channel)))
    printf("  transfer channel 1: read index %lu, write index %lu\n",
           (unsigned long)channel.read_index, (unsigned long)channel.write_index);
  else
    ++failed;
  return failed;
}

static int cnc_transfers_section(uint16_t h) {
  /* The data server's mode, a program the CNC itself writes onto the data server's disk, the
   * transfer status and the DNC program as the cnc_dtsv calls see them. */
  char name[KV_DTSV_PROGRAM_NAME];
  int16_t mode = -1;
  int failed = 0;
  int16_t rc = ds_rdmode(h, &mode);
  if (rc == KV_NO_OPTION || rc == KV_VERSION) {
    printf("  no data server on this CNC (%d, %s)\n", rc, result_text(rc));
    return 0;
  }
  if (!check("ds_rdmode", rc))
    printf("  data-server mode %d\n", mode);
  else
    ++failed;
  rc = ds_wrncfile(h, 0, 1);
  if (rc == KV_NUMBER)
    printf("  program 1 is on the disk already (ds_wrncfile answers %d)\n", rc);
  else if (!check("ds_wrncfile", rc))
    printf("  the CNC wrote program 1 onto the disk\n");
  else
    ++failed;
  rc = cnc_dtsvupdnstat(h);
  if (rc == KV_NOT_NOW)
    printf("  no transfer result waiting (cnc_dtsvupdnstat answers %d)\n", rc);
  else
    printf("  last transfer's result %d (%s)\n", rc, result_text(rc));
  if (!check("cnc_dtsvsetdncpg", cnc_dtsvsetdncpg(h, "O1000")) &&
      !check("cnc_dtsvgetdncpg", cnc_dtsvgetdncpg(h, name)))
    printf("  DNC program %s\n", name);
  else
    ++failed;
  rc = cnc_dtsvgetmode(h, &mode);
  if (rc == 1)
    printf("  the cnc_dtsv* calls reach a data server on an option board: it keeps no mode\n");
  else if (!check("cnc_dtsvgetmode", rc))
    printf("  dtsv mode %d\n", mode);
  else
    ++failed;
  return failed;
}

static int pmc_memory_section(uint16_t h) {
  /* The PMC's title, its areas and its keep memory. */
  kv_pmc_title title;
  kv_pmc_area_info info;
  uint32_t keep_size = 0;
  uint8_t keep[8];
  int failed = 0;
  int16_t rc = pmc_rdpmctitle(h, &title);
  if (rc == KV_NOT_NOW) {
    printf("  this path has no PMC\n");
    return 0;
  }
  if (!check("pmc_rdpmctitle", rc))
    printf("  title \"%.32s\", \"%.32s\"\n", title.field1, title.field2);
  else
    ++failed;
  if (!check("pmc_rdpmcinfo", pmc_rdpmcinfo(h, KV_PMC_ALL_TYPES, &info))) {
    uint16_t i;
    printf("  %u area(s):", info.count);
    for (i = 0; i < info.count && i < KV_PMC_MAX_AREAS; ++i)
      printf(" %c%u-%c%u%s", info.areas[i].letter, info.areas[i].first, info.areas[i].letter,
             info.areas[i].last, (info.areas[i].flags & 0x80) != 0 ? " (read-only)" : "");
    printf("\n");
  } else {
    ++failed;
  }
  rc = pmc_kpmsiz(h, &keep_size);
  if (rc == KV_NO_OPTION) {
    printf("  no keep memory\n");
  } else if (!check("pmc_kpmsiz", rc)) {
    printf("  keep memory of %u bytes\n", (unsigned)keep_size);
    if (keep_size >= sizeof keep && !check("pmc_rdkpm", pmc_rdkpm(h, 0, keep, sizeof keep)))
      hex_line("first bytes", keep, sizeof keep);
    else if (keep_size >= sizeof keep)
      ++failed;
  } else {
    ++failed;
  }
  return failed;
}

static int profibus_section(uint16_t h) {
  /* The PROFIBUS-DP board: its kind and version, its bus parameters and the slaves it serves. */
  kv_prf_info info;
  kv_prf_config config;
  kv_prf_bus_params bus;
  int failed = 0;
  int16_t rc = pmc_prfrdinfo(h, &info), i, mode = 0;
  if (is_absent(rc)) {
    printf("  no PROFIBUS board (pmc_prfrdinfo answers %d)\n", rc);
    return 0;
  }
  if (check("pmc_prfrdinfo", rc)) return 1;
  if (info.kind < 0) {
    printf("  a board of unknown kind\n");
    return 0;
  }
  printf("  board kind %d, version %d.%d, functions:%s%s\n", info.kind, info.major, info.minor,
         (info.functions & KV_PRF_MASTER) ? " master" : "",
         (info.functions & KV_PRF_SLAVE) ? " slave" : "");
  if (!check("pmc_prfrdconfig", pmc_prfrdconfig(h, &config)))
    printf("  software: board %.4s/%.2s, master %.4s/%.2s, slave %.4s/%.2s\n", config.board.series,
           config.board.version, config.master.series, config.master.version, config.slave.series,
           config.slave.version);
  else
    ++failed;
  if ((info.functions & KV_PRF_MASTER) == 0) return failed;
  rc = pmc_prfrdbusprm(h, &bus);
  if (rc == KV_OK)
    printf("  bus: station %u, rate code %u, highest station %u, rotation time %u, retries %u\n",
           bus.station, bus.rate, bus.highest_station, (unsigned)bus.rotation_time, bus.retries);
  else if (rc != -7)
    failed += check("pmc_prfrdbusprm", rc);
  if (info.kind == 0) {
    /* A kind-0 master: the slaves with PMC addresses among the first 8. */
    for (i = 0; i < 8; ++i) {
      kv_prf_config_address a;
      kv_prf_slave_params_long p;
      rc = pmc_prfrdallcadr(h, i, &a);
      if (rc == -7) break;
      if (check("pmc_prfrdallcadr", rc)) {
        ++failed;
        break;
      }
      if (a.input_number == KV_PRF_NO_ADDRESS && a.output_number == KV_PRF_NO_ADDRESS) continue;
      rc = pmc_prfrdslvprm(h, i, &p);
      failed += check("pmc_prfrdslvprm", rc);
      printf("  slave %d: ident %04X, %s, in %u bytes at %c%u, out %u bytes at %c%u\n", i, p.ident,
             p.active ? "active" : "inactive", a.input_size, a.input_letter, a.input_number,
             a.output_size, a.output_letter, a.output_number);
    }
    return failed;
  }
  /* A kind-1 master: its slave slots, the DI/DO entries and the operation mode. */
  for (i = 0; i < 48; ++i) {
    kv_prf_slave_id id;
    if (check("pmc_prfrdslvid", pmc_prfrdslvid(h, i, &id))) return failed + 1;
    if (id.station < 0) continue;
    printf("  slot %d: station %d, %d module(s), %s, PMC %c%u\n", i, id.station, id.modules,
           id.in_use ? "in use" : "not in use", id.letter, id.number);
  }
  for (i = 0; i < 48; ++i) {
    kv_prf_dido d;
    if (check("pmc_prfrddido", pmc_prfrddido(h, i, &d))) return failed + 1;
    if (d.station < 0) break;
    printf("  DI/DO station %d module %d: in %u at %c%u, out %u at %c%u, %u data byte(s)\n",
           d.station, d.index, d.input_size, d.input_letter, d.input_number, d.output_size,
           d.output_letter, d.output_number, d.length);
  }
  if (!check("pmc_prfrdopmode", pmc_prfrdopmode(h, &mode)))
    printf("  operation mode %d\n", mode);
  else
    ++failed;
  return failed;
}

/* The reserved channel: reserve it, read the CNC's identification, run a read operation over
 * the data area, free it; the layout record and the drive control value need no reservation. */
static int reserved_channel_section(uint16_t h) {
  kv_srcs_id_info info;
  kv_srcs_exec_status status;
  kv_srcs_layout layout;
  uint8_t data[8];
  int32_t length = sizeof data;
  uint16_t value = 0;
  int failed = 0;
  int16_t rc = cnc_srcsrsvchnl(h);
  if (is_absent(rc) || rc == KV_VERSION) {
    printf("  no reserved channel on this machine\n");
    return 0;
  }
  if (check("cnc_srcsrsvchnl", rc)) return 1;
  memset(&info, 0, sizeof info);
  if (!check("cnc_srcsrdidinfo", cnc_srcsrdidinfo(h, 0, 0, 0x7c, &info)))
    printf("  module \"%.20s\", serial \"%.7s\", selection 0x%02x\n", info.part1_text,
           info.part3_text, info.selection);
  else
    ++failed;
  if (!check("cnc_srcsstartrd", cnc_srcsstartrd(h, 0, 0)) &&
      !check("cnc_srcsrdopdata", cnc_srcsrdopdata(h, 0, &length, data)))
    hex_line("operation data", data, (int)length);
  else
    ++failed;
  rc = cnc_srcsrdexstat(h, &status);
  if (rc >= 0)
    printf("  status word %d, execution status %u\n", rc, status.exec_status);
  else
    failed += check("cnc_srcsrdexstat", rc);
  failed += check("cnc_srcsstopexec", cnc_srcsstopexec(h));
  failed += check("cnc_srcsfreechnl", cnc_srcsfreechnl(h));
  rc = cnc_srcsrdlayout(h, &layout);
  if (rc == KV_VERSION)
    printf("  no layout parameters\n");
  else if (!check("cnc_srcsrdlayout", rc))
    printf("  layout %u/%u, first axis %u '%c'\n", layout.param5921, layout.param5922,
           layout.axis_words[0], layout.axis_bytes[0]);
  else
    ++failed;
  rc = cnc_srcsrddrvcp(h, &value);
  if (rc == KV_VERSION)
    printf("  no drive control table\n");
  else if (!check("cnc_srcsrddrvcp", rc))
    printf("  drive control value %u\n", value);
  else
    ++failed;
  return failed;
}

static int pmc_alarms_section(uint16_t h) {
  /* The PMC's own alarms with their texts (from kvpmcalm.ini when the application has one). */
  kv_pmc_alarm_text texts[8];
  int16_t count = 8, more = 0, i;
  int16_t rc = pmc_rdalmmsg(h, 1, &count, &more, texts);
  if (is_absent(rc)) {
    printf("  no PMC, or a PMC of no known type\n");
    return 0;
  }
  if (check("pmc_rdalmmsg", rc)) return 1;
  if (more < 0) {
    printf("  the PMC has no alarm\n");
    return 0;
  }
  printf("  %d PMC alarm(s)%s:\n", count, more > 0 ? ", and more" : "");
  for (i = 0; i < count; ++i) printf("    %s\n", texts[i].text);
  return 0;
}

static int pmc_params_section(uint16_t h) {
  /* The PMC parameters as the text a backup tool saves: the opening lines, the first line of
   * each section (T, C, K, control groups, D, E: the digit after "N6"), and its size. */
  char piece[256];
  int32_t length;
  long total = 0, lines = 0;
  int failed = 0, calls;
  char section = 0;
  int16_t rc = pmc_rdprmstart(h);
  if (is_absent(rc) || rc == KV_MODE) {
    printf("  the PMC parameter text cannot be read here (%d: %s)\n", rc, result_text(rc));
    return 0;
  }
  if (check("pmc_rdprmstart", rc)) return 1;
  for (calls = 0; calls < 100000; ++calls) {
    int32_t i, start = 0;
    length = (int32_t)sizeof piece;
    rc = pmc_rdpmcparam(h, &length, piece);
    if (rc == -2) break;
    if (check("pmc_rdpmcparam", rc)) {
      ++failed;
      break;
    }
    total += length;
    for (i = 0; i < length; ++i) {
      if (piece[i] != '\n') continue;
      ++lines;
      if (piece[start] != 'N' || i - start < 3 || piece[start + 2] != section) {
        if (piece[start] == 'N' && i - start >= 3) section = piece[start + 2];
        printf("  | %.*s\n", (int)(i - start), piece + start);
      }
      start = i + 1;
    }
  }
  if (!failed) printf("  ... %ld lines, %ld bytes in all, the last \"%%\"\n", lines, total);
  failed += check("pmc_rdprmend", pmc_rdprmend(h));
  return failed;
}

/* Servo sampling of two channels: the set-up's words per sample, a few sample blocks as the
 * CNC writes them into its ring, and the end. */
static int sampling_section(uint16_t h) {
  kv_sampling_channel channels[2];
  kv_beta_info beta[4];
  kv_sample_buffer buffers[2];
  uint16_t multipliers[8], words[2][64], shot[8];
  uint32_t counts[2] = {0, 0};
  int16_t status = 0, beta_count = 4, rc;
  int failed = 0, read, k;

  memset(channels, 0, sizeof channels);
  channels[0].tag = 1;
  channels[0].axis = 1; /* axis 1, one word a sample (rate code 11 at base 8) */
  channels[0].limit = 64;
  channels[0].mode = 0x0400 | 11;
  channels[0].kind = 5;
  channels[1] = channels[0];
  channels[1].tag = 2;
  channels[1].axis = 2; /* axis 2, two words a sample */
  channels[1].mode = 0x0400 | 10;
  rc = cnc_sdsetchnl(h, 2, channels);
  if (is_absent(rc)) {
    printf("  sampling: not on this CNC (cnc_sdsetchnl answers %d)\n", rc);
    return 0;
  }
  if (check("cnc_sdsetchnl", rc)) return 1;
  rc = cnc_sdstartsmpl(h, 0, 0, multipliers);
  if (check("cnc_sdstartsmpl", rc)) return 1;
  printf("  words per sample: channel 1 %u, channel 2 %u\n", multipliers[0], multipliers[1]);
  for (read = 0; read < 2; ++read) {
    buffers[0].data = words[0];
    buffers[0].count = &counts[0];
    buffers[1].data = words[1];
    buffers[1].count = &counts[1];
    rc = cnc_sdreadsmpl(h, &status, 4, buffers); /* at most 4 blocks */
    failed += check("cnc_sdreadsmpl", rc);
    if (rc != KV_OK) break;
    printf("  read %d (status %d):", read + 1, status);
    for (k = 0; k < 2; ++k) {
      uint32_t i;
      printf("  channel %d:", k + 1);
      for (i = 0; i < counts[k] && i < 8; ++i) printf(" %u", words[k][i]);
    }
    printf("\n");
  }
  failed += check("cnc_sdendsmpl", cnc_sdendsmpl(h));
  failed += check("cnc_sdclrchnl", cnc_sdclrchnl(h));
  rc = cnc_sdread1shot(h, shot);
  failed += check("cnc_sdread1shot", rc);
  if (rc == KV_OK) hex_line("one-shot words", (const uint8_t*)shot, sizeof shot);
  rc = cnc_sdbetainfo(h, &beta_count, beta);
  if (is_absent(rc) || rc == 6) {
    printf("  beta information: none (cnc_sdbetainfo answers %d)\n", rc);
  } else if (!check("cnc_sdbetainfo", rc)) {
    printf("  beta information: %d record(s), the first %u %u %u\n", beta_count, beta[0].byte0,
           beta[0].byte1, beta[0].byte2);
  } else {
    ++failed;
  }
  return failed;
}

static int waveform_section(uint16_t h) {
  /* The waveform set-up, a recording started and its state, and the first samples of the
   * channels that recorded on axis 1 (or on their own axis, channels 6 and 7). */
  static const char* const layouts[] = {"", "", "classic", "", "", "", "", "", "extended"};
  kv_wave_param setup;
  uint16_t data[KV_WAVE_DATA_HEAD / 2 + 8];
  kv_wave_data* record = (kv_wave_data*)data;
  int16_t rc = cnc_rdwaveprm(h, &setup), state = -1, ch;
  int failed = 0, shown = 0, i;
  if (is_absent(rc) || rc == 9) {
    printf("  no waveform diagnosis on this CNC (cnc_rdwaveprm answers %d)\n", rc);
    return 0;
  }
  if (check("cnc_rdwaveprm", rc)) return 1;
  printf("  trigger condition %d on %c%04u.%u, parameter 3120 = %d\n", setup.condition,
         setup.trigger_letter != 0 ? setup.trigger_letter : '-', setup.trigger_address,
         setup.trigger_byte, setup.parameter);
  for (ch = 0; ch < KV_WAVE_CHANNELS; ++ch) {
    const kv_wave_channel* c = &setup.channels[ch];
    if (c->kind == KV_WAVE_SIGNAL_KIND)
      printf("  channel %d: PMC signal %c%04u.%u\n", ch, c->u.signal.letter, c->address,
             c->u.signal.byte);
    else if (c->u.axis_mask != 0)
      printf("  channel %d: kind %d, axis mask 0x%04X\n", ch, c->kind, c->u.axis_mask);
  }
  failed += check("cnc_wavestart", cnc_wavestart(h));
  rc = cnc_wavestat(h, &state);
  failed += check("cnc_wavestat", rc);
  if (rc == KV_OK) printf("  recording %s\n", state == 1 ? "runs" : "has finished");
  for (ch = 0; ch < KV_WAVE_CHANNELS && state == 0 && shown < 2; ++ch) {
    int32_t count = 8;
    rc = cnc_rdwavedata(h, ch, 1, 0, &count, record);
    if (rc == 10) continue; /* the channel recorded nothing on axis 1 */
    if (check("cnc_rdwavedata", rc)) return failed + 1;
    if (shown++ == 0)
      printf("  recorded %02u-%02u-%02u %02u:%02u:%02u, %s layout\n", record->year, record->month,
             record->day, record->hour, record->minute, record->second,
             layouts[record->layout_items & 15]);
    printf("  channel %d (kind %d): first %d samples:", ch, record->kind, (int)count);
    for (i = 0; i < count; ++i) printf(" %u", data[KV_WAVE_DATA_HEAD / 2 + i]);
    printf("\n");
  }
  return failed;
}

/* The software operator panel: the switches with their names and the panel signals. */
static int operator_panel_section(uint16_t h) {
  kv_opnl_general general;
  kv_opnl_names names;
  kv_opnl_signals signals;
  int failed = 0, i;
  int16_t rc;
  memset(&general, 0, sizeof general);
  memset(&names, 0, sizeof names);
  memset(&signals, 0, sizeof signals);
  rc = cnc_rdopnlgnrl(h, 0xff, &general);
  if (is_absent(rc)) {
    printf("  no software operator panel\n");
    return 0;
  }
  if (check("cnc_rdopnlgnrl", rc) || check("cnc_rdopnlgsname", cnc_rdopnlgsname(h, 0xff, &names)))
    return 1;
  for (i = 0; i < 8; ++i)
    printf("  switch %d %-8s %s\n", i, names.names[i], (general.switches >> i) & 1 ? "on" : "off");
  if (!check("cnc_rdopnlsgnl", cnc_rdopnlsgnl(h, 0x1fbf, &signals)))
    printf("  signals %u %u %u %u %u %u\n", signals.signals[0], signals.signals[1],
           signals.signals[2], signals.signals[3], signals.signals[4], signals.signals[5]);
  else
    ++failed;
  general.mask = 0x02;
  general.switches = (uint16_t)(general.switches ^ 0x02);
  failed += check("cnc_wropnlgnrl", cnc_wropnlgnrl(h, &general));
  return failed;
}

/* Communication messages: the log, the operation messages and the last texts sent and
 * received. */
static int comm_messages_section(uint16_t h) {
  static char log[KV_COM_LOG_TEXT];
  static char messages[KV_COM_OPEMSG_TEXT];
  static char text[KV_COM_MSG_TEXT];
  int16_t waiting = 0;
  int failed = 0, i;
  int16_t rc = cnc_rdcomlogmsg(h, log);
  if (is_absent(rc) || rc == KV_VERSION) {
    printf("  no communication messages\n");
    return 0;
  }
  if (!check("cnc_rdcomlogmsg", rc))
    printf("  log:\n%s", log);
  else
    ++failed;
  if (!check("cnc_rdcomopemsg", cnc_rdcomopemsg(h, messages))) {
    for (i = 0; i < 5; ++i)
      if (messages[KV_COM_OPEMSG_SLOT * i] != '\0')
        printf("  message %d: %s\n", i, messages + KV_COM_OPEMSG_SLOT * i);
  } else {
    ++failed;
  }
  if (!check("cnc_rdsndmsg", cnc_rdsndmsg(h, text))) printf("  sent: %.40s\n", text);
  else ++failed;
  if (!check("cnc_rdrcvstat", cnc_rdrcvstat(h, &waiting)) && waiting) {
    if (!check("cnc_rdrcvmsg", cnc_rdrcvmsg(h, text))) printf("  received: %.40s\n", text);
    else ++failed;
  }
  return failed;
}

static int byte_channels_section(uint16_t h) {
  /* A servo data transfer read to its end, the drawing commands the CNC hands over, and a block
   * each way of remote diagnosis. */
  static uint8_t buffer[KV_RMTDGN_BLOCK];
  int16_t status = 1, count = 0, flag = 0, rc;
  int32_t length = 0, total = 0;
  int failed = 0, polls;
  rc = cnc_svdtstartrd(h, 1);
  if (rc == KV_NO_OPTION || rc == -7) {
    printf("  no servo data transfer\n");
  } else if (!check("cnc_svdtstartrd", rc)) {
    for (polls = 0; status != 3 && polls < 1000; ++polls) {
      length = sizeof buffer;
      rc = cnc_svdtrddata(h, &status, &length, buffer);
      if (rc == 10) continue; /* nothing in the ring yet */
      if (check("cnc_svdtrddata", rc)) {
        ++failed;
        break;
      }
      if (total == 0 && length >= 8) hex_line("servo data, first bytes", buffer, 8);
      total += length;
    }
    printf("  servo data transfer: %ld bytes read\n", (long)total);
    failed += check("cnc_svdtendrd", cnc_svdtendrd(h));
  } else {
    ++failed;
  }
  if (!check("cnc_startdrawpos", cnc_startdrawpos(h))) {
    count = 64;
    rc = cnc_rdgrphcmd(h, &count, buffer);
    if (rc == 10) {
      printf("  no drawing commands waiting\n");
    } else if (!check("cnc_rdgrphcmd", rc)) {
      printf("  %d drawing command byte(s) waiting\n", count);
      hex_line("first bytes", buffer, count < 8 ? count : 8);
      failed += check("cnc_wrgrphcmdptr", cnc_wrgrphcmdptr(h, count));
    } else {
      ++failed;
    }
    if (!check("cnc_rdgrphcanflg", cnc_rdgrphcanflg(h, &flag)))
      printf("  cancel flag %d\n", flag);
    else
      ++failed;
    failed += check("cnc_stopdrawpos", cnc_stopdrawpos(h));
  } else {
    ++failed;
  }
  rc = cnc_chkrmtdgn(h);
  if (rc == -7) {
    printf("  no remote diagnosis\n");
    return failed;
  }
  if (check("cnc_chkrmtdgn", rc) || check("cnc_startrmtdgn", cnc_startrmtdgn(h))) return failed + 1;
  rc = cnc_rdrmtdgn(h, &length, buffer);
  if (rc == 10)
    printf("  no remote diagnosis block waiting\n");
  else if (!check("cnc_rdrmtdgn", rc))
    printf("  remote diagnosis block of %ld bytes taken\n", (long)length);
  else
    ++failed;
  memcpy(buffer, "STATUS OK", 9);
  length = 9;
  if (!check("cnc_wrrmtdgn", cnc_wrrmtdgn(h, &length, buffer)))
    printf("  %ld bytes sent to the remote station\n", (long)length);
  else
    ++failed;
  failed += check("cnc_wrcommstatus", cnc_wrcommstatus(h, 1));
  failed += check("cnc_stoprmtdgn", cnc_stoprmtdgn(h));
  return failed;
}

static int screens_section(uint16_t h) {
  /* The CNC's display mode and language, its screen set, and the board's own screen; then the
   * screen display program, when one runs for this node. */
  int16_t mode = 0, language = 0, screen = 0;
  char print_name[KV_PRINT_FILE_NAME_SIZE];
  int failed = 0;
  int16_t rc;
  if (!check("cnc_getdspmode", cnc_getdspmode(h, &mode)))
    printf("  display mode %d\n", mode);
  else
    ++failed;
  if (!check("cnc_getlanguage", cnc_getlanguage(h, &language)))
    printf("  language code %d\n", language);
  else
    ++failed;
  failed += check("cnc_setcurscrn", cnc_setcurscrn(h, 1));
  rc = cnc_getcrntscrn(h, &screen);
  if (is_absent(rc))
    printf("  the board keeps no screen of its own\n");
  else if (!check("cnc_getcrntscrn", rc))
    printf("  board screen %d\n", screen);
  else
    ++failed;

  rc = cnc_getprntname(h, print_name);
  if (is_absent(rc)) {
    printf("  no screen display program runs\n");
    return failed;
  }
  if (check("cnc_getprntname", rc)) return failed + 1;
  printf("  screen display program: print output to \"%s\"\n", print_name);
  /* The program's window shown (show command 5) on CNC screen 1, then a value passed to it. */
  if (!check("cnc_sdfstatchg", cnc_sdfstatchg(h, 1, 1, 5, 1)))
    printf("  its window shown on CNC screen 1\n");
  else
    ++failed;
  if (!check("cnc_sdfmnghwnd", cnc_sdfmnghwnd(h, 0, 1, 0x10)))
    printf("  values 1 and 0x10 passed to it\n");
  else
    ++failed;
  return failed;
}

/* ---- Laser ---- */

/* The laser's discharge alarms and the first management times. */
static int laser_histories(uint16_t h) {
  kv_discharge_alarm alarms[5];
  kv_management_time times[3];
  int32_t count = 5, i;
  if (check("cnc_rddischrgalm", cnc_rddischrgalm(h, 0, &count, alarms))) return 1;
  for (i = 0; i < count; ++i)
    printf("  discharge alarm %lu on %04d-%02d-%02d %02d:%02d:%02d\n",
           (unsigned long)alarms[i].value_a, alarms[i].date[0], alarms[i].date[1],
           alarms[i].date[2], alarms[i].time[0], alarms[i].time[1], alarms[i].time[2]);
  count = 3;
  if (check("cnc_rdmngtime", cnc_rdmngtime(h, 0, &count, times))) return 1;
  for (i = 0; i < count; ++i)
    printf("  management time %ld: %lu of %lu\n", (long)i, (unsigned long)times[i].first,
           (unsigned long)times[i].second);
  return 0;
}

static int laser_conditions_section(uint16_t h) {
  /* The laser's processing conditions: the first rows of the processing table and one edge
   * condition. Machines that are no laser answer 1; a laser without the table answers 6. */
  kv_processing_condition rows[3];
  kv_edge_condition edge;
  int16_t count = 3, i;
  int16_t rc = cnc_rdpscdproc(h, 1, &count, rows);
  if (rc == 1 || rc == KV_NO_OPTION) {
    printf("  no laser processing conditions (cnc_rdpscdproc answers %d)\n", rc);
    return 0;
  }
  if (check("cnc_rdpscdproc", rc)) return 1;
  for (i = 0; i < count; ++i)
    printf("  processing condition %d: mask %04X, %ld, %d, %d, ... %ld\n", i + 1,
           (unsigned)(uint16_t)rows[i].mask, (long)rows[i].long_a, rows[i].words_a[0],
           rows[i].words_a[1], (long)rows[i].long_b);
  count = 1;
  if (check("cnc_rdpscdedge", cnc_rdpscdedge(h, 201, &count, &edge))) return 1;
  printf("  edge condition 201: %d, %d, %d, %d, %ld\n", edge.words_a[0], edge.words_a[1],
         edge.words_a[2], edge.words_a[3], (long)edge.long_a);
  return laser_histories(h);
}

static int laser_feedback_section(uint16_t h) {
  /* The laser's first feedback data set, every column and row a selection names (-1 asks for
   * them all and is corrected in the selection): its head, its row values and a corner of its
   * matrix; then the set handed back to the CNC unchanged. A CNC without table 473 answers 6, or
   * 1 when its directory ends before it. */
  kv_feedback_data set;
  kv_feedback_selection pick = {0, 0x0f, -1, 0, -1, 0};
  int16_t count = 1, c;
  int16_t rc = cnc_rdlppfbdt(h, &pick, &count, &set);
  if (is_absent(rc)) {
    printf("  no laser feedback data (cnc_rdlppfbdt answers %d)\n", rc);
    return 0;
  }
  if (check("cnc_rdlppfbdt", rc)) return 1;
  printf("  set 0: head %d, columns %d to %d, rows %d to %d\n", set.head, pick.first_column,
         pick.last_column, pick.first_row, pick.last_row);
  printf("  row values:");
  for (c = pick.first_column; c <= pick.last_column; ++c) printf(" %d", set.row[c]);
  printf("\n  matrix (0,0) %d  (0,1) %d  (0,2) %d\n", set.matrix[0][0], set.matrix[0][1],
         set.matrix[0][2]);
  printf("  matrix (1,0) %d  (1,1) %d  (1,2) %d\n", set.matrix[1][0], set.matrix[1][1],
         set.matrix[1][2]);
  if (check("cnc_wrlppfbdt", cnc_wrlppfbdt(h, &pick, &count, &set))) return 1;
  printf("  set 0 written back unchanged\n");
  return 0;
}

static int laser_data_section(uint16_t h) {
  /* The values a laser CNC keeps in its tables: the actual output, the power and command data,
   * the processing comment, the error value and the last discharge check. Machines that are no
   * laser answer 1; a CNC without the discharge block answers 6. */
  kv_laser_actual actual;
  kv_laser_power power;
  kv_laser_command command;
  kv_discharge_record block;
  char comment[KV_LASER_COMMENT_SIZE];
  int16_t error = 0;
  int failed = 0;
  int16_t rc = cnc_rdlactnum(h, &actual);
  if (is_absent(rc)) {
    printf("  no laser values (cnc_rdlactnum answers %d)\n", rc);
    return 0;
  }
  if (!check("cnc_rdlactnum", rc))
    printf("  actual: %d, %d, %d (mask %X)\n", actual.values[0], actual.values[1], actual.values[2],
           (unsigned)actual.mask);
  else
    ++failed;
  if (!check("cnc_rdlpwrdat", cnc_rdlpwrdat(h, &power)))
    printf("  power data: %d, %d, %d, %ld\n", power.words[0], power.words[1], power.words[2],
           (long)power.value);
  else
    ++failed;
  if (!check("cnc_rdlcmddat", cnc_rdlcmddat(h, &command)))
    printf("  command data: %ld, %d, %d, %d, %d, %d, %d, %d, %ld\n", (long)command.long_a,
           command.words[0], command.words[1], command.words[2], command.words[3], command.words[4],
           command.words[5], command.words[6], (long)command.long_b);
  else
    ++failed;
  rc = cnc_rdlcmmt(h, comment);
  if (rc == KV_OK || rc == 2)
    printf("  comment \"%s\"%s\n", comment, rc == 2 ? " (cut)" : "");
  else
    failed += check("cnc_rdlcmmt", rc);
  if (!check("cnc_rdlerrz", cnc_rdlerrz(h, &error)))
    printf("  error value %d\n", error);
  else
    ++failed;
  rc = cnc_rddischarge(h, &block);
  if (rc == KV_NO_OPTION) {
    printf("  no discharge block\n");
  } else if (!check("cnc_rddischarge", rc)) {
    printf("  discharge check (kind %u) on %04d-%02d-%02d %02d:%02d:%02d: %d, %d, %d, %d; %lu\n",
           (unsigned)block.kind, block.date[0], block.date[1], block.date[2], block.time[0],
           block.time[1], block.time[2], block.words[0], block.words[1], block.words[2],
           block.words[3], (unsigned long)block.value);
    printf("  first readings: %lu %lu %lu %lu\n", (unsigned long)block.arrays[0][0],
           (unsigned long)block.arrays[0][1], (unsigned long)block.arrays[0][2],
           (unsigned long)block.arrays[0][3]);
  } else {
    ++failed;
  }
  return failed;
}

static int laser_settings_section(uint16_t h) {
  /* The laser settings the CNC keeps in parameters: the power control bits, the power duty,
   * the edge and processing settings and the three assist-gas rows. Machines that are no laser
   * answer 1; a machine that passes as one but lacks the parameters (a punch) answers -6. */
  kv_laser_power_duty duty;
  kv_laser_edge_processing edge;
  kv_laser_processing processing;
  kv_laser_gas_settings gas;
  int16_t control = 0, select = 0, compensation = 0, i;
  int16_t rc = cnc_rdlpwrctrl(h, &control);
  if (is_absent(rc) || rc == -6) {
    printf("  no laser settings (cnc_rdlpwrctrl answers %d)\n", rc);
    return 0;
  }
  if (check("cnc_rdlpwrctrl", rc)) return 1;
  if (check("cnc_rdlpwrslt", cnc_rdlpwrslt(h, &select))) return 1;
  if (check("cnc_rdlpwrcpst", cnc_rdlpwrcpst(h, &compensation))) return 1;
  printf("  power control %s, power select %s, compensation %d\n", control ? "on" : "off",
         select ? "on" : "off", compensation);
  if (check("cnc_rdlpwrdty", cnc_rdlpwrdty(h, &duty))) return 1;
  printf("  power duty: %d, %d\n", duty.values[0], duty.values[1]);
  if (check("cnc_rdledgprc", cnc_rdledgprc(h, &edge))) return 1;
  if (check("cnc_rdlprcprc", cnc_rdlprcprc(h, &processing))) return 1;
  printf("  edge processing: %d, %d, %d; processing: %d, %d, %d, %ld\n", edge.values[0],
         edge.values[1], edge.values[2], processing.values[0], processing.values[1],
         processing.values[2], (long)processing.long_value);
  if (check("cnc_rdlagst", cnc_rdlagst(h, &gas))) return 1;
  for (i = 0; i < 3; ++i)
    printf("  assist gas %d: %d, %d, %d, %d, %d\n", i + 1, gas.rows[i].values[0],
           gas.rows[i].values[1], gas.rows[i].values[2], gas.rows[i].values[3],
           gas.rows[i].values[4]);
  return 0;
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
    {"Parameters and diagnosis data (cnc_rdparam, cnc_diagnoss, ...)", ncdata_section},
    {"Identity, axis names and positions (cnc_sysinfo, cnc_rdaxisname, cnc_absolute, ...)",
     identity_section},
    {"Alarms and messages (cnc_alarm, cnc_rdalminfo2, cnc_rdopmsg3, ...)", alarms_section},
    {"Running program, execution pointer and modal G codes (cnc_rdprgnumo8, cnc_rdexecpt, "
     "cnc_rdgcode, ...)",
     program_section},
    {"Tool life management (cnc_rdgrpinfo4, cnc_rdtoolgrp, cnc_clrcntinfo, ...)",
     tool_life_section},
    {"Macro variables and fixture offsets (cnc_rdmacror, cnc_rdpmacro, cnc_rdfixoffs, ...)",
     macros_section},
    {"Offsets and pitch error data (cnc_rdtofs, cnc_wrtofs, cnc_rdzofsr, cnc_rdwkcdshft, "
     "cnc_rdbtofsr, cnc_rdpitchr, ...)",
     offsets_section},
    {"Histories (cnc_rdalmhistry3, cnc_rdophistry, cnc_rdomhistry, ...)", histories_section},
    {"Feed, spindle speed and loads (cnc_rddynamic2, cnc_rdspeed, cnc_rdspmeter, ...)",
     dynamic_section},
    {"Punch-press tool data (cnc_rdtoolinfo, cnc_rdtooldata)", punch_section},
    {"Tool management (cnc_rdtool_f2, cnc_rdmagazine, cnc_btlfpotsrh, cnc_rdmgrpdata, ...)",
     tool_mgmt_section},
    {"Interference check and cutting conditions (cnc_rdintchk, cnc_rdcdslctprm, cnc_cdautoset, "
     "...)",
     interference_section},
    {"A/D conversion, communication settings and PM items (cnc_adcnv, cnc_rdcomparam, "
     "cnc_rdpm_item, ...)",
     settings_section},
    {"Program download, verify and upload (cnc_dwnstart, cnc_download, cnc_vrfstart, cnc_upstart, "
     "cnc_upload, cnc_buff, ...)",
     transfers_section},
    {"DNC operation and the DNC file name (cnc_rddncfname, cnc_dncstart, cnc_dnc, cnc_dncend, "
     "cnc_rddncdgndt, cnc_dncstart2, cnc_dnc2, ...)",
     dnc_section},
    {"Program transfer ring (cb_transinfo, cb_dwnstart, cb_download, cb_upstart, cb_upload, ...)",
     transfer_ring_section},
    {"Program store (cnc_rdproginfo, cnc_rdprogdir3, cnc_getregprgnum, cnc_rdpglockstat, "
     "cnc_rdprogline, cnc_searchword, ...)",
     program_store_section},
    {"Typed transfers, program folders, copy and sequence search (cnc_upstart3, cnc_upload3, "
     "cnc_dwnstart3, cnc_download3, cnc_rdpdf_alldir, cnc_copyprog, cnc_pdf_del, cnc_seqsrch2, "
     "...)",
     typed_section},
    {"Data server and Ethernet board (ds_rdhddinfo, ds_rdhdddir, ds_rdhostdir, ds_rdmntinfo, "
     "etb_rdparam, ...)",
     data_server_section},
    {"Files between the PC and the data server's disk (ds_wrfile, ds_rdhdddir, ds_rdfile)",
     ds_files_section},
    {"C-executor and FL-net SRAM (cnc_cexesraminfo, cnc_rdcexesram, cnc_rdflnetsram, ...)",
     option_sram_section},
    {"SRAM areas, backup and status texts (cnc_rdsraminfo, cnc_sramgetstart2, cnc_sramget2, "
     "cnc_sramstatus, ...)",
     sram_section},
    {"Option board's data server files (cnc_dtsvwrfile, cnc_dtsvrdfile)", board_files_section},
    {"FROM files (cnc_getfrominfo, cnc_fromsvstart, cnc_fromsave, cnc_fromsvend, ...)",
     from_section},
    {"Data-server channel (cnc_dtsvrdpgdir, cnc_dtsvrdset, cnc_dtsvrderrmsg, cnc_dtsvchkdsk, "
     "cnc_dtsvftpget, cnc_dtsvftpstat, ...)",
     dtsv_section},
    {"Transfers the CNC carries out with the data server (ds_rdmode, ds_wrncfile, "
     "cnc_dtsvupdnstat, cnc_dtsvsetdncpg, cnc_dtsvgetdncpg, cnc_dtsvgetmode, ...)",
     cnc_transfers_section},
    {"PMC title, areas and keep memory (pmc_rdpmctitle, pmc_rdpmcinfo, pmc_kpmsiz, pmc_rdkpm)",
     pmc_memory_section},
    {"PROFIBUS board (pmc_prfrdinfo, pmc_prfrdconfig, pmc_prfrdbusprm, pmc_prfrdslvid, "
     "pmc_prfrddido, ...)",
     profibus_section},
    {"PMC alarms (pmc_rdalmmsg)", pmc_alarms_section},
    {"PMC parameter text (pmc_rdprmstart, pmc_rdpmcparam, pmc_rdprmend)", pmc_params_section},
    {"Servo sampling (cnc_sdsetchnl, cnc_sdstartsmpl, cnc_sdreadsmpl, cnc_sdendsmpl, "
     "cnc_sdread1shot, cnc_sdbetainfo)",
     sampling_section},
    {"Waveform diagnosis (cnc_rdwaveprm, cnc_wavestart, cnc_wavestat, cnc_rdwavedata)",
     waveform_section},
    {"Servo data transfer, graphics commands and remote diagnosis (cnc_svdtstartrd, "
     "cnc_svdtrddata, cnc_rdgrphcmd, cnc_rdrmtdgn, cnc_wrrmtdgn, ...)",
     byte_channels_section},
    {"Reserved channel (cnc_srcsrsvchnl, cnc_srcsrdidinfo, cnc_srcsstartrd, cnc_srcsrdopdata, "
     "cnc_srcsrdlayout, cnc_srcsrddrvcp, ...)",
     reserved_channel_section},
    {"Operator panel (cnc_rdopnlgnrl, cnc_rdopnlgsname, cnc_rdopnlsgnl, cnc_wropnlgnrl)",
     operator_panel_section},
    {"Communication messages (cnc_rdcomlogmsg, cnc_rdcomopemsg, cnc_rdsndmsg, cnc_rdrcvstat, "
     "cnc_rdrcvmsg)",
     comm_messages_section},
    {"Screens and the screen display program (cnc_getdspmode, cnc_getlanguage, cnc_setcurscrn, "
     "cnc_getcrntscrn, cnc_getprntname, cnc_sdfstatchg, cnc_sdfmnghwnd)",
     screens_section},
    {"Laser processing conditions and histories (cnc_rdpscdproc, cnc_rdpscdedge, cnc_rddischrgalm, "
     "cnc_rdmngtime, ...)",
     laser_conditions_section},
    {"Laser feedback data (cnc_rdlppfbdt, cnc_wrlppfbdt)", laser_feedback_section},
    {"Laser values, comment and discharge block (cnc_rdlactnum, cnc_rdlpwrdat, cnc_rdlcmddat, "
     "cnc_rdlcmmt, cnc_rdlerrz, cnc_rddischarge)",
     laser_data_section},
    {"Laser settings (cnc_rdlpwrctrl, cnc_rdlpwrslt, cnc_rdlpwrcpst, cnc_rdlpwrdty, cnc_rdledgprc, "
     "cnc_rdlprcprc, cnc_rdlagst)",
     laser_settings_section},
};

int main(int argc, char** argv) {
  int node = argc > 1 ? atoi(argv[1]) : 0;
  int failed = 0;
  size_t i;
  int16_t rc = cnc_allclibhndl2(node, &demo_handle);
  printf("== Connection\n");
  if (rc != KV_OK) {
    printf("  FAILED cnc_allclibhndl2(%d): %d (%s)\n", node, rc, result_text(rc));
    printf("the demo run FAILED: no handle\n");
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
    printf("the demo run FAILED: %d call(s) failed\n", failed);
    return 1;
  }
  printf("the demo run succeeded: every call answered as expected\n");
  return 0;
}
