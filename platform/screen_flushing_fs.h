// A file system that sends the screen's pending output before every open, so that what the
// run has announced ("Please wait...") shows while a pass over a file runs, however long it
// takes. Every other call goes straight through.
#pragma once

#include "platform/display.h"
#include "platform/dos_fs.h"

namespace cdonline {

class ScreenFlushingFileSystem : public DosFileSystem {
 public:
  ScreenFlushingFileSystem(DosFileSystem& files, Display& display)
      : files_(files), display_(display) {}

  OpenResult Open(std::string_view dosPath, FileAccess access) override {
    display_.Flush();
    return files_.Open(dosPath, access);
  }
  DosStatus Create(std::string_view dosPath) override { return files_.Create(dosPath); }
  DosStatus Close(FileHandle handle) override { return files_.Close(handle); }
  TransferResult ReadAt(FileHandle handle, std::int64_t offset,
                        std::span<std::uint8_t> bytes) override {
    return files_.ReadAt(handle, offset, bytes);
  }
  TransferResult WriteAt(FileHandle handle, std::int64_t offset,
                         std::span<const std::uint8_t> bytes) override {
    return files_.WriteAt(handle, offset, bytes);
  }
  LengthResult Length(FileHandle handle) override { return files_.Length(handle); }
  DosStatus Flush(FileHandle handle) override { return files_.Flush(handle); }
  LockResult LockDirectory(std::string_view dosPath) override {
    return files_.LockDirectory(dosPath);
  }
  void ReleaseLock(FileHandle lock) override { files_.ReleaseLock(lock); }

 private:
  DosFileSystem& files_;
  Display& display_;
};

}  // namespace cdonline
