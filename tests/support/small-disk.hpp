// small-disk.hpp - a folder on a nearly full 64 KiB file system, for what a program does when the
// disk fills: a tmpfs mounted for the test (so root only; mounted() is false otherwise, and the
// test skips), with only `room` bytes (whole 4 KiB pages) left.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace equ::test {

class SmallDisk {
 public:
  explicit SmallDisk(std::int64_t room) {
    path_ = std::filesystem::temp_directory_path() / ("small-disk-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(path_);
    if (::geteuid() != 0 || ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") != 0) return;
    mounted_ = true;
    std::ofstream(path_ / "filler", std::ios::binary) << std::string(static_cast<std::size_t>((64 << 10) - room), '\0');
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  bool mounted() const { return mounted_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

}  // namespace equ::test
