// The executable's own C library functions against the host's. Input: a byte that picks the
// character searched for, a byte that picks the count copied and filled, then two texts
// separated by a zero byte. Every answer must be the host's: the same length, the same sign of
// the order, the same place found, the same bytes copied and filled and none beyond the count.
#include <cstring>
#include <string>

#include "fuzz_support.h"

#define LIBC_NAME(name) own_##name
// The source itself, so that its functions compile under the names above beside the host's own.
#include "base/libc.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int c = data[0];
  std::vector<std::string> texts = fuzz::SplitTexts(data + 2, size - 2, 2);
  fuzz::Text a(texts[0]), b(texts[1]);

  FUZZ_CHECK(own_strlen(a.get()) == strlen(a.get()));
  FUZZ_CHECK(Sign(own_strcmp(a.get(), b.get())) == Sign(strcmp(a.get(), b.get())));
  FUZZ_CHECK(Sign(own_strcmp(b.get(), a.get())) == Sign(strcmp(b.get(), a.get())));
  FUZZ_CHECK(own_strchr(a.get(), c) == strchr(a.get(), c));
  FUZZ_CHECK(own_strrchr(a.get(), c) == strrchr(a.get(), c));
  // Above 255 only the low byte counts, as the conversion to char gives it.
  FUZZ_CHECK(own_strchr(a.get(), c + 256) == strchr(a.get(), c + 256));
  FUZZ_CHECK(own_strrchr(a.get(), c - 256) == strrchr(a.get(), c - 256));

  // Copy and fill exactly the count, into buffers of exactly the room that count needs.
  size_t count = data[1] % (texts[0].size() + 1);
  fuzz::Buffer own(count + 1), host(count + 1);
  FUZZ_CHECK(own_memcpy(own.get(), a.get(), count) == own.get());
  memcpy(host.get(), a.get(), count);
  FUZZ_CHECK(memcmp(own.get(), host.get(), count + 1) == 0);
  FUZZ_CHECK(own_memset(own.get(), c + 0x100, count) == own.get());
  memset(host.get(), c + 0x100, count);
  FUZZ_CHECK(memcmp(own.get(), host.get(), count + 1) == 0);
  return 0;
}
