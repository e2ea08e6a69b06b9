// The driver of a program that does not own the switch: it passes each request to the owner's
// service and completes it from the answer. A request is sent, and may fail, inside rqEnq.
//
// It never reconnects. Once the connection is lost, every request completes with FAULT.
#pragma once

#include "chip/mrpc/Driver.h"
#include "chip/mrpc/IOBuf.h"
#include "platform/loop/Clock.h"
#include "platform/loop/FileDescriptor.h"

namespace Microsemi::MRPC {

class Client : public Driver {
 public:
  /// The data of the two messages, as a request's buffers.
  class Regs : public MRPC::Regs {
   public:
    Regs(Nubo::String name, Nubo::Ptr<IOBuf> iobuf)
        : MRPC::Regs(std::move(name)), iobuf_(std::move(iobuf)) {}

    void writeInput(const void* source, U32 offset, U32 size) override;
    void readOutput(void* destination, U32 offset, U32 size) const override;

   private:
    Nubo::Ptr<IOBuf> iobuf_;
  };

  /// Connects to the service `name`. Null, after a trace, when it cannot.
  static Nubo::Ptr<Client> connect(const Nubo::String& name);

  /// `cfd` is connected already.
  Client(Nubo::String name, Nubo::Ptr<Oxel::FileDescriptor> cfd);
  NUBO_CREATOR(Client);
  ~Client() override;

  const Nubo::String& name() const { return name_; }
  const Nubo::Ptr<Oxel::FileDescriptor>& cfd() const { return cfd_; }
  /// The request whose answer is awaited; null when there is none.
  const Nubo::Ptr<Request>& pending() const { return pending_; }
  const Nubo::Ptr<IOBuf>& iobuf() const { return iobuf_; }
  const Nubo::Ptr<Regs>& regs() const { return regs_; }

  /// Closes the connection, and fails the requests that are pending or queued.
  void shutdown();

 private:
  void handleRq(U32 index) override;
  void sendReq();
  bool send(const Request& request);
  void recvCpl();
  Status readCpl(Request& request);
  void close();

  Nubo::String name_;
  Nubo::Ptr<Oxel::FileDescriptor> cfd_;
  Nubo::Ptr<Request> pending_;
  Nubo::Ptr<IOBuf> iobuf_ = Nubo::make<IOBuf>(name_);
  Nubo::Ptr<Regs> regs_ = Nubo::make<Regs>(name_, iobuf_);
  bool inSendReq_ = false;
  Nubo::Subscription cfdReadable_;
  Oxel::Timer nextPass_{this, &Client::sendReq};
};

Nubo::Ptr<Client> clientFactory(const Nubo::String& name,
                                const Nubo::Ptr<Oxel::FileDescriptor>& cfd);

}  // namespace Microsemi::MRPC
