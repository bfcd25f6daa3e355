#include "sim/program_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "sim/cnc_layout.h"

namespace kelvo::sim {
namespace {

constexpr std::array<char, 64> make_default_table() {
  std::array<char, 64> t{};
  for (int i = 0; i < 10; ++i) t[i] = static_cast<char>('0' + i);
  t[10] = ' ';
  t[11] = '%';
  t[12] = 'O';
  int code = 13;
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (c != 'O') t[code++] = c;
  }
  t[38] = '-';
  t[39] = '\n';
  const char rest[] = ".()+/*=[]#,$@&_?!<>'\"^{}";
  for (int i = 0; rest[i] != '\0'; ++i) t[40 + i] = rest[i];
  return t;
}

constexpr uint32_t chunk_size = 64;
constexpr uint32_t program0_chunks = 8;
constexpr uint32_t high_area_offset = 0x8000;
constexpr uint8_t space = CncImage::table_space;

}  // namespace

const std::array<char, 64> default_code_table = make_default_table();

ProgramBuilder::ProgramBuilder(CncImage& image, uint16_t path) : image_(&image), path_(path) {}

ProgramBuilder& ProgramBuilder::byte_coding(bool on) {
  byte_coding_ = on;
  return *this;
}
ProgramBuilder& ProgramBuilder::eight_digit(bool on) {
  eight_digit_ = on;
  return *this;
}
ProgramBuilder& ProgramBuilder::code_table(const std::array<char, 64>& table) {
  code_table_ = table;
  return *this;
}
ProgramBuilder& ProgramBuilder::keywords(std::vector<std::string> texts) {
  keywords_ = std::move(texts);
  return *this;
}
ProgramBuilder& ProgramBuilder::slots(uint16_t n) {
  slots_ = n;
  return *this;
}
ProgramBuilder& ProgramBuilder::memory_chunks(uint32_t n) {
  memory_chunks_ = n;
  return *this;
}
ProgramBuilder& ProgramBuilder::high_area(uint16_t low, uint16_t high) {
  if (low < 1 || high < low || high >= 0xfff0) throw std::out_of_range("high chunk area");
  low_ = low;
  high_ = high;
  return *this;
}
ProgramBuilder& ProgramBuilder::descending(bool on) {
  descending_ = on;
  return *this;
}

ProgramBuilder& ProgramBuilder::edit_counter(uint16_t value) {
  image_->path(path_).table(440, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
  return *this;
}

ProgramBuilder& ProgramBuilder::protected_range(uint32_t low, uint32_t high, bool on) {
  std::vector<uint8_t> lo(4), hi(4);
  put32(lo, 0, low);
  put32(hi, 0, high);
  image_->path(path_).table(251, {static_cast<uint8_t>(on ? 1 : 0)}).table(17, lo).table(22, hi);
  return *this;
}

ProgramBuilder& ProgramBuilder::add(ProgramSpec def) {
  defs_.push_back(std::move(def));
  return *this;
}

ProgramBuilder& ProgramBuilder::add(uint32_t number, std::string text) {
  ProgramSpec def;
  def.number = number;
  def.text = std::move(text);
  return add(std::move(def));
}

std::vector<uint8_t> ProgramBuilder::encode(std::string_view text) const {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < text.size()) {
    size_t best = keywords_.size();
    for (size_t k = 0; k < keywords_.size(); ++k) {
      const std::string& kw = keywords_[k];
      if (!kw.empty() && text.substr(i, kw.size()) == kw &&
          (best == keywords_.size() || kw.size() > keywords_[best].size())) {
        best = k;
      }
    }
    if (best < keywords_.size()) {
      const auto k = static_cast<uint32_t>(best);
      if (byte_coding_) {
        if (k > 0xbe) throw std::out_of_range("keyword index beyond byte codes");
        out.push_back(static_cast<uint8_t>(0x40 + k));
      } else if (k <= 0x3c) {
        out.insert(out.end(), {0x3e, static_cast<uint8_t>(k + 2)});
      } else if (k <= 0x74) {
        out.insert(out.end(), {0x38, static_cast<uint8_t>(k - 0x36)});
      } else {
        throw std::out_of_range("keyword index beyond 6-bit codes");
      }
      i += keywords_[best].size();
      continue;
    }
    const char ch = text[i++];
    if (ch == '\n') {
      out.push_back(39);
      continue;
    }
    bool found = false;
    for (uint32_t c = 0; c < 64 && !found; ++c) {
      if (code_table_[c] != ch || (!byte_coding_ && c == 0x38)) continue;
      found = true;
      if (!byte_coding_ && c >= 62) {
        out.insert(out.end(), {0x3e, static_cast<uint8_t>(c - 62)});
      } else {
        out.push_back(static_cast<uint8_t>(c));
      }
    }
    if (!found) throw std::invalid_argument(std::string("character not in the code table: ") + ch);
  }
  return out;
}

