// SPDX-License-Identifier: MIT
// Lists the files of a TNEF stream as the reader finds them, those of
// attached messages too, one a line: the name, a tab and the size; with a
// folder, writes each file's bytes there under its number, and the
// message's body as body.txt, body.html and body.rtf. For comparing the
// reader with the tnef command.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tnef/tnef_reader.h"

namespace {

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

void List(const TnefMessage& message, const char* folder, int& number) {
  for (const TnefAttachment& attachment : message.attachments) {
    if (attachment.message) {
      List(*attachment.message, folder, number);
      continue;
    }
    std::cout << attachment.name.bytes << '\t' << attachment.data.size() << '\n';
    if (folder != nullptr) {
      Write(std::string(folder) + "/" + std::to_string(number), attachment.data);
    }
    ++number;
  }
  if (message.problem != TnefProblem::kNone) {
    std::cout << "problem\t" << TnefProblemText(message.problem) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: tnef_dump FILE [FOLDER]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int number = 0;
  const char* folder = argc > 2 ? argv[2] : nullptr;
  TnefMessage message = ReadTnef(bytes);
  List(message, folder, number);
  if (folder == nullptr) return 0;
  const std::pair<const char*, const std::string*> bodies[] = {{"body.txt", &message.body.bytes},
                                                               {"body.html", &message.html.bytes},
                                                               {"body.rtf", &message.rtf}};
  for (const auto& [name, body] : bodies) {
    if (!body->empty()) Write(std::string(folder) + "/" + name, *body);
  }
  return 0;
}
