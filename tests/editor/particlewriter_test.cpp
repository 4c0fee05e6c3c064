#include "editor/particlewriter.h"
#include "editor/particletypes.h"
#include "base/script/scripthelpers.h"
#include "printed.h"
#include "support/allocations.h"
#include "support/syscallhooks.h"
#include <base/particle/affector.h>
#include <base/particle/definition.h>
#include <base/particle/emitter.h>
#include <base/particle/event.h>
#include <base/particle/renderdata.h>
#include <base/particle/system.h>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <climits>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

// Its own namespace, so that the particle names it uses stay out of the sources built beside it
namespace particlewriter_test {
using namespace particle;

namespace {

// A system read from particle file text, with what the reader printed
struct ReadBack {
	script::Variable root;
	System* system = nullptr;
	std::string printed;

	explicit ReadBack(const std::string& text) {
		registerTypes();
		printed = ::printed([&] {
			root = runScript(text.c_str());
			system = createSystem(root["system"]);
		});
	}
	~ReadBack() {
		destroySystem(system);
		// Objects that lead back to themselves hold their script containers in a cycle
		script::Variable& objects = root.get("system").get("objects");
		for(unsigned i = 0; objects.isArray() && i < objects.size(); ++i) {
			objects[i].erase("events");
			objects[i].erase("target");
		}
	}
};

// Everything a system holds, with each object numbered at its first appearance, so two systems
// compare equal exactly when they hold the same objects, values and sharing
struct Describer {
	std::map<const particle::Object*, int> ids;
	std::ostringstream out;

	template<class T> void properties(const T* o, const Registry<T>& registry) {
		const Definition<T>* d = registry.get(editor::particleTypeName(o));
		if(!d) return;
		d->forEachProperty([&](const typename Definition<T>::Property& p) {
			out << ' ' << p.name.toString().str() << '=' << p.getter(o).toString(999, true, false, 0).str();
		});
	}

	void object(const particle::Object* o) {
		if(!o) { out << "none"; return; }
		auto it = ids.find(o);
		if(it != ids.end()) { out << '#' << it->second; return; }
		int id = (int)ids.size();
		ids[o] = id;
		out << '#' << id << ' ' << editor::particleTypeName(o) << " {";
		if(const Emitter* e = dynamic_cast<const Emitter*>(o)) {
			out << (e->eventOnly ? " eventOnly" : "");
			properties(e, getEmitterRegistry());
			out << " particle=";
			object(e->getRenderer());
			for(const Affector* a: e->getAffectors()) { out << " affector="; object(a); }
			for(const Event* ev: e->getEvents()) { out << " event="; object(ev); }
		}
		else if(const Event* ev = dynamic_cast<const Event*>(o)) {
			properties(ev, getEventRegistry());
			out << " target=";
			object(ev->target);
		}
		else if(const Affector* a = dynamic_cast<const Affector*>(o)) properties(a, getAffectorRegistry());
		else if(const RenderData* r = dynamic_cast<const RenderData*>(o)) properties(r, getRendererRegistry());
		out << " }";
	}

