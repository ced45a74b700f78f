/*
 * Feeds header lines, in the form an HTTPS transfer hands them over, into ReplyHeadReader and
 * checks which Content-Length and Content-Type it keeps. The table covers names in any case,
 * trimmed values, an interim head whose values must be dropped, malformed lengths and names that
 * only resemble the two headers. A separate test checks that read_line answers true for the blank
 * line that ends a head.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "portal/https_transfer.h"

namespace orvane {
namespace {

// length and type are the values the reader should hold after every line has been read; nullopt
// means nothing is kept.
struct HeadCase {
  const char* name;
  std::vector<std::string> lines;  // as the transfer hands them over
  std::optional<std::uint64_t> length;
  std::optional<std::string> type;
};

std::string head_case_name(const ::testing::TestParamInfo<HeadCase>& info) {
  return info.param.name;
}

class ReadsReplyHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(ReadsReplyHead, KeepsTheFinalHeadsLengthAndType) {
  ReplyHeadReader head;
  // read_line's answer is discarded here; only the fields left after the last line are compared.
  for (const std::string& line : GetParam().lines) (void)head.read_line(line);
  EXPECT_EQ(head.declared_length, GetParam().length);
  EXPECT_EQ(head.content_type, GetParam().type);
}

// InterimHeadForgotten shows the values read under a 100 Continue head are dropped once the next
// status line arrives; LengthNotDigitsOnly shows that letters, a sign, an overflowing number and
// an empty value all leave the length unset.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadsReplyHead,
    ::testing::Values(
        HeadCase{"Plain",
                 {"HTTP/2 200\r\n", "content-type: image/png\r\n", "Content-Length: 12\r\n",
                  "\r\n"},
                 12,
                 "image/png"},
        HeadCase{"NamesInAnyCaseValuesTrimmed",
                 {"HTTP/1.1 200 OK\r\n", "CONTENT-TYPE:\t image/gif \r\n",
                  "content-LENGTH:  7 \r\n"},
                 7,
                 "image/gif"},
        HeadCase{"InterimHeadForgotten",
                 {"HTTP/1.1 100 Continue\r\n", "Content-Length: 5\r\n", "Content-Type: a/b\r\n",
                  "\r\n", "HTTP/1.1 200 OK\r\n", "\r\n"},
                 std::nullopt,
                 std::nullopt},
        HeadCase{"LengthNotDigitsOnly",
                 {"HTTP/1.1 200 OK\r\n", "Content-Length: 12abc\r\n", "Content-Length: -1\r\n",
                  "Content-Length: 99999999999999999999999\r\n", "Content-Length:\r\n"},
                 std::nullopt,
                 std::nullopt},
        HeadCase{"NameMustEndAtTheColon",
                 {"HTTP/1.1 200 OK\r\n", "Content-Type-X: a/b\r\n", "Content-Type : a/b\r\n",
                  "Content-Type", "X-Content-Length: 4\r\n"},
                 std::nullopt,
                 std::nullopt}),
    head_case_name);

// read_line answers false for the status and header lines and true for the CRLF line and for an
// empty string.
TEST(ReadsReplyHead, AnswersTheBlankLineThatEndsAHead) {
  ReplyHeadReader head;
  EXPECT_FALSE(head.read_line("HTTP/1.1 200 OK\r\n"));
  EXPECT_FALSE(head.read_line("Content-Length: 1\r\n"));
  EXPECT_TRUE(head.read_line("\r\n"));
  EXPECT_TRUE(head.read_line(""));
}

}  // namespace
}  // namespace orvane
