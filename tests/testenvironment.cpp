// Process set-up shared by every test, so the binary behaves the same under ctest, ./test.sh or by hand.
#include "offscreengl.h"
#include "platform/platform.h"
#include <gtest/gtest.h>
#include <string>

extern "C" {
// Scanning thread-local storage can crash the leak checker once GL drivers have added dynamic TLS
// blocks; none of our code keeps heap pointers in thread-locals. Leaks inside system libraries are not
// ours (lsan.supp)
const char* __lsan_default_options() { return "use_tls=0:suppressions='" LSAN_SUPPRESSIONS "'"; }
// Freed memory is held back from reuse in a smaller quarantine than the sanitizer's 256 MB, as in the
// games (e2e/display.sh): a use after free is still caught for many megabytes of later allocations,
// and the kernel's work for fresh pages was a fifth of each test process's time
const char* __asan_default_options() { return "quarantine_size_mb=64"; }
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}

namespace {
// The copies kept ready for the watchdog are the process's: one a test leaves would be met by a later
// test in the same process. The test that left it fails, naming it, and the next starts without it.
// The failure names the test itself: a printer may have ended the test before this (--gtest_brief
// then shows no line of it but this one)
struct NoCopyLeftReady : testing::EmptyTestEventListener {
	void OnTestEnd(const testing::TestInfo& test) override {
		std::string left;
		for(const char* key; (key = base::platform::readyCopyKey(0));) {
			left += std::string(left.empty() ? "" : ", ") + "'" + key + "'";
			base::platform::dropReadyCopy(key);
		}
		if(!left.empty()) ADD_FAILURE() << test.test_suite_name() << "." << test.name() << " left copies kept ready for the watchdog under " << left << ": drop them before it ends";
	}
};

struct TestEnvironment {
	TestEnvironment() {
		// OpenGL tests render offscreen; no display needed
		useOffscreenGL();
		testing::UnitTest::GetInstance()->listeners().Append(new NoCopyLeftReady);
	}
} environment;
}
