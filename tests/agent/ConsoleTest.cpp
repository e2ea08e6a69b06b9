/*
 * Tests the console reader against a pseudo-terminal whose other end the test holds. Terminal
 * prints as the switch would, ConsoleConfigSm opens the path from the configuration, and the
 * captured traces show what was read. How many consoles are open is told from the process's
 * descriptors, counted against a number taken before the start, so a leaked one shows up as well.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "agent/Console.h"
#include "platform/trace/Trace.h"
#include "support/AgentRig.h"
#include "support/Sandbox.h"

namespace Tarnwell::Console {
namespace {

using Hardware::Microsemi::ConsoleConfig;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;

/// The switch's end of a pseudo-terminal.
class Terminal {
 public:
  // The other side cannot be opened until it is unlocked.
  Terminal() { NUBO_ASSERT(::unlockpt(fd_) == 0); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() { hangUp(); }

  Nubo::String path() const { return ::ptsname(fd_); }
  void hangUp() {
    // Leaves -1 behind, so that the destructor does not close the descriptor a second time.
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }
  void print(std::string_view text) const {
    // ASSERT_EQ returns from the function when it fails, which works only in one that returns
    // void.
    ASSERT_EQ(::write(fd_, text.data(), text.size()), std::ssize(text));
  }
  termios settings() const {
    termios settings{};
    EXPECT_EQ(::tcgetattr(fd_, &settings), 0);
    return settings;
  }

 private:
  int fd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
};

// A poll of a terminal waits for the input on its way, so virtual time is enough.
struct ConsoleTest : Testing::SandboxTest {
  ConsoleTest() {
    Oxel::traceLevelsIs("*/,Tarnwell::Console/9");
    config->pathIs(terminal.path());
    config->baudIs(115200);
  }

  void start() { sm = ConsoleConfigSm::ConsoleConfigSmIs(config); }
  std::size_t openConsoles() const { return openDescriptors() - descriptors; }

  /// What is traced when the switch prints `text`.
  std::vector<Nubo::String> captured(std::string_view text) {
    traces.clear();
    terminal.print(text);
    loop.runFor(1);
    return traces;
  }

  Terminal terminal;
  // Counted after terminal is open, which the order of the members ensures, so that the test's own
  // end is not taken for a console.
  std::size_t descriptors = openDescriptors();
  Nubo::Ptr<ConsoleConfig> config = Nubo::make<ConsoleConfig>("con");
  Nubo::Ptr<ConsoleConfigSm> sm;
};

TEST_F(ConsoleTest, SetsTheTerminalUpAtEverySpeedAndKeepsItsOtherSettings) {
  const auto before = terminal.settings();
  start();
  for (const auto& [baud, speed] : {std::pair<U32, speed_t>{9600, B9600},
                                    {19200, B19200},
                                    {38400, B38400},
                                    {57600, B57600},
                                    {115200, B115200},
                                    {230400, B230400}}) {
    config->baudIs(baud);
    const auto settings = terminal.settings();
    EXPECT_EQ(::cfgetospeed(&settings), speed) << baud;
    EXPECT_EQ(::cfgetispeed(&settings), speed) << baud;
    // Echo is the one local flag that is cleared; of the input flags, those set before must
    // remain, with IGNCR and ICRNL set as well.
    EXPECT_EQ(settings.c_lflag, before.c_lflag & ~ECHO);
    EXPECT_EQ(settings.c_iflag & (before.c_iflag | IGNCR | ICRNL), before.c_iflag | IGNCR | ICRNL);
    EXPECT_EQ(openConsoles(), 1U);
  }
}

TEST_F(ConsoleTest, TracesEachLineAndALongOneInPieces) {
  start();
  // The carriage return is dropped, an empty line is traced as such, and braces come through as
  // plain text.
  EXPECT_THAT(captured("boot\r\n\n{ok}\n"),
              ElementsAre("con < 'boot'", "con < ''", "con < '{ok}'"));
  // Here 259 characters arrive as one line and are traced as 255 and 4.
  EXPECT_THAT(captured(Nubo::String(255, 'a') + "rest\n"),
              ElementsAre("con < '" + Nubo::String(255, 'a') + "'", "con < 'rest'"));
}

