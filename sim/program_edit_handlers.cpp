#include "sim/program_edit_handlers.h"

#include <vector>

#include "sim/cnc_layout.h"
#include "sim/program_store.h"

namespace kelvo::sim {
namespace {

namespace pe = program_edit;

// Little-endian values of the request record; 0 past its end (a short record names nothing).
uint32_t record_u16(const ReceivedRequest& r, uint32_t at) {
  if (r.record.size() < at + 2) return 0;
  return uint32_t{r.record[at]} | uint32_t{r.record[at + 1]} << 8;
}
uint32_t record_u32(const ReceivedRequest& r, uint32_t at) {
  if (r.record.size() < at + 4) return 0;
  return record_u16(r, at) | record_u16(r, at + 2) << 16;
}

// Where the store keeps a program number: 0 as 10000, or 100000000 in the 8-digit mode.
uint32_t kept_as(const ProgramStore& store, uint32_t number) {
  if (number != 0) return number;
  return store.wide() ? upload::program0_o8 : upload::program0;
}

Answer refused(uint16_t detail) {
  return Answer::fail(pe::refused,
                      {static_cast<uint8_t>(detail), static_cast<uint8_t>(detail >> 8)});
}

// A program number into a table of two or four bytes.
void put_number(BusMemory& mem, uint16_t path, uint16_t table, uint32_t number) {
  TableAccess t{mem, table_entry_in(mem, path, table)};
  if (!t.e.present() || t.e.size < 2) return;
  t.set_slot(0, t.e.size >= 4 ? 4 : 2, number);
}

}  // namespace

void ProgramEditCnc::set_options(const ProgramEditOptions& options) {
  std::lock_guard lock(mutex_);
  options_ = options;
}

uint32_t ProgramEditCnc::selected(uint16_t path) const {
  std::lock_guard lock(mutex_);
  const auto it = selected_.find(path);
  return it == selected_.end() ? 0 : it->second;
}

uint32_t ProgramEditCnc::rewinds(uint16_t path) const {
  std::lock_guard lock(mutex_);
  const auto it = rewinds_.find(path);
  return it == rewinds_.end() ? 0 : it->second;
}

Answer ProgramEditCnc::select(const ReceivedRequest& r, uint32_t number, uint8_t form) {
  ProgramStore store(mem_, r.path);
  {
    std::lock_guard lock(mutex_);
    if (options_.accepted_forms.count(form) == 0) return Answer::fail(pe::refused);
  }
  if (!store.contains(kept_as(store, number))) return Answer::fail(pe::refused);
  put_number(mem_, r.path, pe::main_table, number);
  put_number(mem_, r.path, pe::running_table, number);
  std::lock_guard lock(mutex_);
  selected_[r.path] = number;
  return Answer::ok();
}

Answer ProgramEditCnc::answer(const ReceivedRequest& r) {
  ProgramStore store(mem_, r.path);
  switch (r.code) {
    case pe::delete_all:
      for (const uint32_t n : store.numbers()) store.erase(n);
      return Answer::ok();
    case pe::delete_one: {
      const uint32_t n = record_u16(r, pe::data_length) == 4 ? record_u32(r, pe::short_number)
                                                             : record_u16(r, pe::short_number);
      return store.erase(kept_as(store, n)) ? Answer::ok() : Answer::fail(pe::refused);
    }
    case pe::delete_range: {
      const auto first = static_cast<int32_t>(record_u32(r, pe::first_number));
      const auto last = static_cast<int32_t>(record_u32(r, pe::second_number));
      bool any = false;
      for (const uint32_t n : store.numbers()) {
        const int64_t v = n == kept_as(store, 0) ? 0 : int64_t{n};
        if (v >= first && v <= last) any = store.erase(n) || any;
      }
      return any ? Answer::ok() : Answer::fail(pe::refused);
    }
    case pe::rename: {
      const uint32_t from = kept_as(store, record_u32(r, pe::first_number));
      const uint32_t to = kept_as(store, record_u32(r, pe::second_number));
      if (!store.contains(from)) return refused(pe::no_such_program);
      if (from != to && store.contains(to)) return refused(pe::number_taken);
      return store.rename(from, to) ? Answer::ok() : refused(pe::no_such_program);
    }
    case pe::select: {
      const uint32_t length = record_u16(r, pe::data_length);
      if (length == 5) {
        const uint8_t kind = r.record.size() > pe::form_kind ? r.record[pe::form_kind] : 0;
        if (kind != 1 && kind != 2) return Answer::fail(pe::refused);
        return select(r, record_u32(r, pe::form_number), kind == 2 ? 1 : 2);
      }
      const uint32_t n =
          length == 4 ? record_u32(r, pe::short_number) : record_u16(r, pe::short_number);
      return select(r, n, 3);
    }
    case pe::rewind: {
      std::lock_guard lock(mutex_);
      ++rewinds_[r.path];
      return Answer::ok();
    }
    default:
      return Answer::fail(pe::refused);
  }
}

std::shared_ptr<ProgramEditCnc> install_program_edit_handlers(CncServer& server, BusMemory& mem) {
  auto cnc = std::make_shared<ProgramEditCnc>(mem);
  for (const uint16_t code :
       {pe::delete_all, pe::delete_one, pe::delete_range, pe::rename, pe::select, pe::rewind}) {
    server.on(code, [cnc](const ReceivedRequest& r) { return cnc->answer(r); });
  }
  return cnc;
}

}  // namespace kelvo::sim
