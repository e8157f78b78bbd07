// The C library functions that the program's code and the compiler's own code call. The
// executable links no C runtime, so they are its own: small and plain, since none of them is on
// a path where speed shows. Built with loop-pattern recognition off, so that the compiler does
// not turn a loop here back into a call of the function that it implements.
#include <stddef.h>

// The unit tests compile this file again under other names, beside the host's own functions.
#ifndef LIBC_NAME
#define LIBC_NAME(name) name
#endif

extern "C" {

void* LIBC_NAME(memcpy)(void* to, const void* from, size_t count) {
  unsigned char* d = static_cast<unsigned char*>(to);
  const unsigned char* s = static_cast<const unsigned char*>(from);
  while (count--) *d++ = *s++;
  return to;
}

void* LIBC_NAME(memset)(void* to, int value, size_t count) {
  unsigned char* d = static_cast<unsigned char*>(to);
  while (count--) *d++ = static_cast<unsigned char>(value);
  return to;
}

size_t LIBC_NAME(strlen)(const char* text) {
  const char* end = text;
  while (*end) ++end;
  return static_cast<size_t>(end - text);
}

// Compares as unsigned char, as the C library does: a byte above 127 is greater than ASCII.
int LIBC_NAME(strcmp)(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

// The terminating zero counts as part of the text, so a search for 0 finds the end.
char* LIBC_NAME(strchr)(const char* text, int c) {
  for (;; ++text) {
    if (*text == static_cast<char>(c)) return const_cast<char*>(text);
    if (!*text) return nullptr;
  }
}

char* LIBC_NAME(strrchr)(const char* text, int c) {
  const char* found = nullptr;
  for (;; ++text) {
    if (*text == static_cast<char>(c)) found = text;
    if (!*text) return const_cast<char*>(found);
  }
}

}  // extern "C"
