#include "chip/mrpc/Request.h"

#include "chip/mrpc/Trace.h"

namespace Microsemi::MRPC {

bool Request::readOutput(const Nubo::Ptr<const Regs>& regs) {
  try {
    return parseOutput(*regs);
  } catch (const Nubo::RangeException& error) {
    TRACE(0, "{} {} output rejected: {}", regs->name(), command_, error.what());
    return false;
  }
}

}  // namespace Microsemi::MRPC
