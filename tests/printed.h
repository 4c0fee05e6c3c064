#pragma once

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

// What a call printed on standard output
template<class F> std::string printed(F f) {
	testing::internal::CaptureStdout();
	f();
	fflush(stdout);
	return testing::internal::GetCapturedStdout();
}
