#include "printed.h"
#include "xmlnames.h"
#include <base/xml.h>
#include <base/random.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

struct Parsed {
	base::XML document;
	unsigned result;
	std::string output;
};

Parsed parseText(const char* text) {
	Parsed parsed;
	std::string buffer(text);
	captureOutput();
	parsed.result = parsed.document.parseBuffer(&buffer[0]);
	parsed.output = capturedOutput();
	return parsed;
}

std::string written(const base::XML& document) {
	char* text = document.toString();
	std::string result(text);
	delete [] text;
	return result;
}

}

TEST(XMLReader, ResultsAndMessages) {
	struct Case { const char* text; unsigned result; const char* name; const char* output; } cases[] = {
		{ "", 0, nullptr, "" },
		{ "  \n\t", 4, nullptr, "" },
		{ "<?xml version=\"1.0\"?>", 21, nullptr, "" },
		{ "<a>x</a>", 0, "a", "" },
		{ "<a/>", 4, "a", "" },
		{ "<!DOCTYPE x><a></a>", 0, "a", "" },
		{ "<!-- note --><a></a>", 0, "a", "Warning: Comment outside root element (text line 1)\n" },
		{ "<a></b>", 7, "a", "XML: Invalid closing tag 'b'. Expected a (text line 1)\n" },
		{ "<a></a >", 8, "a", "XML: Invalid closing tag 'a '. Expected a (text line 1)\n" },
		{ "</a><a/>", 4, nullptr, "XML: Invalid closing tag 'a'. No element is open (text line 1)\n" },
		{ "<a><![CDATA[x]]></a>", 4, "a", "XML Parse Error: Unsupported '<!' [![CDATA[x]]></a>] (text line 1)\n" },
		{ "<!ENTITY x><a/>", 1, nullptr, "XML Parse Error: Unsupported '<!' [!ENTITY x><a/>] (text line 1)\n" },
		{ "<a", 2, "a", "XML Parse Error: Expected '>' [] (text line 1)\n" },
		{ "<a b>", 4, "a", "XML Parse Error: Expected '=' [>] (text line 1)\n" },
		{ "<a b=1>", 5, "a", "XML Parse Error: Expected \" [1>] (text line 1)\n" },
		{ "<a b='1>", 5, "a", "XML Parse Error: No end quote ['1>] (text line 1)\n" },
		{ "<a/ >", 2, "a", "XML Parse Error: Expected > [/ >] (text line 1)\n" },
		{ "<a><!-- open", 12, "a", "XML Parse Error: Extected '-->' [] (text line 1)\n" },
		{ "<a></a", 6, "a", "XML Parse Error: Extected '>' [] (text line 1)\n" },
		// A damaged file's bytes are shown escaped, up to the end of their line
		{ "<a b=\x01\x89\x1b[2J\nmore>", 5, "a", "XML Parse Error: Expected \" [\\x01\\x89\\x1b[2J] (text line 1)\n" },
		{ "<a></\x7f\tb>", 9, "a", "XML: Invalid closing tag '\\x7f\\x09b'. Expected a (text line 1)\n" },
		// A text that ends inside an element lacks its end tag
		{ "<a>truncated text", 17, "a", "XML Parse Error: Expected '</a>' [] (text line 1)\n" },
		{ "<a><b>", 6, "a", "XML Parse Error: Expected '</b>' [] (text line 1)\n" },
		{ "<a>\n<b/>\n\n", 8, "a", "XML Parse Error: Expected '</a>' [] (text line 2)\n" },
		{ "<a><?pi", 7, "a", "XML Parse Error: Expected '</a>' [] (text line 1)\n" },
		{ "<a></a><b/>ignored", 0, "a", "" },
	};
	for(const Case& c : cases) {
		Parsed parsed = parseText(c.text);
		EXPECT_EQ(parsed.result, c.result) << c.text;
		EXPECT_STREQ(parsed.document.name(), c.name) << c.text;
		EXPECT_EQ(parsed.output, c.output) << c.text;
	}
	EXPECT_EQ(parseText("<a>truncated text").document.size(), 0u);
}

