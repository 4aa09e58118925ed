#pragma once
// A small file shared by the report tests: a square of 100 m2, a triangle of 50 m2 whose name
// has a blank inside, and a two-point parcel of area 0 with a seven-digit registration number.
#include <string>
#include <vector>

namespace kelvara::testing {

inline std::vector<std::string> report_fixture() {
  // clang-format off
  return {"A01,1,K1,0,0,", "A01,2,K2,10,0,", "A01,3,K3,10,10,", "A01,4,K4,0,10,",
          "D00,5,12-1,1,",    "B01,1,K1,", "B01,2,K2,", "B01,3,K3,", "B01,4,K4,",
          "D00,3,1 2,1,",     "B01,1,K1,", "B01,2,K2,", "B01,3,K3,",
          "D00,1234567,9,1,", "B01,1,K1,", "B01,2,K2,"};
  // clang-format on
}

}  // namespace kelvara::testing
