// The move destination for any installed image path, system directory and service name. Input:
// the three, separated by zero bytes. The destination must be the whole image path when there is
// one, else the whole system directory, "\drivers\", the whole name and ".sys"; or refused and
// empty: a cut destination would put the driver where nothing loads it, or over another file.
#include <string>
#include <vector>

#include "app/globals.h"
#include "fuzz_support.h"
#include "service/service_name.h"
#include "ui/move.h"

namespace {

struct Destination {
  bool made;
  std::string path;
  bool operator==(const Destination& o) const { return made == o.made && path == o.path; }
};

Destination Make(const fuzz::Text& imagePath, const fuzz::Text& systemDirectory, const fuzz::Text& name) {
  fuzz::Buffer out(PATH_BUFFER);
  Destination d;
  d.made = MakeMoveDestination(imagePath.get(), systemDirectory.get(), name.get(), out.get());
  d.path = out.Text();
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> texts = fuzz::SplitTexts(data, size, 3);
  const std::string& image = texts[0];
  const std::string& directory = texts[1];
  const std::string& serviceName = texts[2];
  // What the move is handed: a cleaned image path of at most 259 characters, a system directory
  // that the platform gave in full (1 to 259 characters), a name of at most 255.
  if (image.size() > PATH_BUFFER - 1 || directory.empty() || directory.size() > PATH_BUFFER - 1 ||
      serviceName.size() > MAX_SERVICE_NAME)
    return 0;
  fuzz::Text imagePath(image), systemDirectory(directory), name(serviceName);

  std::string whole = !image.empty() ? image : directory + "\\drivers\\" + serviceName + ".sys";
  Destination d = Make(imagePath, systemDirectory, name);
  if (whole.size() <= PATH_BUFFER - 1)
    FUZZ_CHECK(d.made && d.path == whole);
  else
    FUZZ_CHECK(!d.made && d.path.empty());
  FUZZ_CHECK(Make(imagePath, systemDirectory, name) == d);
  return 0;
}
