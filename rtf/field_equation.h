// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The words an EQ field's instruction draws (UTF-8), as text: ruby, which
// Japanese writers make with "EQ \o\ad(\s\up 9(かんじ),漢字)", as its base
// with the reading after it in parentheses, "漢字（かんじ）", so that a search
// finds either; a fraction as "1/2"; the pieces of other drawings apart by
// spaces. None when the instruction is no EQ field.
std::optional<std::string> EquationText(std::string_view instruction);
