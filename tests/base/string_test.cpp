/*
 * Tests String, which owns its buffer and copies it deeply, and SharedString, whose copies share
 * one text and a reference count. Buffer addresses are compared to tell text that was moved or
 * shared from text that was copied. The two differ on empty input: a String made from "" has no
 * buffer, while a SharedString keeps "" apart from null.
 */
#include "printed.h"
#include <base/string.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>

using base::String;
using base::SharedString;

TEST(String, EmptyForms) {
	String fromEmpty(""), fromNull(nullptr), zeroCount("abc", 0), fromDefault;
	for(const String* s : {&fromEmpty, &fromNull, &zeroCount, &fromDefault}) {
		EXPECT_STREQ(s->str(), "");
		// The conversion to const char* exposes the missing buffer as null, whereas str() gives ""
		// and can be read without a check.
		EXPECT_EQ((const char*)*s, nullptr);
		EXPECT_EQ(s->length(), 0u);
		EXPECT_TRUE(s->empty());
		EXPECT_TRUE(*s == "");
		EXPECT_TRUE(*s == nullptr);
		EXPECT_FALSE(*s == "a");
	}
}

TEST(String, CountedConstruction) {
	EXPECT_STREQ(String("abcdef", 3).str(), "abc");
	// A count beyond the terminator is cut back to the text, so 10 gives two characters.
	EXPECT_STREQ(String("ab", 10).str(), "ab");
	EXPECT_EQ(String("abcdef", 3).length(), 3u);
}

TEST(String, CopiesAreDeep) {
	String a("hello");
	String b(a);
	EXPECT_NE((const char*)a, (const char*)b);
	b[0] = 'j';
	EXPECT_STREQ(a.str(), "hello");
	EXPECT_STREQ(b.str(), "jello");
	String c;
	c = a;
	EXPECT_TRUE(c == a);
	String empty;
	c = empty;
	EXPECT_EQ((const char*)c, nullptr);
}

TEST(String, MoveTakesBuffer) {
	String a("move me");
	const char* buffer = a;
	// The cast does what std::move does: b takes over the buffer itself and a is left empty.
	String b(static_cast<String&&>(a));
	EXPECT_EQ((const char*)b, buffer);
	EXPECT_TRUE(a.empty());
	String c("old");
	c = static_cast<String&&>(b);
	EXPECT_EQ((const char*)c, buffer);
	EXPECT_TRUE(b.empty());
	// Moving onto itself must keep the text; freeing the old buffer before taking the new one
	// would lose it.
	c = static_cast<String&&>(c);
	EXPECT_STREQ(c.str(), "move me");
}

TEST(String, SetFromOwnBufferOrInside) {
	String a("abcdef");
	const char* buffer = a;
	a.set(a);
	EXPECT_EQ((const char*)a, buffer);
	EXPECT_STREQ(a.str(), "abcdef");
	a = a.str() + 2; // a pointer into the own buffer is copied before the old one goes
	EXPECT_STREQ(a.str(), "cdef");
	a = "";
	EXPECT_EQ((const char*)a, nullptr);
}

TEST(String, EqualityHandlesBufferHoldingEmptyText) {
	String a("x");
	a[0] = 0; // leaves a buffer holding ""
	// The buffer is not null here, so empty and the comparisons must look at the first character
	// as well as the pointer.
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(a.length(), 0u);
	EXPECT_TRUE(a == "");
	EXPECT_TRUE(a == nullptr);
	EXPECT_FALSE(a == "x");
	EXPECT_TRUE(String("abc") == "abc");
	EXPECT_TRUE("abc" == String("abc"));
	EXPECT_TRUE(String("abc") != String("abd"));
	EXPECT_FALSE(String("abc") == "ab");
}

TEST(String, Concatenation) {
	struct Case { const char* left; const char* right; const char* result; };
	const Case cases[] = {
		{"ab", "", "ab"}, {"ab", nullptr, "ab"}, {"", "cd", "cd"}, {nullptr, "cd", "cd"},
		{"", "", ""}, {"ab", "cd", "abcd"},
	};
	for(const Case& c : cases) {
		String left(c.left);
		String sum = left + c.right;
		EXPECT_STREQ(sum.str(), c.result) << (c.left ? c.left : "null") << " + " << (c.right ? c.right : "null");
		EXPECT_EQ(sum.empty(), !c.result[0]);
		// Joining two empty texts must give no buffer at all, not a buffer holding "".
		if(!c.result[0]) {
			EXPECT_EQ((const char*)sum, nullptr);
		}
		EXPECT_STREQ((left + String(c.right)).str(), c.result);
		left += c.right;
		EXPECT_STREQ(left.str(), c.result);
	}
	String self("ab");
	// The right side is the buffer being extended, so it has to be read before that buffer is
	// replaced or overwritten.
	self += self;
	EXPECT_STREQ(self.str(), "abab");
}

