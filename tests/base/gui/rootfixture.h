/*
 * Gives each test a fresh root and records the input calls that reach its widgets as one ordered
 * string. Widgets made by add() append to the fixture's log, and take() returns and empties it, so
 * a test can check each step alone.
 */
#pragma once
// A widget root over the GL test window, with widgets that log their input calls

#include <base/gui/root.h>
#include "glfixture.h"
#include <string>

class RootTest : public GLTest {
	protected:
	void SetUp() override {
		GLTest::SetUp();
		root = new gui::Root(WIDTH, HEIGHT);
	}
	void TearDown() override {
		// The root goes first, while what GLTest set up still exists.
		delete root;
		GLTest::TearDown();
	}

	/// Appends "<name>:<event>;" for the events of one widget
	struct Logged : gui::Widget {
		// Not owned: the string must outlive the widget.
		std::string* log;
		Logged(const Rect& r, std::string* log) : Widget(r, nullptr), log(log) {}
		void write(const char* what, const Point* p = nullptr) {
			*log += getName();
			*log += ":";
			*log += what;
			if(p) *log += "(" + std::to_string(p->x) + "," + std::to_string(p->y) + ")";
			*log += ";";
		}
		// Logging precedes the base call, so entries made by handlers it runs come later, and a
		// handler that deletes the widget does no harm to the write.
		void onMouseEnter() override { write("enter"); Widget::onMouseEnter(); }
		void onMouseExit() override { write("exit"); Widget::onMouseExit(); }
		void onMouseMove(const Point& a, const Point& b, int buttons) override { write("move", &b); Widget::onMouseMove(a, b, buttons); }
		void onMouseButton(const Point& p, int pressed, int released) override {
			// A call carrying both a press and a release logs only "press".
			write(pressed ? "press" : "release", &p);
			Widget::onMouseButton(p, pressed, released);
		}
		void onGainedFocus() override { write("focus"); }
		void onLostFocus() override { write("blur"); }
		void onKey(int key, uint16_t, int modifiers) override { *log += getName() + std::string(":key") + std::to_string(key) + "/" + std::to_string(modifiers) + ";"; }
	};

	Logged* add(const char* name, const Rect& r, gui::Widget* parent = nullptr) {
		Logged* w = new Logged(r, &log);
		w->setName(name);
		(parent ? parent : root->getRootWidget())->add(w);
		return w;
	}
	/// The log since the last call
	std::string take() {
		std::string s = log;
		log.clear();
		return s;
	}

	gui::Root* root = nullptr;
	std::string log;
};
