/*
 * Checks a callable holder that can be bound to a member function, a lambda, or a member function
 * with stored arguments. Copies of a delegate share one counted target, so the tests follow both
 * the reference count and the number of live captures. Binding, assigning or releasing one holder
 * must leave the others working, and the target must go with its last user, even when that is a
 * call still running.
 */
#include <base/delegate.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Counts live copies, so a captured copy's lifetime can be watched
struct Tracker {
	// Shared by the tests, so each one that captures a Tracker sets it to zero first.
	static int live;
	Tracker() { ++live; }
	// Declaring this leaves the type without an implicit move, so a capture that is moved is
	// counted as a copy too and the destructor's decrement still balances.
	Tracker(const Tracker&) { ++live; }
	~Tracker() { --live; }
};
int Tracker::live = 0;

struct Handler {
	std::vector<std::string> calls;
	void clicked(int button) { calls.push_back("clicked " + std::to_string(button)); }
	bool open(const char* file) { return std::string(file) == "yes"; }
	virtual int kind(int x) { return x; }
	virtual ~Handler() {}
};

struct DerivedHandler : Handler {
	int kind(int x) override { return x * 10; }
};

struct Widget {};

struct Editor {
	std::vector<std::string> calls;
	void pressed(int index, Widget* widget, const char* text) {
		calls.push_back(std::to_string(index) + (widget ? " widget " : " null ") + text);
	}
};

}

TEST(Delegate, EmptyDelegates) {
	Delegate<void(int)> a;
	EXPECT_FALSE(a.isValid());
	EXPECT_FALSE(a);
	Delegate<void(int)> b(a);
	EXPECT_FALSE(b.isValid());
	b = a;
	EXPECT_EQ(b.references(), 0);
	b.release();
	EXPECT_FALSE(b);
}

TEST(Delegate, MemberTargetsAndResults) {
	Handler h;
	Delegate<void(int)> click;
	click.bind(&h, &Handler::clicked);
	ASSERT_TRUE(click);
	click(2);
	EXPECT_EQ(h.calls, std::vector<std::string>{"clicked 2"});

	Delegate<bool(const char*)> open = bind(&h, &Handler::open);
	EXPECT_TRUE(open("yes"));
	EXPECT_FALSE(open("no"));

	DerivedHandler d;
	Delegate<int(int)> kind;
	kind.bind(&d, &Handler::kind); // a base method on a derived object
	EXPECT_EQ(kind(3), 30);
	Handler* asBase = &d;
	kind.bind(asBase, &Handler::kind);
	EXPECT_EQ(kind(4), 40);
}

TEST(Delegate, LambdaTargetsAndResults) {
	int total = 0;
	Delegate<void(int)> add;
	add.bind([&total](int x) { total += x; });
	add(3);
	add(4);
	EXPECT_EQ(total, 7);
	Delegate<bool(const char*)> accept;
	accept.bind([](const char* s) { return s[0] == 'y'; });
	EXPECT_TRUE(accept("yes"));
	EXPECT_FALSE(accept("no"));
}

TEST(Delegate, CopiesShareTargetDestroyedOnce) {
	// Destroy the three holders in each order: the captured state goes exactly with the last one
	const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}};
	for(const auto& order : orders) {
		Tracker::live = 0;
		Delegate<int()>* d[3];
		{
			// The local ends with this scope, so the one left alive is the copy captured inside
			// the bound target.
			Tracker t;
			d[0] = new Delegate<int()>();
			d[0]->bind([t]() { return Tracker::live; });
		}
		ASSERT_EQ(Tracker::live, 1);
		d[1] = new Delegate<int()>(*d[0]);
		d[2] = new Delegate<int()>();
		*d[2] = *d[1];
		EXPECT_EQ(d[0]->references(), 3);
		// The call returns the live count: 1 shows that the three holders share one capture
		// instead of owning one each.
		EXPECT_EQ((*d[2])(), 1);
		delete d[order[0]];
		delete d[order[1]];
		EXPECT_EQ(Tracker::live, 1);
		delete d[order[2]];
		EXPECT_EQ(Tracker::live, 0);
	}
}

TEST(Delegate, RebindDetachesOnlyThatCopy) {
	Tracker::live = 0;
	int which = 0;
	Delegate<void()> a;
	{
		Tracker t;
		a.bind([&which, t]() { which = 1; });
	}
	Delegate<void()> b(a);
	b.bind([&which]() { which = 2; });
	EXPECT_EQ(a.references(), 1);
	EXPECT_EQ(b.references(), 1);
	a();
	EXPECT_EQ(which, 1);
	b();
	EXPECT_EQ(which, 2);
	EXPECT_EQ(Tracker::live, 1); // the old target lives on in a
	// This drops the last reference to the old target, which takes its Tracker along, and makes a
	// the second holder of b's target.
	a = b;
	EXPECT_EQ(Tracker::live, 0);
	EXPECT_EQ(b.references(), 2);
}

TEST(Delegate, AssignmentEdgeCases) {
	Tracker::live = 0;
	Delegate<void()> a;
	{
		Tracker t;
		a.bind([t]() {});
	}
	// Assigning through a reference makes this a self-assignment. Letting go of the old target
	// before taking the new one would destroy it here, as its count is 1.
	Delegate<void()>& same = a;
	a = same;
	EXPECT_EQ(a.references(), 1);
	EXPECT_EQ(Tracker::live, 1);
	a = Delegate<void()>();
	EXPECT_FALSE(a);
	EXPECT_EQ(Tracker::live, 0);
}

TEST(Delegate, ReleaseOfSharedCopyEmptiesIt) {
	Tracker::live = 0;
	Delegate<void()> a;
	{
		Tracker t;
		a.bind([t]() {});
	}
	Delegate<void()> b(a);
	b.release();
	EXPECT_FALSE(b);
	b.release(); // must not drop a's reference as well
	EXPECT_EQ(a.references(), 1);
	EXPECT_EQ(Tracker::live, 1);
}

TEST(Delegate, StoredArguments) {
	Editor editor;
	Widget widget;
	Delegate<void(Widget*)> pressed;
	// The stored values fill all three parameters of the method, so the widget given at the call
	// is not used: even a null one logs "3 widget bloom".
	pressed.bind(&editor, &Editor::pressed, 3, &widget, "bloom");
	Widget other;
	pressed(&other);
	pressed(nullptr);
	EXPECT_EQ(editor.calls, (std::vector<std::string>{"3 widget bloom", "3 widget bloom"}));
	Delegate<void(Widget*)> copy(pressed);
	copy(nullptr);
	EXPECT_EQ(editor.calls.size(), 3u);
}

TEST(Delegate, TargetOutlivesAHandlerThatDestroysItsOwnDelegate) {
	Delegate<int(int)>* d = new Delegate<int(int)>();
	Tracker::live = 0;
	Tracker tracker;
	// d is captured by reference, so the body can delete its own holder and clear the test's
	// pointer; tracker is captured by value and lives in the target.
	d->bind([&d, tracker](int x) {
		delete d;
		d = nullptr;
		// The captures are still readable after the holder is gone
		return x + Tracker::live + (int)sizeof(tracker);
	});
	// One is the local tracker, the other the copy in the target.
	EXPECT_EQ(Tracker::live, 2);
	EXPECT_EQ((*d)(1), 1 + 2 + (int)sizeof(Tracker));
	EXPECT_EQ(d, nullptr);
	EXPECT_EQ(Tracker::live, 1);	// the target went once the call returned
}