TEST_F(ConsoleTest, AnEmptyOrFailedReadIsNoHangUp) {
  // A second reader, which is told of the same line and finds it gone.
  const auto rival = ConsoleLogSm::open("rival", terminal.path(), 115200);
  start();
  for (int round = 0; round < 2; ++round) {
    EXPECT_THAT(captured("\x04"),  // The end-of-file character.
                ElementsAre("rival < ''", EndsWith(", 255): Resource temporarily unavailable")));
    // Both readers count, and the second round shows that neither has stopped reading.
    EXPECT_EQ(openConsoles(), 2U);
  }
}

TEST_F(ConsoleTest, StaysClosedWhenItCannotBeSetUp) {
  const auto file = writeFile("/file", "");
  const struct {
    Nubo::String path;
    U32 baud;
    Nubo::String lastTrace;
  } cases[] = {
      {terminal.path(), 0, "baud 0"},
      {"", 9600, "path  baud 9600"},
      {terminal.path(), 4800, "4800: not a supported terminal speed"},
      {file + "2", 9600, "open(" + file + "2): No such file or directory"},
      {file, 9600, "tcgetattr: Inappropriate ioctl for device"},
  };
  start();
  for (const auto& c : cases) {
    config->pathIs(c.path);
    config->baudIs(c.baud);
    // The two changes above may each leave a trace; the last belongs to the final combination.
    EXPECT_THAT(traces.back(), EndsWith(c.lastTrace));
    EXPECT_EQ(openConsoles(), 0U) << c.lastTrace;
  }
}

TEST_F(ConsoleTest, ClosesOnAHangUpUntilTheConfigurationChanges) {
  {
    // Leaving the block closes this end, and the console sees a hang-up.
    Terminal doomed;
    config->pathIs(doomed.path());
    start();
  }
  traces.clear();
  // A console that kept polling the dead terminal would soon trace more than ten times.
  ASSERT_FALSE(loop.runUntil([&] { return traces.size() > 10; }, 100)) << "the agent spins";
  EXPECT_EQ(openConsoles(), 0U);

  config->pathIs(terminal.path());
  EXPECT_THAT(captured("back\n"), ElementsAre("con < 'back'"));
}

TEST_F(ConsoleTest, DoesNotBecomeTheControllingTerminal) {
  const pid_t child = ::fork();
  // The child leaves by _exit with its result as the exit code, so it never goes on to the other
  // tests. Opening /dev/tty fails in a session without a controlling terminal, which is the
  // success here.
  if (child == 0) {
    const bool leader = ::setsid() > 0;  // Like a daemon: the first terminal would be adopted.
    start();
    const bool opened = openConsoles() == 1;
    ::_exit(leader && opened && ::open("/dev/tty", O_RDONLY) < 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);
}

TEST_F(ConsoleTest, FollowsTheChangesOfASwitchsConsoleConfiguration) {
  Testing::AgentRig rig;
  const auto msConfig = rig.addSwitch().msConfig;
  msConfig->consoleConfigIs(config);
  rig.launch();
  // The count is taken again, because the rig may hold descriptors of its own.
  descriptors = openDescriptors();
  EXPECT_EQ(tracesWith("name con"), 0U) << "one that was there first waits for a change";

  for (const auto* name : {"second", "third"}) {
    const auto next = Nubo::make<ConsoleConfig>(name);
    next->pathIs(terminal.path());
    next->baudIs(9600);
    msConfig->consoleConfigIs(next);
    EXPECT_THAT(captured("hello\n"), ElementsAre(fmt::format("{} < 'hello'", name)));
  }
  msConfig->consoleConfigIs(nullptr);
  EXPECT_EQ(openConsoles(), 0U);
  EXPECT_THAT(captured("hello\n"), IsEmpty());
}

}  // namespace
}  // namespace Tarnwell::Console
