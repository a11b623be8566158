#include <foundation/storage/backend/s3/detail/http/HttpClient.h>

#include "support/http/ScriptedServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace foundation::storage::backend::s3::detail::http {
namespace {

using namespace std::chrono_literals;
using Kind = TransportFailure::Kind;
using testing::http::ReceivedRequest;
using testing::http::ScriptedAnswer;
using testing::http::ScriptedServer;
using testing::http::ThrowawayCertificate;

HttpAnswer sendTo(const std::string& url, HttpRequest request = {.method = "GET", .url = {}},
                  const HttpSettings& settings = {}) {
  Interrupt interrupt;
  request.url = url;
  return HttpClient(settings).send(request, interrupt);
}

struct Failed {
  Kind kind;
  bool mayHaveArrived;
  std::string message;
};
std::optional<Failed> failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const TransportFailure& failure) {
    return Failed{failure.kind(), failure.mayHaveArrived(), failure.what()};
  }
  return std::nullopt;
}

/// Expects that there is one of that kind, and gives its message.
std::string messageOf(const std::function<void()>& action, Kind kind, bool mayHaveArrived) {
  const auto failure = failureOf(action);
  if (!failure) {
    ADD_FAILURE() << "no failure";
    return {};
  }
  EXPECT_EQ(failure->kind, kind) << failure->message;
  EXPECT_EQ(failure->mayHaveArrived, mayHaveArrived) << failure->message;
  return failure->message;
}

/// Bytes that do not repeat where buffers do.
std::string longContent(std::size_t size) {
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    content[i] = static_cast<char>(i * 31 + i / 251 + i / 65'537);
  return content;
}

/// A port of 127.0.0.1 that takes connections, and never a byte from them.
class SilentPort {
 public:
  SilentPort() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto* const generic = reinterpret_cast<sockaddr*>(&address);
    socklen_t size = sizeof address;
    if (::bind(listener_, generic, size) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, generic, &size) != 0)
      throw std::system_error(errno, std::generic_category(), "a port");
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  }
  ~SilentPort() { ::close(listener_); }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;

  const std::string& url() const { return url_; }

 private:
  int listener_;
  std::string url_;
};

class HttpClientTest : public ::testing::Test {
 protected:
  /// Answers as `answers` says, one after the other, and then with 200.
  std::unique_ptr<ScriptedServer> serve(std::vector<ScriptedAnswer> answers) {
    next_ = 0;
    return std::make_unique<ScriptedServer>([this, answers = std::move(answers)](const ReceivedRequest&) {
      const auto number = next_++;
      return number < answers.size() ? answers[number] : ScriptedAnswer{};
    });
  }

 private:
  std::atomic<std::size_t> next_ = 0;
};

TEST_F(HttpClientTest, SendsWhatItIsGivenAndNothingElse) {
  const auto server = serve({});
  const auto path = std::string("/b/./a//../%2e%2E/%c3%A4+%25?x=%20&y=");
  const auto host = server->url().substr(7);
  sendTo(server->url() + path, {.method = "GET", .url = {}, .headers = {{"x-b", "1, 2"}, {"x-a", ""}}});
  sendTo(server->url(), {.method = "DELETE", .url = {}});
  sendTo(server->url(), {.method = "POST", .url = {}, .headers = {{"host", "elsewhere"}}});
  sendTo(server->url(), {.method = "PUT", .url = {}, .headers = {{"content-type", "a/b"}}, .body = "abc"});
  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 4u);
  using Fields = std::map<std::string, std::string>;
  EXPECT_EQ(requests[0].target, path);
  EXPECT_EQ(requests[0].headers, (Fields{{"host", host}, {"x-a", ""}, {"x-b", "1, 2"}}));
  EXPECT_EQ(requests[1].method, "DELETE");
  EXPECT_EQ(requests[1].headers, (Fields{{"host", host}}));
  EXPECT_EQ(requests[2].headers, (Fields{{"host", "elsewhere"}, {"content-length", "0"}}));
  EXPECT_EQ(requests[3].method, "PUT");
  EXPECT_EQ(requests[3].headers, (Fields{{"host", host}, {"content-length", "3"}, {"content-type", "a/b"}}));
}

