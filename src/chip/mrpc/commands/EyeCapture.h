// The command that reads how the receivers of a port's lanes have equalised.
#pragma once

#include "chip/mrpc/commands/LinkStat.h"

namespace Microsemi::MRPC {

struct EyeCaptureData {
  U8 portLaneId = 0;
  S8 dpFfeB = 0;
  S16 dfeCoef0 = 0;
  S16 dfeCoef1 = 0;
  S16 dfeCoef2 = 0;
  S16 dfeCoef3 = 0;  // The switch reports neither this nor the next.
  S16 dfeCoef4 = 0;
  U8 gain = 0;
  U8 targetAmp = 0;
  U8 adcMapScale = 0;
  LinkPcieGen rate = LinkPcieGen::PcieGenUndefined;
  NUBO_RECORD(EyeCaptureData, portLaneId, dpFfeB, dfeCoef0, dfeCoef1, dfeCoef2, dfeCoef3, dfeCoef4,
              gain, targetAmp, adcMapScale, rate);
};

class EyeCaptureOutput : public Nubo::Node {
 public:
  NUBO_CREATOR(EyeCaptureOutput);
  MRPC_RECORDS(U8, EyeCaptureData, eyeCapture, &EyeCaptureData::portLaneId);
};

/// The output has room for 8 lanes, and is rejected for more.
class EyeCaptureRequest : public Request {
 public:
  EyeCaptureRequest(U8 phyPortId, U8 portLaneId, U8 laneAmount)
      : Request(Command::MRPC_DIAG_PORT_EYE),
        phyPortId_(phyPortId),
        portLaneId_(portLaneId),
        laneAmount_(laneAmount) {}
  NUBO_CREATOR(EyeCaptureRequest);

  MRPC_FIELD(U8, phyPortId);
  /// The first lane.
  MRPC_FIELD(U8, portLaneId);
  MRPC_FIELD(U8, laneAmount);
  MRPC_FIELD(Nubo::Ptr<EyeCaptureOutput>, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

Nubo::Ptr<EyeCaptureRequest> eyeCaptureRequestFactory(U8 phyPortId, U8 portLaneId, U8 laneAmount);

}  // namespace Microsemi::MRPC
