/*
 * Reads a TrueType font program, table by table through a FontTables function, into a
 * TrueTypeFont, and writes a smaller program for embedding. from_tables checks the needed tables
 * and the embedding bits, reads loca into offsets_, and expands the chosen character map into bmp_
 * and sorted supplementary_ groups. glyph, advance and glyph_data read only those members. subset
 * follows composite glyphs out from the used set, rebuilds glyf and loca, and writes a new table
 * directory with fresh checksums.
 */
#include "pdf/true_type.h"

#include <algorithm>

namespace kelvara::pdf {
namespace {

// Font tables are big-endian; every read is checked against the table's end, so a damaged
// table gives zeros instead of a read outside it.
std::uint32_t u8(std::string_view t, std::size_t at) {
  return at < t.size() ? static_cast<unsigned char>(t[at]) : 0U;
}
// Built on u8, so any byte past the end reads as 0: a table whose last byte is 0x12 alone reads
// 0x1200 there.
std::uint32_t u16(std::string_view t, std::size_t at) { return u8(t, at) << 8 | u8(t, at + 1); }
std::uint32_t u32(std::string_view t, std::size_t at) { return u16(t, at) << 16 | u16(t, at + 2); }
int s16(std::string_view t, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(u16(t, at)));
}

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 8 & 0xFF);
  out += static_cast<char>(v & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}
void set16(std::string& t, std::size_t at, std::uint32_t v) {
  t[at] = static_cast<char>(v >> 8 & 0xFF);
  t[at + 1] = static_cast<char>(v & 0xFF);
}
void set32(std::string& t, std::size_t at, std::uint32_t v) {
  set16(t, at, v >> 16);
  set16(t, at + 2, v & 0xFFFF);
}

// Sums big-endian 32-bit words, wrapping around; a length that is not a multiple of four gets zero
// padding through u32's zero reads.
std::uint32_t checksum(std::string_view t) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < t.size(); i += 4) sum += u32(t, i);
  return sum;
}

// Character map subtables by preference: the full Unicode ones (format 12) before the ones of
// the basic plane (format 4).
struct CharacterMap {
  std::string_view table;
  std::size_t at = 0;
  std::uint32_t format = 0;
};

// Encoding records hold a count at offset 2, then 8 bytes each (platform, encoding, subtable
// offset) from offset 4. On a tie the first record stays. With no usable record the result has
// format 0, which from_tables refuses.
CharacterMap pick_character_map(std::string_view cmap) {
  CharacterMap best;
  int best_rank = 0;
  const std::size_t count = u16(cmap, 2);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t platform = u16(cmap, 4 + i * 8);
    const std::uint32_t encoding = u16(cmap, 6 + i * 8);
    const std::size_t at = u32(cmap, 8 + i * 8);
    const std::uint32_t format = u16(cmap, at);
    int rank = 0;
    if (format == 12 && (platform == 0 || (platform == 3 && encoding == 10))) rank = 2;
    if (format == 4 && (platform == 0 || (platform == 3 && encoding == 1))) rank = 1;
    if (rank > best_rank && at < cmap.size()) {
      best_rank = rank;
      best = CharacterMap{cmap, at, format};
    }
  }
  return best;
}

// The PostScript name (name 6), kept to the characters a PDF name takes without escapes.
std::string name_for_postscript(std::string_view name) {
  const std::size_t count = u16(name, 2);
  const std::size_t strings = u16(name, 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 6 + i * 12;
    if (u16(name, record + 6) != 6) continue;
    const std::uint32_t platform = u16(name, record);
    const std::size_t length = u16(name, record + 8);
    const std::size_t at = strings + u16(name, record + 10);
    const std::size_t step = platform == 3 || platform == 0 ? 2 : 1;  // UTF-16 or a byte code
    std::string kept;
    // For two-byte text k starts at 1 and takes the second byte of each pair: bytes 00 41 00 72
    // give "Ar".
    for (std::size_t k = step - 1; k < length; k += step) {
      const auto c = static_cast<char>(u8(name, at + k));
      if (c > ' ' && c < 127 && std::string_view("()<>[]{}/%#").find(c) == std::string::npos) {
        kept += c;
      }
    }
    if (!kept.empty()) return kept;
  }
  return "Font";
}

