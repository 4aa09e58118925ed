// Input of the registry map: a map XML file, or a zip of them as the registry distributes
// them per municipality (zips within zips too). An XML entry is unzipped piece by piece
// straight into the parser; a zip within a zip is unzipped into memory, as a zip needs its
// directory at the end before anything can be read. Every unpacked byte counts against the
// input's limits (ReadLimits), so a small file that unpacks to gigabytes stops at the limit.
#include "registry_map/registry_map.h"

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/numeric.h"
#include "core/parcel_list.h"
#include "geometry/ring.h"
#include "platform/file_io.h"
#include "registry_map/map_parser.h"

namespace kelvara::registry_map {
namespace {

// Zips within zips deeper than this are not what the registry distributes.
constexpr int kMaxNesting = 4;

bool is_zip(std::string_view bytes) {
  return bytes.size() >= 4 && bytes.substr(0, 2) == "PK" &&
         (bytes.substr(2, 2) == std::string_view("\x03\x04", 2) ||
          bytes.substr(2, 2) == std::string_view("\x05\x06", 2));
}

bool ends_with_nocase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(),
                    name.end() - static_cast<std::ptrdiff_t>(suffix.size()), [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

// A limit in the units a person reads: "4 GB", "512 MB", "64 KB".
std::string bytes_text(std::uint64_t bytes) {
  if (bytes >= (std::uint64_t{1} << 30) && bytes % (std::uint64_t{1} << 30) == 0)
    return std::to_string(bytes >> 30) + " GB";
  if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " バイト";
}

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// One input being read: the maps found, the budget of unpacked bytes, and the first map that
// could not be read (the input's error when no map could).
class Reader {
 public:
  Reader(MapSet& set, const ReadLimits& limits) : set_(set), limits_(limits) {}

  // Counts bytes unpacked from the input; false (with the error set) once past the limit.
  bool spend(std::uint64_t bytes, const std::string& name) {
    unpacked_ += bytes;
    if (unpacked_ <= limits_.unpacked) return true;
    if (!set_.error) {
      set_.error = name + ": 展開した大きさが上限（" + bytes_text(limits_.unpacked) +
                   "）を超えるため読みません";
    }
    return false;
  }

  void add_map(MapParser& parser, const std::string& name) {
    if (auto map = parser.finish()) {
      map->source = name;
      set_.maps.push_back(std::move(*map));
    } else {
      map_failed(parser.error());
    }
  }

  // A map of a zip that cannot be read: left out, the others stand.
  void map_failed(const std::string& error) {
    if (!first_failure_) first_failure_ = error;
    set_.warnings.push_back(error + "。この地図は読みませんでした");
  }

  void read_xml(std::string_view bytes, const std::string& name) {
    MapParser parser(name, set_.warnings);
    if (spend(bytes.size(), name)) parser.feed(bytes);
    if (set_.error) return;
    if (auto map = parser.finish()) {
      map->source = name;
      set_.maps.push_back(std::move(*map));
    } else {
      set_.error = parser.error();
    }
  }

  void read_any(std::string_view bytes, const std::string& name) {
    if (is_zip(bytes)) {
      read_zip(bytes, name, 0);
      if (!set_.error && set_.maps.empty()) {
        set_.error = first_failure_.value_or(name + ": 地図XML（.xml）が入っていません");
      }
    } else {
      read_xml(bytes, name);
    }
  }

 private:
  void read_zip(std::string_view bytes, const std::string& name, int depth) {
    if (depth > kMaxNesting) {
      set_.error =
          name + ": zip の入れ子が深すぎます（" + std::to_string(kMaxNesting) + " 段まで）";
      return;
    }
    zip_error_t error;
    zip_error_init(&error);
    // The source reads `bytes` in place; the archive is closed before this function returns,
    // so the bytes (a nested zip held by the caller) outlive it.
    // cppcheck-suppress invalidLifetime
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    std::unique_ptr<zip_t, ZipCloser> archive;
    if (source != nullptr) {
      archive.reset(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
      if (!archive) zip_source_free(source);
    }
    if (!archive) {
      const std::string why = name + ": zip として読めません（" + zip_error_strerror(&error) + "）";
      zip_error_fini(&error);
      // The input itself is refused; a broken zip within it is one map left out.
      if (depth == 0) {
        set_.error = why;
      } else {
        map_failed(why);
      }
      return;
    }
    zip_error_fini(&error);
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < entries && !set_.error; ++i) {
      const auto index = static_cast<zip_uint64_t>(i);
      zip_stat_t stat;
      if (zip_stat_index(archive.get(), index, 0, &stat) != 0 ||
          (stat.valid & ZIP_STAT_NAME) == 0) {
        continue;
      }
      const std::string entry = stat.name;
      const bool xml = ends_with_nocase(entry, ".xml");
      const bool inner_zip = ends_with_nocase(entry, ".zip");
      if (!xml && !inner_zip) continue;
      // What the directory says the entry unpacks to is checked before anything is unpacked
      // (and what comes out is counted as it comes, whatever the directory says).
      if ((stat.valid & ZIP_STAT_SIZE) != 0 && unpacked_ + stat.size > limits_.unpacked) {
        spend(stat.size, name + " の中の " + entry);
        return;
      }
      read_entry(archive.get(), index, name + " の中の " + entry, xml, depth);
    }
  }

  void read_entry(zip_t* archive, zip_uint64_t index, const std::string& entry_name, bool xml,
                  int depth) {
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, index, 0));
    if (!file) {
      map_failed(entry_name + ": 取り出せません（" + zip_strerror(archive) + "）");
      return;
    }
    std::string buffer(std::size_t{1} << 18, '\0');
    bool broken = false;
    // The next piece of the entry: its length, 0 at its end, -1 when it cannot be read or the
    // input has passed its limit.
    const auto read_piece = [&]() -> zip_int64_t {
      const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
      if (n < 0) {
        broken = true;
        map_failed(entry_name + ": 取り出せません（" + zip_file_strerror(file.get()) + "）");
        return -1;
      }
      return spend(static_cast<std::uint64_t>(n), entry_name) ? n : -1;
    };
    if (xml) {
      MapParser parser(entry_name, set_.warnings);
      zip_int64_t n = 0;
      while ((n = read_piece()) > 0 &&
             parser.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
      }
      if (set_.error || broken) return;
      add_map(parser, entry_name);
      return;
    }
    std::string inner;
    zip_int64_t n = 0;
    while ((n = read_piece()) > 0) {
      if (held_ + inner.size() + static_cast<std::uint64_t>(n) > limits_.inner_zips) {
        set_.error = entry_name + ": 入れ子の zip が上限（" + bytes_text(limits_.inner_zips) +
                     "）を超えるため読みません";
        return;
      }
      inner.append(buffer.data(), static_cast<std::size_t>(n));
    }
    if (set_.error || broken) return;
    buffer = std::string();
    held_ += inner.size();
    read_zip(inner, entry_name, depth + 1);
    held_ -= inner.size();
  }

