/* A reader that is slow but alive, as a terminal over a slow link is: copies standard input to
   standard output, at most BYTES a read, a pause of MILLISECONDS after each, until the input ends:
   slowread BYTES MILLISECONDS */
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
	if(argc != 3 || atoi(argv[1]) <= 0 || atoi(argv[2]) < 0) {
		fprintf(stderr, "usage: slowread BYTES MILLISECONDS\n");
		return 2;
	}
	size_t most = (size_t)atoi(argv[1]);
	char* buffer = malloc(most);
	if(!buffer) return 1;
	for(;;) {
		ssize_t n = read(0, buffer, most);
		if(n < 0 && errno == EINTR) continue;
		if(n < 0) {
			perror("slowread: read");
			return 1;
		}
		if(n == 0) return 0;
		for(ssize_t done = 0; done < n;) {
			ssize_t w = write(1, buffer + done, (size_t)(n - done));
			if(w < 0 && errno == EINTR) continue;
			if(w < 0) {
				perror("slowread: write");
				return 1;
			}
			done += w;
		}
		poll(NULL, 0, atoi(argv[2]));
	}
}
