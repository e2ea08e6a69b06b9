// The register dumps of the NTB views. They are made when something has gone wrong, so they take
// every checked field as a raw number: nothing that the switch reports may raise an error here.
#include "chip/ntb/NtbCfg.h"
#include "chip/ntb/Trace.h"

namespace Microsemi::NTB {
namespace {

using BarSetup = PartCtrl::BarSetup;

/// Writes the lines of one register or table entry.
class Dump {
 public:
  Dump(Nubo::String path, bool raw) : path_(std::move(path)), raw_(raw) {}

  /// The dump of a register below this one, which starts with its raw value if that is wanted.
  Dump reg(std::string_view name, auto value) const {
    if (raw_) hex(name, Nubo::toBits(value));
    return below(name);
  }
  Dump below(std::string_view name) const { return {fmt::format("{}.{}", path_, name), raw_}; }

  void word(std::string_view name, std::unsigned_integral auto value) const {
    if (raw_) field(name, fmt::format("{:#0{}x}", value, 2 + 2 * sizeof(value)));
  }

  const Dump& field(std::string_view name, const auto& value) const {
    TRACE(0, "{}.{} {}", path_, name, value);
    return *this;
  }
  const Dump& hex(std::string_view name, U64 value) const {
    return field(name, fmt::format("{:#x}", value));
  }
  const Dump& size(std::string_view name, U64 bytes) const {
    return field(name, fmt::format("{} kB", bytes / 1024));
  }
  const Dump& partId(std::string_view name, U64 bits) const {
    return bits == 0xFF ? field(name, PartId()) : field(name, bits);
  }

