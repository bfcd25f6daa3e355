// Handles: the table's limit, ownership by thread, the end of a thread, each failing open step,
// and the free of a handle.
#include "core/handles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "attached_fixture.h"
#include "core/errors.h"
#include "core/frame.h"

namespace kelvo::core::test {
namespace {

// Opens and frees handles against a simulated board and checks answer codes, table entries, the
// thread's current connection and trace texts together. A handle is its table index plus one, so
// the tests look at entry h - 1 directly. The open's steps sit in a replaceable table,
// handle_open_steps(), which the failure cases change before they call cnc_allclibhndl2;
// allocation failures are armed in the platform layer instead. mark_trace() stands right before
// the call under test, because trace_texts() is then compared as a whole list. Literal handle
// numbers such as 1 rely on a test starting with an empty table.
TEST_F(AttachedTest, FullTableAnswersMinus8UntilOneIsFreed) {
  std::vector<uint16_t> handles;
  for (int i = 0; i < handle_count; ++i) handles.push_back(open_handle());
  for (int i = 0; i < handle_count; ++i) ASSERT_EQ(handles[i], i + 1);

  mark_trace();
  uint16_t h = 0;
  // The refused open leaves h alone and traces a single line, whose name part tells this -8 from
  // the others and whose last argument is the limit.
  EXPECT_EQ(cnc_allclibhndl2(2, &h), -8);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(trace_texts(), std::vector<std::string>{"cnc_allclibhndl2-LibHndle_Max(2 " +
                                                    hex_pointer(&h) + " 1024) -8"});

  // Entry 499 is now the only free one, so the next open has to answer 500, and the table is full
  // again for the call that takes no node.
  EXPECT_EQ(cnc_freelibhndl(500), 0);
  EXPECT_EQ(open_handle(), 500);
  EXPECT_EQ(cnc_allclibhndl(&h), -8);
}

TEST_F(AttachedTest, HandleOfAnotherThreadIsInvalid) {
  const uint16_t h = open_handle();
  int16_t on_other_thread = 0;
  // The join orders the write of on_other_thread before the read below. The entry is in use, yet
  // the answer is -8, because its owner is another thread.
  std::thread([&] { on_other_thread = cnc_freelibhndl(h); }).join();
  EXPECT_EQ(on_other_thread, -8);
  EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(AttachedTest, HandleCheckRefusesOutOfRangeAndFreeEntries) {
  const uint16_t h = open_handle();
  // With h = 1 the values are 0 (below the range), 2 (in range but free), 1025 (one past the last
  // entry) and 0xffff (the largest a uint16_t holds).
  for (uint16_t bad : {uint16_t{0}, uint16_t(h + 1), uint16_t{1025}, uint16_t{0xffff}})
    EXPECT_EQ(check_handle(bad), -8) << bad;
  EXPECT_EQ(check_handle(h), 0);
  EXPECT_EQ(current_connection(), connection_of(h));
}

TEST_F(AttachedTest, ThreadEndFreesItsHandlesAndBlock) {
  // Takes entry 1 for the main thread first, so the other thread gets 2, 3 and 4. This handle must
  // outlive that thread's end.
  const uint16_t mine = open_handle();
  std::vector<uint16_t> theirs;
  std::thread([&] {
    // The thread never frees these handles. Its end does, and the entries must be clear once join
    // has returned.
    for (int i = 0; i < 3; ++i) theirs.push_back(open_handle());
  }).join();
  ASSERT_EQ(theirs, (std::vector<uint16_t>{2, 3, 4}));
  for (uint16_t h : theirs) {
    EXPECT_EQ(handle_table()[h - 1].owner.load(), 0u);
    EXPECT_EQ(handle_table()[h - 1].conn.load(), nullptr);
  }
  EXPECT_EQ(open_handle(), 2);  // the lowest free entry again
  EXPECT_EQ(check_handle(mine), 0);
}

TEST_F(AttachedTest, NodesOutsideTheTablesAreRefused) {
  // Node 7 is accepted below, so 8 is the first one refused. 1 << 20 would become node 0 if it
  // were cut to 16 bits before the range check.
  for (int32_t node : {-1, 8, 31, 1 << 20}) {
    uint16_t h = 0x5555;
    EXPECT_EQ(cnc_allclibhndl2(node, &h), -8) << node;
    EXPECT_EQ(h, 0x5555);
  }
  EXPECT_EQ(cnc_allclibhndl2(0, nullptr), -8);
  // Handle 1 shows that none of the refused opens kept an entry.
  EXPECT_EQ(open_handle(7), 1);
}

// ----- the open steps -----
int16_t failing_init_cnc() { return -7; }
// Leaves through raise_error and not by a return value, so -9 has to reach the caller by way of
// the open's return point.
int16_t raising_init_cnc() { raise_error(-9); }
int16_t failing_pmc_window() { return 5; }
// The 1 is not handed on: its case expects -8, whereas the 5 of the PMC window step comes back
// unchanged.
int16_t failing_upload_init(connection*) { return 1; }

struct OpenFailure {
  // Becomes the suffix of the test's name, so it must be unique in the suite and hold just
  // letters, digits or underscores.
  const char* name;
  // Runs on the thread that makes the open, right before it, as a case may need to prepare that
  // thread's own state.
  std::function<void()> arm;
  int16_t code;
  std::string step_text;  // the error text's name part
  bool fresh_thread;      // run on a thread that has no thread block yet
};

class OpenFailureTest : public AttachedTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, AnswersItsCodeAndLeavesNoTrace) {
  const OpenFailure& failure = GetParam();
  // Level 4 adds the entry line and the (Out) line, so the error text is expected between the two.
  set_trace_level(4);
  std::vector<std::string> texts;
  std::string expected_text;
  auto attempt = [&] {
    failure.arm();
    mark_trace();
    // A recognisable value: a failed open must not write to the caller's handle.
    uint16_t h = 0x1234;
    EXPECT_EQ(cnc_allclibhndl2(3, &h), failure.code);
    EXPECT_EQ(h, 0x1234);
    EXPECT_EQ(handle_table()[0].owner.load(), 0u);
    EXPECT_EQ(handle_table()[0].conn.load(), nullptr);
    // The thread may still have no block when the block's own allocation was the step that failed,
    // so there is a current connection to check only if a block exists.
    if (thread_block* block = slot_thread_block()) {
      EXPECT_EQ(block->current, nullptr);
    }
    texts = trace_texts();
    const std::string var = hex_pointer(&h);
    // The third value depends on how far the open came: the thread slot number, printed like a
    // pointer, when the block could not be allocated, otherwise the address of the block. For
    // InitCnc the text is init_cnc_Err with 3, the address of h and the block's address, followed
    // by -7.
    const std::string third =
        failure.step_text == "pt2_HeapAlloc_Err"
            ? hex_pointer(reinterpret_cast<const void*>(uintptr_t{thread_slot()}))
            : hex_pointer(slot_thread_block());
    expected_text = "cnc_allclibhndl2-" + failure.step_text + "(3 " + var + " " + third + ") " +
                    std::to_string(failure.code);
    EXPECT_EQ(texts, (std::vector<std::string>{"cnc_allclibhndl2(3 " + var + ")", expected_text,
                                               "cnc_allclibhndl2(3 " + var + ")(Out)"}));
    // The next open of this thread gets the same entry.
    platform::reset_heap_faults();
    // The armed step would otherwise make the open below fail too. Getting handle 1 there proves
    // that the failed open gave its claim on entry 0 back.
    use_board_open_steps();
    EXPECT_EQ(open_handle(), 1);
  };
  if (failure.fresh_thread)
    std::thread(attempt).join();
  else
    attempt();
}

// The codes follow a pattern: init_cnc and the PMC window step pass theirs through, upload_init
// and both allocations turn into -8, raise_error keeps its own code, and other thrown values end
// as -1 under the same setjmp_Err text.
INSTANTIATE_TEST_SUITE_P(
    EachStep, OpenFailureTest,
    ::testing::Values(
        OpenFailure{"InitCnc", [] { handle_open_steps().init_cnc = &failing_init_cnc; }, -7,
                    "init_cnc_Err", false},
        OpenFailure{"RaisedInInitCnc", [] { handle_open_steps().init_cnc = &raising_init_cnc; }, -9,
                    "setjmp_Err", false},
        OpenFailure{"PmcWindow", [] { handle_open_steps().init_pmc_window = &failing_pmc_window; },
                    5, "init_pmc_window_Err", false},
        OpenFailure{"UploadInit", [] { handle_open_steps().upload_init = &failing_upload_init; },
                    -8, "upload_init_Err", false},
        OpenFailure{"ThreadBlockAllocation", [] { platform::fail_heap_allocation(0); }, -8,
                    "pt2_HeapAlloc_Err", true},
        // Exceptions end in the open's return point: -1, the claim given back.
        OpenFailure{
            "BadAllocInInitCnc",
            [] { handle_open_steps().init_cnc = []() -> int16_t { throw std::bad_alloc(); }; }, -1,
            "setjmp_Err", false},
        OpenFailure{"ExceptionInACache",
                    [] {
                      // This step returns nothing, so throwing is its only way to report a
                      // failure.
                      handle_open_steps().cache_table_records = [](uint8_t) {
                        throw std::runtime_error("cache");
                      };
                    },
                    -1, "setjmp_Err", false},
        OpenFailure{
            "NotAnExceptionInTheLastStep",
            [] { handle_open_steps().build_param_location_cache = [](uint8_t) { throw 7; }; }, -1,
            "setjmp_Err", false},
        OpenFailure{"ConnectionAllocation",
                    [] {
                      // With the thread's block made, the next allocation is the connection.
                      uint16_t h = 0;
                      // Without this open and free, a thread that has no block yet would meet the
                      // fault at the block's allocation and trace pt2_HeapAlloc_Err instead.
                      cnc_allclibhndl(&h);
                      cnc_freelibhndl(h);
                      platform::fail_heap_allocation(0);
                    },
                    -8, "pt_HeapAlloc_Err", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The steps run in their order, each with the new connection current, and a step that fails
// stops the ones after it.
std::vector<std::string> step_log;
// Uses current_connection() without a null test, so the open must have made the connection current
// before its first step. It then runs the board's own step, so that the open goes on with a
// properly initialised connection.
int16_t log_init_cnc() {
  step_log.push_back("init_cnc " + std::to_string(current_connection()->node));
  return board_init_cnc();
}
void log_path_config(uint8_t node) { step_log.push_back("path_config " + std::to_string(node)); }
void log_table_records(uint8_t node) {
  step_log.push_back("table_records " + std::to_string(node));
}
void log_hs_cache(uint8_t node) { step_log.push_back("hs_cache " + std::to_string(node)); }
int16_t log_pmc_window() {
  step_log.push_back("pmc_window");
  return 0;
}
int16_t log_upload_init(connection* c) {
  // The step gets the connection as an argument; the other text would break the expected list if
  // that were not the current one.
  step_log.push_back(c == current_connection() ? "upload_init" : "upload_init elsewhere");
  return 0;
}
void log_param_cache(uint8_t node) { step_log.push_back("param_cache " + std::to_string(node)); }
void log_free_context(connection*) { step_log.push_back("free_context"); }

TEST_F(AttachedTest, OpenStepsRunInOrderAndFreeReleasesTheContext) {
  step_log.clear();
  // A reference, so the assignment below replaces the table the library itself uses. The last
  // entry, free_context, belongs to the free and must not show up in the open's log.
  open_steps& steps = handle_open_steps();
  steps = {&log_init_cnc,   &log_path_config, &log_table_records, &log_hs_cache,
           &log_pmc_window, &log_upload_init, &log_param_cache,   &log_free_context};
  const uint16_t h = open_handle(2);
  EXPECT_EQ(step_log,
            (std::vector<std::string>{"init_cnc 2", "path_config 2", "table_records 2",
                                      "hs_cache 2", "pmc_window", "upload_init", "param_cache 2"}));
  // The return point marks a running call. One left behind would make a later link failure raise
  // with no call there to catch it.
  EXPECT_EQ(connection_of(h)->return_point, nullptr);
  step_log.clear();
  EXPECT_EQ(cnc_freelibhndl(h), 0);
  EXPECT_EQ(step_log, std::vector<std::string>{"free_context"});
}

// ----- the free of a handle -----
struct BusyFlag {
  const char* name;
  void (*set)(connection&);
};

class FreeWhileBusyTest : public AttachedTest, public ::testing::WithParamInterface<BusyFlag> {};

TEST_P(FreeWhileBusyTest, AnswersOneAndKeepsTheHandle) {
  set_trace_level(4);
  const uint16_t h = open_handle();
  connection* c = connection_of(h);
  // Sets the flag in the connection itself, so no real transfer is needed to make it busy.
  GetParam().set(*c);
  mark_trace();
  EXPECT_EQ(cnc_freelibhndl(h), 1);
  EXPECT_EQ(trace_texts(), (std::vector<std::string>{"cnc_freelibhndl(1)", "cnc_freelibhndl(1) 1",
                                                     "cnc_freelibhndl(1)(Out)"}));
  EXPECT_EQ(check_handle(h), 0);
  EXPECT_EQ(c->return_point, nullptr);

  // The transfer has ended.
  c->upload_active = c->download_active = c->dnc_active = 0;
  c->reserved_channel = 0;
  // c must not be used after this call, since the free gives the connection back to the heap; only
  // the handle number is checked from here on.
  EXPECT_EQ(cnc_freelibhndl(h), 0);
  EXPECT_EQ(check_handle(h), -8);
}

// Each case sets one field of a fresh connection, which shows that this field alone holds up the
// free. For the reserved channel the test value is 2.
INSTANTIATE_TEST_SUITE_P(
    EachFlag, FreeWhileBusyTest,
    ::testing::Values(BusyFlag{"Upload", [](connection& c) { c.upload_active = 1; }},
                      BusyFlag{"Download", [](connection& c) { c.download_active = 1; }},
                      BusyFlag{"Dnc", [](connection& c) { c.dnc_active = 1; }},
                      BusyFlag{"ReservedChannel", [](connection& c) { c.reserved_channel = 2; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttachedTest, FreeWithTheLinkDownStillFrees) {
  const uint16_t h = open_handle();
  // With the link up this flag would make the free answer 1. The failed link check drops it first,
  // so the free goes through.
  connection_of(h)->download_active = 1;  // dropped with the link
  board_->set_link_up(0, false);
  mark_trace();
  EXPECT_EQ(cnc_freelibhndl(h), 0);
  // The -9 of the link check goes to the trace while the caller gets 0.
  EXPECT_EQ(trace_texts(), std::vector<std::string>{"cnc_freelibhndl(1) -9"});
  EXPECT_EQ(check_handle(h), -8);
  EXPECT_EQ(cnc_freelibhndl(h), -8);
  EXPECT_EQ(current_connection(), nullptr);
}

// The board device, throwing from its reads while armed.
class ThrowingDevice : public platform::Device {
 public:
  // Shares ownership of the wrapped device, which stays alive after process().device is replaced
  // by this object.
  explicit ThrowingDevice(std::shared_ptr<platform::Device> inner) : inner_(std::move(inner)) {}
  bool armed = false;
  // Reads and port reads throw while armed; write, control and port_out are forwarded in either
  // state.
  bool read(uint64_t position, void* data, uint32_t size) override {
    if (armed) throw std::bad_alloc();
    return inner_->read(position, data, size);
  }
  bool write(uint64_t position, const void* data, uint32_t size) override {
    return inner_->write(position, data, size);
  }
  bool control(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
               uint32_t* returned) override {
    return inner_->control(code, in, in_size, out, out_size, returned);
  }
  uint32_t port_in(uint16_t port, int width) override {
    if (armed) throw std::bad_alloc();
    return inner_->port_in(port, width);
  }
  void port_out(uint16_t port, int width, uint32_t value) override {
    inner_->port_out(port, width, value);
  }

 private:
  std::shared_ptr<platform::Device> inner_;
};

TEST_F(AttachedTest, ExceptionInTheFreesLinkCheckAnswersMinusOneAndKeepsTheHandle) {
  set_trace_level(1);
  const uint16_t h = open_handle();
  auto device = std::make_shared<ThrowingDevice>(process().device);
  process().device = device;
  // Armed after the open, so that the first board read to throw is one made by the free.
  device->armed = true;
  mark_trace();
  EXPECT_EQ(cnc_freelibhndl(h), -1);
  EXPECT_EQ(trace_texts(), std::vector<std::string>{"cnc_freelibhndl(1) -1"});
  // Passes with the device still armed, so validating a handle does not depend on a board read.
  EXPECT_EQ(check_handle(h), 0);
  EXPECT_EQ(connection_of(h)->return_point, nullptr);
  device->armed = false;
  EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(AttachedTest, ExceptionWhileFreeingAnswersMinusOneWithTheHandleGone) {
  // This step runs once the free can no longer be taken back. The answer is -1, as for an
  // exception in the link check, but here the handle is gone and a second free would be refused.
  handle_open_steps().free_program_context = [](connection*) { throw std::bad_alloc(); };
  const uint16_t h = open_handle();
  EXPECT_EQ(cnc_freelibhndl(h), -1);
  // The entry is free and the object back on the heap (the leak check of the sanitizer build).
  EXPECT_EQ(check_handle(h), -8);
  EXPECT_EQ(handle_table()[h - 1].owner.load(), 0u);
  EXPECT_EQ(current_connection(), nullptr);
}

TEST_F(AttachedTest, DetailSettersWriteTheCurrentConnection) {
  const uint16_t h = open_handle();
  connection* c = connection_of(h);
  set_detail_number(0x1234);
  set_detail_data(0x5678);
  EXPECT_EQ(c->detail_words[0], 0x1234);
  EXPECT_EQ(c->detail_words[1], 0x5678);
  // Bytes count from the low byte of word 0: byte 0 turns 0x1234 into 0x12aa, and byte 3, the high
  // byte of word 1, turns 0x5678 into 0xbb78.
  set_detail_byte(0, 0xaa);
  set_detail_byte(3, 0xbb);
  set_detail_byte(4, 0xcc);  // beyond the two words: ignored
  EXPECT_EQ(c->detail_words[0], 0x12aa);
  EXPECT_EQ(c->detail_words[1], 0xbb78);
}

TEST(CurrentConnection, WorksWithoutTheLibraryAttached) {
  connection c{};
  set_current_connection(&c);
  EXPECT_EQ(current_connection(), &c);
  // Starts non-null, so the null seen below must come from the other thread's read.
  connection* seen_on_other_thread = &c;
  std::thread([&] { seen_on_other_thread = current_connection(); }).join();
  EXPECT_EQ(seen_on_other_thread, nullptr);
  // c lives on this stack frame, so the pointer has to be cleared before a later test on this
  // thread can find it.
  set_current_connection(nullptr);
}

}  // namespace
}  // namespace kelvo::core::test
