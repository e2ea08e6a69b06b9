/*
 * Checks the views of PCI configuration space: the type 1 header and the Express, ACS and AER
 * capabilities built on it. The fixture hands each test a header over a register window, and
 * capabilities add their own base to the offsets they use. Register tests compare the log of
 * width, address and order; field tests need no window, as they compare the masks of getters or
 * decode literal words. The last tests cover bus, device and function numbers as text.
 */
#include <sstream>

#include "chip/RegisterTest.h"
#include "chip/pci/ACS.h"
#include "chip/pci/AER.h"
#include "chip/pci/Express.h"
#include "chip/pci/Id.h"

namespace Pci {
namespace {

using Cap::ACS, Cap::AER, Cap::Express;
using Testing::masks, Testing::Masks, Testing::raises;

// Exact messages of the three, five and twelve bit numbers. The last one bounds register offsets,
// as configuration space ends at 0xFFF.
constexpr auto notU3 = "U3::value < 0 or > 0x07 not allowed";
constexpr auto notU5 = "U5::value < 0 or > 0x1f not allowed";
constexpr auto notU12 = "U12::value < 0 or > 0x0fff not allowed";

struct ConfigSpace : Testing::RegisterTest {
  ConfigSpace() : RegisterTest(0x1000) {}
  const Nubo::Ptr<Hdr::Type1> header = Hdr::type1Factory(window);
};

TEST_F(ConfigSpace, HeaderRegistersHaveTheirOffsetAndWidth) {
  EXPECT_ACCESSES(header->vendor(), "r16 0x0");
  EXPECT_ACCESSES(header->device(), "r16 0x2");
  EXPECT_ACCESSES(header->command(), "r16 0x4");
  EXPECT_ACCESSES(header->commandIs(Header::Command(0x406)), "w16 0x4");
  EXPECT_ACCESSES(header->status(), "r16 0x6");
  EXPECT_ACCESSES(header->clsRev(), "r32 0x8");
  EXPECT_ACCESSES(header->headerType(), "r8 0xe");
  EXPECT_ACCESSES(header->primaryBus(), "r8 0x18");
  EXPECT_ACCESSES(header->secondaryBus(), "r8 0x19");
  EXPECT_ACCESSES(header->subordinateBus(), "r8 0x1a");
  EXPECT_ACCESSES(header->secondaryLatTimer(), "r8 0x1b");
  EXPECT_ACCESSES(header->capList(), "r8 0x34");
  EXPECT_ACCESSES(header->reg8Is(0x3C, 0xAB), "w8 0x3c");
  EXPECT_ACCESSES(header->reg64Is(0x10, 0x1122334455667788), "w64 0x10");
  // The 64-bit write is little-endian: 0x88 and 0x77 go to 0x10 and 0x11, 0x66 and 0x55 to 0x12
  // and 0x13, which read as 0x5566.
  EXPECT_EQ(header->reg16(0x12), 0x5566);
}

TEST_F(ConfigSpace, CapabilityRegistersCountFromTheCapability) {
  const auto express = Cap::expressFactory(header, 0x40);
  EXPECT_ACCESSES(express->capId(), "r8 0x40");
  EXPECT_ACCESSES(express->capList(), "r16 0x40");
  EXPECT_ACCESSES(express->flags(), "r32 0x40");
  EXPECT_ACCESSES(express->devCap(), "r32 0x44");
  // The setter does not read by itself; the read in the log is the getter in its argument.
  EXPECT_ACCESSES(express->devCtlIs(express->devCtl()), "r16 0x48, w16 0x48");
  EXPECT_ACCESSES(express->devSta(), "r16 0x4a");
  EXPECT_ACCESSES(express->lnkCap(), "r32 0x4c");
  // Link control is written 16 bits wide, so the link status at 0x52, which has bits that are
  // cleared by writing one, is left alone.
  EXPECT_ACCESSES(express->lnkCtlIs(Express::LnkCtl(0x10)), "w16 0x50");
  EXPECT_ACCESSES(express->lnkSta(), "r16 0x52");

  const auto acs = Cap::aCSFactory(header, 0x1BC);
  EXPECT_ACCESSES(acs->capId(), "r16 0x1bc");
  EXPECT_ACCESSES(acs->capHdr(), "r32 0x1bc");
  EXPECT_ACCESSES(acs->cap(), "r16 0x1c0");
  EXPECT_ACCESSES(acs->ctlIs(ACS::Ctl(0x1D)), "w16 0x1c2");
  // The egress words are four bytes each and start at offset 0x8: 0x1BC + 0x8 + 3 * 4 = 0x1D0.
  EXPECT_ACCESSES(acs->egressCtlIs(3, ACS::EgressCtl(9)), "w32 0x1d0");

  const auto aer = Cap::aERFactory(header, 0x100);
  EXPECT_ACCESSES(aer->ueSta(), "r32 0x104");
  EXPECT_ACCESSES(aer->ueMsk(), "r32 0x108");
  EXPECT_ACCESSES(aer->ueSev(), "r32 0x10c");
  EXPECT_ACCESSES(aer->ceSta(), "r32 0x110");
  EXPECT_ACCESSES(aer->ceMsk(), "r32 0x114");
  EXPECT_ACCESSES(aer->capCtl(), "r32 0x118");

  // The four words lie at 0x11C to 0x128 and are returned in that order, but read from the last to
  // the first.
  memory->write<U64>(0x11C, 0x00000002'00000001);
  memory->write<U64>(0x124, 0x00000004'00000003);
  EXPECT_EQ(aer->hdrLog(), (AER::TLPHdr{1, 2, 3, 4}));
  EXPECT_EQ(accesses(), "r32 0x128, r32 0x124, r32 0x120, r32 0x11c");
}

TEST_F(ConfigSpace, WhatCannotBeDoneTouchesNoRegister) {
  // From a base of 0xFFC just offset 0 fits; 0xFFC + 4 = 0x1000 is no longer a twelve bit number
  // and raises.
  const auto last = Cap::aERFactory(header, 0xFFC);
  EXPECT_ACCESSES(last->reg32(0), "r32 0xffc");
  EXPECT_THAT([&] { last->reg32(4); }, raises(notU12));
  EXPECT_THAT([&] { last->ueStaIs({}); }, raises(notU12));
  // Only the last word of this header log lies outside.
  EXPECT_THAT([&] { Cap::aERFactory(header, 0xFD8)->hdrLog(); }, raises(notU12));
  EXPECT_THAT([&] { header->regDel(4); },
              testing::ThrowsMessage<Oxel::NoImplementationException>("Fru::HamImpl::dataDel"));
  // The header log at base 0xFD8 adds no access either: its last word, 0xFD8 + 0x28 = 0x1000, is
  // the first to be asked for, so the error comes before the three words that exist are read.
  EXPECT_EQ(accesses(), "");
}

TEST_F(ConfigSpace, OneReadOfTheHeaderTypeChoosesTheClass) {
  // Bit 7 marks a device with several functions and must not change the choice: 0x80 is still an
  // endpoint, 0x81 a bridge. Layouts other than 0 and 1 give no class.
  const struct {
    U8 headerInfo;
    bool endpoint, bridge;
  } cases[] = {{0x00, true, false}, {0x80, true, false},  {0x01, false, true},
               {0x81, false, true}, {0x02, false, false}, {0xFF, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.headerInfo});
    memory->write<U8>(0x0E, c.headerInfo);
    EXPECT_EQ(bool(Header::getType(window)), c.endpoint || c.bridge);
    EXPECT_EQ(bool(Hdr::Type0::check(window)), c.endpoint);
    EXPECT_EQ(bool(Hdr::Type1::check(window)), c.bridge);
    // One byte read for each of the three calls; a class that read the register again to check it
    // would show up here.
    EXPECT_EQ(accesses(), "r8 0xe, r8 0xe, r8 0xe");
  }
}

TEST(PciFields, OfTheHeaders) {
  using C = Header::Command;
  EXPECT_EQ(masks<C>(&C::io, &C::mem, &C::busMaster, &C::specCycle, &C::memWrInv, &C::vgaSnoop,
                     &C::parErr, &C::stepping, &C::sErr, &C::fastB2B, &C::disINTx),
            (Masks{0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400}));
  using S = Header::Status;
  EXPECT_EQ(masks<S>(&S::immReady, &S::interrupt, &S::capList, &S::sup66MHz, &S::udf, &S::fastB2B,
                     &S::parErr, &S::devSel, &S::sigTargetAbort, &S::recTargetAbort,
                     &S::recMasterAbort, &S::sigSystemAbort),
            (Masks{0x1, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x600, 0x800, 0x1000, 0x2000, 0x4000}));

  // From the low byte up: revision 0xA5, programming interface 0x81, then the 16 bits 0x8604 that
  // device() returns together.
  const Header::ClsRev bridge(0x86'04'81'A5);
  EXPECT_EQ(bridge.rev(), 0xA5);
  EXPECT_EQ(bridge.cls().prog(), 0x81);
  EXPECT_EQ(bridge.cls().device(), 0x8604);

  using I = Header::HeaderInfo;
  EXPECT_EQ(masks<I>(&I::headerType, &I::mf), (Masks{0x7F, 0x80}));
  using L = Capability::CapList;
  EXPECT_EQ(masks<L>(&L::id, &L::next), (Masks{0x00FF, 0xFF00}));
  using H = ExtCap::Header;
  EXPECT_EQ(masks<H>(&H::id, &H::version, &H::next), (Masks{0xFFFF, 0xF0000, 0xFFF00000}));
}

TEST(PciFields, OfTheExpressCapability) {
  using F = Express::Flags;
  // The 32-bit word starts with the capability's own id and next pointer, so the flags sit in its
  // upper 16 bits.
  EXPECT_EQ(masks<F>(&F::version, &F::type, &F::slot, &F::irq),
            (Masks{0xF0000, 0xF00000, 0x1000000, 0x3E000000}));
  using A = Express::ASPM;
  EXPECT_EQ(masks<A>(&A::l0s, &A::l1), (Masks{0x1, 0x2}));
  using P = Express::LnkCap;
  EXPECT_EQ(masks<P>(&P::speed, &P::width, &P::aspm, &P::l0sExitLat, &P::l1ExitLat, &P::clkPm,
                     &P::surpriseInt, &P::dlllaInt, &P::bwInt, &P::port),
            (Masks{0xF, 0x3F0, 0xC00, 0x7000, 0x38000, 0x40000, 0x80000, 0x100000, 0x200000,
                   0xFF000000}));
  using C = Express::LnkCtl;
  EXPECT_EQ(masks<C>(&C::aspm, &C::rcb, &C::linkDisable, &C::linkRetrain, &C::commonClk,
                     &C::extSync, &C::clkPm, &C::autoWidthDis, &C::bwIntEn, &C::autoBwIntEn),
            (Masks{0x3, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800}));
  using S = Express::LnkSta;
  EXPECT_EQ(masks<S>(&S::speed, &S::width, &S::training, &S::clkConf, &S::linkActive, &S::bwEvt,
                     &S::autoBwEvt),
            (Masks{0xF, 0x3F0, 0x800, 0x1000, 0x2000, 0x4000, 0x8000}));

  // Type 6 from 0x00620010 is the downstream port. 0x2103 has speed 3 in its low four bits and
  // 0x10, sixteen lanes, in the six above.
  EXPECT_EQ(fmt::format("{} {} {}", F(0x00620010).type(), S(0x2103).speed(), S(0x2103).width()),
            "DownstreamPort gen3 x16");
  // The field has three bits, and 8 is refused rather than cut to 0.
  EXPECT_THAT([] { P().l1ExitLatIs(8); }, raises(notU3));
}

TEST(PciFields, OfTheExtendedCapabilities) {
  using A = ACS::Cap;
  EXPECT_EQ(masks<A>(&A::srcValid, &A::transBlk, &A::p2pReqRedir, &A::p2pCplRedir, &A::upstreamFwd,
                     &A::p2pEgressCtl, &A::dirTransP2P, &A::egressCtlBits),
            (Masks{0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0xFF00}));
  using U = AER::UE;
  EXPECT_EQ(
      masks<U>(&U::undef, &U::dataLinkProtocolError, &U::surpriseDown, &U::poisonedTlpReceived,
               &U::flowControlProtocolError, &U::completionTimeout, &U::completerAbort,
               &U::unexpectedCompletion, &U::receiverOverflow, &U::malformedTlp,
               &U::ecrcErrorStatus, &U::unsupportedRequest, &U::acsViolationStatus,
               &U::uncorrectableInternalError, &U::mcBlockedTlp, &U::atomicOpEgressBlocked,
               &U::tlpPrefixBlocked, &U::poisonedTlpEgressBlocked),
      (Masks{0x1, 0x10, 0x20, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000,
             0x100000, 0x200000, 0x400000, 0x800000, 0x1000000, 0x2000000, 0x4000000}));
  using C = AER::CE;
  EXPECT_EQ(masks<C>(&C::receiverError, &C::badTlp, &C::badDllp, &C::replayNumRollover,
                     &C::replayTimerTimeout, &C::advNonFatalError, &C::corInternalError,
                     &C::hdrLogOverflow),
            (Masks{0x1, 0x40, 0x80, 0x100, 0x1000, 0x2000, 0x4000, 0x8000}));
  using K = AER::CapCtl;
  EXPECT_EQ(masks<K>(&K::firstErrorPointer, &K::ecrcGenerationCap, &K::ecrcGenerationEn,
                     &K::ecrcCheckCap, &K::ecrcCheckEn, &K::multiHdrRecCap, &K::multiHdrRecEn,
                     &K::tlpPrefixLogPresent, &K::cplTimeoPrefixHeaderLogCap),
            (Masks{0x1F, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000}));
}

TEST(PciId, PrintsAndParsesAsBusDeviceFunction) {
  // Letter case and padding may differ on input, but the printed form is fixed. 5:3.1 is 5 * 256 +
  // 3 * 8 + 1 = 0x0519.
  const struct {
    const char* text;
    U16 value;
    const char* printed;
  } cases[] = {{"0a:00.1", 0x0A01, "0a:00.1"},
               {"0A:00.01", 0x0A01, "0a:00.1"},
               {"ff:1f.7", 0xFFFF, "ff:1f.7"},
               {"5:3.1", 0x0519, "05:03.1"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Nubo::parse<Id>(c.text).value(), c.value) << c.text;
    EXPECT_EQ((std::ostringstream() << Id(c.value)).str(), c.printed);
  }
  EXPECT_EQ(Id::bdf(5, 3, 1).value(), 0x0519);
}

TEST(PciId, RefusesWhatIsNoAddress) {
  // Hex errors quote the text from where the number should start. Device 0x20 is refused before
  // the missing function is noticed, and a bus takes two digits at most, which leaves the a of 00a
  // where the colon is expected.
  const std::pair<const char*, const char*> cases[] = {
      {"g0:00.0", "Bad hex char: 'g0:00.0'"},
      {"0a:-1.0", "Bad hex char: '-1.0'"},
      {"0a:00.", "Bad hex char: ''"},
      {"0a:20", notU5},
      {"0a:00.8", notU3},
      {"00a:00.1", "expected ':' at 'a:00.1'"},
      {"0a:00:1", "expected '.' at ':1'"},
  };
  for (const auto& c : cases) EXPECT_THAT([&] { Nubo::parse<Id>(c.first); }, raises(c.second));

  // With both numbers out of range the error names the function; the device is named once the
  // function fits.
  EXPECT_THAT([] { Id::bdf(0, 32, 8); }, raises(notU3));
  EXPECT_THAT([] { Id::bdf(0, 32, 7); }, raises(notU5));
  EXPECT_THAT([] { return BarNo(6); },
              raises("Pci::BarNo::value < Pci::BarNo::min or > Pci::BarNo::max not allowed"));
}

}  // namespace
}  // namespace Pci