  MapSet& set_;
  const ReadLimits& limits_;
  std::uint64_t unpacked_ = 0;
  std::uint64_t held_ = 0;  // bytes of the zips within zips in memory now
  std::optional<std::string> first_failure_;
};

}  // namespace

MapSet read_registry_map_bytes(std::string_view bytes, const std::string& name,
                               const ReadLimits& limits) {
  MapSet set;
  Reader(set, limits).read_any(bytes, name);
  if (set.error) set.maps.clear();
  return set;
}

MapSet read_registry_maps(const std::string& path, const ReadLimits& limits) {
  // An XML file is parsed as it is read and never held whole, so it may be as large as a zip
  // may unpack to; a zip is read whole, as its directory stands at its end.
  MapSet set;
  MapParser parser(path, set.warnings);
  bool zip = false;
  bool first = true;
  const auto error = file_io::read_file_pieces(path, limits.unpacked, [&](std::string_view piece) {
    if (first && is_zip(piece)) {
      zip = true;
      return false;
    }
    first = false;
    return parser.feed(piece);
  });
  if (error) {
    set.error =
        error->fault == file_io::Fault::kTooLarge
            ? path + ": 大きさが上限（" + bytes_text(limits.unpacked) + "）を超えるため読みません"
            : file_io::read_failure(path, *error);
    set.maps.clear();
    return set;
  }
  if (zip) {
    const file_io::FileBytes file = file_io::read_whole_file(path);
    if (file.error) {
      set.error = file_io::read_failure(path, *file.error);
      return set;
    }
    return read_registry_map_bytes(file.bytes, path, limits);
  }
  if (auto map = parser.finish()) {
    map->source = path;
    set.maps.push_back(std::move(*map));
  } else {
    set.error = parser.error();
  }
  return set;
}

std::vector<Position> ring_positions(const RegistryMap& map, const Ring& ring) {
  std::vector<Position> places;
  places.reserve(ring.size());
  for (const std::int32_t i : ring) places.push_back(map.points[static_cast<std::size_t>(i)].at);
  return places;
}

double ring_signed_area(const RegistryMap& map, const Ring& ring) {
  return geometry::twice_signed_area(ring_positions(map, ring)) / 2;
}

std::string plain_lot(std::string_view text) { return lot_identity(text); }

}  // namespace kelvara::registry_map