// Names are read 16 bytes at a time: every byte, at every place in and past the first group, ends a
// name or belongs to it as the set of name characters says
TEST(XMLReader, EveryByteEndsANameOrBelongsToIt) {
	auto isName = [](int c) { return c >= 0x21 && c <= 0x7e && !strchr("!\"#$%&'()*+,/;<=>?@[\\]^`{|}~", c); };
	for(int c = 1; c < 256; ++c) {
		for(size_t before : { 1, 14, 15, 16, 17, 31 }) {
			const std::string name = std::string(before, 'n') + (char)c + "z";
			const std::string element = "<" + name + " k=\"v\"/>", attribute = "<e " + name + "=\"v\"/>";
			const Parsed tag = parseText(element.c_str()), value = parseText(attribute.c_str());
			if(isName(c)) {
				EXPECT_STREQ(tag.document.name(), name.c_str()) << "byte " << c << " after " << before;
				EXPECT_STREQ(value.document.attribute(name.c_str(), nullptr), "v") << "byte " << c << " after " << before;
			}
			else {
				EXPECT_STRNE(tag.document.name(), name.c_str()) << "byte " << c << " after " << before;
				EXPECT_EQ(value.document.attribute(name.c_str(), nullptr), nullptr) << "byte " << c << " after " << before;
			}
		}
	}
}

// The reader without SSE2 ends names with the table; with it, 16 bytes at a time: both must know
// the same set, for every byte at every place of a group
TEST(XMLReader, TheTableOfNameCharactersIsTheSetScannedSixteenAtATime) {
#if defined(__SSE2__)
	for(int c = 0; c < 256; ++c) {
		for(int at = 0; at < 16; ++at) {
			char group[16];
			memset(group, 'n', sizeof(group));
			group[at] = (char)c;
			const int mask = base::xmlnames::nameMask(group);
			EXPECT_EQ((mask >> at & 1) != 0, base::xmlnames::isNameCharacter((char)c)) << "byte " << c << " at " << at;
			EXPECT_EQ(mask | 1 << at, 0xffff) << "byte " << c << " at " << at;
		}
	}
#else
	GTEST_SKIP() << "no SSE2: the table is the only set";
#endif
}

// A name or value read 16 bytes at a time that runs to the end of the text starts its last group
// at the terminator: that group ends on the arena's last byte of room, and reading any further
// would be caught by the address sanitiser
TEST(XMLReader, NamesAndValuesEndingWithTheTextStayWithinTheArenasRoom) {
	const std::string sixteen = "abcdefghijklmnop";
	for(const std::string& text : { "<" + sixteen, "<a " + sixteen, "<a v='" + sixteen, "<" + sixteen + sixteen }) {
		Parsed parsed = parseText(text.c_str());
		EXPECT_GT(parsed.result, 0u) << text;
		EXPECT_NE(parsed.output.find("XML Parse Error"), std::string::npos) << text;
	}
	EXPECT_STREQ(parseText(("<" + sixteen).c_str()).document.name(), sixteen.c_str());
}

TEST(XMLReader, TreeTextsAndAttributes) {
	Parsed parsed = parseText("<?xml version=\"1.0\"?>\n<a b=\"1\"c='say \"hi\"'>\n  <c>x</c>\n  <!--note-->\n  <d  e = 'f' />tail</a>");
	const base::XML& doc = parsed.document;
	EXPECT_EQ(parsed.result, 0u);
	EXPECT_STREQ(doc.name(), "a");
	EXPECT_STREQ(doc.attribute("b", "none"), "1");
	EXPECT_STREQ(doc.attribute("c", "none"), "say \"hi\"");
	ASSERT_EQ(doc.size(), 3u);
	EXPECT_STREQ(doc.child("c").text(), "x");
	const base::XMLElement& comment = *(doc.begin() + 1);
	EXPECT_EQ(comment.type(), base::XMLElement::COMMENT);
	EXPECT_STREQ(comment.text(), "note");
	EXPECT_STREQ(doc.child("d").attribute("e", ""), "f");

	// Only the text right after a start tag is kept, trimmed
	base::XML mixed = base::XML::parse("<a>  one &amp; two\n <b/> three </a>");
	ASSERT_EQ(mixed.size(), 2u);
	EXPECT_STREQ(mixed.text(), "one & two");
	EXPECT_TRUE(*(mixed.begin() + 1) == "b");
}

