#include "agent/LogMessages.h"

namespace Tarnwell {
namespace {

constexpr U32 emergency = 0;
constexpr U32 error = 3;
constexpr U32 informational = 6;

constexpr auto enumerationFormat = "PCIe switch %s on %s failed to enumerate after %d seconds";
constexpr auto slotInoperable = "Card slot inoperable.";
constexpr auto contactSupport = "Please contact your support representative for assistance.";

// In place of a sentence, one character selects a stock action of the platform.
constexpr auto actionCode1 = "\x01";
constexpr auto actionCode3 = "\x03";

}  // namespace

// clang-format off
#ifdef __clang__
[[clang::no_sanitize("address")]]  // Its red zone would lie in the section, and read as records.
#endif
[[gnu::section(".norvale_logmsg")]] constinit const LogMessages logMessages = {
    .gpioPolarityError = {
        "PM853X_GPIO_POLARITY_ERROR",
        "Pin %s (%s, pinId %d) polarity is %s, pinInit::activeType is %s",
        slotInoperable, contactSupport, error, 0},
    .gpioDirectionError = {
        "PM853X_GPIO_DIRECTION_ERROR",
        "Pin %s (%s, pinId %d) direction is %s, pinInit::direction is %s",
        slotInoperable, contactSupport, error, 0},
    .gpioFailure = {
        "PM853X_GPIO_FAILURE",
        "Pin %d programming failed",
        slotInoperable, contactSupport, error, 0},
    .supervisorEnumerationFailure = {
        "HARDWARE_SUPERVISOR_PCIE_SWITCH_ENUMERATION_FAILURE",
        enumerationFormat,
        "The switch will not be able to operate due to a failure of the PCIe subsystem.",
        actionCode3, emergency, 0},
    .cardEnumerationFailure = {
        "HARDWARE_CARD_PCIE_SWITCH_ENUMERATION_FAILURE",
        enumerationFormat,
        "The card will not be able to operate due to a failure of the PCIe subsystem.",
        actionCode3, error, 0},
    .portBoundUnexpectedly = {
        "PM853X_PORT_BOUND_UNEXPECTEDLY",
        "Misconfigured downstream PCIe port: phyPortId %d <=> (partId %d, logPortId %d)",
        "Firmware configuration may be out-of-date.",
        contactSupport, error, 0},
    .switchoverFailure = {
        "HARDWARE_SUPERVISOR_PCIE_SWITCHOVER_FAILURE",
        "Unable to switch %s over to the standby supervisor",
        "Software detected a change in the active supervisor, but was unable to switch this card "
        "over to the standby supervisor",
        "If this problem persists, please contact your support representative for assistance.",
        error, 0},
    .egressCreditTimeout = {
        "HARDWARE_PCIE_SWITCH_EGRESS_CREDIT_TIMEOUT",
        "Egress credit timeout detected on bridge %s, port %d",
        "Possible hardware reset.",
        actionCode1, informational, 0},
    .portBindFailure = {
        "PM853X_PORT_BIND_FAILURE",
        "Failed to configure downstream PCIe port %s (slotName %s, state %s, targetState %s).",
        slotInoperable, contactSupport, error, 0},
    .switchover = {
        "HARDWARE_SUPERVISOR_PCIE_SWITCHOVER",
        "%s is being switched over to the standby supervisor",
        "Software detected a change in the active supervisor, hardware control is being "
        "transferred to the this supervisor",
        "No action required.", informational, 0},
    .ssoFailure = {
        "PM853X_SSO_FAILURE",
        "Failed to switch over %s: %s",
        "Card failed to switch over.",
        "Card will be restarted.", error, 0},
    .ssoUnsupported = {
        "PM853X_SSO_UNSUPPORTED",
        "Failed to configure card %s for SSO: %s",
        "Card stateful switchover unsupported.",
        contactSupport, error, 0},
};
// clang-format on

}  // namespace Tarnwell
