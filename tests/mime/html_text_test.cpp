// SPDX-License-Identifier: MIT
#include "mime/html_text.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string Nested(int depth, const std::string& inner) {
  std::string html = "<html><head><title>t</title></head><body><p>before</p>";
  for (int i = 0; i < depth; ++i) html += i % 2 == 0 ? "<div>" : "<span class=x>";
  html += inner;
  for (int i = depth - 1; i >= 0; --i) html += i % 2 == 0 ? "</div>" : "</span>";
  return html + "<p>after &amp; more</p></body></html>";
}

// The parser stops at its depth limit: what lies deeper, and everything
// after, must still be found, hidden parts still hidden.
TEST(HtmlToText, KeepsTextBeyondTheParsersDepth) {
  const std::string inner =
      "deep <b>words</b><script>var hidden;</script><style>p {}</style><!-- note -->"
      "<br>a &lt; b < c<br/>&#233;&#xE9;&eacute;&#0; &nosuch; AT&T<div>end</div>";
  for (int depth : {10, 300, 5000, 200'000}) {
    const std::string text = HtmlToText(Nested(depth, inner));
    EXPECT_THAT(text, HasSubstr("before\n")) << depth;
    EXPECT_THAT(text, HasSubstr("deep words\na < b < c\nééé &nosuch; AT&T\nend\n")) << depth;
    EXPECT_THAT(text, HasSubstr("after & more\n")) << depth;
    for (const char* hidden : {"hidden", "p {}", "note", "span", "<", ">t"}) {
      EXPECT_THAT(text, Not(HasSubstr(std::string(hidden) + "\n"))) << depth << hidden;
    }
  }
}

// libxml2 stops at a text node of 10 MB unless told otherwise.
TEST(HtmlToText, KeepsTextAfterAHugeTextNode) {
  std::string html = "<p>";
  for (int i = 0; i < 2'200'000; ++i) html += "word ";
  const std::string text = HtmlToText(html + "</p><p>end</p>");
  EXPECT_EQ(text.size(), 11'000'004u);
  EXPECT_TRUE(text.ends_with("word\nend\n"));
}

}  // namespace
