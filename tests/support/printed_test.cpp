// The tests' capture of standard output outlives no test, even one that fails inside it
#include "printed.h"
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void failInsideACapture(const char* said) {
	captureOutput();
	printf("%s\n", said);
	ASSERT_TRUE(false) << "on purpose";
	capturedOutput();
}

}

// A failed assertion returns between captureOutput() and capturedOutput(): the test's end (as its
// listener does) or the next capture ends the capture, with standard output back and the pipe's
// thread joined, and what it caught passed on
TEST(PrintedOutput, AFailedAssertionInsideACaptureLeavesNothingBehind) {
	// Standard output to a file of the test's own for the while, to see where it goes
	FILE* own = tmpfile();
	ASSERT_TRUE(own);
	fflush(stdout);
	int real = dup(1);
	ASSERT_GE(real, 0);
	dup2(fileno(own), 1);
	struct stat ownFile;
	fstat(1, &ownFile);
	auto isOwn = [&] {
		struct stat now;
		return fstat(1, &now) == 0 && now.st_dev == ownFile.st_dev && now.st_ino == ownFile.st_ino;
	};

	EXPECT_FATAL_FAILURE(failInsideACapture("first"), "on purpose");
	bool leftOpen = !isOwn();
	std::string caught = PrintedOutput::endLeftOpen();
	bool endedByTheTestsEnd = isOwn();
	EXPECT_FATAL_FAILURE(failInsideACapture("second"), "on purpose");
	std::string next = printed([] { printf("next\n"); });
	bool endedByTheNext = isOwn();

	fflush(stdout);
	dup2(real, 1);
	close(real);
	std::string text(4096, '\0');
	rewind(own);
	text.resize(fread(&text[0], 1, text.size(), own));
	fclose(own);
	EXPECT_TRUE(leftOpen) << "the failure left no capture open to end";
	EXPECT_EQ(caught, "first\n");
	EXPECT_TRUE(endedByTheTestsEnd);
	EXPECT_EQ(next, "next\n");
	EXPECT_TRUE(endedByTheNext);
	EXPECT_EQ(text, "Printed while the output was captured, until a failed assertion left it open:\nfirst\n"
		"Printed while the output was captured, until a failed assertion left it open:\nsecond\n");
	EXPECT_EQ(PrintedOutput::endLeftOpen(), "") << "none is open";
}
