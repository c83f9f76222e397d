// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The HTML an RTF body wraps (Outlook's "\fromhtml1" bodies), in UTF-8:
// the text of its \htmltag groups and the text not marked \htmlrtf, as
// MS-OXRTFEX says it is taken back. Nothing when the RTF wraps no HTML.
std::optional<std::string> HtmlInRtf(std::string_view rtf);

// The text of an RTF body, paragraphs as lines, through the project's RTF
// reader.
std::string TextOfRtf(std::string_view rtf);