// The glyphs a composite glyph is made of.
void components(std::string_view glyph, std::vector<std::uint16_t>& out) {
  if (glyph.size() < 10 || s16(glyph, 0) >= 0) return;
  constexpr std::uint32_t kWordArguments = 0x0001, kScale = 0x0008, kMore = 0x0020,
                          kXyScale = 0x0040, kTwoByTwo = 0x0080;
  std::size_t at = 10;
  // flags starts as kMore, so the loop runs at least once. Each component holds flags and a glyph
  // number, then its arguments, then any scale values. With flags 0x0021 the next component starts
  // 8 bytes on.
  for (std::uint32_t flags = kMore; (flags & kMore) && at + 4 <= glyph.size();) {
    flags = u16(glyph, at);
    out.push_back(static_cast<std::uint16_t>(u16(glyph, at + 2)));
    at += 4 + ((flags & kWordArguments) ? 4 : 2);
    if (flags & kScale) at += 2;
    if (flags & kXyScale) at += 4;
    if (flags & kTwoByTwo) at += 8;
  }
}

}  // namespace

std::optional<TrueTypeFont> TrueTypeFont::from_tables(const FontTables& tables) {
  TrueTypeFont f;
  f.head_ = tables("head");
  f.hhea_ = tables("hhea");
  f.maxp_ = tables("maxp");
  f.hmtx_ = tables("hmtx");
  f.glyf_ = tables("glyf");
  const std::string loca = tables("loca");
  const std::string cmap = tables("cmap");
  if (f.head_.size() < 54 || f.hhea_.size() < 36 || f.maxp_.size() < 6 || f.glyf_.empty() ||
      loca.empty() || cmap.empty()) {
    return std::nullopt;
  }
  const std::string os2 = tables("OS/2");
  // Embedding: a font whose licence says "restricted" (only that bit among the four usage
  // bits), or whose outlines may only go out as bitmaps, stays out of documents.
  const std::uint32_t permissions = os2.size() >= 10 ? u16(os2, 8) : 0;
  // The low four bits are compared as a value, so 0x0002 alone refuses while 0x0004 passes; bit
  // 0x0200 refuses on its own.
  if ((permissions & 0x000F) == 0x0002 || (permissions & 0x0200)) return std::nullopt;

  f.units_per_em_ = static_cast<int>(u16(f.head_, 18));
  if (f.units_per_em_ < 16) return std::nullopt;
  f.bbox_ = {s16(f.head_, 36), s16(f.head_, 38), s16(f.head_, 40), s16(f.head_, 42)};
  f.ascent_ = s16(f.hhea_, 4);
  f.descent_ = s16(f.hhea_, 6);
  if (f.ascent_ == 0 && os2.size() >= 78) {  // no line metrics in hhea: the Windows ones
    f.ascent_ = static_cast<int>(u16(os2, 74));
    f.descent_ = -static_cast<int>(u16(os2, 76));
  }
  f.glyph_count_ = u16(f.maxp_, 4);
  // Capped at the entries hmtx really holds, four bytes each. advance clamps to the last entry, so
  // a count of 0 refuses the font.
  f.metrics_count_ = std::min<std::size_t>(u16(f.hhea_, 34), f.hmtx_.size() / 4);
  if (f.glyph_count_ == 0 || f.metrics_count_ == 0) return std::nullopt;

  // Where each glyph's outline lies in glyf; one that lies outside it is taken as empty.
  const bool long_offsets = s16(f.head_, 50) == 1;
  // Holds one entry more than there are glyphs. Short offsets are stored halved: a stored 0x0010
  // means byte 32. Entries past loca read as 0, so glyph_data finds no outline for them.
  f.offsets_.resize(f.glyph_count_ + 1);
  for (std::size_t g = 0; g <= f.glyph_count_; ++g) {
    f.offsets_[g] = long_offsets ? u32(loca, g * 4) : u16(loca, g * 2) * 2;
  }

  const CharacterMap map = pick_character_map(cmap);
  const std::string_view t = map.table;
  f.bmp_.assign(0x10000, 0);
  // Overlapping ranges of a damaged map would make a long walk; no sound map needs more steps
  // than there are characters in the basic plane, twice over.
  std::size_t steps = 0x20000;
  // Every call spends a step, even one whose glyph is out of range and is not stored. Once the
  // budget is spent it returns false, and each remaining loop stops at its first character.
  auto assign = [&](char32_t c, std::uint32_t glyph) {
    if (steps == 0) return false;
    if (glyph < f.glyph_count_) f.bmp_[c] = static_cast<std::uint16_t>(glyph);
    return --steps > 0;
  };
  if (map.format == 4) {
    // segCountX2 is halved. endCode starts at offset 14, then a 2-byte pad, then the startCode,
    // idDelta and idRangeOffset arrays.
    const std::size_t segments = std::min<std::size_t>(u16(t, map.at + 6) / 2, t.size() / 8);
    const std::size_t ends = map.at + 14;
    const std::size_t starts = ends + segments * 2 + 2;
    const std::size_t deltas = starts + segments * 2;
    const std::size_t ranges = deltas + segments * 2;
    for (std::size_t s = 0; s < segments; ++s) {
      const std::uint32_t first = u16(t, starts + s * 2), last = u16(t, ends + s * 2);
      const std::uint32_t delta = u16(t, deltas + s * 2);
      const std::uint32_t range = u16(t, ranges + s * 2);
      bool more = true;
      for (std::uint32_t c = first; more && c <= last && c < 0xFFFF; ++c) {
        std::uint32_t glyph = c;
        if (range != 0) {
          glyph = u16(t, ranges + s * 2 + range + (c - first) * 2);
          if (glyph == 0) continue;
        }
        // The delta adds modulo 65536: with delta 0xFFE3, character 0x41 gets (0x41 + 0xFFE3) &
        // 0xFFFF = 0x24.
        more = assign(c, (glyph + delta) & 0xFFFF);
      }
    }
  } else if (map.format == 12) {
    const std::size_t groups = std::min<std::size_t>(u32(t, map.at + 12), t.size() / 12);
    for (std::size_t i = 0; i < groups; ++i) {
      const std::size_t at = map.at + 16 + i * 12;
      const char32_t first = u32(t, at), last = std::min<char32_t>(u32(t, at + 4), 0x10FFFF);
      const std::uint32_t glyph = u32(t, at + 8);
      bool more = true;
      for (char32_t c = first; more && c <= last && c < 0x10000; ++c) {
        more = assign(c, glyph + (c - first));
      }
      // The part of a group past U+FFFF is kept as a range: 0xFFF0 to 0x10010 from glyph 100 gives
      // Group{0x10000, 0x10010, 116}.
      if (last >= 0x10000 && last >= first) {
        const char32_t from = std::max<char32_t>(first, 0x10000);
        f.supplementary_.push_back(Group{from, last, glyph + (from - first)});
      }
    }
    std::sort(f.supplementary_.begin(), f.supplementary_.end(),
              [](const Group& a, const Group& b) { return a.first < b.first; });
  } else {
    return std::nullopt;  // no Unicode character map: the text could not be written
  }

  for (const char* tag : {"cvt ", "fpgm", "prep", "OS/2"}) {
    std::string table = tables(tag);
    if (!table.empty()) f.kept_.emplace_back(tag, std::move(table));
  }
  f.name_ = name_for_postscript(tables("name"));
  return f;
}

