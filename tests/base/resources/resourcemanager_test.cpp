/*
 * Drives base::ResourceManager with a fake loader that records each load, reload and destroy. The
 * tests request, register, alias, release and unload objects, then compare the entry's count with
 * the loader's records to see who holds an object and when it dies. A test that uses a loader
 * declares it before the manager, so the loader is destroyed last and the manager's pointer to it
 * stays valid. The final two tests use real files in a scratch directory to check how findFile
 * joins search paths and names.
 */
#include "printed.h"
#include <base/resourcemanager.h>
#include "scratchdirectory.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Thing {
	std::string name;
};

// Makes a Thing per name, fails for names starting with "missing", and records every call
class FakeLoader : public base::ResourceLoader<Thing> {
public:
	std::vector<std::string> loads, reloads;
	// These pointers dangle once destroy has returned, so compare them with a saved address but do
	// not follow them.
	std::vector<Thing*> destroyed;
	Thing* load(const char* name, base::ResourceManager<Thing>*) override {
		loads.push_back(name);
		// Compares at most the first seven characters: "missing.png" matches, while a shorter name
		// such as "boat" is compared whole and does not.
		if(std::string(name).compare(0, 7, "missing") == 0) {
			printf("Resource Error: Cannot find '%s'\n", name);
			return nullptr;
		}
		return new Thing{ name };
	}
	bool reload(const char* name, Thing* thing, base::ResourceManager<Thing>*) override {
		reloads.push_back(name);
		// The suffix makes a reload visible in the same object: "shader.vert" becomes
		// "shader.vert+" while its address stays the same.
		thing->name += "+";
		return true;
	}
	void destroy(Thing* thing) override {
		destroyed.push_back(thing);
		delete thing;
	}
};

typedef base::ResourceManager<Thing> Manager;

// Looks at the entry without becoming a holder, so a test can call it between requests and see
// only the requests counted. A name without an entry gives -1.
int countOf(Manager& m, const char* name) {
	Manager::Entry* e = m.getEntry(name);
	return e ? e->count : -1;
}

}

TEST(ResourceManager, FirstRequestLoadsAndEveryRequestIsAHolder) {
	FakeLoader loader;
	Manager manager;
	manager.setDefaultLoader(&loader);
	Thing* first = manager.get("boat.qmf");
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->name, "boat.qmf");
	EXPECT_EQ(countOf(manager, "boat.qmf"), 1);
	EXPECT_EQ(manager.get("boat.qmf"), first);
	EXPECT_EQ(countOf(manager, "boat.qmf"), 2);
	// getExisting adds a holder just as get does, taking the count from 2 to 3, but the loader is
	// still asked only once.
	EXPECT_EQ(manager.getExisting("boat.qmf"), first);
	EXPECT_EQ(countOf(manager, "boat.qmf"), 3);
	EXPECT_EQ(loader.loads.size(), 1u);
	EXPECT_EQ(manager.getEntry("boat.qmf")->loader, &loader);
	EXPECT_STREQ(manager.getEntry("boat.qmf")->name, "boat.qmf");
	// Asking for an unknown name this way must neither load it nor leave an entry behind.
	EXPECT_EQ(manager.getExisting("sail.qmf"), nullptr);
	EXPECT_EQ(manager.getEntry("sail.qmf"), nullptr);
}

TEST(ResourceManager, FailedNameIsReportedOnceAndNeverLoadedAgain) {
	FakeLoader loader;
	Manager manager;
	manager.setDefaultLoader(&loader);
	// Capturing has to start before the first request, because the loader prints while it loads.
	// The exact comparison below then proves that the two later requests printed nothing.
	captureOutput();
	EXPECT_EQ(manager.get("missing.png"), nullptr);
	EXPECT_EQ(manager.get("missing.png"), nullptr);
	EXPECT_EQ(manager.getExisting("missing.png"), nullptr);
	EXPECT_EQ(capturedOutput(), "Resource Error: Cannot find 'missing.png'\n");
	EXPECT_EQ(loader.loads.size(), 1u);
	EXPECT_EQ(countOf(manager, "missing.png"), Manager::FAILED);
	EXPECT_TRUE(manager.release(manager.getEntry("missing.png")));

	// Registering over a failed name replaces it
	Thing* fixed = new Thing{ "fixed" };
	manager.add("missing.png", fixed, &loader);
	EXPECT_EQ(manager.get("missing.png"), fixed);
	// A failed load made no object, so replacing its entry gives the loader nothing to destroy.
	EXPECT_TRUE(loader.destroyed.empty());
}

TEST(ResourceManager, EmptyNamesAndManagersWithoutLoaderGiveNull) {
	FakeLoader loader;
	Manager loading, plain;
	loading.setDefaultLoader(&loader);
	EXPECT_EQ(loading.get(nullptr), nullptr);
	EXPECT_EQ(loading.get(""), nullptr);
	EXPECT_EQ(loading.getExisting(""), nullptr);
	// Null and empty names are turned away before the loader is asked, and they leave no entry.
	EXPECT_TRUE(loader.loads.empty());
	EXPECT_EQ(loading.size(), 0u);

	EXPECT_EQ(plain.get("anything"), nullptr);
	// Without a loader the request is not remembered as failed, unlike a load that was tried and
	// failed, which keeps a FAILED entry.
	EXPECT_EQ(plain.size(), 0u);
	Thing* registered = new Thing{ "registered" };
	plain.add("registered", registered, &loader);
	EXPECT_EQ(plain.get("registered"), registered);
}

