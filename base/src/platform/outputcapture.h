#pragma once

#include <string>

namespace base {
namespace platform {

/// Redirects standard output (descriptor 1) into a pipe so the program can read back what it prints,
/// whatever flushes the stream and whenever. A drain thread empties the pipe as text arrives and writes
/// everything on to the original standard output at once, so a terminal still shows it and a full pipe
/// never blocks the printing thread. Starts are counted; the last stop puts descriptor 1 back.
bool startOutputCapture();
void stopOutputCapture();
bool isOutputCaptured();

/// Puts descriptor 1 back as the last stop does, passing on all that was printed: for a program that
/// ends at once, without the exit handler that does so
void endOutputCapture();
/// The descriptor of the output the capture passes text on to, 1 while nothing is captured: a line
/// written there straight from a signal handler is seen even as the program ends at once
int uncapturedOutput();

/// Appends to text everything printed since the last call, in order, never blocking on the pipe.
/// The C stream is flushed first, so text still waiting in its buffer is included.
void takeCapturedOutput(std::string& text);

}
}
