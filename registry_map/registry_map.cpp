// Input of the registry map: a map XML file, or a zip of them as the registry distributes
// them per municipality (zips within zips too). An XML entry is unzipped piece by piece
// straight into the parser; a zip within a zip is unzipped into memory, as a zip needs its
// directory at the end before anything can be read.
#include "registry_map/registry_map.h"

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/numeric.h"
#include "geometry/ring.h"
#include "platform/file_io.h"
#include "registry_map/map_parser.h"

namespace kelvara::registry_map {
namespace {

// Zips within zips deeper than this are not what the registry distributes.
constexpr int kMaxNesting = 4;
// An entry unzips to at most this; the map of a whole municipality is a few hundred megabytes.
constexpr std::uint64_t kMaxEntryBytes = std::uint64_t{1} << 31;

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

void read_xml(std::string_view bytes, const std::string& name, MapSet& set) {
  MapParser parser(name, set.warnings);
  parser.feed(bytes);
  if (auto map = parser.finish()) {
    map->source = name;
    set.maps.push_back(std::move(*map));
  } else if (!set.error) {
    set.error = parser.error();
  }
}

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

void read_zip(std::string_view bytes, const std::string& name, int depth, MapSet& set);

void read_any(std::string_view bytes, const std::string& name, int depth, MapSet& set) {
  if (is_zip(bytes)) {
    read_zip(bytes, name, depth, set);
  } else {
    read_xml(bytes, name, set);
  }
}

void read_zip(std::string_view bytes, const std::string& name, int depth, MapSet& set) {
  if (depth > kMaxNesting) {
    set.error = name + ": zip の入れ子が深すぎます（" + std::to_string(kMaxNesting) + " 段まで）";
    return;
  }
  zip_error_t error;
  zip_error_init(&error);
  // The source reads `bytes` in place; the archive is closed before this function returns, so
  // the bytes (a nested zip held by the caller) outlive it.
  // cppcheck-suppress invalidLifetime
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  std::unique_ptr<zip_t, ZipCloser> archive;
  if (source != nullptr) {
    archive.reset(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) zip_source_free(source);
  }
  if (!archive) {
    set.error = name + ": zip として読めません（" + zip_error_strerror(&error) + "）";
    zip_error_fini(&error);
    return;
  }
  zip_error_fini(&error);
  const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  std::size_t found = set.maps.size();
  for (zip_int64_t i = 0; i < entries && !set.error; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
      continue;
    }
    const std::string entry = stat.name;
    const bool xml = ends_with_nocase(entry, ".xml");
    const bool inner_zip = ends_with_nocase(entry, ".zip");
    if (!xml && !inner_zip) continue;
    const std::string entry_name = name + " の中の " + entry;
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > kMaxEntryBytes) {
      set.error = entry_name + ": 展開すると大きすぎます";
      return;
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive.get(), index, 0));
    if (!file) {
      set.error = entry_name + ": 取り出せません（" + zip_strerror(archive.get()) + "）";
      return;
    }
    std::string buffer(std::size_t{1} << 18, '\0');
    std::uint64_t total = 0;
    const auto read_piece = [&]() -> zip_int64_t {
      const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
      if (n < 0)
        set.error = entry_name + ": 取り出せません（" + zip_file_strerror(file.get()) + "）";
      total += n > 0 ? static_cast<std::uint64_t>(n) : 0;
      if (total > kMaxEntryBytes) set.error = entry_name + ": 展開すると大きすぎます";
      return set.error ? -1 : n;
    };
    if (xml) {
      MapParser parser(entry_name, set.warnings);
      zip_int64_t n = 0;
      while ((n = read_piece()) > 0 &&
             parser.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
      }
      if (set.error) return;
      if (auto map = parser.finish()) {
        map->source = entry_name;
        set.maps.push_back(std::move(*map));
      } else {
        set.error = parser.error();
      }
    } else {
      std::string inner;
      zip_int64_t n = 0;
      while ((n = read_piece()) > 0) inner.append(buffer.data(), static_cast<std::size_t>(n));
      if (set.error) return;
      read_zip(inner, entry_name, depth + 1, set);
    }
  }
  if (!set.error && set.maps.size() == found && depth == 0) {
    set.error = name + ": 地図XML（.xml）が入っていません";
  }
}

}  // namespace

MapSet read_registry_map_bytes(std::string_view bytes, const std::string& name) {
  MapSet set;
  read_any(bytes, name, 0, set);
  if (set.error) set.maps.clear();
  return set;
}

MapSet read_registry_maps(const std::string& path) {
  // An XML file is parsed as it is read and never held whole; a zip is read whole, as its
  // directory stands at its end.
  MapSet set;
  MapParser parser(path, set.warnings);
  bool zip = false;
  bool first = true;
  const auto error =
      file_io::read_file_pieces(path, file_io::kMaxInputBytes, [&](std::string_view piece) {
        if (first && is_zip(piece)) {
          zip = true;
          return false;
        }
        first = false;
        return parser.feed(piece);
      });
  if (error) {
    set.error = file_io::read_failure(path, *error);
    set.maps.clear();
    return set;
  }
  if (zip) {
    const file_io::FileBytes file = file_io::read_whole_file(path);
    if (file.error) {
      set.error = file_io::read_failure(path, *file.error);
      return set;
    }
    return read_registry_map_bytes(file.bytes, path);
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

std::string plain_lot(std::string_view text) {
  std::string t = to_narrow(text);
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!t.empty() && blank(t.back())) t.pop_back();
  std::size_t start = 0;
  while (start < t.size() && blank(t[start])) ++start;
  return t.substr(start);
}

}  // namespace kelvara::registry_map
