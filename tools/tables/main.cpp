// jollop-tables: the plain tables <-> the enciphered table resource.
//
//   jollop-tables pack    TABLE_DIR RESOURCE_FILE   six .tsv files -> Base64 resource
//   jollop-tables unpack  RESOURCE_FILE TABLE_DIR   resource -> six .tsv files
//   jollop-tables encrypt PLAIN_FILE OUT_FILE       any text -> Base64 ciphertext
//   jollop-tables decrypt CIPHER_FILE OUT_FILE      Base64 ciphertext -> text
//
// Options: --resources DIR reads the data key from DIR/settings.json (default: the build's
// resource folder). $JOLLOP_DATA_KEY, when set, overrides the key.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "data/tables/table_pack.h"
#include "data/startup/text_resources.h"
#include "data/utility.h"

namespace {

using jollop::data::TablePack;
using jollop::data::Utility;

std::string ReadFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error(path.string() + " is not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path TableFile(const std::filesystem::path& dir, std::size_t index) {
  return dir / (std::string(TablePack::kTableNames[index]) + ".tsv");
}

constexpr const char* kUsage =
    "usage: jollop-tables pack TABLE_DIR RESOURCE_FILE [--resources DIR]\n"
    "       jollop-tables unpack RESOURCE_FILE TABLE_DIR [--resources DIR]\n"
    "       jollop-tables encrypt PLAIN_FILE OUT_FILE [--resources DIR]\n"
    "       jollop-tables decrypt CIPHER_FILE OUT_FILE [--resources DIR]\n";

int Usage() {
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--resources") {
      if (++i >= argc) return Usage();
      jollop::data::TextResources::SetRoot(argv[i]);
    } else {
      args.push_back(a);
    }
  }
  if (args.size() != 3) return Usage();
  const std::string& verb = args[0];
  try {
    const std::string key = Utility::DataKey();
    if (verb == "pack") {
      std::vector<std::string> tables;
      for (std::size_t i = 0; i < TablePack::kTableCount; ++i) tables.push_back(ReadFile(TableFile(args[1], i)));
      TablePack::Validate(tables);
      WriteFile(args[2], TablePack::Pack(tables, key));
    } else if (verb == "unpack") {
      const std::vector<std::string> tables = TablePack::Unpack(ReadFile(args[1]), key);
      if (tables.size() != TablePack::kTableCount)
        throw std::runtime_error("the resource holds " + std::to_string(tables.size()) + " tables, expected 6");
      std::filesystem::create_directories(args[2]);
      for (std::size_t i = 0; i < tables.size(); ++i) WriteFile(TableFile(args[2], i), tables[i]);
    } else if (verb == "encrypt") {
      WriteFile(args[2], Utility::RijndaelEncrypt(ReadFile(args[1]), key));
    } else if (verb == "decrypt") {
      WriteFile(args[2], Utility::RijndaelDecrypt(ReadFile(args[1]), key));
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    std::cerr << "jollop-tables: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
