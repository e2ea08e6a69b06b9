#include "agent/Console.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <optional>

#include "platform/trace/Trace.h"

namespace Tarnwell::Console {
namespace {

const Oxel::TraceHandle traceHandle{"Tarnwell::Console"};

constexpr std::size_t readSize = 255;

std::optional<speed_t> speedOf(U32 baud) {
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return std::nullopt;
  }
}

/// Traces a step that failed, and returns false.
template <class... Args>
bool failed(fmt::format_string<const Args&...> format, const Args&... arguments) {
  TRACE(9, format, arguments...);
  return false;
}

bool hasHungUp(int fd) {
  pollfd polled{.fd = fd, .events = 0, .revents = 0};  // Hang-ups and errors come unasked.
  return ::poll(&polled, 1, 0) > 0;
}

}  // namespace

ConsoleLogSm::ConsoleLogSm(Nubo::Ptr<Oxel::FileDescriptor> fileDesc)
    : fileDesc_(std::move(fileDesc)),
      readable_(fileDesc_->readable().subscriberAdd(this, &ConsoleLogSm::read)) {}

Nubo::Ptr<ConsoleLogSm> ConsoleLogSm::open(const Nubo::String& name, const Nubo::String& path,
                                           U32 baud) {
  TRACE(9, "name {} path {} baud {}", name, path, baud);
  if (baud == 0 || path.empty()) return nullptr;

  // The hang-up of a controlling terminal would end the process. And a blocking one would stop it:
  // in the open, for want of a carrier, or in a read, when another reader has taken the line.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    TRACE(9, "open({}): {}", path, Nubo::errorText());
    return nullptr;
  }
  const auto fileDesc = Oxel::fileDescriptorFactory(name);
  fileDesc->descriptorIs(fd);
  return tcsetup(fd, baud) ? ConsoleLogSmIs(fileDesc) : nullptr;
}

bool ConsoleLogSm::tcsetup(int fd, U32 baud) {
  using Nubo::errorText;
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return failed("tcgetattr: {}", errorText());
  const auto speed = speedOf(baud);
  if (!speed) return failed("{}: not a supported terminal speed", baud);
  if (::cfsetospeed(&settings, *speed) != 0)
    return failed("cfsetospeed({}): {}", *speed, errorText());
  if (::cfsetispeed(&settings, *speed) != 0)
    return failed("cfsetispeed({}): {}", *speed, errorText());
  settings.c_iflag |= IGNCR | ICRNL;
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (::tcsetattr(fd, TCSANOW, &settings) != 0) return failed("tcsetattr: {}", errorText());
  return true;
}

void ConsoleLogSm::read() {
  std::array<char, readSize> buffer{};
  const auto count = ::read(fd(), buffer.data(), buffer.size());
  if (count < 0) {
    TRACE(9, "{} read({}, {}): {}", name(), fd(), readSize, Nubo::errorText());
  } else {
    std::string_view text(buffer.data(), static_cast<std::size_t>(count));
    if (text.ends_with('\n')) text.remove_suffix(1);
    TRACE(9, "{} < '{}'", name(), text);
  }

  // A terminal that has hung up stays readable for ever.
  if (count <= 0 && hasHungUp(fd())) {
    TRACE(9, "{} has hung up", name());
    close();
  }
}

void ConsoleLogSm::close() {
  if (!fileDesc_) return;
  readable_.reset();
  fileDesc_->close();
  fileDesc_ = nullptr;
}

ConsoleConfigSm::ConsoleConfigSm(Nubo::Ptr<const Hardware::Microsemi::ConsoleConfig> consoleConfig)
    : consoleConfig_(std::move(consoleConfig)) {
  const auto handler = &ConsoleConfigSm::handleConsoleConfig;
  pathChanged_ = consoleConfig_->pathChanged().subscriberAdd(this, handler);
  baudChanged_ = consoleConfig_->baudChanged().subscriberAdd(this, handler);
  handleConsoleConfig();
}

void ConsoleConfigSm::handleConsoleConfig() {
  consoleLogSm_ =
      ConsoleLogSm::open(consoleConfig_->name(), consoleConfig_->path(), consoleConfig_->baud());
}

}  // namespace Tarnwell::Console