TEST(ResourceManager, AliasesShareOneEntry) {
	FakeLoader loader;
	Manager manager;
	Thing* thing = new Thing{ "thing" };
	manager.add("first", thing, &loader);
	manager.add("second", thing, nullptr, 55);	// loader and count of an alias are ignored
	manager.add("third", thing);
	ASSERT_EQ(manager.getEntry("first"), manager.getEntry("second"));
	EXPECT_EQ(manager.getEntry("third")->loader, &loader);
	EXPECT_EQ(manager.get("second"), thing);
	EXPECT_EQ(manager.getExisting("third"), thing);
	// Registering adds no holder. The three names start at 0 together, and one get plus one
	// getExisting through different names make 2.
	EXPECT_EQ(countOf(manager, "first"), 2);

	// getName gives the first name in slot order; iteration visits every name
	std::vector<std::string> names;
	for(auto pair : manager) {
		EXPECT_EQ(pair.second, thing);
		names.push_back(pair.first);
	}
	ASSERT_EQ(names.size(), 3u);
	EXPECT_EQ(manager.getName(thing), names[0]);
	EXPECT_EQ(manager.getName(nullptr), nullptr);

	// Destroyed once, however many names reach it
	manager.unloadAll();
	EXPECT_EQ(loader.destroyed.size(), 1u);
	EXPECT_EQ(manager.getExisting("first"), nullptr);
}

TEST(ResourceManager, AddOverANameKeepsWhatHoldersStillUse) {
	FakeLoader loader;
	Manager manager;
	manager.setDefaultLoader(&loader);

	// Registered but never requested: the old object goes through its loader
	Thing* unheld = new Thing{ "unheld" };
	manager.add("water.mat", unheld, &loader);
	Thing* replacement = new Thing{ "replacement" };
	manager.add("water.mat", replacement, &loader);
	// Nobody had requested the old object, so its count was 0 and replacing it could destroy it at
	// once.
	ASSERT_EQ(loader.destroyed.size(), 1u);
	EXPECT_EQ(loader.destroyed[0], unheld);
	EXPECT_EQ(manager.get("water.mat"), replacement);

	// One holder: the object stays alive for it; only the name moves
	Thing* held = manager.get("rock.png");
	ASSERT_NE(held, nullptr);
	Thing* newer = new Thing{ "newer" };
	manager.add("rock.png", newer, &loader);
	EXPECT_EQ(loader.destroyed.size(), 1u);
	EXPECT_EQ(held->name, "rock.png");
	EXPECT_EQ(manager.get("rock.png"), newer);
	// The held object is alive but no name leads to it any more, so a lookup by object finds
	// nothing.
	EXPECT_EQ(manager.getName(held), nullptr);

	// Registering the pair that is already there changes nothing
	manager.add("rock.png", newer, &loader);
	EXPECT_EQ(manager.get("rock.png"), newer);
	EXPECT_EQ(loader.destroyed.size(), 1u);

	// Holders keep their objects until the manager goes
	manager.unloadAll();
	// One was destroyed earlier (unheld); unloading adds replacement, held and newer, which makes
	// 4.
	EXPECT_EQ(loader.destroyed.size(), 4u);
}

TEST(ResourceManager, EntryNameFollowsTheNamesThatRemain) {
	FakeLoader loader;
	Manager manager;
	manager.setDefaultLoader(&loader);
	Thing* held = manager.get("original");
	manager.add("alias", held);
	// Takes the first name away from an entry that still has a holder and a second name. The entry
	// must then report "alias", since "original" now belongs to another object.
	manager.add("original", new Thing{ "other" }, &loader);
	Manager::Entry* entry = manager.getEntry("alias");
	ASSERT_NE(entry, nullptr);
	EXPECT_STREQ(entry->name, "alias");
	EXPECT_EQ(manager.get("alias"), held);
}

TEST(ResourceManager, ReleaseDropsHoldersAndGetLoadsAgain) {
	FakeLoader loader;
	Manager manager;
	manager.setDefaultLoader(&loader);
	Thing* thing = manager.get("ship.qmf");
	manager.get("ship.qmf");
	Manager::Entry* entry = manager.getEntry("ship.qmf");
	// Two requests made two holders. The first release only lowers the count to 1 and returns
	// false; the second reaches 0, destroys the object and returns true.
	EXPECT_FALSE(manager.release(entry));
	EXPECT_EQ(entry->count, 1);
	EXPECT_TRUE(loader.destroyed.empty());
	EXPECT_TRUE(manager.release(entry));
	ASSERT_EQ(loader.destroyed.size(), 1u);
	EXPECT_EQ(loader.destroyed[0], thing);
	// The entry outlives its object, emptied but still in place, so the pointer taken earlier
	// stays usable and the next get fills the same entry again.
	EXPECT_EQ(entry->resource, nullptr);
	EXPECT_EQ(entry->count, 0);
	EXPECT_TRUE(manager.release(entry));	// nothing left to release

	Thing* again = manager.get("ship.qmf");
	ASSERT_NE(again, nullptr);
	EXPECT_EQ(loader.loads.size(), 2u);
	EXPECT_EQ(manager.getEntry("ship.qmf"), entry);
	EXPECT_EQ(entry->count, 1);

	manager.get("ship.qmf");
	// The count is 2 here, so a plain release would only lower it to 1.
	EXPECT_TRUE(manager.release(entry, true));	// force destroys whatever the count
	EXPECT_EQ(loader.destroyed.size(), 2u);
}

