// The commands that tune the link equalisation of a port: for each of four settings, one that sets
// it and one that reads it back.
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Codec.h"
#include "chip/mrpc/commands/Members.h"
#include "platform/runtime/Record.h"

namespace Microsemi::MRPC {

NUBO_ENUM(SerDesEqControlCommand, U8, (SerDesRxTxPresetHintSet, 1),
          (SerDesRxTxPresetHintGetStatus, 2), (SerDesLocalTxFsLfSet, 3),
          (SerDesLocalTxFsLfGetStatus, 4), (SerDesLocalTxCoefSet, 5),
          (SerDesLocalTxCoefGetStatus, 6), (SerDesFarEndTxPresetSet, 7),
          (SerDesFarEndTxPresetGetStatus, 8));

// A setting travels as its fields in this order, one byte each.

struct SerDesRxTxPreset {
  U3 uspRxPresetHint;
  U3 uspTxPreset;
  U3 dspRxPresetHint;
  U3 dspTxPreset;
  NUBO_RECORD(SerDesRxTxPreset, uspRxPresetHint, uspTxPreset, dspRxPresetHint, dspTxPreset);
};

/// Full swing and low frequency.
struct LocalTxFsLfSetting {
  U6 fs;
  U6 lf;
  NUBO_RECORD(LocalTxFsLfSetting, fs, lf);
};

struct SerDesLocalTxCoefficient {
  bool enable = false;
  U6 c0;
  U6 c1;
  U6 c2;
  NUBO_RECORD(SerDesLocalTxCoefficient, enable, c0, c1, c2);
};

struct SerDesFarEndTxPreset {
  bool enable = false;
  U4 preset;
  NUBO_RECORD(SerDesFarEndTxPreset, enable, preset);
};

class SerDesEqRequest : public Request {
 public:
  MRPC_FIELD(SerDesEqControlCommand, subCmd);
  MRPC_FIELD(U8, phyPortId);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  SerDesEqRequest(SerDesEqControlCommand subCmd, U8 phyPortId)
      : Request(Command::MRPC_SRDS_EQ_CTL), subCmd_(subCmd), phyPortId_(phyPortId) {}
};

template <SerDesEqControlCommand SubCmd, class Setting>
class SerDesEqSetRequest : public SerDesEqRequest {
 public:
  SerDesEqSetRequest(U8 phyPortId, Setting setting)
      : SerDesEqRequest(SubCmd, phyPortId), setting_(setting) {}

  MRPC_FIELD(Setting, setting);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override {
    InputWriter writer(*regs);
    writer.write(subCmd(), phyPortId());
    Nubo::visitFields(setting_,
                      [&](auto /*separator*/, auto /*name*/, auto field) { writer.write(field); });
  }
};

template <SerDesEqControlCommand SubCmd, class Setting>
class SerDesEqGetStatusRequest : public SerDesEqRequest {
 public:
  explicit SerDesEqGetStatusRequest(U8 phyPortId) : SerDesEqRequest(SubCmd, phyPortId) {}

  MRPC_FIELD(Setting, output);

