// The service and the client, each against the bytes on a real socket, and then together.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "Channel.h"
#include "chip/mrpc/Client.h"
#include "chip/mrpc/Svc.h"
#include "platform/trace/Trace.h"

namespace Microsemi::MRPC {
namespace {

using enum Status;
using Sim::Behaviour;
using testing::ElementsAre;
using testing::IsEmpty;
using Bytes = std::vector<U8>;

const Nubo::String socketName = "0000:03:00.1";

// Also cuts: with a size below that of `start` only the beginning is left, which is how the short
// datagrams are made.
Bytes padded(Bytes start, std::size_t size, U8 filler = 0) {
  start.resize(size, filler);
  return start;
}
// Four bytes of command code, lowest first, and 1024 bytes of input.
Bytes echoRequest(U8 byte) { return padded({0x41, 0, 0, 0, byte}, 1028); }
// Four bytes of status, of which 2 is done, four of result and 1024 of output. An echo returns the
// complement of the input word, so its three zero bytes come back as 0xFF. The cast is needed
// because `~` works on an int.
Bytes echoAnswer(U8 byte) {
  return padded({2, 0, 0, 0, 0, 0, 0, 0, static_cast<U8>(~byte), 0xFF, 0xFF, 0xFF}, 1032);
}

/// The far end of a connection.
struct Peer {
  // Copies of a peer share one descriptor object, and the connection ends when the last of them
  // goes. Many tests hang up simply by letting a peer go out of scope.
  explicit Peer(int fd) { socket->descriptorIs(fd); }

