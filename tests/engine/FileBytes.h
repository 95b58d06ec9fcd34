#pragma once
// Whole files as bytes, for tests that look at or damage what a store wrote.
#include <fstream>
#include <iterator>
#include <string>

namespace enginetest {

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace enginetest
