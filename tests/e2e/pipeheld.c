/* Prints the bytes a named pipe holds unread, its buffer's size, and 1 when it has room for more, 0
   when a writer would wait; with SIZE, its buffer made that small first (the system rounds it up to a
   page), with "fill", the pipe filled to its last byte first: pipeheld FIFO [SIZE|fill]. Never reads
   the pipe; something else must keep it open (bash's
   exec {fd}<> FIFO), or the pipe and its size are gone once this ends. A pipe's buffer is counted in
   pages, one a write at most, so a pipe of one page can be full with a few bytes in it. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
	if(argc < 2 || argc > 3) {
		fprintf(stderr, "usage: pipeheld FIFO [SIZE]\n");
		return 2;
	}
	/* Opened to read without waiting for a writer; nothing is read */
	int fd = open(argv[1], O_RDONLY | O_NONBLOCK);
	if(fd < 0) {
		perror("pipeheld: open");
		return 1;
	}
	int fill = argc == 3 && strcmp(argv[2], "fill") == 0;
	if(argc == 3 && !fill && fcntl(fd, F_SETPIPE_SZ, atoi(argv[2])) < 0) {
		perror("pipeheld: F_SETPIPE_SZ");
		return 1;
	}
	/* Opened to write too, which the reader opened above lets happen without waiting */
	int writer = open(argv[1], O_WRONLY | O_NONBLOCK);
	if(writer < 0) {
		perror("pipeheld: open to write");
		return 1;
	}
	/* A byte at a time, each added to the last page while it has room, never waiting */
	while(fill && write(writer, ".", 1) == 1) {}
	int held = 0;
	if(ioctl(fd, FIONREAD, &held) < 0) {
		perror("pipeheld: FIONREAD");
		return 1;
	}
	struct pollfd room = { writer, POLLOUT, 0 };
	printf("%d %d %d\n", held, fcntl(fd, F_GETPIPE_SZ), poll(&room, 1, 0) == 1 && (room.revents & POLLOUT));
	return 0;
}
