#pragma once
// The viewer tests' small survey of the district 東町: two square lots 10 m a side, 12-1
// (points 1-4, X and Y 50 to 60) north-east of 12-2 (points 5-8, X and Y 0 to 10), and a
// station K9 between them.
#include <string>
#include <vector>

namespace kelvara::viewer {

inline const std::vector<std::string> kTwoLots = {
    "G00,01,東町,", "A01,1,a,50,50,", "A01,2,b,50,60,", "A01,3,c,60,60,", "A01,4,d,60,50,",
    "A01,5,e,0,0,", "A01,6,f,0,10,",  "A01,7,g,10,10,", "A01,8,h,10,0,",  "A01,9,K9,30,30,",
    "D00,1,12-1,",  "B01,1,",         "B01,2,",         "B01,3,",         "B01,4,",
    "D00,2,12-2,",  "B01,5,",         "B01,6,",         "B01,7,",         "B01,8,"};

}  // namespace kelvara::viewer
