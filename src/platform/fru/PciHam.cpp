#include "platform/fru/PciHam.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/loop/FileDescriptor.h"
#include "platform/runtime/Root.h"

namespace Fru {
namespace {

std::function<Nubo::Ptr<HamImpl>(const PciWindow&)> windowProvider;

// Hardware registers need not be naturally aligned.
template <class T>
struct [[gnu::packed]] Cell {
  volatile T value;
};

class SysfsWindow : public HamImpl {
 public:
  explicit SysfsWindow(const PciWindow& window)
      : HamImpl(window.name, window.size), window_(window) {}

  ~SysfsWindow() override {
    if (mapping_ != MAP_FAILED) ::munmap(mapping_, mappedSize_);
  }

  void attributeIs(const Nubo::String& attribute, const Nubo::String& value) override {
    // The kernel refuses "enable" for a function that a driver has enabled already; if the device
    // really is off, its registers read all ones.
    Oxel::FileDescriptor file(attribute);
    file.descriptorIs(::open(path(attribute).c_str(), O_WRONLY | O_CLOEXEC));
    [[maybe_unused]] const auto written = ::write(file.descriptor(), value.data(), value.size());
  }

 private:
  Nubo::String path(const Nubo::String& file) const {
    return Nubo::underRoot(fmt::format("/sys/bus/pci/devices/{}/{}", window_.address, file));
  }

  Nubo::String attach() override {
    const auto resource = path(window_.resource);
    Oxel::FileDescriptor file(resource);
    file.descriptorIs(::open(resource.c_str(), O_RDWR | O_SYNC | O_CLOEXEC));
    struct stat status {};
    if (file.descriptor() < 0 || ::fstat(file.descriptor(), &status) != 0) {
      return fmt::format("{}: {}", resource, Nubo::errorText());
    }
    // An access to a mapped page beyond the end would be a bus error.
    if (S64{window_.offset} + window_.size > status.st_size) {
      return fmt::format("{} has only {:#x} bytes", resource, status.st_size);
    }

    const auto intoPage = window_.offset % static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    mappedSize_ = intoPage + window_.size;
    mapping_ = ::mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE, MAP_SHARED, file.descriptor(),
                      static_cast<off_t>(window_.offset - intoPage));
    if (mapping_ == MAP_FAILED) return fmt::format("mmap {}: {}", resource, Nubo::errorText());
    registers_ = static_cast<std::byte*>(mapping_) + intoPage;
    return {};
  }

  template <class T>
  Cell<T>& cell(U32 offset) {
    return *reinterpret_cast<Cell<T>*>(registers_ + offset);
  }

  U64 load(U32 offset, unsigned width) override {
    switch (width) {
      case 1: return cell<U8>(offset).value;
      case 2: return cell<U16>(offset).value;
      case 4: return cell<U32>(offset).value;
      default: return cell<U64>(offset).value;
    }
  }

  void store(U32 offset, unsigned width, U64 value) override {
    switch (width) {
      case 1: cell<U8>(offset).value = static_cast<U8>(value); break;
      case 2: cell<U16>(offset).value = static_cast<U16>(value); break;
      case 4: cell<U32>(offset).value = static_cast<U32>(value); break;
      default: cell<U64>(offset).value = value; break;
    }
  }

  PciWindow window_;
  void* mapping_ = MAP_FAILED;
  std::size_t mappedSize_ = 0;
  std::byte* registers_ = nullptr;
};

Nubo::Ptr<HamImpl> openWindow(const PciWindow& window) {
  if (windowProvider) return windowProvider(window);
  return Nubo::make<SysfsWindow>(window);
}

}  // namespace

PciHam::PciHam(const Nubo::String& name, U32 offset, U32 size, const Nubo::String& resource,
               const Nubo::String& /*pciDeviceName*/, const Nubo::String& /*driver*/,
               Inventory::PciAddress address, Inventory::PciId /*id*/, bool /*hotPlug*/)
    : Ham(openWindow({name, offset, size, resource, address})) {}

void windowProviderIs(std::function<Nubo::Ptr<HamImpl>(const PciWindow&)> provider) {
  windowProvider = std::move(provider);
}

}  // namespace Fru