// Names, values and texts stay inside the reader's copy of the text: texts that end right at a
// tag, names right before '>' or '/>', and pieces that outlive their document
TEST(XMLReader, TextsAndNamesAtTheirNeighbours) {
	base::XMLElement kept;
	{
		base::XML doc = base::XML::parse("<a><g>text<h k='v'/><i>j</i></g><b>x</b><c/><d\te='1'>y </d></a>");
		const base::XMLElement& g = doc.child("g");
		EXPECT_STREQ(g.text(), "text");
		ASSERT_EQ(g.size(), 3u);
		EXPECT_STREQ(g.child("h").attribute("k", ""), "v");
		EXPECT_STREQ(g.child("i").text(), "j");
		EXPECT_STREQ(doc.child("b").text(), "x");
		EXPECT_STREQ(doc.child("c").name(), "c");
		EXPECT_STREQ(doc.child("d").attribute("e", ""), "1");
		EXPECT_STREQ(doc.child("d").text(), "y");
		kept = g;
		EXPECT_EQ(g.child("h").attributes().begin()->value.references(), 2);
	}
	EXPECT_STREQ(kept.text(), "text");
	EXPECT_STREQ(kept.child("h").attribute("k", ""), "v");
	EXPECT_EQ(kept.child("h").attributes().begin()->value.references(), 1);
}

// Children of every open element wait until it closes: an error deep inside still leaves each
// level with its children in document order
TEST(XMLReader, ErrorsKeepTheOpenLevels) {
	Parsed parsed = parseText("<a><b x='1'/><c>t<d/><e><f/><g/></e><h y='2' z></c></a>");
	EXPECT_EQ(parsed.output, "XML Parse Error: Expected '=' [></c></a>] (text line 1)\n");
	const base::XML& doc = parsed.document;
	ASSERT_EQ(doc.size(), 2u);
	EXPECT_STREQ(doc.child("b").attribute("x", ""), "1");
	const base::XMLElement& c = doc.child("c");
	ASSERT_EQ(c.size(), 4u);
	EXPECT_STREQ(c.text(), "t");
	EXPECT_TRUE(*(c.begin() + 1) == "d");
	EXPECT_EQ(c.child("e").size(), 2u);
	EXPECT_TRUE(*(c.child("e").begin() + 1) == "g");
	EXPECT_STREQ(c.child("h").attribute("y", ""), "2");
}

// Values are scanned 16 bytes at a time: stops on either side of a group's edge, the other
// quote, references past the first group and a value running into the end of the text
TEST(XMLReader, LongValuesAndTheirStops) {
	const std::string sixteen = "0123456789abcdef";
	std::string text = "<a p='" + sixteen + "' q=\"" + sixteen + "x\" r='" + sixteen + "\"' s='" + sixteen +
		sixteen + "&amp;" + sixteen + "&lt;' t=''/>";
	base::XML doc = base::XML::parse(text.c_str());
	EXPECT_EQ(std::string(doc.attribute("p", "")), sixteen);
	EXPECT_EQ(std::string(doc.attribute("q", "")), sixteen + "x");
	EXPECT_EQ(std::string(doc.attribute("r", "")), sixteen + "\"");
	EXPECT_EQ(std::string(doc.attribute("s", "")), sixteen + sixteen + "&" + sixteen + "<");
	EXPECT_STREQ(doc.attribute("t", "none"), "");
	for(size_t length = 0; length < 40; ++length) {
		Parsed parsed = parseText(("<a v='" + std::string(length, 'x')).c_str());
		EXPECT_EQ(parsed.result, 5u) << length;
		EXPECT_EQ(parsed.output.compare(0, 32, "XML Parse Error: No end quote ['"), 0) << length;
	}
}

// A document read from text holds its attributes in the slots that setting them one by one gives
TEST(XMLReader, AttributeOrderAsSetOneByOne) {
	const char* names[] = { "class", "name", "x", "y", "width", "height", "skin", "caption", "anchor", "tooltip", "colour" };
	for(size_t count = 1; count <= sizeof(names) / sizeof(names[0]); ++count) {
		std::string text = "<w";
		base::XML built;
		built = base::XMLElement("w");
		for(size_t i = 0; i < count; ++i) {
			text += std::string(" ") + names[i] + "='" + std::to_string(i) + "'";
			built.setAttribute(names[i], (int)i);
		}
		text += "/>";
		EXPECT_EQ(written(base::XML::parse(text.c_str())), written(built)) << count;
	}
}

