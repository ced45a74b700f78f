/*
 * Checks content_type_for on a table of path and body pairs. An .svg path wins first. Then the
 * body's leading bytes are checked for a PNG signature, a WebM header or HTML markup. Only after
 * that does the path's extension decide, with unknown extensions giving HTML and no extension
 * giving octet-stream.
 */
#include "assets/content_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asset_test_support.h"

namespace orvane {
namespace {

using asset_tests::bytes_of;

// The length is given because the bytes contain NULs, which would end a plain C-string argument
// early.
const std::string kPng("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);

// EBML header elements: id, one-byte size with its marker, value.
std::string ebml_element(std::string_view id, std::string_view value) {
  // The size byte sets its top bit and holds the length in the low bits, so values must stay under
  // 128 bytes; "webm" gives the size byte 0x84.
  return std::string(id) + static_cast<char>(0x80 | value.size()) + std::string(value);
}

std::string ebml_header(std::string_view doc_type) {
  const std::string body = ebml_element("\x42\x86", "\x01") + ebml_element("\x42\x82", doc_type) +
                           ebml_element("\x42\x87", "\x02");
  // doc_type sits in the middle of three elements. For "webm" the body is 4 + 7 + 4 = 15 bytes, so
  // the size byte is 0x8F and the whole header is 24 bytes.
  return "\x1A\x45\xDF\xA3" + std::string(1, static_cast<char>(0x80 | body.size())) + body +
         "\x18\x53\x80\x67";
}

struct ContentTypeCase {
  const char* name;
  std::string path;
  std::string body;
  std::string_view type;
};

class ContentTypeTest : public ::testing::TestWithParam<ContentTypeCase> {};

TEST_P(ContentTypeTest, DecidesFromPathThenBodyThenExtension) {
  const ContentTypeCase& c = GetParam();
  // The extension comes from the last path segment only and must match in letter case, as the
  // assets.v2/readme and STYLES.CSS cases show.
  EXPECT_EQ(content_type_for(c.path, bytes_of(c.body)), c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentTypeTest,
    ::testing::Values(
        ContentTypeCase{"SvgPathWinsOverThePngBody", "logo.svg", kPng, kSvgType},
        ContentTypeCase{"SvgPathWinsOverMarkup", "assets/app-icon.svg", "<html>", kSvgType},
        ContentTypeCase{"PngBodyWinsOverTheExtension", "logo.css", kPng, kPngType},
        ContentTypeCase{"PngBodyWithoutExtension", "logo", kPng, kPngType},
        ContentTypeCase{"WebmHeader", "assets/launch.webm", ebml_header("webm"), kWebmType},
        ContentTypeCase{"WebmHeaderUnderAnotherExtension", "launch.bin", ebml_header("webm"),
                        kWebmType},
        ContentTypeCase{"WebmDocTypePaddedWithNul", "launch",
                        ebml_header(std::string("webm\0\0", 6)), kWebmType},
        ContentTypeCase{"MatroskaIsNotWebm", "launch.mkv", ebml_header("matroska"), kHtmlType},
        ContentTypeCase{"TruncatedEbmlHeader", "launch", ebml_header("webm").substr(0, 12),
                        kOctetStreamType},
        ContentTypeCase{"DoctypeMarkup", "page", "<!DOCTYPE html>\n<p>", kHtmlType},
        ContentTypeCase{"MarkupAfterWhitespace", "page.css", " \t\r\n<html lang=\"en\">",
                        kHtmlType},
        ContentTypeCase{"MarkupInAnyLetterCase", "page.js", "<HeAd>", kHtmlType},
        ContentTypeCase{"ScriptMarkup", "page.js", "<script>", kHtmlType},
        ContentTypeCase{"CommentMarkup", "page.txt", "<!-- note -->", kHtmlType},
        ContentTypeCase{"TagNameMustEnd", "page.js", "<htmlx>", kJavaScriptType},
        ContentTypeCase{"TagNeedsATerminator", "page.css", "<html", kCssType},
        ContentTypeCase{"CssExtension", "styles.css", "body{}", kCssType},
        ContentTypeCase{"JsExtension", "app.js", "'use strict';", kJavaScriptType},
        ContentTypeCase{"TrueTypeFontExtension", "fonts/LiberationSans-Regular.ttf",
                        std::string("\0\1\0\0\0\x12", 6), kTrueTypeFontType},
        ContentTypeCase{"HtmlExtension", "page.html", "plain words", kHtmlType},
        ContentTypeCase{"ExtensionOfTheLastSegmentOnly", "assets.v2/readme", "x", kOctetStreamType},
        ContentTypeCase{"OtherExtension", "notes.txt", "plain words", kHtmlType},
        ContentTypeCase{"ExtensionLetterCaseCounts", "STYLES.CSS", "body{}", kHtmlType},
        ContentTypeCase{"NoExtension", "LICENSE", "plain words", kOctetStreamType},
        ContentTypeCase{"LeadingDotIsNoExtension", ".hidden", "x", kOctetStreamType},
        ContentTypeCase{"EmptyBodyAndPath", "", "", kOctetStreamType}),
    [](const ::testing::TestParamInfo<ContentTypeCase>& case_info) {
      // Names each generated test after its case, so a failure shows which rule broke.
      return std::string(case_info.param.name);
    });

}  // namespace
}  // namespace orvane
