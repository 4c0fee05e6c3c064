// The X server going away (a log-out, a remote display dropped) ends the program here. Xlib's own
// handler would call exit(), whose exit handlers close the window over the dead connection and can
// wait on it for minutes at full speed; this one saves what can be saved and ends at once without them.
#include "platform.h"
#include <base/print.h>
#include "outputcapture.h"
#include <X11/Xlib.h>
#include <cstdio>
#include <unistd.h>

namespace base {
namespace platform {

namespace {
void (*saveFirst)() = nullptr;

int onConnectionLost(Display* display) {
	// Once only: should saving reach the display after all, it ends here
	static bool lost = false;
	if(lost) _exit(1);
	lost = true;
	base::print("Error: The connection to the display %s is lost; the program ends\n", base::Name(display ? DisplayString(display) : ""));
	fflush(stdout);
	if(saveFirst) saveFirst();
	// What was printed is passed on, as no exit handler will
	endOutputCapture();
	fflush(nullptr);
	_exit(1);
}
}

void whenDisplayLost(void (*save)()) {
	saveFirst = save;
	XSetIOErrorHandler(onConnectionLost);
}

}
}
