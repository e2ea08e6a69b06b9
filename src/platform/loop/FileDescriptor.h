// An open descriptor that the event loop watches. The object owns the descriptor and closes it.
#pragma once

#include "platform/runtime/Publisher.h"

namespace Oxel {

class FileDescriptor : public Nubo::Node {
 public:
  explicit FileDescriptor(Nubo::String name);
  ~FileDescriptor() override;

  const Nubo::String& name() const { return name_; }

  /// -1 when there is none.
  int descriptor() const { return descriptor_; }
  void descriptorIs(int descriptor);
  void close() { descriptorIs(-1); }

  /// On from the start.
  bool notifyOnReadable() const { return notifyOnReadable_; }
  void notifyOnReadableIs(bool notify) { notifyOnReadable_ = notify; }

  /// Published, with the descriptor, on every pass of the loop in which a read would not block:
  /// also at the end of the file, and after a hang-up or an error.
  const Nubo::Publisher<int>& readable() const { return readable_; }

 private:
  Nubo::String name_;
  int descriptor_ = -1;
  bool notifyOnReadable_ = true;
  Nubo::Publisher<int> readable_{this};
};

Nubo::Ptr<FileDescriptor> fileDescriptorFactory(const Nubo::String& name);

}  // namespace Oxel