std::uint16_t TrueTypeFont::glyph(char32_t c) const {
  if (c < 0x10000) return bmp_[c];
  // upper_bound finds the first group that starts after c, so the group before it is the last one
  // starting at or before c. c belongs to it only up to its last character.
  const auto group =
      std::upper_bound(supplementary_.begin(), supplementary_.end(), c,
                       [](char32_t value, const Group& g) { return value < g.first; });
  if (group == supplementary_.begin()) return 0;
  const Group& g = *std::prev(group);
  if (c > g.last) return 0;
  const std::uint32_t glyph = g.glyph + (c - g.first);
  return glyph < glyph_count_ ? static_cast<std::uint16_t>(glyph) : 0;
}

int TrueTypeFont::advance(std::uint16_t glyph) const {
  const std::size_t entry = std::min<std::size_t>(glyph, metrics_count_ - 1);
  return static_cast<int>(u16(hmtx_, entry * 4));
}

std::string_view TrueTypeFont::glyph_data(std::uint16_t glyph) const {
  if (glyph >= glyph_count_) return {};
  const std::uint32_t from = offsets_[glyph], to = offsets_[glyph + 1U];
  if (from >= to || to > glyf_.size()) return {};
  return std::string_view(glyf_).substr(from, to - from);
}

std::string TrueTypeFont::subset(const std::vector<bool>& used) const {
  // The glyphs kept: the used ones, glyph 0, and every component of a kept composite glyph.
  std::vector<bool> keep(glyph_count_, false);
  // Glyph 0 is seeded, so it is always kept. keep stops a glyph reached twice, or a composite that
  // names itself, from being expanded again.
  std::vector<std::uint16_t> pending{0};
  for (std::size_t g = 0; g < std::min(used.size(), glyph_count_); ++g) {
    if (used[g]) pending.push_back(static_cast<std::uint16_t>(g));
  }
  while (!pending.empty()) {
    const std::uint16_t g = pending.back();
    pending.pop_back();
    if (g >= glyph_count_ || keep[g]) continue;
    keep[g] = true;
    components(glyph_data(g), pending);
  }

  std::string glyf, loca;
  // Glyph numbers stay as they are: an unkept glyph's offset equals the next one, so it has no
  // outline. Padding kept outlines to four bytes needs 32-bit offsets, hence head's format set
  // below.
  for (std::size_t g = 0; g < glyph_count_; ++g) {
    put32(loca, static_cast<std::uint32_t>(glyf.size()));
    if (!keep[g]) continue;
    glyf += glyph_data(static_cast<std::uint16_t>(g));
    glyf.resize((glyf.size() + 3) & ~std::size_t{3}, '\0');
  }
  put32(loca, static_cast<std::uint32_t>(glyf.size()));

  std::string head = head_;
  set32(head, 8, 0);   // the whole font's checksum adjustment, set below
  set16(head, 50, 1);  // loca holds 32-bit offsets

  std::vector<std::pair<std::string, std::string_view>> tables{{"glyf", glyf},  {"head", head},
                                                               {"hhea", hhea_}, {"hmtx", hmtx_},
                                                               {"loca", loca},  {"maxp", maxp_}};
  for (const auto& [tag, table] : kept_) tables.emplace_back(tag, table);
  // Pairs sort by tag, so the directory lists tables in ascending byte order; "OS/2" comes before
  // the lowercase tags.
  std::sort(tables.begin(), tables.end());

  // The table directory, then each table on a four-byte boundary.
  const auto count = static_cast<std::uint32_t>(tables.size());
  // With 10 tables power is 8 and log2 is 3, so searchRange is 128 and rangeShift is 32.
  std::uint32_t power = 1, log2 = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  std::string font;
  put32(font, 0x00010000);
  put16(font, count);
  put16(font, power * 16);
  put16(font, log2);
  put16(font, count * 16 - power * 16);
  std::size_t at = 12 + tables.size() * 16;
  std::size_t head_at = 0;
  for (const auto& [tag, table] : tables) {
    font += tag;
    put32(font, checksum(table));
    put32(font, static_cast<std::uint32_t>(at));
    put32(font, static_cast<std::uint32_t>(table.size()));
    if (tag == "head") head_at = at;
    at += (table.size() + 3) & ~std::size_t{3};
  }
  for (const auto& [tag, table] : tables) {
    font += table;
    font.resize((font.size() + 3) & ~std::size_t{3}, '\0');
  }
  // The adjustment field was zero when head's checksum and the file's sum were taken. Subtracting
  // that sum from the format's fixed constant makes the whole font sum to it.
  set32(font, head_at + 8, 0xB1B0AFBAU - checksum(font));
  return font;
}

}  // namespace kelvara::pdf
