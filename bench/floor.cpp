// The floor of a scan: walks a tree and, for each regular file, opens it,
// reads 32 bytes and 5,001 bytes and closes it; nothing else. The time a
// scanner cannot go below on the same tree.
// Usage: floor DIR
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

long files = 0;

void Walk(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string path = dir + "/" + e->d_name;
    if (e->d_type == DT_DIR) {
      Walk(path);
    } else if (e->d_type == DT_REG) {
      int fd = open(path.c_str(), O_RDONLY | O_NOCTTY);
      if (fd < 0) continue;
      static char buf[5001];
      if (read(fd, buf, 32) > 0) {
        ssize_t n = read(fd, buf, sizeof(buf));
        (void)n;
      }
      close(fd);
      ++files;
    }
  }
  closedir(d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor DIR\n");
    return 1;
  }
  Walk(argv[1]);
  std::printf("%ld files\n", files);
  return 0;
}
