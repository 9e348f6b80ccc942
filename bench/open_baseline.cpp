// The floor for the catalogue check: opens and closes each host path named
// in a file (one per line), nothing else. Paths that are missing simply fail.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: open_baseline PATHS-FILE\n");
    return 2;
  }
  std::FILE* list = std::fopen(argv[1], "rb");
  if (!list) {
    std::perror(argv[1]);
    return 2;
  }
  std::string path;
  long present = 0;
  long missing = 0;
  for (int c; (c = std::getc(list)) != EOF;) {
    if (c != '\n') {
      path += static_cast<char>(c);
      continue;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      ++present;
    } else {
      ++missing;
    }
    path.clear();
  }
  std::fclose(list);
  std::printf("%ld present, %ld missing\n", present, missing);
  return 0;
}
