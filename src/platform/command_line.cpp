/*
 * Turns a command line into an outcome to run, print or fail on, using CLI11. PrepareApp sets the
 * common flags and lets unknown arguments through; TryParse then parses, names the first leftover
 * argument, runs the program's own check and turns the exceptions into a ParseOutcome.
 * ParseCommandLine wraps TryParse, printing the message and choosing the exit code.
 */
#include "platform/command_line.h"

#include <cstdio>
#include <vector>

namespace jollop::platform {

std::string_view ProjectVersion() { return JOLLOP_VERSION; }

const CLI::Validator& PathValue() {
  static const CLI::Validator validator(
      [](std::string& value) -> std::string {
        // A lone "-" and an empty value pass; "-x" is refused, while "./-x" is accepted.
        if (!value.empty() && value[0] == '-' && value != "-")
          return "'" + value + "' is an option, not a file or folder name (write ./" + value + " for such a name)";
        return {};
      },
      "", "PathValue");
  return validator;
}

void PrepareApp(CLI::App& app) {
  app.set_version_flag("--version", std::string(app.get_name()) + " " + std::string(ProjectVersion()),
                       "print the version and exit");
  app.set_help_flag("-h,--help", "print this help and exit");
  // Unknown arguments are collected and reported by name (see TryParse).
  app.allow_extras(true);
}

namespace {

// The list must not be empty; callers check that first.
std::string Unexpected(const std::vector<std::string>& extras) {
  const std::string& first = extras.front();
  if (!first.empty() && first[0] == '-') return "unknown option '" + first + "'";
  return "unexpected argument '" + first + "'";
}

}  // namespace

ParseOutcome TryParse(CLI::App& app, int argc, const char* const* argv, const std::function<void()>& check) {
  ParseOutcome out;
  std::vector<std::string> args;
  // CLI11 takes a vector of arguments in reverse order, so "prog a b" becomes {"b", "a"}; argv[0]
  // is left out.
  for (int i = argc - 1; i > 0; --i) args.emplace_back(argv[i]);
  // The empty filter selects every direct subcommand, whereas get_subcommands() without one, used
  // below, gives those found on the command line.
  for (CLI::App* sub : app.get_subcommands({})) sub->allow_extras(true);
  // Arguments nothing took, the subcommands' included.
  const auto extras = [&app] {
    std::vector<std::string> all = app.remaining();
    for (CLI::App* sub : app.get_subcommands()) {
      std::vector<std::string> more = sub->remaining();
      all.insert(all.end(), more.begin(), more.end());
    }
    return all;
  };
  try {
    try {
      app.parse(args);
    } catch (const CLI::RequiredError&) {
      // An unknown option is the first thing to tell, before what it left missing.
      if (const auto unknown = extras(); !unknown.empty()) throw UsageError(Unexpected(unknown));
      throw;
    }
    if (const auto unknown = extras(); !unknown.empty()) throw UsageError(Unexpected(unknown));
    // Runs only when nothing was left over; a UsageError thrown here ends in the last catch below.
    if (check) check();
  } catch (const CLI::CallForHelp&) {
    out.kind = ParseOutcome::Kind::Help;
    out.message = app.help();
  } catch (const CLI::CallForAllHelp&) {
    out.kind = ParseOutcome::Kind::Help;
    out.message = app.help("", CLI::AppFormatMode::All);
  } catch (const CLI::CallForVersion& e) {
    out.kind = ParseOutcome::Kind::Version;
    out.message = std::string(e.what()) + "\n";
  } catch (const CLI::ParseError& e) {
    out.kind = ParseOutcome::Kind::Error;
    out.message = e.what();
  }
  return out;
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv, const std::function<void()>& check) {
  const ParseOutcome outcome = TryParse(app, argc, argv, check);
  switch (outcome.kind) {
    case ParseOutcome::Kind::Run:
      return std::nullopt;
    case ParseOutcome::Kind::Help:
    case ParseOutcome::Kind::Version:
      std::fputs(outcome.message.c_str(), stdout);
      return 0;
    case ParseOutcome::Kind::Error:
      break;
  }
  // Reached only for Kind::Error, as the other outcomes return inside the switch.
  const std::string name = app.get_name();
  std::fprintf(stderr, "%s: %s\nRun '%s --help' to see the options.\n", name.c_str(), outcome.message.c_str(),
               name.c_str());
  return kUsageExit;
}

}  // namespace jollop::platform
