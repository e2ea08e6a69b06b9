#include "chip/mrpc/commands/Equalisation.h"

namespace Microsemi::MRPC {

void SerDesEqRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, subCmd_, phyPortId_);
}

Nubo::Ptr<SerDesRxTxPresetHintSetRequest> serDesRxTxPresetHintSetRequestFactory(
    U8 phyPortId, SerDesRxTxPreset setting) {
  return Nubo::make<SerDesRxTxPresetHintSetRequest>(phyPortId, setting);
}

Nubo::Ptr<SerDesRxTxPresetHintGetStatusRequest> serDesRxTxPresetHintGetStatusRequestFactory(
    U8 phyPortId) {
  return Nubo::make<SerDesRxTxPresetHintGetStatusRequest>(phyPortId);
}

Nubo::Ptr<SerDesLocalTxFsLfSetRequest> serDesLocalTxFsLfSetRequestFactory(
    U8 phyPortId, LocalTxFsLfSetting setting) {
  return Nubo::make<SerDesLocalTxFsLfSetRequest>(phyPortId, setting);
}

Nubo::Ptr<SerDesLocalTxFsLfGetStatusRequest> serDesLocalTxFsLfGetStatusRequestFactory(
    U8 phyPortId) {
  return Nubo::make<SerDesLocalTxFsLfGetStatusRequest>(phyPortId);
}

Nubo::Ptr<SerDesLocalTxCoefSetRequest> serDesLocalTxCoefSetRequestFactory(
    U8 phyPortId, SerDesLocalTxCoefficient setting) {
  return Nubo::make<SerDesLocalTxCoefSetRequest>(phyPortId, setting);
}

Nubo::Ptr<SerDesLocalTxCoefGetStatusRequest> serDesLocalTxCoefGetStatusRequestFactory(
    U8 phyPortId) {
  return Nubo::make<SerDesLocalTxCoefGetStatusRequest>(phyPortId);
}

Nubo::Ptr<SerDesFarEndTxPresetSetRequest> serDesFarEndTxPresetSetRequestFactory(
    U8 phyPortId, SerDesFarEndTxPreset setting) {
  return Nubo::make<SerDesFarEndTxPresetSetRequest>(phyPortId, setting);
}

Nubo::Ptr<SerDesFarEndTxPresetGetStatusRequest> serDesFarEndTxPresetGetStatusRequestFactory(
    U8 phyPortId) {
  return Nubo::make<SerDesFarEndTxPresetGetStatusRequest>(phyPortId);
}

}  // namespace Microsemi::MRPC