TEST_F(HttpClientTest, CarriesLargeBodiesBothWays) {
  const auto content = longContent(5'000'011);
  ScriptedServer server([](const ReceivedRequest& request) { return ScriptedAnswer{.body = request.body}; });
  const auto answer = sendTo(server.url(), {.method = "PUT", .url = {}, .body = content});
  EXPECT_TRUE(answer.body == content);
}

TEST_F(HttpClientTest, TakesAnswersAsTheyAre) {
  struct Case {
    const char* what;
    const char* method;
    ScriptedAnswer answer;
    const char* body;
  };
  const Case cases[] = {
      {"a redirection", "GET", {.status = 307, .headers = {{"Location", "/elsewhere"}}, .body = "moved"}, "moved"},
      {"a failure", "PUT", {.status = 503, .body = "later"}, "later"},
      {"no body", "DELETE", {.status = 204}, ""},
      {"nothing new", "GET", {.status = 304, .headers = {{"Content-Length", "7"}}}, ""},
      {"an answer to HEAD", "HEAD", {.status = 200, .headers = {{"Content-Length", "5000000000"}}}, ""},
      {"chunks with a trailer",
       "GET",
       {.headers = {{"Transfer-Encoding", "chunked"}}, .body = "3\r\nabc\r\n2;x=y\r\nde\r\n0\r\nX-A: trailer\r\n\r\n"},
       "abcde"},
      {"a body up to the end of the connection", "GET",
       ScriptedAnswer{.headers = {{"Transfer-Encoding", "identity"}}, .body = "abc"}.closing(), "abc"},
  };
  for (const auto& [what, method, scripted, body] : cases) {
    SCOPED_TRACE(what);
    auto answered = scripted;
    answered.headers.emplace_back("X-a", " \tvalue: \"x\" \t");
    const auto server = serve({answered});
    // Answered by an interim answer first.
    const auto answer = sendTo(server->url(), {.method = method, .url = {}, .headers = {{"expect", "100-continue"}}});
    EXPECT_EQ(answer.status, scripted.status);
    EXPECT_EQ(answer.body, body);
    ASSERT_NE(wire::findHeader(answer.headers, "x-a"), nullptr);
    EXPECT_EQ(*wire::findHeader(answer.headers, "x-a"), "value: \"x\"");
    EXPECT_EQ(server->requests().size(), 1u);
  }
}