std::vector<uint16_t> ProgramBuilder::take_chunks(const ProgramSpec& def, size_t count) {
  std::vector<uint16_t> chunks;
  if (def.number == 0 && def.area == ProgramArea::main) {
    if (count > program0_chunks) throw std::length_error("program 0 holds 8 chunks");
    for (size_t i = 0; i < count; ++i)
      chunks.push_back(static_cast<uint16_t>(program0_first() + i));
    return chunks;
  }
  if (def.area == ProgramArea::high) {
    if (!byte_coding_ || high_ < low_ || low_ == 0) throw std::logic_error("no high chunk area");
    if (high_taken_ + count > uint32_t{high_} - low_ + 1u) throw std::length_error("area full");
    for (size_t i = 0; i < count; ++i) {
      const uint32_t n = descending_ ? high_ - high_taken_ : low_ + high_taken_;
      chunks.push_back(static_cast<uint16_t>(n));
      ++high_taken_;
    }
    return chunks;
  }
  if (main_taken_ + count > memory_chunks_) throw std::length_error("program memory full");
  for (size_t i = 0; i < count; ++i) {
    const uint32_t n = descending_ ? memory_chunks_ - main_taken_ : 1 + main_taken_;
    chunks.push_back(static_cast<uint16_t>(n));
    ++main_taken_;
  }
  return chunks;
}

uint32_t ProgramBuilder::address_of(uint16_t chunk) const {
  const uint32_t first0 = program0_first();
  if (chunk >= first0 && chunk < first0 + program0_chunks) {
    return zero_area_ + (chunk - first0) * chunk_size;
  }
  if (chunk >= 1 && chunk <= memory_chunks_) return area_ + (chunk - 1u) * chunk_size;
  if (byte_coding_ && low_ != 0 && chunk >= low_ && chunk <= high_) {
    return high_base_ + (chunk - low_) * chunk_size;
  }
  throw std::out_of_range("chunk outside the built areas");
}

void ProgramBuilder::write_chain(const ProgramSpec& def, const std::vector<uint8_t>& codes) {
  const uint32_t room = codes_per_chunk();
  const uint32_t per = def.fill != 0 ? std::min(def.fill, room) : room;
  const size_t count = std::max<size_t>(1, (codes.size() + per - 1) / per);
  const std::vector<uint16_t> chunks = take_chunks(def, count);
  for (size_t c = 0; c < count; ++c) {
    std::vector<uint8_t> piece(codes.begin() + std::min(codes.size(), c * per),
                               codes.begin() + std::min(codes.size(), (c + 1) * per));
    const std::vector<uint8_t> data = chunk_bytes(
        piece, byte_coding_, c + 1 < count ? chunks[c + 1] : 0, c > 0 ? chunks[c - 1] : 0);
    image_->poke_bytes(space, address_of(chunks[c]), data);
  }
  chains_[def.number] = chunks;
}

