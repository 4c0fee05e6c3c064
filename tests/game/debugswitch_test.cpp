/*
 * Checks that a DebugSwitch keeps its own state, the debug geometry's visibility and the console's
 * debug output in step. One switch runs through all the cases in order, so each expected state
 * builds on the row before.
 */
#include "debugswitch.h"
#include "spawner.h"
#include <base/console.h>
#include <base/debuggeometry.h>
#include <gtest/gtest.h>

// The "debug" command switches the debug lines and the reports in the console together, off at first
TEST(DebugSwitch, OffAtFirstAndSwitchedByTheCommand) {
	DebugGeometryManager manager;
	Console console(nullptr, Point(640, 400), 8);
	// The lines start visible, so finding them hidden below proves that constructing the switch
	// turned them off.
	ASSERT_TRUE(manager.isVisible());
	DebugSwitch debug(&console);
	EXPECT_FALSE(debug.isOn());
	EXPECT_FALSE(manager.isVisible());
	EXPECT_FALSE(console.getDebugOutput());
	EXPECT_TRUE(console.isDebugLine("Spawned Privateer ( Privateer:100% )"));

	// Empty or null text toggles, surrounding blanks are ignored, and an unknown word, even
	// "onward", leaves the state as it was.
	const struct { const char* text; bool on; const char* answer; } cases[] = {
		{ "", true, "Debug lines and reports on" },
		{ "", false, "Debug lines and reports off" },
		{ " on ", true, "Debug lines and reports on" },
		{ "on", true, "Debug lines and reports on" },
		{ "maybe", true, DebugSwitch::USAGE },
		{ "onward", true, DebugSwitch::USAGE },
		{ "off\t", false, "Debug lines and reports off" },
		{ nullptr, true, "Debug lines and reports on" },
	};
	for(const auto& c : cases) {
		console.update(0, 0);
		debug.command(c.text);
		console.update(0, 0);
		const char* shown = console.getOutput().get(0);
		EXPECT_STREQ(shown ? shown : "", c.answer) << (c.text ? c.text : "(null)");
		EXPECT_EQ(debug.isOn(), c.on) << (c.text ? c.text : "(null)");
		EXPECT_EQ(manager.isVisible(), c.on) << (c.text ? c.text : "(null)");
		EXPECT_EQ(console.getDebugOutput(), c.on) << (c.text ? c.text : "(null)");
	}
}