TEST_F(HttpClientTest, TellsBrokenAnswers) {
  const ScriptedAnswer whole{.body = "0123456789"};
  struct Case {
    const char* what;
    ScriptedAnswer answer;
  };
  const Case cases[] = {
      {"reset before", whole.resetAtOnce()},
      {"reset within the body", whole.resetAfter(4)},
      {"cut off", whole.cutOffAfter(9)},
      {"a length that is none", {.headers = {{"content-length", "ten"}}, .body = "0123456789"}},
      {"a length beyond all memory",
       ScriptedAnswer{.headers = {{"content-length", "9000000000000000000"}}, .body = "0123456789"}.closing()},
      {"too long", {.body = "0123456789+"}},
      {"a header without end", {.headers = {20, {"x-a", std::string(20'000, 'x')}}}},
      {"chunks that are none", ScriptedAnswer{.headers = {{"transfer-encoding", "chunked"}}, .body = "x"}.closing()},
  };
  for (const auto& [what, answer] : cases) {
    SCOPED_TRACE(what);
    const auto server = serve({answer});
    const auto message =
        messageOf([&] { sendTo(server->url(), {.method = "PUT", .url = {}, .body = "abc", .longestAnswer = 10}); },
                  Kind::Broken, true);
    EXPECT_NE(message.find(server->url()), std::string::npos) << message;
    EXPECT_EQ(server->requests().size(), 1u);
  }
}

TEST_F(HttpClientTest, NoticesThatNothingMoves) {
  const HttpSettings settings{.idleTimeout = 40ms};
  const ScriptedAnswer whole{.body = "0123456789"};
  for (const auto& answer : {whole.stalledAtOnce(), whole.stalledAfter(4)}) {
    const auto server = serve({answer});
    const auto message =
        messageOf([&] { sendTo(server->url(), {.method = "GET", .url = {}}, settings); }, Kind::TimedOut, true);
    EXPECT_NE(message.find("40 ms"), std::string::npos) << message;
  }
  const SilentPort port;
  const auto content = longContent(30'000'000);  // more than all buffers between hold
  messageOf([&] { sendTo(port.url(), {.method = "PUT", .url = {}, .body = content}, settings); }, Kind::TimedOut, true);
}

TEST_F(HttpClientTest, EndsAtTheDeadline) {
  const auto server = serve({ScriptedAnswer{}, ScriptedAnswer{}.stalledAtOnce()});
  HttpClient client({});
  Interrupt interrupt;
  HttpRequest request{.method = "GET", .url = server->url()};
  client.send(request, interrupt);  // so that the next one has a connection, which may take its time
  request.deadline = std::chrono::steady_clock::now() + 40ms;
  messageOf([&] { client.send(request, interrupt); }, Kind::TimedOut, true);
}

TEST_F(HttpClientTest, TellsWhatPreventsConnecting) {
  std::string closed;
  {
    const ScriptedServer server([](const ReceivedRequest&) { return ScriptedAnswer{}; });
    closed = server.url();
  }
  const auto live = serve({});
  struct Case {
    std::string url;
    wire::Headers headers;
    Kind kind;
    const char* message;
  };
  const Case cases[] = {
      {closed, {}, Kind::Unreachable, "127.0.0.1"},
      {"http://store.invalid/x", {}, Kind::Unresolved, "store.invalid"},
      {"ftp://127.0.0.1/", {}, Kind::Misconfigured, "endpoint"},
      {"http://127.0.0.1:99999/", {}, Kind::Misconfigured, "endpoint"},
      {"http://name:word@127.0.0.1/", {}, Kind::Misconfigured, "endpoint"},
      {live->url(), {{"x-token", "a\r\nx-b: c"}}, Kind::Misconfigured, "x-token"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.url);
    const auto message =
        messageOf([&] { sendTo(one.url, {.method = "GET", .url = {}, .headers = one.headers}); }, one.kind, false);
    EXPECT_NE(message.find(one.message), std::string::npos) << message;
    EXPECT_EQ(message.find("word"), std::string::npos) << "passwords are not shown: " << message;
  }
  EXPECT_TRUE(live->requests().empty());
}

TEST_F(HttpClientTest, ConnectsInTimeOrNotAtAll) {
  const SilentPort port;
  messageOf([&] { sendTo("https" + port.url().substr(4), {.method = "GET", .url = {}}, {.connectTimeout = 40ms}); },
            Kind::TimedOut, false);
}

TEST_F(HttpClientTest, TrustsOnlyCertificatesThatItCanCheck) {
  const ThrowawayCertificate good;
  const ThrowawayCertificate other("DNS:store.example");
  struct Case {
    const ThrowawayCertificate& certificate;
    std::string caFile;
    std::optional<Kind> kind;
    const char* message;
  };
  const Case cases[] = {
      {good, good.file(), std::nullopt, ""},
      {good, "", Kind::Untrusted, "ca-file"},
      {good, other.file(), Kind::Untrusted, "ca-file"},
      {other, other.file(), Kind::Untrusted, "'127.0.0.1'"},
      {good, good.file() + ".missing", Kind::Misconfigured, "ca-file"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.message);
    const ScriptedServer server([](const ReceivedRequest&) { return ScriptedAnswer{.body = "secret"}; },
                                &one.certificate);
    const auto failure = failureOf(
        [&] { EXPECT_EQ(sendTo(server.url(), {.method = "GET", .url = {}}, {.caFile = one.caFile}).body, "secret"); });
    ASSERT_EQ(failure.has_value(), one.kind.has_value());
    EXPECT_EQ(server.requests().size(), one.kind ? 0u : 1u);
    if (!failure)
      continue;
    EXPECT_EQ(failure->kind, *one.kind) << failure->message;
    EXPECT_FALSE(failure->mayHaveArrived);
    EXPECT_NE(failure->message.find(server.url()), std::string::npos) << failure->message;
    EXPECT_NE(failure->message.find(one.message), std::string::npos) << failure->message;
  }
}

TEST_F(HttpClientTest, KeepsConnectionsForAllThreads) {
  const ScriptedServer server([](const ReceivedRequest& request) { return ScriptedAnswer{.body = request.body}; });
  HttpClient client({});
  const auto use = [&](int count) {
    Interrupt interrupt;
    for (int i = 0; i < count; ++i)
      for (const auto* const method : {"PUT", "GET", "HEAD", "DELETE"}) {
        const std::string body = *method == 'P' ? std::to_string(i) : std::string();
        EXPECT_EQ(client.send({.method = method, .url = server.url(), .body = body}, interrupt).body, body);
      }
  };
  std::thread(use, 10).join();
  std::thread(use, 10).join();
  EXPECT_EQ(server.connections(), 1u);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back(use, 25);
  for (auto& thread : threads)
    thread.join();
  EXPECT_LE(server.connections(), 4u);
  EXPECT_EQ(server.requests().size(), 480u);
}

TEST_F(HttpClientTest, SendsAgainOnlyWhatChangesNothing) {
  const ScriptedAnswer fine;
  HttpClient client({});
  Interrupt interrupt;
  for (const auto* const method : {"GET", "HEAD"}) {
    const auto server = serve({fine, fine.resetAtOnce()});
    client.send({.method = method, .url = server->url()}, interrupt);
    EXPECT_EQ(client.send({.method = method, .url = server->url()}, interrupt).status, 200);
    EXPECT_EQ(server->requests().size(), 3u) << "the kept connection was dead";
  }
  for (const auto* const method : {"PUT", "POST", "DELETE"}) {
    SCOPED_TRACE(method);
    const auto server = serve({fine, fine.resetAtOnce()});
    const auto send = [&] { client.send({.method = method, .url = server->url(), .body = "abc"}, interrupt); };
    send();
    messageOf(send, Kind::Broken, true);
    EXPECT_EQ(server->requests().size(), 2u);
    send();
    EXPECT_EQ(server->requests().back().body, "abc");
    EXPECT_EQ(server->connections(), 2u);
  }
}

TEST_F(HttpClientTest, StopsWaitingWhenInterrupted) {
  for (const auto hasQuestion : {false, true}) {
    SCOPED_TRACE(hasQuestion);
    std::atomic<bool> hasArrived = false;
    auto interrupt =
        hasQuestion ? std::make_unique<Interrupt>([&] { return hasArrived.load(); }) : std::make_unique<Interrupt>();
    const ScriptedServer server([&](const ReceivedRequest& request) {
      if (request.method == "GET")
        return ScriptedAnswer{};
      hasArrived = true;
      if (!hasQuestion)
        interrupt->raise();
      return ScriptedAnswer{.body = "abc"}.stalledAfter(1);
    });
    HttpClient client({});
    Interrupt never;
    client.send({.method = "GET", .url = server.url()}, never);
    EXPECT_THROW(client.send({.method = "PUT", .url = server.url()}, *interrupt), Interrupted);
    EXPECT_THROW(client.send({.method = "PUT", .url = server.url()}, *interrupt), Interrupted);
    EXPECT_EQ(server.requests().size(), 2u) << "nothing more is sent";
    client.send({.method = "GET", .url = server.url()}, never);
    EXPECT_EQ(server.connections(), 2u) << "the connection was given up";
  }
}

TEST_F(HttpClientTest, ThrowsWhatItsQuestionThrows) {
  const auto server = serve({ScriptedAnswer{}.stalledAtOnce()});
  Interrupt interrupt([&]() -> bool {
    if (!server->requests().empty())
      throw std::string("no answer");
    return false;
  });
  EXPECT_THROW(HttpClient({}).send({.method = "GET", .url = server->url()}, interrupt), std::string);
}

}  // namespace
}  // namespace foundation::storage::backend::s3::detail::http