std::vector<uint8_t> ProgramBuilder::chunk_bytes(const std::vector<uint8_t>& codes,
                                                 bool byte_coding, uint16_t next,
                                                 uint16_t previous) {
  const size_t room = byte_coding ? 60 : 80;
  std::vector<uint8_t> piece(codes.begin(), codes.begin() + std::min(codes.size(), room));
  if (piece.size() < room) piece.push_back(byte_coding ? 0xff : 0x3f);
  std::vector<uint8_t> data(chunk_size);
  for (size_t i = 0; i < piece.size(); ++i) {
    if (byte_coding) {
      data[i] = piece[i];
      continue;
    }
    // Code i takes bits 6i to 6i + 5, least significant bit first.
    const size_t bit = 6 * i;
    const uint32_t v = uint32_t{piece[i]} << (bit % 8);
    data[bit / 8] |= static_cast<uint8_t>(v);
    if (bit % 8 > 2) data[bit / 8 + 1] |= static_cast<uint8_t>(v >> 8);
  }
  put16(data, 60, next);
  put16(data, 62, previous);
  return data;
}

void ProgramBuilder::write_directory() {
  const uint32_t width = eight_digit_ ? 4 : 2;
  std::vector<int> owner(slots_, -1);  // def index per slot
  for (size_t i = 0; i < defs_.size(); ++i) {
    const int slot = defs_[i].slot;
    if (defs_[i].number == 0 || slot < 0) continue;
    if (slot >= slots_ || owner[slot] >= 0) throw std::out_of_range("directory slot");
    owner[slot] = static_cast<int>(i);
  }
  size_t free_slot = 0;
  for (size_t i = 0; i < defs_.size(); ++i) {
    if (defs_[i].number == 0 || defs_[i].slot >= 0) continue;
    while (free_slot < owner.size() && owner[free_slot] >= 0) ++free_slot;
    if (free_slot == owner.size()) throw std::length_error("more programs than directory slots");
    owner[free_slot] = static_cast<int>(i);
  }
  std::vector<uint8_t> numbers(std::max<size_t>(1, slots_ * width));
  std::vector<uint8_t> chunks(numbers.size());
  for (uint32_t s = 0; s < slots_; ++s) {
    if (owner[s] < 0) continue;
    const ProgramSpec& def = defs_[owner[s]];
    const uint32_t flag = def.flagged ? (width == 4 ? 0x80000000u : 0x8000u) : 0;
    const uint16_t first = chains_.at(def.number).front();
    if (width == 4) {
      put32(numbers, s * 4, def.number | flag);
      put32(chunks, s * 4, first);
    } else {
      put16(numbers, s * 2, static_cast<uint16_t>(def.number | flag));
      put16(chunks, s * 2, first);
    }
  }
  image_->path(path_).table(51, numbers).table(52, chunks);

  // The directory's count, memory in use, times and sizes, slot by slot.
  std::vector<uint8_t> count(2), used(4), times(std::max<size_t>(4, slots_ * 4u)),
      sizes(std::max<size_t>(2, slots_ * 2u));
  uint32_t registered = 0, used_chunks = 0;
  for (const auto& [number, chain] : chains_) {
    if (number != 0) used_chunks += static_cast<uint32_t>(chain.size());
  }
  for (uint32_t s = 0; s < slots_; ++s) {
    if (owner[s] < 0) continue;
    const ProgramSpec& def = defs_[owner[s]];
    ++registered;
    put32(times, s * 4, def.modified ? def.modified->packed() : 0);
    put16(sizes, s * 2, static_cast<uint16_t>(chains_.at(def.number).size()));
  }
  put16(count, 0, static_cast<uint16_t>(registered * width));
  put32(used, 0, used_chunks * codes_per_chunk());
  PathRef p = image_->path(path_);
  p.table(program_directory::count_table, count)
      .table(program_directory::used_table, used)
      .table(program_directory::time_table, times);
  if (size_table_) p.table(program_directory::size_table, sizes);
}

ProgramBuilder& ProgramBuilder::size_table(bool on) {
  size_table_ = on;
  return *this;
}