	static std::string describe(const System* s) {
		Describer d;
		d.out << "pool=" << s->getPoolSize() << " emitters=" << s->getEmitters().size() << " renderers=" << s->getRenderers().size();
		for(const Emitter* e: s->getEmitters()) {
			if(e->eventOnly) continue;
			d.out << "\n";
			d.object(e);
		}
		return d.out.str();
	}
};

std::string textOf(const System* s) { return particleSystemText(s).str(); }

std::string readFile(const std::string& path) {
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// Reads the text, writes the system, reads that again: the same system, and writing it again
// gives the same text
void expectRoundTrip(const std::string& text, const char* what) {
	ReadBack first(text);
	ASSERT_NE(first.system, nullptr) << what;
	std::string written = textOf(first.system);
	ReadBack second(written);
	ASSERT_NE(second.system, nullptr) << what << "\n" << written;
	EXPECT_EQ(second.printed, "") << what << "\n" << written;
	EXPECT_EQ(Describer::describe(second.system), Describer::describe(first.system)) << what << "\n" << written;
	EXPECT_EQ(textOf(second.system), written) << what;
}

template<class T> T* make(System& s, T* emitter) {
	s.addEmitter(emitter);
	return emitter;
}

}

TEST(ParticleWriter, DataFilesReadBackUnchanged) {
	int files = 0;
	for(const fs::directory_entry& entry: fs::directory_iterator(SAIL_SOURCE_DIR "/data")) {
		if(entry.path().extension() != ".pt") continue;
		++files;
		expectRoundTrip(readFile(entry.path().string()), entry.path().filename().c_str());
	}
	EXPECT_GE(files, 4);
}

TEST(ParticleWriter, SmallSystemLayout) {
	// One emitter with a renderer, one affector and one event without a target: no shared block,
	// children before the type, the most derived properties first
	System s;
	s.setPoolSize(40);
	PointEmitter* e = make(s, new PointEmitter());
	SpriteRenderer renderer;
	renderer.setMaterial("smoke \"grey\".mat");
	e->setRenderer(&renderer);
	DragForce drag;
	e->addAffector(&drag);
	Event death(Event::DEATH);
	e->addEvent(&death);
	e->rate.setRandom(1, 2);
	e->colour.add(0, 0xff000000);
	e->colour.add(1, 0x00ffffff);
	EXPECT_EQ(textOf(&s),
	          "system = {\n"
	          "\tpool = 40\n"
	          "\temitters[] = {\n"
	          "\t\tparticle = {\n"
	          "\t\t\ttype = \"SpriteRenderer\"\n"
	          "\t\t\tmaterial = \"smoke \\\"grey\\\".mat\"\n"
	          "\t\t}\n"
	          "\t\taffectors[] = {\n"
	          "\t\t\ttype = \"DragForce\"\n"
	          "\t\t\tamount = 0.1\n"
	          "\t\t}\n"
	          "\t\tevents[] = {\n"
	          "\t\t\ttype = \"Death\"\n"
	          "\t\t}\n"
	          "\t\ttype = \"PointEmitter\"\n"
	          "\t\tcone = 0\n"
	          "\t\tvelocity = 0\n"
	          "\t\tstart = true\n"
	          "\t\tlimit = 1000\n"
	          "\t\tcount = 1\n"
	          "\t\tinheritVelocity = 1\n"
	          "\t\trate = (1, 2)\n"
	          "\t\tscale = 1\n"
	          "\t\tlife = 1\n"
	          "\t\tmass = 1\n"
	          "\t\tcolour = [0xff000000, 0xffffff]\n"
	          "\t}\n"
	          "}\n");
	s.removeEmitter(e);
	delete e;
}

TEST(ParticleWriter, SharedObjectsAreWrittenOnceAndReadBackAsOne) {
	// Two emitters share a renderer, an affector and an event; the event's target is an emitter
	// reached only through it; a third emitter is both listed and a target
	registerTypes();
	System* s = new System();
	SpriteRendererQuads* sprites = new SpriteRendererQuads();
	sprites->setMaterial("particle.mat");
	LinearForce* gravity = new LinearForce();
	gravity->forceY = -9.8f;
	Event* timer = new Event(Event::TIMER);
	timer->time = 0.25f;
	timer->effect = Event::ENABLE;
	RingEmitter* sparks = new RingEmitter();
	sparks->eventOnly = true;
	sparks->count = 4;
	timer->target = sparks;
	PointEmitter* a = new PointEmitter();
	BoxEmitter* b = new BoxEmitter();
	b->size = vec3(2, 0.5f, 3);
	SphereEmitter* listed = new SphereEmitter();
	for(Emitter* e: {(Emitter*)a, (Emitter*)b}) {
		e->setRenderer(sprites);
		e->addAffector(gravity);
		e->addEvent(timer);
	}
	Event* spawn = new Event(Event::SPAWN);
	spawn->target = listed;
	a->addEvent(spawn);
	s->addEmitter(a);
	s->addEmitter(b);
	s->addEmitter(listed);
	s->addEmitter(sparks);

	std::string text = textOf(s);
	ReadBack back(text);
	ASSERT_NE(back.system, nullptr);
	EXPECT_EQ(back.printed, "");
	EXPECT_EQ(Describer::describe(back.system), Describer::describe(s)) << text;
	const std::vector<Emitter*>& emitters = back.system->getEmitters();
	ASSERT_EQ(emitters.size(), 4u);
	EXPECT_EQ(emitters[0]->getEvents()[0], emitters[1]->getEvents()[0]);	// one event, not two
	EXPECT_EQ(emitters[0]->getRenderer(), emitters[1]->getRenderer());
	EXPECT_EQ(back.system->getRenderers().size(), 1u);
	EXPECT_EQ(emitters[0]->getAffectors()[0], emitters[1]->getAffectors()[0]);
	EXPECT_EQ(emitters[0]->getEvents()[1]->target, emitters[2]);
	EXPECT_TRUE(emitters[3]->eventOnly);
	// Each shared object has one block; the indices run without gaps
	for(const char* block: {"objects[0] = {", "objects[1] = {", "objects[2] = {", "objects[3] = {"})
		EXPECT_EQ(text.find(block), text.rfind(block)) << block;
	EXPECT_NE(text.find("\t\tparticle = objects["), std::string::npos) << text;
	EXPECT_NE(text.find("\temitters[] = objects["), std::string::npos) << text;
	EXPECT_EQ(text.find("objects[4]"), std::string::npos) << text;
	destroySystem(s);
}

TEST(ParticleWriter, ObjectsThatLeadBackToThemselvesSurvive) {
	// An emitter whose event bursts the emitter itself, and a pair of event-only emitters that
	// trigger each other, reached from a listed emitter
	registerTypes();
	System* s = new System();
	PointEmitter* self = new PointEmitter();
	Event* again = new Event(Event::DEATH);
	again->target = self;
	Event* first = new Event(Event::SPAWN);
	self->addEvent(first);
	self->addEvent(again);
	s->addEmitter(self);

	BoxEmitter* ping = new BoxEmitter();
	RingEmitter* pong = new RingEmitter();
	ping->eventOnly = pong->eventOnly = true;
	Event* toPing = new Event(Event::TIMER);
	Event* toPong = new Event(Event::TIMER);
	toPing->target = ping;
	toPong->target = pong;
	first->target = ping;
	ping->addEvent(toPong);
	pong->addEvent(toPing);
	DragForce* drag = new DragForce();
	pong->addAffector(drag);
	s->addEmitter(ping);
	s->addEmitter(pong);

	std::string text = textOf(s);
	ReadBack back(text);
	ASSERT_NE(back.system, nullptr) << text;
	EXPECT_EQ(back.printed, "") << text;
	EXPECT_EQ(Describer::describe(back.system), Describer::describe(s)) << text;
	const std::vector<Emitter*>& emitters = back.system->getEmitters();
	ASSERT_EQ(emitters.size(), 3u);
	ASSERT_EQ(emitters[0]->getEvents().size(), 2u);
	EXPECT_EQ(emitters[0]->getEvents()[1]->target, emitters[0]);
	// Written again, the text is the same
	EXPECT_EQ(textOf(back.system), text);
	destroySystem(s);
}

TEST(ParticleWriter, EveryValueFormAndPropertyKindReadsBack) {
	registerTypes();
	System s;
	s.setPoolSize(0);
	RingEmitter* ring = make(s, new RingEmitter());
	ring->start = false;
	ring->limit = 12;
	ring->inheritVelocity = -0.5f;
	ring->rate.setMapped(0, 10);
	Graph graph;
	graph.add(0, 1);
	graph.add(0.3f, 1e-5f);
	graph.add(2, -7.25f);
	ring->scale.setGraph(graph);
	ring->life.setGraph(Graph());
	ring->sequence.setRandom(-3.14f, 3.14f);
	for(int i = 0; i < 4; ++i) ring->colour.add(i / 3.f, 0x01020304u * (i + 1));
	InstanceRenderer mesh;
	mesh.setMesh("cannon.qmf");
	ring->setRenderer(&mesh);
	Vortex vortex;
	vortex.axis = vec3(1, 2, 3);
	Colourise fade;
	fade.colour.add(0, 0);	// one key: written as one colour
	Colourise late;
	late.colour.add(0.6f, 0xff112233u);	// one key later on: its time stays
	ring->addAffector(&late);
	Event toggle(Event::TIMER);
	toggle.effect = 7;	// no name: kept as a number
	toggle.once = true;
	toggle.target = &vortex;
	ring->addAffector(&vortex);
	ring->addAffector(&fade);
	ring->addEvent(&toggle);

	std::string text = textOf(&s);
	ReadBack back(text);
	ASSERT_NE(back.system, nullptr);
	EXPECT_EQ(back.printed, "") << text;
	EXPECT_EQ(Describer::describe(back.system), Describer::describe(&s)) << text;
	EXPECT_EQ(textOf(back.system), text);
	s.removeEmitter(ring);
	delete ring;
}

TEST(ParticleWriter, DeepNestingStopsAtFiveTabs) {
	System* s = new System();
	Emitter* parent = new PointEmitter();
	s->addEmitter(parent);
	for(int i = 0; i < 4; ++i) {
		Event* e = new Event(Event::DEATH);
		Emitter* child = new PointEmitter();
		child->eventOnly = true;
		e->target = child;
		parent->addEvent(e);
		s->addEmitter(child);
		parent = child;
	}
	std::string text = textOf(s);
	EXPECT_NE(text.find("\n\t\t\t\t\ttype = \"PointEmitter\""), std::string::npos);
	EXPECT_EQ(text.find("\t\t\t\t\t\t"), std::string::npos);
	expectRoundTrip(text, "deep");
	destroySystem(s);
}

TEST(ParticleWriter, SavingReplacesTheFileOnlyWhenTheWriteSucceeded) {
	fs::path dir = fs::temp_directory_path() / ("particlewriter." + std::to_string(getpid()));
	fs::remove_all(dir);
	fs::create_directories(dir);
	std::string path = (dir / "effect.pt").string();
	{
		std::ofstream old(path);
		old << "system = { emitters = [] }\n";
	}
	System s;
	PointEmitter* e = make(s, new PointEmitter());
	EXPECT_TRUE(writeParticleSystem(&s, path.c_str()));
	EXPECT_EQ(readFile(path), textOf(&s));

	// A file of the user's named like a temporary one is neither used nor emptied
	e->count = 9;
	std::ofstream(path + ".tmp") << "mine";
	EXPECT_TRUE(writeParticleSystem(&s, path.c_str()));
	EXPECT_EQ(readFile(path + ".tmp"), "mine");
	EXPECT_EQ(readFile(path), textOf(&s));

	// The file keeps its mode; one that may not be written is refused and stays as it was
	ASSERT_EQ(chmod(path.c_str(), 0640), 0);
	e->count = 3;
	EXPECT_TRUE(writeParticleSystem(&s, path.c_str()));
	struct stat st;
	ASSERT_EQ(stat(path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0640u);
	std::string before = readFile(path);
	ASSERT_EQ(chmod(path.c_str(), 0444), 0);
	e->count = 4;
	errno = 0;
	EXPECT_FALSE(writeParticleSystem(&s, path.c_str()));
	EXPECT_EQ(errno, EACCES);
	EXPECT_EQ(readFile(path), before);
	ASSERT_EQ(stat(path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0444u);
	ASSERT_EQ(chmod(path.c_str(), 0644), 0);

	// A write that fails half way (the disk is full) leaves the old file whole and says why
	{
		struct rlimit old;
		getrlimit(RLIMIT_FSIZE, &old);
		void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
		struct rlimit small = old;
		small.rlim_cur = 16;
		setrlimit(RLIMIT_FSIZE, &small);
		errno = 0;
		bool saved = writeParticleSystem(&s, path.c_str());
		int error = errno;
		setrlimit(RLIMIT_FSIZE, &old);
		signal(SIGXFSZ, handler);
		EXPECT_FALSE(saved);
		EXPECT_EQ(error, EFBIG);
	}
	EXPECT_EQ(readFile(path), before);
	// Only the user's file and the effect are left: no temporary file stays behind
	int files = 0;
	for(const auto& entry: fs::directory_iterator(dir)) files += entry.is_regular_file() ? 1 : 0;
	EXPECT_EQ(files, 2);

	// Nothing can replace a folder
	fs::create_directory(dir / "folder.pt");
	fs::path inside = dir / "folder.pt" / "keep";
	std::ofstream(inside.string()) << "x";
	EXPECT_FALSE(writeParticleSystem(&s, (dir / "folder.pt").c_str()));
	EXPECT_TRUE(fs::exists(inside));
	EXPECT_FALSE(writeParticleSystem(nullptr, path.c_str()));
	EXPECT_FALSE(writeParticleSystem(&s, (dir / "missing" / "x.pt").c_str()));
	s.removeEmitter(e);
	delete e;
	fs::remove_all(dir);
}

// A folder of its own for one test, removed with it
struct WriterFolder {
	fs::path dir;
	explicit WriterFolder(const char* name) : dir(fs::temp_directory_path() / (std::string(name) + "." + std::to_string(getpid()))) {
		fs::remove_all(dir);
		fs::create_directories(dir);
	}
	~WriterFolder() { fs::remove_all(dir); }
	std::string path(const char* name) const { return (dir / name).string(); }
};

/// Sets $XDG_DATA_HOME for a test, and puts back what it was
struct UserDataFolder {
	std::string before;
	bool was;
	explicit UserDataFolder(const std::string& folder) {
		const char* old = getenv("XDG_DATA_HOME");
		was = old != nullptr;
		if(old) before = old;
		setenv("XDG_DATA_HOME", folder.c_str(), 1);
	}
	~UserDataFolder() {
		if(was) setenv("XDG_DATA_HOME", before.c_str(), 1);
		else unsetenv("XDG_DATA_HOME");
	}
};

/// The entries of a folder, by name
std::set<std::string> entriesOf(const fs::path& dir) {
	std::set<std::string> names;
	std::error_code error;
	for(const auto& entry: fs::directory_iterator(dir, error)) names.insert(entry.path().filename().string());
	return names;
}

TEST(ParticleWriter, ALinkIsNeitherReplacedNorWrittenThrough) {
	WriterFolder folder("particlewriterlink");
	std::ofstream(folder.path("target.pt")) << "old";
	ASSERT_EQ(symlink("target.pt", folder.path("link.pt").c_str()), 0);
	ASSERT_EQ(symlink("missing.pt", folder.path("dangling.pt").c_str()), 0);
	System s;
	PointEmitter* e = make(s, new PointEmitter());
	for(const char* name: {"link.pt", "dangling.pt"}) {
		errno = 0;
		EXPECT_FALSE(writeParticleSystem(&s, folder.path(name).c_str())) << name;
		EXPECT_EQ(errno, ELOOP) << name;
		EXPECT_TRUE(fs::is_symlink(folder.path(name))) << name;
	}
	EXPECT_EQ(readFile(folder.path("target.pt")), "old");
	EXPECT_FALSE(fs::exists(folder.path("missing.pt")));
	EXPECT_EQ(std::distance(fs::directory_iterator(folder.dir), fs::directory_iterator()), 3);
	s.removeEmitter(e);
	delete e;
}

TEST(ParticleWriter, TheTextIsOnTheDiskBeforeItReplacesTheFile) {
	WriterFolder folder("particlewritersync");
	std::string path = folder.path("effect.pt");
	std::ofstream(path) << "old";
	System s;
	PointEmitter* e = make(s, new PointEmitter());
	// Each sync: the file synced, how much of it, and what the old file held at that moment
	struct Sync { std::string file; long size; std::string old; };
	std::vector<Sync> syncs;
	syscallhooks::onSync = [&](int fd) {
		char link[64], name[PATH_MAX] = "";
		snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
		ssize_t n = readlink(link, name, sizeof(name) - 1);
		struct stat st;
		fstat(fd, &st);
		syncs.push_back(Sync{std::string(name, n > 0 ? n : 0), (long)st.st_size, readFile(path)});
	};
	bool written = writeParticleSystem(&s, path.c_str());
	syscallhooks::onSync = nullptr;
	EXPECT_TRUE(written);
	std::string text = textOf(&s);
	bool synced = false;
	for(const Sync& sync: syncs) {
		std::string name = fs::path(sync.file).filename().string();
		if(name.compare(0, 11, ".effect.pt.") == 0 && sync.size == (long)text.size() && sync.old == "old") synced = true;
	}
	EXPECT_TRUE(synced) << syncs.size() << " syncs, none of the whole temporary file before the old one went";
	EXPECT_EQ(readFile(path), text);
	s.removeEmitter(e);
	delete e;
}

// Every name the system takes whole can be saved: the hidden file beside it is cut to fit
TEST(ParticleWriter, NamesUpToTheSystemsLimitAreSaved) {
	WriterFolder folder("particlewriterlongname");
	System s;
	PointEmitter* e = make(s, new PointEmitter());
	std::string path = folder.path(std::string(NAME_MAX - 3, 'p').append(".pt").c_str());
	std::ofstream(path) << "// kept\nold";
	EXPECT_TRUE(writeParticleSystem(&s, path.c_str())) << strerror(errno);
	EXPECT_EQ(readFile(path), "// kept\n" + textOf(&s));
	EXPECT_EQ(std::distance(fs::directory_iterator(folder.dir), fs::directory_iterator()), 1);
	s.removeEmitter(e);
	delete e;
}

// The new text in place but its folder not on the disk is no save: a line names the folder
TEST(ParticleWriter, AFolderThatCannotBeSyncedIsNoSave) {
	WriterFolder folder("particlewriterfoldersync");
	System s;
	PointEmitter* e = make(s, new PointEmitter());
	std::string path = folder.path("effect.pt");
	std::ofstream(path) << "old";
	syscallhooks::failFolderSyncs(EIO);
	bool written = true;
	int error = 0;
	base::WriteResult result;
	std::string out = printed([&] {
		written = writeParticleSystem(&s, path.c_str(), Delegate<bool()>(), &result);
		error = errno;
	});
	syscallhooks::syncError = nullptr;
	EXPECT_FALSE(written);
	EXPECT_EQ(error, EIO);
	EXPECT_EQ(out, "Error: Wrote '" + path + "', but a crash may undo it: cannot sync the folder '" + folder.dir.string() + "/': " + strerror(EIO) + "\n");
	EXPECT_EQ("Error: " + std::string(result.doubt.str()) + "\n", out);
	EXPECT_EQ(readFile(path), textOf(&s));
	s.removeEmitter(e);
	delete e;
}

TEST(ParticleWriter, NewFilesGetTheUmasksModeWithoutTouchingIt) {
	WriterFolder folder("particlewritermode");
	System s;
	PointEmitter* e = make(s, new PointEmitter());
	mode_t previous = umask(027);
	syscallhooks::umaskCalls = 0;
	EXPECT_TRUE(writeParticleSystem(&s, folder.path("new.pt").c_str()));
	// Another thread creating a file meanwhile would have caught a changed umask
	int calls = syscallhooks::umaskCalls;
	umask(previous);
	EXPECT_EQ(calls, 0);
	struct stat st;
	ASSERT_EQ(stat(folder.path("new.pt").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0640u);
	// A replaced file keeps its own mode whatever the umask
	ASSERT_EQ(chmod(folder.path("new.pt").c_str(), 0664), 0);
	previous = umask(077);
	EXPECT_TRUE(writeParticleSystem(&s, folder.path("new.pt").c_str()));
	umask(previous);
	ASSERT_EQ(stat(folder.path("new.pt").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0664u);
	s.removeEmitter(e);
	delete e;
}

TEST(ParticleWriter, TheReplacedFilesLeadingCommentsStayAtTheTop) {
	WriterFolder folder("particlewriterheader");
	std::string path = folder.path("effect.pt");
	// The cannon's effect as it is shipped: its header comes back above the written system
	{
		std::string shipped = readFile(SAIL_SOURCE_DIR "/data/cannon.pt");
		ASSERT_EQ(shipped.compare(0, 17, "// A cannon's sho"), 0);
		std::string header = shipped.substr(0, shipped.find("\nsystem") + 1);
		std::ofstream(path, std::ios::binary) << shipped;
		ReadBack cannon(shipped);
		ASSERT_NE(cannon.system, nullptr);
		EXPECT_TRUE(writeParticleSystem(cannon.system, path.c_str()));
		EXPECT_EQ(readFile(path), header + textOf(cannon.system));
		fs::remove(path);
	}
	System s;
	PointEmitter* e = make(s, new PointEmitter());
	const std::string text = textOf(&s);
	// A new file is the system alone
	EXPECT_TRUE(writeParticleSystem(&s, path.c_str()));
	EXPECT_EQ(readFile(path), text);
	struct Case { std::string old, header; } cases[] = {
		{ "/* Block\n   comment */\r\n\r\n// line\r\nsystem = {}\r\n", "/* Block\n   comment */\r\n\r\n// line\r\n" },
		// Comments further down or beside the first statement, and blank lines alone, are not kept
		{ "system = { // pool\n}\n// end\n", "" },
		{ "/* beside */ system = {}\n", "" },
		{ "\n\nsystem = {}\n", "" },
		// An open block comment would hide the system written after it
		{ "// kept\n/* never closed\nsystem = {}\n", "// kept\n" },
		// A file of comments alone keeps them all, its last line ended; a NUL ends the text
		{ "// nothing yet", "// nothing yet\n" },
		{ std::string("// a\n// b\0c\n", 11), "// a\n// b\n" },
	};
	for(const Case& c: cases) {
		std::ofstream(path, std::ios::binary | std::ios::trunc) << c.old;
		std::string out = printed([&] {
			EXPECT_TRUE(writeParticleSystem(&s, path.c_str())) << c.old;
			// Saved again, the header stays once
			EXPECT_TRUE(writeParticleSystem(&s, path.c_str())) << c.old;
		});
		EXPECT_EQ(out, "");
		EXPECT_EQ(readFile(path), c.header + text) << c.old;
		ReadBack back(readFile(path));
		ASSERT_NE(back.system, nullptr) << c.old;
		EXPECT_EQ(Describer::describe(back.system), Describer::describe(&s)) << c.old;
	}
	s.removeEmitter(e);
	delete e;
}

TEST(ParticleWriter, TypeNamesFollowTheRegistry) {
	registerTypes();
	SphereEmitter sphere;
	OrientToVelocity orient;
	RibbonRenderer ribbon;
	Event timer(Event::TIMER), odd(3);
	System system;
	EXPECT_STREQ(editor::particleTypeName(&sphere), "SphereEmitter");
	EXPECT_STREQ(editor::particleTypeName(&orient), "OrientToVelocity");
	EXPECT_STREQ(editor::particleTypeName(&ribbon), "RibbonRenderer");
	EXPECT_STREQ(editor::particleTypeName(&timer), "Timer");
	EXPECT_STREQ(editor::particleTypeName(&odd), "Event");
	EXPECT_STREQ(editor::particleTypeName(&system), "");
	EXPECT_STREQ(editor::particleTypeName(nullptr), "");
}

TEST(ParticleWriter, ACheckThatFailsBeforeTheReplaceLeavesTheFile) {
	WriterFolder folder("particlewritercheck");
	std::string path = folder.path("effect.pt");
	std::ofstream(path) << "theirs";
	System s;
	PointEmitter* e = make(s, new PointEmitter());
	int asked = 0;
	errno = 0;
	Delegate<bool()> refuse, agree;
	refuse.bind([&] { ++asked; return false; });
	agree.bind([&] { ++asked; return true; });
	EXPECT_FALSE(writeParticleSystem(&s, path.c_str(), refuse));
	EXPECT_EQ(errno, ECANCELED);
	EXPECT_EQ(asked, 1);
	EXPECT_EQ(readFile(path), "theirs");
	// No temporary stays behind
	EXPECT_EQ(std::distance(fs::directory_iterator(folder.dir), fs::directory_iterator()), 1);
	EXPECT_TRUE(writeParticleSystem(&s, path.c_str(), agree));
	EXPECT_EQ(asked, 2);
	EXPECT_EQ(readFile(path), textOf(&s));
	s.removeEmitter(e);
	delete e;
}

TEST(ParticleWriter, RecoveryCopiesGoBesideTheFileWithItsLeadingComments) {
	WriterFolder folder("particlewriterrecovery");
	std::string path = folder.path("effect.pt");
	std::ofstream(path) << "// kept\nsystem = { emitters = [] }\n";
	ASSERT_EQ(chmod(path.c_str(), 0640), 0);
	System s;
	PointEmitter* e = make(s, new PointEmitter());
	std::string text = "// kept\n" + textOf(&s);

	// The first copy, then the next free name; the file itself stays as it was
	EXPECT_EQ(std::string(writeRecoveryCopy(&s, path.c_str()).str()), path + ".recovered");
	EXPECT_EQ(readFile(path + ".recovered"), text);
	struct stat st;
	ASSERT_EQ(stat((path + ".recovered").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0640u);
	EXPECT_EQ(std::string(writeRecoveryCopy(&s, path.c_str()).str()), path + ".recovered.2");
	EXPECT_EQ(readFile(path), "// kept\nsystem = { emitters = [] }\n");

	// Nowhere to go: empty, with errno saying why (the user's folder cannot be made inside a file)
	UserDataFolder user(path);
	errno = 0;
	EXPECT_EQ(std::string(writeRecoveryCopy(&s, folder.path("missing/effect.pt").c_str()).str()), "");
	EXPECT_EQ(errno, ENOENT);
	EXPECT_EQ(std::string(writeRecoveryCopy(nullptr, path.c_str()).str()), "");
	EXPECT_EQ(entriesOf(folder.dir), (std::set<std::string>{ "effect.pt", "effect.pt.recovered", "effect.pt.recovered.2" }));
	s.removeEmitter(e);
	delete e;
}

// A file at the name that is a symbolic link is not read for the comments: they are another file's.
// The copy gets its own name beside the link, and the target stays as it was.
TEST(ParticleWriter, ARecoveryCopyOfALinkTakesNoCommentsThroughIt) {
	WriterFolder folder("particlewriterrecoverylink");
	std::ofstream(folder.path("target.pt")) << "// the target's own\nsystem = {}\n";
	// A name that would act on a terminal is printed written out
	std::string path = folder.path("link\x1b[2J\n.pt");
	ASSERT_EQ(symlink("target.pt", path.c_str()), 0);
	System s;
	PointEmitter* e = make(s, new PointEmitter());
	std::string copy;
	std::string out = printed([&] { copy = writeRecoveryCopy(&s, path.c_str()).str(); });
	EXPECT_EQ(out, "Warning: " + folder.path("link\\u{1b}[2J\\u{a}.pt") + " is a symbolic link; its leading comments are not read\n");
	EXPECT_EQ(copy, path + ".recovered");
	EXPECT_EQ(readFile(copy), textOf(&s));
	EXPECT_EQ(readFile(folder.path("target.pt")), "// the target's own\nsystem = {}\n");
	EXPECT_TRUE(fs::is_symlink(path));
	s.removeEmitter(e);
	delete e;
}

// A folder that cannot take a new file at all (read-only, full) sends the copy to the program's
// folder in the user's data folder
TEST(ParticleWriter, RecoveryCopiesGoToTheUsersFolderWhenTheFilesCannotTakeThem) {
	System s;
	PointEmitter* e = make(s, new PointEmitter());
	WriterFolder folder("particlewriterreadonly");
	fs::create_directories(folder.dir / "data");
	std::string path = folder.path("data/effect.pt");
	std::ofstream(path) << "old";
	const std::string data = (folder.dir / "data").string();
	UserDataFolder user(folder.path("xdg"));
	syscallhooks::openError = [&](const char* p, int flags) {
		return (flags & O_CREAT) && std::string(p).compare(0, data.size(), data) == 0 ? EROFS : 0;
	};
	std::string copy = writeRecoveryCopy(&s, path.c_str()).str();
	syscallhooks::openError = nullptr;
	EXPECT_EQ(copy, folder.path("xdg/sail/effect.pt.recovered"));
	EXPECT_EQ(readFile(copy), textOf(&s));
	EXPECT_EQ(entriesOf(folder.dir / "data"), std::set<std::string>{ "effect.pt" });
	EXPECT_EQ(readFile(path), "old");
	s.removeEmitter(e);
	delete e;
}

// Another program's write while the new text goes to the disk (which may take a second on a busy or
// network disk) is seen by the check before the replace, not replaced unasked
TEST(ParticleWriter, TheCheckSeesAChangeMadeWhileTheTextWentToTheDisk) {
	WriterFolder folder("particlewriterlatechange");
	std::string path = folder.path("effect.pt");
	std::ofstream(path) << "theirs";
	System s;
	PointEmitter* e = make(s, new PointEmitter());
	syscallhooks::onSync = [&](int) {
		if(readFile(path) == "theirs") std::ofstream(path) << "changed meanwhile";
	};
	Delegate<bool()> unchanged;
	unchanged.bind([&] { return readFile(path) == "theirs"; });
	errno = 0;
	bool written = writeParticleSystem(&s, path.c_str(), unchanged);
	int error = errno;
	syscallhooks::onSync = nullptr;
	EXPECT_FALSE(written);
	EXPECT_EQ(error, ECANCELED);
	EXPECT_EQ(readFile(path), "changed meanwhile");
	EXPECT_EQ(entriesOf(folder.dir), std::set<std::string>{ "effect.pt" });
	s.removeEmitter(e);
	delete e;
}

// What lies at the file's name costs no more than its start: a saved or recovered system keeps the
// leading comments of a file of gigabytes without reading it all
TEST(ParticleWriter, OnlyTheStartOfTheFileIsReadForItsComments) {
	WriterFolder folder("particlewriterlarge");
	System s;
	PointEmitter* e = make(s, new PointEmitter());
	std::string path = folder.path("effect.pt");
	// Comments longer than is read: whole lines of them are kept, and the line says the rest are not
	std::string comments;
	while(comments.size() < 70000) comments += "// a long comment that goes on and on and on and on and on\n";
	std::ofstream(path) << comments << "system = {}\n";
	std::string out = printed([&] { EXPECT_TRUE(writeParticleSystem(&s, path.c_str())); });
	std::string text = readFile(path);
	size_t kept = text.find("system");
	EXPECT_LE(kept, 64u * 1024);
	EXPECT_GT(kept, 60u * 1024);
	EXPECT_EQ(text.substr(0, kept), comments.substr(0, kept));
	EXPECT_EQ(out, "Warning: Only the first " + std::to_string(kept) + " bytes of the leading comments of " + path + " are kept\n");

	if(!allocations::canWatch()) GTEST_SKIP() << "the allocations are watched through the sanitizer";
	// A quarter of a gigabyte after its comments, taking no room on the disk
	{
		std::ofstream(path, std::ios::trunc) << "// kept\n";
		ASSERT_EQ(truncate(path.c_str(), 256l << 20), 0);
	}
	UserDataFolder user(folder.path("user"));
	std::string copy;
	EXPECT_LT(allocations::largestDuring([&] { copy = writeRecoveryCopy(&s, path.c_str()).str(); }), (size_t)1 << 20) << "the file was read whole";
	EXPECT_EQ(readFile(copy), "// kept\n" + textOf(&s));
	EXPECT_LT(allocations::largestDuring([&] { EXPECT_TRUE(writeParticleSystem(&s, path.c_str())); }), (size_t)1 << 20) << "the file was read whole";
	EXPECT_EQ(readFile(path), "// kept\n" + textOf(&s));
	s.removeEmitter(e);
	delete e;
}

}
