#include "chip/mrpc/SocketFile.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include "platform/runtime/Root.h"

namespace Microsemi::MRPC {
namespace {

constexpr mode_t directoryMode = 0755;
constexpr mode_t socketMode = 0775;

bool failWith(int error) {
  errno = error;
  return false;
}

bool isFileName(const Nubo::String& name) {
  constexpr std::string_view forbidden("/\0", 2);
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(forbidden) == Nubo::String::npos;
}

bool makeDirectory(const Nubo::String& path) {
  const auto make = [&] { return ::mkdir(path.c_str(), directoryMode) == 0 || errno == EEXIST; };
  if (make()) return true;
  const auto slash = path.rfind('/');
  return errno == ENOENT && slash != Nubo::String::npos && makeDirectory(path.substr(0, slash)) &&
         make();
}

/// `call` is ::bind or ::connect.
template <class Call>
bool callWithAddress(Call call, int fd, const Nubo::String& name) {
  if (!isFileName(name)) return failWith(EINVAL);
  const auto path = SocketFile::path(name);
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  // Cut short, the path would name some other file.
  if (path.size() >= sizeof(address.sun_path)) return failWith(ENAMETOOLONG);
  path.copy(address.sun_path, path.size());
  const auto* generic = reinterpret_cast<const sockaddr*>(&address);
  return TEMP_FAILURE_RETRY(call(fd, generic, sizeof(address))) == 0;
}

}  // namespace

Nubo::String SocketFile::baseDir() { return Nubo::underRoot("/var/run/switchtec"); }

Nubo::String SocketFile::path(const Nubo::String& name) { return baseDir() + '/' + name; }

bool SocketFile::makeBaseDir() { return makeDirectory(baseDir()); }

bool SocketFile::bind(int fd, const Nubo::String& name) {
  // Whoever can write to the file can flash firmware. Linux creates it with the mode of the
  // socket, less the umask.
  return ::fchmod(fd, socketMode) == 0 && callWithAddress(::bind, fd, name);
}

bool SocketFile::connect(int fd, const Nubo::String& name) {
  return callWithAddress(::connect, fd, name);
}

bool SocketFile::unlink(const Nubo::String& name) {
  if (!isFileName(name)) return failWith(EINVAL);
  return ::unlink(path(name).c_str()) == 0 || errno == ENOENT;
}

SocketFile::SocketFile(const Nubo::String& name) : file_(path(name)) {
  file_.descriptorIs(::open(file_.name().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

bool SocketFile::isInPlace() const {
  struct stat held {};
  struct stat named {};
  return ::fstat(file_.descriptor(), &held) == 0 && ::lstat(file_.name().c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace Microsemi::MRPC
