// The benchmarks' entry point: Google Benchmark's own, plus the test suite's options:
//   --quick        every case on a small workload; its figures mean nothing
//   --shuffle=N    every selected case N times over, all in one order shuffled by a seed, which is
//                  printed with the order before the first case runs; for the test suite, so its
//                  results go to the console only
//   --seed=S       that seed, to run a failing order again (without it a new one is drawn)
#include "benchcontext.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
bool quick = false;

/// The console report once for a run made of many: the machine's description and the columns' widths
/// from the first part, and nothing more of the later parts' own
class OneContextReporter : public benchmark::ConsoleReporter {
	public:
	OneContextReporter(size_t width) : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None), m_width(width) {}
	bool ReportContext(const Context& context) override {
		if(m_reported) return true;
		m_reported = true;
		bool run = ConsoleReporter::ReportContext(context);
		name_field_width_ = m_width;
		return run;
	}

	private:
	size_t m_width;
	bool m_reported = false;
};

/// Google Benchmark's command line parser applied to one flag
void setFlag(char* program, const char* flag) {
	char* argv[] = { program, const_cast<char*>(flag), nullptr };
	int argc = 2;
	benchmark::Initialize(&argc, argv);
}

/// The names of the cases the filter selects, in registration order
std::vector<std::string> selectedCases(char* program) {
	std::ostringstream listed;
	benchmark::ConsoleReporter lister;
	lister.SetOutputStream(&listed);
	setFlag(program, "--benchmark_list_tests=true");
	size_t count = benchmark::RunSpecifiedBenchmarks(&lister);
	setFlag(program, "--benchmark_list_tests=false");
	std::vector<std::string> names;
	if(count == 0) return names;
	std::istringstream lines(listed.str());
	for(std::string line; std::getline(lines, line);)
		if(!line.empty()) names.push_back(line);
	return names;
}

/// A filter that selects the case of that name alone
std::string only(const std::string& name) {
	std::string pattern = "^";
	for(char c : name) {
		if(strchr(".[]{}()\\*+?^$|", c)) pattern += '\\';
		pattern += c;
	}
	return pattern + "$";
}

/// Each case `rounds` times in an order shuffled by `seed`. False when a case was not found again or
/// there were none
bool runShuffled(char* program, int rounds, unsigned long seed) {
	std::vector<std::string> names = selectedCases(program);
	if(names.empty()) {
		printf("Error: no benchmark matches the filter %s\n", benchmark::GetBenchmarkFilter().c_str());
		return false;
	}
	std::vector<size_t> order;
	for(int r = 0; r < rounds; ++r)
		for(size_t i = 0; i < names.size(); ++i) order.push_back(i);
	// The shuffle is written out, not std::shuffle, whose steps differ between standard libraries: a
	// seed gives the same order wherever it is replayed
	std::mt19937_64 random(seed);
	for(size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random() % i]);
	printf("Order of %zu cases, %d times over, shuffled by seed %lu (--seed=%lu runs it again):\n", names.size(), rounds, seed, seed);
	size_t width = 10;
	for(size_t i = 0; i < order.size(); ++i) {
		printf("%4zu %s\n", i + 1, names[order[i]].c_str());
		width = std::max(width, names[order[i]].size());
	}
	fflush(stdout);
	OneContextReporter reporter(width);
	bool found = true;
	for(size_t i : order) {
		if(benchmark::RunSpecifiedBenchmarks(&reporter, only(names[i])) != 1) {
			printf("Error: benchmark %s was not found again by name\n", names[i].c_str());
			found = false;
		}
	}
	return found;
}

/// The number after `prefix` in `argument`; false when the argument does not start with it, and
/// `bad` set when the rest is not a number from `least` to `most`
bool option(const char* argument, const char* prefix, unsigned long least, unsigned long most, unsigned long& value, bool& bad) {
	size_t length = strlen(prefix);
	if(strncmp(argument, prefix, length) != 0) return false;
	const char* digits = argument + length;
	char* end = nullptr;
	errno = 0;
	value = strtoul(digits, &end, 10);
	bad = *digits < '0' || *digits > '9' || *end || errno || value < least || value > most;
	return true;
}
}

bool benchQuick() { return quick; }

int main(int argc, char** argv) {
	int kept = 0;
	unsigned long rounds = 0, seed = 0, number = 0;
	bool seeded = false;
	for(int i = 0; i < argc; ++i) {
		bool bad = false;
		if(i > 0 && strcmp(argv[i], "--quick") == 0) quick = true;
		else if(i > 0 && option(argv[i], "--shuffle=", 1, 1000, number, bad)) rounds = number;
		else if(i > 0 && option(argv[i], "--seed=", 0, 0xffffffffUL, number, bad)) seed = number, seeded = true;
		else argv[kept++] = argv[i];
		if(bad) {
			printf("Error: bad option %s (--shuffle takes 1 to 1000, --seed 0 to 4294967295)\n", argv[i]);
			return 1;
		}
	}
	argc = kept;
	argv[argc] = nullptr;
	// The software renderer takes its per-frame binning memory from the heap and returns it at the
	// end of each frame; with the heap's top trimmed back each time, a run either pays fresh page
	// faults every frame or not, by chance of layout, for either side (up to 8x). Kept, so both sides
	// measure their own work; set before any case, so no case's figure depends on which ran first.
	mallopt(M_TRIM_THRESHOLD, 256 << 20);
	benchmark::Initialize(&argc, argv);
	if(benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
	int status = 0;
	if(rounds > 0) {
		if(!seeded) seed = std::random_device()();
		if(!runShuffled(argv[0], (int)rounds, seed)) status = 1;
	} else {
		if(seeded) printf("Warning: --seed orders only a --shuffle run; ignored\n");
		benchmark::RunSpecifiedBenchmarks();
	}
	benchmark::Shutdown();
	return status;
}
