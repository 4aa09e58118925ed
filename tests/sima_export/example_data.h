#pragma once
// The small survey used across the export tests: point 3 "K3" at X 100.5, Y -20.25 and point 7
// "K 7" (with an inner blank) at X 101, Y -19; one parcel 12-1 whose boundary runs 3, 7, 3.
#include <string>
#include <vector>

namespace kelvara::testing {

inline const std::vector<std::string> kExampleSurvey = {"A01,3,K3,100.5,-20.25,",
                                                        "A01,7,K 7,101,-19,",
                                                        "D00,1,12-1,1,",
                                                        "B01,3,K3,",
                                                        "B01,7,K 7,",
                                                        "B01,3,K3,"};

// The lines, each followed by CR LF, as the SIMA file holds them.
inline std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace kelvara::testing
