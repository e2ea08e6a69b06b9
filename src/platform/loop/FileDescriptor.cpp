#include "platform/loop/FileDescriptor.h"

#include <unistd.h>

#include "platform/loop/ActivityManager.h"

namespace Oxel {

FileDescriptor::FileDescriptor(Nubo::String name) : name_(std::move(name)) {
  activityManager().descriptors_.push_back(this);
}

FileDescriptor::~FileDescriptor() {
  close();
  std::erase(activityManager().descriptors_, this);
}

void FileDescriptor::descriptorIs(int descriptor) {
  const int old = std::exchange(descriptor_, descriptor);
  if (old >= 0 && old != descriptor) ::close(old);
}

Nubo::Ptr<FileDescriptor> fileDescriptorFactory(const Nubo::String& name) {
  return Nubo::make<FileDescriptor>(name);
}

}  // namespace Oxel
