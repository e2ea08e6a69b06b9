// The base of the views of the NTB window (see NtbCfg.h).
#pragma once

#include <memory>

#include "chip/types/Ids.h"
#include "chip/types/RegisterView.h"

namespace Microsemi::NTB {

class NtbCfg;

class NtRegsBase : public Chip::RegisterView {
 public:
  const Nubo::String& name() const { return name_; }

  /// Null for an NtInfo that has been detached from its NtbCfg, or has outlived it.
  Nubo::Ptr<NtbCfg> ntbCfg() const;

  /// Traces the registers at level 0, a field on each line, whatever the switch has put in them.
  /// `raw` adds each register as a whole, and `all` the entries and windows that are not in use.
  /// The third flag has no effect.
  virtual void show(bool raw, bool all, bool) const = 0;
  void show() const { show(false, false, false); }

  CHIP_REG_ARRAY_RW(reg8, U32, 0, 1, U8);
  CHIP_REG_ARRAY_RW(reg16, U32, 0, 1, U16);
  CHIP_REG_ARRAY_RW(reg32, U32, 0, 1, U32);
  CHIP_REG_ARRAY_RW(reg64, U32, 0, 1, U64);

 protected:
  NtRegsBase(const NtbCfg& ntbCfg, std::string_view block, U32 base);

 private:
  friend class NtbCfg;

  Nubo::String name_;
  std::weak_ptr<NtbCfg> ntbCfg_;
};

/// A view of one partition's registers. It keeps its NtbCfg alive.
class PartView : public NtRegsBase {
 public:
  ~PartView() override;

  PartId partId() const { return partId_; }

 protected:
  PartView(const Nubo::Ptr<NtbCfg>& ntbCfg, PartId partId, std::string_view block, U32 base);

 private:
  Nubo::Ptr<NtbCfg> keptAlive_;
  PartId partId_;
};

/// Stands for a partition's doorbell and message registers, of which none is modelled.
class DbMsg : public PartView {
 public:
  DbMsg(const Nubo::Ptr<NtbCfg>& ntbCfg, PartId partId) : PartView(ntbCfg, partId, "dbMsg", 0) {}

  using NtRegsBase::show;
  void show(bool /*raw*/, bool /*all*/, bool /*unused*/) const override {}
};

}  // namespace Microsemi::NTB
