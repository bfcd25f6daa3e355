/*
 * Lays a PMC into a CncImage by filling its blocks and naming them in the path's PMC directory.
 * The constructor allocates the blocks and makes the directory entries; later calls poke into
 * those blocks at once, so there is no finishing step. Declared areas are also kept in a list,
 * which turns a letter and number into a data address, so an area must be declared before bytes
 * are set or read through it.
 */
#include "sim/pmc_builder.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "sim/cnc_layout.h"

namespace kelvo::sim {
namespace {

constexpr uint32_t title_size = pmc_title::block_size;
// Bytes after the count word: 128 groups of 8 bytes.
constexpr uint32_t group_room = 0x400;

}  // namespace

void lay_pmc_title(CncImage& image, uint32_t block, uint16_t status,
                   const std::vector<std::string>& texts) {
  constexpr uint8_t space = CncImage::table_space;
  // The whole block is cleared first, so a short or absent text is followed by zeros and nothing
  // of an earlier title remains.
  image.poke_bytes(space, block, std::vector<uint8_t>(pmc_title::block_size));
  image.poke16(space, block + pmc_title::status, status);
  for (size_t i = 0; i < texts.size() && i < std::size(pmc_title::fields); ++i) {
    const pmc_title::Field& f = pmc_title::fields[i];
    std::vector<uint8_t> bytes(texts[i].begin(), texts[i].end());
    // This only ever shortens: a longer text would run into the field after it.
    bytes.resize(std::min<size_t>(bytes.size(), f.bytes));
    image.poke_bytes(space, block + f.at, bytes);
  }
}

PmcBuilder::PmcBuilder(CncImage& image, uint16_t path, uint8_t data_space)
    : image_(&image), path_(path), data_space_(data_space) {
  constexpr uint8_t space = CncImage::table_space;
  data_base_ = image.alloc(data_size);
  area_table_ = image.alloc(2 + 8u * area_room);
  groups_ = image.alloc(2 + group_room);
  title_ = image.alloc(title_size);
  // The block is set aside now, but no directory entry names it until keep_memory points entry 3
  // at it.
  keep_block_ = image.alloc(8);
  image.poke_bytes(space, area_table_, std::vector<uint8_t>(2 + 8u * area_room));
  image.poke16(space, groups_, 0);
  image.poke_bytes(space, title_, std::vector<uint8_t>(title_size));
  image.poke_bytes(space, keep_block_, std::vector<uint8_t>(8));
  path_ref()
      .pmc_entry(0, 1, data_space, data_base_)
      .pmc_entry(1, 1, space, area_table_)
      .pmc_entry(2, 2 + group_room, space, groups_)
      .pmc_entry(3, 0, 0, 0)
      .pmc_entry(4, 1, space, title_);
  present(true);
}

PmcBuilder& PmcBuilder::area(char letter, uint16_t first, uint16_t count, bool read_only) {
  // The sum is 32 bits wide and cannot wrap. With 0xff00 bytes used, an area of 0x100 still fits
  // and one of 0x101 throws.
  if (next_offset_ + count > data_size) throw std::length_error("PMC data area full");
  return area_at(letter, first, count, static_cast<uint16_t>(next_offset_), read_only ? 0x80 : 0);
}

PmcBuilder& PmcBuilder::area_at(char letter, uint16_t first, uint16_t count, uint16_t offset,
                                uint8_t flags) {
  if (areas_.size() >= area_room) throw std::length_error("PMC area table full");
  // Records of 8 bytes follow the count word, so the third one starts at byte 18 of the table.
  const uint32_t at = area_table_ + 2 + 8u * areas_.size();
  constexpr uint8_t space = CncImage::table_space;
  image_->poke8(space, at, flags);
  image_->poke8(space, at + 1, static_cast<uint8_t>(letter));
  image_->poke16(space, at + 2, offset);
  image_->poke16(space, at + 4, first);
  image_->poke16(space, at + 6, count);
  areas_.push_back({letter, first, count, offset});
  // An area placed by hand may lie below data already declared, so the larger end is kept. After
  // an area at offset 0x200 with 0x100 numbers, the next one goes to 0x300 or beyond.
  next_offset_ = std::max<uint32_t>(next_offset_, uint32_t{offset} + count);
  // Each new area rewrites the count word from the list, so a count stated through area_count
  // holds only if it is set after the last area.
  return area_count(static_cast<uint16_t>(areas_.size()));
}

PmcBuilder& PmcBuilder::area_count(uint16_t count) {
  image_->poke16(CncImage::table_space, area_table_, count);
  return *this;
}

PmcBuilder& PmcBuilder::keep_memory(uint32_t address, uint32_t size) {
  // The descriptor is the address followed by the size. The memory itself is not allocated here;
  // the caller supplies its address.
  image_->poke32(CncImage::table_space, keep_block_, address);
  image_->poke32(CncImage::table_space, keep_block_ + 4, size);
  path_ref().pmc_entry(3, 1, CncImage::table_space, keep_block_);
  return *this;
}

PmcBuilder& PmcBuilder::control_groups(uint16_t count, const std::vector<uint8_t>& groups) {
  if (groups.size() > group_room) throw std::length_error("PMC control groups too long");
  // The count is written as given and not taken from the bytes, so the two may disagree.
  image_->poke16(CncImage::table_space, groups_, count);
  image_->poke_bytes(CncImage::table_space, groups_ + 2, groups);
  return *this;
}

PmcBuilder& PmcBuilder::control_group(uint16_t g, uint8_t flags, uint8_t data_type, uint16_t size,
                                      uint16_t first) {
  // Group 128 is the last to pass: its record takes bytes 1018 to 1025 of the table, which is 1026
  // bytes long.
  if (g == 0 || 2 + 8u * g > 2 + group_room) throw std::out_of_range("PMC control group");
  const uint32_t at = groups_ + 2 + 8u * (g - 1);
  image_->poke8(CncImage::table_space, at, flags);
  image_->poke8(CncImage::table_space, at + 1, data_type);
  image_->poke16(CncImage::table_space, at + 2, size);
  image_->poke16(CncImage::table_space, at + 4, first);
  return *this;
}

PmcBuilder& PmcBuilder::control_group_entry_size(uint16_t size) {
  // The entry is read back so that only its size word changes, while space and address stay.
  const DirectoryEntry e = path_ref().pmc_entry_of(2);
  path_ref().pmc_entry(2, size, e.space, e.address);
  return *this;
}

PmcBuilder& PmcBuilder::title(const std::vector<uint8_t>& bytes) {
  if (bytes.size() > title_size) throw std::length_error("PMC title too long");
  // Nothing is cleared first, so bytes past the given ones keep what an earlier title left there,
  // unlike with title_texts.
  image_->poke_bytes(CncImage::table_space, title_, bytes);
  return *this;
}

PmcBuilder& PmcBuilder::title_texts(uint16_t status, const std::vector<std::string>& texts) {
  lay_pmc_title(*image_, title_, status, texts);
  return *this;
}

PmcBuilder& PmcBuilder::ring(uint16_t channel, uint16_t slots, uint16_t buffer_size) {
  if (channel >= 64) throw std::out_of_range("PMC channel");
  // The ring number holds channel / 16 in its high byte and the remainder in its low byte: channel
  // 35 becomes 0x0203.
  path_ref().ring(static_cast<uint16_t>((channel / 16) << 8 | (channel % 16)), slots, buffer_size);
  return *this;
}

PmcBuilder& PmcBuilder::present(bool has_pmc) {
  // The flag is a character, '1' or '0', not the number.
  path_ref().info().pmc_flag = has_pmc ? '1' : '0';
  return *this;
}

uint32_t PmcBuilder::address_of(char letter, uint16_t number) const {
  for (const Area& a : areas_) {
    // The end is computed in 32 bits, so an area reaching number 65535 does not wrap to 0. For an
    // area from 100 at offset 0x200, number 120 lies at the data base + 0x214. Where areas
    // overlap, the first one declared wins.
    if (a.letter == letter && number >= a.first && uint32_t{number} < uint32_t{a.first} + a.count)
      return data_base_ + a.offset + (number - a.first);
  }
  throw std::out_of_range("no PMC area holds that number");
}

PmcBuilder& PmcBuilder::set_bytes(char letter, uint16_t number, const std::vector<uint8_t>& bytes) {
  // Only the first number is looked up; the other bytes follow its address without regard to where
  // the area ends.
  image_->poke_bytes(data_space_, address_of(letter, number), bytes);
  return *this;
}

void PmcBuilder::set_bytes_in(BusMemory& mem, char letter, uint16_t number,
                              const std::vector<uint8_t>& bytes) const {
  // The address comes from this builder's own areas, so `mem` must hold the image they were laid
  // in.
  mem.poke_bytes(data_space_, address_of(letter, number), bytes.data(), bytes.size());
}

std::vector<uint8_t> PmcBuilder::bytes_in(const BusMemory& mem, char letter, uint16_t number,
                                          size_t n) const {
  std::vector<uint8_t> out(n);
  mem.peek_bytes(data_space_, address_of(letter, number), out.data(), n);
  return out;
}

}  // namespace kelvo::sim
