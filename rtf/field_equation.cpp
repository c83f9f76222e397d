// SPDX-License-Identifier: MIT
#include "rtf/field_equation.h"

#include <cctype>
#include <vector>

namespace {

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// What a piece of an equation draws, and whether it is raised (\s\up): the
// reading above a ruby's base.
struct Drawn {
  std::string text;
  bool raised = false;
};

class Equation {
 public:
  explicit Equation(std::string_view in) : in_(in) {}

  // Text up to the end, or up to the "," or ")" that ends an argument.
  Drawn Sequence(bool inArgument) {
    Drawn drawn;
    bool any = false;  // anything but spaces drawn so far
    while (at_ < in_.size()) {
      char c = in_[at_];
      if (inArgument && (c == ',' || c == ')')) break;
      ++at_;
      if (c == '\\' && at_ < in_.size() && IsLetter(in_[at_])) {
        Drawn command = Command();
        drawn.text += command.text;
        // Raised only when the sequence is that one raised piece.
        drawn.raised = !any && command.raised;
        any = true;
        continue;
      }
      if (c == '\\' && at_ < in_.size() && in_[at_] == '*') {
        ++at_;
        SkipFormat();
        continue;
      }
      // "\,", "\(", "\)", "\\": the character itself.
      if (c == '\\' && at_ < in_.size()) c = in_[at_++];
      drawn.text += c;
      if (!IsSpace(c)) {
        any = true;
        drawn.raised = false;
      }
    }
    return drawn;
  }

 private:
  // A format switch, "\* jc2" or "\* "Font:MS Mincho"": how it looks.
  void SkipFormat() {
    while (at_ < in_.size() && IsSpace(in_[at_])) ++at_;
    if (at_ < in_.size() && in_[at_] == '"') {
      size_t end = in_.find('"', at_ + 1);
      at_ = end == std::string_view::npos ? in_.size() : end + 1;
      return;
    }
    while (at_ < in_.size() && !IsSpace(in_[at_]) && in_[at_] != '\\') ++at_;
  }

  std::string Word() {
    size_t start = at_;
    while (at_ < in_.size() && IsLetter(in_[at_])) ++at_;
    return std::string(in_.substr(start, at_ - start));
  }

  // "\name", its options ("\ad", "\up 9"), then its arguments in
  // parentheses.
  Drawn Command() {
    std::string name = Word();
    bool up = false;
    for (;;) {
      while (at_ < in_.size() &&
             (IsSpace(in_[at_]) || std::isdigit(static_cast<unsigned char>(in_[at_])))) {
        ++at_;
      }
      if (at_ + 1 >= in_.size() || in_[at_] != '\\' || !IsLetter(in_[at_ + 1])) break;
      ++at_;
      up = up || Word() == "up";
    }
    std::vector<Drawn> arguments;
    if (at_ < in_.size() && in_[at_] == '(') {
      do {
        ++at_;
        arguments.push_back(Sequence(true));
      } while (at_ < in_.size() && in_[at_] == ',');
      if (at_ < in_.size()) ++at_;  // ")"
    }
    return Combined(name, up, arguments);
  }

  static Drawn Combined(const std::string& name, bool up, const std::vector<Drawn>& arguments) {
    Drawn drawn;
    if (name == "o") {
      // Overstruck: a raised argument is the reading of the others.
      std::string reading;
      for (const Drawn& argument : arguments) {
        (argument.raised ? reading : drawn.text) += Trimmed(argument.text);
      }
      if (!reading.empty()) drawn.text += "（" + reading + "）";
      return drawn;
    }
    const char* apart = name == "f" ? "/" : name == "s" ? "" : " ";
    for (size_t i = 0; i < arguments.size(); ++i) {
      drawn.text += (i > 0 ? apart : "") + arguments[i].text;
    }
    drawn.raised = name == "s" && up;
    return drawn;
  }

  std::string_view in_;
  size_t at_ = 0;
};

}  // namespace

std::optional<std::string> EquationText(std::string_view instruction) {
  size_t start = instruction.find_first_not_of(" \t");
  if (start == std::string_view::npos || instruction.size() < start + 2) return std::nullopt;
  std::string_view name = instruction.substr(start, 2);
  if (std::toupper(static_cast<unsigned char>(name[0])) != 'E' ||
      std::toupper(static_cast<unsigned char>(name[1])) != 'Q') {
    return std::nullopt;
  }
  if (start + 2 < instruction.size() && !IsSpace(instruction[start + 2]) &&
      instruction[start + 2] != '\\') {
    return std::nullopt;
  }
  return Trimmed(Equation(instruction.substr(start + 2)).Sequence(false).text);
}
