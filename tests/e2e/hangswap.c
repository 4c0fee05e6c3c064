/* Preloaded into the game: a GL driver whose buffer swap hangs, as one that waits on a lost GPU does.
   While the file HANG_WHEN names exists, SDL_GL_SwapWindow does not return; as it starts to hold, it
   says so on standard error ("hangswap: swap held"), so a test knows the main loop is stuck there. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void* window) {
	static void (*real)(void*);
	if(!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
	const char* when = getenv("HANG_WHEN");
	if(when && when[0] && access(when, F_OK) == 0) {
		fprintf(stderr, "hangswap: swap held\n");
		while(access(when, F_OK) == 0) usleep(10000);
	}
	if(real) real(window);
}
