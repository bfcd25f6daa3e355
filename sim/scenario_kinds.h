// The kinds of a scenario node ([[node.<kind>]] entries, sim/scenario.h) and the value readers
// they share. Each family keeps the readers of its kinds beside its data (sim/<topic>_scenario.cpp)
// and lists them, kind name and reader, in its table; sim/scenario.cpp takes the kinds a node may
// hold from these tables only, so a kind is named once.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/presets.h"
#include "sim/scenario.h"

namespace kelvo::sim::scenario {

// Reads the values of a scenario file, failing with the line of a bad one.
class Checker {
 public:
  explicit Checker(const std::string& file) : file_(file) {}

  [[noreturn]] void fail(const toml::node& at, const std::string& reason) const {
    throw ScenarioError(file_, at.source().begin.line, reason);
  }

  // Refuses keys other than `known`, which catches misspelt keys.
  void only(const toml::table& t, std::initializer_list<std::string_view> known) const {
    for (const auto& [key, value] : t) {
      bool ok = false;
      for (std::string_view k : known) ok = ok || key.str() == k;
      if (!ok) fail(value, "unknown key '" + std::string(key.str()) + "'");
    }
  }

  int64_t integer(const toml::node& n, std::string_view what, int64_t low, int64_t high) const {
    const std::optional<int64_t> v = n.value_exact<int64_t>();
    if (!v) fail(n, std::string(what) + " must be an integer");
    if (*v < low || *v > high)
      fail(n, std::string(what) + " " + std::to_string(*v) + " outside " + std::to_string(low) +
                  " to " + std::to_string(high));
    return *v;
  }

  int64_t integer(const toml::table& t, std::string_view key, int64_t low, int64_t high) const {
    const toml::node* n = t.get(key);
    if (n == nullptr) fail(t, "'" + std::string(key) + "' missing");
    return integer(*n, key, low, high);
  }

  std::optional<int64_t> optional_integer(const toml::table& t, std::string_view key, int64_t low,
                                          int64_t high) const {
    const toml::node* n = t.get(key);
    if (n == nullptr) return std::nullopt;
    return integer(*n, key, low, high);
  }

  std::optional<bool> optional_bool(const toml::table& t, std::string_view key) const {
    const toml::node* n = t.get(key);
    if (n == nullptr) return std::nullopt;
    const std::optional<bool> v = n->value_exact<bool>();
    if (!v) fail(*n, "'" + std::string(key) + "' must be true or false");
    return v;
  }

  std::optional<std::string> optional_string(const toml::table& t, std::string_view key) const {
    const toml::node* n = t.get(key);
    if (n == nullptr) return std::nullopt;
    const std::optional<std::string> v = n->value_exact<std::string>();
    if (!v) fail(*n, "'" + std::string(key) + "' must be a string");
    return v;
  }

  // A list of integers in [low, high].
  std::vector<int64_t> integers(const toml::node& n, std::string_view what, int64_t low,
                                int64_t high) const;
  // The array of tables under `key` (none: empty).
  std::vector<const toml::table*> tables(const toml::table& t, std::string_view key) const;
  // `key`: at most `n` integers in [low, high]; none when the key is left out.
  std::vector<int64_t> up_to(const toml::table& t, const char* key, size_t n, int64_t low,
                             int64_t high) const;
  // `key`, printable ASCII of at most `limit` characters; nullopt when left out.
  std::optional<std::string> ascii(const toml::table& t, const char* key, size_t limit) const;
  // `text`, a program's text (required): each character one of the CNC's codes; a line break
  // right after the opening """ is not part of it.
  std::string program_text(const toml::table& t) const;
  // The entry's `path` (default 1), which the machine must have.
  uint16_t path_of(Machine& m, const toml::table& t) const;

  // True for the first entry of `kind` of a node that names `path`: an entry that replaces what
  // the preset gives the path clears it then.
  bool first_given(std::string_view kind, uint16_t path) const {
    return given_.emplace(kind, path).second;
  }
  void next_node() const { given_.clear(); }

 private:
  const std::string& file_;
  mutable std::set<std::pair<std::string_view, uint16_t>> given_;
};

// Whether the path has table n of at least `size` bytes.
bool has_table(Machine& m, uint16_t path, uint16_t n, uint32_t size = 1);

// A kind of entry a node holds: [[node.<name>]] entries, or one [node.<name>] table.
struct Kind {
  std::string_view name;
  void (*read)(const Checker& check, Machine& m, const toml::table& entry);
  bool one_table = false;
};

// The families' kinds, in the order a node's entries are read.
std::span<const Kind> configuration_kinds();
std::span<const Kind> program_state_kinds();
std::span<const Kind> tool_life_kinds();
std::span<const Kind> macro_kinds();
std::span<const Kind> offset_kinds();
std::span<const Kind> history_kinds();
std::span<const Kind> dynamic_kinds();
std::span<const Kind> punch_kinds();
std::span<const Kind> tool_mgmt_kinds();
std::span<const Kind> interference_kinds();
std::span<const Kind> pm_kinds();
std::span<const Kind> alarm_kinds();
std::span<const Kind> download_kinds();
std::span<const Kind> upload_kinds();
std::span<const Kind> data_upload_kinds();
std::span<const Kind> dnc_kinds();
std::span<const Kind> transfer_ring_kinds();
std::span<const Kind> program_lock_kinds();
std::span<const Kind> operator_panel_kinds();
std::span<const Kind> program_lines_kinds();
std::span<const Kind> directory_kinds();
std::span<const Kind> ethernet_board_kinds();
std::span<const Kind> data_server_files_kinds();
std::span<const Kind> option_sram_kinds();
std::span<const Kind> sram_kinds();
std::span<const Kind> option_board_kinds();
std::span<const Kind> from_kinds();
std::span<const Kind> dtsv_kinds();
std::span<const Kind> ds_requests_kinds();
std::span<const Kind> pmc_memory_kinds();
std::span<const Kind> pmc_groups_kinds();
std::span<const Kind> pmc_messages_kinds();
std::span<const Kind> pmc_profibus_kinds();
std::span<const Kind> pmc_alarm_kinds();
std::span<const Kind> pmc_params_kinds();
std::span<const Kind> sampling_kinds();
std::span<const Kind> waveform_kinds();
std::span<const Kind> byte_channels_kinds();
std::span<const Kind> screens_kinds();
std::span<const Kind> laser_kinds();
std::span<const Kind> laser_feedback_kinds();
std::span<const Kind> laser_values_kinds();
std::span<const Kind> laser_settings_kinds();

}  // namespace kelvo::sim::scenario
