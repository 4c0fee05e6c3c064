#include <base/folders.h>
#include "support/syscallhooks.h"
#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

/// Sets or clears a variable for a test, and puts back what it was
struct Variable {
	const char* name;
	std::string before;
	bool was;
	Variable(const char* name, const char* value) : name(name) {
		const char* old = getenv(name);
		was = old != nullptr;
		if(old) before = old;
		if(value) setenv(name, value, 1);
		else unsetenv(name);
	}
	~Variable() {
		if(was) setenv(name, before.c_str(), 1);
		else unsetenv(name);
	}
};

}

TEST(Folders, TheUsersDataFolderFollowsTheVariablesAndIgnoresRelativeOnes) {
	struct Case { const char* xdg; const char* home; const char* folder; } cases[] = {
		{ "/xdg", "/home/u", "/xdg/sail/" },
		{ "/xdg/", "/home/u", "/xdg/sail/" },
		{ nullptr, "/home/u", "/home/u/.local/share/sail/" },
		{ "", "/home/u/", "/home/u/.local/share/sail/" },
		{ "relative", "/home/u", "/home/u/.local/share/sail/" },
		{ "relative", "home", "" },
		{ nullptr, nullptr, "" },
	};
	for(const Case& c : cases) {
		Variable xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
		EXPECT_EQ(std::string(base::userDataFolder("sail").str()), c.folder) << (c.xdg ? c.xdg : "(none)") << ", " << (c.home ? c.home : "(none)");
	}
}

TEST(Folders, TheNameLimitIsTheFoldersOwn) {
	EXPECT_EQ(base::nameLimit("/tmp"), (size_t)pathconf("/tmp", _PC_NAME_MAX));
	// A folder that cannot say, or none, has the system's
	EXPECT_EQ(base::nameLimit("/no/such/folder"), (size_t)NAME_MAX);
	EXPECT_EQ(base::nameLimit(nullptr), (size_t)NAME_MAX);
	// A file system with shorter names than the system's
	syscallhooks::nameMax = 100;
	size_t limit = base::nameLimit("/tmp");
	syscallhooks::nameMax = 0;
	EXPECT_EQ(limit, 100u);
}
