#pragma once
#include <string>
#include <string_view>

namespace chinesecal {

// Positions in the sixty-term stem-branch cycle: 0 = 甲子 ... 59 = 癸亥.
inline int stemOf(int cycle) { return cycle % 10; }
inline int branchOf(int cycle) { return cycle % 12; }
inline int cycleOf(long long n) { return static_cast<int>(((n % 60) + 60) % 60); }

std::string_view stemName(int stem);
std::string_view branchName(int branch);
std::string ganzhiName(int cycle);
std::string_view zodiacOfBranch(int branch);
std::string_view nayinOf(int cycle);

// "(戊午)马": the pillar that clashes with the day, and that pillar's animal.
std::string clashText(int cycle);

std::string_view pengZuOfStem(int stem);
std::string_view pengZuOfBranch(int branch);

}  // namespace chinesecal
