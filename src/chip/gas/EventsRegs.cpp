/*
 * Starts the clearing of all events and tells when it is done, through the two-bit field at the
 * top of the event report control register.
 */
#include "chip/gas/EventsRegs.h"

namespace Microsemi::GAS {
namespace {

enum class Clearing : U8 { Done = 0b01, Requested = 0b10 };

struct ReportControl : Nubo::Register<ReportControl, U64> {
  using Register::Register;
  NUBO_BITS(clearing, 63, 62, Clearing);
};

}  // namespace

void EventsRegs::reqClearAllEvents() {
  // Starts from the current value, so that the other 62 bits are written back as they were read.
  ReportControl control(eventReportControl());
  control.clearingIs(Clearing::Requested);
  write(0x000, control);
}

bool EventsRegs::haveEventsBeenCleared() const {
  return ReportControl(eventReportControl()).clearing() == Clearing::Done;
}

Nubo::Ptr<EventsRegs> eventsRegsFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl) {
  return EventsRegs::EventsRegsIs(hamImpl);
}

}  // namespace Microsemi::GAS
