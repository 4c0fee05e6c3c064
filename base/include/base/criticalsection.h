#pragma once

namespace base {

struct CriticalSectionHandle;

/// A lock that one thread holds at a time; the holder may enter again.
class CriticalSection {
public:
	CriticalSection();
	~CriticalSection();
	CriticalSection(const CriticalSection&) = delete;
	CriticalSection& operator=(const CriticalSection&) = delete;

	void enter();
	bool tryEnter();
	void leave();

	/// Holds the section for the life of a scope.
	class Lock {
	public:
		explicit Lock(CriticalSection& section) : m_section(section) { section.enter(); }
		~Lock() { m_section.leave(); }
		Lock(const Lock&) = delete;
		Lock& operator=(const Lock&) = delete;
	private:
		CriticalSection& m_section;
	};

private:
	CriticalSectionHandle* m_handle;
};

}
