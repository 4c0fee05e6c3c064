#include "editor/particlewriter.h"
#include "editor/particletypes.h"
#include <base/file.h>
#include <base/filereplacer.h>
#include <base/folders.h>
#include <base/print.h>
#include <base/utf8.h>
#include <base/newfile.h>
#include <base/particle/affector.h>
#include <base/particle/definition.h>
#include <base/particle/emitter.h>
#include <base/particle/event.h>
#include <base/particle/renderdata.h>
#include <base/particle/system.h>
#include <base/script/parser.h>
#include <base/script/variable.h>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using particle::Affector;
using particle::Emitter;
using particle::Event;
using particle::Object;
using particle::RenderData;

namespace {

const char TABS[] = "\t\t\t\t\t";

int tabs(int depth) { return depth < 0 ? 0 : depth > 5 ? 5 : depth; }

/// One write: how often each object is referred to, the shared names, and the text so far.
///
/// A shared object must be assigned before a reference to it is read, and a file cannot assign an
/// object inside its own block. So the shared objects are written in the order of what they need,
/// and where an object leads back to one still being written (an emitter whose event targets the
/// emitter), the rest of its events, or an event's target, are appended to it after every shared
/// object stands.
class ParticleWriter {
	public:
	explicit ParticleWriter(const particle::System* system) : m_system(system) {}

	base::String write() {
		for(const Emitter* e: m_system->getEmitters()) {
			if(!e->eventOnly) count(e);
		}
		for(const Object* o: m_order) {
			if(m_counts[o] >= 2) m_shared[o] = -1;
		}
		line(0, "system = {");
		line(1, "pool = %d", m_system->getPoolSize());
		for(const Object* o: m_order) {
			if(isShared(o) && m_state[o] == NONE) define(o);
		}
		for(const Deferred& d: m_deferred) {
			base::String field = base::String::format("objects[%d].%s", m_shared[d.owner], d.field);
			writeObject(field.str(), d.child, 1);
		}
		for(const Emitter* e: m_system->getEmitters()) {
			if(!e->eventOnly) writeObject("emitters[]", e, 1);
		}
		line(0, "}");
		return m_text;
	}

	private:
	enum State { NONE, WRITING, DEFINED };
	struct Deferred {
		const Object* owner;
		const char* field;
		const Object* child;
	};

	void line(int depth, const char* format, ...) __attribute__((format(printf, 3, 4))) {
		char buffer[256];
		va_list args;
		va_start(args, format);
		int n = vsnprintf(buffer, sizeof(buffer), format, args);
		va_end(args);
		m_text += base::String::format("%.*s", tabs(depth), TABS);
		if(n >= (int)sizeof(buffer)) {
			// Long property values are formatted again into a buffer of their own size
			char* big = new char[n + 1];
			va_start(args, format);
			vsnprintf(big, n + 1, format, args);
			va_end(args);
			m_text += big;
			delete[] big;
		}
		else m_text += buffer;
		m_text += "\n";
	}

	/// Every place the text refers to an object counts once; an object's children are counted
	/// at its first reference only, since its block is written once
	void count(const Object* o) {
		if(!o) return;
		if(m_counts[o]++) return;
		m_order.push_back(o);
		forEachChild(o, [this](const Object* child, const char*) { count(child); });
	}

	template<class F> static void forEachChild(const Object* o, F f) {
		if(const Emitter* e = dynamic_cast<const Emitter*>(o)) {
			if(e->getRenderer()) f(e->getRenderer(), "particle");
			for(const Affector* a: e->getAffectors()) f(a, "affectors[]");
			for(const Event* ev: e->getEvents()) f(ev, "events[]");
		}
		else if(const Event* ev = dynamic_cast<const Event*>(o)) {
			if(ev->target) f(ev->target, "target");
		}
	}

	bool isShared(const Object* o) const { return m_shared.count(o) != 0; }

	/// The shared objects an object's block names, looking through the blocks written inside it
	void references(const Object* o, std::vector<const Object*>& out, int depth = 0) const {
		if(depth > 1000) return;
		forEachChild(o, [&](const Object* child, const char*) {
			if(isShared(child)) out.push_back(child);
			else references(child, out, depth + 1);
		});
	}

	/// Whether writing the object's block here would name a shared object not yet assigned
	bool refersAhead(const Object* o, int depth = 0) {
		if(isShared(o)) return m_state[o] != DEFINED;
		if(depth > 1000) return false;
		bool ahead = false;
		forEachChild(o, [&](const Object* child, const char*) { ahead = ahead || refersAhead(child, depth + 1); });
		return ahead;
	}

	void define(const Object* o) {
		m_state[o] = WRITING;
		std::vector<const Object*> needs;
		references(o, needs);
		for(const Object* n: needs) {
			if(m_state[n] == NONE) define(n);
		}
		int index = m_next++;
		m_shared[o] = index;
		line(1, "objects[%d] = {", index);
		bool deferring = false;
		forEachChild(o, [&](const Object* child, const char* field) {
			deferring = deferring || refersAhead(child);
			if(deferring) m_deferred.push_back(Deferred{o, field, child});
			else writeObject(field, child, 2);
		});
		writeProperties(o, 2);
		line(1, "}");
		m_state[o] = DEFINED;
	}

	void writeObject(const char* field, const Object* o, int depth) {
		if(isShared(o)) {
			line(depth, "%s = objects[%d]", field, m_shared[o]);
			return;
		}
		line(depth, "%s = {", field);
		forEachChild(o, [&](const Object* child, const char* childField) { writeObject(childField, child, depth + 1); });
		writeProperties(o, depth + 1);
		line(depth, "}");
	}

