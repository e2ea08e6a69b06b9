// Another program on a switch's socket. It never blocks, and does not mind being cut off.
#pragma once

#include <sys/socket.h>

#include "chip/mrpc/SocketFile.h"
#include "sim/Switch.h"

namespace Faults {

class Client {
 public:
  using Bytes = std::vector<U8>;
  static constexpr std::size_t requestSize = 1028;

  explicit Client(const Sim::Switch& chip) {
    socket_->descriptorIs(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    Microsemi::MRPC::SocketFile::connect(socket_->descriptor(),
                                         fmt::format("{}", chip.managementEndpoint()));
  }

  /// Sends `start`, cut or filled with zeros to `size` bytes.
  void send(Bytes start, std::size_t size = requestSize) const {
    start.resize(size);
    ::send(socket_->descriptor(), start.data(), start.size(), MSG_NOSIGNAL);
  }

  /// The first `count` bytes of the next answer; none when there is no answer.
  Bytes receive(std::size_t count) const {
    Bytes answer(count);
    answer.resize(std::max<ssize_t>(::recv(socket_->descriptor(), answer.data(), count, 0), 0));
    return answer;
  }

 private:
  Nubo::Ptr<Oxel::FileDescriptor> socket_ = Oxel::fileDescriptorFactory("client");
};

}  // namespace Faults
