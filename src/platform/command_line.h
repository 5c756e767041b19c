#pragma once
// Every program reads its command line through CLI11 here, so all of them behave alike:
// --help and --version on each; a usage error (an unknown option, a missing or bad value)
// prints "PROGRAM: WHAT" and a pointer to --help on stderr and exits with 2; and a value
// that looks like an option is never taken for a file or folder name.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

namespace jollop::platform {

// The version every program of the project reports.
std::string_view ProjectVersion();

// The exit code of a usage error.
inline constexpr int kUsageExit = 2;

// For options and arguments that name a file or folder: refuses a value that starts with
// '-' ("--version" typed where a folder was due), which a path can avoid with "./".
const CLI::Validator& PathValue();

// A usage error raised by a program's own checks after parsing ("--after needs --screenshot").
struct UsageError : CLI::ParseError {
  explicit UsageError(const std::string& what) : CLI::ParseError("UsageError", what, kUsageExit) {}
};

// Adds --version ("PROGRAM VERSION") and the help flag's text; call it first.
void PrepareApp(CLI::App& app);

// Parses the command line. Returns std::nullopt when the program should go on; otherwise the
// exit code, the output already written: 0 after --help or --version, kUsageExit after a
// usage error. `check`, when given, runs after a successful parse and may throw UsageError.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv,
                                    const std::function<void()>& check = {});

// The same without printing: the message of a usage error (empty when the parse succeeded
// or asked for help or the version), for programs that parse into a value first.
struct ParseOutcome {
  enum class Kind { Run, Help, Version, Error };
  Kind kind = Kind::Run;
  std::string message;  // for Error: what was wrong; for Help/Version: the text to print
};
ParseOutcome TryParse(CLI::App& app, int argc, const char* const* argv, const std::function<void()>& check = {});

}  // namespace jollop::platform
