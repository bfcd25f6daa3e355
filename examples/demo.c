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
    {"Feed, spindle speed and loads (cnc_rddynamic2, cnc_rdspeed, cnc_rdspmeter, ...)",
     dynamic_section},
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
