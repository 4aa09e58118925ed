#pragma once
// The streaming reader of one map XML text: fed in pieces as they are read or unzipped, it
// keeps only the tables of the map, never the text.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry_map/registry_map.h"

namespace kelvara::registry_map {

class MapParser {
 public:
  // source names the text in every message; warnings receives the records left out.
  MapParser(std::string source, std::vector<std::string>& warnings);
  ~MapParser();
  MapParser(const MapParser&) = delete;
  MapParser& operator=(const MapParser&) = delete;

  // Parses the next piece; false once the text is known to be bad (error() says why).
  bool feed(std::string_view piece);
  // Ends the text and builds the map; nothing when the text was bad.
  std::optional<RegistryMap> finish();
  const std::string& error() const;

  struct State;  // the parser's callbacks reach it

 private:
  std::unique_ptr<State> state_;
};

}  // namespace kelvara::registry_map