 private:
  Nubo::String path_;
  bool raw_;
};

Nubo::String indexed(std::string_view table, unsigned index) {
  return fmt::format("{}[{}]", table, index);
}

void showControl(const Dump& dump, const PartCtrl& block) {
  const auto status = block.status();
  dump.reg("status", status)
      .field("state", status.state())
      .partId("lockPartId", status.lockPartIdRaw())
      .partId("localPartId", status.localPartIdRaw());

  const auto op = block.op();
  dump.reg("op", op).field("code", op.code());

  const auto ctrl = block.ctrl();
  dump.reg("ctrl", ctrl)
      .field("idProtDisable", ctrl.idProtDisable())
      .field("reqNoSnoop", ctrl.reqNoSnoop())
      .field("addrTypeProc", ctrl.addrTypeProc());
}

void showTableInfo(const Dump& dump, const PartCtrl& block) {
  const auto bars = block.barSetupInfo();
  dump.reg("barSetupInfo", bars)
      .field("barSetupCount", bars.barSetupCount())
      .hex("barSetupOffset", bars.barSetupOffset());
  const auto barError = block.barSetupErrorInfo();
  dump.reg("barSetupErrorInfo", barError)
      .field("barSetupIdx", barError.barSetupIdx())
      .field("barSetupError", barError.barSetupError());

  const auto luts = block.lutTableInfo();
  dump.reg("lutTableInfo", luts)
      .field("lutTableCount", luts.lutTableCount())
      .hex("lutTableOffset", luts.lutTableOffset());
  const auto lutError = block.lutTableErrorInfo();
  dump.reg("lutTableErrorInfo", lutError)
      .field("lutTableIdx", lutError.lutTableIdxRaw())
      .field("lutTableError", lutError.lutTableError());

  const auto reqIds = block.reqIdTableInfo();
  dump.reg("reqIdTableInfo", reqIds)
      .field("reqIdTableCount", reqIds.reqIdTableCount())
      .hex("reqIdTableOffset", reqIds.reqIdTableOffset());
  const auto reqIdError = block.reqIdTableErrorInfo();
  dump.reg("reqIdTableErrorInfo", reqIdError)
      .field("reqIdTableIdx", reqIdError.reqIdTableIdxRaw())
      .field("reqIdTableError", reqIdError.reqIdTableError());
}

void showLutWindow(const Dump& dump, const BarSetup& entry) {
  dump.field("lutWinXlatPos", entry.lutWinXlatPosRaw())
      .field("lutWinCount", entry.lutWinCount())
      .field("lutWinLutBase", entry.lutWinLutBase());
  if (!BarSetup::XlatPos::accepts(static_cast<S64>(entry.lutWinXlatPosRaw()))) return;
  dump.size("lutWinXlatPos.frameSize", entry.lutWinXlatPos().frameSize())
      .size("lutWinCount.windowSize", entry.lutWinCount().windowSize(entry.lutWinXlatPos()));
}

void showDirWindow(const Dump& dump, const BarSetup& entry) {
  dump.field("dirWinXlatPos", entry.dirWinXlatPosRaw())
      .field("dirWinSize32", entry.dirWinSize32())
      .size("dirWinSize32.windowSize", entry.dirWinSize32().windowSize())
      .partId("dirWinDstPartId", entry.dirWinDstPartIdRaw())
      .hex("dirWinXlatBase.addr", entry.dirWinXlatBase().addr());
}

void showBar(const Dump& dump, const PartCtrl& block, Pci::BarNo bar, bool all) {
  const auto entry = block.barSetup(bar);
  if (!entry.valid() && !all) return;

  const auto setup = dump.below(indexed("barSetup", bar.value()));
  setup.word("dw0", entry.dw0);
  setup.word("dw1", entry.dw1);
  setup.word("qw2", entry.qw2);
  setup.field("valid", entry.valid())
      .field("barType", entry.barType())
      .field("prefetchable", entry.prefetchable())
      .field("dirWinEnable", entry.dirWinEnable())
      .field("lutWinEnable", entry.lutWinEnable());
  if (entry.lutWinEnable() || all) showLutWindow(setup, entry);
  if (entry.dirWinEnable() || all) showDirWindow(setup, entry);
}

void showBarExt(const Dump& dump, const PartCtrl& block, Pci::BarNo bar) {
  const auto entry = block.barSetup(bar);
  if (!entry.valid()) return;

  const auto ext = block.barSetupExt(bar);
  const auto setupExt = dump.below(indexed("barSetupExt", bar.value()));
  setupExt.word("dw0", ext.dw0());
  setupExt.field("dirWinSizeHi", ext.dirWinSizeHi())
      .size("dirWinSize64.windowSize", ext.dirWinSize64(entry.dirWinSize32()).windowSize());
}

void showReqIdTable(const Dump& dump, const PartCtrl& block, bool all) {
  for (unsigned row = 0; row <= PartCtrl::ReqIdTableIdx::max; ++row) {
    const auto entry = block.reqIdTable(PartCtrl::ReqIdTableIdx(row));
    if (!entry.enable() && !all) continue;
    dump.reg(indexed("reqIdTable", row), entry)
        .field("enable", entry.enable())
        .field("proxyFn", entry.proxyFn())
        .field("cplNoSnoop", entry.cplNoSnoop())
        .field("reqNoSnoop", entry.reqNoSnoop())
        .field("addrTypeProc", entry.addrTypeProc())
        .field("reqId", entry.reqId());
  }
}

void showLutTable(const Dump& dump, const PartCtrl& block, bool all) {
  for (unsigned row = 0; row <= PartCtrl::LutTableIdx::max; ++row) {
    const auto entry = block.lutTable(PartCtrl::LutTableIdx(row));
    if (!entry.enable() && !all) continue;
    dump.reg(indexed("lutTable", row), entry)
        .field("enable", entry.enable())
        .partId("dstPartId", entry.dstPartIdRaw())
        .hex("xlatBase.addr", entry.xlatBase().addr());
  }
}

}  // namespace

void NtInfo::show(bool raw, bool /*all*/, bool /*unused*/) const {
  const Dump dump(name(), raw);
  const auto count = partCount();
  const auto local = localPartIdRaw();
  const auto requester = requesterId();

  dump.word("partCount", count);
  dump.field("partCount", count);
  dump.word("localPartId", local);
  dump.partId("localPartId", local);
  dump.hex("epMap", epMap().value());
  dump.word("requesterId", requester.value());
  dump.field("requesterId", requester);
}

void PartCtrl::show(bool raw, bool all, bool /*unused*/) const {
  const Dump dump(name(), raw);
  showControl(dump, *this);
  showTableInfo(dump, *this);
  for (unsigned bar = 0; bar <= Pci::BarNo::max; ++bar) showBar(dump, *this, Pci::BarNo(bar), all);
  for (unsigned bar = 0; bar <= Pci::BarNo::max; ++bar) showBarExt(dump, *this, Pci::BarNo(bar));
  showReqIdTable(dump, *this, all);
  showLutTable(dump, *this, all);
}

}  // namespace Microsemi::NTB
