#include "sim/program_lines_handlers.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/program_store.h"

namespace kelvo::sim {
namespace {

namespace pl = program_lines;

// The lines of a program text, each with its LF; the closing "%" is the last one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (const char c : text) {
    if (c == '%') {
      if (!line.empty()) out.push_back(line);
      out.emplace_back("%");
      return out;
    }
    line += c;
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) out.push_back(line + "\n");
  out.emplace_back("%");
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

int32_t as_int(uint32_t v) { return static_cast<int32_t>(v); }

}  // namespace

LinesCnc::LinesCnc(BusMemory& mem, std::shared_ptr<UploadCnc> upload, LinesOptions options)
    : mem_(mem), upload_(std::move(upload)), options_(options) {}

std::string LinesCnc::program(uint32_t number, uint16_t path) const {
  return ProgramStore(mem_, path).text(number).value_or(std::string());
}

uint16_t LinesCnc::store(uint32_t number, const std::string& text, uint16_t path) {
  return ProgramStore(mem_, path).store(number, text);  // the old text stays on a refusal
}

Answer LinesCnc::read_lines(const ReceivedRequest& r) {
  if (r.data.size() < pl::count + 4) return Answer::fail(pl::absent_status);
  const std::string text = program(r.data_long(pl::program), r.ring_path);
  if (text.empty()) return Answer::fail(pl::absent_status);
  const std::vector<std::string> lines = lines_of(text);
  const int32_t first = as_int(r.data_long(pl::line));
  const uint32_t wanted = r.data_long(pl::count);
  if (first < 0 || static_cast<size_t>(first) >= lines.size() || wanted == 0)
    return Answer::fail(pl::absent_status);
  if (options_.silent) return Answer::ok();
  std::string out;
  for (size_t i = static_cast<size_t>(first); i < lines.size() && i - first < wanted; ++i)
    out += lines[i];
  if (!upload_->send_text(r.ring_path, r.code, out)) return Answer::fail(pl::absent_status);
  return Answer::ok();
}

Answer LinesCnc::write_line(const ReceivedRequest& r) {
  if (r.data.size() < pl::text) return Answer::fail(pl::refused_status);
  const uint32_t number = r.data_long(pl::program);
  const uint32_t n = r.data_long(pl::count);
  if (n == 0 || n > r.data.size() - pl::text) return Answer::fail(pl::refused_status);
  const std::string text = program(number, r.ring_path);
  if (text.empty()) return Answer::fail(pl::absent_status);
  std::vector<std::string> lines = lines_of(text);
  const int32_t at = as_int(r.data_long(pl::line));
  if (at < 0 || static_cast<size_t>(at) >= lines.size()) return Answer::fail(pl::absent_status);
  std::string line(r.data.begin() + pl::text, r.data.begin() + pl::text + n);
  if (line.back() != '\n') line += '\n';
  lines.insert(lines.begin() + at, line);
  if (store(number, joined(lines), r.ring_path) != 0) return Answer::fail(pl::refused_status);
  return Answer::ok();
}

Answer LinesCnc::delete_lines(const ReceivedRequest& r) {
  const uint32_t number = r.data_long(pl::program);
  const std::string text = program(number, r.ring_path);
  if (text.empty() || r.data.size() < pl::count + 4) return Answer::fail(pl::absent_status);
  std::vector<std::string> lines = lines_of(text);
  const int32_t first = as_int(r.data_long(pl::line));
  const int32_t count = as_int(r.data_long(pl::count));
  // The closing "%" stays.
  if (first < 0 || count < 0 || static_cast<size_t>(first) + 1 >= lines.size())
    return Answer::fail(pl::absent_status);
  const size_t last = std::min(lines.size() - 1, static_cast<size_t>(first) + count);
  lines.erase(lines.begin() + first, lines.begin() + static_cast<std::ptrdiff_t>(last));
  if (store(number, joined(lines), r.ring_path) != 0) return Answer::fail(pl::refused_status);
  return Answer::ok();
}

