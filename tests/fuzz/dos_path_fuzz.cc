// Fuzzes the DOS path resolver over a small real tree. It only looks (lstat, readdir); any
// path gives a result without a crash, a bad name is always refused, and a resolved path is
// never empty.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files/dos_fs.h"
#include "platform/files/dos_path.h"

namespace {
std::string g_root;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "cdonline-fuzz-XXXXXX").string();
  g_root = mkdtemp(pattern.data());
  // libFuzzer ends a run that found nothing with exit(), which runs this; after a crash the
  // tree stays, beside the input that caused it.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
  });
  for (const char* directory : {"MWORK", "mwork2", "Mwork2", "a/b/c", "a/B"}) {
    std::filesystem::create_directories(g_root + "/" + directory);
  }
  std::filesystem::create_symlink("loop", g_root + "/loop");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace cdonline;
  std::string path(reinterpret_cast<const char*>(data), size);
  if (path.find('\0') != std::string::npos) return 0;
  ResolvedPath resolved = ResolveDosPath(path, [](const char* name) -> const char* {
    return std::string_view(name) == "DOS_DRIVE_C" ? g_root.c_str() : nullptr;
  });
  bool named = resolved.dosCode == DosCode::kNone || resolved.dosCode == DosCode::kFileNotFound;
  if (HasBadNameCharacter(path) && resolved.dosCode != DosCode::kInvalidName) std::abort();
  if (named == resolved.hostPath.empty()) std::abort();
  return 0;
}