  // Neither blocks on a full socket nor lets a broken connection kill the test with SIGPIPE. The
  // result is dropped, so a datagram that does not fit is lost.
  void send(const Bytes& datagram) const {
    ::send(socket->descriptor(), datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  /// Empty when nothing has come.
  Bytes receive() const {
    // Larger than an answer, so that one with extra bytes at its end would not pass for a correct
    // one.
    Bytes datagram(2048);
    const auto size = ::recv(socket->descriptor(), datagram.data(), datagram.size(), MSG_DONTWAIT);
    return padded(datagram, std::max<ssize_t>(size, 0));
  }
  // With no events asked for, poll still reports a hang-up or an error, but not data that waits to
  // be read.
  bool isCutOff() const {
    pollfd file{.fd = socket->descriptor(), .events = 0, .revents = 0};
    return ::poll(&file, 1, 0) == 1;
  }

  Nubo::Ptr<Oxel::FileDescriptor> socket = Oxel::fileDescriptorFactory("peer");
};

class SvcTest : public ChannelTest {
 protected:
  // Does not run the loop, so the service has not accepted the connection yet when this returns.
  static Peer dial() {
    Peer peer(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    EXPECT_TRUE(SocketFile::connect(peer.socket->descriptor(), socketName));
    return peer;
  }
  Peer connect() {
    auto peer = dial();
    loop.runFor(0);
    return peer;
  }
  // The second pass of the loop takes in the request. When the mailbox answers at once, the answer
  // can be read as soon as this returns.
  Peer connectAndSend(const Bytes& datagram) {
    auto peer = connect();
    peer.send(datagram);
    loop.runFor(0);
    return peer;
  }
  bool serves() { return connectAndSend(echoRequest(1)).receive() == echoAnswer(1); }

  Nubo::Ptr<Svc> svc = Svc::listen(socketName, driver);
};

TEST_F(SvcTest, PassesWholeBuffersBothWaysWithoutWaiting) {
  Bytes input(1024);
  // A period of 251 does not divide a power of two, so a block that lands at the wrong offset
  // would show. The output is the input reversed, so neither can be mistaken for the other.
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<U8>(i % 251);
  const Bytes output(input.rbegin(), input.rend());
  mailbox.behaviourIs(Behaviour::answering(output));
  mailbox.recordingIs(true);

  Bytes request{0x34, 0x12, 0, 0};
  std::ranges::copy(input, std::back_inserter(request));
  Bytes answer{2, 0, 0, 0, 0, 0, 0, 0};
  std::ranges::copy(output, std::back_inserter(answer));
  EXPECT_EQ(connectAndSend(request).receive(), answer);
  EXPECT_EQ(mailbox.count(Sim::matching(0x1234, input)), 1U);
}

TEST_F(SvcTest, AnAnswerWithoutOutputCarriesNothingOfAnEarlierOne) {
  const struct {
    Behaviour behaviour;
    Bytes request;
    Bytes header;
  } cases[] = {
      {Behaviour::refusing(7), echoRequest(1), {2, 0, 0, 0, 7, 0, 0, 0}},
      {Behaviour::error(), echoRequest(1), {0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {{}, padded({0x41, 0, 1, 0}, 1028), {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {Behaviour::stuck(), echoRequest(1), {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& test : cases) {
    // Fills the whole output with a known byte first, and the check of the last one, at 8 + 1023,
    // proves that it got through. None of it may turn up in the answer that follows. The stuck
    // command has to be the last case, since it would hold up the round after it.
    mailbox.behaviourIs(Behaviour::answering(Bytes(1024, 0x5E)));
    ASSERT_EQ(connectAndSend(echoRequest(1)).receive().at(1031), 0x5E);
    mailbox.behaviourIs(test.behaviour);
    const auto peer = connectAndSend(test.request);
    // Past the time-out, which the stuck command needs to get its answer.
    loop.runFor(16);
    EXPECT_EQ(peer.receive(), padded(test.header, 1032));
  }
}

TEST_F(SvcTest, TheOutputOfALateCommandReachesNobody) {
  // The first command outlives its time-out by far and leaves output behind when it ends. The
  // second is refused and has no output of its own, so that a leftover would show in its answer.
  mailbox.behaviourIs({.delay = 30, .result = 0, .output = Bytes(1024, 0x5E)}, Sim::nth(1));
  mailbox.behaviourIs(Behaviour::refusing(7), Sim::nth(2));
  const auto late = connectAndSend(echoRequest(1));
  const auto next = connectAndSend(echoRequest(2));
  loop.runFor(16);
  // The lowest byte of 0xFFFFFFFE, the status of a time-out.
  EXPECT_EQ(late.receive().at(0), 0xFE);
  EXPECT_THAT(next.receive(), IsEmpty());

  // By now the late command has ended and the next has run. The first client had its answer with
  // the time-out and gets no second one.
  loop.runFor(20);
  EXPECT_THAT(late.receive(), IsEmpty());
  EXPECT_EQ(next.receive(), padded({2, 0, 0, 0, 7, 0, 0, 0}, 1032));
}

TEST_F(SvcTest, ClientsTakeTurnsAndTheAgentWaitsForOneOfThemAtMost) {
  mailbox.behaviourIs(Behaviour::slow(0.1));
  mailbox.recordingIs(true);
  const auto eager = connectAndSend(echoRequest(1));
  eager.send(echoRequest(2));
  const auto other = connectAndSend(echoRequest(3));
  enqueue(*driver, 4);
  loop.runFor(1);

  Bytes order;
  for (const auto& command : mailbox.commands()) order.push_back(command.input.at(0));
  // The service hands the driver one request at a time, so the agent's own request, 4, waits
  // behind 1 alone. Then comes the other client with 3, before the eager one has its second turn
  // with 2.
  EXPECT_THAT(order, ElementsAre(1, 4, 3, 2));
}

TEST_F(SvcTest, AMalformedDatagramAffectsItsSenderAlone) {
  Oxel::traceLevelsIs("Microsemi::MRPCSvc/2");
  const auto bystander = connect();
  // All of them are shorter than the 1028 bytes of a request. One of size 0 is received as zero
  // bytes, just like the end of a connection.
  for (const std::size_t size : {0, 1, 1020, 1027}) {
    traces.clear();
    EXPECT_TRUE(connectAndSend(padded(echoRequest(1), size)).isCutOff()) << size;
    EXPECT_EQ(tracesWith("disconnected"), 1U) << size;
  }

  // The rest of a long one is not taken for another request.
  bystander.send(padded(echoRequest(2), 2056, 0x41));
  bystander.send(echoRequest(3));
  loop.runFor(0);
  // The long datagram was two requests in length. Its first 1028 bytes are served, the rest is
  // dropped, and the next answer belongs to the datagram after it.
  EXPECT_EQ(bystander.receive(), echoAnswer(2));
  EXPECT_EQ(bystander.receive(), echoAnswer(3));
  EXPECT_EQ(svc->clnts(), 1U);
}

TEST_F(SvcTest, ARequestFoundUnreadableAtItsTurnEndsItsSenderAndTheNextIsServed) {
  Oxel::traceLevelsIs("Microsemi::MRPCSvc/2");
  mailbox.behaviourIs(Behaviour::slow(0.1));
  const struct {
    const char* name;
    std::vector<Bytes> datagrams;
    bool served;
  } cases[] = {
      {"short", {padded(echoRequest(2), 1020)}, false},
      {"empty", {{}, echoRequest(2)}, false},
      {"long", {padded(echoRequest(2), 2056, 0x41)}, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    loop.runFor(0);  // The peers of the case before have gone.
    traces.clear();
    // Keeps the firmware busy for 0.1 s, so that the datagrams of the sender are not read before
    // its turn comes.
    const auto inFlight = connectAndSend(echoRequest(1));
    const auto sender = connect();
    for (const auto& datagram : test.datagrams) sender.send(datagram);
    loop.runFor(0);
    const auto behind = connectAndSend(echoRequest(3));
    // Both the sender and the client behind it are waiting, and nobody has yet noticed what the
    // sender's datagram looks like.
    ASSERT_EQ(svc->cqs(), 2U);
    ASSERT_FALSE(sender.isCutOff());

    loop.runFor(1);
    EXPECT_EQ(inFlight.receive(), echoAnswer(1));
    EXPECT_EQ(sender.isCutOff(), !test.served);
    // In the empty case a good request follows the empty datagram, but the connection has ended by
    // then and it gets no answer.
    EXPECT_EQ(sender.receive(), test.served ? echoAnswer(2) : Bytes{});
    EXPECT_EQ(behind.receive(), echoAnswer(3));
    EXPECT_EQ(tracesWith("disconnected"), test.served ? 0U : 1U);
    EXPECT_EQ(svc->clnts(), test.served ? 3U : 2U);
  }
}

TEST_F(SvcTest, AClientMayLeaveAtAnyMoment) {
  const auto descriptors = openDescriptors();
  mailbox.behaviourIs(Behaviour::slow(0.1));
  mailbox.recordingIs(true);
  // The temporary peer is gone at the end of the statement, so the service accepts a connection
  // that has already been hung up.
  dial();                          // Before it is accepted,
  connect();                       // idle,
  connectAndSend(echoRequest(1));  // in flight,
  connectAndSend(echoRequest(2));  // waiting for its turn,
  {
    const auto unread = connectAndSend(echoRequest(3));  // and with its answer unread.
    const auto patient = connectAndSend(echoRequest(4));
    loop.runFor(1);
    EXPECT_EQ(patient.receive(), echoAnswer(4));
  }
  // Lets the service notice that the last two have left.
  loop.runFor(0);
  // The requests of the clients that left, in flight or waiting, are still carried out.
  EXPECT_EQ(mailbox.commands().size(), 4U);
  EXPECT_EQ(svc->clnts(), 0U);
  EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(SvcTest, AClientThatNeverReadsIsCutOff) {
  const auto deaf = connect();
  // The unread answers fill the socket until the service can send no more and drops the client.
  // The limit on the rounds merely keeps a failure from running for ever.
  for (int i = 0; i < 100'000 && !deaf.isCutOff(); ++i) {
    deaf.send(echoRequest(1));
    loop.runFor(0);
  }
  EXPECT_TRUE(deaf.isCutOff());
  EXPECT_TRUE(serves());
}

TEST_F(SvcTest, NothingPilesUpBehindAStuckFirmware) {
  // Just the first command hangs, and that is the driver's own request, so the service's clients
  // all wait behind it.
  mailbox.behaviourIs(Behaviour::stuck(), Sim::nth(1));
  enqueue(*driver);
  connectAndSend(echoRequest(1));
  const auto patient = connectAndSend(echoRequest(2));
  for (int attempt = 0; attempt < 50; ++attempt) {
    const auto impatient = connectAndSend(echoRequest(3));
    loop.runFor(20);
  }
  // Fifty clients have come and gone, and neither count has grown with them. The last one left
  // after the loop last ran, so the service still counts it.
  EXPECT_EQ(driver->rqs(), 1U);
  EXPECT_EQ(svc->clnts(), 3U);

  mailbox.finish();
  loop.runFor(5);
  // The client that stayed is served, however many time-outs have passed in the meantime.
  EXPECT_EQ(patient.receive(), echoAnswer(2));
}

TEST_F(SvcTest, WithoutDescriptorsItRestsAndThenAcceptsAgain) {
  ASSERT_TRUE(serves());  // The sanitizer, too, needs descriptors when it first meets a type.
  loop.runFor(1);
  // The connection waits in the queue of the listening socket and needs a new descriptor only when
  // it is accepted.
  const auto peer = dial();
  peer.send(echoRequest(1));

  rlimit normal{};
  ::getrlimit(RLIMIT_NOFILE, &normal);
  // dup() returns the lowest free number. As a limit, that number forbids any new descriptor,
  // while those already open, all below it, go on working.
  const int firstFree = ::dup(peer.socket->descriptor());
  ::close(firstFree);
  // The hard limit stays as it is, since an ordinary process could not raise it again afterwards.
  const rlimit exhausted{.rlim_cur = static_cast<rlim_t>(firstFree), .rlim_max = normal.rlim_max};
  ::setrlimit(RLIMIT_NOFILE, &exhausted);
  // Ends early if the service tries again without a pause and floods the traces. With a rest after
  // each failure, 2.5 s have room for the three attempts expected below.
  loop.runUntil([&] { return traces.size() > 100; }, 2.5);
  ::setrlimit(RLIMIT_NOFILE, &normal);
  EXPECT_EQ(tracesWith("accept : Too many open files"), 3U);

  loop.runFor(1);
  EXPECT_EQ(peer.receive(), echoAnswer(1));
}

TEST_F(SvcTest, EndsItsConnectionsWhenItGoesAndLeavesTheCommandRunning) {
  mailbox.behaviourIs(Behaviour::slow(0.1));
  const auto inFlight = connectAndSend(echoRequest(1));
  const auto waiting = connectAndSend(echoRequest(2));
  const auto own = enqueue(*driver, 3);
  // One request is with the driver at this point and another still waits in the service. Both
  // connections close without an answer, but the driver lives on and gets to the request behind
  // them.
  svc.reset();
  loop.runFor(1);
  EXPECT_TRUE(inFlight.isCutOff() && waiting.isCutOff());
  EXPECT_THAT(inFlight.receive(), IsEmpty());
  EXPECT_TRUE(own->echoed());
  EXPECT_FALSE(std::filesystem::exists(Svc::path(socketName)));
}

TEST_F(SvcTest, LeavesTheSocketFileOfItsSuccessorAlone) {
  // The new service is listening before the assignment releases the old one. When the old one
  // cleans up, the path already names the file of its successor, which has to stay.
  svc = Svc::listen(socketName, driver);
  EXPECT_TRUE(serves());

  // With the socket closed, the file system is free to give its inode number to the next file.
  svc->shutdown();
  svc = Svc::listen(socketName, driver);
  EXPECT_TRUE(serves());
}

TEST_F(SvcTest, OthersCannotWriteToTheSocketWhateverTheUmask) {
  svc.reset();
  // The service now has to create the directories itself, so that their modes can be checked too.
  std::filesystem::remove_all(root() + "/var");
  // With no bits masked out, the modes are exactly those that the service asks for.
  const mode_t normal = ::umask(0);
  svc = Svc::listen(socketName, driver);
  ::umask(normal);

  const auto mode = [&](const Nubo::String& path) {
    return static_cast<int>(std::filesystem::status(root() + path).permissions());
  };
  // Connecting to a Unix socket takes write permission on its file, which owner and group have
  // here and others do not.
  EXPECT_EQ(mode("/var/run/switchtec/0000:03:00.1"), 0775);
  EXPECT_EQ(mode("/var/run/switchtec"), 0755);
  EXPECT_EQ(mode("/var"), 0755);
}

TEST_F(SvcTest, NoDescriptorIsHandedOnToAnotherProgram) {
  svc.reset();
  const auto inheritable = [] {
    int count = 0;
    // An open descriptor without the close-on-exec flag gives 0, and a closed one gives -1, so the
    // count is of those that another program would inherit.
    for (int fd = 0; fd < 256; ++fd) count += ::fcntl(fd, F_GETFD) == 0 ? 1 : 0;
    return count;
  };
  const int before = inheritable();
  svc = Svc::listen(socketName, driver);
  const auto client = Client::connect(socketName);
  // The service has to accept the client first, so that the accepted descriptor is counted as
  // well.
  loop.runFor(0);
  ASSERT_EQ(svc->clnts(), 1U);
  EXPECT_EQ(inheritable(), before);
}

TEST_F(SvcTest, BothEndsRefuseANameThatIsNotOneFileOrDoesNotFit) {
  const auto outside = writeFile("/var/run/precious", "");
  // A Unix socket address on Linux has 108 bytes for the path. One goes to the terminating zero,
  // so directory and name together may take 107.
  const Nubo::String longest(107 - Svc::path("").size(), 'x');
  const auto fitting = Svc::listen(longest, driver);
  EXPECT_TRUE(fitting && Client::connect(longest));

  // The first name would lead to the file made above, and the last is one character too long. The
  // embedded zero would cut the path short and make it that of the running service.
  for (const Nubo::String& name : {{"../precious"}, {".."}, {}, socketName + '\0', longest + 'x'}) {
    traces.clear();
    EXPECT_FALSE(Svc::listen(name, driver)) << name;
    EXPECT_FALSE(Client::connect(name)) << name;
    EXPECT_EQ(tracesWith(" bind " + Svc::path(name) + " : "), 1U) << name;
    EXPECT_EQ(tracesWith(" connect " + Svc::path(name) + ": "), 1U) << name;
  }
  // A new service replaces the socket file that it finds at its path, so a name leading outside
  // the directory could have cost this file its life.
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_TRUE(serves());
}

TEST_F(SvcTest, EachOfManyClientsGetsItsOwnAnswersInOrder) {
  constexpr U32 clientCount = 256;
  constexpr U32 requestsEach = 3;
  mailbox.behaviourIs(Behaviour::slow(0.001));
  std::vector<Nubo::Ptr<Client>> clients;
  for (U32 i = 0; i < clientCount; ++i) {
    clients.push_back(Client::connect(socketName));
    // Lets the service accept this client before the next one dials, so that the connections do
    // not pile up in the queue of the listening socket.
    loop.runFor(0);
  }

  std::vector<Nubo::Ptr<WordRequest>> requests;
  std::vector<U32> answered(clientCount);
  for (U32 round = 0; round < requestsEach; ++round) {
    for (U32 i = 0; i < clientCount; ++i) {
      // No two requests carry the same word: round 2 of client 5 sends 0x20005. An answer that
      // went to another client would not be the complement of what that one sent.
      requests.push_back(enqueue(*clients[i], round << 16 | i));
      // The counter has to equal the round before it is raised, which fails as soon as one
      // client's answers come out of order.
      requests.back()->onFinish = [&answered, i, round] { EXPECT_EQ(answered[i]++, round); };
    }
  }
  loop.runFor(5);
  EXPECT_TRUE(std::ranges::all_of(requests, &WordRequest::echoed));
}

TEST_F(SvcTest, ServesAProgramThatLinksTheLibrary) {
  // The other program runs in a process of its own and takes real time.
  loop.clock()->sourceIs(Oxel::Clock::Source::Real);
  mailbox.recordingIs(true);
  const auto command = fmt::format("'{}' {} '{}' 2>&1", ECHO_PROGRAM, socketName, root());
  FILE* program = ::popen(command.c_str(), "re");
  ASSERT_NE(program, nullptr);
  // There are no clients before the program connects either, so the wait is first for a command
  // and then for the client to leave.
  EXPECT_TRUE(loop.runUntil([&] { return !mailbox.commands().empty() && !svc->clnts(); }, 30));

  Nubo::String output(200, '\0');
  output.resize(std::fread(output.data(), 1, output.size(), program));
  EXPECT_EQ(::pclose(program), 0);
  EXPECT_EQ(output, "MRPC_STAT_DONE: sent 0x12345678, got 0xedcba987\n");
  EXPECT_EQ(mailbox.count(Sim::matching(0x41, {0x78, 0x56, 0x34, 0x12})), 1U);
}

TEST_F(SvcTest, ServesEverybodyOverADriverThatFailsInsideTheEnqueue) {
  const auto upstream = Svc::listen("upstream", driver);
  const auto relay = Client::connect("upstream");
  // Requests now pass from the peers through this service to the relay, from there to the upstream
  // service and on to the driver.
  svc = Svc::listen(socketName, relay);
  mailbox.behaviourIs(Behaviour::stuck());
  std::vector<Peer> peers;
  for (U8 i = 0; i < 4; ++i) peers.push_back(connectAndSend(echoRequest(i)));

  // The first request fails with the connection. When the service hands over the next one, the
  // relay fails it before the enqueue returns, and the service has to get through all its waiting
  // clients that way. The 0xFD checked below is the lowest byte of a fault.
  relay->shutdown();
  for (const auto& peer : peers) EXPECT_EQ(peer.receive().at(0), 0xFD);
  EXPECT_EQ(connectAndSend(echoRequest(1)).receive().at(0), 0xFD);
}

class ClientTest : public Testing::SandboxTest {
 protected:
  // The work is in a function of its own because ASSERT_EQ returns from where it stands and cannot
  // be used in a constructor.
  ClientTest() { reconnect(); }
  // Joins the client to a plain socket instead of a service, so the test sees the exact bytes of a
  // request and can answer with whatever it likes. Calling it again replaces both ends.
  void reconnect() {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    client = clientFactory("client", Peer(ends[0]).socket);
    service = Peer(ends[1]);
  }
  void answer(const Bytes& datagram) {
    service.send(datagram);
    loop.runFor(0);
  }

  Nubo::Ptr<Client> client;
  Peer service{-1};
};

TEST_F(ClientTest, SendsOneRequestAtATimeAndTheNextBeforeItPublishes) {
  // Fills the whole input buffer of the client. The requests below write just four bytes, and the
  // rest must go out as zeros instead of what is left here.
  client->regs()->writeInput(Bytes(1024, 0x5E).data(), 0, 1024);  // An earlier, longer input.
  const auto first = enqueue(*client, 1);
  const auto second = enqueue(*client, 2);
  EXPECT_EQ(service.receive(), echoRequest(1));
  EXPECT_THAT(service.receive(), IsEmpty());

  // The second request has already arrived when the first is reported finished, so a slow listener
  // does not hold up the service.
  first->onFinish = [&] { EXPECT_EQ(service.receive(), echoRequest(2)); };
  answer(echoAnswer(1));
  EXPECT_THAT(second->heard, IsEmpty());
  answer(echoAnswer(2));
  EXPECT_TRUE(first->echoed() && second->echoed());
}

TEST_F(ClientTest, CompletesARequestFromItsAnswer) {
  const struct {
    Bytes header;
    Status status;
    U32 result;
    bool outputRead;
  } cases[] = {
      {{2, 0, 0, 0, 0}, MRPC_STAT_FAULT, 0, true},
      {{2, 0, 0, 0, 7}, MRPC_STAT_DONE, 7, false},
      {{0xFF, 0, 0, 0, 7}, MRPC_STAT_ERROR, 0xFFFFFFFF, false},
      {{0xFE, 0xFF, 0xFF, 0xFF}, MRPC_STAT_TIMEOUT, 0xFFFFFFFF, false},
      {{0}, MRPC_STAT_FAULT, 0xFFFFFFFF, false},
      {{1}, MRPC_STAT_FAULT, 0xFFFFFFFF, false},
      {{9}, static_cast<Status>(9), 0xFFFFFFFF, false},
  };
  // A result counts only with the status done, which is why the 7 is lost beside an error. The
  // status words 0 and 1 end a request with a fault, while the unknown 9 is passed on as it is.
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::PrintToString(test.header));
    const auto request = enqueue(*client);
    // Matters only in the first case, where a result of 0 has the output read and its rejection
    // turns done into a fault.
    request->acceptsOutput = false;
    answer(padded(test.header, 1032));
    EXPECT_THAT(request->heard, ElementsAre(test.status));
    EXPECT_EQ(request->completion()->result(), test.result);
    EXPECT_EQ(request->output.has_value(), test.outputRead);
  }
}

TEST_F(ClientTest, HoweverTheConnectionEndsEveryRequestFails) {
  const std::pair<const char*, std::function<void()>> endings[] = {
      {"shutdown", [&] { client->shutdown(); }},
      {"hang-up", [&] { service.socket->close(); }},
      {"short answer", [&] { service.send(padded(echoAnswer(0), 1031)); }},
      {"empty answer", [&] { service.send({}); }},
  };
  for (const auto& [name, end] : endings) {
    reconnect();
    const auto pending = enqueue(*client);
    const auto queued = enqueue(*client);
    end();
    loop.runFor(0);
    // The third request is enqueued after the connection has ended and has to fail like the two
    // before it, with a single status.
    for (const auto& request : {pending, queued, enqueue(*client)}) {
      EXPECT_THAT(request->heard, ElementsAre(MRPC_STAT_FAULT)) << name;
    }
  }
}

TEST_F(ClientTest, ASendToAServiceThatHasGoneFailsAtOnce) {
  service.socket->close();
  // The loop is not run here: the failed send is reported before the enqueue returns.
  EXPECT_THAT(enqueue(*client)->heard, ElementsAre(MRPC_STAT_FAULT));
  EXPECT_EQ(tracesWith("client req::send fd"), 1U);
}

TEST_F(ClientTest, AServiceThatAnswersWithoutReadingCannotBlockIt) {
  // The service takes none of the requests out of its socket but answers them, so the client keeps
  // sending until there is no room. Then it has to give up the connection instead of waiting.
  for (int i = 0; i < 100'000 && !service.isCutOff(); ++i) {
    enqueue(*client);
    answer(echoAnswer(0));
  }
  EXPECT_EQ(tracesWith("client req::send fd"), 1U);
}

TEST_F(ClientTest, WhileIdleNeitherAHangUpNorAStrayAnswerKeepsTheLoopBusy) {
  for (const bool hangUp : {true, false}) {
    reconnect();
    traces.clear();
    hangUp ? service.socket->close() : service.send(echoAnswer(0));
    // A client that left the event pending would be called again in every pass and trace more than
    // once.
    EXPECT_FALSE(loop.runUntil([&] { return traces.size() > 1; }, 1));
    // The stray answer has ended the connection as well. Kept, it would have been taken for the
    // answer to this request.
    EXPECT_THAT(enqueue(*client)->heard, ElementsAre(MRPC_STAT_FAULT));
  }
}

TEST_F(ClientTest, ARequesterThatRetriesForEverStillLetsTheLoopRun) {
  client->shutdown();
  // Each failure enqueues the next request from within its completion. If those were failed on the
  // spot, the calls would nest without end and the constructor would not return.
  EndlessRequester requester(*client);
  EXPECT_TRUE(loop.runUntil([&] { return requester.finished > 1000; }, 0));
}

TEST_F(ClientTest, ARequesterMayDropTheClientWhenItHears) {
  for (const bool shutDown : {true, false}) {
    reconnect();
    // The client is released while it is still publishing, with a second request in its queue,
    // either from within shutdown() or from within the loop.
    enqueue(*client)->onFinish = [&] { client.reset(); };
    enqueue(*client);
    shutDown ? client->shutdown() : answer(echoAnswer(0));
    // The answer alone does not end the connection, so in that round the hang-up shows that the
    // client is really gone.
    EXPECT_TRUE(service.isCutOff());
  }
}

}  // namespace
}  // namespace Microsemi::MRPC
