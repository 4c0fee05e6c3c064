/*
 * Times the script language against Lua on matching work: loading definition data, evaluating one
 * expression and finding members of a small tree. The two load cases being compared share a pair
 * of texts generated once, on first use, from the same numbers. Load cases create and destroy the
 * whole interpreter state inside the timed loop, while the expression and lookup cases prepare
 * everything first and time the repeated operation alone.
 */
#include <base/script/script.h>
#include <base/script/expression.h>
#include <base/script/context.h>
#include <base/script/parser.h>
#include <base/random.h>
#include <base/file.h>
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <string>
#include <cstdio>

using script::Variable;

namespace {
// The same definition data as script text and as a Lua table constructor
struct DefinitionData {
	std::string script;
	std::string lua;
	DefinitionData() {
		base::seedRandom(5);
		script = "items = [\n";
		lua = "return { items = {\n";
		// Only the script text is measured against the 1 MiB limit; the Lua text gets the same
		// number of items, whatever its length.
		for(int i = 0; script.size() < (1u << 20); ++i) {
			// Drawn once before either text is formatted, so both carry the same numbers.
			int price = base::random() % 1000, weight = base::random() % 50, hull = base::random();
			// The cast makes the product unsigned, so it wraps instead of overflowing: with 32
			// bits, a draw of 40000 gives 5242840000 - 4294967296 = 947872704.
			unsigned colour = (unsigned)base::random() * 131071u;
			char line[512];
			snprintf(line, sizeof(line),
				"  { name = \"item %d\" price = %d.5 weight = %d colour = 0x%08x size = (%d, 2.5, -1) rare = %s\n"
				"    tags = [\"cargo\", \"food\", %d] stats = { hull = %d sail = { speed = 0.25 } } },\n",
				i, price, weight, colour, i % 7, i % 2 ? "true" : "false", i, hull);
			script += line;
			snprintf(line, sizeof(line),
				"  { name = \"item %d\", price = %d.5, weight = %d, colour = 0x%08x, size = {%d, 2.5, -1}, rare = %s,\n"
				"    tags = {\"cargo\", \"food\", %d}, stats = { hull = %d, sail = { speed = 0.25 } } },\n",
				i, price, weight, colour, i % 7, i % 2 ? "true" : "false", i, hull);
			lua += line;
		}
		// Generated records all end in a comma, so this last one without it closes the list.
		script += "  { name = \"last\" }\n]\nship = { name = \"Sloop\" crew = 12 }\n";
		lua += "  { name = \"last\" }\n}, ship = { name = \"Sloop\", crew = 12 } }\n";
	}
};

const DefinitionData& definitions() {
	static DefinitionData data;
	return data;
}

void ScriptLoad_base(benchmark::State& state) {
	const std::string& text = definitions().script;
	for(auto _ : state) {
		script::Script s;
		s.compile(text.c_str());
		Variable root;
		s.run(root);
		benchmark::DoNotOptimize(root.size());
	}
	state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(ScriptLoad_base)->Name("ScriptLoad/base")->Unit(benchmark::kMillisecond);

// The most a data file can ask of its read: a text at the bound of data files, of the shape whose
// parse costs most for its size (an array of one-digit numbers)
void ScriptLoad_bound(benchmark::State& state) {
	// The loop adds three characters at a time and stops with room for the closing two, so the
	// text ends within two bytes of the bound and never above it. With a bound of 100 it would
	// grow from 6 to 96 and finish at 98.
	std::string text = "x = [0";
	while(text.size() + 4 < (size_t)base::File::DATA_BYTES) text += ", 0";
	text += "]\n";
	for(auto _ : state) {
		script::Script s;
		s.compile(text.c_str());
		Variable root;
		s.run(root);
		benchmark::DoNotOptimize(root.size());
	}
	state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(ScriptLoad_bound)->Name("ScriptLoad/bound")->Unit(benchmark::kMillisecond);

void ScriptLoad_lua(benchmark::State& state) {
	const std::string& text = definitions().lua;
	for(auto _ : state) {
		lua_State* L = luaL_newstate();
		// Either call leaves its error message on top of the stack, and the message must be read
		// before lua_close frees it. The chunk is run only if it loaded.
		if(luaL_loadbuffer(L, text.c_str(), text.size(), "items") != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
			state.SkipWithError(lua_tostring(L, -1));
		}
		benchmark::DoNotOptimize(lua_gettop(L));
		lua_close(L);
	}
	// Counts the script text's bytes, not the Lua text's, so both rates refer to the same data and
	// their ratio is the ratio of times.
	state.SetBytesProcessed(state.iterations() * definitions().script.size());
}
BENCHMARK(ScriptLoad_lua)->Name("ScriptLoad/lua")->Unit(benchmark::kMillisecond);

// Arithmetic, paths and a two-argument native call
const char* expressionText = "a.b.c * 2 + add(x, y.z) - 3";

// Compiles once outside the loop, so only evaluation is timed. The members give 1.5 * 2 + (2 + 4)
// - 3 = 6, as do the globals in the Lua case.
void ScriptExpression_base(benchmark::State& state) {
	Variable root;
	root.createPath("a.b.c") = 1.5f;
	root["x"] = 2.f;
	root.createPath("y.z") = 4.f;
	root["add"] = script::makeFunction<2>([](const Variable& a, const Variable& b) { return Variable(a.toFloat() + b.toFloat()); });
	script::Expression* e = script::compileExpression(expressionText, false);
	script::Context context(root);
	for(auto _ : state) benchmark::DoNotOptimize(e->evaluate(context).toFloat());
	delete e;
}
BENCHMARK(ScriptExpression_base)->Name("ScriptExpression/base");

int luaAdd(lua_State* L) {
	lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
	return 1;
}

void ScriptExpression_lua(benchmark::State& state) {
	lua_State* L = luaL_newstate();
	luaL_dostring(L, "a = { b = { c = 1.5 } } x = 2 y = { z = 4 }");
	lua_register(L, "add", luaAdd);
	// A Lua chunk is made of statements, so the bare expression needs a return in front. The
	// compiled chunk stays on the stack for the loop.
	luaL_loadstring(L, (std::string("return ") + expressionText).c_str());
	for(auto _ : state) {
		// lua_call consumes the function it calls, so each pass calls a copy and then pops the
		// result, leaving the chunk on top again.
		lua_pushvalue(L, -1);
		lua_call(L, 0, 1);
		benchmark::DoNotOptimize(lua_tonumber(L, -1));
		lua_pop(L, 1);
	}
	lua_close(L);
}
BENCHMARK(ScriptExpression_lua)->Name("ScriptExpression/lua");

// Member lookups on a small nested tree
Variable lookupTree() {
	script::Script s;
	s.compile("items = { food = { price = 3 weight = 1 } rope = { price = 5 } } ship = { crew = 12 }");
	Variable root;
	s.run(root);
	return root;
}

void MemberById_base(benchmark::State& state) {
	Variable root = lookupTree();
	Variable& items = root.get("items");
	// The name is turned into its id before the loop, which leaves that cost out of this case;
	// MemberByName_base looks up the same member by its text.
	unsigned id = script::VariableName::lookup("rope");
	for(auto _ : state) benchmark::DoNotOptimize(&items.get(id));
}
BENCHMARK(MemberById_base)->Name("MemberById/base");

void MemberByName_base(benchmark::State& state) {
	Variable root = lookupTree();
	Variable& items = root.get("items");
	for(auto _ : state) benchmark::DoNotOptimize(&items.get("rope"));
}
BENCHMARK(MemberByName_base)->Name("MemberByName/base");

void MemberByPath_base(benchmark::State& state) {
	Variable root = lookupTree();
	for(auto _ : state) benchmark::DoNotOptimize(&root.find("items.food.price"));
}
BENCHMARK(MemberByPath_base)->Name("MemberByPath/base");

lua_State* luaTree() {
	lua_State* L = luaL_newstate();
	// The returned table stays on the stack top, where the callers index it. They must also close
	// the state.
	luaL_dostring(L, "return { items = { food = { price = 3, weight = 1 }, rope = { price = 5 } }, ship = { crew = 12 } }");
	return L;
}

void MemberByName_lua(benchmark::State& state) {
	lua_State* L = luaTree();
	lua_getfield(L, -1, "items");
	for(auto _ : state) {
		lua_getfield(L, -1, "rope");
		benchmark::DoNotOptimize(lua_type(L, -1));
		lua_pop(L, 1);
	}
	lua_close(L);
}
BENCHMARK(MemberByName_lua)->Name("MemberByName/lua");

void MemberByPath_lua(benchmark::State& state) {
	lua_State* L = luaTree();
	for(auto _ : state) {
		// Each lookup indexes the table pushed by the one before. Popping all three puts the tree
		// back on top; otherwise the next pass would index a number.
		lua_getfield(L, -1, "items");
		lua_getfield(L, -1, "food");
		lua_getfield(L, -1, "price");
		benchmark::DoNotOptimize(lua_tonumber(L, -1));
		lua_pop(L, 3);
	}
	lua_close(L);
}
BENCHMARK(MemberByPath_lua)->Name("MemberByPath/lua");
}
