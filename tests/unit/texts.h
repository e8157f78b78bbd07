// Texts that the tests build and compare: long runs of one character, and the calls the stand-in
// recorded.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// n copies of c: the long names and paths that meet the buffers' limits.
inline std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Calls in the order the stand-in records them (fake::calls).
typedef std::vector<std::string> Calls;
