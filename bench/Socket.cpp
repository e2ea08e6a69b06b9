// The round trip of an echo through the agent, beside that of a server which does nothing but
// receive and send. Both servers are child processes, and the same blocking sender times both.
// What the library's own client adds to that is measured too, and told beside the figure.

#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "Bench.h"
#include "FullSwitch.h"
#include "chip/mrpc/Client.h"
#include "chip/mrpc/SocketFile.h"
#include "chip/mrpc/commands/Echo.h"
#include "platform/loop/ActivityManager.h"

namespace Bench {
namespace {

namespace MRPC = Microsemi::MRPC;

/// The management endpoint of a rig's first switch.
constexpr auto socketName = "0000:03:1f.1";
constexpr U32 done = Nubo::toBits(MRPC::Status::MRPC_STAT_DONE);

struct RequestDatagram {
  U32 command = Nubo::toBits(MRPC::Command::MRPC_ECHO);
  std::array<U32, 256> input{};
};
struct CompletionDatagram {
  U32 status = 0;
  U32 result = 0;
  std::array<U32, 256> output{};
};
static_assert(sizeof(RequestDatagram) == 1028 && sizeof(CompletionDatagram) == 1032);

template <class Datagram>
void send(int socket, const Datagram& datagram) {
  require(::send(socket, &datagram, sizeof(datagram), MSG_NOSIGNAL) == sizeof(datagram),
          "a datagram is sent whole");
}

template <class Datagram>
void receive(int socket, Datagram& datagram) {
  require(::recv(socket, &datagram, sizeof(datagram), 0) == sizeof(datagram),
          "a whole datagram is received");
}

/// Keeps this process, and the children it makes meanwhile, on the CPU where it is. Left to itself
/// the kernel may put the two servers in unlike places, and the ratio would tell of nothing else.
/// One CPU is also the harder case: no wait for another to wake up hides the agent's own work.
class OneCpu {
 public:
  OneCpu() {
    cpu_set_t here{};
    CPU_SET(::sched_getcpu(), &here);
    require(::sched_getaffinity(0, sizeof(allowed_), &allowed_) == 0 &&
                ::sched_setaffinity(0, sizeof(here), &here) == 0,
            "the process can be kept on one CPU");
  }
  OneCpu(const OneCpu&) = delete;
  OneCpu& operator=(const OneCpu&) = delete;
  ~OneCpu() { ::sched_setaffinity(0, sizeof(allowed_), &allowed_); }

 private:
  cpu_set_t allowed_{};
};

/// A child process that runs `serve` with the other end of socket(), until this object goes.
class Server {
 public:
  explicit Server(void (*serve)(int socket)) {
    std::array<int, 2> ends{};
    require(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends.data()) == 0, "sockets can be made");
    pid_ = ::fork();
    require(pid_ >= 0, "a process can be made");
    if (pid_ == 0) runChild(serve, ends[1]);
    ::close(ends[1]);
    socket_ = ends[0];
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(socket_);
  }

  int socket() const { return socket_; }

 private:
  [[noreturn]] static void runChild(void (*serve)(int), int socket) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
      serve(socket);
    } catch (const std::exception& error) {
      explain(error.what());
    }
    ::_exit(EXIT_FAILURE);
  }

  pid_t pid_;
  int socket_;
};

void serveBare(int socket) {
  RequestDatagram request;
  CompletionDatagram completion{.status = done};
  for (;;) {
    receive(socket, request);
    completion.output[0] = ~request.input[0];
    send(socket, completion);
  }
}

/// On the real clock, with all its monitors running. It tells `parent` when it is in service.
void serveAgent(int parent) {
  auto& loop = Oxel::activityManager();
  Testing::AgentRig rig;
  const FullSwitch sw(rig);
  rig.launch();
  loop.runFor(1.0);
  sw.requirePortsUp();
  send(parent, true);
  loop.runFor(Oxel::never);
}

/// One turn of a server: a burst of echoes, short enough for all servers to meet the same drift.
template <class Echo>
void timeBurst(std::vector<double>& roundTrips, Echo echo) {
  constexpr unsigned burst = 200;
  for (unsigned i = 0; i < burst; ++i) {
    const Seconds start = wallTime();
    const bool answered = echo(static_cast<U32>(roundTrips.size()));
    roundTrips.push_back(wallTime() - start);
    require(answered, "every echo comes back inverted");
  }
}

void timeSocket(std::vector<double>& roundTrips, int socket) {
  RequestDatagram request;
  CompletionDatagram completion;
  timeBurst(roundTrips, [&](U32 word) {
    request.input[0] = word;
    send(socket, request);
    receive(socket, completion);
    return completion.status == done && completion.result == 0 && completion.output[0] == ~word;
  });
}

// The two peers of the agent connect only for their turn, so that it has one connection to watch,
// as the bare server has.
void timePlainPeer(std::vector<double>& roundTrips) {
  Oxel::FileDescriptor peer("peer");
  peer.descriptorIs(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
  require(MRPC::SocketFile::connect(peer.descriptor(), socketName), "a plain socket connects");
  timeSocket(roundTrips, peer.descriptor());
}

void timeClient(std::vector<double>& roundTrips) {
  const auto client = MRPC::Client::connect(socketName);
  require(client != nullptr, "the client connects");
  timeBurst(roundTrips, [&](U32 word) {
    const auto echo = MRPC::echoRequestFactory(word);
    const auto& completion = *echo->completion();
    client->rqEnq(echo);
    Oxel::activityManager().runUntil([&] { return completion.isFinished(); }, Oxel::never);
    return completion.isSuccess() && echo->output() == ~word;
  });
}

}  // namespace

double socketRatio() {
  constexpr Nubo::Duration measuringTime = 8.0;
  const OneCpu oneCpu;
  const Server bare(serveBare);
  const Server agent(serveAgent);
  bool inService = false;
  receive(agent.socket(), inService);

  std::vector<double> ofBare;
  std::vector<double> ofPlain;
  std::vector<double> ofClient;
  for (const Seconds end = wallTime() + measuringTime; wallTime() < end;) {
    timeSocket(ofBare, bare.socket());
    timePlainPeer(ofPlain);
    timeClient(ofClient);
  }
  const double baseline = median(ofBare);
  explain(fmt::format("an echo takes {:.2f} us through the agent, {:.2f} us to the bare server",
                      median(ofPlain) * 1e6, baseline * 1e6));
  explain(fmt::format("with MRPC::Client and its event loop as the sender, {:.2f} us: ratio {:.3f}",
                      median(ofClient) * 1e6, median(ofClient) / baseline));
  return median(ofPlain) / baseline;
}

}  // namespace Bench