TEST(ResourceManager, ReloadAsksTheEntrysLoader) {
	FakeLoader loader;
	Manager manager;
	manager.setDefaultLoader(&loader);
	Thing* thing = manager.get("shader.vert");
	EXPECT_TRUE(manager.reload("shader.vert"));
	EXPECT_EQ(thing->name, "shader.vert+");
	ASSERT_EQ(loader.reloads.size(), 1u);
	EXPECT_FALSE(manager.reload("unknown"));
	EXPECT_FALSE(manager.reload(nullptr));
	manager.add("plain", new Thing{ "plain" });	// no loader: nothing can refresh it
	EXPECT_FALSE(manager.reload("plain"));
	EXPECT_EQ(loader.reloads.size(), 1u);
	// Without a loader of its own or a default one, unloading only forgets the object
	Manager bare;
	// This object lives on the stack, so the test also depends on unloadAll not trying to delete
	// it.
	Thing stack{ "stack" };
	bare.add("stack", &stack);
	bare.unloadAll();
	EXPECT_EQ(bare.getExisting("stack"), nullptr);
	manager.release(manager.getEntry("plain"), true);
	EXPECT_EQ(loader.destroyed.size(), 1u);	// the default loader destroys what has no loader
}

class ResourceFindFile : public ScratchDirectoryTest {
protected:
	// Only the file's existence matters here, so it is left empty. Its directory must be made
	// first, because opening a file for writing does not create one.
	void touch(const std::string& name) { write(name.c_str(), ""); }
};

TEST_F(ResourceFindFile, SearchesTheDirectoriesInOrderWithoutTheBareName) {
	ASSERT_EQ(mkdir(path("data").c_str(), 0755), 0);
	ASSERT_EQ(mkdir(path("more").c_str(), 0755), 0);
	touch("data/a.png");
	touch("more/a.png");
	touch("more/b.png");
	touch("bare.png");
	char buffer[1024];

	Manager manager;
	EXPECT_TRUE(manager.findFile(path("bare.png").c_str(), buffer, sizeof buffer));
	EXPECT_EQ(buffer, path("bare.png"));
	EXPECT_FALSE(manager.findFile(path("none.png").c_str(), buffer, sizeof buffer));

	manager.addPath(path("data").c_str());
	manager.addPath("");
	manager.addPath(nullptr);
	// The empty and null paths were dropped; only "data" was kept.
	ASSERT_EQ(manager.getPaths().size(), 1u);
	manager.appendPath(path("more").c_str());
	EXPECT_TRUE(manager.findFile("a.png", buffer, sizeof buffer));
	// Both directories hold a.png, and the appended one is searched last, so the copy in "data"
	// wins.
	EXPECT_EQ(buffer, path("data/a.png"));
	EXPECT_TRUE(manager.findFile("b.png", buffer, sizeof buffer));
	EXPECT_EQ(buffer, path("more/b.png"));
	// With search paths the bare name is not tried
	EXPECT_FALSE(manager.findFile("../bare.png", buffer, sizeof buffer) && std::string(buffer) == "../bare.png");
	EXPECT_FALSE(manager.findFile(path("bare.png").c_str(), buffer, sizeof buffer));
}

TEST_F(ResourceFindFile, PathsThatDoNotFitAreSkippedNotCut) {
	ASSERT_EQ(mkdir(path("data").c_str(), 0755), 0);
	touch("data/ab");
	touch("data/abc.png");
	Manager manager;
	manager.addPath(path("data").c_str());
	// "data/abc.png" cut to the capacity would read "data/ab", which exists
	std::string cut = path("data/ab");
	// Exactly enough for "data/ab" and its terminator. The path of "abc.png" is five characters
	// longer and must be refused, not shortened.
	std::vector<char> buffer(cut.size() + 1);
	EXPECT_FALSE(manager.findFile("abc.png", buffer.data(), buffer.size()));
	EXPECT_TRUE(manager.findFile("ab", buffer.data(), buffer.size()));
	EXPECT_EQ(std::string(buffer.data()), cut);

	Manager bare;
	std::string name = path("data/abc.png");
	// One byte short: the characters fit but the terminator does not, so an existing file is still
	// reported as not found.
	std::vector<char> small(name.size());
	EXPECT_FALSE(bare.findFile(name.c_str(), small.data(), small.size()));
}
