// The two datagrams of a switch's socket, in host byte order. The service and each client own one
// pair and reuse it for every request.
//
// A transfer succeeds only with a whole datagram; when it fails, `errno` says why.
#pragma once

#include <array>

#include "chip/mrpc/Command.h"
#include "chip/mrpc/Completion.h"
#include "chip/mrpc/Regs.h"

namespace Microsemi::MRPC {

struct ReqMsg {
  Command command;
  std::array<U8, Regs::bufferSize> data;
};
static_assert(sizeof(ReqMsg) == 1028);

struct CplMsg {
  Status status;
  U32 result;
  std::array<U8, Regs::bufferSize> data;
};
static_assert(sizeof(CplMsg) == 1032);

class IOBuf : public Nubo::Node {
 public:
  class Request {
   public:
    explicit Request(const IOBuf* iobuf) : iobuf_(iobuf) {}

    Command command() const { return msg_.command; }
    void commandIs(Command command) { msg_.command = command; }
    void dataDel() { msg_.data = {}; }

    bool svcRecv(int fd);
    void svcWriteInput(Regs& regs) const;

    void clntWriteInput(const void* source, U32 offset, U32 size);
    bool clntSend(int fd) const;

   private:
    const IOBuf* iobuf_;
    ReqMsg msg_{};
  };

  class Completion {
   public:
    explicit Completion(const IOBuf* iobuf) : iobuf_(iobuf) {}

    Status status() const { return msg_.status; }
    void statusIs(Status status) { msg_.status = status; }
    U32 result() const { return msg_.result; }
    void resultIs(U32 result) { msg_.result = result; }
    void dataDel() { msg_.data = {}; }

    void svcReadOutput(const Regs& regs);
    bool svcSend(int fd) const;

    bool clntRecv(int fd);
    void clntReadOutput(void* destination, U32 offset, U32 size) const;

   private:
    const IOBuf* iobuf_;
    CplMsg msg_{};
  };

  explicit IOBuf(Nubo::String name) : name_(std::move(name)) {}

  const Nubo::String& name() const { return name_; }
  Request& req() { return req_; }
  Completion& cpl() { return cpl_; }

 private:
  Nubo::String name_;
  Request req_{this};
  Completion cpl_{this};
};

}  // namespace Microsemi::MRPC
