// A switch's socket in the file system: where it lies, how the two ends reach it, and whose it is.
// A name is that of one file in the socket directory; any other is refused with EINVAL.
#pragma once

#include "platform/loop/FileDescriptor.h"

namespace Microsemi::MRPC {

class SocketFile {
 public:
  static Nubo::String baseDir();
  static Nubo::String path(const Nubo::String& name);

  // When one of these fails, `errno` says why.
  static bool makeBaseDir();
  /// Others can never write to the file, whatever the umask.
  static bool bind(int fd, const Nubo::String& name);
  static bool connect(int fd, const Nubo::String& name);
  /// Succeeds also when there is no such file.
  static bool unlink(const Nubo::String& name);

  /// Stands for the file that has this name now.
  explicit SocketFile(const Nubo::String& name);
  /// False once the file has been removed, or another has taken its place.
  bool isInPlace() const;

 private:
  Oxel::FileDescriptor file_;  // Held open, so that no other file can get its inode number.
};

}  // namespace Microsemi::MRPC
