/*
 * Encodes the requests of the LTSSM monitor and decodes the replies of status, freeze and log
 * dump, the three that return data. All requests share one MRPC command, so each writeInput begins
 * with an LTMonCommand value that selects the operation, followed by the port. A log dump checks
 * its range on construction, and its parseOutput relies on that check when it numbers the entries.
 * The factories at the end only forward their arguments to the constructors.
 */
#include "chip/mrpc/commands/LtMon.h"

#include "chip/mrpc/Trace.h"
#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC {
namespace {

// Number of log entries that can be addressed, so the valid indexes are 0 to 255 and fit a U8.
constexpr int logCapacity = 256;

}  // namespace

void LTMonBasicConfigRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, LTMonCommand::LtMonBasicConfig, phyPortId_, wrap_, cntTick_, majorStateIgnore_,
              minorStateIgnore_);
}

void LTMonResetRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, LTMonCommand::LtMonReset, phyPortId_);
}

// The source and destination are major states alone; no minor state is sent.
void LTMonTriggerConfigRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, LTMonCommand::LtMonTriggerConfig, phyPortId_, trigCondId_, trigMode_,
              srcState_, dstState_);
}

void LTMonModeConfigRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, LTMonCommand::LtMonModeConfig, phyPortId_, mode_);
}

void LTMonStatusRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, LTMonCommand::LtMonStatus, phyPortId_);
}

bool LTMonStatusRequest::parseOutput(const Regs& regs) {
  // Byte 0 is the rollover flag and byte 1 the log number, so a reply of 01 20 (hex) gives true
  // and 32.
  const auto reply = OutputReader(regs).next<2>();
  output_ = {.rollover = reply.at<0, bool>(), .logNum = reply.at<1>()};
  return true;
}

void LTMonFreezeRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, LTMonCommand::LtMonFreeze, phyPortId_, action_, majorStateIgnore_,
              minorStateIgnore_);
}

bool LTMonFreezeRequest::parseOutput(const Regs& regs) {
  // The 16-bit minor mask starts at offset 1, straight after the major byte. The block is
  // therefore 3 bytes long, without padding.
  const auto reply = OutputReader(regs).next<3>();
  output_ = lTMonFreezeOutputFactory();
  output_->majorStateIgnoreIs(reply.at<0>());
  output_->minorStateIgnoreIs(reply.at<1, U16>());
  return true;
}

LTMonLogDumpRequest::LTMonLogDumpRequest(U8 phyPortId, U8 dumpIdx, U8 dumpLen)
    : phyPortId_(phyPortId), dumpIdx_(dumpIdx), dumpLen_(dumpLen) {
  // The sum is computed as int, so it cannot wrap: 200 + 100 gives 300 and raises, where a U8
  // would give 44. An end of exactly 256 is allowed, as in 250 + 6, because the last index read is
  // then 255.
  if (dumpIdx + dumpLen > logCapacity) {
    throw Nubo::RangeException(
        fmt::format("dumpIdx {} + dumpLen {} > {} not allowed", dumpIdx, dumpLen, logCapacity));
  }
}

void LTMonLogDumpRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, LTMonCommand::LtMonLogDump, phyPortId_, dumpIdx_, dumpLen_);
}

bool LTMonLogDumpRequest::parseOutput(const Regs& regs) {
  TRACE(9, "{} dumpLen {}", regs.name(), dumpLen_);
  output_ = Nubo::make<LTMonLogDumpOutput>();
  OutputReader reader(regs);
  // The reply holds only the entries, in order and without indexes, so each index is rebuilt from
  // dumpIdx_. A dump of 6 from 250 fills 250 to 255. The constructor's check keeps the cast from
  // truncating, and i stops at dumpLen_, at most 255, before it could wrap.
  for (U8 i = 0; i < dumpLen_; ++i) {
    output_->logIs(static_cast<U8>(dumpIdx_ + i), reader.read<LTMonLog>());
  }
  return true;
}

// Sends nothing beyond the operation and the port. The outcome is read through
// LTMonRequest::result().
void LTMonPermissionReleaseRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, LTMonCommand::LtMonRelease, phyPortId_);
}

Nubo::Ptr<LTMonRequest> lTMonRequestFactory() { return Nubo::make<LTMonRequest>(); }

Nubo::Ptr<LTMonBasicConfigRequest> lTMonBasicConfigRequestFactory(U8 phyPortId, bool wrap,
                                                                  U8 cntTick, bool majorStateIgnore,
                                                                  U16 minorStateIgnore) {
  return Nubo::make<LTMonBasicConfigRequest>(phyPortId, wrap, cntTick, majorStateIgnore,
                                             minorStateIgnore);
}

Nubo::Ptr<LTMonResetRequest> lTMonResetRequestFactory(U8 phyPortId) {
  return Nubo::make<LTMonResetRequest>(phyPortId);
}

Nubo::Ptr<LTMonTriggerConfigRequest> lTMonTriggerConfigRequestFactory(U8 phyPortId, U8 trigCondId,
                                                                      U8 trigMode,
                                                                      LTSSM::MajorState srcState,
                                                                      LTSSM::MajorState dstState) {
  return Nubo::make<LTMonTriggerConfigRequest>(phyPortId, trigCondId, trigMode, srcState, dstState);
}

Nubo::Ptr<LTMonModeConfigRequest> lTMonModeConfigRequestFactory(U8 phyPortId, LTMonMode mode) {
  return Nubo::make<LTMonModeConfigRequest>(phyPortId, mode);
}

Nubo::Ptr<LTMonStatusRequest> lTMonStatusRequestFactory(U8 phyPortId) {
  return Nubo::make<LTMonStatusRequest>(phyPortId);
}

Nubo::Ptr<LTMonFreezeRequest> lTMonFreezeRequestFactory(U8 phyPortId, LTMonFreezeAction action,
                                                        U8 majorStateIgnore, U16 minorStateIgnore) {
  return Nubo::make<LTMonFreezeRequest>(phyPortId, action, majorStateIgnore, minorStateIgnore);
}

Nubo::Ptr<LTMonFreezeOutput> lTMonFreezeOutputFactory() { return Nubo::make<LTMonFreezeOutput>(); }

// A range that ends past the log raises here, from the constructor, so the caller never gets such
// a request.
Nubo::Ptr<LTMonLogDumpRequest> lTMonLogDumpRequestFactory(U8 phyPortId, U8 dumpIdx, U8 dumpLen) {
  return Nubo::make<LTMonLogDumpRequest>(phyPortId, dumpIdx, dumpLen);
}

Nubo::Ptr<LTMonPermissionReleaseRequest> lTMonPermissionReleaseRequestFactory(U8 phyPortId) {
  return Nubo::make<LTMonPermissionReleaseRequest>(phyPortId);
}

}  // namespace Microsemi::MRPC
