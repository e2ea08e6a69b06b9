// The commands that read and drive the switch's GPIO pins.
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Members.h"
#include "chip/types/GpioTypes.h"

namespace Microsemi::MRPC {

class OutputReader;

NUBO_ENUM(GpioCommand, U8, (GetPinDirectionConfig, 0), (GetPinPolarityConfig, 1), (GetPinValue, 2),
          (SetPinValue, 3), (EnableInterrupt, 4), (DisableInterrupt, 5), (ClearInterrupt, 6),
          (GetAllPinStatus, 7));

NUBO_ENUM(GpioResult, U32, (GpioSuccess, 0), (GpioInvalidParameter, 2),
          (GpioInvalidSubCommand, 0xFFF), (GpioTwiBusMutexTimeout, 0x5003),
          (GpioTwiMasterTransactionTimeoutAndBusRecoverySuccess, 0x5004),
          (GpioTwiMasterTransactionTimeoutAndBusRecoveryFail, 0x5005),
          (GpioFailedRecoveryAfterSlaveAddressSetFailure, 0x5102),
          (GpioMasterActivityDuringSlaveAddressSetAttempt, 0x5103),
          (GpioExpanderMutexTimeout, 0x5F00D));

class GpioRequest : public Request {
 public:
  MRPC_FIELD(GpioCommand, subCmd);
  GpioResult result() const { return GpioResult{completion()->result()}; }

 protected:
  explicit GpioRequest(GpioCommand subCmd) : Request(Command::MRPC_GPIO), subCmd_(subCmd) {}
};

/// A command for one pin. Its input starts with a head that names both, which the output repeats.
class GpioPinRequest : public GpioRequest {
 public:
  MRPC_FIELD(GPIO::PinId, pinId);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  GpioPinRequest(GpioCommand subCmd, GPIO::PinId pinId) : GpioRequest(subCmd), pinId_(pinId) {}

  bool parseOutput(const Regs& regs) override;
  bool readEcho(OutputReader& reader) const;
};

class GpioGetPinDirectionRequest : public GpioPinRequest {
 public:
  explicit GpioGetPinDirectionRequest(GPIO::PinId pinId)
      : GpioPinRequest(GpioCommand::GetPinDirectionConfig, pinId) {}
  NUBO_CREATOR(GpioGetPinDirectionRequest);

  MRPC_FIELD(GPIO::PinDirection, pinDirection);

 protected:
  bool parseOutput(const Regs& regs) override;
};

class GpioGetPinPolarityRequest : public GpioPinRequest {
 public:
  explicit GpioGetPinPolarityRequest(GPIO::PinId pinId)
      : GpioPinRequest(GpioCommand::GetPinPolarityConfig, pinId) {}
  NUBO_CREATOR(GpioGetPinPolarityRequest);

  MRPC_FIELD(GPIO::PinPolarity, pinPolarity);

 protected:
  bool parseOutput(const Regs& regs) override;
};

class GpioGetPinValueRequest : public GpioPinRequest {
 public:
  explicit GpioGetPinValueRequest(GPIO::PinId pinId)
      : GpioPinRequest(GpioCommand::GetPinValue, pinId) {}
  NUBO_CREATOR(GpioGetPinValueRequest);

  MRPC_FIELD(GPIO::PinValue, pinValue);

 protected:
  bool parseOutput(const Regs& regs) override;
};

class GpioSetPinValueRequest : public GpioPinRequest {
 public:
  GpioSetPinValueRequest(GPIO::PinId pinId, GPIO::PinValue pinValue)
      : GpioPinRequest(GpioCommand::SetPinValue, pinId), pinValue_(pinValue) {}
  NUBO_CREATOR(GpioSetPinValueRequest);

  MRPC_FIELD(GPIO::PinValue, pinValue);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  /// The one command for a pin that has no output.
  bool parseOutput(const Regs& /*regs*/) override { return true; }
};

class GpioEnableInterruptRequest : public GpioPinRequest {
 public:
  explicit GpioEnableInterruptRequest(GPIO::PinId pinId)
      : GpioPinRequest(GpioCommand::EnableInterrupt, pinId) {}
  NUBO_CREATOR(GpioEnableInterruptRequest);
};

class GpioDisableInterruptRequest : public GpioPinRequest {
 public:
  explicit GpioDisableInterruptRequest(GPIO::PinId pinId)
      : GpioPinRequest(GpioCommand::DisableInterrupt, pinId) {}
  NUBO_CREATOR(GpioDisableInterruptRequest);
};

class GpioClearInterruptRequest : public GpioPinRequest {
 public:
  explicit GpioClearInterruptRequest(GPIO::PinId pinId)
      : GpioPinRequest(GpioCommand::ClearInterrupt, pinId) {}
  NUBO_CREATOR(GpioClearInterruptRequest);
};

/// The values of the first `pinCount` pins. Asking for any other raises the range error.
class GpioAllPinStatus : public Nubo::Node {
 public:
  explicit GpioAllPinStatus(U16 pinCount) : pinCount_(pinCount), bitMap_((pinCount + 7U) / 8) {}
  NUBO_CREATOR(GpioAllPinStatus);

  MRPC_FIELD(U16, pinCount);
  U32 bitMapLen() const { return static_cast<U32>(bitMap_.size()); }

  GPIO::PinValue pinValue(GPIO::PinId pinId) const;
  void pinValueIs(GPIO::PinId pinId, GPIO::PinValue value);
  /// A pin always has a value: this raises the no-implementation error.
  [[noreturn]] static void pinValueDel(GPIO::PinId pinId);

 private:
  friend class GpioGetAllPinStatusRequest;

  std::size_t byteOf(GPIO::PinId pinId) const;

  std::vector<U8> bitMap_;
};

class GpioGetAllPinStatusRequest : public GpioRequest {
 public:
  GpioGetAllPinStatusRequest() : GpioRequest(GpioCommand::GetAllPinStatus) {}
  NUBO_CREATOR(GpioGetAllPinStatusRequest);

  MRPC_FIELD(Nubo::Ptr<GpioAllPinStatus>, output);
  /// Keeps an output that has this count already.
  const Nubo::Ptr<GpioAllPinStatus>& outputIs(U16 pinCount);
  void outputDel() { output_.reset(); }

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

Nubo::Ptr<GpioGetPinDirectionRequest> gpioGetPinDirectionRequestFactory(GPIO::PinId pinId);
Nubo::Ptr<GpioGetPinPolarityRequest> gpioGetPinPolarityRequestFactory(GPIO::PinId pinId);
Nubo::Ptr<GpioGetPinValueRequest> gpioGetPinValueRequestFactory(GPIO::PinId pinId);
Nubo::Ptr<GpioSetPinValueRequest> gpioSetPinValueRequestFactory(GPIO::PinId pinId,
                                                                GPIO::PinValue pinValue);
Nubo::Ptr<GpioEnableInterruptRequest> gpioEnableInterruptRequestFactory(GPIO::PinId pinId);
Nubo::Ptr<GpioDisableInterruptRequest> gpioDisableInterruptRequestFactory(GPIO::PinId pinId);
Nubo::Ptr<GpioClearInterruptRequest> gpioClearInterruptRequestFactory(GPIO::PinId pinId);
Nubo::Ptr<GpioGetAllPinStatusRequest> gpioGetAllPinStatusRequestFactory();
Nubo::Ptr<GpioAllPinStatus> gpioAllPinStatusFactory(U16 pinCount);

}  // namespace Microsemi::MRPC
