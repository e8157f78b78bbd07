// What the fuzz targets share: the input cut into texts, buffers of an exact size on the heap (so
// the address sanitizer stops at the first byte read or written past them), and the check that
// ends the run when a rule is broken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A broken rule traps, and libFuzzer keeps the input as a crash; the line says which rule.
#define FUZZ_CHECK(condition)                                                 \
  do {                                                                        \
    if (!(condition)) {                                                       \
      fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition); \
      __builtin_trap();                                                       \
    }                                                                         \
  } while (0)

namespace fuzz {

// The input as `count` texts separated by zero bytes; the last one ends at the next zero byte or
// the end. Missing texts are empty.
inline std::vector<std::string> SplitTexts(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string> texts(count);
  size_t i = 0;
  for (size_t piece = 0; piece < count && i <= size; ++piece) {
    size_t end = i;
    while (end < size && data[end]) ++end;
    texts[piece].assign(reinterpret_cast<const char*>(data) + i, end - i);
    i = end + 1;
  }
  return texts;
}

// A buffer of exactly `size` bytes, filled with a byte that no rule produces, so that a missing
// terminator or an untouched output shows.
class Buffer {
 public:
  explicit Buffer(size_t size) : bytes_(new char[size]), size_(size) { memset(bytes_.get(), 0xA5, size); }
  char* get() { return bytes_.get(); }
  size_t size() const { return size_; }
  // The buffer as the fixed array that a function takes by reference; its size must be N.
  template <size_t N>
  char (&Array())[N] {
    FUZZ_CHECK(size_ == N);
    return *reinterpret_cast<char(*)[N]>(bytes_.get());
  }
  // The text, which must end inside the buffer.
  std::string Text() const {
    size_t length = strnlen(bytes_.get(), size_);
    FUZZ_CHECK(length < size_);
    return std::string(bytes_.get(), length);
  }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_;
};

// A read-only text in a heap block of its length and terminator only, so a read past its end
// is caught.
class Text {
 public:
  explicit Text(const std::string& text) : bytes_(new char[text.size() + 1]) {
    memcpy(bytes_.get(), text.c_str(), text.size() + 1);
  }
  const char* get() const { return bytes_.get(); }

 private:
  std::unique_ptr<char[]> bytes_;
};

}  // namespace fuzz