	template<class T> void writeProperties(const T* o, const particle::Registry<T>& registry, const char* name, int depth) {
		const particle::Definition<T>* definition = registry.get(name);
		if(!definition) return;
		definition->forEachProperty([&](const typename particle::Definition<T>::Property& p) {
			base::String text = p.getter(o).toString(999, true, false, 0);
			line(depth, "%s = %s", p.name.toString().str(), text.str());
		});
	}

	void writeProperties(const Object* o, int depth) {
		const char* name = editor::particleTypeName(o);
		line(depth, "type = \"%s\"", name);
		if(const Emitter* e = dynamic_cast<const Emitter*>(o)) writeProperties(e, particle::getEmitterRegistry(), name, depth);
		else if(const Event* ev = dynamic_cast<const Event*>(o)) writeProperties(ev, particle::getEventRegistry(), name, depth);
		else if(const Affector* a = dynamic_cast<const Affector*>(o)) writeProperties(a, particle::getAffectorRegistry(), name, depth);
		else if(const RenderData* r = dynamic_cast<const RenderData*>(o)) writeProperties(r, particle::getRendererRegistry(), name, depth);
	}

	const particle::System* m_system;
	std::map<const Object*, int> m_counts;
	std::vector<const Object*> m_order;	// first reference first
	std::map<const Object*, int> m_shared;
	std::map<const Object*, State> m_state;
	std::vector<Deferred> m_deferred;
	int m_next = 0;
	base::String m_text;
};

}

base::String particleSystemText(const particle::System* system) {
	if(!system) return base::String();
	return ParticleWriter(system).write();
}

namespace {
// The most of a file's start read for its leading comments: what lies at the name costs no more than
// this, however large it is
constexpr size_t HEADER_LIMIT = 64 * 1024;

// The comments a person wrote at the top of the file being replaced, ending in a line break; empty
// for a new file. The rest of the file is made anew from the system. Quiet for a copy kept ready after
// each edit: the write itself says what is wrong.
base::String fileHeader(const char* path, bool quiet = false) {
	// Never through a symbolic link: the copy and the file would take another file's comments. Nor
	// from anything but a regular file, which the file refuses and says; a missing file is not said
	base::File file(path, base::File::READ | base::File::NO_LINK, false);
	if(file.linked() && !quiet) base::print("Warning: %s is a symbolic link; its leading comments are not read\n", base::Name(path));
	if(!file.isOpen()) return base::String();
	std::string text((size_t)std::min<int64_t>(file.size(), (int64_t)HEADER_LIMIT), '\0');
	size_t n = file.read(&text[0], text.size());
	if(n < text.size() && !file.eof()) {
		if(!quiet) base::print("Warning: Cannot read %s to keep its leading comments: %s\n", base::Name(path), base::Plain(strerror(errno ? errno : EIO)));
		return base::String();
	}
	text.resize(n);
	bool cut = file.size() > (int64_t)text.size();
	// A line cut at the limit is no whole line
	if(cut) text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
	// As the reader does, the text ends at a NUL
	size_t length = script::leadingComments(text.c_str());
	if(!length) return base::String();
	if(cut && length == text.size() && !quiet) base::print("Warning: Only the first %zu bytes of the leading comments of %s are kept\n", length, base::Name(path));
	base::String header(text.c_str(), length);
	if(text[length - 1] != '\n') header += "\n";
	return header;
}
}

bool writeParticleSystem(const particle::System* system, const char* path, const Delegate<bool()>& check, base::WriteResult* result) {
	if(result) *result = base::WriteResult();
	if(!system) {
		errno = EINVAL;
		return false;
	}
	base::FileReplacer file(path);
	if(!file.failed()) {
		base::String text = fileHeader(path);
		text += particleSystemText(system);
		file.write(text.str(), text.length());
	}
	// Checked once the text is on the disk, however long that took, right before the replace: a
	// change made meanwhile is seen. The temporary goes with the replacer, the old file untouched
	if(file.flush() && check && !check()) {
		if(result) result->error = ECANCELED;
		errno = ECANCELED;
		return false;
	}
	bool written = file.commit();
	if(result) *result = file.result();
	if(written) return true;
	// In place but not yet lasting: no save to report; the replacer has said so, naming the folder
	errno = file.error();
	return false;
}

base::String writeRecoveryCopy(const particle::System* system, const char* path) {
	if(!system || !path || !path[0]) {
		errno = EINVAL;
		return base::String();
	}
	base::String text = fileHeader(path);
	text += particleSystemText(system);
	base::WriteResult copy = base::NewFile::writeCopy(path, ".recovered", text.str(), text.length(), base::userDataFolder("sail"));
	if(copy.path.empty()) errno = copy.error;
	return copy.path;
}

base::String recoveryCopyText(const particle::System* system, const char* path) {
	if(!system || !path || !path[0]) return base::String();
	base::String text = fileHeader(path, true);
	text += particleSystemText(system);
	return text;
}

void keepRecoveryCopyReady(const particle::System* system, const char* path) {
	if(!system || !path || !path[0]) return;
	base::String text = recoveryCopyText(system, path);
	// The lines the loop prints for its copy; no reason for a failure: strerror cannot be called then
	base::String said = base::composeLine("Unsaved changes to %s saved as ", base::Name(path));
	base::String failed = base::composeLine("Error: Could not write a recovery copy of %s; its unsaved changes are lost\n", base::Name(path));
	base::NewFile::keepCopyReady(path, path, ".recovered", text.str(), text.length(), base::userDataFolder("sail"), said, failed);
}

void dropRecoveryCopyReady(const char* path) {
	if(path) base::NewFile::dropReadyCopy(path);
}
