#include <foundation/storage/backend/s3/detail/wire/Signer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace foundation::storage::backend::s3::detail::wire {
namespace {

using namespace std::chrono_literals;

const Credentials credentials{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"};
const std::string host = "examplebucket.s3.amazonaws.com";
constexpr std::chrono::system_clock::time_point may24 = std::chrono::sys_days(std::chrono::May / 24 / 2013);

std::string sha256Hex(std::string_view body) {
  const auto digest = sha256(body);
  return hex(bytesOf(digest));
}

Headers sign(const Signer& signer, const Request& request, const Credentials& who,
             std::chrono::system_clock::time_point now = may24) {
  return signer.sign(request, who, sha256Hex(request.body), now);
}

std::string authorization(const Headers& headers) {
  const auto* const value = findHeader(headers, "authorization");
  return value ? *value : "none";
}

struct Vector {
  std::string what;
  Request request;
  std::string signedHeaders;
  std::string signature;
};

void check(const std::vector<Vector>& vectors, const Credentials& who = credentials) {
  const Signer signer("us-east-1");
  const std::string scope = "AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request";
  for (const auto& [what, request, signedHeaders, signature] : vectors)
    EXPECT_EQ(authorization(sign(signer, request, who)), std::string("AWS4-HMAC-SHA256 Credential=")
                                                             .append(scope)
                                                             .append(",SignedHeaders=")
                                                             .append(signedHeaders)
                                                             .append(",Signature=")
                                                             .append(signature))
        << what;
}

const std::string fewest = "host;x-amz-content-sha256;x-amz-date";

// The examples of the S3 API reference, "Authenticating Requests: Using the Authorization Header (AWS Signature
// Version 4)", docs.aws.amazon.com/AmazonS3/latest/API/sig-v4-header-based-auth.html.
TEST(SignerTest, SignsThePublishedExamples) {
  check({{"range",
          {"GET", host, "/test.txt", {}, {{"range", "bytes=0-9"}}},
          "host;range;x-amz-content-sha256;x-amz-date",
          "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
         {"body",
          {"PUT",
           host,
           "/test%24file.text",
           {},
           {{"date", "Fri, 24 May 2013 00:00:00 GMT"}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"}},
           "Welcome to Amazon S3."},
          "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class",
          "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
         {"empty parameter",
          {"GET", host, "/", {{"lifecycle", ""}}},
          fewest,
          "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
         {"parameters",
          {"GET", host, "/", {{"prefix", "J"}, {"max-keys", "2"}}},
          fewest,
          "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"}});
}

// These signatures were computed apart from this code, with the hmac module of Python.
TEST(SignerTest, SignsWhatTheExamplesLeaveOut) {
  check({{"names that others begin with",
          {"PUT", host, "/k", {}, {{"x-amz-meta-a-b", "2"}, {"x-amz-meta-a", "1"}, {"x-amz-meta", "0"}}},
          fewest + ";x-amz-meta;x-amz-meta-a;x-amz-meta-a-b",
          "51985dc9a30ec7d01eecac54f380503f4a5154e186ff6d18a986d0f76cebd3f7"},
         {"blanks in values, and one name twice",
          {"PUT", host, "/k", {}, {{"x-amz-meta-a", "  one   two "}, {"x-amz-meta-b", "x"}, {"x-amz-meta-b", "y"}}},
          fewest + ";x-amz-meta-a;x-amz-meta-b",
          "08e22e8000f4440663a9d7bf118cc91f030ea2b65a33bf1ecd20287229984f0a"},
         {"query to encode, and in an order of its own",
          {"GET", host, "/", {{"prefix", "a b+c~d/\u00e9"}, {"a-b", "1"}, {"a", "2"}, {"a", "1"}, {"empty", ""}}},
          fewest,
          "0ff1860ff49f0562782310c09382debb78146832eb361325649c5db438e87a1f"}});
}

TEST(SignerTest, CoversTheSessionToken) {
  auto lent = credentials;
  lent.sessionToken = "to/ken+==";
  check({{"token",
          {"GET", host, "/k"},
          fewest + ";x-amz-security-token",
          "e044ae245030713152121dadf8c479e1811a6e887eba57324bd899accb5b46b1"}},
        lent);
  EXPECT_EQ(*findHeader(sign(Signer("us-east-1"), {"GET", host, "/k"}, lent), "x-amz-security-token"), "to/ken+==");
}

TEST(SignerTest, SignsForRegionAndTime) {
  constexpr std::chrono::system_clock::time_point newYearsEve =
      std::chrono::sys_days(std::chrono::December / 31 / 2013) + 23h + 59min + 59s;
  const auto headers = sign(Signer("eu-central-1"), {"GET", host, "/a%20b"}, credentials, newYearsEve + 900ms);
  EXPECT_EQ(*findHeader(headers, "x-amz-date"), "20131231T235959Z");
  EXPECT_EQ(*findHeader(headers, "host"), host);
  EXPECT_EQ(authorization(headers),
            "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20131231/eu-central-1/s3/aws4_request,SignedHeaders=" +
                fewest + ",Signature=2152e95c51da51a25e2b4de7309af3663e3a87f48fde1e63e7edd17a3b8c5e6c");
}

TEST(SignerTest, SignsNothingForNobody) {
  const auto headers = sign(Signer("us-east-1"), {"GET", host, "/k", {}, {{"range", "bytes=0-9"}}}, Credentials());
  EXPECT_EQ(headers.size(), 2U);
  EXPECT_EQ(*findHeader(headers, "range"), "bytes=0-9");
  EXPECT_EQ(*findHeader(headers, "host"), host);
}

TEST(SignerTest, TellsKeysAndDaysApartWhateverItSignedBefore) {
  const Signer shared("us-east-1");
  const Request request{"GET", host, "/k"};
  const auto signsAsANewOne = [&](const Credentials& who, std::chrono::system_clock::time_point now) {
    return authorization(sign(shared, request, who, now)) ==
           authorization(sign(Signer("us-east-1"), request, who, now));
  };
  const Credentials other{credentials.accessKey, "another secret"};
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  threads.reserve(4);
  while (threads.size() < 4)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        failures += signsAsANewOne(credentials, may24) ? 0 : 1;
        failures += signsAsANewOne(other, may24) ? 0 : 1;
        failures += signsAsANewOne(credentials, may24 + 24h) ? 0 : 1;
      }
    });
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace foundation::storage::backend::s3::detail::wire