// Mode 0 or 1: program value2's lines (without its "O" line and "%") go into program value1
// after its line value3.
Answer LinesCnc::merge(const ReceivedRequest& r) {
  if (r.arguments[1] > 1 || r.data.size() < pl::count + 4) return Answer::fail(pl::refused_status);
  const uint32_t target = r.data_long(pl::program);
  const std::string into = program(target, r.ring_path);
  const std::string from = program(r.data_long(pl::line), r.ring_path);
  if (into.empty() || from.empty()) return Answer::fail(pl::absent_status);
  std::vector<std::string> lines = lines_of(into);
  std::vector<std::string> added = lines_of(from);
  added.pop_back();  // its "%"
  if (!added.empty() && added.front().starts_with("O")) added.erase(added.begin());
  const int32_t after = as_int(r.data_long(pl::count));
  if (after < 0 || static_cast<size_t>(after) + 1 >= lines.size())
    return Answer::fail(pl::absent_status);
  lines.insert(lines.begin() + after + 1, added.begin(), added.end());
  if (store(target, joined(lines), r.ring_path) != 0) return Answer::fail(pl::refused_status);
  return Answer::ok();
}

Answer LinesCnc::search(const ReceivedRequest& r) {
  if (r.data.size() < pl::word) return Answer::fail(pl::refused_status);
  const uint32_t n = r.data_long(pl::word_length);
  if (n == 0 || n > r.data.size() - pl::word) return Answer::fail(pl::refused_status);
  const std::string word(r.data.begin() + pl::word, r.data.begin() + pl::word + n);
  const std::string text = program(r.data_long(pl::program), r.ring_path);
  if (text.empty()) return Answer::fail(pl::absent_status);
  const std::vector<std::string> lines = lines_of(text);
  const int32_t from = as_int(r.data_long(pl::line));
  uint16_t status = pl::not_found;
  int32_t hit = 0;
  for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < lines.size(); ++i) {
    if (lines[i].find(word) != std::string::npos) {
      status = 0;
      hit = static_cast<int32_t>(i);
      break;
    }
  }
  const DirectoryEntry e = table_entry_in(mem_, r.ring_path, pl::result_table);
  if (e.present() && e.size >= pl::result_size) {
    const bool window = e.space == default_window_space_code;
    const uint8_t space = window ? window_space : static_cast<uint8_t>(e.space);
    const uint32_t at = (window ? window_base : 0u) + e.address;
    mem_.poke8(space, at + pl::busy, 0);
    mem_.poke16(space, at + pl::status, status);
    mem_.poke32(space, at + pl::hit_line, static_cast<uint32_t>(hit));
    mem_.poke8(space, at + pl::ready, 1);
  }
  return Answer::ok();
}

std::shared_ptr<LinesCnc> install_program_lines_handlers(CncServer& server, BusMemory& mem,
                                                         std::shared_ptr<UploadCnc> upload) {
  auto cnc = std::make_shared<LinesCnc>(mem, std::move(upload));
  for (const uint16_t code : {pl::read_lines, pl::read_lines2})
    server.on(code, [cnc](const ReceivedRequest& r) { return cnc->read_lines(r); });
  server.on(pl::write_line, [cnc](const ReceivedRequest& r) { return cnc->write_line(r); });
  server.on(pl::delete_lines, [cnc](const ReceivedRequest& r) { return cnc->delete_lines(r); });
  server.on(pl::merge, [cnc](const ReceivedRequest& r) { return cnc->merge(r); });
  for (const uint16_t code : {pl::search, pl::search_short, pl::search2})
    server.on(code, [cnc](const ReceivedRequest& r) { return cnc->search(r); });
  server.answer(pl::condense, Answer::ok());
  return cnc;
}

}  // namespace kelvo::sim