TEST(XMLReader, EntitiesAndReferences) {
	base::XML doc = base::XML::parse(
		"<a v='&lt;&gt;&amp;&quot;&apos;' n='&#65;&#x42;&#xe9;&#8364;&#x1F600;' k='&bogus; &#0; &#xZZ; &amp &#x110000;'>"
		"1 &lt; 2 &#38;&#38; x</a>");
	EXPECT_STREQ(doc.attribute("v", ""), "<>&\"'");
	EXPECT_STREQ(doc.attribute("n", ""), "AB\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
	EXPECT_STREQ(doc.attribute("k", ""), "&bogus; &#0; &#xZZ; &amp &#x110000;");
	EXPECT_STREQ(doc.text(), "1 < 2 && x");
}

TEST(XMLElement, TypedAttributes) {
	base::XMLElement e("e");
	struct Case { const char* text; int asInt; unsigned asUnsigned; float asFloat; } cases[] = {
		{ "#ff", 255, 255u, 0.f },
		{ "010", 8, 8u, 10.f },
		{ "0x10", 16, 16u, 16.f },
		{ "#ffffffff", 2147483647, 4294967295u, 0.f },
		{ "#80000000", 2147483647, 2147483648u, 0.f },
		{ "-1", -1, 4294967295u, -1.f },
		{ "3000000000", 2147483647, 3000000000u, 3e9f },
		{ "-3000000000", -2147483647 - 1, 1294967296u, -3e9f },
		{ "99999999999", 2147483647, 4294967295u, 99999999999.f },
		{ "1.5abc", 1, 1u, 1.5f },
		{ "abc", 0, 0u, 0.f },
		{ "", 0, 0u, 0.f },
	};
	for(const Case& c : cases) {
		e.setAttribute("v", c.text);
		EXPECT_EQ(e.attribute("v", 7), c.asInt) << c.text;
		EXPECT_EQ(e.attribute("v", 7u), c.asUnsigned) << c.text;
		EXPECT_FLOAT_EQ(e.attribute("v", 7.f), c.asFloat) << c.text;
	}
	EXPECT_DOUBLE_EQ(e.attribute("missing", 2.5), 2.5);
	EXPECT_EQ(e.attribute("missing", 3), 3);

	e.setAttribute("hex", -1, true);
	EXPECT_STREQ(e.attribute("hex", ""), "#ffffffff");
	EXPECT_EQ(e.attribute("hex", 0u), 4294967295u);
	EXPECT_EQ(e.attribute("hex", 0), 2147483647);
	e.setAttribute("int", -42);
	EXPECT_STREQ(e.attribute("int", ""), "-42");
	e.setAttribute("f", 0.1f);
	EXPECT_STREQ(e.attribute("f", ""), "0.1");
	e.setAttribute("d", 123456789.0);
	EXPECT_STREQ(e.attribute("d", ""), "1.23457e+08");

	e.setAttribute("null", (const char*)nullptr);
	EXPECT_TRUE(e.hasAttribute("null"));
	EXPECT_EQ(e.attribute("null", "default"), nullptr);
	EXPECT_EQ(e.attribute("null", 5), 5);
	EXPECT_FLOAT_EQ(e.attribute("null", 1.5f), 1.5f);
	EXPECT_FALSE(e.hasAttribute("absent"));
}

TEST(XMLElement, ChildrenTextAndCopies) {
	base::XMLElement root("root");
	root.addChild("item").setAttribute("n", 0);
	root.addText("between");
	root.addChild("item").setAttribute("n", 1);
	EXPECT_EQ(root.child("item", 1).attribute("n", -1), 1);
	const base::XMLElement& none = root.child("item", 5);
	EXPECT_EQ(none.name(), nullptr);
	EXPECT_FALSE(none == "item");
	EXPECT_TRUE(none != "item");
	EXPECT_EQ(none.size(), 0u);
	EXPECT_EQ(&none, &root.child("other"));
	EXPECT_TRUE(root.child("between") == "between");	// text nodes match by their text

	base::XMLElement commented("c");
	base::XMLElement comment(base::XMLElement::COMMENT);
	comment.setText("note");
	commented.addChild(comment);
	commented.addText("later");
	EXPECT_EQ(commented.text(), nullptr);
	commented.setText("only");
	EXPECT_EQ(commented.size(), 1u);
	EXPECT_STREQ(commented.text(), "only");

	base::XML copy;
	copy = root;
	copy.addChild("extra");
	base::XMLElement& first = const_cast<base::XMLElement&>(*copy.begin());
	first.setAttribute("n", 9);
	EXPECT_EQ(root.child("item").attribute("n", -1), 0);
	EXPECT_EQ(root.size(), 3u);
	EXPECT_EQ(root.child("item", 1).attributes().find("n")->value.references(), 2);

	// An element may take the value of its own child
	copy = copy.child("item", 1);
	EXPECT_STREQ(copy.name(), "item");
	EXPECT_EQ(copy.attribute("n", -1), 1);
}

TEST(XMLElement, ChildrenMoveWhenTheListGrows) {
	base::XMLElement root("root");
	root.addChild("first").setAttribute("key", "value");
	const char* key = root.begin()->attributes().begin()->key;
	const char* value = root.begin()->attribute("key", "");
	for(int i = 0; i < 100; ++i) root.addChild("more");
	// A deep copy would have made new attribute tables with new key copies
	EXPECT_EQ(root.begin()->attributes().begin()->key, key);
	EXPECT_EQ(root.begin()->attribute("key", ""), value);
	EXPECT_EQ(root.begin()->attributes().begin()->value.references(), 1);
}

TEST(XMLWriter, Layout) {
	base::XML doc;
	EXPECT_EQ(written(doc), "<?xml version=\"1.0\"?>\n");
	doc = base::XML::parse("<a b='1'><c>x</c><!--note--><d/><e><!--c--><f>t</f>y</e><g>text<h/></g></a>");
	EXPECT_EQ(written(doc),
		"<?xml version=\"1.0\"?>\n"
		"<a b=\"1\">\n"
		"\t<c>x</c>\n"
		"\t<!--note-->\n"
		"\t<d/>\n"
		"\t<e>\n"
		"\t\t<!--c-->\n"
		"\t\t<f>t</f>\n"
		"\t</e>\n"
		"\t<g>\n"
		"\t\ttext\n"
		"\t\t<h/>\n"
		"\t</g>\n"
		"</a>\n");
}

TEST(XMLWriter, RoundTripThroughAFile) {
	base::XML doc;
	doc = base::XMLElement("layout");
	doc.setAttribute("title", "say \"<hi>\" & 'bye'");
	base::XMLElement& label = doc.addChild("label");
	label.setAttribute("caption", "a<b>c");
	label.setText("1 < 2 & 3 > \"2\"");
	doc.addChild("empty");
	doc.addChild("padded").setText(" \tpadded\n");
	doc.addChild("spaces").setText("  ");

	char path[] = "/tmp/xmltestXXXXXX";
	int fd = mkstemp(path);
	ASSERT_GE(fd, 0);
	close(fd);
	ASSERT_TRUE(doc.save(path));
	base::XML back = base::XML::load(path);
	unlink(path);
	EXPECT_EQ(written(back), written(doc));
	EXPECT_STREQ(back.attribute("title", ""), "say \"<hi>\" & 'bye'");
	EXPECT_STREQ(back.child("label").attribute("caption", ""), "a<b>c");
	EXPECT_STREQ(back.child("label").text(), "1 < 2 & 3 > \"2\"");
	EXPECT_STREQ(back.child("padded").text(), " \tpadded\n");
	EXPECT_STREQ(back.child("spaces").text(), "  ");
	EXPECT_EQ(back.size(), 4u);

	// A damaged file is named, with the line where reading stopped
	FILE* f = fopen(path, "w");
	ASSERT_NE(f, nullptr);
	fputs("<doc>\n  <item a='1'/>\n  <item a=2/>\n</doc>\n", f);
	fclose(f);
	captureOutput();
	base::XML damaged = base::XML::load(path);
	std::string out = capturedOutput();
	unlink(path);
	EXPECT_EQ(out, "XML Parse Error: Expected \" [2/>] (" + std::string(path) + " line 3)\n");
	EXPECT_EQ(damaged.size(), 2u);	// what came before the error stays

	EXPECT_FALSE(doc.save("/nonexistent/dir/x.xml"));
	base::XML missing = base::XML::load("/nonexistent/dir/x.xml");
	EXPECT_EQ(missing.name(), nullptr);
	EXPECT_EQ(missing.size(), 0u);
}

TEST(XMLReader, DamagedDocumentsNeverCrash) {
	// Every prefix and many byte flips of a document with each construct: the reader stops with a
	// message or a partial tree, and the writer still produces text for whatever was read
	const std::string source =
		"<?xml version=\"1.0\"?><!DOCTYPE m><!--c--><m a='1' b=\"&lt;&#65;\"><n>t &amp; u</n><!--x--><o/>"
		"<p q='r'>v<w/></p></m>";
	base::seedRandom(3);
	captureOutput();
	for(size_t n = 0; n <= source.size(); ++n) {
		std::string prefix = source.substr(0, n);
		base::XML doc;
		doc.parseBuffer(&prefix[0]);
		delete [] doc.toString();
	}
	const char bytes[] = "<>/!?-='\"&;# \n\x80";
	for(int i = 0; i < 3000; ++i) {
		std::string damaged = source;
		for(int k = base::random() % 4; k >= 0; --k)
			damaged[base::random() % damaged.size()] = bytes[base::random() % (sizeof(bytes) - 1)];
		base::XML doc;
		unsigned result = doc.parseBuffer(&damaged[0]);
		EXPECT_LE(result, damaged.size());
		delete [] doc.toString();
	}
	capturedOutput();
}

TEST(XMLReader, DeepDocumentsAreRefusedAtTheLimit) {
	// 200,000 levels in well under a megabyte: refused where the limit is crossed, and what was
	// read is destroyed, copied and written without exhausting the stack
	const int levels = 200000;
	std::string text = "<r>\n";
	for(int i = 0; i < levels; ++i) text += "<a>";
	Parsed deep = parseText(text.c_str());
	EXPECT_EQ(deep.output, "XML Parse Error: Elements nested deeper than 1000 levels (text line 2)\n");
	EXPECT_EQ(deep.result, 4u + 3u * (base::XML::MAX_DEPTH - 1) + 1u);
	int depth = 1;
	for(const base::XMLElement* e = &deep.document; e->size(); e = &*e->begin()) ++depth;
	EXPECT_EQ(depth, (int)base::XML::MAX_DEPTH);
	base::XML copy;
	copy = deep.document;
	delete [] copy.toString();

	// Exactly at the limit is fine
	std::string atLimit;
	for(unsigned i = 0; i < base::XML::MAX_DEPTH; ++i) atLimit += "<a>";
	for(unsigned i = 0; i < base::XML::MAX_DEPTH; ++i) atLimit += "</a>";
	Parsed fits = parseText(atLimit.c_str());
	EXPECT_EQ(fits.result, 0u);
	EXPECT_EQ(fits.output, "");
}

TEST(XMLElement, TreesBuiltDeeperThanFilesAreCopiedWrittenAndDestroyed) {
	// Deeper than any file may be: copy, assignment, writing and destruction take no stack per level
	const int levels = 200000;
	base::XML built;
	base::XMLElement* leaf = &built;
	{
		base::XMLElement top("top");
		top.setAttribute("depth", levels);
		built = top;
	}
	for(int i = 0; i < levels; ++i) {
		leaf = &leaf->addChild("a");
		if(i % 1000 == 0) leaf->addText("mark");
	}
	leaf->setAttribute("bottom", 1);

	base::XMLElement copy(built);
	base::XML assigned;
	assigned = copy;
	// The copy is whole and separate: its own attribute tables down to the last level
	int depth = 0;
	const base::XMLElement* last = &assigned;
	while(last->size()) {
		last = &*(last->end() - 1);
		++depth;
	}
	EXPECT_EQ(depth, levels);
	EXPECT_EQ(last->attribute("bottom", 0), 1);
	leaf->setAttribute("bottom", 2);
	EXPECT_EQ(last->attribute("bottom", 0), 1);

	char* text = assigned.toString();
	std::string written(text);
	delete [] text;
	size_t opened = 0;
	for(size_t at = written.find("<a>"); at != std::string::npos; at = written.find("<a>", at + 3)) ++opened;
	EXPECT_EQ(opened, (size_t)levels - 1);	// the deepest element has an attribute: "<a bottom=..."
	const std::string start = "<?xml version=\"1.0\"?>\n<top depth=\"200000\">\n\t<a>\n\t\tmark\n\t\t<a>\n\t\t\t<a>\n";
	EXPECT_EQ(written.compare(0, start.size(), start), 0) << written.substr(0, start.size());
	EXPECT_NE(written.find("\t<a bottom=\"1\"/>\n"), std::string::npos);
	const std::string end = "\t</a>\n</top>\n";
	EXPECT_EQ(written.compare(written.size() - end.size(), end.size(), end), 0) << written.substr(written.size() - end.size());
	// Indentation stops growing, so the text stays a few bytes per level
	EXPECT_LT(written.size(), (size_t)levels * 200);
	size_t run = 0, longest = 0;
	for(char c : written) {
		run = c == '\t' ? run + 1 : 0;
		longest = std::max(longest, run);
	}
	EXPECT_EQ(longest, 64u);
}

// Loads the text (0 bytes and all) from a file of its own; returns what was printed, and the file's path
std::string loadText(const char* text, size_t size, base::XML& doc, std::string& path, int* damagedLine = nullptr) {
	char name[] = "/tmp/xmltextXXXXXX";
	int fd = mkstemp(name);
	path = name;
	if(fd < 0 || write(fd, text, size) != (ssize_t)size) ADD_FAILURE() << "cannot write " << name;
	if(fd >= 0) close(fd);
	captureOutput();
	doc = base::XML::load(name, damagedLine);
	std::string output = capturedOutput();
	unlink(name);
	return output;
}

TEST(XMLReader, MessagesNameTheFileAndLine) {
	const char text[] = "<a>\n\n  <b c=1/>\n</a>\n";
	base::XML doc;
	std::string path;
	std::string output = loadText(text, sizeof(text) - 1, doc, path);
	EXPECT_EQ(output, "XML Parse Error: Expected \" [1/>] (" + path + " line 3)\n");
	// Line feeds written as references, which reading turns into line feeds, and references in
	// values that span lines leave the lines those of the file
	const char references[] = "<a c=\"1&#10;&#10;\n2&amp;\n\">\nx&#10;&#xA;y &lt;\nz\n<b/><b c=2/>\n</a>\n";
	int line = 0;
	output = loadText(references, sizeof(references) - 1, doc, path, &line);
	EXPECT_EQ(output, "XML Parse Error: Expected \" [2/>] (" + path + " line 6)\n");
	EXPECT_EQ(line, 6);
	EXPECT_STREQ(doc.attribute("c", ""), "1\n\n\n2&\n");
}

// The text is decoded and terminated in place as it is read; a message after that still names the
// line the file has, here the line of the one unquoted value in each text ("1/>")
TEST(XMLReader, MessagesAfterDecodedAndTerminatedPartsNameTheFilesLine) {
	const char* texts[] = {
		"<a>t\n<b c=1/></a>",
		"<a>t&amp;\r\n\t<b c=1/></a>",
		"<a>&lt;x\n\n<b c=1/></a>",
		"<a>&amp;\n&amp;\n\n<b c=1/></a>",
		"<a>&#10;&#10;<b c=1/></a>",
		"<a>&#10;&nbsp;\n<b c=1/></a>",
		"<a>&nbsp;\n<b c=1/></a>",
		"<a>&nbsp;\n&#xA;\n<b c=1/></a>",
		"<a>x &amp;&#10; y\n\n\n<b/>&lt;\n<b c=1/></a>",
		"<a c=\"&lt;\n\"\nd=1/>",
		"<a c=\"&#10;&#10;\" d=1/>",
		"<a c=\"&quot;\n&#10;&apos;\n\" c\n=\"&gt;\n\"\n\nd=1/>",
		"<a c\n=\"1\" d=1/>",
		"<a\nc\n\n=\n\"1\"\nd\n=\n1/>",
		"<a c='&amp;'\n><b>&#10;</b>\n<b\nc=1/></a>",
	};
	for(const char* text : texts) {
		const std::string file = text;
		const int line = 1 + (int)std::count(file.begin(), file.begin() + file.find("1/>"), '\n');
		const std::string output = parseText(text).output;
		EXPECT_NE(output.find("(text line " + std::to_string(line) + ")\n"), std::string::npos) << text << "\n" << output;
	}
}

// A 0 byte ends what is read, and is named: the elements after it would otherwise go missing unseen
TEST(XMLReader, AZeroByteInAFileIsNamedWithItsLine) {
	const char text[] = "<a>\n<b/>\n\0<c/>\n</a>\n";
	base::XML doc;
	std::string path;
	std::string output = loadText(text, sizeof(text) - 1, doc, path);
	EXPECT_EQ(output.rfind("Error: '" + path + "': a 0 byte on line 3: the file is not text, and is read only up to it\n", 0), 0u) << output;
	// What came before it is still there
	ASSERT_STREQ(doc.name(), "a");
	EXPECT_STREQ(doc.child("b").name(), "b");
	EXPECT_EQ(doc.size(), 1u);
}

// A file read only in part gives the line where reading stopped, so that its reader can call it
// damaged though what it needs was read before the damage; a file read whole gives 0
TEST(XMLReader, AFileReadInPartGivesTheLineWhereReadingStopped) {
	struct Case { std::string text; int line; const char* what; };
	const Case cases[] = {
		{ "<a>\n<b/>\n</a>\n", 0, "whole" },
		{ "<a/>\n", 0, "one element closed at once" },
		{ "<a>\n</a>\n<b/>\n", 0, "what follows the document is not read, as always" },
		{ "<a>\n<b c=1/>\n</a>\n", 2, "an error" },
		{ "<a>\n<b/>\n</c>\n", 3, "a wrong end tag" },
		{ "<a>\n<b/>\n</a", 3, "cut inside its last end tag" },
		{ "<a>\n<b/>\n", 2, "cut before its last end tag" },
		{ "<a>\n<b>text", 2, "cut inside a text" },
		{ std::string("<a>\n<b/>\n\0</a>\n", 15), 3, "a 0 byte" },
		{ std::string("<a>\n<b c=1/>\n\0</a>\n", 19), 2, "an error before a 0 byte" },
	};
	for(const Case& c : cases) {
		base::XML doc;
		std::string path;
		int line = -1;
		loadText(c.text.data(), c.text.size(), doc, path, &line);
		EXPECT_EQ(line, c.line) << c.what;
		EXPECT_STREQ(doc.name(), "a") << c.what << ": what came before stays";
	}
}

TEST(XMLWriter, WhatCannotBeWrittenAsIsReadsBack) {
	// Tabs and line breaks in values, "-->" in a comment and a nameless element
	base::XML doc;
	doc = base::XMLElement("a");
	doc.setAttribute("v", "one\ttwo\nthree\r");
	doc.addChild(base::XMLElement(base::XMLElement::COMMENT)).setText("x-->y--");
	doc.addChild("").setAttribute("lost", "1");
	doc.addChild("b");
	std::string text = written(doc);
	EXPECT_EQ(text,
		"<?xml version=\"1.0\"?>\n"
		"<a v=\"one&#9;two&#10;three&#13;\">\n"
		"\t<!--x-- >y---->\n"
		"\t<b/>\n"
		"</a>\n");
	Parsed back = parseText(text.c_str());
	EXPECT_EQ(back.output, "");
	EXPECT_STREQ(back.document.attribute("v", ""), "one\ttwo\nthree\r");
	ASSERT_EQ(back.document.size(), 2u);
	EXPECT_STREQ(back.document.begin()->text(), "x-- >y--");
	EXPECT_TRUE(back.document.child("b").name());

	// Other control characters would act on a terminal showing the text: references too
	base::XML controls;
	controls = base::XMLElement("c");
	controls.setAttribute("v", "a\x1b[2J\x7f\xc2\x9b\xc2\xa0");
	controls.addChild(base::XMLElement(base::XMLElement::TEXT)).setText("t\x1bu");
	text = written(controls);
	EXPECT_EQ(text, "<?xml version=\"1.0\"?>\n<c v=\"a&#27;[2J&#127;&#155;\xc2\xa0\">t&#27;u</c>\n");
	Parsed controlsBack = parseText(text.c_str());
	EXPECT_STREQ(controlsBack.document.attribute("v", ""), "a\x1b[2J\x7f\xc2\x9b\xc2\xa0");
	EXPECT_STREQ(controlsBack.document.text(), "t\x1bu");

	// A start tag without a name is refused instead of becoming a nameless element
	Parsed nameless = parseText("<a><x/>< b='1'/></a>");
	EXPECT_EQ(nameless.output, "XML Parse Error: Expected a tag name [ b='1'/></a>] (text line 1)\n");
	EXPECT_EQ(nameless.document.size(), 1u);
}

// The nodes of a read document take memory from the document's text: they keep working when
// changed, moved out and kept after the document is gone, and a document read on top of children
// keeps them first
TEST(XMLReader, ReadNodesOutliveTheirDocument) {
	base::XMLElement kept;
	{
		base::XML doc = base::XML::parse("<root a='1' b='2'><item n='0'><leaf>x</leaf></item><item n='1'/></root>");
		base::XMLElement& item = const_cast<base::XMLElement&>(doc.child("item"));
		for(int i = 0; i < 20; ++i) item.setAttribute(("k" + std::to_string(i)).c_str(), i);
		for(int i = 0; i < 10; ++i) item.addChild("more");
		doc.setAttribute("a", "changed");
		kept = static_cast<base::XMLElement&&>(doc);
	}
	base::XMLElement copy(kept);
	kept = base::XMLElement("gone");
	base::XML written1;
	written1 = copy;
	base::XML built;
	built = base::XMLElement("root");
	built.setAttribute("a", "changed");
	built.setAttribute("b", 2);
	base::XMLElement& item = built.addChild("item");
	item.setAttribute("n", 0);
	item.addChild("leaf").addText("x");
	for(int i = 0; i < 20; ++i) item.setAttribute(("k" + std::to_string(i)).c_str(), i);
	for(int i = 0; i < 10; ++i) item.addChild("more");
	built.addChild("item").setAttribute("n", 1);
	EXPECT_EQ(written(written1), written(built));

	base::XML doc;
	doc.addChild("old");
	std::string text = "<a><b/></a>";
	EXPECT_EQ(doc.parseBuffer(&text[0]), 0u);
	EXPECT_STREQ(doc.name(), "a");
	ASSERT_EQ(doc.size(), 2u);
	EXPECT_STREQ(doc.begin()->name(), "old");
	EXPECT_STREQ((doc.begin() + 1)->name(), "b");
}
