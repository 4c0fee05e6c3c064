/*
 * Feeds deliberately broken definition, particle, XML, INI and shader files to their readers and
 * checks which line number each one reports. A table holds each file's text beside the messages
 * expected from it. One loop writes a file, starts capturing output, picks the reader from the
 * file's ending and gathers what was printed, plus any reason, failure, line or log handed back,
 * into one string. The expected messages are then searched for in that string, so their order and
 * any other output around them do not matter.
 */
#include "printed.h"
#include "base/resources/resourcefixture.h"
#include "datafile.h"
#include <base/inifile.h>
#include <base/resourceloaders.h>
#include <base/shader.h>
#include <base/xml.h>
#include <base/script/variable.h>
#include <string>
#include <vector>


// Every reader of a text file names the line of a fault as an editor numbers it: the file's first line
// is line 1, and a line after references that decode to line feeds, or after a value or a text that
// ends on one, is still the file's own. What a reader says, and what the game and the editor repeat
// of it (the title screen's reason, the particle file's failure), name the same line.
TEST_F(HubTest, FaultsNameTheLineAnEditorShows) {
	struct Case {
		const char* what;
		// The ending selects the reader in the loop below, so a new case needs one of the handled
		// endings; whatever is not .def, .pt, .xml or .ini is compiled as a shader.
		std::string name;
		std::string text;
		std::vector<std::string> said;	// each printed, FILE standing for the file's path
	};
	// Built by length because a "\0" literal, read as a C string, ends at once and would add
	// nothing to the text.
	const std::string zero(1, '\0');
	const Case cases[] = {
		{ "a definition's error on its first line", "ships.def", "ships = { pirate = { health = * 3 } }\n",
		  { "Error: Unexpected operator on line 1\n", "reason: is damaged: it stops at an error on line 1\n" } },
		{ "a definition's error on a later line", "items.def", "items = {\n\tfood = { capacity = 40 }\n\trum = { cost = * 2 }\n}\n",
		  { "Error: Unexpected operator on line 3\n", "reason: is damaged: it stops at an error on line 3\n" } },
		{ "a definition cut short", "cut.def", "items = {\n\tfood = { capacity = 40\n\n",
		  { "Error: Missing '}' on line 2\n", "reason: is damaged: it stops at an error on line 2\n" } },
		{ "a definition's 0 byte on its first line", "zero.def", zero + "items = {}\n",
		  { "Error: 'FILE': a 0 byte on line 1:", "reason: is damaged: it is not text (a 0 byte on line 1)\n" } },
		{ "a definition's 0 byte on a later line", "zero2.def", "a = 1\nb = 2" + zero + "\n",
		  { "Error: 'FILE': a 0 byte on line 2:", "reason: is damaged: it is not text (a 0 byte on line 2)\n" } },
		{ "a particle file's error on its first line", "first.pt", "system = { pool = * 2 }\n",
		  { "Error: Unexpected operator on line 1\n", "failure: parse error on line 1\n" } },
		{ "a particle file's error on a later line", "later.pt", "system = {\n\tpool = 10\n\temitters = [ { rate = * 3 } ]\n}\n",
		  { "Error: Unexpected operator on line 3\n", "failure: parse error on line 3\n" } },
		{ "a particle file's 0 byte on its first line", "zero.pt", "system = { pool = 4 }" + zero + "\n",
		  { "Error: 'FILE': a 0 byte on line 1:" } },
		{ "an XML error on its first line", "first.xml", "<gui a=1/>\n", { "(FILE line 1)\n", "stops at line 1\n" } },
		{ "an XML error on a later line", "later.xml", "<gui>\n\t<widget\n\t\tname=x/>\n</gui>\n", { "(FILE line 3)\n", "stops at line 3\n" } },
		{ "an XML error after a text ending on a line feed", "text.xml", "<gui>title\n<widget name=x/></gui>\n",
		  { "(FILE line 2)\n", "stops at line 2\n" } },
		{ "an XML error after a decoded text and line feeds", "entity.xml", "<gui>&lt;\n\nx\n<widget name=x/></gui>\n",
		  { "(FILE line 4)\n", "stops at line 4\n" } },
		{ "an XML error after a text whose reference stays as written, ending on a line feed", "kept.xml",
		  "<gui>&nbsp;\n<widget name=x/></gui>\n", { "(FILE line 2)\n", "stops at line 2\n" } },
		{ "an XML error after a decoded value and line feeds", "value.xml", "<gui a=\"&lt;\n\n\n\"\n b=1/>\n",
		  { "(FILE line 5)\n", "stops at line 5\n" } },
		{ "an XML error after an attribute's name on a line of its own", "name.xml", "<gui a\n=\"1\"\n b=1/>\n",
		  { "(FILE line 3)\n", "stops at line 3\n" } },
		{ "an XML 0 byte on its first line", "zero.xml", "<gui/>" + zero, { "Error: 'FILE': a 0 byte on line 1:", "stops at line 1\n" } },
		{ "an INI 0 byte on its first line", "zero.ini", "[input]" + zero + "\n", { "Error: 'FILE': a 0 byte on line 1:" } },
		{ "a shader's error on a later line", "later.frag", "#version 130\nout vec4 buf0;\nvoid main() { buf0 = nothing; }\n",
		  { "0:3(" } },
		{ "a shader's error in its stage's section", "combined.glsl",
		  "#version 130\n#pragma vertex_shader\nvoid main() { gl_Position = vec4(0.0); }\n"
		  "#pragma fragment_shader\nout vec4 buf0;\nvoid main() { buf0 = nothing; }\n",
		  { "0:6(" } },
		{ "a shader's error in its stage's section, from version 330 on", "combined330.glsl",
		  "#version 330\n#pragma vertex_shader\nvoid main() { gl_Position = vec4(0.0); }\n"
		  "#pragma fragment_shader\nout vec4 buf0;\nvoid main() { buf0 = nothing; }\n",
		  { "0:6(" } },
	};
	script::Variable data;
	data.makeObject();
	// The cast is not checked at run time, so the hub's default particle loader must really be a
	// ParticleLoader.
	auto* particles = static_cast<base::ParticleLoader*>(hub->particles.getDefaultLoader());
	for(const Case& c : cases) {
		write(c.name, c.text);
		const std::string file = path(c.name);
		std::string said;
		// Capturing has to start before the reader runs, and each branch collects the output only
		// after its reader is done.
		captureOutput();
		// Keeps the dot, so "later.frag" gives ".frag". A name without a dot would make substr
		// throw.
		const std::string ending = c.name.substr(c.name.rfind('.'));
		if(ending == ".def") {
			base::String reason;
			loadDataFile(data, file.c_str(), &reason);
			said = capturedOutput() + "reason: " + reason.str() + "\n";
		}
		else if(ending == ".pt") {
			hub->particles.get(c.name.c_str());
			said = capturedOutput();
			// With no failure recorded nothing is added, so a case that expects a "failure:" line
			// then fails.
			if(const base::ParticleLoader::Failure* failure = particles->getFailure(c.name.c_str())) said += "failure: " + std::string(failure->reason.str()) + "\n";
		}
		else if(ending == ".xml") {
			// If load leaves this untouched the text reads "stops at line -1", which no case
			// expects.
			int damaged = -1;
			base::XML::load(file.c_str(), &damaged);
			said = capturedOutput() + "stops at line " + std::to_string(damaged) + "\n";
		}
		else if(ending == ".ini") {
			base::INIFile ini;
			ini.load(file.c_str());
			said = capturedOutput();
		}
		else {
			// A combined file's fragment stage, as a material's shader takes it
			base::ShaderPart* part = hub->shaderParts.get(ending == ".frag" ? c.name.c_str() : ("FS:" + c.name).c_str());
			// Starts empty so that a part that is missing or compiles without error adds nothing,
			// and the expected position is then not found.
			char log[2048] = "";
			if(part && !part->compile()) part->getLog(log, sizeof log);
			said = capturedOutput() + log;
		}
		// Taken by copy because the placeholder is replaced in place while the table stays const.
		for(std::string expected : c.said) {
			// Each search starts again from the front, so the path itself must not contain FILE.
			for(size_t at; (at = expected.find("FILE")) != std::string::npos;) expected.replace(at, 4, file);
			EXPECT_NE(said.find(expected), std::string::npos) << c.what << ": \"" << expected << "\" not in:\n" << said;
		}
		// Catches a count that starts from zero even when the expected message is also present.
		EXPECT_EQ(said.find("line 0"), std::string::npos) << c.what << ":\n" << said;
	}
}
