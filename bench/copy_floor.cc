// The floor under the run's file work beside the conversion: the input
// copied to a new file in the kernel (copy_file_range) and synced, as the
// backup at its cheapest.
//
//   copy_floor INPUT COPY
//
// Prints the nanoseconds taken.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: copy_floor INPUT COPY\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const int in = ::open(argv[1], O_RDONLY);
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) {
    std::perror("open");
    return 1;
  }
  for (;;) {
    const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (copied < 0) {
      std::perror("copy_file_range");
      return 1;
    }
    if (copied == 0) break;
  }
  if (::fsync(out) != 0 || ::close(out) != 0) {
    std::perror("fsync");
    return 1;
  }
  ::close(in);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  std::printf("%lld\n", static_cast<long long>(ns.count()));
  return 0;
}
