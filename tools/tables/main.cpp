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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "data/tables/table_pack.h"
#include "platform/command_line.h"
#include "platform/desktop/resource_location.h"
#include "data/startup/text_resources.h"
#include "data/utility.h"

namespace {

using jollop::data::TablePack;
using jollop::data::Utility;

// Returns the file's bytes unchanged: binary mode keeps line ends as they are. An empty file gives
// an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::error_code ec;
  // With `ec` the check returns false instead of throwing, so a missing path gets this message
  // too. A directory must stop here, since on some platforms a stream opens it without an error.
  if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error(path.string() + " is not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces the whole file. Opening truncates it, so a write that fails midway leaves neither the
// old content nor all of the new.
void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing flushes the buffer, so the one check below covers opening, writing and flushing; the
  // destructor would swallow a late error.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// `index` must be below kTableCount, as nothing checks it here. Pack and unpack both name files
// through this, so table i keeps its file in both directions.
std::filesystem::path TableFile(const std::filesystem::path& dir, std::size_t index) {
  return dir / (std::string(TablePack::kTableNames[index]) + ".tsv");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("The plain tables and the enciphered table resource, both ways.", "jollop-tables");
  jollop::platform::PrepareApp(app);
  std::string resources;
  app.add_option("--resources", resources, "read the data key from DIR/settings.json (default: the shipped resources of this program)")
      ->type_name("DIR")->check(jollop::platform::PathValue());
  app.require_subcommand(1);
  app.fallthrough();  // --resources may follow the verb and its files
  // Slot 0 takes the verb, 1 the input, 2 the output. The options hold references to these
  // elements, so the vector must not be resized before parsing ends.
  std::vector<std::string> args(3);
  const auto addVerb = [&](const char* name, const char* what, const char* in, const char* out) {
    CLI::App* sub = app.add_subcommand(name, what);
    sub->add_option(in, args[1])->required()->check(jollop::platform::PathValue());
    sub->add_option(out, args[2])->required()->check(jollop::platform::PathValue());
    sub->callback([&args, name] { args[0] = name; });
  };
  addVerb("pack", "six .tsv files of TABLE_DIR -> the Base64 resource", "TABLE_DIR", "RESOURCE_FILE");
  addVerb("unpack", "the resource -> six .tsv files in TABLE_DIR", "RESOURCE_FILE", "TABLE_DIR");
  addVerb("encrypt", "any text -> Base64 ciphertext", "PLAIN_FILE", "OUT_FILE");
  addVerb("decrypt", "Base64 ciphertext -> text", "CIPHER_FILE", "OUT_FILE");
  app.footer("$JOLLOP_DATA_KEY, when set, overrides the key. Exit codes: 0 done, 1 failed, 2 bad command line.");
  // A returned value is the exit code to end with; past this line one verb and both its paths are
  // set.
  if (auto code = jollop::platform::ParseCommandLine(app, argc, argv)) return *code;
  // The root has to be set before DataKey() is called below, because the key comes from
  // settings.json there.
  jollop::data::TextResources::SetRoot(resources.empty() ? jollop::platform::desktop::FindResourceDirectory() : resources);
  // A variable that is set but empty counts as unset.
  if (const char* key = std::getenv("JOLLOP_DATA_KEY"); key && *key) Utility::SetProgramDataKey(key);
  const std::string& verb = args[0];
  try {
    const std::string key = Utility::DataKey();
    if (verb == "pack") {
      std::vector<std::string> tables;
      for (std::size_t i = 0; i < TablePack::kTableCount; ++i) tables.push_back(ReadFile(TableFile(args[1], i)));
      // Runs before WriteFile truncates the resource, so tables rejected by an exception leave the
      // old one intact.
      TablePack::Validate(tables);
      WriteFile(args[2], TablePack::Pack(tables, key));
    } else if (verb == "unpack") {
      const std::vector<std::string> tables = TablePack::Unpack(ReadFile(args[1]), key);
      // Checked before anything is written: with 7 tables, index 6 would run past the table names.
      if (tables.size() != TablePack::kTableCount)
        throw std::runtime_error("the resource holds " + std::to_string(tables.size()) + " tables, expected 6");
      std::filesystem::create_directories(args[2]);
      for (std::size_t i = 0; i < tables.size(); ++i) WriteFile(TableFile(args[2], i), tables[i]);
    } else if (verb == "encrypt") {
      // The argument is computed in full before the output is opened, so input and output may be
      // the same file.
      WriteFile(args[2], Utility::RijndaelEncrypt(ReadFile(args[1]), key));
    } else if (verb == "decrypt") {
      WriteFile(args[2], Utility::RijndaelDecrypt(ReadFile(args[1]), key));
    }
  } catch (const std::exception& e) {
    std::cerr << "jollop-tables: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
