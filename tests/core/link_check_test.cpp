/*
 * Arranges the link register, status words and window words of a simulated board and checks the
 * code that the link check answers. process().board_type chooses between two forms of the check:
 * type 1 looks at status bits and one board word, the second form also at the link, readiness,
 * session and pending errors. Table cases go through run_table, which rewrites the board for each
 * of them. The DropLinkTest part adds running transfers and a shared slot, to show when a failure
 * also drops the link and when it raises an error into a running call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/link.h"
#include "tests/core/board_fixture.h"

namespace kelvo::testing {
namespace {

using core::raised_error;

// The board of node 0 as a case arranges it.
struct BoardState {
  // The defaults describe a healthy board, so a case names only the fields in which it differs.
  uint16_t link_register = sim::link_up_bit | sim::cnc_ready_bit;
  uint16_t status = 0;
  uint16_t board_word_620 = 0;
  uint16_t ready_word = 1;  // window 0xd0002
  uint16_t run_word = 0;    // window 0xd0004
  bool restarted = false;
};

struct LinkCase {
  const char* name;
  BoardState state;
  int16_t code;
};

class LinkCheckTest : public BoardTest {
 protected:
  void arrange(const BoardState& s) {
    // Each field is written every time, defaults included, so nothing arranged by an earlier case
    // stays. The session word is the exception: a restart changes it and nothing here puts it
    // back.
    board->set_link_register(0, s.link_register);
    board->set_status_word(0, s.status);
    board->set_board_word(0, 0x620, s.board_word_620);
    board->node(0).set_window16(0xd0002, s.ready_word);
    board->node(0).set_window16(0xd0004, s.run_word);
    if (s.restarted) board->restart_cnc(0);
  }

  void run_table(const std::vector<LinkCase>& cases) {
    for (const LinkCase& c : cases) {
      SCOPED_TRACE(c.name);
      // Restores the session word the connection knows. Without this, the cases after a restarted
      // one would answer -8. It must precede arrange, which may restart the CNC again.
      board->node(0).set_window16(sim::session_word_offset, conn->session_word);
      arrange(c.state);
      EXPECT_EQ(core::check_link(), c.code);
    }
  }
};

constexpr uint16_t up = sim::link_up_bit;
constexpr uint16_t ready = sim::cnc_ready_bit;
constexpr uint16_t pending = sim::board_error_bit;

TEST_F(LinkCheckTest, FirstFormChecksStatusBitsInItsOrder) {
  core::process().board_type = 1;
  // The order is status bit 0 (-4), bit 0x100 (-10), bit 0 of board word 0x620 (-11), then status
  // bit 1 (-5). The cases with two errors set prove it: 0x101 holds the first two and answers -4.
  const std::vector<LinkCase> cases = {
      {"healthy", {}, 0},
      {"status bit 0", {.status = 1}, -4},
      {"status bit 0x100", {.status = 0x100}, -10},
      {"board word 0x620 bit 0", {.board_word_620 = 1}, -11},
      {"status bit 1", {.status = 2}, -5},
      {"bits 0 and 0x100", {.status = 0x101}, -4},
      {"0x100 before 0x620", {.status = 0x100, .board_word_620 = 1}, -10},
      {"0x620 before bit 1", {.status = 2, .board_word_620 = 1}, -11},
      {"link register is not asked", {.link_register = 0}, 0},
      {"a restart is not seen", {.restarted = true}, 0},
  };
  run_table(cases);
}

TEST_F(LinkCheckTest, SecondFormChecksReadinessSessionAndPendingErrorsInItsOrder) {
  // Link and readiness come before the status bits. Run word 4 has bit 2 without bit 3 and answers
  // -8, while 0xc has both and passes. Status bit 0x100 counts only with a pending error, where it
  // gives -10. A pending error with status 0 or 2 gives -11, so status 2 means -5 only when none
  // is pending.
  const std::vector<LinkCase> cases = {
      {"healthy", {}, 0},
      {"link down", {.link_register = ready}, -9},
      {"link down before status", {.link_register = ready, .status = 1}, -9},
      {"CNC not ready", {.link_register = up}, -8},
      {"not ready before status", {.link_register = up, .status = 1}, -8},
      {"window word 0xd0002 bit 0 clear", {.ready_word = 0}, -8},
      {"window word 0xd0004 bit 2 without bit 3", {.run_word = 4}, -8},
      {"window word 0xd0004 bits 2 and 3", {.run_word = 0xc}, 0},
      {"status bit 0", {.status = 1}, -4},
      {"session word changed", {.restarted = true}, -8},
      {"status bit 1", {.status = 2}, -5},
      {"status bit 0x100 alone is no error", {.status = 0x100}, 0},
      {"pending error without status bits", {.link_register = up | ready | pending}, -11},
      {"pending error, status 0x100",
       {.link_register = up | ready | pending, .status = 0x100},
       -10},
      {"pending error, status 2", {.link_register = up | ready | pending, .status = 2}, -11},
      {"board word 0x620 is not asked", {.board_word_620 = 1}, 0},
  };
  run_table(cases);
}

// Readiness failures that check_link answers with -8 come back as -1 here, while the status error
// keeps its -4.
TEST_F(LinkCheckTest, ReadyChainAnswersMinus1) {
  arrange({.link_register = up});
  EXPECT_EQ(core::check_link_ready(), -1);
  arrange({.run_word = 4});
  EXPECT_EQ(core::check_link_ready(), -1);
  arrange({.status = 1});
  EXPECT_EQ(core::check_link_ready(), -4);
}

TEST_F(LinkCheckTest, StatusWordFollowsTheBoardsWindowSpaceCode) {
  board->set_window_space_code(0, 0x7f);
  board->set_board_word(0, 0x7f4, 1);  // (0x7f << 4) + 4
  EXPECT_EQ(core::check_link(), -4);
  // (0x100 << 4) + 4 is 0x1004, past the last board word at 0xffe. The read therefore gives all
  // ones, and the first status bit tested is set.
  board->set_window_space_code(0, 0x100);  // names no board word: reads as all status bits
  EXPECT_EQ(core::check_link_ready(), -4);
}

TEST_F(LinkCheckTest, BoardWordsAreEvenOffsetsUpTo0xffe) {
  board->set_board_word(0, 0xffe, 0x1234);
  EXPECT_EQ(core::read_board_word(0xffe), 0x1234);
  // 0x111 is refused for being odd, 0x1000 for lying just past the last word.
  EXPECT_EQ(core::read_board_word(0x111), -1);
  EXPECT_EQ(core::read_board_word(0x1000), -1);
  board->set_link_register(0, 0x0dbc);
  EXPECT_EQ(core::read_board_register(4), 0x0dbc);
  // The restart gives the board a new session word while the connection keeps the one it had, so
  // checking the connection's word below answers -8.
  board->restart_cnc(0);
  EXPECT_EQ(core::cnc_session_word(), board->session_word(0));
  EXPECT_EQ(core::check_session_word(board->session_word(0)), 0);
  EXPECT_EQ(core::check_session_word(conn->session_word), -8);
}

// ----- drop of the link -----

class DropLinkTest : public LinkCheckTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because the lines below write to conn.
    LinkCheckTest::SetUp();
    conn->upload_active = conn->download_active = conn->dnc_active = 1;
    conn->reserved_channel = 1;
    conn->shared_slot = slot;
  }
  bool dropped() const {
    return conn->upload_active == 0 && conn->download_active == 0 && conn->dnc_active == 0 &&
           conn->reserved_channel == 0 && slot[0] == 0;
  }
  // Not simply the opposite of dropped(): a link dropped in part satisfies neither, so both
  // outcomes are checked in full.
  bool kept() const {
    return conn->upload_active == 1 && conn->download_active == 1 && conn->dnc_active == 1 &&
           conn->reserved_channel == 1 && slot[0] == 1;
  }
  // The drop clears element 0 only; element 1 must keep its 1.
  uint32_t slot[2] = {1, 1};
};

TEST_F(DropLinkTest, FailedCheckDropsTheLinkOnBoardsOfTheSecondForm) {
  board->set_link_up(0, false);
  EXPECT_EQ(core::check_link(), -9);
  EXPECT_TRUE(dropped());
  EXPECT_EQ(slot[1], 1u);  // the PMC transfer flag is not the link's business
}

TEST_F(DropLinkTest, FailedCheckKeepsEverythingOnBoardsOfType1) {
  // The same failure leaves transfers and slot untouched on this board type: only the second form
  // ties a failed check to a drop.
  core::process().board_type = 1;
  board->set_status_word(0, 1);
  EXPECT_EQ(core::check_link(), -4);
  EXPECT_TRUE(kept());
}

TEST_F(DropLinkTest, PassedCheckKeepsEverything) {
  EXPECT_EQ(core::check_link(), 0);
  EXPECT_TRUE(kept());
}

TEST_F(DropLinkTest, DropWithoutSharedSlotClearsTheConnection) {
  // A connection need not have a shared slot, so the drop must clear its own fields without going
  // through this pointer.
  conn->shared_slot = nullptr;
  core::drop_link();
  EXPECT_EQ(conn->upload_active, 0);
  EXPECT_EQ(conn->reserved_channel, 0);
}

// ----- escalation -----

struct EscalationCase {
  const char* name;
  uint16_t board_type;
  // A running call is recognised by a non-null return point, which is where the raised error would
  // arrive.
  bool in_call;
  bool link_up;
  bool raises;
};

TEST_F(DropLinkTest, EscalationsRaiseOnlyWhenTheLinkIsDownDuringACall) {
  const std::vector<EscalationCase> cases = {
      {"link down in a call", 2, true, false, true},
      {"link up in a call", 2, true, true, false},
      {"outside a call", 2, false, false, false},
      {"board type 1", 1, true, false, false},
  };
  const std::vector<std::pair<const char*, std::function<void()>>> escalations = {
      {"check_all_ones", core::check_all_ones}, {"link_lost", core::link_lost}};
  for (const auto& [fn_name, escalate] : escalations) {
    for (const EscalationCase& c : cases) {
      SCOPED_TRACE(std::string(fn_name) + ": " + c.name);
      core::process().board_type = c.board_type;
      board->set_link_up(0, c.link_up);
      // A case that raised has cleared these fields and the return point, so all of them are set
      // anew for each case.
      conn->upload_active = 1;
      slot[0] = 1;
      conn->return_point = c.in_call ? &call : nullptr;
      // link_lost does not ask the board: the port protocol has seen the link go.
      const bool raises =
          c.raises || (fn_name == std::string("link_lost") && c.in_call && c.board_type != 1);
      bool raised = false;
      try {
        escalate();
      } catch (const raised_error& e) {
        raised = true;
        EXPECT_EQ(e.code, -9);
      }
      EXPECT_EQ(raised, raises);
      // Holds in both directions: outside a call a link that is down must not be dropped by these
      // functions either.
      EXPECT_EQ(conn->upload_active == 0 && slot[0] == 0, raises);  // dropped exactly then
      if (raises) {
        // Raising uses up the return point, so the next raise needs a new call.
        EXPECT_EQ(conn->return_point, nullptr);
      }
    }
  }
}

TEST_F(LinkCheckTest, DeadBoardAnsweringAllOnesDoesNotRecurse) {
  // The count is far above what the test needs, so the reads don't start to work again halfway
  // through.
  board->fail_reads(1000000);  // every read fails: all ones, link register included
  enter_call();
  // All ones make the library ask the link register, which also reads as all ones and so looks up.
  // The word is handed back without an error, and the check must not start itself again over its
  // own reading.
  EXPECT_EQ(core::bus_read_word(0x20, 0xc00000), 0xffff);
  EXPECT_EQ(core::check_link(), -4);  // all status bits read as set
}

}  // namespace
}  // namespace kelvo::testing
