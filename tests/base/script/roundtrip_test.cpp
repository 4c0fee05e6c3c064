/*
 * Runs generated definition text, prints the resulting root, runs that print again under the name
 * root, and compares both values with sameValue. One test does so for a megabyte in multi-line
 * form, the other for 64 kilobytes on a single line.
 */
#include "scripthelpers.h"
#include <base/random.h>
#include <string>

using script::Variable;

namespace {
// A definition file of about a megabyte: item blocks with every literal kind
std::string definitionFile(size_t bytes) {
	base::seedRandom(3);
	std::string text = "// generated\nitems = [\n";
	// The backslashes are doubled so that the escapes reach the script: the second name is written
	// say \"ahoy\" there and read as say "ahoy".
	const char* names[] = { "rope", "say \\\"ahoy\\\"", "back\\\\slash", "tab\\there", "line\\nfeed" };
	int i = 0;
	// Size is tested before an item is added, so the text runs past bytes by up to one item plus
	// the closing lines.
	while(text.size() < bytes) {
		char line[512];
		snprintf(line, sizeof(line),
			"  { name = \"%s %d\" price = %d.%d weight = %g colour = 0x%08x size = (%d, %d.5, -%d) rare = %s\n"
			"    tags = [\"a\", 'b', %d] stats = { hull = %d sail = { speed = %de-3 } } },\n",
			names[i % 5], i, base::random() % 1000, base::random() % 100, base::random() / 3.0,
			(unsigned)base::random() * 131071u, i % 7, i % 3, i % 11, i % 2 ? "true" : "false",
			i, base::random(), base::random());
		text += line;
		++i;
	}
	text += "  { name = \"last\" } ]\nship = { name = \"Sloop\" crew = 12 hold = { food = 40 } }\n";
	return text;
}
}

TEST(ScriptRoundTrip, MegabyteDefinitionFilePrintsBackEqual) {
	std::string text = definitionFile(1 << 20);
	bool compiled = false;
	Variable first = runScript(text.c_str(), &compiled);
	ASSERT_TRUE(compiled);
	ASSERT_GT(first.get("items").size(), 5000u);
	// Item 1 takes names[1 % 5], which shows that the escapes were decoded.
	EXPECT_STREQ(first.get("items").get(1).get("name").getString(), "say \"ahoy\" 1");
	EXPECT_FLOAT_EQ(first.find("ship.hold.food").toFloat(), 40);

	std::string printed = first.toString(999, true, true).str();
	Variable second = runScript(("root = " + printed).c_str(), &compiled);
	ASSERT_TRUE(compiled);
	EXPECT_TRUE(sameValue(first, second.get("root")));

}

TEST(ScriptRoundTrip, SingleLineFormReadsBack) {
	bool compiled = false;
	Variable first = runScript(definitionFile(64 << 10).c_str(), &compiled);
	ASSERT_TRUE(compiled);
	std::string line = first.toString(999, true, false).str();
	EXPECT_EQ(line.find('\n'), std::string::npos);
	Variable second = runScript(("root = " + line).c_str(), &compiled);
	ASSERT_TRUE(compiled);
	EXPECT_TRUE(sameValue(first, second.get("root")));
	// Printing the value read back must give the same line byte for byte, a stricter check than
	// equal values.
	EXPECT_EQ(second.get("root").toString(999, true, false).str(), line);
}