void ProgramBuilder::write_keywords() {
  if (keywords_.empty()) return;
  uint32_t total = 2 * static_cast<uint32_t>(keywords_.size());
  for (const std::string& kw : keywords_) {
    if (kw.size() > 255) throw std::length_error("keyword longer than 255 characters");
    total += 1 + static_cast<uint32_t>(kw.size());
  }
  // The entries hold the low 16 bits of the texts' addresses: all in the table's 64 KB.
  uint32_t at = image_->alloc(total, 2);
  if ((at >> 16) != ((at + total - 1) >> 16)) at = image_->alloc(total, 0x10000);
  std::vector<uint8_t> bytes(total);
  uint32_t text = 2 * static_cast<uint32_t>(keywords_.size());
  for (size_t k = 0; k < keywords_.size(); ++k) {
    put16(bytes, static_cast<uint32_t>(2 * k), static_cast<uint16_t>(at + text));
    bytes[text] = static_cast<uint8_t>(keywords_[k].size());
    std::memcpy(bytes.data() + text + 1, keywords_[k].data(), keywords_[k].size());
    text += 1 + static_cast<uint32_t>(keywords_[k].size());
  }
  image_->poke_bytes(space, at, bytes);
  image_->path(path_).entry(55, static_cast<uint16_t>(2 * keywords_.size()), space, at);
}

ProgramBuilder& ProgramBuilder::build() {
  if (built_) throw std::logic_error("program memory built already");
  built_ = true;
  PathRef p = image_->path(path_);
  SystemInfo& info = p.info();
  if (byte_coding_) {
    info.program_coding = 1;
    info.option_flags |= 0x02;
    info.length = std::max<uint16_t>(info.length, 0x22);
  } else {
    info.program_coding = 0;
  }
  p.table(54, std::vector<uint8_t>(code_table_.begin(), code_table_.end()));
  // The word search's result block, in the window: busy, ready, status, line of the hit.
  p.table_in_window(program_lines::result_table, std::vector<uint8_t>(program_lines::result_size));
  write_keywords();
  p.config_word(0x22, slots_).config_long(0x24, memory_chunks_);

  const uint32_t area_bytes = std::max<uint32_t>(1, memory_chunks_) * chunk_size;
  area_ = image_->alloc(area_bytes, chunk_size);
  image_->poke_bytes(space, area_, std::vector<uint8_t>(area_bytes));
  p.entry(53, static_cast<uint16_t>(std::min<uint32_t>(area_bytes, 0xffff)), space, area_);

  zero_area_ = image_->alloc(program0_chunks * chunk_size, chunk_size);
  image_->poke_bytes(space, zero_area_, std::vector<uint8_t>(program0_chunks * chunk_size));
  p.entry(164, program0_chunks * chunk_size, space, zero_area_);

  if (byte_coding_ && low_ != 0) {
    const uint32_t bytes = (uint32_t{high_} - low_ + 1) * chunk_size;
    high_base_ = image_->alloc(bytes, chunk_size);
    image_->poke_bytes(space, high_base_, std::vector<uint8_t>(bytes));
    std::vector<uint8_t> base(4), low(2), high(2);
    put32(base, 0, high_base_ - high_area_offset);
    put16(low, 0, low_);
    put16(high, 0, high_);
    p.table(367, base).table(368, high).table(402, low);
  }

  for (const ProgramSpec& def : defs_) {
    write_chain(def, def.codes.empty() ? encode(def.text) : def.codes);
  }
  write_directory();
  return *this;
}

const std::vector<uint16_t>& ProgramBuilder::chunks_of(uint32_t number) const {
  return chains_.at(number);
}

DirectoryEntry ProgramBuilder::edit_counter_entry() const {
  return image_->path(path_).entry_of(440);
}

ProgramBuilder& ProgramBuilder::set_next(uint16_t chunk, uint16_t next) {
  image_->poke16(space, address_of(chunk) + 60, next);
  return *this;
}

ProgramBuilder& ProgramBuilder::set_previous(uint16_t chunk, uint16_t previous) {
  image_->poke16(space, address_of(chunk) + 62, previous);
  return *this;
}

}  // namespace kelvo::sim
