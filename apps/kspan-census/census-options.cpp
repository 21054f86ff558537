// census-options.cpp - kspan-census's options by CLI11, its help text and its version.
#include "apps/kspan-census/census-options.hpp"

#include <CLI/CLI.hpp>
#include <iostream>

#include "apps/kspan-census/census-io.hpp"
#include "platform/exit-status.hpp"
#include "platform/platform.hpp"

#ifndef EQUSPAN_VERSION
// The version that --version prints when the build gives none.
#define EQUSPAN_VERSION "0"
#endif

namespace equ {

CensusMethod methodOf(const std::string& name) {
  // Any name but "extensions" gives Orbits; the option's IsMember check lets through only these
  // two names.
  return name == "extensions" ? CensusMethod::Extensions : CensusMethod::Orbits;
}
// The inverse of methodOf, used in the summary's "method" field.
std::string methodText(CensusMethod method) { return method == CensusMethod::Orbits ? "orbits" : "extensions"; }

namespace {

// The status of --help or --version, written to standard output: an answer
// that could not be written (a full disk, a closed pipe) is a platform error.
int answered(int status) {
  // Flushed first, so a failed write shows in the stream's state.
  std::cout.flush();
  if (std::cout) return status;
  std::cerr << kProgram << ": platform error: cannot write the standard output" << std::endl;
  return kExitPlatformError;
}

}  // namespace

int parseOptions(int argc, const char* const* argv, Options& o) {
  // The description appears at the top of --help; kProgram names the app.
  CLI::App app{"Exact statistics over all k-element sets of partitions of a list file: how many generate "
               "Equ(n), the sizes of the sublattices they generate, how many generating ones are not "
               "antichains, and how the sets fall into orbits under the renamings of the base set and into "
               "strata by their members' block counts.",
               kProgram};
  app.add_option("list", o.list, "the partition list file Part(n), n <= 9 (partgen writes it)")->required();
  // k is limited to the census's range, and its default appears in the help text.
  app.add_option("k", o.k, "the size of the sets")->check(CLI::Range(kCensusMinK, kCensusMaxK))->capture_default_str();
  // 0, the default, means not given and is replaced after parsing; a given value must lie in
  // 1..1024.
  app.add_option("--threads", o.threads, "threads (default: the CPUs this process may use)")
      ->check(CLI::Range(1, 1024));
  app.add_option("--summary", o.summary, "also write the figures as JSON to FILE (created, never overwritten)");
  app.add_flag("--resume", o.resume, "continue from the journal, skipping its finished units");
  app.add_option("--check", o.check,
                 "recompute M random finished units of the journal and compare them with their records")
      ->check(CLI::PositiveNumber);
  app.add_option("--seed", o.seed, "the random seed of --check")->capture_default_str();
  app.add_option("--method", o.method,
                 "orbits: close each orbit of k-sets once (default); extensions: close each orbit of (k-1)-sets' "
                 "extensions, about k times the work, for checking")
      ->check(CLI::IsMember({"orbits", "extensions"}));
  // Each --containing takes one value; TakeAll keeps every repetition, so giving it twice requires
  // both partitions.
  app.add_option("--containing", o.containing,
                 "count only the k-sets that contain the partition P (an index of the list or block notation, as "
                 "12|34|567); given again, the sets that contain all of them; orbits are those of the renamings "
                 "that map the partitions given onto themselves")
      ->type_name("P")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--catalogue", o.catalogue,
                 "write one line per orbit of k-sets that passes --where to FILE (created, never overwritten; "
                 "continued by --resume)");
  app.add_option("--where", o.where,
                 "a condition of the catalogue: generating, non-antichain, size=C, size>=C, type=B1-B2-... or "
                 "first-of-size (the first orbit of each sublattice size that meets the others); several must all "
                 "hold, and \"or\" between them lists the orbits that meet either side")
      ->take_all();
  app.add_flag("--json", o.json, "the catalogue as JSON lines instead of TSV with a header line");
  app.add_flag("--lattice-types", o.latticeTypes,
               "the catalogue also gives the isomorphism type key of the sublattice each orbit's set generates "
               "(lattice_type, as equspan span prints under type:)");
  app.add_flag("--iso-types", o.isoTypes,
               "also list the isomorphism types of the sublattices the k-sets generate: by size, and each type's "
               "key, its k-sets and orbits and one representative k-set (its own journal, continued by --resume; "
               "--check, --catalogue and --method are refused)");
  // CLI11 signals --version as an exception, which the CallForVersion handler below reports.
  app.set_version_flag("--version", std::string(kProgram) + " " + EQUSPAN_VERSION);
  app.footer(
      "The journal (FILE.journal next to the summary, else <list>_k<k>.journal, <list>_k<k>_iso-types.journal "
      "with --iso-types, <list>_k<k>_containing-<indices>.journal with --containing) records every finished unit; "
      "--resume continues a stopped run (and its catalogue); --check (with --seed=S) recomputes finished units. "
      "Exit status: 0 done (or every checked unit agrees), 1 bad data or use (or a checked unit differs), 130 "
      "interrupted, 217 platform error.");
  try {
    // Help and version requests arrive as exceptions; app.exit prints the text and returns their
    // status.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return answered(app.exit(e));
  } catch (const CLI::CallForAllHelp& e) {
    return answered(app.exit(e));
  } catch (const CLI::CallForVersion& e) {
    return answered(app.exit(e));
  } catch (const CLI::ParseError& e) {
    // The parser's message quotes the value it refused: shown printable.
    std::cerr << printable(e.what()) << "\nRun with --help for more information." << std::endl;
    return kExitFatal;
  }
  // Records whether --method was given at all, since the default text alone cannot tell that
  // apart.
  o.methodGiven = app.count("--method") > 0;
  // Threads left at 0 become the CPUs this process may use.
  if (o.threads == 0) o.threads = usableCpuCount();
  // -1 is not an exit status, so the caller goes on with the run.
  return -1;
}

}  // namespace equ
