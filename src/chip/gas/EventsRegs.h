// The events of the switch as a whole, and the handshake that clears all events.
#pragma once

#include "chip/gas/RegsBase.h"

namespace Microsemi::GAS {

class EventsRegs : public RegsBase {
 public:
  using RegsBase::RegsBase;
  NUBO_CREATOR(EventsRegs);

  // reqClearAllEvents() writes this register by its literal offset, so the two must change
  // together.
  CHIP_REG(eventReportControl, 0x000, U64);
  CHIP_REG(partEventBitmap, 0x010, U64);
  CHIP_REG(globalEventSummary, 0x020, U32);
  // Each event's data lies four bytes after its header, and the headers sit at multiples of 0x18
  // from this one: twiMrpcCompletionHeader is at 0x030 + 8 * 0x18 = 0x0F0.
  CHIP_REG(stackErrorEventHeader, 0x030, U32);
  CHIP_REG(stackErrorEventData, 0x034, U32);
  CHIP_REG(ppuErrorEventHeader, 0x048, U32);
  CHIP_REG(ppuErrorEventData, 0x04C, U32);
  CHIP_REG(twiMrpcCompletionHeader, 0x0F0, U32);
  CHIP_REG(twiMrpcCompletionData, 0x0F4, U32);
  CHIP_REG(twiMrpcCompletionAsyncHeader, 0x108, U32);
  CHIP_REG(twiMrpcCompletionAsyncData, 0x10C, U32);
  CHIP_REG(cliMrpcCompletionHeader, 0x120, U32);
  CHIP_REG(cliMrpcCompletionData, 0x124, U32);
  CHIP_REG(cliMrpcCompletionAsyncHeader, 0x138, U32);
  CHIP_REG(cliMrpcCompletionAsyncData, 0x13C, U32);
  CHIP_REG(gpioIntEventHeader, 0x150, U32);
  CHIP_REG(gpioIntEventData, 0x154, U32);

  // Returns without waiting; the caller polls haveEventsBeenCleared() until it is true.
  void reqClearAllEvents();
  bool haveEventsBeenCleared() const;
};

Nubo::Ptr<EventsRegs> eventsRegsFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl);

}  // namespace Microsemi::GAS
