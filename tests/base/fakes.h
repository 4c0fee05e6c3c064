#pragma once
// A window and a clock that tests control: the main loop runs without real time or a display.

#include <base/window.h>
#include <base/clock.h>
#include <cstddef>
#include <vector>

class FakeClock : public base::Clock {
	public:
	int64_t ticks = 1000000;
	int64_t freq = 10000000;
	int sleeps = 0;
	int64_t counter() override { return ticks; }
	int64_t frequency() override { return freq; }
	void sleep(unsigned ms) override { ++sleeps; ticks += freq / 1000 * ms; }
	void advanceSeconds(double s) { ticks += (int64_t)(s * freq); }
};

class FakeWindow : public base::Window {
	public:
	FakeWindow(int w = 320, int h = 200) : Window(w, h, false, 32, 24, 0) {}
	int creates = 0, destroys = 0, swaps = 0;
	bool created = false;
	std::vector<int> pumpResults; // what successive pumps return; 0 once used up
	size_t pumps = 0;
	void setTitle(const char*) override {}
	void setPosition(int x, int y) override { m_position.set(x, y); }
	void setSize(int w, int h) override { m_size.set(w, h); }
	bool isCreated() const override { return created; }
	bool create() override { ++creates; created = true; return true; }
	void destroy() override { if(created) ++destroys; created = false; }
	bool makeCurrent() override { return true; }
	void swapBuffers() override { ++swaps; }
	Point cursor;              // client pixels, y down
	bool warpSucceeds = false;
	Point getMousePosition() const override { return cursor; }
	bool warpMouse(int x, int y) override {
		if(warpSucceeds) cursor.set(x, y);
		return warpSucceeds;
	}
	int processEvents(base::Input*) override { return pumps < pumpResults.size() ? pumpResults[pumps++] : (++pumps, 0); }
};
