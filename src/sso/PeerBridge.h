// The bridges of the peer's partition, reached through the switch's global address space. While
// they are acquired, the peer cannot reach its devices and this supervisor can; release puts back
// what acquire changed. The device map owns them.
#pragma once

#include "chip/pci/ACS.h"
#include "chip/pci/AER.h"
#include "chip/pci/Express.h"
#include "sso/PeerDomain.h"

namespace Tarnwell::SSO {

class PeerDomain::PeerBridge : public Nubo::Node {
 public:
  const Nubo::String& name() const { return name_; }

  /// Logs why it failed. What it had written by then stays until release.
  virtual bool acquire() = 0;
  /// Harmless without an acquire before it, and puts back no value that was read while the bridge
  /// did not answer.
  virtual void release() = 0;

  /// Traces and clears the error status; `verbose` also traces a status of 0.
  void aerCheck(bool verbose);

 protected:
  PeerBridge(Nubo::String name, const Nubo::Ptr<Pci::Header>& hdr);

  /// Changes that one bit of the register, which holds `command`. Returns whether it took.
  bool setBusMaster(Pci::Header& hdr, Pci::Header::Command command, bool busMaster) const;
  /// Logs `reason` and returns false.
  bool fail(const Nubo::String& reason) const;

 private:
  Nubo::String name_;
  Nubo::Ptr<Pci::Cap::AER> capAER_;
};

/// The upstream port. Without bus numbers and bus mastering it cuts the peer off from its devices.
class PeerDomain::USP : public PeerBridge {
 public:
  USP(Nubo::String name, const Nubo::Ptr<Pci::Hdr::Type1>& hdr);

  bool acquire() override;
  void release() override;

 private:
  bool clearBusNumbers();

  Nubo::Ptr<Pci::Hdr::Type1> hdr_;
  Pci::Header::Command savedCmd_{0};
  U32 savedReg18_ = 0;
};

/// The virtual endpoint. Accesses through the window leave it, so it must be a bus master.
class PeerDomain::VEP : public PeerBridge {
 public:
  VEP(Nubo::String name, const Nubo::Ptr<Pci::Hdr::Type0>& hdr);

  bool acquire() override;
  void release() override;

 private:
  Nubo::Ptr<Pci::Hdr::Type0> hdr_;
  Pci::Header::Command savedCmd_{0xFFFF};
};

/// The downstream port above a device. It must not redirect the device's completions upstream.
class PeerDomain::DSP : public PeerBridge {
 public:
  DSP(Nubo::String name, Nubo::String brName, Nubo::String ntdName,
      const Nubo::Ptr<Pci::Hdr::Type1>& hdr);

  const Nubo::String& brName() const { return brName_; }

  bool acquire() override;
  void release() override;

 private:
  bool clearCompletionRedirect();
  bool checkLink() const;

  Nubo::String brName_;
  Nubo::String ntdName_;
  Nubo::Ptr<Pci::Cap::Express> capExp_;
  Nubo::Ptr<Pci::Cap::ACS> capACS_;
  Pci::Cap::ACS::Ctl savedAcsCtl_{0};
};

}  // namespace Tarnwell::SSO