 protected:
  bool parseOutput(const Regs& regs) override {
    OutputReader reader(regs);
    Setting setting;
    Nubo::visitFields(setting, [&]<class T>(auto /*separator*/, auto /*name*/, T& field) {
      field = reader.read<T>();
    });
    output_ = setting;
    return true;
  }
};

class SerDesRxTxPresetHintSetRequest
    : public SerDesEqSetRequest<SerDesEqControlCommand::SerDesRxTxPresetHintSet, SerDesRxTxPreset> {
 public:
  using SerDesEqSetRequest::SerDesEqSetRequest;
  NUBO_CREATOR(SerDesRxTxPresetHintSetRequest);
};

class SerDesRxTxPresetHintGetStatusRequest
    : public SerDesEqGetStatusRequest<SerDesEqControlCommand::SerDesRxTxPresetHintGetStatus,
                                      SerDesRxTxPreset> {
 public:
  using SerDesEqGetStatusRequest::SerDesEqGetStatusRequest;
  NUBO_CREATOR(SerDesRxTxPresetHintGetStatusRequest);
};

class SerDesLocalTxFsLfSetRequest
    : public SerDesEqSetRequest<SerDesEqControlCommand::SerDesLocalTxFsLfSet, LocalTxFsLfSetting> {
 public:
  using SerDesEqSetRequest::SerDesEqSetRequest;
  NUBO_CREATOR(SerDesLocalTxFsLfSetRequest);
};

class SerDesLocalTxFsLfGetStatusRequest
    : public SerDesEqGetStatusRequest<SerDesEqControlCommand::SerDesLocalTxFsLfGetStatus,
                                      LocalTxFsLfSetting> {
 public:
  using SerDesEqGetStatusRequest::SerDesEqGetStatusRequest;
  NUBO_CREATOR(SerDesLocalTxFsLfGetStatusRequest);
};

class SerDesLocalTxCoefSetRequest
    : public SerDesEqSetRequest<SerDesEqControlCommand::SerDesLocalTxCoefSet,
                                SerDesLocalTxCoefficient> {
 public:
  using SerDesEqSetRequest::SerDesEqSetRequest;
  NUBO_CREATOR(SerDesLocalTxCoefSetRequest);
};

class SerDesLocalTxCoefGetStatusRequest
    : public SerDesEqGetStatusRequest<SerDesEqControlCommand::SerDesLocalTxCoefGetStatus,
                                      SerDesLocalTxCoefficient> {
 public:
  using SerDesEqGetStatusRequest::SerDesEqGetStatusRequest;
  NUBO_CREATOR(SerDesLocalTxCoefGetStatusRequest);
};

class SerDesFarEndTxPresetSetRequest
    : public SerDesEqSetRequest<SerDesEqControlCommand::SerDesFarEndTxPresetSet,
                                SerDesFarEndTxPreset> {
 public:
  using SerDesEqSetRequest::SerDesEqSetRequest;
  NUBO_CREATOR(SerDesFarEndTxPresetSetRequest);
};

class SerDesFarEndTxPresetGetStatusRequest
    : public SerDesEqGetStatusRequest<SerDesEqControlCommand::SerDesFarEndTxPresetGetStatus,
                                      SerDesFarEndTxPreset> {
 public:
  using SerDesEqGetStatusRequest::SerDesEqGetStatusRequest;
  NUBO_CREATOR(SerDesFarEndTxPresetGetStatusRequest);
};

Nubo::Ptr<SerDesRxTxPresetHintSetRequest> serDesRxTxPresetHintSetRequestFactory(
    U8 phyPortId, SerDesRxTxPreset setting);
Nubo::Ptr<SerDesRxTxPresetHintGetStatusRequest> serDesRxTxPresetHintGetStatusRequestFactory(
    U8 phyPortId);
Nubo::Ptr<SerDesLocalTxFsLfSetRequest> serDesLocalTxFsLfSetRequestFactory(
    U8 phyPortId, LocalTxFsLfSetting setting);
Nubo::Ptr<SerDesLocalTxFsLfGetStatusRequest> serDesLocalTxFsLfGetStatusRequestFactory(U8 phyPortId);
Nubo::Ptr<SerDesLocalTxCoefSetRequest> serDesLocalTxCoefSetRequestFactory(
    U8 phyPortId, SerDesLocalTxCoefficient setting);
Nubo::Ptr<SerDesLocalTxCoefGetStatusRequest> serDesLocalTxCoefGetStatusRequestFactory(U8 phyPortId);
Nubo::Ptr<SerDesFarEndTxPresetSetRequest> serDesFarEndTxPresetSetRequestFactory(
    U8 phyPortId, SerDesFarEndTxPreset setting);
Nubo::Ptr<SerDesFarEndTxPresetGetStatusRequest> serDesFarEndTxPresetGetStatusRequestFactory(
    U8 phyPortId);

}  // namespace Microsemi::MRPC
