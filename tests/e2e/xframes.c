/* Waits until an X window has been drawn into a number of times: each buffer swap of the game puts
   its picture into the window, and the server reports that as damage. A test holds a button or a key
   across frames counted this way rather than for a fixed time, which a slow machine can outlast
   within one frame. Exits with 0 once the frames were drawn, 1 when the seconds given passed first. */
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* A window gone (the game ended) is a wait that cannot succeed */
static int onError(Display* display, XErrorEvent* error) {
	char text[200];
	XGetErrorText(display, error->error_code, text, sizeof text);
	fprintf(stderr, "xframes: %s\n", text);
	exit(1);
}

static double now(void) {
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return t.tv_sec + t.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
	if(argc != 4) {
		fprintf(stderr, "usage: xframes WINDOW_ID FRAMES SECONDS\n");
		return 2;
	}
	Display* display = XOpenDisplay(NULL);
	if(!display) {
		fprintf(stderr, "xframes: cannot open display\n");
		return 2;
	}
	int eventBase, errorBase;
	if(!XDamageQueryExtension(display, &eventBase, &errorBase)) {
		fprintf(stderr, "xframes: the X server has no DAMAGE extension\n");
		return 2;
	}
	XSetErrorHandler(onError);
	Window window = (Window)strtoul(argv[1], NULL, 0);
	long wanted = strtol(argv[2], NULL, 10);
	double deadline = now() + strtod(argv[3], NULL);
	/* One report each time the damaged area turns from empty to not: taken away at once, the next
	   picture reports again. Pictures put before it was taken away count as one, so a count is never
	   more than the frames drawn */
	Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
	/* A window destroyed (its program ended) reports no damage and no error: it is told apart by
	   its destruction, else the wait would last until the deadline */
	XSelectInput(display, window, StructureNotifyMask);
	XSync(display, False);
	long seen = 0;
	while(seen < wanted) {
		while(XPending(display)) {
			XEvent event;
			XNextEvent(display, &event);
			if(event.type == DestroyNotify && event.xdestroywindow.window == window) {
				fprintf(stderr, "xframes: the window is gone after %ld of %ld frames\n", seen, wanted);
				return 1;
			}
			if(event.type == eventBase + XDamageNotify) {
				XDamageSubtract(display, damage, None, None);
				++seen;
			}
		}
		if(seen >= wanted) break;
		double left = deadline - now();
		if(left <= 0) break;
		struct pollfd fd = { ConnectionNumber(display), POLLIN, 0 };
		poll(&fd, 1, left > 1 ? 1000 : (int)(left * 1000) + 1);
	}
	XDamageDestroy(display, damage);
	XCloseDisplay(display);
	if(seen < wanted) {
		fprintf(stderr, "xframes: %ld of %ld frames drawn within %s seconds\n", seen, wanted, argv[3]);
		return 1;
	}
	return 0;
}
