// An agent library for testing the host. It mounts one pin and mirrors its configured value into
// its status; the value 99 ends the process.

#include "platform/framework/Framework.h"
#include "platform/loop/ActivityManager.h"
#include "platform/state/Gpio.h"
#include "platform/trace/Fastlog.h"
#include "platform/trace/Trace.h"

namespace Tarnwell {
namespace {

const Oxel::TraceHandle traceHandle{"Probe"};

class ProbeAgent : public AgentBase::CAgent {
 public:
  explicit ProbeAgent(const Nubo::String& name) : CAgent(name) {}

  void doPreInit() override {
    TRACE(1, "doPreInit {} cell {} slice {}", name(), cellId(), sliceId());
  }

  // Closing the group ends the list of mounts. The agent then waits for doMountsComplete and
  // touches the configuration only there.
  void doInit() override {
    TRACE(1, "doInit");
    const auto group = entityManager()->getMountGroup(*this);
    group->doMountPath("pins/config");
    group->doClose(false, "", 0);
  }

  void doMountsComplete(Ulvra::MountStatus status,
                        const Nubo::Ptr<Ulvra::EntityManager>& em) override {
    TRACE(1, "doMountsComplete {}", status);
    // The entry may be missing, and then the agent stays idle without a subscription.
    config_ = em->getEntity<Hardware::Gpio::VarnPinConfig>("pins/config");
    if (config_)
      valueChanged_ = config_->valueChanged().subscriberAdd(this, &ProbeAgent::handleValue);
  }

 private:
  // Called with the previous value, so the new one is read from the entry, which is set whenever
  // this subscription exists.
  void handleValue(U32 old) {
    TRACE(1, "value {} -> {}", old, config_->value());
    entityManager()
        ->createEntity<Hardware::Gpio::VarnPinStatus>("pins/status")
        ->valueIs(config_->value());
    auto& fastlog = Fastlog::defaultFastlogHandle();
    fastlog.write(fastlog.registerMessage({"ProbeAgent", "handleValue", "was {}", {"si"}}),
                  static_cast<S32>(old));
    // Comes last, so that the status and the log already have the 99 when the process is told to
    // end.
    if (config_->value() == 99) Oxel::activityManager().exit(EXIT_SUCCESS);
  }

  Nubo::Ptr<const Hardware::Gpio::VarnPinConfig> config_;
  // Declared after config_ and so released before it.
  Nubo::Subscription valueChanged_;
};

}  // namespace

// Stands outside the unnamed namespace, because the host has to reach it from another binary.
Nubo::Ptr<AgentBase::CAgent> sliceAgentFactory(const Nubo::String& name) {
  return Nubo::make<ProbeAgent>(name);
}

}  // namespace Tarnwell