TEST(String, FormatStackAndHeapPaths) {
	String empty = String::format("%s", "");
	EXPECT_EQ((const char*)empty, nullptr);
	EXPECT_STREQ(String::format("%d-%s", 42, "x").str(), "42-x");
	// 127 characters and the terminator take exactly 128 bytes, so the lengths test both sides of
	// that size, and 5000 goes far beyond it. Checking the first and last characters shows that
	// neither end was lost.
	for(int len : {126, 127, 128, 129, 5000}) {
		String s = String::format("%s%c", std::string(len - 1, 'a').c_str(), 'z');
		ASSERT_EQ(s.length(), (size_t)len);
		EXPECT_EQ(s.str()[len - 1], 'z');
		EXPECT_EQ(s.str()[0], 'a');
	}
}

// Exposes the count so that a broken count can be staged
struct SharedStringProbe : SharedString {
	using SharedString::SharedString;
	int* count() const { return m_count; }
	// Puts back the pointers after a failed release, so that the text can be released properly
	// afterwards.
	void restore(char* text, int* count) {
		m_text = text;
		m_count = count;
	}
};

TEST(SharedString, EmptyAndEmptyText) {
	SharedString none(nullptr);
	EXPECT_EQ(none.text(), nullptr);
	// Null has no count to read and reports 0, while "" is a real text with one holder.
	EXPECT_EQ(none.references(), 0);
	SharedString blank("");
	ASSERT_NE(blank.text(), nullptr);
	EXPECT_STREQ(blank.text(), "");
	EXPECT_EQ(blank.references(), 1);
	SharedString copy(none);
	EXPECT_EQ(copy.text(), nullptr);
}

TEST(SharedString, CopiesShareAndCount) {
	SharedString* a = new SharedString("shared");
	SharedString b(*a);
	SharedString c;
	c = b;
	EXPECT_EQ(a->text(), b.text());
	EXPECT_EQ(c.text(), b.text());
	EXPECT_EQ(b.references(), 3);
	const base::SharedString& itself = c;
	// Self-assignment must leave the count at 3, neither dropping the text nor counting the holder
	// twice.
	c = itself;
	EXPECT_EQ(b.references(), 3);
	delete a;
	EXPECT_EQ(b.references(), 2);
	EXPECT_STREQ(b.text(), "shared");
	c.release();
	EXPECT_EQ(c.text(), nullptr);
	EXPECT_EQ(b.references(), 1);
	c = SharedString("other");
	b = c; // b was the last holder: its old text goes (LeakSanitizer would catch a miss)
	EXPECT_STREQ(b.text(), "other");
	EXPECT_EQ(c.references(), 2);
}

TEST(SharedString, AppendDetachesFromSharers) {
	SharedString first("ab");
	SharedString second;
	second = first;
	const char* old = first.text();
	// Appending gives first a text of its own. second keeps the old address, and its count falls
	// from 2 to 1.
	first += "c";
	EXPECT_STREQ(first.text(), "abc");
	EXPECT_EQ(first.references(), 1);
	EXPECT_EQ(second.text(), old);
	EXPECT_STREQ(second.text(), "ab");
	EXPECT_EQ(second.references(), 1);
	first += "";
	first += nullptr;
	EXPECT_STREQ(first.text(), "abc");
	SharedString none;
	none += "x";
	EXPECT_STREQ(none.text(), "x");
	SharedString blank("");
	SharedString blankCopy(blank);
	blank += "y";
	EXPECT_STREQ(blank.text(), "y");
	EXPECT_STREQ(blankCopy.text(), "");
	EXPECT_EQ(blankCopy.references(), 1);
}

TEST(SharedString, ReleaseWithZeroCountReports) {
	SharedStringProbe s("text");
	// Both pointers are kept here so that the count and text can be examined after the release and
	// then restored.
	int* count = s.count();
	char* text = (char*)s.text();
	*count = 0;
	captureOutput();
	s.release();
	std::string out = capturedOutput();
	// rfind from position 0 can match only at the start, so the message must begin with this text.
	EXPECT_EQ(out.rfind("Error: Invalid reference ", 0), 0u) << out;
	// The count is lowered before it is judged, 0 to -1, and the text is left allocated.
	EXPECT_EQ(*count, -1);
	EXPECT_STREQ(text, "text"); // nothing was freed
	// Put right and released properly, so nothing leaks
	s.restore(text, count);
	*count = 1;
	s.release();
}

TEST(String, ExcerptShowsNoRawBytes) {
	// An excerpt ends at a line break, and control or non-ASCII bytes, the tab included, are
	// written as hex escapes. Null gives an empty text.
	struct { const char* text; size_t most; const char* shown; } cases[] = {
		{ "<mesh size='2'>", 32, "<mesh size='2'>" },
		{ "abc\ndef", 32, "abc" },
		{ "a\x01\xff\tb", 32, "a\\x01\\xff\\x09b" },
		{ "0123456789", 4, "0123" },
		{ "", 32, "" },
	};
	for(auto& c : cases) EXPECT_STREQ(c.shown, base::String::excerpt(c.text, c.most).str()) << c.text;
	EXPECT_STREQ("", base::String::excerpt(nullptr).str());
}
